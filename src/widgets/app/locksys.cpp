/*
 * A lock dialog that shows a password field with unlock and exit buttons, and refuses every way of
 * closing until FIfLocal is set. Only a matching password or a confirmed exit sets it. closeEvent
 * and reject both check the flag, so the window's close button and Escape bring up a warning
 * instead. Enter in the edit or on the unlock button runs the same check as the button.
 */
#include "locksys.h"

#include "mainwindow.h"
#include "messagebox.h"
#include "session.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmLockSys::TfrmLockSys(QWidget *parent)
    : TfrmBase(parent)
{
    // While TfrmLockSys is being constructed, this virtual call resolves to TfrmLockSys's own
    // FormCreate.
    FormCreate();
}

void TfrmLockSys::FormCreate()
{
    TfrmBase::FormCreate();
    initShellResources();
    // Cleared here so that every close is refused until unlocking or exiting sets it.
    FIfLocal = false;

    setObjectName(QStringLiteral("frmLockSys"));
    setWindowTitle(QStringLiteral("系统锁定"));
    setWindowIcon(QIcon(QStringLiteral(":/shell/icons/lock.svg")));
    setFixedSize(312, 115);

    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/shell/icons/lock.svg")).pixmap(32, 32));
    auto *label = new QLabel(QStringLiteral("系统已锁定，请输入密码："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(m_edit);

    auto *unlock = m_unlock = new QPushButton(QStringLiteral("解锁"), this);
    unlock->setObjectName(QStringLiteral("BitBtn1"));
    // With auto-default off, a focused button does not take Enter as the dialog's default, and
    // FormKeyPress decides what Enter does.
    unlock->setAutoDefault(false);
    auto *leave = new QPushButton(QStringLiteral("退出系统"), this);
    leave->setObjectName(QStringLiteral("BitBtn2"));
    leave->setAutoDefault(false);

    auto *grid = new QGridLayout;
    // The icon spans both rows of column 0, with the label above the edit in column 1.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(label, 0, 1);
    grid->addWidget(m_edit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(unlock);
    buttons->addWidget(leave);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(unlock, &QPushButton::clicked, this, &TfrmLockSys::BitBtn1Click);
    connect(leave, &QPushButton::clicked, this, &TfrmLockSys::BitBtn2Click);
}

bool TfrmLockSys::FormKeyPress(QKeyEvent *event)
{
    // Enter after the password unlocks; elsewhere it walks the controls as in every window.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                       && !(event->modifiers() & ~Qt::KeypadModifier);
    // The modifier test above allows only a bare or keypad Enter, so Ctrl+Enter goes on to the
    // base handling.
    if (enter && (focusWidget() == m_edit || focusWidget() == m_unlock)) {
        BitBtn1Click();
        return true;
    }
    return TfrmBase::FormKeyPress(event);
}

void TfrmLockSys::BitBtn1Click()
{
    // The lock takes the password as typed at login, whatever the letter case.
    const QString typed = m_edit->text().trimmed().toLower();
    // Both sides are trimmed and lowercased before comparing, so typing " Secret" matches a stored
    // "secret".
    const QString expected = Session::ctx().UserPassWord.trimmed().toLower();
    if (typed != expected) {
        ShowWarnBox(QStringLiteral("当前用户密码错误，不能解锁，请输入正确的密码！"));
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    // The flag is set before close() so that closeEvent lets the dialog go.
    FIfLocal = true;
    close();
}

void TfrmLockSys::BitBtn2Click()
{
    if (!AskYesNo(QStringLiteral("退出系统吗？")))
        return;
    // The connections are closed only when a session is installed.
    if (Session::isInstalled())
        Session::dm().closeConnections();
    // The flag is set first, or closeEvent would refuse the close. The program then ends through
    // the hook, or by default the event loop exits with code 0.
    FIfLocal = true;
    close();
    if (m_endProgram)
        m_endProgram();
    else
        QCoreApplication::exit(0);
}

void TfrmLockSys::refuse()
{
    ShowWarnBox(QStringLiteral("请输入正确的密码解锁。"));
}

void TfrmLockSys::closeEvent(QCloseEvent *event)
{
    if (!FIfLocal) {
        // Ignoring the event keeps the dialog open.
        event->ignore();
        refuse();
        return;
    }
    TfrmBase::closeEvent(event);
}

void TfrmLockSys::reject()
{
    // Escape would otherwise leave the lock without the password.
    if (!FIfLocal) {
        refuse();
        return;
    }
    TfrmBase::reject();
}

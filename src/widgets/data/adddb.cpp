/*
 * Dialog that creates a new account set: name, password (with the store's default shown as a hint)
 * and a note. Yes runs create(), which checks the trimmed name with AccountSetStore, asks the
 * store to create the set, then closes the dialog: accept on success, reject after a store error.
 * The store is held by reference and must outlive the dialog.
 */
#include "adddb.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "data/accountsets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAddDB::TfrmAddDB(AccountSetStore &store, QWidget *parent)
    : TfrmBase(parent), m_store(store)
{
    setObjectName(QStringLiteral("frmAddDB"));
    setWindowTitle(QStringLiteral("新建账套"));
    // A custom title bar with only the title, system menu and close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(305, 169);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(3);

    m_edtName = new QLineEdit(this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    grid->addWidget(new QLabel(QStringLiteral("账套名称："), this), 0, 0);
    grid->addWidget(m_edtName, 0, 1);

    m_edtPWD = new QLineEdit(this);
    m_edtPWD->setObjectName(QStringLiteral("edtPWD"));
    grid->addWidget(new QLabel(QStringLiteral("账套密码："), this), 1, 0);
    grid->addWidget(m_edtPWD, 1, 1);
    // The hint only shows the default password; an empty password field is passed to the store as
    // is.
    auto *hint = new QLabel(QStringLiteral("(默认密码：%1)").arg(AccountSetStore::DefaultPassword), this);
    hint->setObjectName(QStringLiteral("lblDefaultPwd"));
    grid->addWidget(hint, 2, 1);

    m_mmNote = new QPlainTextEdit(this);
    m_mmNote->setObjectName(QStringLiteral("mmNote"));
    // Tab leaves the note for the buttons instead of typing a tab character.
    m_mmNote->setTabChangesFocus(true);
    grid->addWidget(new QLabel(QStringLiteral("账套说明："), this), 3, 0, Qt::AlignTop);
    grid->addWidget(m_mmNote, 3, 1);
    layout->addLayout(grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnYes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    m_btnYes->setObjectName(QStringLiteral("btnYes"));
    // Neither button is auto-default, so Enter in the fields does not trigger Yes or Cancel.
    m_btnYes->setAutoDefault(false);
    m_btnClose = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setAutoDefault(false);
    buttons->addWidget(m_btnYes);
    buttons->addWidget(m_btnClose);
    layout->addLayout(buttons);

    connect(m_btnYes, &QPushButton::clicked, this, &TfrmAddDB::create);
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmAddDB::reject);
}

void TfrmAddDB::refuseName(const QString &message)
{
    // The name is selected after the warning so typing replaces it at once.
    ShowWarnBox(message);
    m_edtName->setFocus();
    m_edtName->selectAll();
}

void TfrmAddDB::create()
{
    const QString name = m_edtName->text().trimmed();
    // An empty name is caught here without asking the store; focus goes back to the name without
    // selecting it.
    if (name.isEmpty()) {
        ShowWarnBox(AccountSetStore::nameCheckMessage(AccountSetStore::NameCheck::Empty));
        m_edtName->setFocus();
        return;
    }
    try {
        // Any result other than Ok keeps the dialog open with the store's message for that result.
        if (const auto check = m_store.checkNewName(name); check != AccountSetStore::NameCheck::Ok) {
            refuseName(AccountSetStore::nameCheckMessage(check));
            return;
        }
        // The password and note go through untrimmed, exactly as typed.
        m_store.create(name, m_edtPWD->text(), m_mmNote->toPlainText());
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("建立账套失败。") + e.message());
        // A store error, from the name check or the creation, closes the dialog as rejected after
        // the message.
        reject();
        return;
    }
    ShowInfoBox(QStringLiteral("建立账套成功。"));
    accept();
}

/*
 * A frameless exit dialog with a painted title strip, an X button and two large buttons: exit
 * directly, or back up and exit. The answer is kept in FisClose, which each button sets before
 * calling close(): X and Escape set it false, the other two set it true. The backup action is
 * injected through setExitBackup, and the backup button's enabled state and tooltip follow whether
 * a callback is present.
 */
#include "closedialog.h"

#include "mainwindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor Background(250, 250, 250);
const QColor TitleStrip(209, 209, 209);
constexpr int TitleHeight = 30;

QToolButton *bigButton(const QString &name, const QString &caption, const QString &icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(96, 96));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(180, 150);
    QFont f = b->font();
    f.setPointSize(12);
    b->setFont(f);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
}

TfrmClose::TfrmClose(QWidget *parent)
    : TfrmBase(parent)
{
    FormCreate();
}

void TfrmClose::FormCreate()
{
    TfrmBase::FormCreate();
    initShellResources();
    m_layer = TfrmLayer::cover();
    // The answer defaults to exit, so a close that does not go through btnCloseClick counts as
    // exit.
    FisClose = true;

    setObjectName(QStringLiteral("frmClose"));
    setWindowTitle(QStringLiteral("退出系统"));
    // With no frame, the title strip and the border are drawn in paintEvent.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(505, 292);

    auto *title = new QLabel(QStringLiteral("  退出系统"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFixedHeight(TitleHeight);

    auto *btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("X"));
    btnClose->setToolTip(QStringLiteral("返回系统"));
    btnClose->setIcon(QIcon(QStringLiteral(":/shell/icons/close.svg")));
    btnClose->setIconSize(QSize(14, 14));
    btnClose->setAutoRaise(true);
    // Four pixels smaller than the title row, so the button fits inside the strip.
    btnClose->setFixedSize(TitleHeight - 4, TitleHeight - 4);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 2, 0);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(btnClose);

    QToolButton *btnExit = bigButton(QStringLiteral("btnExit"), QStringLiteral("直接退出"),
                                     QStringLiteral(":/shell/icons/exit.svg"), this);
    QToolButton *btnBackupExit = bigButton(QStringLiteral("btnBackupExit"), QStringLiteral("备份退出"),
                                           QStringLiteral(":/shell/icons/backup-exit.svg"), this);
    m_backupExit = btnBackupExit;
    // Applies the current callback's state to the new button. With none set, the button starts
    // disabled with the NoExitBackup tooltip.
    setExitBackup(m_exitBackup);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExit);
    buttons->addSpacing(40);
    buttons->addWidget(btnBackupExit);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connect(btnClose, &QToolButton::clicked, this, &TfrmClose::btnCloseClick);
    connect(btnExit, &QToolButton::clicked, this, &TfrmClose::btnExitClick);
    connect(btnBackupExit, &QToolButton::clicked, this, &TfrmClose::btnBackupExitClick);
}

void TfrmClose::setExitBackup(std::function<void()> backup)
{
    m_exitBackup = std::move(backup);
    // Until FormCreate has created the button, only the callback is stored; FormCreate applies it
    // to the button afterwards.
    if (!m_backupExit)
        return;
    // Without a callback the button is disabled and explains why in its tooltip; once a callback
    // is set, the tooltip is cleared.
    m_backupExit->setEnabled(bool(m_exitBackup));
    m_backupExit->setToolTip(m_exitBackup ? QString() : NoExitBackup);
}

void TfrmClose::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Background);
    // TitleHeight + 1 covers the 30-pixel title row plus the 1-pixel top margin of the layout.
    p.fillRect(QRect(0, 0, width(), TitleHeight + 1), TitleStrip);
    p.setPen(QColor(160, 160, 160));
    // The rectangle is shrunk by one pixel, so the right and bottom edges of the 1-pixel border
    // fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmClose::keyPressEvent(QKeyEvent *event)
{
    // Escape backs out like the "X"; a dialog's own Escape would close it with the answer "close".
    if (event->matches(QKeySequence::Cancel)) {
        btnCloseClick();
        return;
    }
    TfrmBase::keyPressEvent(event);
}

void TfrmClose::btnCloseClick()
{
    FisClose = false;
    close();
}

void TfrmClose::btnExitClick()
{
    FisClose = true;
    close();
}

void TfrmClose::btnBackupExitClick()
{
    // Without a callback nothing happens and the dialog stays open.
    if (!m_exitBackup)
        return;
    // The answer is set before close(), so it already reads true when the backup runs.
    FisClose = true;
    close();
    // Still inside the modal loop: the backup is done before the caller reads the answer.
    if (m_exitBackup)
        m_exitBackup();
}

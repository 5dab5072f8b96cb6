/*
 * Collects contact fields and a message and sends them as feedback through the stored mail
 * settings. The constructor builds the form and reads whether mail is configured; if it is not, a
 * red notice and a settings button are shown. The clean snapshot is taken last. The send button
 * checks three required fields, loads the settings again, and runs FeedbackMail::send on a worker
 * thread while a local event loop keeps the window painted. m_sending blocks both a second send
 * and closing until the transfer ends. Success closes without asking, and failure keeps everything
 * typed.
 */
#include "sendmail.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "security/feedbackmail.h"
#include "settings/mailsettings.h"
#include "settings/syssetdialog.h"

#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

namespace {
const QString kReady = QStringLiteral("就绪：");
const QString kNotSet = QStringLiteral("尚未设置发送邮件的服务器，请先在“系统参数设置”的“邮件设置”页中设置。");
}

TfrmSendMail::TfrmSendMail(QWidget *parent)
    : TfrmGuardedDialog(parent)
    , m_openSettings([](QWidget *owner) {
        TfrmSysSet dialog(owner);
        dialog.showMailPage();
        dialog.exec();
    })
{
    setObjectName(QStringLiteral("frmSendMail"));
    setWindowTitle(QStringLiteral("Zanvo软件科技邮件发送程序"));

    const auto edit = [this](QLineEdit *&e, const char *name) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(100);
        // The dialog filters each of its own line edits so that Enter can move focus; see
        // eventFilter.
        e->installEventFilter(this);
    };
    edit(edtEmail, "edtEmail");
    edit(edtIM, "edtIM");
    edit(edtName, "edtName");
    edit(edtPhone, "edtPhone");
    edit(edtDown, "edtDown");
    edit(edtFax, "edtFax");
    edit(edtSoft, "edtSoft");
    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    mmText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the message box instead of inserting a tab character.
    mmText->setTabChangesFocus(true);
    mmText->setMinimumHeight(120);

    Label2 = new QLabel(kReady, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    lblMailNotSet = new QLabel(kNotSet, this);
    lblMailNotSet->setObjectName(QStringLiteral("lblMailNotSet"));
    lblMailNotSet->setWordWrap(true);
    QPalette red = lblMailNotSet->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblMailNotSet->setPalette(red);
    btnMailSet = new QPushButton(QStringLiteral("邮件设置(&M)"), this);
    btnMailSet->setObjectName(QStringLiteral("btnMailSet"));
    BitBtn1 = new QPushButton(QStringLiteral("发送(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("关闭(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // No button becomes the default through focus, so Enter is left to eventFilter.
    for (QPushButton *b : {btnMailSet, BitBtn1, BitBtn2})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("您的电子邮箱地址："), edtEmail);
    form->addRow(QStringLiteral("QQ/MSN/旺旺号："), edtIM);
    form->addRow(QStringLiteral("公司名称："), edtName);
    form->addRow(QStringLiteral("联系电话："), edtPhone);
    form->addRow(QStringLiteral("您从那里下载到本软件："), edtDown);
    form->addRow(QStringLiteral("传真号码："), edtFax);
    form->addRow(QStringLiteral("您目前最想要一款什么软件："), edtSoft);
    edtEmail->setMinimumWidth(320);

    auto *notSet = new QHBoxLayout;
    notSet->addWidget(lblMailNotSet, 1);
    notSet->addWidget(btnMailSet);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label2);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(notSet);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("请留下您的问题： "), this));
    layout->addWidget(mmText, 1);
    layout->addLayout(buttons);
    resize(560, 520);

    connect(btnMailSet, &QPushButton::clicked, this, &TfrmSendMail::openSettings);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSendMail::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmSendMail::reject);

    readSettings();
    edtEmail->setFocus();
    // The snapshot is taken after the fields exist and the settings are read, so an untouched
    // dialog closes without asking.
    markClean();
}

void TfrmSendMail::readSettings()
{
    try {
        // Any SalesError while reading counts as not configured; its message is shown and the
        // notice appears.
        m_configured = MailSettingsStore::load(Session::ctx()).isConfigured();
    } catch (const SalesError &e) {
        m_configured = false;
        ShowErrorBox(e.message());
    }
    lblMailNotSet->setVisible(!m_configured);
    btnMailSet->setVisible(!m_configured);
}

void TfrmSendMail::openSettings()
{
    if (m_openSettings)
        m_openSettings(this);
    // Settings are reread after the opener returns, whether or not anything was saved, so the
    // notice hides once the server is set.
    readSettings();
}

bool TfrmSendMail::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on in the order of the boxes, the last one to the message.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QList<QWidget *> order{edtEmail, edtIM, edtName, edtPhone, edtDown, edtFax, edtSoft, mmText};
            const qsizetype i = order.indexOf(static_cast<QWidget *>(watched));
            // mmText is last in the order, so Enter inside it is not taken and adds a line, while
            // Enter in edtSoft jumps to it.
            if (i >= 0 && i + 1 < order.size()) {
                order[i + 1]->setFocus();
                return true;
            }
        }
    }
    return TfrmGuardedDialog::eventFilter(watched, event);
}

void TfrmSendMail::reject()
{
    // While a transfer runs, Escape, the close box and 关闭 do nothing.
    if (m_sending)
        return;
    TfrmGuardedDialog::reject();
}

void TfrmSendMail::BitBtn1Click()
{
    // A second click during a send is ignored.
    if (m_sending)
        return;
    // The e-mail, the download source and the message are required. Whitespace-only text counts as
    // missing, and focus goes to the first missing field.
    if (edtEmail->text().trimmed().isEmpty()) {
        ShowWarnBox(QStringLiteral("请正确输入您的邮箱地址。"));
        edtEmail->setFocus();
        return;
    }
    if (edtDown->text().trimmed().isEmpty()) {
        ShowWarnBox(QStringLiteral("请正确填上您是从那里下载到本软件。"));
        edtDown->setFocus();
        return;
    }
    if (mmText->toPlainText().trimmed().isEmpty()) {
        ShowWarnBox(QStringLiteral("请输入您要提交的问题留言，以便我们审核。"));
        mmText->setFocus();
        return;
    }
    MailSettings settings;
    try {
        // Settings are loaded again instead of trusting m_configured, so changes saved elsewhere
        // since the dialog opened are used.
        settings = MailSettingsStore::load(Session::ctx());
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    // When the settings are incomplete, this click sends nothing even if the user opens and
    // completes them; sending takes another click.
    if (!settings.isConfigured()) {
        readSettings();
        if (AskYesNo(kNotSet + QStringLiteral("\n现在打开邮件设置吗？")))
            openSettings();
        return;
    }

    FeedbackFields fields;
    fields.email = edtEmail->text();
    fields.im = edtIM->text();
    fields.company = edtName->text();
    fields.phone = edtPhone->text();
    fields.downloadedFrom = edtDown->text();
    fields.fax = edtFax->text();
    fields.wantedProgram = edtSoft->text();
    fields.message = mmText->toPlainText();

    Label2->setText(QStringLiteral("正在发送......"));
    m_sending = true;
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    FeedbackMail::Result result;
    {
        // The window stays painted and the loop keeps running while the transfer goes on.
        QEventLoop loop;
        // The worker uses result, settings, fields and loop by reference. They stay valid because
        // join() runs before the block ends.
        std::thread worker([&] {
            result = FeedbackMail::send(settings, fields);
            // The quit is queued to the loop's thread. If the worker finishes before exec()
            // starts, the queued call waits and ends the loop once it runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // User input is held back while painting and timers go on; the disabled buttons and
        // m_sending guard the same window.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
    }
    m_sending = false;
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    // On failure the buttons work again and every field keeps its text for another try.
    if (!result.ok) {
        Label2->setText(kReady);
        ShowErrorBox(FeedbackMail::failureMessage(settings, result.error));
        return;
    }
    Label2->setText(QStringLiteral("发送完毕。"));
    ShowInfoBox(FeedbackMail::successMessage());
    // Refreshes the snapshot and accepts, so the unsaved question is not asked.
    closeSaved();
}

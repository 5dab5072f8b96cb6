/*
 * Tests the feedback mail dialog (TfrmSendMail), the mail settings store and the mail page of
 * TfrmSysSet, and FeedbackMail's body, compose and send, using a small in-process SMTP server on a
 * local port. A single TestSession lasts for the whole run. init removes the Mail section from the
 * settings file, so each test starts with mail unconfigured unless it saves settings itself.
 * filledDialog shows a dialog with every required field filled and a do-nothing settings opener,
 * and tests then clear or send from it.
 */
#include "app/inifile.h"
#include "messagerecorder.h"
#include "security/feedbackmail.h"
#include "security/sendmail.h"
#include "settings/mailsettings.h"
#include "settings/syssetdialog.h"
#include "testsession.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

/** The few SMTP replies libcurl needs, and a record of what it was told. */
class FakeSmtp : public QObject
{
public:
    // When set, any AUTH PLAIN attempt is answered with a 535 failure.
    bool refuseLogin = false;
    // Each trimmed command line received outside DATA and outside the credentials continuation.
    QStringList commands;
    // Raw DATA lines, line endings included, up to but not including the closing dot.
    QByteArray data;
    // Base64-decoded PLAIN credentials from either the inline or the continuation form.
    QByteArray credentials;
    // Connections accepted; a count of 0 proves that no send was attempted.
    int connections = 0;

    FakeSmtp()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = m_server.nextPendingConnection();
            ++connections;
            connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            // Every client first needs the 220 greeting before it sends EHLO.
            s->write("220 fake.test ESMTP\r\n");
        });
        // Port 0 lets the system choose a free port, which port() reports.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void read(QTcpSocket *s)
    {
        // Handles every complete line now buffered; a partial line waits for the next readyRead.
        while (s->canReadLine()) {
            const QByteArray line = s->readLine();
            const QByteArray trimmed = line.trimmed();
            // Inside DATA, everything up to a lone "." is message text, so no command matching is
            // done on it.
            if (m_inData) {
                if (trimmed == ".") {
                    m_inData = false;
                    s->write("250 2.0.0 queued\r\n");
                } else {
                    data += line;
                }
                continue;
            }
            // After the 334 prompt, the next line holds the base64 credentials rather than a
            // command.
            if (m_awaitAuth) {
                m_awaitAuth = false;
                credentials = QByteArray::fromBase64(trimmed);
                s->write(refuseLogin ? "535 5.7.8 authentication failed\r\n" : "235 2.7.0 ok\r\n");
                continue;
            }
            commands << QString::fromUtf8(trimmed);
            // Commands are matched on their first four characters, case-insensitively.
            const QByteArray verb = trimmed.left(4).toUpper();
            if (verb == "EHLO")
                s->write("250-fake.test\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n");
            else if (trimmed.toUpper().startsWith("AUTH PLAIN")) {
                // Skips the ten characters of "AUTH PLAIN"; an initial response may follow on the
                // same line.
                const QByteArray initial = trimmed.mid(10).trimmed();
                if (initial.isEmpty()) {
                    m_awaitAuth = true;
                    s->write("334 \r\n");
                } else {
                    credentials = QByteArray::fromBase64(initial);
                    s->write(refuseLogin ? "535 5.7.8 authentication failed\r\n" : "235 2.7.0 ok\r\n");
                }
            } else if (verb == "MAIL" || verb == "RCPT")
                s->write("250 ok\r\n");
            else if (verb == "DATA") {
                m_inData = true;
                s->write("354 go ahead\r\n");
            } else if (verb == "QUIT") {
                s->write("221 bye\r\n");
                s->disconnectFromHost();
            } else
                s->write("502 not here\r\n");
        }
    }

    QTcpServer m_server;
    bool m_inData = false;
    bool m_awaitAuth = false;
};

// Settings aimed at the local server on the given port, with the security mode left at its
// default.
MailSettings settingsFor(quint16 port)
{
    MailSettings m;
    m.server = QStringLiteral("127.0.0.1");
    m.port = port;
    m.user = QStringLiteral("feedback@shop.test");
    m.password = QStringLiteral("ab123456");
    m.from = QStringLiteral("feedback@shop.test");
    m.to = QStringLiteral("support@maker.test");
    return m;
}

/** The HTML body of a message as the server received it. */
QString decodedBody(const QByteArray &data)
{
    // Headers end at the first blank line; everything after it is treated as the base64 HTML body.
    const qsizetype split = data.indexOf("\r\n\r\n");
    return QString::fromUtf8(QByteArray::fromBase64(data.mid(split + 4)));
}

}

class TstFeedbackMail : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_session = std::make_unique<TestSession>(); }
    void cleanupTestCase() { m_session.reset(); }
    void init();

    void bodyInFixedOrderAndEscaped();
    void settingsKeepThePasswordScrambled();
    void mailPageOfTheSettings();
    void requiredFields_data();
    void requiredFields();
    void sendArrivesWithFieldsAndSubject();
    void failedSendKeepsTheText_data();
    void failedSendKeepsTheText();
    void unconfiguredSendsNothing();

private:
    TfrmSendMail *filledDialog();
    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<TfrmSendMail> m_dialog;
};

void TstFeedbackMail::init()
{
    // Destroys the previous test's dialog before the settings it read are erased.
    m_dialog.reset();
    IniFile ini(m_session->ctx().settingsPath());
    QVERIFY(ini.load());
    ini.eraseSection(QStringLiteral("Mail"));
    QVERIFY(ini.save());
}

TfrmSendMail *TstFeedbackMail::filledDialog()
{
    m_dialog = std::make_unique<TfrmSendMail>();
    TfrmSendMail *d = m_dialog.get();
    // A do-nothing opener keeps the settings dialog from opening in tests that do not check it.
    d->setSettingsOpener([](QWidget *) {});
    d->show();
    d->findChild<QLineEdit *>(QStringLiteral("edtEmail"))->setText(QStringLiteral(" buyer@shop.test "));
    d->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("宏达商行"));
    d->findChild<QLineEdit *>(QStringLiteral("edtDown"))->setText(QStringLiteral("官网"));
    d->findChild<QPlainTextEdit *>(QStringLiteral("mmText"))->setPlainText(QStringLiteral("打印时金额<错位>"));
    return d;
}

// The body lists the fields in a fixed order with the e-mail address trimmed, and escapes HTML in
// the message. The composed mail encodes the subject as UTF-8 base64 and must not contain the
// password.
void TstFeedbackMail::bodyInFixedOrderAndEscaped()
{
    FeedbackFields f{QStringLiteral(" a@b.c "), QStringLiteral("123"), QStringLiteral("公司"), QStringLiteral("电话"),
                     QStringLiteral("官网"), QStringLiteral("传真"), QStringLiteral("软件"), QStringLiteral("<b>x</b> & y")};
    QCOMPARE(FeedbackMail::body(f),
             QStringLiteral("发送者邮件：a@b.c<br>IM:123<br>公司名称:公司<br>联系电话：电话<br>从这里下载软件：官网<br>"
                            "传真号码：传真<br>想要捅有的软件：软件<br>反馈的问题：&lt;b&gt;x&lt;/b&gt; &amp; y"));
    const QByteArray msg = FeedbackMail::compose(settingsFor(25), f);
    QVERIFY(msg.contains("Subject: =?UTF-8?B?" + FeedbackMail::Subject.toUtf8().toBase64() + "?="));
    QVERIFY(msg.contains("Content-Type: text/html; charset=UTF-8"));
    QVERIFY(msg.contains("Reply-To: <support@maker.test>"));
    QVERIFY(!msg.contains("ab123456"));
}

void TstFeedbackMail::settingsKeepThePasswordScrambled()
{
    AppContext &ctx = m_session->ctx();
    MailSettings m = settingsFor(587);
    m.security = MailSettings::Security::StartTls;
    // The password must not appear in plain text in the settings file, yet loading gives it back.
    MailSettingsStore::save(ctx, m, false);
    const QByteArray file = m_session->home().readFile(QStringLiteral("SysSet.ini"));
    QVERIFY(file.contains("Server=127.0.0.1"));
    QVERIFY(!file.contains("ab123456"));
    MailSettings back = MailSettingsStore::load(ctx);
    QCOMPARE(back.password, m.password);
    QCOMPARE(back.port, 587);
    QCOMPARE(back.security, MailSettings::Security::StartTls);
    QVERIFY(back.isConfigured());
    // A blank password box keeps the stored one.
    m.password.clear();
    m.to = QStringLiteral("other@maker.test");
    // Saved with true and a blank password, the stored password survives while the other fields
    // change.
    MailSettingsStore::save(ctx, m, true);
    back = MailSettingsStore::load(ctx);
    QCOMPARE(back.password, QStringLiteral("ab123456"));
    QCOMPARE(back.to, QStringLiteral("other@maker.test"));
    // Without the home's key the value is no password at all.
    QVERIFY(QFile::remove(ctx.AppPath + QStringLiteral("Security/mail.key")));
    QCOMPARE(MailSettingsStore::load(ctx).password, QString());
}

// Saving from the mail page stores the settings. The password box is then shown empty, and a
// second save with it blank keeps the password. Port 0 is refused and the stored port stays 465.
void TstFeedbackMail::mailPageOfTheSettings()
{
    MessageRecorder messages;
    {
        TfrmSysSet d;
        d.showMailPage();
        d.show();
        QCOMPARE(d.findChild<QTabWidget *>(QStringLiteral("MainPage"))->currentWidget()->objectName(), QStringLiteral("tbMail"));
        d.findChild<QLineEdit *>(QStringLiteral("edtMailServer"))->setText(QStringLiteral("smtp.shop.test"));
        d.findChild<QLineEdit *>(QStringLiteral("edtMailPort"))->setText(QStringLiteral("465"));
        // Index 2 of the security box is the choice that gives an smtps URL, as the url() check
        // below shows.
        d.findChild<QComboBox *>(QStringLiteral("cbbMailSecurity"))->setCurrentIndex(2);
        d.findChild<QLineEdit *>(QStringLiteral("edtMailUser"))->setText(QStringLiteral("fb@shop.test"));
        d.findChild<QLineEdit *>(QStringLiteral("edtMailPassword"))->setText(QStringLiteral("xy987654"));
        d.findChild<QLineEdit *>(QStringLiteral("edtMailFrom"))->setText(QStringLiteral("fb@shop.test"));
        d.findChild<QLineEdit *>(QStringLiteral("edtMailTo"))->setText(QStringLiteral("help@maker.test"));
        d.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        QCOMPARE(messages.lastText(), QStringLiteral("保存成功"));
        // Shown again: the stored password is not put back into the box.
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("edtMailPassword"))->text(), QString());
        d.findChild<QLineEdit *>(QStringLiteral("edtMailTo"))->setText(QStringLiteral("desk@maker.test"));
        d.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
    }
    const MailSettings m = MailSettingsStore::load(m_session->ctx());
    QCOMPARE(m.url(), QStringLiteral("smtps://smtp.shop.test:465"));
    QCOMPARE(m.password, QStringLiteral("xy987654"));
    QCOMPARE(m.to, QStringLiteral("desk@maker.test"));
    QVERIFY(!m_session->home().readFile(QStringLiteral("SysSet.ini")).contains("xy987654"));

    TfrmSysSet d;
    d.showMailPage();
    d.findChild<QLineEdit *>(QStringLiteral("edtMailPort"))->setText(QStringLiteral("0"));
    d.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
    QCOMPARE(messages.lastText(), QStringLiteral("请输入正确的端口号（1-65535）。"));
    QCOMPARE(MailSettingsStore::load(m_session->ctx()).port, 465);
}

void TstFeedbackMail::requiredFields_data()
{
    QTest::addColumn<QString>("cleared");
    QTest::addColumn<QString>("message");
    QTest::newRow("address") << "edtEmail" << "请正确输入您的邮箱地址。";
    QTest::newRow("download source") << "edtDown" << "请正确填上您是从那里下载到本软件。";
    QTest::newRow("message") << "mmText" << "请输入您要提交的问题留言，以便我们审核。";
}

// A field holding only whitespace counts as empty. The warning names the field, focus moves to it,
// and the server sees no connection.
void TstFeedbackMail::requiredFields()
{
    QFETCH(QString, cleared);
    QFETCH(QString, message);
    FakeSmtp smtp;
    MailSettingsStore::save(m_session->ctx(), settingsFor(smtp.port()), false);
    MessageRecorder messages;
    TfrmSendMail *d = filledDialog();
    QWidget *w = d->findChild<QWidget *>(cleared);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(QStringLiteral("  "));
    else
        static_cast<QPlainTextEdit *>(w)->setPlainText(QStringLiteral(" \n "));
    d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(messages.lastText(), message);
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));
    QCOMPARE(d->focusWidget(), w);
    // Waits briefly so that any connection attempt would have reached the server before the count
    // is read.
    QTest::qWait(50);
    QCOMPARE(smtp.connections, 0);
}

// On success the dialog hides, its status label shows the finished text, and the server has
// received the envelope, the login and a body built from the trimmed fields.
void TstFeedbackMail::sendArrivesWithFieldsAndSubject()
{
    FakeSmtp smtp;
    MailSettingsStore::save(m_session->ctx(), settingsFor(smtp.port()), false);
    MessageRecorder messages;
    TfrmSendMail *d = filledDialog();
    QVERIFY(d->isConfigured());
    QVERIFY(!d->findChild<QLabel *>(QStringLiteral("lblMailNotSet"))->isVisible());
    d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(messages.lastText(), FeedbackMail::successMessage());
    QVERIFY(messages.lastText().startsWith(QStringLiteral("恭喜您！ 邮件已提交给")));
    QVERIFY(!d->isVisible());
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("发送完毕。"));
    QVERIFY(smtp.commands.contains(QStringLiteral("MAIL FROM:<feedback@shop.test>")));
    QVERIFY(smtp.commands.contains(QStringLiteral("RCPT TO:<support@maker.test>")));
    QVERIFY(smtp.credentials.contains("ab123456"));
    QVERIFY(smtp.data.contains("Subject: =?UTF-8?B?" + FeedbackMail::Subject.toUtf8().toBase64() + "?="));
    const QString body = decodedBody(smtp.data);
    QVERIFY2(body.startsWith(QStringLiteral("发送者邮件：buyer@shop.test<br>IM:<br>公司名称:宏达商行<br>")), qPrintable(body));
    QVERIFY(body.endsWith(QStringLiteral("反馈的问题：打印时金额&lt;错位&gt;")));
}

void TstFeedbackMail::failedSendKeepsTheText_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("login refused") << true;
    QTest::newRow("server unreachable") << false;
}

// Both a refused login and an unreachable port give an error that points to the recipient address
// and does not contain the password. The dialog stays open with the message text kept, and no DATA
// reaches the server.
void TstFeedbackMail::failedSendKeepsTheText()
{
    QFETCH(bool, reachable);
    FakeSmtp smtp;
    smtp.refuseLogin = true;
    quint16 port = smtp.port();
    if (!reachable) {
        // A port that was free a moment ago: nobody listens there.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    MailSettingsStore::save(m_session->ctx(), settingsFor(port), false);
    MessageRecorder messages;
    TfrmSendMail *d = filledDialog();
    d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("邮件提交失败：您可以手工写邮件致 support@maker.test")),
             qPrintable(messages.lastText()));
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY(!messages.lastText().contains(QStringLiteral("ab123456")));
    QVERIFY(d->isVisible());
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("就绪："));
    QCOMPARE(d->findChild<QPlainTextEdit *>(QStringLiteral("mmText"))->toPlainText(), QStringLiteral("打印时金额<错位>"));
    QVERIFY(smtp.data.isEmpty());
    // A refused login still connects once, while an unreachable port never connects.
    QCOMPARE(smtp.connections, reachable ? 1 : 0);
}

// With mail unconfigured, sending asks a question. Answering yes calls the settings opener once
// and nothing is sent. send with default settings reports failure.
void TstFeedbackMail::unconfiguredSendsNothing()
{
    FakeSmtp smtp;
    MessageRecorder messages;
    TfrmSendMail *d = filledDialog();
    QVERIFY(!d->isConfigured());
    QVERIFY(d->findChild<QLabel *>(QStringLiteral("lblMailNotSet"))->isVisible());
    int opened = 0;
    d->setSettingsOpener([&](QWidget *) { ++opened; });
    messages.answerNext(true);
    d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(messages.last().kind, MessageBoxSeam::Kind::Question);
    QCOMPARE(opened, 1);
    QVERIFY(d->isVisible());
    QTest::qWait(50);
    QCOMPARE(smtp.connections, 0);
    QCOMPARE(FeedbackMail::send(MailSettings(), FeedbackFields()).ok, false);
}

QTEST_MAIN(TstFeedbackMail)
#include "tst_feedbackmail.moc"

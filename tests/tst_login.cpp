/*
 * Drives the login dialog TfrmLogin against a real test database through one TestSession that
 * initTestCase creates and every test shares. Before each test, init rebuilds the user table as
 * admin plus five fixed users, clears the logged-in fields of the context, and sets LastLoginUser
 * to admin in both the context and the settings file. Each test builds its own dialog, types into
 * the password box and presses Return or clicks widgets found by object name, while a
 * MessageRecorder counts the message boxes shown. Results are read from the dialog's CanLogin and
 * result, the context's user fields and the LastLoginUser stored in the settings file.
 */
#include "app/inifile.h"
#include "app/locksys.h"
#include "messagerecorder.h"
#include "security/login.h"
#include "security/loginstore.h"
#include "security/passwordhash.h"
#include "testsession.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {

// Title that every login warning in login() must carry.
const QString kPrompt = QStringLiteral("提示");

// Hashing is deliberately slow: each password is hashed once per run.
QString hashed(const QString &password)
{
    // Lives for the whole process, so each distinct password is hashed only once even though init
    // adds the same users before every test.
    static QHash<QString, QString> cache;
    auto it = cache.find(password);
    if (it == cache.end())
        it = cache.insert(password, PasswordHash::hash(password));
    return *it;
}

// A std::nullopt password stores a typed NULL instead of a hash. The state goes to UseState: init
// writes 1 for users who may log in and 0 for the disabled u03.
void addUser(const Database &db, const QString &code, const QString &name, const std::optional<QString> &password,
             int state)
{
    db.run(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) "
                          "VALUES (:c, :n, :p, :s)"),
           {{QStringLiteral("c"), code},
            {QStringLiteral("n"), name},
            {QStringLiteral("p"), password ? QVariant(hashed(*password)) : QVariant(QMetaType(QMetaType::QString))},
            {QStringLiteral("s"), state}});
}

}

class TstLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Releases the shared session once all tests have run.
    void cleanupTestCase() { m_session.reset(); }
    void init();

    void login_data();
    void login();
    void openingOffersEveryUserByName();
    void nameListIsReadAgainWhenDropped();
    void typingInNameBoxOpensTheListInstead();
    void exitAndRecoverLink();
    void databaseFailureKeepsDialogOpen();
    void blanksAroundThePassword_data();
    void blanksAroundThePassword();

private:
    // Reads the settings file itself rather than the context, so the tests see what a login
    // actually wrote to disk.
    QString lastLoginUserInFile() const
    {
        return iniReadString(m_session->ctx().settingsPath(), QStringLiteral("SysSet"), QStringLiteral("LastLoginUser"));
    }
    // These helpers look widgets up by object name on every call, so a renamed widget yields null.
    static QLineEdit *password(TfrmLogin &dlg) { return dlg.findChild<QLineEdit *>(QStringLiteral("edtPassWord")); }
    static QLineEdit *code(TfrmLogin &dlg) { return dlg.findChild<QLineEdit *>(QStringLiteral("edtCode")); }
    static QComboBox *names(TfrmLogin &dlg) { return dlg.findChild<QComboBox *>(QStringLiteral("cbbName")); }

    std::unique_ptr<TestSession> m_session;
};

void TstLogin::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
}

// Module rows are deleted first, then every user except admin. Admin therefore keeps the empty
// password and the name 超级管理员 that the default login rows expect.
void TstLogin::init()
{
    const Database &db = m_session->db();
    db.run(QStringLiteral("DELETE FROM ZlUserModule"));
    db.run(QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode<>'admin'"));
    addUser(db, QStringLiteral("u01"), QStringLiteral("张三"), QStringLiteral("abc"), 1);
    addUser(db, QStringLiteral("u02"), QStringLiteral("李四"), QStringLiteral("Secret"), 1);
    addUser(db, QStringLiteral("u03"), QStringLiteral("王五"), QStringLiteral("pw"), 0);
    addUser(db, QStringLiteral("u04"), QStringLiteral("赵六"), std::nullopt, 1);
    // Both the code and the password contain a single quote; the "IfLogin: code with a quote" row
    // logs in with them.
    addUser(db, QStringLiteral("o'b"), QStringLiteral("欧布"), QStringLiteral("q'q"), 1);

    AppContext &ctx = m_session->ctx();
    ctx.UserCode.clear();
    ctx.UserName.clear();
    ctx.UserPassWord.clear();
    // The context and the settings file are both reset to admin. A successful login writes its
    // code to the file, and the failure rows expect admin to still be there.
    ctx.IfLogin = 0;
    ctx.LastLoginUser = QStringLiteral("admin");
    IniFile ini(ctx.settingsPath());
    QVERIFY(ini.load());
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("LastLoginUser"), QStringLiteral("admin"));
    QVERIFY(ini.save());
}

void TstLogin::login_data()
{
    QTest::addColumn<int>("ifLogin");
    QTest::addColumn<QString>("lastUser");
    // When choose is empty, the dialog's opening selection is used; it is admin when IfLogin is 0.
    QTest::addColumn<QString>("choose");        // name picked from the list; empty: as opened
    QTest::addColumn<QString>("deleteBefore");  // user removed between choosing and logging in
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");       // empty: logs in
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedName");

    // One text covers a wrong password, wrong letter case and a NULL stored password.
    const QString wrong = QStringLiteral("登陆失败，验证用户和密码错误，请重新输入您的密码。");
    QTest::newRow("new installation: admin, empty password")
        << 0 << "" << "" << "" << "" << "" << "admin" << "超级管理员";
    QTest::newRow("chosen by name, right password") << 0 << "" << "张三" << "" << "abc" << "" << "u01" << "张三";
    QTest::newRow("wrong password") << 0 << "" << "张三" << "" << "abd" << wrong << "" << "";
    QTest::newRow("a trailing blank logs in as without it") << 0 << "" << "张三" << "" << "abc " << "" << "u01" << "张三";
    QTest::newRow("a leading blank too") << 0 << "" << "张三" << "" << " abc" << "" << "u01" << "张三";
    QTest::newRow("case counts: lower") << 0 << "" << "李四" << "" << "secret" << wrong << "" << "";
    QTest::newRow("case counts: upper") << 0 << "" << "李四" << "" << "SECRET" << wrong << "" << "";
    QTest::newRow("case as stored") << 0 << "" << "李四" << "" << "Secret" << "" << "u02" << "李四";
    QTest::newRow("disabled user with the right password")
        << 0 << "" << "王五" << "" << "pw" << "该用户已经被停用，请您联系管理员开通用户。" << "" << "";
    // u04 has a NULL password, so typing nothing fails. Admin's empty password, by contrast, logs
    // in with nothing typed.
    QTest::newRow("NULL password never logs in") << 0 << "" << "赵六" << "" << "" << wrong << "" << "";
    // The user is deleted after the dialog has listed and chosen them, so the name is still
    // offered but the code no longer exists.
    QTest::newRow("user removed after choosing")
        << 0 << "" << "张三" << "u01" << "abc" << "此用户编码不存在。" << "" << "";
    // With IfLogin 1 the dialog opens on the remembered LastLoginUser; here u02 appears as 李四.
    QTest::newRow("IfLogin: remembered user") << 1 << "u02" << "" << "" << "Secret" << "" << "u02" << "李四";
    // A remembered code with no row gives the empty-name warning. An empty remembered code gives
    // the code prompt in the next row.
    QTest::newRow("IfLogin: remembered user no longer exists")
        << 1 << "ghost" << "" << "" << "" << "用户名称不能为空。" << "" << "";
    QTest::newRow("IfLogin: nothing remembered") << 1 << "" << "" << "" << "" << "请键入用户编码。" << "" << "";
    QTest::newRow("IfLogin: code with a quote") << 1 << "o'b" << "" << "" << "q'q" << "" << "o'b" << "欧布";
    // With IfLogin 0 the remembered u02 is ignored and the dialog opens on admin.
    QTest::newRow("IfLogin 0 ignores the remembered user")
        << 0 << "u02" << "" << "" << "" << "" << "admin" << "超级管理员";
}

void TstLogin::login()
{
    QFETCH(int, ifLogin);
    QFETCH(QString, lastUser);
    QFETCH(QString, choose);
    QFETCH(QString, deleteBefore);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedName);

    AppContext &ctx = m_session->ctx();
    ctx.IfLogin = ifLogin;
    ctx.LastLoginUser = lastUser;
    MessageRecorder messages;
    TfrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.focusWidget(), password(dlg));
    if (!choose.isEmpty()) {
        QComboBox *box = names(dlg);
        const int i = box->findText(choose);
        QVERIFY(i >= 0);
        box->setCurrentIndex(i);
        QCOMPARE(dlg.focusWidget(), password(dlg));
    }
    // The deletion runs after the dialog has loaded its name list, so the dialog still holds the
    // removed user's code.
    if (!deleteBefore.isEmpty())
        m_session->db().run(QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode=:c"),
                            {{QStringLiteral("c"), deleteBefore}});
    QTest::keyClicks(password(dlg), typed);
    QTest::keyClick(password(dlg), Qt::Key_Return);

    if (message.isEmpty()) {
        QCOMPARE(messages.count(), 0);
        QVERIFY(dlg.CanLogin());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(ctx.UserCode, expectedCode);
        QCOMPARE(ctx.UserName, expectedName);
        // For example, typing " abc" stores "abc".
        QCOMPARE(ctx.UserPassWord, typed.trimmed());
        QCOMPARE(lastLoginUserInFile(), expectedCode);
    } else {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().kind, MessageBoxSeam::Kind::LoginWarning);
        QCOMPARE(messages.lastTitle(), kPrompt);
        QCOMPARE(messages.lastText(), message);
        QVERIFY(!dlg.CanLogin());
        QVERIFY(dlg.isVisible());
        QVERIFY(ctx.UserCode.isEmpty());
        QVERIFY(ctx.UserPassWord.isEmpty());
        // A refused login leaves the file as init wrote it.
        QCOMPARE(lastLoginUserInFile(), QStringLiteral("admin"));
        // Only after a wrong password does focus return to the password box with its whole text
        // selected, e.g. "abd", ready to be typed over.
        if (message.startsWith(QStringLiteral("登陆失败"))) {
            QCOMPARE(dlg.focusWidget(), password(dlg));
            QCOMPARE(password(dlg)->selectedText(), typed);
        }
    }
}

// The dialog is never shown: its name list is already filled when it is constructed.
void TstLogin::openingOffersEveryUserByName()
{
    MessageRecorder messages;
    TfrmLogin dlg;
    QComboBox *box = names(dlg);
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    // Both lists are sorted, so the order of the combo box does not matter. The six names are
    // admin plus the five users, including the disabled 王五 and the NULL-password 赵六.
    listed.sort();
    QStringList expected{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵六"),
                         QStringLiteral("欧布"), QStringLiteral("超级管理员")};
    expected.sort();
    QCOMPARE(listed, expected); // disabled users included
    QCOMPARE(box->currentText(), QStringLiteral("超级管理员"));
    QCOMPARE(code(dlg)->text(), QStringLiteral("admin"));
    // The hidden code box follows the chosen name.
    QVERIFY(code(dlg)->isHidden());
    QCOMPARE(password(dlg)->echoMode(), QLineEdit::Password);
    QCOMPARE(password(dlg)->maxLength(), 20);
    QCOMPARE(messages.count(), 0);

    // With IfLogin the list is left for the first drop-down.
    m_session->ctx().IfLogin = 1;
    m_session->ctx().LastLoginUser = QStringLiteral("u01");
    // The remembered u01 is still selected, with its name and code, even before any drop-down.
    TfrmLogin remembered;
    QCOMPARE(names(remembered)->currentText(), QStringLiteral("张三"));
    QCOMPARE(code(remembered)->text(), QStringLiteral("u01"));
}

// A user added after the dialog has opened appears only once the list is dropped down again, and
// can then be chosen and used to log in.
void TstLogin::nameListIsReadAgainWhenDropped()
{
    MessageRecorder messages;
    TfrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    addUser(m_session->db(), QStringLiteral("u09"), QStringLiteral("新人"), QStringLiteral("x"), 1);
    QComboBox *box = names(dlg);
    QCOMPARE(box->findText(QStringLiteral("新人")), -1);
    box->showPopup();
    box->hidePopup();
    QVERIFY(box->findText(QStringLiteral("新人")) >= 0);
    // Reading the list again leaves the chosen operator as it was.
    QCOMPARE(box->currentText(), QStringLiteral("超级管理员"));
    QCOMPARE(code(dlg)->text(), QStringLiteral("admin"));

    box->setCurrentIndex(box->findText(QStringLiteral("新人")));
    QCOMPARE(code(dlg)->text(), QStringLiteral("u09"));
    QTest::keyClicks(password(dlg), QStringLiteral("x"));
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
    QVERIFY(dlg.CanLogin());
    QCOMPARE(m_session->ctx().UserCode, QStringLiteral("u09"));
}

// Keys typed into the name box change neither the name nor the code; they open the list instead.
void TstLogin::typingInNameBoxOpensTheListInstead()
{
    MessageRecorder messages;
    TfrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QComboBox *box = names(dlg);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("zz"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->currentText(), QStringLiteral("超级管理员"));
    QCOMPARE(code(dlg)->text(), QStringLiteral("admin"));
    QVERIFY(box->view()->isVisible());
    box->hidePopup();
    // Enter in the name box does not log in either.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!dlg.CanLogin());
    QVERIFY(dlg.isVisible());
    box->hidePopup();
}

// The bitbtn1 label emits recoverPasswordRequested exactly once and leaves the dialog open.
// BitBtn2 rejects the dialog without logging in.
void TstLogin::exitAndRecoverLink()
{
    MessageRecorder messages;
    TfrmLogin dlg;
    QSignalSpy recover(&dlg, &TfrmLogin::recoverPasswordRequested);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.findChild<QLabel *>(QStringLiteral("bitbtn1")), Qt::LeftButton);
    QCOMPARE(recover.count(), 1);
    QVERIFY(dlg.isVisible());

    // admin with the right (empty) password is ready, but leaving never logs in.
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.CanLogin());
    QVERIFY(m_session->ctx().UserCode.isEmpty());
    QCOMPARE(messages.count(), 0);
}

// The user table is renamed away for the single Return press, so the login query fails. The
// failure is reported as one message of kind Error, not LoginWarning.
void TstLogin::databaseFailureKeepsDialogOpen()
{
    MessageRecorder messages;
    TfrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const Database &db = m_session->db();
    db.execute(QStringLiteral("ALTER TABLE ZlUserInfo RENAME TO ZlUserInfoGone"));
    QTest::keyClick(password(dlg), Qt::Key_Return);
    // The table is renamed back before any check, because a failing QCOMPARE returns at once and
    // would otherwise leave the table missing for the tests that follow.
    db.execute(QStringLiteral("ALTER TABLE ZlUserInfoGone RENAME TO ZlUserInfo"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, MessageBoxSeam::Kind::Error);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.CanLogin());
    QVERIFY(m_session->ctx().UserCode.isEmpty());
}

void TstLogin::blanksAroundThePassword_data()
{
    // Both the set and the typed password are trimmed: " pass word " matches "pass word" but not
    // "password", and "   " is the empty password.
    QTest::addColumn<QString>("setTo"); // the password as given when it was set
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("logsIn");
    QTest::newRow("set plain, typed with a trailing blank") << "abc" << "abc " << true;
    QTest::newRow("set plain, typed with blanks around") << "abc" << "  abc  " << true;
    QTest::newRow("set with blanks, typed plain") << " pass word " << "pass word" << true;
    QTest::newRow("set with blanks, typed with other blanks") << " pass word " << "pass word   " << true;
    QTest::newRow("a blank inside still counts") << " pass word " << "password" << false;
    QTest::newRow("set as blanks is the empty password") << "   " << "" << true;
    QTest::newRow("the empty password typed as blanks") << "" << "  " << true;
    QTest::newRow("letter case still counts") << "abc" << "ABC " << false;
}

void TstLogin::blanksAroundThePassword()
{
    QFETCH(QString, setTo);
    QFETCH(QString, typed);
    QFETCH(bool, logsIn);
    // The password as the program stores one it is given.
    m_session->db().run(QStringLiteral("UPDATE ZlUserInfo SET UserPassWord = :p WHERE UserCode = 'u01'"),
                        {{QStringLiteral("p"), LoginStore::hashPassword(setTo)}});

    MessageRecorder messages;
    TfrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    names(dlg)->setCurrentIndex(names(dlg)->findText(QStringLiteral("张三")));
    QTest::keyClicks(password(dlg), typed);
    QTest::keyClick(password(dlg), Qt::Key_Return);
    QCOMPARE(dlg.CanLogin(), logsIn);
    if (!logsIn) {
        QCOMPARE(messages.lastText(), QStringLiteral("登陆失败，验证用户和密码错误，请重新输入您的密码。"));
        return;
    }
    QCOMPARE(messages.count(), 0);
    QCOMPARE(m_session->ctx().UserPassWord, typed.trimmed());

    // The screen lock takes the login password, with or without the blanks typed at login.
    for (const QString &again : {typed, typed.trimmed()}) {
        TfrmLockSys lock;
        lock.show();
        lock.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(again);
        lock.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        QVERIFY2(lock.FIfLocal, qPrintable(QLatin1Char('"') + again + QLatin1Char('"')));
    }
    QCOMPARE(messages.count(), 0);
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"

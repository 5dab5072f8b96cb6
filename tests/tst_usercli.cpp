/*
 * Runs the command-line program as a child process against one home directory and checks its user
 * subcommands: listing, adding with the password and answer read from standard input, granting and
 * revoking rights, resetting a password, and a table of refusals. initTestCase creates the account
 * set once, with init on SQLite or with server-init into a uniquely named PostgreSQL database, and
 * cleanupTestCase unregisters and drops that database. The test functions share that one database
 * in declaration order: refusals counts on the user c05 and the single grant left to it by
 * listAddRightsAndPasswd. After each command the test opens the database itself to check what was
 * stored.
 */
#include "data/accountsetfactory.h"
#include "security/loginstore.h"
#include "testdb.h"
#include "testhome.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

namespace {

/** Runs salesledger-cli with `input` on its standard input (a pipe, not a terminal). */
CliResult cli(const TestHome &home, const QStringList &args, const QByteArray &input = {})
{
    // Writing all input and then closing the channel gives the program end-of-file, so a command
    // that reads more lines than given sees none instead of waiting.
    QProcess p;
    // --home goes before the subcommand so every run uses this test's home.
    p.start(builtProgram(QStringLiteral("salesledger-cli")), QStringList{QStringLiteral("--home"), home.path()} + args);
    p.write(input);
    p.closeWriteChannel();
    // A timeout comes back as exit code -1 with the text in the error field, which the callers'
    // checks then print.
    if (!p.waitForFinished(120000))
        return {-1, {}, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}

class TstUserCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void listAddRightsAndPasswd();
    void refusals_data();
    void refusals();

private:
    // Opens a new connection for each check, on PostgreSQL when initTestCase set a server database
    // name and otherwise on the account-set file under the home's data folder.
    std::unique_ptr<Database> open() const
    {
        if (!m_serverName.isEmpty())
            return Database::openPostgres(testServer(), m_serverName);
        return Database::openSqlite(m_home.file(QStringLiteral("data/默认账套.db")));
    }
    // Prefixes the user subcommand and appends --account with the server name on PostgreSQL; on
    // SQLite m_account is empty.
    QStringList user(const QStringList &args) const { return QStringList{QStringLiteral("user")} + args + m_account; }

    // One home for the whole run: initTestCase initialises it and every cli call points at it.
    TestHome m_home;
    // Empty on SQLite; otherwise the PostgreSQL database name, which open(), user() and
    // cleanupTestCase all go by.
    QString m_serverName;
    QStringList m_account;
};

void TstUserCli::initTestCase()
{
    SL_REQUIRE_ENGINE();
    if (engineUnderTest() == Engine::PostgreSQL) {
        // A random suffix keeps runs from colliding on the server; Id128 gives hex digits without
        // braces or hyphens, of which ten are kept.
        m_serverName = QStringLiteral("slusers_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        const CliResult init = cli(m_home, {QStringLiteral("server-init"), QStringLiteral("--pg"), testServerConnInfo(),
                                            QStringLiteral("--account"), m_serverName, QStringLiteral("--write-settings")});
        QVERIFY2(init.code == 0, qPrintable(init.out + init.err));
        m_account = {QStringLiteral("--account"), m_serverName};
    } else {
        const CliResult init = cli(m_home, {QStringLiteral("init")});
        QVERIFY2(init.code == 0, qPrintable(init.out + init.err));
    }
}

void TstUserCli::cleanupTestCase()
{
    if (m_serverName.isEmpty())
        return;
    try {
        // The account set is also listed in the server's register database, so its row there is
        // deleted before the database is dropped; a failure is only logged so the drop still runs.
        auto reg = Database::openPostgres(testServer(), AccountSetFactory::ServerRegisterName);
        reg->run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName = :n"), {{QStringLiteral("n"), m_serverName}});
    } catch (const SalesError &e) {
        qWarning("could not unregister %s: %s", qPrintable(m_serverName), e.what());
    }
    dropPgDatabase(m_serverName);
}

void TstUserCli::listAddRightsAndPasswd()
{
    CliResult r = cli(m_home, user({QStringLiteral("list")}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The first line is the built-in admin, its fields separated by tabs.
    QVERIFY(r.out.startsWith(QStringLiteral("admin\t1\t超级管理员")));

    // The password and then the recovery answer are read from standard input, one line each.
    r = cli(m_home, user({QStringLiteral("add"), QStringLiteral("c05"), QStringLiteral("王五"), QStringLiteral("--question"),
                          QStringLiteral("我的生日是多少")}),
            "pw.5\nMay Fifth\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The password read from the pipe must not be echoed to either stream.
    QVERIFY(!(r.out + r.err).contains(QStringLiteral("pw.5")));
    {
        auto db = open();
        QCOMPARE(LoginStore(*db).check(QStringLiteral("c05"), QStringLiteral("王五"), QStringLiteral("pw.5")),
                 LoginStore::Outcome::Ok);
        // A new user gets one ZlUserModule row for every ZlFunModule row, all with CanPop 0.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c05' AND CanPop=0")).toInt(),
                 db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlFunModule")).toInt());
    }

    // A control is named by its window's module, a slash and the control's name, and the names are
    // matched regardless of case: MMSXCH/btnadd grants mmSXCH's btnAdd.
    r = cli(m_home, user({QStringLiteral("rights"), QStringLiteral("c05"), QStringLiteral("--grant"),
                          QStringLiteral("mmSXCH"), QStringLiteral("MMSXCH/btnadd")}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("[x] ")));
    {
        auto db = open();
        // Exactly two rows are granted, and the control row's UpKey is the MainKey of that user's
        // mmSXCH row.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c05' AND CanPop=1")).toInt(), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserModule u JOIN ZlUserModule p ON p.UserCode=u.UserCode "
                                           "AND p.MainKey=u.UpKey WHERE u.UserCode='c05' AND u.CanPop=1 "
                                           "AND u.ModuleEnName='btnAdd' AND p.ModuleEnName='mmSXCH'"))
                     .toInt(),
                 1);
    }
    r = cli(m_home, user({QStringLiteral("rights"), QStringLiteral("c05"), QStringLiteral("--revoke"), QStringLiteral("mmSXCH")}));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Revoking mmSXCH leaves one of the two grants in place.
    QCOMPARE(open()->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c05' AND CanPop=1")).toInt(), 1);

    // The owner's way back in.
    r = cli(m_home, user({QStringLiteral("passwd"), QStringLiteral("admin")}), "Back.In\n");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(!(r.out + r.err).contains(QStringLiteral("Back.In")));
    // The admin logs in with the new password read from the pipe.
    QCOMPARE(LoginStore(*open()).check(QStringLiteral("admin"), QStringLiteral("超级管理员"), QStringLiteral("Back.In")),
             LoginStore::Outcome::Ok);
}

void TstUserCli::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Each row gives the arguments after user, the standard input, the exit code and a text stderr
    // must contain; the unknown right exits with 2, every other row with 1.
    QTest::newRow("rights of admin") << QStringList{"rights", "admin", "--grant", "mmSXCH"} << QByteArray() << 1
                                     << "当前选中的为系统管理员，不能更改权限。";
    // mmSXTH is a known right and mmNothing is not; the whole command is refused, as the check on
    // c05's single grant in refusals shows.
    QTest::newRow("unknown right") << QStringList{"rights", "c05", "--grant", "mmSXTH", "mmNothing"} << QByteArray() << 2
                                   << "unknown right: mmNothing";
    QTest::newRow("passwd of nobody") << QStringList{"passwd", "nobody"} << QByteArray("x\n") << 1 << "没有此用户信息。";
    QTest::newRow("add with an illegal code") << QStringList{"add", "a-b", "某", "--question", "q"} << QByteArray("p\na\n")
                                              << 1 << "非法的用户编号。";
    QTest::newRow("add without a question") << QStringList{"add", "c08", "某"} << QByteArray("p\na\n") << 1
                                            << "请输入密码提示问题，用于找回密码。";
    // ADMIN differs from the built-in admin only in case and is still taken.
    QTest::newRow("add the built-in") << QStringList{"add", "ADMIN", "某", "--question", "q"} << QByteArray("p\na\n") << 1
                                      << "系统已存在相同的用户编码，请重新输入。";
    QTest::newRow("add with an illegal password") << QStringList{"add", "c08", "某", "--question", "q"}
                                                  << QByteArray("p w\na\n") << 1 << "非法的密码字符。";
    // Empty input means no password line at all.
    QTest::newRow("add without input") << QStringList{"add", "c08", "某", "--question", "q"} << QByteArray() << 1
                                       << "no password given on standard input";
}

void TstUserCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The operator count is taken before the command and must be the same after it.
    const int before = open()->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo")).toInt();
    const CliResult r = cli(m_home, user(args), input);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(open()->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo")).toInt(), before);
    // The admin has no ZlUserModule rows, and a refused command must not create any.
    QCOMPARE(open()->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='admin'")).toInt(), 0);
    // What the first case granted stays as it was.
    QCOMPARE(open()->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c05' AND CanPop=1")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TstUserCli)
#include "tst_usercli.moc"

/*
 * Tests how Tdm::DataModuleCreate opens the account-set database at start-up, both for a local
 * SQLite file and for a PostgreSQL server configured through the settings file. Each test builds a
 * Run: a temporary home, an AppContext rooted there, and a Tdm whose hooks record error texts and
 * titles and count the network-config and banner calls. Local tests first create the local
 * databases and then pick an account set. PostgreSQL tests write server settings and rely on
 * ensureServerRegister for the register database. init skips every function whose name prefix does
 * not match the engine under test.
 */
#include "app/inifile.h"
#include "app/inputmethods.h"
#include "app/programhome.h"
#include "app/vendor.h"
#include "data/accountsetfactory.h"
#include "data/datamodule.h"
#include "testdb.h"
#include "testhome.h"

#include <QFile>
#include <QtTest>

namespace {

// One start-up attempt. It holds the home, the context and the data module, and records what the
// module reported through its hooks.
struct Run
{
    TestHome home;
    AppContext ctx;
    QStringList errors, titles;
    // How often the hooks asked for the network-config dialog and showed or hid the banner; tests
    // compare exact counts.
    int netConfigShown = 0, bannerShown = 0, bannerHidden = 0;
    // Created in the constructor body only after AppPath is set, so the module is built against
    // the temporary home.
    std::unique_ptr<Tdm> dm;

    Run()
    {
        ctx.AppPath = home.path();
        dm = std::make_unique<Tdm>(ctx);
        // Hooks in order: error(text, title), network config, banner shown, banner hidden. Each
        // lambda captures this, so a Run must stay where it is while dm lives.
        dm->setHooks({[this](const QString &t, const QString &title) { errors << t; titles << title; },
                      [this] { ++netConfigShown; }, [this] { ++bannerShown; }, [this] { ++bannerHidden; }});
    }
    // Makes the program's local database files under the home; the account-set file the test names
    // may still be missing.
    void localFiles() { AccountSetFactory::ensureLocalDatabases(ctx.AppPath); }
    // Writes the server settings into the settings file and sets ctx.DBType to the same value that
    // pgConnectsAndReadsTheServerRegister later expects.
    void networkSettings(const ServerParams &p)
    {
        IniFile ini(ctx.settingsPath());
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), 929);
        // The host is written with a blank on each side, so the successful PostgreSQL test also
        // covers reading back a padded host.
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral(" %1 ").arg(p.host));
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(p.port));
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), p.user);
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), p.password);
        QVERIFY(ini.save());
        ctx.DBType = 929;
    }
};


/** The server register, made once per server; other tests may have made it already. */
void ensureServerRegister()
{
    try {
        // Checks pg_database through the maintenance database and creates MutilDB only when it is
        // absent.
        auto admin = Database::openPostgres(testServer(), QStringLiteral("postgres"));
        if (!admin->scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname='MutilDB'")).isValid())
            admin->execute(QStringLiteral("CREATE DATABASE \"MutilDB\" ENCODING 'UTF8' TEMPLATE template0"));
    } catch (const SalesError &) {
        // Created by a concurrent test a moment ago.
    }
    // Builds the register schema only when MultiDBTable is missing. A failure here is ignored, as
    // in the block above.
    auto reg = Database::openPostgres(testServer(), QStringLiteral("MutilDB"));
    try {
        if (!reg->hasTable(QStringLiteral("MultiDBTable")))
            AccountSetFactory::createRegisterSchema(*reg);
    } catch (const SalesError &) {
    }
}

}

class TstConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An input-method provider that returns an empty list, so start-up never looks at the
    // machine's real input methods.
    void initTestCase() { InputMethods::setProvider([] { return QStringList(); }); }
    void init()
    {
        SL_REQUIRE_ENGINE();
        // Functions whose names begin with "pg" run only against PostgreSQL, and all others only
        // against SQLite.
        const bool pgTest = QByteArray(QTest::currentTestFunction()).startsWith("pg");
        if (pgTest != (engineUnderTest() == Engine::PostgreSQL))
            QSKIP("covered by the run for the other engine");
    }

    void missingAccountSetFile();
    void fileThatIsNotADatabase_data();
    void fileThatIsNotADatabase();
    void accountSetNameIsTrimmed();
    void savedBillsSurviveAPowerCut();
    void pgUnreachableServer();
    void pgMissingAccountSetDatabase();
    void pgConnectsAndReadsTheServerRegister();
};

// The local databases exist but no file exists for "Shop A". Start-up must fail with one fixed
// message and title, must not offer the network dialog, and must ask to terminate.
void TstConnection::missingAccountSetFile()
{
    Run r;
    r.localFiles();
    r.ctx.AccountSet = QStringLiteral("Shop A");
    QVERIFY(!r.dm->DataModuleCreate());
    QCOMPARE(r.errors, QStringList{QStringLiteral("账套文件不存在，不能启动应用程序！请您与软件开发商联系 ") + Vendor::WebAddress
                                   + QStringLiteral("。")});
    QCOMPARE(r.titles, QStringList{QStringLiteral("错误提示")});
    QCOMPARE(r.netConfigShown, 0);
    QVERIFY(r.dm->terminationRequested());
    QVERIFY(!r.dm->isConnected());
    QVERIFY(!QFile::exists(r.ctx.settingsPath())); // InitVar did not run
}

// Three kinds of bad file: text repeated 80 times, an empty file, and a real SQLite database
// without the program's tables. An empty detail matches any message, so only the first two rows
// check just the prefix and length.
void TstConnection::fileThatIsNotADatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("detail");
    QTest::newRow("text file") << QByteArray("this is not a database at all, just some text padding it out to a page.\n").repeated(80)
                               << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("another program's database") << QByteArray("foreign") << QStringLiteral("不是有效的账套文件");
}

void TstConnection::fileThatIsNotADatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, detail);
    Run r;
    r.localFiles();
    r.ctx.AccountSet = QStringLiteral("坏账套");
    // "foreign" marks the row that needs a genuine SQLite file instead of raw bytes.
    if (content == "foreign") {
        auto other = Database::createSqlite(r.home.file(QStringLiteral("data/坏账套.db")));
        other->execute(QStringLiteral("CREATE TABLE notes (t TEXT)"));
        // Leaves write-ahead mode, so the whole database sits in the one file that the byte
        // snapshot below reads.
        other->execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    } else {
        r.home.writeFile(QStringLiteral("data/坏账套.db"), content);
    }
    // The byte-for-byte comparison after the failed start shows start-up neither repaired nor
    // rewrote the bad file.
    const QByteArray before = r.home.readFile(QStringLiteral("data/坏账套.db"));
    QVERIFY(!r.dm->DataModuleCreate());
    QCOMPARE(r.errors.size(), 1);
    // The fixed prefix ends in a CRLF, and the driver's own message follows it.
    const QString prefix = QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！\r\n");
    QVERIFY2(r.errors.first().startsWith(prefix), qPrintable(r.errors.first()));
    QVERIFY(r.errors.first().size() > prefix.size()); // the driver's message follows
    QVERIFY(r.errors.first().contains(detail));
    QCOMPARE(r.home.readFile(QStringLiteral("data/坏账套.db")), before); // left as it was
}

// An account-set name with blanks on both sides opens data/默认账套.db under the home. The settings
// file existing afterwards shows start-up got past the connection.
void TstConnection::accountSetNameIsTrimmed()
{
    Run r;
    r.localFiles();
    r.ctx.AccountSet = QStringLiteral("  默认账套 ");
    QVERIFY2(r.dm->DataModuleCreate(), qPrintable(r.errors.join(u'\n')));
    QCOMPARE(r.dm->ADOCon().target(), r.home.path() + QStringLiteral("data/默认账套.db"));
    QVERIFY(QFile::exists(r.ctx.settingsPath()));
}

void TstConnection::savedBillsSurviveAPowerCut()
{
    // A commit must reach the disk before it returns: WAL with synchronous FULL.
    Run r;
    r.localFiles();
    r.ctx.AccountSet = QStringLiteral("默认账套");
    QVERIFY2(r.dm->DataModuleCreate(), qPrintable(r.errors.join(u'\n')));
    QCOMPARE(r.dm->ADOCon().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // SQLite reports synchronous as a number, and 2 is FULL.
    QCOMPARE(r.dm->ADOCon().scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
}

// Port 1 fails before any database is reached, so no register is needed. The message starts with
// the register prefix, which is not followed directly by CRLF, and then some detail.
void TstConnection::pgUnreachableServer()
{
    Run r;
    ServerParams p = testServer();
    p.port = 1; // nothing listens there
    r.networkSettings(p);
    QVERIFY(!r.dm->DataModuleCreate());
    QCOMPARE(r.errors.size(), 1);
    const QString prefix = QStringLiteral("连接到远程的账套管理文件失败，请正确配置服务器信息。");
    QVERIFY2(r.errors.first().startsWith(prefix), qPrintable(r.errors.first()));
    QVERIFY(!r.errors.first().startsWith(prefix + QStringLiteral("\r\n")));
    QVERIFY(r.errors.first().size() > prefix.size());
    QCOMPARE(r.netConfigShown, 1);
    QVERIFY(r.dm->terminationRequested());
}

// The register is reachable but the account-set database is not. This gives a different prefix,
// one network dialog, and a banner that is shown and then hidden even though start-up fails.
void TstConnection::pgMissingAccountSetDatabase()
{
    ensureServerRegister();
    Run r;
    r.networkSettings(testServer());
    r.ctx.AccountSet = QStringLiteral("no_such_account_set_db");
    QVERIFY(!r.dm->DataModuleCreate());
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().startsWith(QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。\r\n")),
             qPrintable(r.errors.first()));
    QCOMPARE(r.netConfigShown, 1);
    QCOMPARE(r.bannerShown, 1);
    QCOMPARE(r.bannerHidden, 1);
}

// A real account-set database from TestDb is named as the account set. Start-up must connect with
// PostgreSQL, open the register connection, and show and hide the banner once each.
void TstConnection::pgConnectsAndReadsTheServerRegister()
{
    ensureServerRegister();
    TestDb account;
    auto reg = Database::openPostgres(testServer(), QStringLiteral("MutilDB"));
    Run r;
    r.networkSettings(testServer());
    r.ctx.AccountSet = account.target();
    QVERIFY2(r.dm->DataModuleCreate(), qPrintable(r.errors.join(u'\n')));
    QCOMPARE(r.dm->ADOCon().engine(), Engine::PostgreSQL);
    QCOMPARE(r.dm->ADOCon().target(), account.target());
    QVERIFY(r.dm->ADOMutilCon());
    QCOMPARE(r.bannerShown, 1);
    QCOMPARE(r.bannerHidden, 1);
    // scalar takes the first OtherInfo row; the context must hold its web003 value, trimmed.
    const QString firstDir = reg->scalar(QStringLiteral("SELECT web003 FROM OtherInfo")).toString().trimmed();
    QCOMPARE(r.ctx.ServerBackupDir, firstDir);
    QCOMPARE(r.ctx.DBType, 929);
}

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"

/*
 * Drives the command-line program through runCli against a throwaway TestHome folder and checks
 * its exit code, its output and the files it leaves behind. init builds the settings file, the
 * account-set databases, the MultiDB.db registry and the Help folder. check validates the default
 * book, info prints the settings context, and demo fills an empty book. Across the tests, exit 0
 * means success, 1 a refused demo, 2 a usage error, 3 violations found and 4 a missing or
 * unreadable book. The version and help test instead launches each built binary directly with
 * QProcess.
 */
#include "app/inifile.h"
#include "data/database.h"
#include "data/schema.h"
#include "testhome.h"

#include <QProcess>
#include <QtTest>

namespace {

using Result = CliResult;

// Keeps each call short as cli(home, args); the result carries the exit code and the captured
// stdout and stderr.
Result cli(const TestHome &home, const QStringList &args)
{
    return runCli(home, args);
}

}

class TstCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initInEmptyFolder();
    void checkReportsViolations_data();
    void checkReportsViolations();
    void infoPrintsTheContext();
    void unknownCommand();
    void exitCodesTellFailuresApart_data();
    void exitCodesTellFailuresApart();
    void versionAndHelpOfEveryProgram_data();
    void versionAndHelpOfEveryProgram();
    void demoFillsAnEmptyBookOnce();
};

void TstCli::initInEmptyFolder()
{
    TestHome home;
    // On an empty folder init must succeed, and its output must name the full path of the settings
    // file it wrote.
    const Result r = cli(home, {QStringLiteral("init")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(home.file(QStringLiteral("SysSet.ini"))));

    IniFile ini(home.file(QStringLiteral("SysSet.ini")));
    QVERIFY(ini.load());
    // The key counts per section (3, 12 and 4) pin the default layout that init writes.
    QCOMPARE(ini.keys(QStringLiteral("FloatSet")).size(), 3);
    QCOMPARE(ini.keys(QStringLiteral("SysSet")).size(), 12);
    QCOMPARE(ini.keys(QStringLiteral("Servercfg")).size(), 4);

    // Both account-set databases must hold every table in Schema::accountTables with exactly the
    // listed number of columns.
    for (const QString &name : {QStringLiteral("zvSale"), QStringLiteral("默认账套")}) {
        auto db = Database::openSqlite(home.file(QStringLiteral("data/%1.db").arg(name)));
        for (const Schema::Table &t : Schema::accountTables())
            QCOMPARE(db->columnsOf(t.name).size(), t.columns.size());
    }
    auto reg = Database::openSqlite(home.file(QStringLiteral("data/MultiDB.db")));
    // The registry's first row in MultiDBTable must name the default account set.
    QCOMPARE(reg->scalar(QStringLiteral("SELECT DBName FROM MultiDBTable")).toString(), QStringLiteral("默认账套"));
    QVERIFY(QFile::exists(home.file(QStringLiteral("Help/index.html"))));

    // A freshly initialised book passes check with the single line OK and exit code 0.
    const Result check = cli(home, {QStringLiteral("check")});
    QCOMPARE(check.out.trimmed(), QStringLiteral("OK"));
    QCOMPARE(check.code, 0);

    // A second init changes nothing and keeps the files.
    const QByteArray settings = home.readFile(QStringLiteral("SysSet.ini"));
    QCOMPARE(cli(home, {QStringLiteral("init")}).code, 0);
    // The settings file is compared byte for byte, so even a rewrite with the same keys would fail
    // here.
    QCOMPARE(home.readFile(QStringLiteral("SysSet.ini")), settings);
}

void TstCli::checkReportsViolations_data()
{
    // Each row gives the SQL to run on the default book and the bill code that check must name in
    // its report.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("expected");
    // The header claims quantity 20000 while its only line has 10000, so the header totals no
    // longer match the sum of the lines.
    QTest::newRow("totals differ from lines")
        << QStringList{"INSERT INTO SXCH (BillCode, BillType, BillQty, BillMoney) VALUES ('No.20160315-00001', 1, 20000, 50000)",
                       "INSERT INTO SXCH_2 (BillCode, SH, SpQty, SpMoney) VALUES ('No.20160315-00001', 1, 10000, 50000)"}
        << "No.20160315-00001";
    // The code lacks the date-and-serial shape of No.20160315-00001 used in the other rows.
    QTest::newRow("malformed code") << QStringList{"INSERT INTO SXCH (BillCode, BillType) VALUES ('No.2016-1', 1)"}
                                    << "No.2016-1";
    QTest::newRow("return with shipment prefix")
        << QStringList{"INSERT INTO SXCH (BillCode, BillType) VALUES ('No.20160315-00002', 2)"} << "No.20160315-00002";
    // A receipt header with a GetedMoney total of 10000 but no lines to make it up.
    QTest::newRow("receipt total")
        << QStringList{"INSERT INTO SXSK (BillCode, GetedMoney) VALUES ('SK.20160315-00001', 10000)"} << "SK.20160315-00001";
    // Foreign keys are switched off on this connection so the SXCH_2 line can be stored without
    // any SXCH header.
    QTest::newRow("line without header")
        << QStringList{"PRAGMA foreign_keys=OFF",
                       "INSERT INTO SXCH_2 (BillCode, SH, SpQty, SpMoney) VALUES ('No.20160315-00077', 1, 0, 0)"}
        << "No.20160315-00077";
}

void TstCli::checkReportsViolations()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    TestHome home;
    QCOMPARE(cli(home, {QStringLiteral("init")}).code, 0);
    {
        auto db = Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
        for (const QString &s : statements)
            db->execute(s);
    }
    const Result r = cli(home, {QStringLiteral("check")});
    QCOMPARE(r.code, 3); // violations found
    QVERIFY2(r.out.contains(expected), qPrintable(r.out));
    // A report with violations must not also print OK.
    QVERIFY(!r.out.contains(QStringLiteral("OK")));
}

void TstCli::infoPrintsTheContext()
{
    TestHome home;
    QCOMPARE(cli(home, {QStringLiteral("init")}).code, 0);
    // Replaces the settings with a minimal file; info must echo each key as "Key: value" on its
    // own line and report the home folder as AppPath.
    home.writeFile(QStringLiteral("SysSet.ini"), "[FloatSet]\nMoneySet=0.000\n[SysSet]\nFontSize=12\n");
    const Result r = cli(home, {QStringLiteral("info")});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(QStringLiteral("\nMoneySet: 0.000\n")));
    QVERIFY(r.out.contains(QStringLiteral("\nFontSize: 12\n")));
    QVERIFY(r.out.contains(QStringLiteral("AppPath: ") + home.path() + u'\n'));
}

void TstCli::unknownCommand()
{
    TestHome home;
    // An unknown command exits with 2 and prints usage on stderr.
    const Result r = cli(home, {QStringLiteral("frobnicate")});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QStringLiteral("usage")));
}

void TstCli::exitCodesTellFailuresApart_data()
{
    // state picks how the book is damaged after init, args is the command under test and code is
    // its expected exit status.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("sound book") << "sound" << QStringList{"check"} << 0;
    QTest::newRow("violation") << "violation" << QStringList{"check"} << 3;
    QTest::newRow("lost account set") << "lost" << QStringList{"check"} << 4;
    QTest::newRow("not a database") << "garbage" << QStringList{"check"} << 4;
    QTest::newRow("unknown option") << "sound" << QStringList{"print", "btSXCH", "--frob"} << 2;
    QTest::newRow("unknown command") << "sound" << QStringList{"frobnicate"} << 2;
    // In the filled state a demo has already run, so this second demo must be refused.
    QTest::newRow("demo on a filled book") << "filled" << QStringList{"demo"} << 1;
}

void TstCli::exitCodesTellFailuresApart()
{
    QFETCH(QString, state);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    TestHome home;
    QCOMPARE(cli(home, {QStringLiteral("init")}).code, 0);
    const QString book = home.file(QStringLiteral("data/默认账套.db"));
    if (state == QLatin1String("violation")) {
        // The same malformed-code insert as in checkReportsViolations; the temporary connection is
        // dropped at the end of the statement.
        Database::openSqlite(book)->execute(
            QStringLiteral("INSERT INTO SXCH (BillCode, BillType) VALUES ('No.2016-1', 1)"));
    } else if (state == QLatin1String("lost")) {
        QVERIFY(QFile::remove(book));
    } else if (state == QLatin1String("garbage")) {
        QVERIFY(QFile::remove(book));
        // 4096 bytes of 'x' leave a file that exists but is not a SQLite database; it must fail
        // with 4 just like a missing book.
        home.writeFile(QStringLiteral("data/默认账套.db"), QByteArray(4096, 'x'));
    } else if (state == QLatin1String("filled")) {
        // A small demo of 5 products and 5 customers is enough to make the book non-empty.
        QCOMPARE(cli(home, {QStringLiteral("demo"), QStringLiteral("--products"), QStringLiteral("5"),
                            QStringLiteral("--customers"), QStringLiteral("5")})
                     .code,
                 0);
    }
    const Result r = cli(home, args);
    // On failure the message shows the exit code followed by both output streams.
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1: %2%3").arg(r.code).arg(r.out, r.err)));
}

void TstCli::versionAndHelpOfEveryProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    // Two rows per program: --version must start with "<name> 1.0.0" and --help with "usage:
    // <name>".
    for (const char *p : {"salesledger", "salesledger-cli", "salesledger-bench"}) {
        const QString name = QString::fromLatin1(p);
        QTest::newRow(qPrintable(name + QStringLiteral(" --version"))) << name << "--version"
                                                                          << name + QStringLiteral(" 1.0.0");
        QTest::newRow(qPrintable(name + QStringLiteral(" --help"))) << name << "--help"
                                                                       << QStringLiteral("usage: ") + name;
    }
}

void TstCli::versionAndHelpOfEveryProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess p;
    // No display and no home: both answers come before either is needed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without QT_QPA_PLATFORM and DISPLAY, a program that opened a window before answering would
    // fail instead of printing.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    // The binaries are found through the SALESLEDGER_BIN_DIR environment variable.
    p.start(QDir(qEnvironmentVariable("SALESLEDGER_BIN_DIR")).filePath(program), {option});
    // Waits at most 30 seconds; a hang fails here rather than blocking the run.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.startsWith(expected), qPrintable(out));
    // Only the command-line program's help must also list its exit statuses.
    if (option == QLatin1String("--help") && program == QLatin1String("salesledger-cli"))
        QVERIFY2(out.contains(QStringLiteral("exit status:")), qPrintable(out));
}

void TstCli::demoFillsAnEmptyBookOnce()
{
    TestHome home;
    // demo runs without a prior init and must set up the book itself.
    const Result r = cli(home, {QStringLiteral("demo"), QStringLiteral("--products"), QStringLiteral("150"),
                                QStringLiteral("--customers"), QStringLiteral("40")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("products: 150\n")));
    {
        auto db = Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")).toInt(), 150);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCustom")).toInt(), 40);
        // The employee count is not given as an option, so only its presence is checked.
        QVERIFY(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlEmployee")).toInt() > 0);
    }
    // The generated data must itself pass check.
    QCOMPARE(cli(home, {QStringLiteral("check")}).out.trimmed(), QStringLiteral("OK"));
    // A book that already holds data is refused and left as it was.
    const Result again = cli(home, {QStringLiteral("demo")});
    QCOMPARE(again.code, 1);
    auto db = Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")).toInt(), 150);
    // A non-numeric option value is a usage error (2), reported even though the book is full,
    // which would otherwise give 1.
    QCOMPARE(cli(home, {QStringLiteral("demo"), QStringLiteral("--products"), QStringLiteral("x")}).code, 2);
}

// Runs the tests under a core application with no GUI.
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"

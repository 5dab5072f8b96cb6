/*
 * Drives the command-line tool's demo and check commands against a fresh home directory and, for
 * PostgreSQL, a newly created account database. It then compares the counts in the book with the
 * numbers the demo printed. A second, data-driven test fills a small demo book and damages one
 * bill or receipt through an SQL update or delete. It expects checkAccountSet to report a problem
 * naming that code and containing the expected message fragment. The helpers pull labelled numbers
 * out of CLI output and read single values from the database.
 */
#include "app/error.h"
#include "bills/accountcheck.h"
#include "data/accountsetfactory.h"
#include "data/accountsets.h"
#include "data/database.h"
#include "masterdata/demodata.h"
#include "testdb.h"
#include "testhome.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace {

using Result = CliResult;

Result cli(const TestHome &home, const QStringList &args)
{
    return runCli(home, args);
}

// Looks for a whole line of the form "label: digits" and returns the number, or -1 when no such
// line exists; for example, "products: 80" with label products gives 80.
qint64 printed(const QString &out, const QString &label)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(?m)^%1: (\\d+)$").arg(label)).match(out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

int count(const Database &db, const QString &sql)
{
    // The first column of the first row, as an int.
    return db.scalar(sql).toInt();
}

/** The first row's first column of a query, as text. */
QString first(const Database &db, const QString &sql)
{
    return db.scalar(sql).toString();
}

}

class TstBillDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SL_REQUIRE_ENGINE(); }
    void demoBillsThroughTheCli();
    void checkFindsBrokenMoney_data();
    void checkFindsBrokenMoney();
};

void TstBillDemo::demoBillsThroughTheCli()
{
    TestHome home;
    QStringList account;
    QString serverName;
    // Runs on every exit from the test, failed checks included: it removes the account from the
    // server register and drops its database, while SQLite runs leave serverName empty and skip
    // this.
    const auto cleanup = qScopeGuard([&] {
        if (serverName.isEmpty())
            return;
        try {
            auto reg = Database::openPostgres(testServer(), AccountSetFactory::ServerRegisterName);
            reg->run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName = :n"), {{QStringLiteral("n"), serverName}});
        } catch (const SalesError &e) {
            qWarning("could not unregister %s: %s", qPrintable(serverName), e.what());
        }
        dropPgDatabase(serverName);
    });
    if (engineUnderTest() == Engine::PostgreSQL) {
        // A random suffix gives each run its own database name.
        serverName = QStringLiteral("sldemo_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        // server-init creates the account on the test server and writes the settings; from then on
        // --account is added to every command.
        const Result init = cli(home, {QStringLiteral("server-init"), QStringLiteral("--pg"), testServerConnInfo(),
                                       QStringLiteral("--account"), serverName, QStringLiteral("--write-settings")});
        QVERIFY2(init.code == 0, qPrintable(init.out + init.err));
        account = {QStringLiteral("--account"), serverName};
    }
    // Opens the book the CLI wrote to: the PostgreSQL account when one was created, otherwise the
    // default SQLite file in the home's data directory.
    const auto open = [&]() -> std::unique_ptr<Database> {
        if (!serverName.isEmpty())
            return Database::openPostgres(testServer(), serverName);
        return Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
    };

    // An empty book gets master data first, then the bills.
    const Result r = cli(home, QStringList{QStringLiteral("demo"), QStringLiteral("--products"), QStringLiteral("80"),
                                           QStringLiteral("--customers"), QStringLiteral("12"), QStringLiteral("--bills"),
                                           QStringLiteral("400")} + account);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(printed(r.out, QStringLiteral("products")), 80);
    const qint64 shipments = printed(r.out, QStringLiteral("shipment bills"));
    const qint64 returns = printed(r.out, QStringLiteral("return bills"));
    QCOMPARE(shipments + returns, 400);
    QVERIFY2(returns >= 15 && returns <= 70, qPrintable(r.out)); // about one in ten
    const qint64 receipts = printed(r.out, QStringLiteral("receipts"));
    // Receipts are not counted exactly, only required to be more than 50 for the 400 bills.
    QVERIFY(receipts > 50);
    {
        auto db = open();
        // Each printed count must match the stored rows: BillType 1 are shipments and 2 are
        // returns.
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE BillType = 1")), shipments);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE BillType = 2")), returns);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE IsSH = TRUE")),
                 printed(r.out, QStringLiteral("approved bills")));
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXSK")), receipts);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH_2")), printed(r.out, QStringLiteral("bill lines")));
        // Some bills must carry received money and some must be settled with money received, so
        // both paths were exercised.
        QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE GetedMoney <> 0")) > 0);
        QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE IsOver = TRUE AND GetedMoney > 0")) > 0);
        // Spread over the last two years, codes dated like their bills.
        const QDate oldest = Dialect::readDate(db->scalar(QStringLiteral("SELECT MIN(dDate) FROM SXCH")));
        // 700 days back checks that the spread reaches well into the two-year range.
        QVERIFY(oldest <= QDate::currentDate().addDays(-700));
        // Characters 3 to 10 of a code are its yyyyMMdd part after the three-character prefix, so
        // the earliest shipment's code must carry the oldest bill date.
        QCOMPARE(first(*db, QStringLiteral("SELECT BillCode FROM SXCH WHERE BillType = 1 ORDER BY dDate, BillCode")).mid(3, 8),
                 oldest.toString(QStringLiteral("yyyyMMdd")));
    }
    // check must exit with 0 and print nothing but OK.
    const Result check = cli(home, QStringList{QStringLiteral("check")} + account);
    QVERIFY2(check.code == 0 && check.out.trimmed() == QLatin1String("OK"), qPrintable(check.out + check.err));

    // A book with master data only gets more bills; codes go on after the stored ones.
    const Result more = cli(home, QStringList{QStringLiteral("demo"), QStringLiteral("--bills"), QStringLiteral("50")} + account);
    QVERIFY2(more.code == 0, qPrintable(more.out + more.err));
    // -1 means no products line was printed: master data is not generated again when the book
    // already has it.
    QCOMPARE(printed(more.out, QStringLiteral("products")), -1);
    {
        auto db = open();
        // 400 bills from the first run plus 50 now, while the products stay at 80.
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH")), 450);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")), 80);
    }
    QCOMPARE(cli(home, QStringList{QStringLiteral("check")} + account).out.trimmed(), QStringLiteral("OK"));

    // A non-numeric or missing --bills value ends with exit code 2.
    QCOMPARE(cli(home, QStringList{QStringLiteral("demo"), QStringLiteral("--bills"), QStringLiteral("many")} + account).code, 2);
    QCOMPARE(cli(home, QStringList{QStringLiteral("demo"), QStringLiteral("--bills")} + account).code, 2);
}

void TstBillDemo::checkFindsBrokenMoney_data()
{
    QTest::addColumn<QString>("pick");   // a bill or receipt code to break
    QTest::addColumn<QString>("breakIt");
    QTest::addColumn<QString>("expected"); // part of the message
    // Each row gives a query that picks a code, a statement that damages it through the :c
    // parameter, and the message fragment the report must contain.
    QTest::newRow("received money raised")
        << "SELECT BillCode FROM SXCH WHERE IsSH = TRUE AND GetedMoney > 0 ORDER BY BillCode LIMIT 1"
        << "UPDATE SXCH SET GetedMoney = GetedMoney + 1 WHERE BillCode = :c" << "已收金额";
    // Negates a return's received money and recomputes IsOver from the negated value, so the sign
    // of the money is what the check has to catch.
    QTest::newRow("return refund with the wrong sign")
        << "SELECT BillCode FROM SXCH WHERE BillType = 2 AND GetedMoney > 0 ORDER BY BillCode LIMIT 1"
        << "UPDATE SXCH SET GetedMoney = 0 - GetedMoney, IsOver = (YsMoney <= 0 - GetedMoney) WHERE BillCode = :c"
        << "已收金额";
    // Raises by 10000 the ThisGet of a line on an approved receipt, so the bill's stored received
    // money no longer matches that line.
    QTest::newRow("approved receipt line changed")
        << "SELECT l.BusBillCode FROM SXSK_2 l JOIN SXSK r ON r.BillCode = l.BillCode WHERE r.IsSH = TRUE "
           "ORDER BY l.BusBillCode LIMIT 1"
        << "UPDATE SXSK_2 SET ThisGet = ThisGet + 10000 WHERE BusBillCode = :c" << "已收金额";
    QTest::newRow("settled flag wrong")
        << "SELECT BillCode FROM SXCH WHERE IsOver = TRUE ORDER BY BillCode LIMIT 1"
        << "UPDATE SXCH SET IsOver = FALSE WHERE BillCode = :c" << "结算状态";
    QTest::newRow("invoice flag wrong")
        << "SELECT BillCode FROM SXCH WHERE FpCode <> '' ORDER BY BillCode LIMIT 1"
        << "UPDATE SXCH SET IsFp = FALSE WHERE BillCode = :c" << "开票状态";
    // Unapproving or deleting a bill that a receipt line points at must be reported under that
    // bill's code.
    QTest::newRow("paid bill unapproved")
        << "SELECT BusBillCode FROM SXSK_2 ORDER BY BusBillCode LIMIT 1"
        << "UPDATE SXCH SET IsSH = FALSE WHERE BillCode = :c" << "未审核";
    QTest::newRow("paid bill gone")
        << "SELECT BusBillCode FROM SXSK_2 ORDER BY BusBillCode LIMIT 1"
        << "DELETE FROM SXCH WHERE BillCode = :c" << "不存在";
}

void TstBillDemo::checkFindsBrokenMoney()
{
    QFETCH(QString, pick);
    QFETCH(QString, breakIt);
    QFETCH(QString, expected);
    TestDb t;
    const Database &db = t.db();
    // The fresh demo book must pass the check, so any problem found later comes from the damage
    // alone.
    fillSmallDemoBook(db);
    QCOMPARE(checkAccountSet(db), QStringList());

    const QString code = first(db, pick);
    // An empty code would mean the pick query found no fitting row in the demo book.
    QVERIFY(!code.isEmpty());
    // At least one row must change, or nothing was damaged.
    QCOMPARE(db.write(breakIt, {{QStringLiteral("c"), code}}) > 0, true);
    const QStringList problems = checkAccountSet(db);
    // Other problems may be reported as well; only one that mentions both the code and the
    // fragment is required.
    QVERIFY2(std::any_of(problems.cbegin(), problems.cend(),
                         [&](const QString &p) { return p.contains(code) && p.contains(expected); }),
             qPrintable(problems.join(u'\n')));
}

QTEST_GUILESS_MAIN(TstBillDemo)
#include "tst_billdemo.moc"

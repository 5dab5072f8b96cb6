/*
 * Tests checkAccountSet, the whole-book consistency check. A large demo book must pass cleanly,
 * and a small demo book broken by raw SQL must be reported under the broken rule and the bill or
 * receipt involved. Each case picks a code with a query, runs its breaking statements through
 * corrupt(), and looks for a report line holding both the code and the rule's phrase. Some breaks
 * differ per engine, because SQLite and PostgreSQL type flags and dates differently and treat
 * dropped indexes differently.
 */
#include "bills/accountcheck.h"
#include "data/database.h"
#include "masterdata/demodata.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

namespace {

bool isWrite(const QString &statement)
{
    static const QRegularExpression dml(QStringLiteral("^\\s*(UPDATE|INSERT|DELETE)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return dml.match(statement).hasMatch();
}

/**
 * Breaks the book as a caller going round the stores would: each statement
 * binds `code` where it names ":c". Fails the test when a write changes no
 * row, so a case cannot pass on a corruption that never happened.
 */
void corrupt(const Database &db, const QStringList &statements, const QString &code)
{
    for (const QString &s : statements) {
        try {
            if (!isWrite(s)) {
                db.execute(s);
                continue;
            }
            // Only statements that name :c get the parameter.
            const QVariantMap params =
                s.contains(QLatin1String(":c")) ? QVariantMap{{QStringLiteral("c"), code}} : QVariantMap{};
            QVERIFY2(db.write(s, params) > 0, qPrintable(QStringLiteral("changed nothing: ") + s));
        } catch (const SalesError &e) {
            // QFAIL and QVERIFY2 only return from corrupt(), so callers check
            // QTest::currentTestFailed() afterwards.
            QFAIL(qPrintable(s + QStringLiteral(": ") + e.message()));
        }
    }
}

/** The report that names `code` for the rule `phrase`. */
bool reported(const QStringList &problems, const QString &code, const QString &phrase)
{
    // A report matches only when one line names both the code and the phrase, so a fault reported
    // against another bill does not count.
    return std::any_of(problems.cbegin(), problems.cend(),
                       [&](const QString &p) { return p.contains(code) && p.contains(phrase); });
}

QString first(const Database &db, const QString &sql)
{
    // Empty when the query finds no row; callers verify that the code is not empty.
    return db.scalar(sql).toString();
}

bool onSqlite()
{
    return engineUnderTest() == Engine::SQLite;
}

}

class TstAccountCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and data row, skipping on PostgreSQL when no server is
    // configured.
    void init() { SL_REQUIRE_ENGINE(); }
    void largeDemoBookIsSound();
    void findsEachBrokenRule_data();
    void findsEachBrokenRule();
    void reportsEveryFaultAtOnce();
    void failedCheckLeavesTheOthersRunning();
};

void TstAccountCheck::largeDemoBookIsSound()
{
    TestDb t;
    DemoData::fillMasterData(t.db());
    BillDemoOptions o;
    o.bills = 2000;
    const BillDemoSummary s = DemoData::fillBills(t.db(), o);
    QCOMPARE(s.shipments + s.returns, 2000);
    QVERIFY(s.receiptsApproved > 0);

    QElapsedTimer timer;
    timer.start();
    const QStringList problems = checkAccountSet(t.db());
    qInfo("check of %lld bills and %lld receipts on %s: %lld ms", s.shipments + s.returns, s.receipts,
          qPrintable(engineName()), timer.elapsed());
    // The timing is only logged; the case fails only on reported problems.
    QCOMPARE(problems, QStringList());
}

void TstAccountCheck::findsEachBrokenRule_data()
{
    QTest::addColumn<QString>("pick");          // the code of the bill or receipt to break
    QTest::addColumn<QStringList>("breakIt");   // run in order; ":c" is the picked code
    QTest::addColumn<QString>("expected");      // the rule's phrase in the report naming the code

    // Each pick orders by code and takes one row. twoLines and twoPaid find documents that have a
    // second line. undiscounted finds a first line with discount 1 and a positive price, so
    // changing the discount must move the expected price away from the stored one.
    const QString anyBill = QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode LIMIT 1");
    const QString twoLines = QStringLiteral("SELECT BillCode FROM SXCH_2 WHERE SH = 2 ORDER BY BillCode LIMIT 1");
    const QString undiscounted =
        QStringLiteral("SELECT BillCode FROM SXCH_2 WHERE SH = 1 AND JK = 1 AND SpPrice > 0 ORDER BY BillCode LIMIT 1");
    const QString anyReceipt = QStringLiteral("SELECT BillCode FROM SXSK ORDER BY BillCode LIMIT 1");
    const QString twoPaid = QStringLiteral("SELECT BillCode FROM SXSK_2 WHERE SH = 2 ORDER BY BillCode LIMIT 1");
    const QString paidBill = QStringLiteral("SELECT BusBillCode FROM SXSK_2 ORDER BY BusBillCode LIMIT 1");
    const QString approvedShipment =
        QStringLiteral("SELECT BillCode FROM SXCH WHERE BillType = 1 AND IsSH = TRUE ORDER BY BillCode LIMIT 1");
    const auto row = [](const char *name, const QString &pick, const QStringList &breakIt, const QString &expected) {
        QTest::newRow(name) << pick << breakIt << expected;
    };

    // Line arithmetic, one whole unit off so that no rounding of the true value gives it.
    row("discounted price off", anyBill,
        {QStringLiteral("UPDATE SXCH_2 SET JKPrice = JKPrice + 10000 WHERE BillCode = :c AND SH = 1")},
        QStringLiteral("第 1 行的折后价与单价×折扣不符"));
    // JK goes from 1 to 0.5 on a line with a positive price, so the stored discounted price no
    // longer equals price × discount.
    row("discount changed under its price", undiscounted,
        {QStringLiteral("UPDATE SXCH_2 SET JK = 0.5 WHERE BillCode = :c AND SH = 1")},
        QStringLiteral("第 1 行的折后价与单价×折扣不符"));
    // The bill's totals are raised together with the line amount, so only the line arithmetic rule
    // breaks and the totals still agree.
    row("amount off", anyBill,
        {QStringLiteral("UPDATE SXCH_2 SET SpMoney = SpMoney + 10000 WHERE BillCode = :c AND SH = 1"),
         QStringLiteral("UPDATE SXCH SET BillMoney = BillMoney + 10000, YsMoney = YsMoney + 10000 WHERE BillCode = :c")},
        QStringLiteral("第 1 行的金额与数量×折后价不符"));

    row("receivable is not the total", anyBill,
        {QStringLiteral("UPDATE SXCH SET YsMoney = YsMoney + 10000 WHERE BillCode = :c")}, QStringLiteral("本单应收与合计金额不符"));

    row("unknown bill type", anyBill, {QStringLiteral("UPDATE SXCH SET BillType = 3 WHERE BillCode = :c")},
        QStringLiteral("单据类型无效"));
    row("shipment code on a return", approvedShipment, {QStringLiteral("UPDATE SXCH SET BillType = 2 WHERE BillCode = :c")},
        QStringLiteral("编号前缀与单据类型 2 不符"));

    // SQLite stores any value in any column, so flags and dates can be given malformed values.
    // PostgreSQL's boolean and date types refuse those, so its rows test NULLs and days outside
    // the years the check accepts.
    if (onSqlite()) {
        row("approval flag 2", anyBill, {QStringLiteral("UPDATE SXCH SET IsSH = 2 WHERE BillCode = :c")},
            QStringLiteral("IsSH 不是 0 或 1"));
        row("receipt approval flag text", anyReceipt, {QStringLiteral("UPDATE SXSK SET IsSH = 'yes' WHERE BillCode = :c")},
            QStringLiteral("IsSH 不是 0 或 1"));
        row("day that does not exist", anyBill, {QStringLiteral("UPDATE SXCH SET dDate = '2024-02-30' WHERE BillCode = :c")},
            QStringLiteral("业务日期无效"));
        row("day that is no date", anyBill, {QStringLiteral("UPDATE SXCH SET dDate = 'abc' WHERE BillCode = :c")},
            QStringLiteral("业务日期无效"));
        row("empty day", anyReceipt, {QStringLiteral("UPDATE SXSK SET dDate = '' WHERE BillCode = :c")},
            QStringLiteral("业务日期无效"));
        row("day with a time", anyBill, {QStringLiteral("UPDATE SXCH SET dDate = dDate || ' 08:00:00' WHERE BillCode = :c")},
            QStringLiteral("业务日期无效"));
        row("29 February of a common year", anyReceipt,
            {QStringLiteral("UPDATE SXSK SET dDate = '2023-02-29' WHERE BillCode = :c")}, QStringLiteral("业务日期无效"));
        row("hour 25", anyBill, {QStringLiteral("UPDATE SXCH SET InputDate = '2024-01-01 25:00:00' WHERE BillCode = :c")},
            QStringLiteral("录入时间无效"));
        row("time stamp on 31 April", anyReceipt,
            {QStringLiteral("UPDATE SXSK SET LastDate = '2024-04-31 10:00:00' WHERE BillCode = :c")},
            QStringLiteral("修改时间无效"));
    } else {
        // The column types hold only true and false; without NOT NULL a flag can still be missing.
        row("approval flag missing", anyBill,
            {QStringLiteral("ALTER TABLE SXCH ALTER COLUMN IsSH DROP NOT NULL"),
             QStringLiteral("UPDATE SXCH SET IsSH = NULL WHERE BillCode = :c")},
            QStringLiteral("IsSH 不是 0 或 1"));
        row("day before 1900", anyBill, {QStringLiteral("UPDATE SXCH SET dDate = '1899-12-31' WHERE BillCode = :c")},
            QStringLiteral("业务日期无效"));
        row("day after 9999", anyReceipt, {QStringLiteral("UPDATE SXSK SET dDate = '10000-01-01' WHERE BillCode = :c")},
            QStringLiteral("业务日期无效"));
        row("no day", anyBill, {QStringLiteral("UPDATE SXCH SET dDate = NULL WHERE BillCode = :c")},
            QStringLiteral("业务日期无效"));
        row("time stamp before 1900", anyReceipt,
            {QStringLiteral("UPDATE SXSK SET LastDate = '1800-01-01 00:00:00' WHERE BillCode = :c")},
            QStringLiteral("修改时间无效"));
    }

    row("line number zero", anyBill, {QStringLiteral("UPDATE SXCH_2 SET SH = 0 WHERE BillCode = :c AND SH = 1")},
        QStringLiteral("明细行号无效：0"));
    // The unique index on bill and line number is dropped first; otherwise the update making two
    // lines number 1 would be refused.
    row("line number twice", twoLines,
        {QStringLiteral("DROP INDEX uq_sxch2_bill_sh"), QStringLiteral("UPDATE SXCH_2 SET SH = 1 WHERE BillCode = :c AND SH = 2")},
        QStringLiteral("明细行号重复：1"));
    row("receipt line number negative", anyReceipt,
        {QStringLiteral("UPDATE SXSK_2 SET SH = -1 WHERE BillCode = :c AND SH = 1")}, QStringLiteral("明细行号无效：-1"));
    row("receipt line number twice", twoPaid,
        {QStringLiteral("DROP INDEX uq_sxsk2_bill_sh"), QStringLiteral("UPDATE SXSK_2 SET SH = 1 WHERE BillCode = :c AND SH = 2")},
        QStringLiteral("明细行号重复：1"));

    row("bill without lines", anyBill, {QStringLiteral("DELETE FROM SXCH_2 WHERE BillCode = :c")},
        QStringLiteral("没有明细行"));
    row("receipt without lines", anyReceipt, {QStringLiteral("DELETE FROM SXSK_2 WHERE BillCode = :c")},
        QStringLiteral("没有明细行"));

    // MIN over the other customers' codes picks an existing customer that differs from the
    // receipt's own.
    row("receipt of another customer", anyReceipt,
        {QStringLiteral("UPDATE SXSK SET UnitCode = (SELECT MIN(CusCode) FROM ZlCustom WHERE CusCode <> SXSK.UnitCode) "
                        "WHERE BillCode = :c")},
        QStringLiteral("收取其他客户的单据"));
    row("paid bill missing", paidBill, {QStringLiteral("DELETE FROM SXCH WHERE BillCode = :c")}, QStringLiteral("不存在"));
    row("bill paid twice by one receipt", twoPaid,
        {QStringLiteral("UPDATE SXSK_2 SET BusBillCode = (SELECT l.BusBillCode FROM SXSK_2 l "
                        "WHERE l.BillCode = SXSK_2.BillCode AND l.SH = 1) WHERE BillCode = :c AND SH = 2")},
        QStringLiteral("重复收取单据"));

    // The lines' foreign key needs the unique index: SQLite refuses writes to the
    // table once it is gone unless foreign keys are off; PostgreSQL drops the key with it.
    row("code taken twice", anyBill,
        onSqlite() ? QStringList{QStringLiteral("DROP INDEX uq_sxch_billcode"), QStringLiteral("PRAGMA foreign_keys=OFF"),
                                 QStringLiteral("INSERT INTO SXCH SELECT * FROM SXCH WHERE BillCode = :c")}
                   : QStringList{QStringLiteral("DROP INDEX uq_sxch_billcode CASCADE"),
                                 QStringLiteral("INSERT INTO SXCH SELECT * FROM SXCH WHERE BillCode = :c")},
        QStringLiteral("单据编号重复"));

    // Both signs of the limit, on each kind of value.
    row("quantity beyond the limit", anyBill,
        {QStringLiteral("UPDATE SXCH_2 SET SpQty = 10000000000000001 WHERE BillCode = :c AND SH = 1")},
        QStringLiteral("第 1 行的数量超出允许范围"));
    // The limit is tested on the negative side here and on the positive side for the quantity
    // above.
    row("price below minus the limit", anyBill,
        {QStringLiteral("UPDATE SXCH_2 SET SpPrice = -10000000000000001 WHERE BillCode = :c AND SH = 1")},
        QStringLiteral("第 1 行的单价超出允许范围"));
    row("discount beyond the limit", anyBill,
        {QStringLiteral("UPDATE SXCH_2 SET JK = 1e13 WHERE BillCode = :c AND SH = 1")},
        QStringLiteral("第 1 行的折扣超出允许范围"));
    row("freight beyond the limit", anyBill,
        {QStringLiteral("UPDATE SXCH SET WLMoney = 10000000000000001 WHERE BillCode = :c")},
        QStringLiteral("运费超出允许范围"));
    row("received amount beyond the limit", anyReceipt,
        {QStringLiteral("UPDATE SXSK_2 SET ThisGet = -10000000000000001 WHERE BillCode = :c AND SH = 1")},
        QStringLiteral("第 1 行的收款金额超出允许范围"));
    // Two amounts that fit in 64 bits, but not their sum.
    row("line total beyond 64 bits", twoLines,
        {QStringLiteral("UPDATE SXCH_2 SET SpMoney = 5000000000000000000 WHERE BillCode = :c AND SH IN (1, 2)")},
        QStringLiteral("明细合计超出范围"));
    // Two lines of -5×10^18 each sum to -10^19, beyond the 64-bit minimum of about -9.22×10^18,
    // even though each value fits.
    row("receipt total beyond 64 bits", twoPaid,
        {QStringLiteral("UPDATE SXSK_2 SET ThisGet = -5000000000000000000 WHERE BillCode = :c AND SH IN (1, 2)")},
        QStringLiteral("明细合计超出范围"));
}

void TstAccountCheck::findsEachBrokenRule()
{
    QFETCH(QString, pick);
    QFETCH(QStringList, breakIt);
    QFETCH(QString, expected);
    TestDb t;
    const Database &db = t.db();
    fillSmallDemoBook(db);
    // The book must be clean before the break, so any report afterwards comes from the break.
    QCOMPARE(checkAccountSet(db), QStringList());

    const QString code = first(db, pick);
    QVERIFY(!code.isEmpty());
    corrupt(db, breakIt, code);
    // A failed corruption leaves a half-broken book, so the case stops instead of checking it.
    if (QTest::currentTestFailed())
        return;
    const QStringList problems = checkAccountSet(db);
    QVERIFY2(reported(problems, code, expected), qPrintable(problems.join(u'\n')));
}

void TstAccountCheck::reportsEveryFaultAtOnce()
{
    TestDb t;
    const Database &db = t.db();
    fillSmallDemoBook(db);
    struct Fault
    {
        QString pick;
        QString breakIt;
        QString expected;
    };
    // Different bills, rules checked early and late, so no fault can stand in for another.
    const QList<Fault> faults{
        {QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode LIMIT 1"),
         QStringLiteral("UPDATE SXCH_2 SET JKPrice = JKPrice + 10000 WHERE BillCode = :c AND SH = 1"),
         QStringLiteral("第 1 行的折后价")},
        {QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode LIMIT 1 OFFSET 1"),
         QStringLiteral("DELETE FROM SXCH_2 WHERE BillCode = :c"), QStringLiteral("没有明细行")},
        {QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode LIMIT 1 OFFSET 2"),
         QStringLiteral("UPDATE SXCH SET YsMoney = YsMoney + 10000 WHERE BillCode = :c"), QStringLiteral("本单应收")},
        {QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode LIMIT 1 OFFSET 3"),
         QStringLiteral("UPDATE SXCH SET BillType = 7 WHERE BillCode = :c"), QStringLiteral("单据类型无效")},
        {QStringLiteral("SELECT BillCode FROM SXSK ORDER BY BillCode LIMIT 1"),
         QStringLiteral("UPDATE SXSK SET UnitCode = (SELECT MIN(CusCode) FROM ZlCustom WHERE CusCode <> SXSK.UnitCode) "
                        "WHERE BillCode = :c"),
         QStringLiteral("其他客户")},
        {QStringLiteral("SELECT BillCode FROM SXSK ORDER BY BillCode LIMIT 1 OFFSET 1"),
         QStringLiteral("UPDATE SXSK SET dDate = NULL WHERE BillCode = :c"), QStringLiteral("业务日期无效")},
        {QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode DESC LIMIT 1"),
         QStringLiteral("UPDATE SXCH SET BillCode = 'No.2024-1' WHERE BillCode = :c"), QStringLiteral("单据编号格式不正确")},
    };
    // All codes are picked before any break, since a break such as deleting lines or renaming a
    // code could change what later picks find.
    QStringList codes;
    for (const Fault &f : faults) {
        const QString code = first(db, f.pick);
        QVERIFY(!code.isEmpty());
        QVERIFY2(!codes.contains(code), qPrintable(code));
        codes << code;
    }
    for (qsizetype i = 0; i < faults.size(); ++i) {
        corrupt(db, {faults.at(i).breakIt}, codes.at(i));
        if (QTest::currentTestFailed())
            return;
    }
    // The last fault renamed its bill, so the report names the new code rather than the picked
    // one.
    codes.last() = QStringLiteral("No.2024-1");

    const QStringList problems = checkAccountSet(db);
    for (qsizetype i = 0; i < faults.size(); ++i)
        QVERIFY2(reported(problems, codes.at(i), faults.at(i).expected),
                 qPrintable(faults.at(i).expected + QStringLiteral(" / ") + codes.at(i) + u'\n' + problems.join(u'\n')));
}

// One check is made to fail inside the engine. The report must carry that check's error and still
// list the faults found by the other checks.
void TstAccountCheck::failedCheckLeavesTheOthersRunning()
{
    TestDb t;
    const Database &db = t.db();
    fillSmallDemoBook(db);
    const QString bill = first(db, QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode LIMIT 1"));
    const QString line = first(db, QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode DESC LIMIT 1"));
    QString failing; // the check that cannot run, and what the engine says
    if (onSqlite()) {
        // The lines' foreign key names a column that is no longer unique: SQLite refuses to check it.
        corrupt(db, {QStringLiteral("DROP INDEX uq_sxch_billcode"), QStringLiteral("PRAGMA foreign_keys=OFF")}, {});
        failing = QStringLiteral("检查外键时出错：foreign key mismatch");
    } else {
        // Approval kept as a number: comparing it with TRUE fails.
        corrupt(db,
                {QStringLiteral("DROP INDEX uq_sxch_billcode CASCADE"),
                 QStringLiteral("ALTER TABLE SXSK ALTER COLUMN IsSH DROP DEFAULT"),
                 QStringLiteral("ALTER TABLE SXSK ALTER COLUMN IsSH TYPE integer USING IsSH::integer")},
                {});
        // Only the prefix is fixed; the engine's own wording follows it.
        failing = QStringLiteral("检查已收金额时出错：");
    }
    // The unique index is already gone on both engines, so a copy of the first bill's row can be
    // inserted. The wrong amount goes on the last bill, a different one.
    corrupt(db, {QStringLiteral("INSERT INTO SXCH SELECT * FROM SXCH WHERE BillCode = :c")}, bill);
    corrupt(db, {QStringLiteral("UPDATE SXCH_2 SET SpMoney = SpMoney + 10000 WHERE BillCode = :c AND SH = 1")}, line);
    if (QTest::currentTestFailed())
        return;

    const QStringList problems = checkAccountSet(db);
    const QString all = problems.join(u'\n');
    // startsWith, because the engine's message is appended after the prefix.
    QVERIFY2(std::any_of(problems.cbegin(), problems.cend(), [&](const QString &p) { return p.startsWith(failing); }),
             qPrintable(all));
    QVERIFY2(reported(problems, bill, QStringLiteral("单据编号重复")), qPrintable(all));
    QVERIFY2(reported(problems, line, QStringLiteral("第 1 行的金额")), qPrintable(all));
}

QTEST_GUILESS_MAIN(TstAccountCheck)
#include "tst_accountcheck.moc"

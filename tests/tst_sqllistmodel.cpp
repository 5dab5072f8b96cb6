/*
 * Tests SqlListModel, a paged item model over a ListQuery, against a shared database filled once
 * with 1000 generated bills. Each check compares what the model shows with plain SQL or with the
 * generated bills. The checks cover page counts, totals over the whole result without reading
 * rows, sort order under keyset and offset paging, and display formats per column kind. They also
 * cover row lookup, single-row refresh, grouped queries, streaming and spreadsheet export. Tests
 * that change rows open their own TestDb so the shared data stays as initTestCase wrote it.
 */
#include "data/columnsum.h"
#include "data/listquery.h"
#include "data/searchclause.h"
#include "data/sqllistmodel.h"
#include "data/xlsxexport.h"
#include "data/xlsxreader.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Column positions in billQuery's column list, in the same order; cCount is the number of columns.
enum Col { cCode, cDate, cMan, cDBill, cMoney, cGeted, cNoGet, cQty, cSH, cCount };

// One generated SXCH row; amounts and quantity are whole numbers of ten-thousandths, so 10000 is
// one unit.
struct Bill
{
    QString code;
    QDate day;
    QString man;
    QString dbill; // null for every third bill
    qint64 money = 0; // ten-thousandths
    qint64 geted = 0;
    qint64 qty = 0;
    bool approved = false;
};

/** Bills whose codes are not in insertion order, with many equal handlers, amounts and days. */
QList<Bill> makeBills(int n)
{
    // Three handler names repeat every third bill, giving many equal values to sort on.
    static const QString men[] = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
    QList<Bill> bills;
    for (int i = 0; i < n; ++i) {
        Bill b;
        // For the sizes used here (1000, 500, 40), 7919 shares no factor with n, so (i * 7919) % n
        // visits each of 0..n-1 once. Codes are therefore unique but out of insertion order. With
        // n = 1000, bill 0 is B01000 and bill 1 is B01919.
        b.code = QStringLiteral("B%1").arg((i * 7919) % n + 1000, 5, 10, QLatin1Char('0'));
        // Days cycle through 1 to 28 of March 2016, so many bills share a day.
        b.day = QDate(2016, 3, 1 + i % 28);
        b.man = men[i % 3];
        // Bills 0, 3, 6 and so on keep a null order number; the rest get D000 to D049, repeating.
        if (i % 3 != 0)
            b.dbill = QStringLiteral("D%1").arg(i % 50, 3, 10, QLatin1Char('0'));
        // Amount is 0.5 plus 0 to 16 whole units. Bill 2 has 25000 (2.5), geted 20000 and qty
        // 30000, and is unapproved because only multiples of 4 are approved.
        b.money = (i % 17) * 10000 + 5000;
        b.geted = (i % 5) * 10000;
        b.qty = (i + 1) * 10000;
        b.approved = i % 4 == 0;
        bills << b;
    }
    return bills;
}

// Inserts all bills in one transaction. YsMoney gets the same value as BillMoney, so the NoGet
// expression equals money minus geted. A failed prepare or exec ends the calling test through
// QVERIFY before commit.
void insertBills(const Database &db, const QList<Bill> &bills)
{
    Transaction tx(db);
    QSqlQuery q(db.handle());
    QVERIFY(q.prepare(QStringLiteral(
        "INSERT INTO SXCH (BillCode, BillType, dDate, SXMan, DBillCode, BillMoney, YsMoney, GetedMoney, BillQty, IsSH) "
        "VALUES (:code, 1, :day, :man, :dbill, :money, :money2, :geted, :qty, :sh)")));
    for (const Bill &b : bills) {
        q.bindValue(QStringLiteral(":code"), b.code);
        // Dates go through the dialect so each engine receives its own date form.
        q.bindValue(QStringLiteral(":day"), db.dialect().dateValue(b.day));
        q.bindValue(QStringLiteral(":man"), b.man);
        // A typed null QString variant binds SQL NULL rather than an empty string.
        q.bindValue(QStringLiteral(":dbill"), b.dbill.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(b.dbill));
        q.bindValue(QStringLiteral(":money"), b.money);
        q.bindValue(QStringLiteral(":money2"), b.money);
        q.bindValue(QStringLiteral(":geted"), b.geted);
        q.bindValue(QStringLiteral(":qty"), b.qty);
        q.bindValue(QStringLiteral(":sh"), b.approved);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    tx.commit();
}

// Nine columns over SXCH in Col order, keyed by BillCode. NoGet is an SQL expression rather than a
// stored column, and IsSH is a truth value shown as text.
ListQuery billQuery()
{
    return ListQuery(QStringLiteral("SXCH"),
                     {{.field = QStringLiteral("BillCode"), .title = QStringLiteral("单据编码")},
                      {.field = QStringLiteral("dDate"), .title = QStringLiteral("送货日期"), .kind = ColumnKind::Date},
                      {.field = QStringLiteral("SXMan"), .title = QStringLiteral("经手人")},
                      {.field = QStringLiteral("DBillCode"), .title = QStringLiteral("订单号")},
                      {.field = QStringLiteral("BillMoney"), .title = QStringLiteral("单据金额"), .kind = ColumnKind::Money},
                      {.field = QStringLiteral("GetedMoney"), .title = QStringLiteral("已收金额"), .kind = ColumnKind::Money},
                      {.field = QStringLiteral("NoGet"),
                       .title = QStringLiteral("应收余额"),
                       .kind = ColumnKind::Money,
                       .expression = QStringLiteral("(YsMoney-GetedMoney)")},
                      {.field = QStringLiteral("BillQty"), .title = QStringLiteral("合计数量"), .kind = ColumnKind::Quantity},
                      {.field = QStringLiteral("IsSH"),
                       .title = QStringLiteral("审核状态"),
                       .kind = ColumnKind::Bool,
                       .trueText = QStringLiteral("已审核"),
                       .falseText = QStringLiteral("未审核")}},
                     {QStringLiteral("BillCode")});
}

// Loads every remaining page, then returns the code column in model order.
QStringList modelCodes(SqlListModel &model)
{
    fetchAllRows(&model);
    QStringList codes;
    for (int r = 0; r < model.rowCount(); ++r)
        codes << model.index(r, cCode).data(Qt::EditRole).toString();
    return codes;
}

// Reference order straight from the database; tail holds the WHERE or ORDER BY part.
QStringList sqlCodes(const Database &db, const QString &tail)
{
    QStringList codes;
    QSqlQuery q = db.run(QStringLiteral("SELECT BillCode FROM SXCH ") + tail);
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// A money column's EditRole carries a Money value, not formatted text.
Money moneyAt(const SqlListModel &m, int row, int column)
{
    return m.index(row, column).data(Qt::EditRole).value<Money>();
}

} // namespace

class TstSqlListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_shared.reset(); }
    void opensWithOnePage();
    void lastPageEndsWithoutAnEmptyRead();
    void totalsCoverTheWholeResult();
    void sortMatchesDatabase_data();
    void sortMatchesDatabase();
    void onlyTheListsColumnsSort();
    void rolesAndFormats();
    void findRowReadsOnlyAsFarAsNeeded();
    void refreshRow_data();
    void refreshRow();
    void editedRowStaysUntilTheNextSearch();
    void groupedSummaryPages();
    void streamRowsReadsWholeResult();
    void failedQueryKeepsTheList();
    void exportWritesEveryRow();
    void modelTester();

private:
    const Database &db() const { return m_shared->db(); }
    // Builds a fresh model over the shared database; setQuery reads the first page at once.
    std::unique_ptr<SqlListModel> openModel(const ListQuery &query = billQuery())
    {
        auto m = std::make_unique<SqlListModel>(db());
        m->setQuery(query);
        return m;
    }

    // Built once in initTestCase and dropped in cleanupTestCase; read-only for every test that
    // uses it.
    std::unique_ptr<TestDb> m_shared;
    QList<Bill> m_bills;
};

void TstSqlListModel::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_shared = std::make_unique<TestDb>();
    m_bills = makeBills(1000);
    insertBills(db(), m_bills);
}

// setQuery reads exactly one page, and each fetchMore adds one more.
void TstSqlListModel::opensWithOnePage()
{
    auto m = openModel();
    QCOMPARE(m->rowCount(), SqlListModel::DefaultPageSize);
    QCOMPARE(m->pagesRead(), 1);
    QVERIFY(m->canFetchMore());
    m->fetchMore();
    QCOMPARE(m->rowCount(), 2 * SqlListModel::DefaultPageSize);
    QCOMPARE(m->pagesRead(), 2);
}

void TstSqlListModel::lastPageEndsWithoutAnEmptyRead()
{
    auto m = std::make_unique<SqlListModel>(db());
    // The page size is set before setQuery so the first read already uses 250 rows: 1000 / 250
    // gives four pages, and pagesRead must stay at 4.
    m->setPageSize(250);
    m->setQuery(billQuery());
    fetchAllRows(m.get());
    QCOMPARE(m->rowCount(), 1000);
    QCOMPARE(m->pagesRead(), 4);
    QVERIFY(!m->canFetchMore());

    // A filter that matches nothing: no rows, nothing to fetch, and a total of zero Money rather
    // than no value.
    ListQuery none = billQuery();
    none.addCondition({QStringLiteral("SXMan = :man"), {{QStringLiteral("man"), QStringLiteral("nobody")}}});
    m->setQuery(none);
    QCOMPARE(m->rowCount(), 0);
    QVERIFY(!m->canFetchMore());
    QCOMPARE(m->columnSum(cMoney), Money());
}

// Expected totals come from the generated bills in ten-thousandths; NoGet is money minus geted
// because YsMoney equals BillMoney.
void TstSqlListModel::totalsCoverTheWholeResult()
{
    Money money, noGet, qty, approvedMoney;
    for (const Bill &b : m_bills) {
        money += Money::fromUnits(b.money);
        noGet += Money::fromUnits(b.money - b.geted);
        qty += Money::fromUnits(b.qty);
        if (b.approved)
            approvedMoney += Money::fromUnits(b.money);
    }

    auto m = openModel();
    QCOMPARE(m->columnSum(cMoney), money);
    QCOMPARE(m->columnSum(cNoGet), noGet);
    QCOMPARE(m->columnSum(cQty), qty);
    QCOMPARE(sumModelColumn(m.get(), cMoney), money);
    // A text column has no total.
    QCOMPARE(m->columnSum(cMan), std::nullopt);
    QCOMPARE(m->rowCount(), SqlListModel::DefaultPageSize); // totalling read no rows

    ListQuery approved = billQuery();
    // Approved bills are the 250 with i divisible by 4. Setting the query signals
    // totalsInvalidated once, and sorting afterwards leaves the total unchanged.
    approved.addCondition(SearchClause::approvalCondition(db().dialect(), QStringLiteral("IsSH"), TBillState::bsComfir));
    QSignalSpy invalidated(m.get(), &SqlListModel::totalsInvalidated);
    m->setQuery(approved);
    QCOMPARE(invalidated.count(), 1);
    QCOMPARE(m->columnSum(cMoney), approvedMoney);
    m->sort(cMoney, Qt::DescendingOrder);
    QCOMPARE(m->columnSum(cMoney), approvedMoney);
}

// Each sortable column, plus -1 for the key's own order, runs under both paging modes; sqlOrder is
// the SQL expression the model's order must match.
void TstSqlListModel::sortMatchesDatabase_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("sqlOrder");
    QTest::addColumn<int>("paging");

    const struct { int column; const char *name; const char *sql; } columns[] = {
        {-1, "key order", "BillCode"},
        {cCode, "the key", "BillCode"},
        {cMan, "handler: many equal", "SXMan"},
        {cMoney, "amount: many equal", "BillMoney"},
        {cNoGet, "expression", "(YsMoney-GetedMoney)"},
        {cDate, "day", "dDate"},
        {cDBill, "nulls and equals", "DBillCode"},
        {cSH, "truth value", "IsSH"},
    };
    for (const auto &c : columns) {
        for (int paging : {int(SqlListModel::Paging::Keyset), int(SqlListModel::Paging::Offset)}) {
            const char *how = paging == int(SqlListModel::Paging::Keyset) ? "keyset" : "offset";
            QTest::addRow("%s, %s", c.name, how) << c.column << QString::fromLatin1(c.sql) << paging;
        }
    }
}

// Ascending must equal the database's order with nulls first and BillCode breaking ties. That
// keeps rows with equal handlers, amounts, days or null order numbers in a fixed order across
// pages. Descending must be its exact reverse, so ties flip to BillCode descending and nulls come
// last.
void TstSqlListModel::sortMatchesDatabase()
{
    QFETCH(int, column);
    QFETCH(QString, sqlOrder);
    QFETCH(int, paging);

    auto m = std::make_unique<SqlListModel>(db());
    m->setPaging(SqlListModel::Paging(paging));
    m->setQuery(billQuery());
    m->sort(column, Qt::AscendingOrder);
    // Sorting resets the list to one page.
    QCOMPARE(m->rowCount(), SqlListModel::DefaultPageSize);
    const QStringList ascending = modelCodes(*m);
    QCOMPARE(ascending, sqlCodes(db(), QStringLiteral("ORDER BY %1 ASC NULLS FIRST, BillCode ASC").arg(sqlOrder)));

    m->sort(column, Qt::DescendingOrder);
    QStringList descending = modelCodes(*m);
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(descending, ascending);
}

void TstSqlListModel::onlyTheListsColumnsSort()
{
    // ListQuery throws SalesError for a field that is not a plain column name, and for a key that
    // is not among its columns.
    QVERIFY_THROWS_EXCEPTION(SalesError, ListQuery(QStringLiteral("SXCH"),
                                                   {{.field = QStringLiteral("BillCode; DROP TABLE SXCH")}},
                                                   {QStringLiteral("BillCode; DROP TABLE SXCH")}));
    QVERIFY_THROWS_EXCEPTION(SalesError, ListQuery(QStringLiteral("SXCH"), {{.field = QStringLiteral("BillCode")}},
                                                   {QStringLiteral("dDate")}));
    ListQuery q = billQuery();
    // setOrder accepts only a listed field, matched without regard to case, and returns false for
    // anything else.
    QVERIFY(!q.setOrder(QStringLiteral("SXMan DESC; DROP TABLE SXCH"), Qt::AscendingOrder));
    QVERIFY(q.setOrder(QStringLiteral("sxman"), Qt::DescendingOrder));
    QCOMPARE(q.sortColumn(), int(cMan));

    auto m = openModel();
    m->sort(cMoney, Qt::DescendingOrder);
    const QVariantList first = m->rowKey(0);
    QSignalSpy reset(m.get(), &QAbstractItemModel::modelReset);
    // A column number past the end is ignored: no reset, and the previous order and first row are
    // kept.
    m->sort(cCount + 5, Qt::AscendingOrder);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(m->query().sortColumn(), int(cMoney));
    QCOMPARE(m->rowKey(0), first);
}

void TstSqlListModel::rolesAndFormats()
{
    auto m = openModel();
    // The third pattern formats Money columns and the second Quantity ones, as the values below
    // show.
    m->setNumberPatterns(QStringLiteral("0.000"), QStringLiteral("0."), QStringLiteral("0.00"));
    m->highlightUnapproved();

    const int row = m->findRow(m_bills.at(2).code);
    QVERIFY(row >= 0);
    const Bill &b = m_bills.at(2); // 2016-03-03, 李四, D002, 2.5000, geted 2, qty 3, unapproved
    const QModelIndex money = m->index(row, cMoney);
    QCOMPARE(money.data(Qt::EditRole).metaType(), QMetaType::fromType<Money>());
    QCOMPARE(money.data(Qt::EditRole).value<Money>(), Money::fromUnits(b.money));
    // 25000 ten-thousandths through 0.00 shows as 2.50.
    QCOMPARE(money.data(Qt::DisplayRole).toString(), QStringLiteral("2.50"));
    // NoGet is 25000 - 20000 = 5000, shown as 0.50.
    QCOMPARE(m->index(row, cNoGet).data().toString(), QStringLiteral("0.50"));
    // Quantity 30000 through the pattern 0. shows as 3 with no decimal point.
    QCOMPARE(m->index(row, cQty).data().toString(), QStringLiteral("3"));
    QCOMPARE(m->index(row, cDate).data().toString(), QStringLiteral("2016-03-03"));
    QCOMPARE(m->index(row, cDate).data(Qt::EditRole).toDate(), QDate(2016, 3, 3));
    QCOMPARE(m->index(row, cSH).data().toString(), QStringLiteral("未审核"));
    QCOMPARE(m->index(row, cSH).data(Qt::EditRole), QVariant(false));
    // highlightUnapproved colours unapproved rows red; approved rows get no foreground value at
    // all.
    QCOMPARE(m->index(row, cCode).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(money.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // Indexes taken before the change show the new pattern, so formatting happens on read.
    m->setNumberPatterns(QStringLiteral("0.000"), QStringLiteral("0."), QStringLiteral("0.0000"));
    QCOMPARE(money.data(Qt::DisplayRole).toString(), QStringLiteral("2.5000"));

    const int approvedRow = m->findRow(m_bills.at(0).code);
    QCOMPARE(m->index(approvedRow, cSH).data().toString(), QStringLiteral("已审核"));
    QVERIFY(!m->index(approvedRow, cCode).data(Qt::ForegroundRole).isValid());
    QVERIFY(m->index(approvedRow, cDBill).data(Qt::EditRole).isNull()); // every third bill has none
    // A null value displays as empty text.
    QCOMPARE(m->index(approvedRow, cDBill).data().toString(), QString());

    QCOMPARE(m->headerData(cNoGet, Qt::Horizontal).toString(), QStringLiteral("应收余额"));
    // A header's UserRole gives the field name, including for an expression column.
    QCOMPARE(m->headerData(cNoGet, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("NoGet"));
    // value() finds a column by field name without regard to case.
    QCOMPARE(m->value(row, QStringLiteral("sxman")).toString(), b.man);
}

// findRow loads pages only until the key appears. Row 650 sits in the fourth page of 200, so 800
// rows end up loaded.
void TstSqlListModel::findRowReadsOnlyAsFarAsNeeded()
{
    auto m = openModel();
    const QStringList ordered = sqlCodes(db(), QStringLiteral("ORDER BY BillCode"));
    QCOMPARE(m->findRow(ordered.at(650)), 650);
    QCOMPARE(m->rowCount(), 800);

    auto fresh = openModel();
    // A missing key, or one carrying quote characters, returns -1 and leaves the model at its
    // first page.
    QCOMPARE(fresh->findRow(QStringLiteral("B99999")), -1);
    QCOMPARE(fresh->findRow(QStringLiteral("B01000' OR '1'='1")), -1);
    QCOMPARE(fresh->rowCount(), SqlListModel::DefaultPageSize);
    QCOMPARE(fresh->pagesRead(), 1);
}

void TstSqlListModel::refreshRow_data()
{
    QTest::addColumn<int>("paging");
    QTest::newRow("keyset") << int(SqlListModel::Paging::Keyset);
    QTest::newRow("offset") << int(SqlListModel::Paging::Offset);
}

// Runs on a private 500-bill database because it edits rows. refreshRow reports how one changed
// key affects the list. Updated rewrites the row in place with a single dataChanged, and Removed
// drops it. Inserted places a new row among the rows read, and NotShown leaves a row beyond them
// for a later page. Totals follow the change.
void TstSqlListModel::refreshRow()
{
    QFETCH(int, paging);
    TestDb t;
    const Database &d = t.db();
    insertBills(d, makeBills(500));
    SqlListModel m(d);
    m.setPaging(SqlListModel::Paging(paging));
    m.setQuery(billQuery());
    const QStringList before = modelCodes(m);
    m.setQuery(billQuery()); // back to one page
    QCOMPARE(m.rowCount(), 200);

    // A changed row is read again in place; its neighbours are untouched.
    const QString changed = m.rowKey(5).first().toString();
    const QVariantList neighbour = m.rowKey(6);
    const Money neighbourMoney = moneyAt(m, 6, cMoney);
    const Money totalBefore = *m.columnSum(cMoney);
    // Adds 1230000 ten-thousandths, that is 123 units, which the column total must reflect.
    d.run(QStringLiteral("UPDATE SXCH SET BillMoney = BillMoney + 1230000 WHERE BillCode = :c"), {{QStringLiteral("c"), changed}});
    QSignalSpy dataChanged(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QCOMPARE(m.refreshRow(changed), SqlListModel::RowChange::Updated);
    QCOMPARE(dataChanged.count(), 1);
    QCOMPARE(dataChanged.first().at(0).toModelIndex().row(), 5);
    QCOMPARE(dataChanged.first().at(1).toModelIndex().row(), 5);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(m.rowCount(), 200);
    QCOMPARE(m.rowKey(6), neighbour);
    QCOMPARE(moneyAt(m, 6, cMoney), neighbourMoney);
    QCOMPARE(*m.columnSum(cMoney), totalBefore + Money::fromInt(123));
    QCOMPARE(m.findRow(changed), 5);
    QCOMPARE(moneyAt(m, 5, cMoney),
             Money::fromUnits(d.scalar(QStringLiteral("SELECT BillMoney FROM SXCH WHERE BillCode = :c"),
                                       {{QStringLiteral("c"), changed}}).toLongLong()));

    // A deleted row leaves; the pages after it still bring every other row once.
    const QString deleted = m.rowKey(7).first().toString();
    d.run(QStringLiteral("DELETE FROM SXCH WHERE BillCode = :c"), {{QStringLiteral("c"), deleted}});
    QCOMPARE(m.refreshRow(deleted), SqlListModel::RowChange::Removed);
    QCOMPARE(m.rowCount(), 199);

    // A new bill inside the rows read appears where the order puts it.
    const QString early = QStringLiteral("B00000");
    // B00000 sorts before every generated code, which start at B01000.
    d.run(QStringLiteral("INSERT INTO SXCH (BillCode, SXMan) VALUES (:c, 'x')"), {{QStringLiteral("c"), early}});
    QCOMPARE(m.refreshRow(early), SqlListModel::RowChange::Inserted);
    QCOMPARE(m.rowKey(0).first().toString(), early);

    // A new bill past them comes with its page, once.
    const QString late = QStringLiteral("B99999");
    // B99999 sorts after every generated code, so it lies past the 200 rows read and the count
    // stays 200.
    d.run(QStringLiteral("INSERT INTO SXCH (BillCode, SXMan) VALUES (:c, 'x')"), {{QStringLiteral("c"), late}});
    QCOMPARE(m.refreshRow(late), SqlListModel::RowChange::NotShown);
    QCOMPARE(m.rowCount(), 200);

    QStringList expected = before;
    expected.removeOne(deleted);
    expected.prepend(early);
    expected.append(late);
    // Loading the rest gives the original order without the deleted code, with early first and
    // late last, each exactly once.
    QCOMPARE(modelCodes(m), expected);

    // With every row read, a new one is inserted in place.
    const QString middle = before.at(250) + QStringLiteral("a");
    d.run(QStringLiteral("INSERT INTO SXCH (BillCode, SXMan) VALUES (:c, 'x')"), {{QStringLiteral("c"), middle}});
    QCOMPARE(m.refreshRow(middle), SqlListModel::RowChange::Inserted);
    QCOMPARE(m.rowKey(251).first().toString(), middle); // after `early` and the 250 before it, less `deleted`
}

// A row edited so it no longer matches the filter stays listed until the query runs again. Of 40
// bills, 10 are approved, so the bsCancel condition lists 30.
void TstSqlListModel::editedRowStaysUntilTheNextSearch()
{
    TestDb t;
    const Database &d = t.db();
    insertBills(d, makeBills(40));
    ListQuery unapproved = billQuery();
    unapproved.addCondition(SearchClause::approvalCondition(d.dialect(), QStringLiteral("IsSH"), TBillState::bsCancel));
    SqlListModel m(d);
    m.setQuery(unapproved);
    const int shown = m.rowCount();
    QCOMPARE(shown, 30);

    const QString code = m.rowKey(3).first().toString();
    d.run(QStringLiteral("UPDATE SXCH SET IsSH = TRUE WHERE BillCode = :c"), {{QStringLiteral("c"), code}});
    QCOMPARE(m.refreshRow(code), SqlListModel::RowChange::Updated);
    QCOMPARE(m.rowCount(), shown);
    QCOMPARE(m.index(3, cSH).data(Qt::EditRole), QVariant(true));

    // An approved bill that was not on the list does not join it.
    const QString approved = makeBills(40).at(0).code;
    QCOMPARE(m.refreshRow(approved), SqlListModel::RowChange::NotShown);
    QCOMPARE(m.rowCount(), shown);

    // reload reruns the query, which drops the now-approved row.
    m.reload();
    QCOMPARE(m.rowCount(), shown - 1);
    QCOMPARE(m.findRow(code), -1);
}

// Groups bills by handler with SUM and COUNT columns for days 1 to 14. With pages of two, only two
// of the three groups load at first, yet the total covers all of them. After sorting by the sum
// descending, each group matches the bills and the counts add up to the bills in range.
void TstSqlListModel::groupedSummaryPages()
{
    ListQuery byMan(QStringLiteral("SXCH"),
                    {{.field = QStringLiteral("SXMan"), .title = QStringLiteral("经手人")},
                     {.field = QStringLiteral("Total"),
                      .title = QStringLiteral("金额"),
                      .kind = ColumnKind::Money,
                      .expression = QStringLiteral("SUM(BillMoney)")},
                     {.field = QStringLiteral("Bills"),
                      .title = QStringLiteral("单数"),
                      .kind = ColumnKind::Integer,
                      .expression = QStringLiteral("COUNT(*)")}},
                    {QStringLiteral("SXMan")});
    byMan.setGroupBy(QStringLiteral("SXMan"));
    byMan.addCondition(SearchClause::dateRange(db().dialect(), QStringLiteral("dDate"), ColumnKind::Date,
                                               QDate(2016, 3, 1), QDate(2016, 3, 14)));

    QHash<QString, Money> expected;
    Money all;
    qint64 count = 0;
    for (const Bill &b : m_bills) {
        if (b.day.day() <= 14) {
            expected[b.man] += Money::fromUnits(b.money);
            all += Money::fromUnits(b.money);
            ++count;
        }
    }

    SqlListModel m(db());
    m.setPageSize(2);
    m.setQuery(byMan);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.columnSum(1), all);
    m.sort(1, Qt::DescendingOrder);
    fetchAllRows(&m);
    QCOMPARE(m.rowCount(), 3);
    qint64 bills = 0;
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(moneyAt(m, r, 1), expected.value(m.index(r, 0).data().toString()));
        if (r > 0)
            QVERIFY(moneyAt(m, r - 1, 1) >= moneyAt(m, r, 1));
        bills += m.index(r, 2).data(Qt::EditRole).toLongLong();
    }
    QCOMPARE(bills, count);
    // An integer column's total also comes back as Money, count whole units.
    QCOMPARE(*m.columnSum(2), Money::fromInt(count));
}

// streamRows passes every row of the current order to the callback without adding it to the model,
// and returns how many it passed.
void TstSqlListModel::streamRowsReadsWholeResult()
{
    auto m = openModel();
    m->sort(cNoGet, Qt::DescendingOrder);
    QStringList streamed;
    Money total;
    const qint64 n = m->streamRows([&](const QVariantList &row) {
        streamed << row.at(cCode).toString();
        total += row.at(cMoney).value<Money>();
        return true;
    });
    QCOMPARE(n, qint64(1000));
    QCOMPARE(m->rowCount(), SqlListModel::DefaultPageSize); // nothing kept
    QCOMPARE(total, *m->columnSum(cMoney));
    QCOMPARE(streamed, modelCodes(*m));

    int seen = 0;
    // Returning false stops the stream, and that row still counts: seen reaches 10 on the tenth
    // row, so the result is 10.
    QCOMPARE(m->streamRows([&](const QVariantList &) { return ++seen < 10; }), qint64(10));
}

// A query naming a missing column makes setQuery throw SalesError and leaves the previous rows and
// columns in place, without a reset.
void TstSqlListModel::failedQueryKeepsTheList()
{
    auto m = openModel();
    ListQuery broken(QStringLiteral("SXCH"),
                     {{.field = QStringLiteral("BillCode")}, {.field = QStringLiteral("NoSuchColumn")}},
                     {QStringLiteral("BillCode")});
    QSignalSpy reset(m.get(), &QAbstractItemModel::modelReset);
    QVERIFY_THROWS_EXCEPTION(SalesError, m->setQuery(broken));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(m->rowCount(), SqlListModel::DefaultPageSize);
    QCOMPARE(m->columnCount(), int(cCount));
}

void TstSqlListModel::exportWritesEveryRow()
{
    auto m = openModel();
    m->sort(cMoney, Qt::AscendingOrder);
    QTemporaryDir dir;
    QString error;
    // Exports a header row plus all 1000 bills, read in the model's order. Cells hold plain
    // numbers, so the smallest amount is 0.5 (i % 17 = 0) and the largest is 16.5.
    const QString path =
        exportToXlsx(m.get(), {cCode, cMoney}, dir.filePath(QStringLiteral("bills")), &error, QStringLiteral("出库单[1]"));
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // Read from the query: the list itself still holds its first page only.
    QCOMPARE(m->rowCount(), SqlListModel::DefaultPageSize);
    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    const auto sheet = reader.readSheet(0);
    QVERIFY(sheet.has_value());
    QCOMPARE(sheet->size(), 1001);
    QCOMPARE(sheet->first(), (QStringList{"单据编码", "单据金额"}));
    QCOMPARE(sheet->at(1).at(1), QStringLiteral("0.5"));
    QCOMPARE(sheet->last().at(1), QStringLiteral("16.5"));
    // Square brackets are not allowed in sheet names, so they are dropped.
    QCOMPARE(reader.sheetNames().value(0), QStringLiteral("出库单1"));
}

// QAbstractItemModelTester checks the model's invariants through each step: query, highlighting,
// fetching, sorting, a refresh of an unchanged row, a pattern change, a sort back to key order
// with -1, and clear.
void TstSqlListModel::modelTester()
{
    SqlListModel m(db());
    m.setPageSize(64);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setQuery(billQuery());
    m.highlightUnapproved();
    m.fetchMore();
    m.sort(cMan, Qt::DescendingOrder);
    m.fetchMore();
    // The key-list form of refreshRow reports Updated even though nothing in the row changed.
    QCOMPARE(m.refreshRow(m.rowKey(3)), SqlListModel::RowChange::Updated);
    m.setNumberPatterns(QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0"));
    m.sort(-1);
    m.clear();
    QCOMPARE(m.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TstSqlListModel)
#include "tst_sqllistmodel.moc"

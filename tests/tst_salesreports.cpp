/*
 * Tests for the sales reports. Each test builds its own TestDb and writes bill headers and lines
 * straight into SXCH and SXCH_2 through insertBill. It then builds a report's ListQuery with
 * query(id, dialect, conditions) and reads the rows back as field maps, the same way the
 * application's list model sees them. The expected figures are worked out by hand from the
 * fixtures. The tests cover which bills enter each report, the receivables ledger and statement,
 * filter boxes, period boxes, ordering and paging through SqlListModel, print data, agreement
 * between reports on demo data, and index creation. No state is shared between tests beyond the
 * fixed day kDay.
 */
#include "app/appcontext.h"
#include "app/error.h"
#include "data/accountsetfactory.h"
#include "data/sqllistmodel.h"
#include "reports/printdata.h"
#include "reports/salesreports.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>
#include <functional>

using namespace SalesReports;

namespace {

// Parses a decimal literal into Money and dereferences the parse result without checking it, so
// every caller must pass text that Money::parse accepts.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// One product line of a fixture bill. Quantity, price and amount are given separately as text for
// m, so the amount is never computed from quantity times price; each test writes the exact stored
// amount itself.
struct FixLine
{
    QString spCode;
    QString spName;
    // Spec text; left as {} when a line has no spec, and matched by the ProductSpec filter.
    QString spKg;
    const char *qty;
    const char *price;
    const char *amount;
};

/** A bill header and its lines as the stores leave them (amounts exact). */
struct FixBill
{
    // Bill code. The tests put the bill day into it, and the detail report orders by it after the
    // date.
    QString code;
    int type = 1; ///< 1 shipment, 2 return
    // Stored through the dialect's dateValue, so the same fixture works on any engine the TestDb
    // runs.
    QDate day;
    // Customer code and name default to one customer, so tests only set them when a second
    // customer is needed.
    QString unitCode = QStringLiteral("KH001");
    QString unitName = QStringLiteral("甲公司");
    QString man = QStringLiteral("张三");
    const char *ys = "0";       ///< YsMoney, also BillMoney when no discount
    const char *geted = "0";    ///< GetedMoney
    const char *discount = "0"; ///< YhMoney
    const char *freight = "0";  ///< WLMoney
    // Written to IsSH. Unapproved bills are what the Approval::Unapproved and Approval::All
    // choices are tested against.
    bool approved = true;
    // Empty by default: the period and receivable tests read only header amounts and need no
    // lines.
    QList<FixLine> lines = {};
};

// Writes one header row and then its lines in list order. BillMoney is stored as YsMoney plus the
// discount, so ys "1000" with discount "50" stores 1050. IsOver is set exactly when receivable
// equals collected, so ys "50" with geted "50" marks the bill as fully settled. BillQty is always
// stored as 0. The header is inserted before the lines, and each line carries the same BillCode.
void insertBill(const Database &db, const FixBill &b)
{
    const Money ys = m(b.ys), geted = m(b.geted), yh = m(b.discount);
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, SXMan, UnitCode, TheUnit, BillQty, BillMoney, "
                          "YhMoney, YsMoney, GetedMoney, WLMoney, IsOver, IsSH, OperMan) VALUES (:c, :t, :d, :man, :uc, "
                          ":un, 0, :bill, :yh, :ys, :geted, :wl, :over, :sh, 'test')"),
           {{QStringLiteral("c"), b.code},
            {QStringLiteral("t"), b.type},
            {QStringLiteral("d"), db.dialect().dateValue(b.day)},
            {QStringLiteral("man"), b.man},
            {QStringLiteral("uc"), b.unitCode},
            {QStringLiteral("un"), b.unitName},
            {QStringLiteral("bill"), (ys + yh).toDb()},
            {QStringLiteral("yh"), yh.toDb()},
            {QStringLiteral("ys"), ys.toDb()},
            {QStringLiteral("geted"), geted.toDb()},
            {QStringLiteral("wl"), m(b.freight).toDb()},
            {QStringLiteral("over"), QVariant(ys == geted)},
            {QStringLiteral("sh"), QVariant(b.approved)}});
    int sh = 0;
    for (const FixLine &l : b.lines)
        db.run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDW, SpQty, SpPrice, JK, JKPrice, "
                              "SpMoney) VALUES (:c, :sh, :code, :name, :kg, '个', :q, :p, 1, :p2, :a)"),
               {{QStringLiteral("c"), b.code},
                {QStringLiteral("sh"), ++sh},
                {QStringLiteral("code"), l.spCode},
                {QStringLiteral("name"), l.spName},
                {QStringLiteral("kg"), l.spKg},
                {QStringLiteral("q"), m(l.qty).toDb()},
                {QStringLiteral("p"), m(l.price).toDb()},
                {QStringLiteral("p2"), m(l.price).toDb()},
                {QStringLiteral("a"), m(l.amount).toDb()}});
}

/** Every row of a report, Qt::EditRole values keyed by field, in the report's order. */
QList<QVariantMap> rowsOf(const Database &db, ReportId id, const Conditions &c)
{
    // Builds the same ListQuery the application uses and runs its select text with its bound
    // parameters. Nothing is paged here, so every row of the report is read.
    const ListQuery q = query(id, db.dialect(), c);
    QList<QVariantMap> rows;
    QSqlQuery r = db.run(q.selectSql(), q.params());
    while (r.next()) {
        QVariantMap row;
        for (int i = 0; i < q.columnCount(); ++i)
            row.insert(q.column(i).field, SqlListModel::normalizedValue(q.column(i).kind, r.value(i)));
        rows << row;
    }
    return rows;
}

// Sums one money field over all rows, starting from a default Money. An empty list gives that
// default, and so does a field that is absent from every row.
Money total(const QList<QVariantMap> &rows, const QString &field)
{
    Money t;
    for (const QVariantMap &r : rows)
        t += r.value(field).value<Money>();
    return t;
}

// One field's text per row, kept in row order, so comparisons also check the order the report
// returns.
QStringList column(const QList<QVariantMap> &rows, const QString &field)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(field).toString();
    return out;
}

// Conditions with only a date span and an approval choice, and no filters. Approved-only is the
// default, matching what the detail report's defaults use.
Conditions range(const QDate &from, const QDate &to, Approval approval = Approval::Approved)
{
    Conditions c;
    c.from = from;
    c.to = to;
    c.approval = approval;
    return c;
}

// The business day most fixtures are dated on. Their bill codes carry the same date.
const QDate kDay(2026, 3, 10);

/** The field a report's amount of interest lives in: bill amount for the period reports, line amount elsewhere. */
QString amountField(ReportId id)
{
    switch (id) {
    case ReportId::DaySale:
    case ReportId::MonthSale:
    case ReportId::YearSale:
        return QStringLiteral("YsMoney");
    default:
        return QStringLiteral("SpMoney");
    }
}

} // namespace

// Registering the enums lets them be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(SalesReports::ReportId)
Q_DECLARE_METATYPE(SalesReports::Approval)

class TestSalesReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each one first goes through SL_REQUIRE_ENGINE.
    void init() { SL_REQUIRE_ENGINE(); }

    void formNames()
    {
        // The registry holds ten report definitions. Form names are looked up regardless of case,
        // as the upper- and lower-case forms of the same name show. An unknown name yields a value
        // that tests false.
        QCOMPARE(all().size(), 10);
        QVERIFY(byFormName(QStringLiteral("FRMYSGETCOUNT")));
        QCOMPARE(byFormName(QStringLiteral("frmysgetcount"))->id, ReportId::YsGetCount);
        QCOMPARE(byFormName(QStringLiteral("frmSXTHDetail"))->id, ReportId::SXTHDetail);
        QVERIFY(!byFormName(QStringLiteral("frmNothing")));
    }

    // --- what enters the figures -------------------------------------------------

    void returnsNeverInShipmentReports_data()
    {
        QTest::addColumn<ReportId>("id");
        // The expected amount is that of the one shipment alone. The return of 30 must be left
        // out, not netted against it, which would give 70.
        QTest::addColumn<QString>("money"); // the one shipment's amount in the report's field
        QTest::newRow("detail") << ReportId::SXCHDetail << QStringLiteral("100");
        QTest::newRow("day") << ReportId::DaySale << QStringLiteral("100");
        QTest::newRow("month") << ReportId::MonthSale << QStringLiteral("100");
        QTest::newRow("year") << ReportId::YearSale << QStringLiteral("100");
        QTest::newRow("by customer") << ReportId::KhSum << QStringLiteral("100");
        QTest::newRow("by handler") << ReportId::EmpSum << QStringLiteral("100");
        QTest::newRow("by product") << ReportId::SpSum << QStringLiteral("100");
    }
    void returnsNeverInShipmentReports()
    {
        // Both bills fall on kDay and Approval::All is used, so only the bill type can keep the
        // return out of the shipment reports.
        QFETCH(ReportId, id);
        QFETCH(QString, money);
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00001"), .day = kDay, .ys = "100",
                            .lines = {{QStringLiteral("SP1"), QStringLiteral("螺丝"), {}, "10", "10", "100"}}});
        insertBill(t.db(), {.code = QStringLiteral("TH.20260310-00001"), .type = 2, .day = kDay, .ys = "30",
                            .lines = {{QStringLiteral("SP1"), QStringLiteral("螺丝"), {}, "3", "10", "30"}}});
        // Each shipment report, whether per line, per period, per customer, per handler or per
        // product, yields exactly one row here, because only one shipment bill with one line
        // exists.
        const auto rows = rowsOf(t.db(), id, range(QDate(2026, 3, 1), QDate(2026, 3, 31), Approval::All));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(total(rows, amountField(id)), *Money::parse(money));

        // And the return report lists the return only.
        const auto returns = rowsOf(t.db(), ReportId::SXTHDetail, range(QDate(2026, 3, 1), QDate(2026, 3, 31)));
        QCOMPARE(column(returns, QStringLiteral("BillCode")), QStringList{QStringLiteral("TH.20260310-00001")});
    }

    // Two shipments on kDay. The first has ys 1000, collected 300, discount 50 and freight 20, and
    // is approved. The second has ys 200, collected 200, and is unapproved. With Approval::All
    // they fold into one day row: BillMoney is (1000+50)+(200+0)=1250, YhMoney 50, YsMoney
    // 1000+200=1200, GetedMoney 300+200=500, WLMoney 20.
    void periodReportTakesFullReceivableAndCollectedPart()
    {
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00001"), .day = kDay, .ys = "1000", .geted = "300",
                            .discount = "50", .freight = "20"});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00002"), .day = kDay, .ys = "200", .geted = "200",
                            .approved = false});
        const auto rows = rowsOf(t.db(), ReportId::DaySale, range(QDate(2026, 3, 1), QDate(2026, 3, 31), Approval::All));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("SaleDate")).toDate(), kDay);
        QCOMPARE(rows[0].value(QStringLiteral("BillMoney")).value<Money>(), m("1250"));
        QCOMPARE(rows[0].value(QStringLiteral("YhMoney")).value<Money>(), m("50"));
        QCOMPARE(rows[0].value(QStringLiteral("YsMoney")).value<Money>(), m("1200"));
        QCOMPARE(rows[0].value(QStringLiteral("GetedMoney")).value<Money>(), m("500"));
        QCOMPARE(rows[0].value(QStringLiteral("WLMoney")).value<Money>(), m("20"));
        // The approval box: approved only, unapproved only.
        QCOMPARE(total(rowsOf(t.db(), ReportId::DaySale, range(QDate(2026, 3, 1), QDate(2026, 3, 31))),
                       QStringLiteral("YsMoney")),
                 m("1000"));
        QCOMPARE(total(rowsOf(t.db(), ReportId::DaySale,
                              range(QDate(2026, 3, 1), QDate(2026, 3, 31), Approval::Unapproved)),
                       QStringLiteral("YsMoney")),
                 m("200"));
    }

    // March of two different years must stay as two month rows keyed "YYYY-MM". The two 2025 bills
    // add up to 100+5=105 and the 2026 bill gives 200. The year report splits the same data by
    // year.
    void sameMonthOfTwoYearsGivesTwoRows()
    {
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20250315-00001"), .day = QDate(2025, 3, 15), .ys = "100"});
        insertBill(t.db(), {.code = QStringLiteral("No.20250320-00001"), .day = QDate(2025, 3, 20), .ys = "5"});
        insertBill(t.db(), {.code = QStringLiteral("No.20260301-00001"), .day = QDate(2026, 3, 1), .ys = "200"});
        const auto months = rowsOf(t.db(), ReportId::MonthSale, range(QDate(2025, 3, 1), QDate(2026, 3, 31)));
        QCOMPARE(column(months, QStringLiteral("SaleMonth")),
                 (QStringList{QStringLiteral("2025-03"), QStringLiteral("2026-03")}));
        QCOMPARE(months[0].value(QStringLiteral("YsMoney")).value<Money>(), m("105"));
        QCOMPARE(months[1].value(QStringLiteral("YsMoney")).value<Money>(), m("200"));
        const auto years = rowsOf(t.db(), ReportId::YearSale, range(QDate(2025, 1, 1), QDate(2026, 12, 31)));
        QCOMPARE(column(years, QStringLiteral("SaleYear")), (QStringList{QStringLiteral("2025"), QStringLiteral("2026")}));
    }

    // One bill on kDay and one on the day after. A range from kDay to kDay must take in the whole
    // of kDay but nothing of the next day.
    void wholeEndDayCounts()
    {
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00001"), .day = kDay, .ys = "100",
                            .lines = {{QStringLiteral("SP1"), QStringLiteral("螺丝"), {}, "1", "100", "100"}}});
        insertBill(t.db(), {.code = QStringLiteral("No.20260311-00001"), .day = kDay.addDays(1), .ys = "7",
                            .lines = {{QStringLiteral("SP1"), QStringLiteral("螺丝"), {}, "1", "7", "7"}}});
        // Covers a line report, a period report and both receivable reports. Each must return a
        // single row for the single day.
        for (ReportId id : {ReportId::SXCHDetail, ReportId::DaySale, ReportId::YsSum, ReportId::YsGetCount}) {
            const auto rows = rowsOf(t.db(), id, range(kDay, kDay));
            QVERIFY2(rows.size() == 1, qPrintable(definition(id).formName));
        }
        // The ledger's receivable is 100, not 107, so the next day's bill is left out of the sum
        // as well as out of the row count.
        QCOMPARE(rowsOf(t.db(), ReportId::YsSum, range(kDay, kDay))[0].value(QStringLiteral("BillMoney")).value<Money>(),
                 m("100"));
    }

    // --- receivables -------------------------------------------------------------

    void ledger_data()
    {
        QTest::addColumn<QList<FixBill>>("bills");
        // Each expected row is customer code, receivable, received and balance joined with '|', in
        // the ledger's row order.
        QTest::addColumn<QStringList>("expected"); // customer|receivable|received|balance per row
        const QDate d = kDay;
        // Return amounts are subtracted per customer: 1000 - 200 gives 800 receivable and an 800
        // balance.
        QTest::newRow("shipment less return") << QList<FixBill>{
            {.code = QStringLiteral("No.1"), .day = d, .ys = "1000"},
            {.code = QStringLiteral("TH.1"), .type = 2, .day = d, .ys = "200"}}
                                              << QStringList{QStringLiteral("KH001|800|0|800")};
        // A customer with only an open return shows negative figures.
        QTest::newRow("open return alone") << QList<FixBill>{{.code = QStringLiteral("TH.1"), .type = 2, .day = d, .ys = "200"}}
                                           << QStringList{QStringLiteral("KH001|-200|0|-200")};
        // Receivable is 1000-200=800 and received is 300-50=250, with the return's collected part
        // also subtracted. The balance is 800-250=550.
        QTest::newRow("partly settled both") << QList<FixBill>{
            {.code = QStringLiteral("No.1"), .day = d, .ys = "1000", .geted = "300"},
            {.code = QStringLiteral("TH.1"), .type = 2, .day = d, .ys = "200", .geted = "50"}}
                                             << QStringList{QStringLiteral("KH001|800|250|550")};
        // The fully collected bill is settled, so IsOver is set, and the other two are unapproved.
        // Nothing is left, so the ledger has no rows at all.
        QTest::newRow("settled and unapproved left out") << QList<FixBill>{
            {.code = QStringLiteral("No.1"), .day = d, .ys = "1000", .geted = "1000"},
            {.code = QStringLiteral("No.2"), .day = d, .ys = "500", .approved = false},
            {.code = QStringLiteral("TH.1"), .type = 2, .day = d, .ys = "80", .approved = false}}
                                                         << QStringList{};
        // The third bill is dated 40 days before kDay, which falls in January, outside the March
        // range, so KH001 shows 10 and not 1009. The rows come out ordered by customer code.
        QTest::newRow("two customers") << QList<FixBill>{
            {.code = QStringLiteral("No.1"), .day = d, .ys = "10"},
            {.code = QStringLiteral("No.2"), .day = d, .unitCode = QStringLiteral("KH002"), .unitName = QStringLiteral("乙"),
             .ys = "20"},
            {.code = QStringLiteral("No.3"), .day = d.addDays(-40), .ys = "999"}}
                                       << QStringList{QStringLiteral("KH001|10|0|10"), QStringLiteral("KH002|20|0|20")};
    }
    // Money values are formatted with toPlainString, so "800" compares without currency signs or
    // grouping.
    void ledger()
    {
        QFETCH(QList<FixBill>, bills);
        QFETCH(QStringList, expected);
        TestDb t;
        for (const FixBill &b : bills)
            insertBill(t.db(), b);
        QStringList got;
        for (const QVariantMap &r : rowsOf(t.db(), ReportId::YsSum, range(QDate(2026, 3, 1), QDate(2026, 3, 31))))
            got << QStringList{r.value(QStringLiteral("UnitCode")).toString(),
                               r.value(QStringLiteral("BillMoney")).value<Money>().toPlainString(),
                               r.value(QStringLiteral("GetedMoney")).value<Money>().toPlainString(),
                               r.value(QStringLiteral("NoGetMoney")).value<Money>().toPlainString()}
                       .join(u'|');
        QCOMPARE(got, expected);
    }

    // Four bills: an open shipment (1000, 300 collected), an open return (200), a fully collected
    // shipment, and an unapproved shipment. Only the first two are listed, in bill-code order.
    void statementListsOpenApprovedBillsAsStored()
    {
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00001"), .day = kDay, .ys = "1000", .geted = "300"});
        insertBill(t.db(), {.code = QStringLiteral("TH.20260310-00001"), .type = 2, .day = kDay, .ys = "200"});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00002"), .day = kDay, .ys = "50", .geted = "50"});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00003"), .day = kDay, .ys = "70", .approved = false});
        const auto rows = rowsOf(t.db(), ReportId::YsGetCount, range(QDate(2026, 3, 1), QDate(2026, 3, 31)));
        QCOMPARE(column(rows, QStringLiteral("BillCode")),
                 (QStringList{QStringLiteral("No.20260310-00001"), QStringLiteral("TH.20260310-00001")}));
        // The statement's outstanding amount for the shipment is 1000-300=700.
        QCOMPARE(rows[0].value(QStringLiteral("NoGet")).value<Money>(), m("700"));
        // A return is listed with its stored positive amounts and BillType 2. The reader decides
        // the sign, so the plain column total is 700+200=900.
        QCOMPARE(rows[1].value(QStringLiteral("YsMoney")).value<Money>(), m("200"));
        QCOMPARE(rows[1].value(QStringLiteral("NoGet")).value<Money>(), m("200"));
        QCOMPARE(rows[1].value(QStringLiteral("BillType")).toInt(), 2);
        QCOMPARE(total(rows, QStringLiteral("NoGet")), m("900"));
    }

    // --- filters -----------------------------------------------------------------

    void filters_data()
    {
        QTest::addColumn<ReportId>("id");
        // QVariantMap keys must be strings, so each Filter is stored as its integer in text form
        // and turned back into a Filter in filters().
        QTest::addColumn<QVariantMap>("filters"); // Filter (as int, in the key's text) -> box text
        // Bill b has two lines, so line reports list b twice when both of its lines match.
        QTest::addColumn<QStringList>("bills");   // bill codes of the rows, in order (line reports: per line)
        // Builds that key-to-text map from Filter and box-text pairs. An empty list means no
        // filters.
        const auto f = [](std::initializer_list<std::pair<Filter, QString>> list) {
            QVariantMap out;
            for (const auto &[k, v] : list)
                out.insert(QString::number(int(k)), v);
            return out;
        };
        const QString a = QStringLiteral("No.20260310-00001"), b = QStringLiteral("No.20260310-00002"),
                      c = QStringLiteral("No.20260310-00003"), d = QStringLiteral("No.20260310-00004");
        // The four fixture bills from filters(): a is KH001, 张三, SP1 with spec M8. b is 李四 with
        // lines SP_1 "100%棉" M8 and SPx1 "100x棉". c is KH002 with O'Neil. d has handler O''Neil
        // and line SP_1 "100%棉".
        QTest::newRow("no filter") << ReportId::SXCHDetail << f({}) << QStringList{a, b, b, c, d};
        // A box holding only spaces is trimmed to nothing and adds no condition.
        QTest::newRow("blank box adds nothing") << ReportId::SXCHDetail << f({{Filter::Handler, QStringLiteral("  ")}})
                                                << QStringList{a, b, b, c, d};
        // The customer box holds "code)name", and KH002 picks out bill c.
        QTest::newRow("customer box") << ReportId::SXCHDetail << f({{Filter::Customer, QStringLiteral("KH002)乙公司")}})
                                      << QStringList{c};
        // Without a ')' there is no code part (customerCode returns empty), and the result is no
        // rows rather than all rows.
        QTest::newRow("customer code alone matches nothing")
            << ReportId::SXCHDetail << f({{Filter::Customer, QStringLiteral("KH002")}}) << QStringList{};
        // The handler text is trimmed, so " 李四 " matches b. Together with KH001 both of b's lines
        // are listed.
        QTest::newRow("customer and handler") << ReportId::SXCHDetail
                                              << f({{Filter::Customer, QStringLiteral("KH001)甲公司")},
                                                    {Filter::Handler, QStringLiteral(" 李四 ")}})
                                              << QStringList{b, b};
        // The code and the name each match a different line of b. Product filters must hold on the
        // same line, so nothing matches.
        QTest::newRow("code and name on the same line")
            << ReportId::SXCHDetail
            << f({{Filter::ProductCode, QStringLiteral("SP_1")}, {Filter::ProductName, QStringLiteral("100x棉")}})
            << QStringList{};
        // SP_1 must not match SPx1, as it would if the underscore acted as a LIKE wildcard. Only
        // the SP_1 lines of b and d are listed.
        QTest::newRow("underscore is no wildcard") << ReportId::SXCHDetail
                                                   << f({{Filter::ProductCode, QStringLiteral("SP_1")}})
                                                   << QStringList{b, d};
        // Likewise "100%棉" must not match "100x棉".
        QTest::newRow("percent is no wildcard") << ReportId::SXCHDetail
                                                << f({{Filter::ProductName, QStringLiteral("100%棉")}})
                                                << QStringList{b, d};
        // No stored text holds a NUL; the server's driver cut the statement at one.
        QTest::newRow("NUL in a product box") << ReportId::SXCHDetail
                                              << f({{Filter::ProductName, QStringLiteral("100%棉") + QChar(0)}})
                                              << QStringList{};
        // A NUL in the code part of the customer box also gives no rows.
        QTest::newRow("NUL in the customer code") << ReportId::SXCHDetail
                                                  << f({{Filter::Customer, QStringLiteral("KH001") + QChar(0) + QStringLiteral(")甲公司")}})
                                                  << QStringList{};
        QTest::newRow("NUL in a summary's handler") << ReportId::EmpSum
                                                    << f({{Filter::Handler, QStringLiteral("李四") + QChar(0)}})
                                                    << QStringList{};
        // The quote is matched literally: O'Neil finds c but not d, whose stored handler is
        // O''Neil.
        QTest::newRow("quote in a name") << ReportId::SXCHDetail << f({{Filter::Handler, QStringLiteral("O'Neil")}})
                                         << QStringList{c};
        // Spec M8 is on a's line and on b's first line only.
        QTest::newRow("spec") << ReportId::SXCHDetail << f({{Filter::ProductSpec, QStringLiteral("M8")}})
                              << QStringList{a, b};
        // The statement matches the customer by the code part. "甲" is not the full stored name,
        // yet KH001 still matches. The handler is trimmed. c has another code, b has another
        // handler, and d is fully settled, so only a is listed.
        QTest::newRow("statement customer and handler")
            << ReportId::YsGetCount
            << f({{Filter::Customer, QStringLiteral("KH001)甲")}, {Filter::Handler, QStringLiteral("张三 ")}})
            << QStringList{a};
        // The day report trims the handler box, so "李四 " still finds b's day row.
        QTest::newRow("day report handler trimmed") << ReportId::DaySale
                                                    << f({{Filter::Handler, QStringLiteral("李四 ")}})
                                                    << QStringList{QStringLiteral("1")};
        // The handler summary compares the box exactly as typed, so the trailing space matches no
        // one. The exact name gives one row.
        QTest::newRow("summary handler as typed") << ReportId::EmpSum << f({{Filter::Handler, QStringLiteral("李四 ")}})
                                                  << QStringList{};
        QTest::newRow("summary handler chosen") << ReportId::EmpSum << f({{Filter::Handler, QStringLiteral("李四")}})
                                                << QStringList{QStringLiteral("1")};
    }
    // Every case uses the same four bills on kDay within a March range, approved-only, with the
    // case's filters added.
    void filters()
    {
        QFETCH(ReportId, id);
        QFETCH(QVariantMap, filters);
        QFETCH(QStringList, bills);
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00001"), .day = kDay, .ys = "10",
                            .lines = {{QStringLiteral("SP1"), QStringLiteral("螺丝"), QStringLiteral("M8"), "1", "10", "10"}}});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00002"), .day = kDay, .man = QStringLiteral("李四"),
                            .ys = "30",
                            .lines = {{QStringLiteral("SP_1"), QStringLiteral("100%棉"), QStringLiteral("M8"), "1", "10", "10"},
                                      {QStringLiteral("SPx1"), QStringLiteral("100x棉"), {}, "1", "20", "20"}}});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00003"), .day = kDay, .unitCode = QStringLiteral("KH002"),
                            .unitName = QStringLiteral("乙公司"), .man = QStringLiteral("O'Neil"), .ys = "5",
                            .lines = {{QStringLiteral("SP1"), QStringLiteral("螺丝"), {}, "1", "5", "5"}}});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00004"), .day = kDay, .man = QStringLiteral("O''Neil"),
                            .ys = "0", .geted = "0",
                            .lines = {{QStringLiteral("SP_1"), QStringLiteral("100%棉"), {}, "1", "0", "0"}}});
        Conditions c = range(QDate(2026, 3, 1), QDate(2026, 3, 31));
        for (auto it = filters.cbegin(); it != filters.cend(); ++it)
            c.filters.insert(Filter(it.key().toInt()), it.value().toString());
        const auto rows = rowsOf(t.db(), id, c);
        // The day and handler-summary rows carry no BillCode, so those cases compare the row count
        // as text, or an empty list when there are no rows.
        if (id == ReportId::DaySale || id == ReportId::EmpSum)
            QCOMPARE(rows.isEmpty() ? QStringList{} : QStringList{QString::number(rows.size())}, bills);
        else
            QCOMPARE(column(rows, QStringLiteral("BillCode")), bills);
    }

    // For every definition, the defaults for kDay are used with each of its filters set to "K)x".
    // Building the query twice must give the same SQL text and parameters.
    void sameConditionsSameStatement()
    {
        TestDb t;
        for (const Definition &d : all()) {
            Conditions c = defaults(d.id, kDay);
            for (Filter f : d.filters)
                c.filters.insert(f, QStringLiteral("K)x"));
            const ListQuery a = query(d.id, t.db().dialect(), c);
            const ListQuery b = query(d.id, t.db().dialect(), c);
            QCOMPARE(a.selectSql(), b.selectSql());
            QCOMPARE(a.params(), b.params());
            // The values are bound, never part of the text.
            QVERIFY2(!a.selectSql().contains(QStringLiteral("K)x")) && !a.selectSql().contains(QStringLiteral("2026-03")),
                     qPrintable(d.formName));
            // Running each statement checks that the generated SQL is accepted by the engine.
            rowsOf(t.db(), d.id, c); // runs
        }
        // A range ending one day before it starts must make query throw SalesError with a
        // non-empty message.
        const QString error = [&] {
            try {
                query(ReportId::DaySale, t.db().dialect(), range(kDay, kDay.addDays(-1)));
            } catch (const SalesError &e) {
                return e.message();
            }
            return QString();
        }();
        QVERIFY(!error.isEmpty());
    }

    // For 2026-12-15, the day report defaults to all of December with every approval state, and
    // the year report to all of 2026. The detail report defaults to approved-only, and the
    // customer summary starts with no filters.
    void defaultsOfTheWindows()
    {
        const QDate today(2026, 12, 15);
        const Conditions day = defaults(ReportId::DaySale, today);
        QCOMPARE(day.from, QDate(2026, 12, 1));
        QCOMPARE(day.to, QDate(2026, 12, 31));
        QCOMPARE(day.approval, Approval::All);
        const Conditions year = defaults(ReportId::YearSale, today);
        QCOMPARE(year.from, QDate(2026, 1, 1));
        QCOMPARE(year.to, QDate(2026, 12, 31));
        QCOMPARE(defaults(ReportId::SXCHDetail, today).approval, Approval::Approved);
        QVERIFY(defaults(ReportId::KhSum, today).filters.isEmpty());
        // customerCode keeps the text before the first ')', so "KH01)a)b" gives "KH01". Text
        // without ')' gives an empty code.
        QCOMPARE(customerCode(QStringLiteral("KH01)a)b")), QStringLiteral("KH01"));
        QCOMPARE(customerCode(QStringLiteral("KH01")), QString());
    }

    // --- period boxes ------------------------------------------------------------

    void monthPeriods_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QDate>("today");
        // end is the end date currently shown in the window. The relative items step from it,
        // while the others go by today.
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QDate june(2026, 6, 15), march(2026, 3, 9);
        // "This month" follows today (June) and ignores the shown end in January.
        QTest::newRow("this month") << "本月" << june << QDate(2026, 1, 31) << QDate(2026, 6, 1) << QDate(2026, 6, 30);
        // One month before a shown end in January 2026 is December 2025, crossing the year.
        QTest::newRow("previous of January") << "上月" << june << QDate(2026, 1, 31) << QDate(2025, 12, 1)
                                             << QDate(2025, 12, 31);
        // One month after a shown end in December 2025 is January 2026, crossing the year the
        // other way.
        QTest::newRow("next of December") << "下月" << june << QDate(2025, 12, 31) << QDate(2026, 1, 1)
                                          << QDate(2026, 1, 31);
        // The last two months on 2026-01-05 means the current month plus the one before it:
        // 2025-12-01 to 2026-01-31.
        QTest::newRow("last 2 in January") << "近2月" << QDate(2026, 1, 5) << june << QDate(2025, 12, 1)
                                           << QDate(2026, 1, 31);
        QTest::newRow("last 6 in June") << "近6月" << june << june << QDate(2026, 1, 1) << QDate(2026, 6, 30);
        // Six months ending in March 2026 start on 2025-10-01 (October through March).
        QTest::newRow("last 6 in March") << "近6月" << march << march << QDate(2025, 10, 1) << QDate(2026, 3, 31);
        QTest::newRow("this year") << "今年" << march << march << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("first half") << "上半年" << march << march << QDate(2026, 1, 1) << QDate(2026, 6, 30);
        QTest::newRow("second half") << "下半年" << march << march << QDate(2026, 7, 1) << QDate(2026, 12, 31);
    }
    // Items are looked up by their text, so each row names its period independently of where it
    // sits in the list.
    void monthPeriods()
    {
        QFETCH(QString, item);
        QFETCH(QDate, today);
        QFETCH(QDate, end);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const int index = int(monthPeriodItems().indexOf(item));
        QVERIFY(index >= 0);
        const auto [a, b] = monthPeriod(index, today, end);
        QCOMPARE(a, from);
        QCOMPARE(b, to);
    }

    // Stepping forward a month and then back must give back the shown month with its first and
    // last day. This holds for a 31-day month, across the year end, and for a 30-day month
    // (November 30, then December, then November 30).
    void nextThenPreviousMonthReturns()
    {
        const QDate today(2026, 6, 15);
        const int next = int(monthPeriodItems().indexOf(QStringLiteral("下月")));
        const int previous = int(monthPeriodItems().indexOf(QStringLiteral("上月")));
        for (const QDate &shown : {QDate(2026, 3, 31), QDate(2025, 12, 31), QDate(2026, 11, 30)}) {
            const auto forward = monthPeriod(next, today, shown);
            const auto back = monthPeriod(previous, today, forward.second);
            QCOMPARE(back.second, shown);
            QCOMPARE(back.first, QDate(shown.year(), shown.month(), 1));
        }
        const auto first = monthPeriod(int(monthPeriodItems().indexOf(QStringLiteral("上半年"))), today, {});
        const auto second = monthPeriod(int(monthPeriodItems().indexOf(QStringLiteral("下半年"))), today, {});
        // The two halves of the year join with no gap: the day after the first half ends is the
        // day the second half starts.
        QCOMPARE(first.second.addDays(1), second.first);
        // Index 8 is rejected with SalesError instead of giving a period.
        QVERIFY_THROWS_EXCEPTION(SalesError, monthPeriod(8, today, today));
    }

    // The year box has 11 items. Index 0 is the current year and 1 the previous one.
    void yearPeriods()
    {
        const QDate today(2026, 3, 9);
        QCOMPARE(yearPeriodItems().size(), 11);
        QCOMPARE(yearPeriod(0, today), std::make_pair(QDate(2026, 1, 1), QDate(2026, 12, 31)));
        QCOMPARE(yearPeriod(1, today), std::make_pair(QDate(2025, 1, 1), QDate(2025, 12, 31)));
        // "Last three years" on 2026-03-09 covers the calendar years 2024 to 2026, counting the
        // current year. "Last ten years" likewise starts in 2017.
        QCOMPARE(yearPeriod(int(yearPeriodItems().indexOf(QStringLiteral("近3年"))), today),
                 std::make_pair(QDate(2024, 1, 1), QDate(2026, 12, 31)));
        QCOMPARE(yearPeriod(int(yearPeriodItems().indexOf(QStringLiteral("近10年"))), today),
                 std::make_pair(QDate(2017, 1, 1), QDate(2026, 12, 31)));
        // The first index past the list, 11, throws SalesError.
        QVERIFY_THROWS_EXCEPTION(SalesError, yearPeriod(11, today));
    }

    // --- order and paging ----------------------------------------------------------

    void orderAndPagingInTheDatabase()
    {
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20260312-00001"), .day = QDate(2026, 3, 12), .ys = "1",
                            .lines = {{QStringLiteral("A"), QStringLiteral("甲"), {}, "1", "1", "1"}}});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00002"), .day = kDay, .ys = "9",
                            .lines = {{QStringLiteral("B"), QStringLiteral("乙"), {}, "1", "4", "4"},
                                      {QStringLiteral("C"), QStringLiteral("丙"), {}, "1", "5", "5"}}});
        insertBill(t.db(), {.code = QStringLiteral("No.20260310-00001"), .day = kDay, .ys = "7",
                            .lines = {{QStringLiteral("B"), QStringLiteral("乙"), {}, "1", "7", "7"}}});
        const Conditions c = range(QDate(2026, 3, 1), QDate(2026, 3, 31));
        // Detail: by date, then bill, then line.
        QCOMPARE(column(rowsOf(t.db(), ReportId::SXCHDetail, c), QStringLiteral("BillCode")),
                 (QStringList{QStringLiteral("No.20260310-00001"), QStringLiteral("No.20260310-00002"),
                              QStringLiteral("No.20260310-00002"), QStringLiteral("No.20260312-00001")}));
        // Best sellers first.
        QCOMPARE(column(rowsOf(t.db(), ReportId::SpSum, c), QStringLiteral("SpCode")),
                 (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));

        // Each report uses its own paging mode, a page size of 1, and an ascending sort on its
        // amount column. After every page is fetched, the rows must be ascending, match the
        // unpaged row count, and match the model's own column sum.
        for (ReportId id : {ReportId::SXCHDetail, ReportId::SpSum, ReportId::DaySale}) {
            SqlListModel model(t.db());
            model.setPaging(paging(id));
            model.setPageSize(1);
            model.setQuery(query(id, t.db().dialect(), c));
            const int sortColumn = model.columnOf(amountField(id));
            model.sort(sortColumn, Qt::AscendingOrder);
            while (model.canFetchMore())
                model.fetchMore();
            QList<Money> amounts;
            Money sum;
            for (int r = 0; r < model.rowCount(); ++r) {
                amounts << model.value(r, amountField(id)).value<Money>();
                sum += amounts.last();
            }
            QVERIFY2(std::is_sorted(amounts.cbegin(), amounts.cend()), qPrintable(definition(id).formName));
            QCOMPARE(model.rowCount(), int(rowsOf(t.db(), id, c).size()));
            QCOMPARE(model.columnSum(sortColumn).value_or(Money()), sum);
            QCOMPARE(sum, m("17"));
        }
    }

    // Seven bills. For i from 1 to 7, i % 9 is just i, so i=3 gives No.20260313-00001 on March 13.
    // Each bill has lines of 1 and 2, giving 14 rows that sum to 7×3=21.
    void cursorPagingReadsEveryRowOnce()
    {
        TestDb t;
        for (int i = 1; i <= 7; ++i)
            insertBill(t.db(), {.code = QStringLiteral("No.2026031%1-00001").arg(i % 9), .day = QDate(2026, 3, 10 + i % 9),
                                .ys = "1",
                                .lines = {{QStringLiteral("A"), QStringLiteral("甲"), {}, "1", "1", "1"},
                                          {QStringLiteral("B"), QStringLiteral("乙"), {}, "2", "1", "2"}}});
        const ListQuery q = query(ReportId::SXCHDetail, t.db().dialect(), range(QDate(2026, 3, 1), QDate(2026, 3, 31)));
        // The page sizes cover one row, sizes that do not divide 14, exactly 14, and more than all
        // rows.
        for (int pageSize : {1, 2, 3, 14, 200}) {
            SqlListModel model(t.db());
            model.setPaging(SqlListModel::Paging::Cursor);
            model.setPageSize(pageSize);
            model.setQuery(q);
            // The footer before the end comes from the database, after it from the rows.
            const Money early = model.columnSum(model.columnOf(QStringLiteral("SpMoney"))).value_or(Money());
            // BillCode plus LineID names a line uniquely. A set of 14 over 14 rows shows no line
            // was read twice and none was skipped.
            QSet<QString> seen;
            while (model.canFetchMore())
                model.fetchMore();
            for (int r = 0; r < model.rowCount(); ++r)
                seen.insert(model.value(r, QStringLiteral("BillCode")).toString() + u'#'
                            + model.value(r, QStringLiteral("LineID")).toString());
            QCOMPARE(model.rowCount(), 14);
            QCOMPARE(seen.size(), 14);
            // The sum taken before fetching past the first page must already be the full 21, not
            // the total of the rows loaded so far.
            QCOMPARE(early, m("21"));
            // Reloading and reading to the end again must give the same footer.
            model.reload();
            while (model.canFetchMore())
                model.fetchMore();
            QCOMPARE(model.columnSum(model.columnOf(QStringLiteral("SpMoney"))).value_or(Money()), m("21"));
        }
    }

    // Five bills dated March 11 to 15, read in cursor mode two rows at a time. Only the first page
    // is loaded when the write happens.
    void cursorSurvivesAWriteOnTheConnection()
    {
        TestDb t;
        for (int i = 1; i <= 5; ++i)
            insertBill(t.db(), {.code = QStringLiteral("No.2026031%1-00001").arg(i), .day = QDate(2026, 3, 10 + i),
                                .ys = "1", .lines = {{QStringLiteral("A"), QStringLiteral("甲"), {}, "1", "1", "1"}}});
        SqlListModel model(t.db());
        QString error;
        connect(&model, &SqlListModel::errorOccurred, this, [&error](const QString &e) { error = e; });
        model.setPaging(SqlListModel::Paging::Cursor);
        model.setPageSize(2);
        model.setQuery(query(ReportId::SXCHDetail, t.db().dialect(), range(QDate(2026, 3, 1), QDate(2026, 3, 31))));
        QCOMPARE(model.rowCount(), 2);
        {
            // A bill saved while the report is open and not read to its end.
            Transaction tx(t.db());
            insertBill(t.db(), {.code = QStringLiteral("No.20260301-00009"), .day = QDate(2026, 3, 1), .ys = "1",
                                .lines = {{QStringLiteral("A"), QStringLiteral("甲"), {}, "1", "1", "1"}}});
            tx.commit();
        }
        while (model.canFetchMore())
            model.fetchMore();
        // Continuing the cursor must raise no errorOccurred, repeat no bill code, and still
        // deliver all five original bills. Whether the new bill appears before the reload is not
        // checked.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSet<QString> codes;
        for (int r = 0; r < model.rowCount(); ++r)
            codes.insert(model.value(r, QStringLiteral("BillCode")).toString());
        QCOMPARE(codes.size(), model.rowCount());
        for (int i = 1; i <= 5; ++i)
            QVERIFY(codes.contains(QStringLiteral("No.2026031%1-00001").arg(i)));
        // A reload starts from the top and sees all six bills.
        model.reload();
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), 6);
    }

    // --- print data ----------------------------------------------------------------

    void printDataHasEveryRowUnderThePrintNames()
    {
        // Two month rows: March 2025 (100) and March 2026 (200, 20 collected). printData renames
        // fields to their print names.
        TestDb t;
        insertBill(t.db(), {.code = QStringLiteral("No.20250315-00001"), .day = QDate(2025, 3, 15), .ys = "100"});
        insertBill(t.db(), {.code = QStringLiteral("No.20260301-00001"), .day = QDate(2026, 3, 1), .ys = "200",
                            .geted = "20"});
        AppContext ctx;
        const ListQuery q = query(ReportId::MonthSale, t.db().dialect(), range(QDate(2025, 1, 1), QDate(2026, 12, 31)));
        // With no current row given, the master record takes its values from the first detail row,
        // 2025-03.
        const ReportData d = printData(ReportId::MonthSale, t.db(), q, {}, ctx);
        QCOMPARE(d.detail.size(), 2);
        QCOMPARE(d.detail[1].value(QStringLiteral("月份")).toString(), QStringLiteral("2026-03"));
        QCOMPARE(d.detail[1].value(QStringLiteral("已收总金额")).value<Money>(), m("20"));
        QCOMPARE(d.master.value(QStringLiteral("月份")).toString(), QStringLiteral("2025-03"));
        // Every key in every detail row must be one of the month report's declared detail fields,
        // compared regardless of case, so no field reaches print under an undeclared name.
        for (const QVariantMap &row : d.detail)
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                bool known = false;
                for (const ReportField &f : PrintData::detailFields(btMonthReport))
                    known = known || f.name.compare(it.key(), Qt::CaseInsensitive) == 0;
                QVERIFY2(known, qPrintable(it.key()));
            }

        const ListQuery s = query(ReportId::YsGetCount, t.db().dialect(), range(QDate(2025, 1, 1), QDate(2026, 12, 31)));
        // For the statement, the map passed in becomes the master record, while the detail still
        // holds both open bills.
        const ReportData st = printData(ReportId::YsGetCount, t.db(), s,
                                        {{QStringLiteral("BillCode"), QStringLiteral("No.20260301-00001")},
                                         {QStringLiteral("NoGet"), QVariant::fromValue(m("180"))}},
                                        ctx);
        QCOMPARE(st.detail.size(), 2);
        QCOMPARE(st.master.value(QStringLiteral("BillCode")).toString(), QStringLiteral("No.20260301-00001"));
        QCOMPARE(st.master.value(QStringLiteral("NoGet")).value<Money>(), m("180"));
    }

    // --- consistency on demo data ----------------------------------------------------

    void consistentAcrossReports()
    {
        // Runs on the small demo book, over the 40 days up to the real current date and every
        // approval state. It checks totals that should agree across reports instead of fixed
        // numbers.
        TestDb t;
        fillSmallDemoBook(t.db());
        const QDate today = QDate::currentDate();
        const Conditions all = range(today.addDays(-40), today, Approval::All);

        // Months and days hold the same money.
        const auto days = rowsOf(t.db(), ReportId::DaySale, all);
        const auto months = rowsOf(t.db(), ReportId::MonthSale, all);
        QVERIFY(!days.isEmpty());
        for (const char *f : {"BillMoney", "YhMoney", "YsMoney", "GetedMoney", "WLMoney"})
            QCOMPARE(total(months, QLatin1String(f)), total(days, QLatin1String(f)));

        // The summaries hold the detail's quantities and amounts.
        const auto detail = rowsOf(t.db(), ReportId::SXCHDetail, all);
        QVERIFY(!detail.isEmpty());
        // The product, customer and handler summaries must each add up to the detail's amounts and
        // quantities.
        for (ReportId id : {ReportId::SpSum, ReportId::KhSum, ReportId::EmpSum}) {
            const auto rows = rowsOf(t.db(), id, all);
            QCOMPARE(total(rows, QStringLiteral("SpMoney")), total(detail, QStringLiteral("SpMoney")));
            QCOMPARE(total(rows, QStringLiteral("SpQty")), total(detail, QStringLiteral("SpQty")));
        }
        // Per customer too.
        QHash<QString, Money> perCustomer;
        // Adding each customer's detail amounts and subtracting their summary row must leave zero
        // for every customer. This catches amounts that a matching grand total would hide by
        // moving between customers.
        for (const QVariantMap &r : detail)
            perCustomer[r.value(QStringLiteral("UnitCode")).toString()] += r.value(QStringLiteral("SpMoney")).value<Money>();
        for (const QVariantMap &r : rowsOf(t.db(), ReportId::KhSum, all))
            perCustomer[r.value(QStringLiteral("UnitCode")).toString()] -= r.value(QStringLiteral("SpMoney")).value<Money>();
        for (auto it = perCustomer.cbegin(); it != perCustomer.cend(); ++it)
            QVERIFY2(it.value().isZero(), qPrintable(it.key()));

        // The ledger's balance per customer is the statement's, returns counted negative.
        const Conditions open = range(today.addDays(-40), today);
        QHash<QString, Money> balance;
        int returns = 0;
        // The statement's outstanding amounts are summed per customer, with returns taken as
        // negative. Returns are stored with non-negative YsMoney.
        for (const QVariantMap &r : rowsOf(t.db(), ReportId::YsGetCount, open)) {
            const bool isReturn = r.value(QStringLiteral("BillType")).toInt() == 2;
            returns += isReturn;
            QVERIFY(r.value(QStringLiteral("YsMoney")).value<Money>() >= Money());
            const Money noGet = r.value(QStringLiteral("NoGet")).value<Money>();
            balance[r.value(QStringLiteral("UnitCode")).toString()] += isReturn ? Money() - noGet : noGet;
        }
        // The demo data must contain at least one open return, so the negative-sign rule is
        // actually exercised.
        QVERIFY(returns > 0);
        const auto ledger = rowsOf(t.db(), ReportId::YsSum, open);
        QVERIFY(!ledger.isEmpty());
        // Each ledger balance must equal its customer's sum, and that customer is then removed. An
        // empty map at the end shows the statement has no customer the ledger lacks.
        for (const QVariantMap &r : ledger) {
            const QString code = r.value(QStringLiteral("UnitCode")).toString();
            QCOMPARE(r.value(QStringLiteral("NoGetMoney")).value<Money>(), balance.value(code));
            balance.remove(code);
        }
        QVERIFY(balance.isEmpty());
    }

    // --- indexes of older account sets ---------------------------------------------

    void missingIndexesAreMade()
    {
        // Two indexes are dropped first. ensureIndexes returns the names it created, in this
        // order, and a second call finds nothing left to create.
        TestDb t;
        t.db().execute(QStringLiteral("DROP INDEX ix_sxch_type_date"));
        t.db().execute(QStringLiteral("DROP INDEX ix_sxch2_sp"));
        const QStringList made = AccountSetFactory::ensureIndexes(t.db());
        QCOMPARE(made, (QStringList{QStringLiteral("ix_sxch_type_date"), QStringLiteral("ix_sxch2_sp")}));
        QVERIFY(AccountSetFactory::ensureIndexes(t.db()).isEmpty());
    }
};

// A test main with no GUI application object. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSalesReports)
#include "tst_salesreports.moc"

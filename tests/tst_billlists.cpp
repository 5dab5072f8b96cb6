/*
 * Tests the list queries behind the bill windows. BillLists::search builds a ListQuery for
 * shipment, return and receipt lists from a TSearchObj with a date range, approval state and field
 * search, plus an invoice filter and an unprinted flag; the tests run its SQL and compare the keys
 * returned. They also cover PrintData's unprinted bills and printed marks, refused dates and field
 * names, and the money columns seen through SqlListModel. Two more tests check a bill's lines in
 * line order and the open-bill picker against ReceiptStore::openBills. Test bills are stored as
 * one-line bills through SalesBillStore by the save helper.
 */
#include "bills/billlists.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "data/database.h"
#include "data/sqllistmodel.h"
#include "reports/printdata.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Operator name passed to every save and approve call.
const QString Operator = QStringLiteral("超级管理员");

/** Saves a bill of one line (amount `amount`) dated `day`; approved when asked. */
QString save(const Database &db, BillKind kind, const QDate &day, bool approved, const QString &customer,
             const QString &invoice = {}, const QString &amount = QStringLiteral("10"))
{
    SalesBill b;
    b.BillType = kind;
    b.dDate = day;
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = customer;
    // TheUnit is derived from the customer code, so name searches can tell KH001 bills from the
    // others.
    b.TheUnit = customer == QLatin1String("KH001") ? QStringLiteral("华联超市南京路店") : QStringLiteral("联华超市");
    b.FpCode = invoice;
    SalesBillLine l;
    l.SH = 1;
    l.SpCode = QStringLiteral("SP1");
    l.SpName = QStringLiteral("大米");
    l.SpQty = Money::fromInt(1);
    // amount has to parse as money, because the parse result is dereferenced.
    l.SpPrice = *Money::parse(amount);
    l.JKPrice = l.SpPrice;
    l.SpMoney = l.SpPrice;
    b.lines << l;
    const SalesBillStore store(db, kind);
    const QString code = store.saveNew(b, {}, Operator, day);
    // Approval is a separate step after saving, so unapproved bills simply skip it.
    if (approved)
        store.approve(code, Operator);
    return code;
}

/** The key column of every row the query gives, in its order. */
QStringList keys(const Database &db, const ListQuery &q, const QString &field = QStringLiteral("BillCode"))
{
    QStringList out;
    // Runs the query's own SQL with its bound parameters and reads the column the query reports
    // for field, so the tests do not depend on column positions.
    QSqlQuery r = db.run(q.selectSql(), q.params());
    const int c = q.columnIndex(field);
    while (r.next())
        out << r.value(c).toString();
    return out;
}

// Dates are given as yyyy-MM-dd text; state defaults to all bills.
TSearchObj range(const QString &begin, const QString &end, TBillState state = TBillState::bsAll)
{
    TSearchObj s;
    s.FBeginDate = begin;
    s.FEndDate = end;
    s.FBs = state;
    return s;
}

}

class TstBillLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SL_REQUIRE_ENGINE(); }
    void dateRangeKeepsItsEnds_data();
    void dateRangeKeepsItsEnds();
    void filters_data();
    void filters();
    void refusedSearch();
    void unprintedBillsOfADay();
    void outstandingColumnFollowsReceipts();
    void linesFollowTheBill();
    void openBillPicker();
};

void TstBillLists::dateRangeKeepsItsEnds_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("shipment list") << int(BillKind::Shipment);
    QTest::newRow("return list") << int(BillKind::Return);
    QTest::newRow("receipt list") << int(BillKind::Receipt);
}

void TstBillLists::dateRangeKeepsItsEnds()
{
    QFETCH(int, kind);
    const BillKind k = BillKind(kind);
    TestDb t;
    const Database &db = t.db();
    // Days around a month end and the leap day: 28 Feb and 1 Apr fall outside the 29 Feb to 31 Mar
    // range, and the other three fall inside it.
    const QList<QDate> days{QDate(2016, 2, 28), QDate(2016, 2, 29), QDate(2016, 3, 15), QDate(2016, 3, 31),
                            QDate(2016, 4, 1)};
    QStringList codes;
    for (const QDate &d : days) {
        // A receipt list needs receipts, so each day gets an approved shipment and a receipt
        // paying 1 against it; the receipt's code is the one expected in the list.
        if (k == BillKind::Receipt) {
            const QString paid = save(db, BillKind::Shipment, d, true, QStringLiteral("KH001"));
            ReceiptBill r;
            r.dDate = d;
            r.SKMan = QStringLiteral("李四");
            r.UnitCode = QStringLiteral("KH001");
            r.lines << ReceiptLine{1, paid, BillTypes::ShipmentLineType, Money::fromInt(1), {}};
            codes << ReceiptStore(db).saveNew(r, Operator, d);
        } else {
            codes << save(db, k, d, false, QStringLiteral("KH001"));
        }
    }
    // The other sales kind on the same days never shows.
    if (k != BillKind::Receipt)
        save(db, k == BillKind::Shipment ? BillKind::Return : BillKind::Shipment, QDate(2016, 3, 1), false,
             QStringLiteral("KH001"));

    // Sorted before comparing; codes.mid(1, 3) are the bills of 29 Feb, 15 Mar and 31 Mar, so both
    // ends of the range are included.
    QStringList listed = keys(db, BillLists::search(k, db.dialect(), range("2016-02-29", "2016-03-31")));
    listed.sort();
    QCOMPARE(listed, codes.mid(1, 3));
    // A one-day range still keeps the bill of exactly that day.
    QCOMPARE(keys(db, BillLists::search(k, db.dialect(), range("2016-03-31", "2016-03-31"))), codes.mid(3, 1));
}

void TstBillLists::filters_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("invoice");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("like");
    QTest::addColumn<QStringList>("expected"); // names of the bills below
    using I = BillLists::InvoiceFilter;
    const int all = int(TBillState::bsAll), approved = int(TBillState::bsComfir), draft = int(TBillState::bsCancel);
    // Bills a to d are made in filters(): a is approved with an invoice, b is a draft with one, c
    // is approved without one and d is a draft without; a and b belong to KH001, c and d to KH002.
    QTest::newRow("all") << all << int(I::All) << "" << "" << false << QStringList{"a", "b", "c", "d"};
    QTest::newRow("approved") << approved << int(I::All) << "" << "" << false << QStringList{"a", "c"};
    QTest::newRow("unapproved") << draft << int(I::All) << "" << "" << false << QStringList{"b", "d"};
    QTest::newRow("invoiced") << all << int(I::Invoiced) << "" << "" << false << QStringList{"a", "b"};
    QTest::newRow("approved, not invoiced") << approved << int(I::NotInvoiced) << "" << "" << false << QStringList{"c"};
    // A like search finds the fragment inside the KH001 unit name, while an exact search for the
    // same fragment matches no whole name.
    QTest::newRow("name contains") << all << int(I::All) << "TheUnit" << "南京" << true << QStringList{"a", "b"};
    QTest::newRow("name exact") << all << int(I::All) << "TheUnit" << "南京" << false << QStringList{};
    QTest::newRow("code exact") << all << int(I::All) << "UnitCode" << "KH002" << false << QStringList{"c", "d"};
    // A typed % is matched as a literal character, so no unit name matches.
    QTest::newRow("wildcard typed matches itself") << all << int(I::All) << "TheUnit" << "%" << true << QStringList{};
}

void TstBillLists::filters()
{
    QFETCH(int, state);
    QFETCH(int, invoice);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, like);
    QFETCH(QStringList, expected);
    TestDb t;
    const Database &db = t.db();
    const QDate day(2016, 3, 15);
    QHash<QString, QString> names;
    names.insert(save(db, BillKind::Shipment, day, true, QStringLiteral("KH001"), QStringLiteral("FP1")), QStringLiteral("a"));
    names.insert(save(db, BillKind::Shipment, day, false, QStringLiteral("KH001"), QStringLiteral("FP2")), QStringLiteral("b"));
    names.insert(save(db, BillKind::Shipment, day, true, QStringLiteral("KH002")), QStringLiteral("c"));
    names.insert(save(db, BillKind::Shipment, day, false, QStringLiteral("KH002")), QStringLiteral("d"));
    // An approved, invoiced return for KH001, which a shipment search must never list.
    save(db, BillKind::Return, day, true, QStringLiteral("KH001"), QStringLiteral("FP3"));

    TSearchObj s = range("2016-03-01", "2016-03-31", TBillState(state));
    s.FFieldName = field;
    s.FFieldValue = value;
    s.FLike = like;
    QStringList got;
    // A code outside a to d would show up under its own code and fail the comparison.
    for (const QString &code : keys(db, BillLists::search(BillKind::Shipment, db.dialect(), s, BillLists::InvoiceFilter(invoice))))
        got << names.value(code, code);
    got.sort();
    QCOMPARE(got, expected);
}

void TstBillLists::unprintedBillsOfADay()
{
    TestDb t;
    const Database &db = t.db();
    const QDate day(2016, 3, 15);
    const QString a = save(db, BillKind::Shipment, day, true, QStringLiteral("KH001"));
    const QString b = save(db, BillKind::Shipment, day, false, QStringLiteral("KH002"));
    const QString other = save(db, BillKind::Shipment, day.addDays(1), false, QStringLiteral("KH002"));
    const QString ret = save(db, BillKind::Return, day, true, QStringLiteral("KH001"));

    // Only the day's shipment bills a and b are listed: not the next day's bill and not the
    // return.
    QCOMPARE(PrintData::unprintedBills(db, btSXCH, day), (QStringList{a, b}));
    QVERIFY(PrintData::markPrinted(db, btSXCH, a));
    QVERIFY(!PrintData::markPrinted(db, btSXCH, ret)); // a return is not a shipment bill
    // An unknown code marks nothing and gives false.
    QVERIFY(!PrintData::markPrinted(db, btSXCH, QStringLiteral("No.19990101-00001")));
    QCOMPARE(PrintData::unprintedBills(db, btSXCH, day), QStringList{b});
    QCOMPARE(PrintData::unprintedBills(db, btSXTH, day), QStringList{ret});
    // Receipts have no unprinted list, so asking for btSXSK throws.
    QVERIFY_THROWS_EXCEPTION(SalesError, PrintData::unprintedBills(db, btSXSK, day));

    // The lists' check box: the same bills, with every other filter still applied.
    const TSearchObj s = range("2016-03-01", "2016-03-31");
    auto listed = [&](BillKind kind, bool unprintedOnly) {
        QStringList got = keys(db, BillLists::search(kind, db.dialect(), s, BillLists::InvoiceFilter::All, unprintedOnly));
        got.sort();
        return got;
    };
    // The lists use the March range instead of one day, so the next day's bill other shows up too.
    QStringList all{a, b, other};
    all.sort();
    QStringList unprinted{b, other};
    unprinted.sort();
    QCOMPARE(listed(BillKind::Shipment, false), all);
    QCOMPARE(listed(BillKind::Shipment, true), unprinted);
    QCOMPARE(listed(BillKind::Return, true), QStringList{ret});
    // Marking the return printed takes it off the unprinted return list.
    QVERIFY(PrintData::markPrinted(db, btSXTH, ret));
    QCOMPARE(listed(BillKind::Return, true), QStringList{});
}

void TstBillLists::refusedSearch()
{
    TestDb t;
    // 30 February is not a date, so search refuses the range.
    QVERIFY_THROWS_EXCEPTION(SalesError, BillLists::search(BillKind::Shipment, t.db().dialect(), range("2016-02-30", "2016-03-31")));
    TSearchObj s = range("2016-03-01", "2016-03-31");
    // A field name outside the list's search fields is refused.
    s.FFieldName = QStringLiteral("BillCode; DROP TABLE SXCH");
    s.FFieldValue = QStringLiteral("x");
    QVERIFY_THROWS_EXCEPTION(SalesError, BillLists::search(BillKind::Receipt, t.db().dialect(), s));
    // The receipt list has no order number to search.
    s.FFieldName = QStringLiteral("DBillCode");
    QVERIFY_THROWS_EXCEPTION(SalesError, BillLists::search(BillKind::Receipt, t.db().dialect(), s));
    // Receipts offer four search fields, and the shipment list's last field is DBillCode.
    QCOMPARE(BillLists::searchFields(BillKind::Receipt).size(), 4);
    QCOMPARE(BillLists::searchFields(BillKind::Shipment).last().FEnName, QStringLiteral("DBillCode"));
}

void TstBillLists::outstandingColumnFollowsReceipts()
{
    TestDb t;
    const Database &db = t.db();
    // A shipment of 500 is paid 120 by an approved receipt, so NoGet shows 500 − 120 = 380 and the
    // bill is not yet settled.
    const QString code = save(db, BillKind::Shipment, QDate(2016, 3, 15), true, QStringLiteral("KH001"), {}, QStringLiteral("500"));
    ReceiptBill r;
    r.dDate = QDate(2016, 3, 16);
    r.SKMan = QStringLiteral("李四");
    r.UnitCode = QStringLiteral("KH001");
    r.lines << ReceiptLine{1, code, BillTypes::ShipmentLineType, Money::fromInt(120), {}};
    const ReceiptStore receipts(db);
    receipts.approve(receipts.saveNew(r, Operator), Operator);

    SqlListModel model(db);
    model.setQuery(BillLists::search(BillKind::Shipment, db.dialect(), range("2016-03-01", "2016-03-31")));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.value(0, QStringLiteral("NoGet")).value<Money>(), Money::fromInt(380));
    QCOMPARE(model.value(0, QStringLiteral("GetedMoney")).value<Money>(), Money::fromInt(120));
    QCOMPARE(model.value(0, QStringLiteral("IsOver")).toBool(), false);
    // For display, the IsSH flag is shown as label text rather than a boolean.
    QCOMPARE(model.data(model.index(0, model.columnOf(QStringLiteral("IsSH")))).toString(), QStringLiteral("已审核"));

    SqlListModel receiptList(db);
    receiptList.setQuery(BillLists::search(BillKind::Receipt, db.dialect(), range("2016-03-01", "2016-03-31")));
    // columnSum gives an optional; value_or(Money()) reads an empty sum as zero, and here the
    // receipt list totals the 120 received.
    QCOMPARE(receiptList.columnSum(receiptList.columnOf(QStringLiteral("GetedMoney"))).value_or(Money()), Money::fromInt(120));
}

void TstBillLists::linesFollowTheBill()
{
    TestDb t;
    const Database &db = t.db();
    const QString first = save(db, BillKind::Shipment, QDate(2016, 3, 15), false, QStringLiteral("KH001"));
    const QString second = save(db, BillKind::Shipment, QDate(2016, 3, 15), false, QStringLiteral("KH001"));
    db.run(QStringLiteral("DELETE FROM SXCH_2 WHERE BillCode = :c"), {{QStringLiteral("c"), second}});
    // Stored out of order: shown by line number.
    for (int sh : {3, 1, 2})
        db.run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty, SpMoney) VALUES (:c, :sh, :sp, 0, 0)"),
               {{QStringLiteral("c"), second}, {QStringLiteral("sh"), sh}, {QStringLiteral("sp"), QStringLiteral("SP%1").arg(sh)}});

    QCOMPARE(keys(db, BillLists::lines(BillKind::Shipment, second), QStringLiteral("SpCode")),
             (QStringList{"SP1", "SP2", "SP3"}));
    QCOMPARE(keys(db, BillLists::lines(BillKind::Shipment, first), QStringLiteral("SpCode")), QStringList{"SP1"});
    // A null bill code lists no lines instead of failing.
    QVERIFY(keys(db, BillLists::lines(BillKind::Return, QString()), QStringLiteral("SpCode")).isEmpty());
    // Receipts have no line list, so asking for one throws.
    QVERIFY_THROWS_EXCEPTION(SalesError, BillLists::lines(BillKind::Receipt, first));
}

void TstBillLists::openBillPicker()
{
    TestDb t;
    const Database &db = t.db();
    const QDate day(2016, 3, 15);
    // KH001 gets an approved shipment of 500, an approved return of 80, an unapproved shipment and
    // a shipment of 7 fully paid by an approved receipt, and KH002 gets one approved shipment;
    // only the first two should stay open for KH001.
    const QString ship = save(db, BillKind::Shipment, day, true, QStringLiteral("KH001"), {}, QStringLiteral("500"));
    const QString ret = save(db, BillKind::Return, day, true, QStringLiteral("KH001"), {}, QStringLiteral("80"));
    save(db, BillKind::Shipment, day, false, QStringLiteral("KH001"));
    save(db, BillKind::Shipment, day, true, QStringLiteral("KH002"));
    const QString paid = save(db, BillKind::Shipment, day, true, QStringLiteral("KH001"), {}, QStringLiteral("7"));
    ReceiptBill r;
    r.dDate = day;
    r.SKMan = QStringLiteral("李四");
    r.UnitCode = QStringLiteral("KH001");
    r.lines << ReceiptLine{1, paid, BillTypes::ShipmentLineType, Money::fromInt(7), {}};
    const ReceiptStore receipts(db);
    receipts.approve(receipts.saveNew(r, Operator), Operator);

    SqlListModel model(db);
    model.setQuery(BillLists::openBills(QStringLiteral("KH001")));
    // The draft, the other customer's bill and the fully paid bill are left out.
    QCOMPARE(model.rowCount(), 2);
    const int rs = model.findRow(ship), rr = model.findRow(ret);
    QVERIFY(rs >= 0 && rr >= 0);
    QCOMPARE(model.value(rs, QStringLiteral("Unsettled")).value<Money>(), Money::fromInt(500));
    // A return shows as a negative amount, so 80 becomes −80, and with nothing paid its unsettled
    // amount is −80 as well.
    QCOMPARE(model.value(rr, QStringLiteral("BillAmount")).value<Money>(), Money::fromInt(-80));
    QCOMPARE(model.value(rr, QStringLiteral("Unsettled")).value<Money>(), Money::fromInt(-80));
    // The same bills as the store gives the receipt window.
    QStringList fromStore;
    for (const OpenBill &b : receipts.openBills(QStringLiteral("KH001")))
        fromStore << b.BillCode;
    // Both lists are sorted, so only the sets of codes are compared.
    QStringList fromList = keys(db, BillLists::openBills(QStringLiteral("KH001")));
    fromList.sort();
    fromStore.sort();
    QCOMPARE(fromList, fromStore);
}

QTEST_GUILESS_MAIN(TstBillLists)
#include "tst_billlists.moc"

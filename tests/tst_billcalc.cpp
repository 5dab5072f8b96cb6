/*
 * Tests the sales and receipt bill arithmetic and checks. BillCalc::recomputeSales turns a grid's
 * text rows into discounted prices, amounts and totals under number patterns, and
 * BillCalc::recomputeReceipt sums a receipt's rows. BillEntry::checkSales and
 * BillEntry::checkReceipt validate a header together with its rows, and fill bill.lines and the
 * totals only when the whole bill passes. Data-driven cases supply the typed text and the expected
 * strings, and small helpers build the rows, headers and patterns. Money values are compared in
 * units, where 10000 units make one: 1024300 units are 102.43.
 */
#include "bills/billcalc.h"
#include "bills/billmessages.h"

#include <QtTest>

namespace {

// Patterns for price, count and money, in that order, each defaulting to two decimals.
NumberPatterns patterns(const QString &price = QStringLiteral("0.00"), const QString &count = QStringLiteral("0.00"),
                        const QString &money = QStringLiteral("0.00"))
{
    return {price, count, money};
}

// A grid row as typed. The name comes from the code, so a row without a code has no name either.
// The discounted price and the amount start as given, empty by default.
SalesLineText row(int sh, const QString &code, const QString &qty, const QString &price, const QString &jk,
                  const QString &jkPrice = {}, const QString &amount = {})
{
    SalesLineText r;
    r.SH = sh;
    r.SpCode = code;
    r.SpName = code.isEmpty() ? QString() : QStringLiteral("货品") + code;
    r.SpQty = qty;
    r.SpPrice = price;
    r.JK = jk;
    r.JKPrice = jkPrice;
    r.SpMoney = amount;
    return r;
}

// A header with every required field filled, so each check case empties just one of them.
SalesBill header(BillKind kind = BillKind::Shipment)
{
    SalesBill b;
    b.BillType = kind;
    b.BillCode = QStringLiteral("No.20160315-00001");
    b.dDate = QDate(2016, 3, 15);
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = QStringLiteral("KH001");
    b.TheUnit = QStringLiteral("华联超市");
    return b;
}

/** Rows as a window holds them after its recomputation. */
QList<SalesLineText> recomputed(QList<SalesLineText> rows)
{
    BillCalc::recomputeSales(rows, patterns());
    return rows;
}

// The outstanding amount fills two of the row's fields with 0.00 between them, and the last field
// is left empty.
ReceiptLineText receiptRow(int sh, const QString &code, const QString &type, const QString &outstanding,
                           const QString &thisGet)
{
    return {sh, code, type, outstanding, QStringLiteral("0.00"), outstanding, thisGet, QString()};
}

}

// Needed so the Field enum can serve as a QTest data column.
Q_DECLARE_METATYPE(BillProblem::Field)

class TstBillCalc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineRecomputation_data();
    void lineRecomputation();
    void totalsTakeOnlyCompleteRows();
    void salesCheck_data();
    void salesCheck();
    void checkedBillCarriesTheShownValues();
    void openedBillSavesUnchanged_data();
    void openedBillSavesUnchanged();
    void receiptTotal();
    void receiptCheck_data();
    void receiptCheck();
};

void TstBillCalc::lineRecomputation_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("jk");
    QTest::addColumn<QString>("pricePattern");
    QTest::addColumn<QString>("moneyPattern");
    QTest::addColumn<QString>("jkPrice");
    QTest::addColumn<QString>("amount");

    // 12.50 × 0.88 gives the discounted price 11.00, and 11.00 × 3 gives the amount 33.00.
    QTest::newRow("12.50 x 0.88 x 3") << "3" << "12.50" << "0.88" << "0.00" << "0.00" << "11.00" << "33.00";
    // 9.99 × 0.95 = 9.4905, which shows as 9.49, and 9.49 × 7 = 66.43.
    QTest::newRow("9.99 x 0.95 x 7: the rounded price") << "7" << "9.99" << "0.95" << "0.00" << "0.00" << "9.49"
                                                          << "66.43";
    // The amount uses the rounded price: 100 × 9.49 = 949.00, where 100 × 9.4905 would give
    // 949.05.
    QTest::newRow("amount from the shown price, not 9.4905") << "100" << "9.99" << "0.95" << "0.00" << "0.00" << "9.49"
                                                             << "949.00";
    // With a three-decimal price pattern, 9.4905 becomes 9.491, and 9.491 × 7 = 66.437 rounds to
    // 66.44.
    QTest::newRow("price with three decimals") << "7" << "9.99" << "0.95" << "0.000" << "0.00" << "9.491" << "66.44";
    // The money pattern "0." shows whole amounts only, so 33.00 appears as 33.
    QTest::newRow("whole-yuan amounts") << "3" << "12.50" << "0.88" << "0.00" << "0." << "11.00" << "33";
    QTest::newRow("no discount") << "2" << "9.99" << "1" << "0.00" << "0.00" << "9.99" << "19.98";
    // 0.05 × 0.5 = 0.025, which rounds up to 0.03 for both the price and the amount.
    QTest::newRow("half away from zero") << "1" << "0.05" << "0.5" << "0.00" << "0.00" << "0.03" << "0.03";
    QTest::newRow("negative quantity") << "-2" << "10" << "1" << "0.00" << "0.00" << "10.00" << "-20.00";
    // 3 × 0.10 comes out as exactly 0.30, with no binary fraction error.
    QTest::newRow("exact beyond binary") << "3" << "0.10" << "1" << "0.00" << "0.00" << "0.10" << "0.30";
    // An unreadable quantity is taken as 0, so the amount shows 0.00 while the price still shows.
    QTest::newRow("unreadable quantity counts 0") << "1.2.3" << "5" << "1" << "0.00" << "0.00" << "5.00" << "0.00";
    // A billion times a billion is past the limit, so the row shows neither a price nor an amount.
    QTest::newRow("beyond the limit shows nothing") << "1000000000" << "1000000000" << "1" << "0.00" << "0.00" << ""
                                                    << "";
}

void TstBillCalc::lineRecomputation()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, jk);
    QFETCH(QString, pricePattern);
    QFETCH(QString, moneyPattern);
    // JKPrice starts as typed text, which shows that recomputation overwrites it.
    QList<SalesLineText> rows{row(1, QStringLiteral("SP1"), qty, price, jk, QStringLiteral("typed over"))};
    BillCalc::recomputeSales(rows, patterns(pricePattern, QStringLiteral("0.00"), moneyPattern));
    QTEST(rows.first().JKPrice, "jkPrice");
    QTEST(rows.first().SpMoney, "amount");
}

void TstBillCalc::totalsTakeOnlyCompleteRows()
{
    QList<SalesLineText> rows{
        row(1, QStringLiteral("SP1"), QStringLiteral("3"), QStringLiteral("12.50"), QStringLiteral("0.88")),
        row(2, QString(), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
            QStringLiteral("5")), // no product: neither computed nor counted
        row(3, QStringLiteral("SP3"), QStringLiteral("7"), QStringLiteral("9.99"), QStringLiteral("0.95")),
        row(4, QStringLiteral("SP4"), QStringLiteral("2"), QString(), QStringLiteral("1")), // no price yet
        row(5, QStringLiteral("SP5"), QStringLiteral("1.5"), QStringLiteral("2"), QString(), QString(),
            QStringLiteral("3.00")), // discount cleared: keeps its old amount, still counted
    };
    // BillMoney = 33.00 + 66.43 + 3.00 = 102.43 and BillQty = 3 + 7 + 1.5 = 11.50. The quantities
    // of the row without a product (5) and of the unpriced row (2) are left out.
    const BillCalc::SalesTotalsText t = BillCalc::recomputeSales(rows, patterns());
    // The row without a product keeps its typed amount untouched.
    QCOMPARE(rows.at(1).SpMoney, QStringLiteral("5"));
    // The unpriced row's amount is cleared, not kept.
    QCOMPARE(rows.at(3).SpMoney, QString());
    QCOMPARE(t.BillMoney, QStringLiteral("102.43"));
    QCOMPARE(t.YsMoney, t.BillMoney);
    QCOMPARE(t.BillQty, QStringLiteral("11.50"));
    // The totals also carry Money values: 1024300 units are 102.43.
    QCOMPARE(t.values.BillMoney, Money::fromUnits(1024300));
}

void TstBillCalc::salesCheck_data()
{
    using F = BillProblem::Field;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("blank");     // header field emptied
    QTest::addColumn<bool>("logistics");
    QTest::addColumn<QList<SalesLineText>>("rows");
    QTest::addColumn<BillProblem::Field>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");

    // A row that computes to 2 × 10 = 20 with no discount.
    const auto good = [](int sh) {
        return row(sh, QStringLiteral("SP%1").arg(sh), QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("1"));
    };
    const QList<SalesLineText> ok = recomputed({good(1)});
    const int ship = int(BillKind::Shipment), ret = int(BillKind::Return);

    // Header fields are checked first, and each of these cases reports row -1.
    QTest::newRow("code") << ship << "code" << false << ok << F::Code << -1 << BillMessages::EmptyCode;
    QTest::newRow("handler") << ship << "handler" << false << ok << F::Handler << -1 << BillMessages::NoHandler;
    QTest::newRow("customer") << ship << "customer" << false << ok << F::Customer << -1 << BillMessages::NoCustomer;
    QTest::newRow("returning customer") << ret << "customer" << false << ok << F::Customer << -1
                                        << BillMessages::NoReturnCustomer;
    // The carrier is required only when the logistics option is on, and the header leaves WlUnit
    // empty.
    QTest::newRow("carrier with logistics") << ship << "" << true << ok << F::Carrier << -1 << BillMessages::NoCarrier;
    // With no lines and no handler, the handler is reported, so header checks come before line
    // checks.
    QTest::newRow("header order: handler before lines") << ship << "handler" << false << QList<SalesLineText>()
                                                        << F::Handler << -1 << BillMessages::NoHandler;
    // A row without a product is not a line, which leaves the bill with none.
    QTest::newRow("no product line") << ship << "" << false << QList<SalesLineText>{row(1, {}, "1", "1", "1")}
                                     << F::Lines << -1 << BillMessages::SalesLinesIncomplete;

    // Emptying the discounted price after recomputation makes the second row incomplete. The
    // reported row is its list index, 1.
    QList<SalesLineText> noJkPrice = recomputed({good(1), good(2)});
    noJkPrice[1].JKPrice.clear();
    QTest::newRow("discounted price emptied") << ship << "" << false << noJkPrice << F::Lines << 1
                                              << BillMessages::SalesLinesIncomplete;

    // The reported row is the position in the list, 1. The message quotes the row's own number 3,
    // the field's label and the text as typed.
    QList<SalesLineText> badQty = recomputed({good(1), row(3, "SP3", "1.2.3", "10", "1")});
    QTest::newRow("quantity 1.2.3") << ship << "" << false << badQty << F::Lines << 1
                                    << BillMessages::notANumber(3, QStringLiteral("数量"), QStringLiteral("1.2.3"));
    QList<SalesLineText> badPrice = recomputed({row(7, "SP7", "1", "abc", "1")});
    QTest::newRow("price abc") << ship << "" << false << badPrice << F::Lines << 0
                               << BillMessages::notANumber(7, QStringLiteral("单价"), QStringLiteral("abc"));
    QList<SalesLineText> badJk = recomputed({row(2, "SP2", "1", "3", "0.9.5")});
    QTest::newRow("discount 0.9.5") << ship << "" << false << badJk << F::Lines << 0
                                    << BillMessages::notANumber(2, QStringLiteral("折扣"), QStringLiteral("0.9.5"));
    // An amount typed over after recomputation is checked as well.
    QList<SalesLineText> badAmount = recomputed({good(4)});
    badAmount[0].SpMoney = QStringLiteral("1,2,,3");
    QTest::newRow("amount 1,2,,3") << ship << "" << false << badAmount << F::Lines << 0
                                   << BillMessages::notANumber(4, QStringLiteral("金额"), QStringLiteral("1,2,,3"));
    // The amount that recomputation left empty for an oversized product is reported as out of
    // range, not as missing.
    QTest::newRow("amount beyond the limit")
        << ship << "" << false << recomputed({row(5, "SP5", "1000000000", "1000000000", "1")}) << F::Lines << 0
        << BillMessages::outOfRange(5, QStringLiteral("金额"));
    // With two rows numbered 2, the second one, index 1, is reported.
    QTest::newRow("line number twice") << ship << "" << false << recomputed({good(2), good(2)}) << F::Lines << 1
                                       << BillMessages::duplicateLineNumber(2);
}

void TstBillCalc::salesCheck()
{
    QFETCH(int, kind);
    QFETCH(QString, blank);
    QFETCH(bool, logistics);
    QFETCH(QList<SalesLineText>, rows);
    SalesBill bill = header(BillKind(kind));
    if (blank == QLatin1String("code"))
        bill.BillCode = QStringLiteral("  ");
    else if (blank == QLatin1String("handler"))
        bill.SXMan.clear();
    else if (blank == QLatin1String("customer"))
        bill.UnitCode.clear();
    // The copy taken before the check lets the test prove that a failed check adds no lines and
    // changes no totals.
    const SalesBill before = bill;
    // The options' second field switches the carrier requirement on or off; the first stays off.
    const BillProblem p = BillEntry::checkSales(bill, {false, logistics}, rows);
    QVERIFY(!p.ok());
    QTEST(p.field, "field");
    QTEST(p.row, "row");
    QTEST(p.message, "message");
    QVERIFY(bill.lines.isEmpty());
    QCOMPARE(bill.BillMoney, before.BillMoney);
}

void TstBillCalc::checkedBillCarriesTheShownValues()
{
    // The code and the note have spaces around them, and an empty row 4 sits between two real
    // ones.
    QList<SalesLineText> rows{row(3, QStringLiteral(" SP3 "), QStringLiteral("3"), QStringLiteral("12.50"),
                                  QStringLiteral("0.88")),
                              row(4, QString(), {}, {}, {}),
                              row(5, QStringLiteral("SP5"), QStringLiteral("7"), QStringLiteral("9.99"),
                                  QStringLiteral("0.95"))};
    rows[0].SpNote = QStringLiteral(" 加急 ");
    BillCalc::recomputeSales(rows, patterns());
    SalesBill bill = header();
    bill.WlUnit = QStringLiteral("顺丰");
    // All options are on, so a carrier is needed, and it is given.
    const BillProblem p = BillEntry::checkSales(bill, SalesBillOptions::all(), rows);
    QVERIFY2(p.ok(), qPrintable(p.message));
    // The empty row is dropped rather than reported, which leaves two lines.
    QCOMPARE(bill.lines.size(), 2);
    const SalesBillLine &l = bill.lines.first();
    // The line keeps the row's own number 3, and its code and note are trimmed.
    QCOMPARE(l.SH, 3);
    QCOMPARE(l.SpCode, QStringLiteral("SP3"));
    QCOMPARE(l.SpNote, QStringLiteral("加急"));
    // 8800 units are 0.88. Further down, the second line's 664300 units are 66.43.
    QCOMPARE(l.JK, Money::fromUnits(8800));
    QCOMPARE(l.JKPrice, Money::fromInt(11));
    QCOMPARE(l.SpMoney, Money::fromInt(33));
    QCOMPARE(bill.lines.at(1).SpMoney, Money::fromUnits(664300));
    // 994300 units = 33 + 66.43 = 99.43, and BillQty is 3 + 7 = 10.
    QCOMPARE(bill.BillMoney, Money::fromUnits(994300));
    QCOMPARE(bill.YsMoney, bill.BillMoney);
    QCOMPARE(bill.BillQty, Money::fromInt(10));
}

void TstBillCalc::openedBillSavesUnchanged_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("jk");
    QTest::addColumn<QString>("countPattern");
    QTest::addColumn<QString>("shownQty");
    QTest::addColumn<QString>("shownJk");
    QTest::newRow("two decimals") << "3" << "0.88" << "0.00" << "3.00" << "0.88";
    // Under a whole-number pattern, 1.5 still shows as 1.5 and 1 as 1, so nothing is rounded away.
    QTest::newRow("quantity finer than the pattern") << "1.5" << "1" << "0." << "1.5" << "1";
    QTest::newRow("discount finer than the pattern") << "2" << "0.885" << "0.00" << "2.00" << "0.885";
    // A discount is written as a discount, whatever the quantity pattern.
    QTest::newRow("no discount under a decimal pattern") << "2" << "1" << "0.000" << "2.000" << "1";
    // A discount of 0.9 shows as written, not padded to the count pattern's three decimals.
    QTest::newRow("discount coarser than the pattern") << "2" << "0.9" << "0.000" << "2.000" << "0.9";
}

void TstBillCalc::openedBillSavesUnchanged()
{
    // Showing a stored line and checking it again must give the same values:
    // a pattern with fewer decimals must not round the stored quantity or discount.
    QFETCH(QString, qty);
    QFETCH(QString, jk);
    QFETCH(QString, countPattern);
    const NumberPatterns p = patterns(QStringLiteral("0.00"), countPattern, QStringLiteral("0.00"));
    SalesBillLine stored;
    stored.SH = 1;
    stored.SpCode = QStringLiteral("SP1");
    stored.SpName = QStringLiteral("货品");
    stored.SpQty = *Money::parse(qty);
    stored.SpPrice = *Money::parse(QStringLiteral("10"));
    stored.JK = *Money::parse(jk);
    // The stored line is built as a save would leave it, with its amounts from lineAmounts under
    // the same patterns.
    const auto a = BillCalc::lineAmounts(stored.SpQty, stored.SpPrice, stored.JK, p);
    QVERIFY(a);
    stored.JKPrice = a->JKPrice;
    stored.SpMoney = a->SpMoney;

    // The line is shown as a grid row, recomputed and checked again. The rebuilt line must equal
    // the stored one field for field.
    QList<SalesLineText> rows{SalesLineText::fromLine(stored, p)};
    QTEST(rows.first().SpQty, "shownQty");
    QTEST(rows.first().JK, "shownJk");
    BillCalc::recomputeSales(rows, p);
    SalesBill bill = header();
    // Empty options mean no logistics, so no carrier is needed.
    QVERIFY(BillEntry::checkSales(bill, {}, rows).ok());
    QCOMPARE(bill.lines.first(), stored);
}

void TstBillCalc::receiptTotal()
{
    const QList<ReceiptLineText> rows{
        receiptRow(1, QStringLiteral("No.1"), BillTypes::ShipmentLineType, QStringLiteral("300.00"), QStringLiteral("300")),
        receiptRow(2, QStringLiteral("TH.1"), BillTypes::ReturnLineType, QStringLiteral("-80.00"), QStringLiteral("-80")),
        receiptRow(3, QStringLiteral("No.2"), BillTypes::ShipmentLineType, QStringLiteral("5"), QStringLiteral("x")),
        receiptRow(4, QStringLiteral("No.3"), BillTypes::ShipmentLineType, QString(), QStringLiteral("1000")),
    };
    // Rows 3 and 4 are left out of the total: one has the unreadable amount x, the other no
    // outstanding amount. That leaves 300 + (-80) = 220.
    const BillCalc::ReceiptTotalText t = BillCalc::recomputeReceipt(rows, patterns());
    QCOMPARE(t.GetedMoney, QStringLiteral("220.00"));
    QCOMPARE(t.value, Money::fromInt(220));
}

void TstBillCalc::receiptCheck_data()
{
    using F = BillProblem::Field;
    QTest::addColumn<bool>("partner");
    QTest::addColumn<QList<ReceiptLineText>>("rows");
    QTest::addColumn<BillProblem::Field>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");
    // A complete shipment row, and one with no outstanding amount that makes the grid incomplete.
    const ReceiptLineText ok = receiptRow(1, "No.20160315-00001", BillTypes::ShipmentLineType, "300.00", "300.00");
    ReceiptLineText incomplete = receiptRow(2, "No.20160315-00002", BillTypes::ShipmentLineType, "", "10");

    // Without a partner, the customer is reported before any line.
    QTest::newRow("partner") << false << QList<ReceiptLineText>{ok} << F::Customer << -1
                             << BillMessages::NoReceiptCustomer;
    // An empty grid counts as incomplete.
    QTest::newRow("no line") << true << QList<ReceiptLineText>{} << F::Lines << -1 << BillMessages::ReceiptLinesIncomplete;
    QTest::newRow("incomplete") << true << QList<ReceiptLineText>{ok, incomplete} << F::Lines << 1
                                << BillMessages::ReceiptLinesIncomplete;
    // The reported row is index 1, and the message uses the row's own number 6 with the
    // receipt-amount label.
    QTest::newRow("amount 1.2.3")
        << true << QList<ReceiptLineText>{ok, receiptRow(6, "TH.20160315-00001", BillTypes::ReturnLineType, "-80", "1.2.3")}
        << F::Lines << 1 << BillMessages::notANumber(6, QStringLiteral("收款金额"), QStringLiteral("1.2.3"));
    // When the same shipment bill appears twice, the second row is reported by its bill code.
    QTest::newRow("same bill twice")
        << true << QList<ReceiptLineText>{ok, receiptRow(2, "No.20160315-00001", BillTypes::ShipmentLineType, "1", "1")}
        << F::Lines << 1 << BillMessages::duplicateReceiptBill(QStringLiteral("No.20160315-00001"));
    // A line type other than the shipment and return types is refused, with the row's number and
    // the type text.
    QTest::newRow("unknown type")
        << true << QList<ReceiptLineText>{receiptRow(4, "No.20160315-00001", QStringLiteral("采购单"), "1", "1")}
        << F::Lines << 0 << BillMessages::badReceiptLineType(4, QStringLiteral("采购单"));
}

void TstBillCalc::receiptCheck()
{
    QFETCH(bool, partner);
    QFETCH(QList<ReceiptLineText>, rows);
    ReceiptBill bill;
    bill.BillCode = QStringLiteral("SK.20160315-00001");
    bill.dDate = QDate(2016, 3, 15);
    bill.SKMan = QStringLiteral("李四");
    // The partner text is a code and a name joined by ')'.
    if (partner)
        bill.setPartner(QStringLiteral("KH001)华联超市"));
    const BillProblem p = BillEntry::checkReceipt(bill, rows);
    QTEST(p.field, "field");
    QTEST(p.row, "row");
    QTEST(p.message, "message");
    // A failing check leaves the lines empty.
    QVERIFY(bill.lines.isEmpty());

    // The same bill with a sound grid passes, its total the lines' sum.
    ReceiptBill good = bill;
    // Setting the partner again also covers the case that had none. The two lines of 300.00 and
    // -80.00 then pass with a total of 220, and the partner text splits at ')' into UnitCode and
    // TheUnit.
    good.setPartner(QStringLiteral("KH001)华联超市"));
    QVERIFY(BillEntry::checkReceipt(
                good, {receiptRow(1, "No.20160315-00001", BillTypes::ShipmentLineType, "300.00", "300.00"),
                       receiptRow(2, "TH.20160315-00001", BillTypes::ReturnLineType, "-80.00", "-80.00")})
                .ok());
    QCOMPARE(good.UnitCode, QStringLiteral("KH001"));
    QCOMPARE(good.TheUnit, QStringLiteral("华联超市"));
    QCOMPARE(good.GetedMoney, Money::fromInt(220));
}

QTEST_GUILESS_MAIN(TstBillCalc)
#include "tst_billcalc.moc"

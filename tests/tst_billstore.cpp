/*
 * Tests the sales bill and receipt stores, each test against its own fresh test database. Sales
 * bills (shipments and returns) are saved, reloaded, edited, approved, unapproved and deleted.
 * Receipts pay approved bills, and a bill's received money and settled flag move only when a
 * receipt is approved or unapproved. The helpers at the top build fully filled drafts, so each
 * test changes only the field it is about. Bill state is read back through raw SQL on SXCH rather
 * than through the store. Refusals are caught as SalesError messages by thrown, then the tables
 * are checked to show nothing was written.
 */
#include "bills/billcalc.h"
#include "bills/billwindowsupport.h"
#include "data/billcodes.h"
#include "masterdata/productstore.h"
#include "bills/billmessages.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "bills/accountcheck.h"
#include "data/schema.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QScopeGuard>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// These names fill the operator and approval columns. Tests compare the stored names to tell who
// saved a bill from who approved or unapproved it.
const QString Operator = QStringLiteral("超级管理员");
const QString Approver = QStringLiteral("审核员");

// The discounted price and amount come from BillCalc with default number patterns, so the store's
// own arithmetic check accepts the line. Qty 3, price 12.50, discount 0.88 gives JKPrice 11 and
// SpMoney 33. Qty 7, price 9.99, discount 0.95 gives 9.49 and 66.43. Each parse is dereferenced
// without a check, so qty, price and jk must be valid decimal text.
SalesBillLine line(int sh, const QString &code, const QString &qty, const QString &price, const QString &jk = QStringLiteral("1"))
{
    SalesBillLine l;
    l.SH = sh;
    l.SpCode = code;
    l.SpName = QStringLiteral("货品") + code;
    l.SpKg = QStringLiteral("500g");
    l.SpDW = QStringLiteral("袋");
    l.SpQty = *Money::parse(qty);
    l.SpPrice = *Money::parse(price);
    l.JK = *Money::parse(jk);
    const auto a = BillCalc::lineAmounts(l.SpQty, l.SpPrice, l.JK, NumberPatterns{});
    l.JKPrice = a->JKPrice;
    l.SpMoney = a->SpMoney;
    // The note carries the line number, so a line swapped or renumbered on reload shows up when
    // whole line lists are compared.
    l.SpNote = QStringLiteral("备注%1").arg(sh);
    return l;
}

// Every header column is filled, including contact, carrier, freight and invoice. A test can then
// see which columns the store writes or drops under the options it is given.
SalesBill bill(BillKind kind, QList<SalesBillLine> lines, const QString &customer = QStringLiteral("KH001"))
{
    SalesBill b;
    b.BillType = kind;
    b.dDate = QDate(2016, 3, 15);
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = customer;
    b.TheUnit = QStringLiteral("华联超市");
    b.UnitAddr = QStringLiteral("上海市南京路1号");
    b.UnitMan = QStringLiteral("王五");
    b.UnitPhone = QStringLiteral("13800000000");
    b.DBillCode = QStringLiteral("PO-1");
    b.MoneyType = QStringLiteral("现金");
    b.ShType = QStringLiteral("送货");
    b.WlUnit = QStringLiteral("顺丰");
    b.WLMan = QStringLiteral("赵六");
    b.WLPhone = QStringLiteral("95338");
    b.WLBillCode = QStringLiteral("SF123");
    b.WLMoney = Money::fromInt(12);
    b.FpCode = QStringLiteral("FP0001");
    b.SxNote = QStringLiteral("摘要");
    // A discount of 5 is expected back on shipments but as zero on returns.
    b.YhMoney = Money::fromInt(5);
    b.lines = std::move(lines);
    return b;
}

/** An approved bill of one line worth `amount`. */
QString approvedBill(const Database &db, BillKind kind, const QString &amount, const QString &customer = QStringLiteral("KH001"))
{
    const SalesBillStore store(db, kind);
    // The bill is saved with all options and approved straight away, so receipts can pay it. No
    // date is passed, so its code carries the current day.
    const QString code = store.saveNew(bill(kind, {line(1, QStringLiteral("SP1"), QStringLiteral("1"), amount)}, customer),
                                       SalesBillOptions::all(), Operator);
    store.approve(code, Approver);
    return code;
}

ReceiptBill receipt(const QList<QPair<QString, QString>> &paid, const QString &customer = QStringLiteral("KH001"))
{
    ReceiptBill r;
    r.dDate = QDate(2016, 3, 20);
    r.SKMan = QStringLiteral("李四");
    r.UnitCode = customer;
    r.TheUnit = QStringLiteral("华联超市");
    r.SKNote = QStringLiteral("收款");
    // Lines are numbered 1, 2, … in the order given. Each line type is taken from the prefix of
    // the paid bill's code, so every code must carry a known kind prefix or the dereference fails.
    int sh = 0;
    for (const auto &[code, amount] : paid) {
        ReceiptLine l;
        l.SH = ++sh;
        l.BusBillCode = code;
        l.BillType = BillTypes::receiptLineType(*BillTypes::kindOfCode(code));
        l.ThisGet = *Money::parse(amount);
        l.GetNote = QStringLiteral("第%1笔").arg(sh);
        r.lines << l;
    }
    return r;
}

// Raw column values of one SXCH row, read independently of the stores.
struct BillState
{
    Money geted;
    bool over;
    bool approved;
};

BillState state(const Database &db, const QString &code)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT GetedMoney, IsOver, IsSH FROM SXCH WHERE BillCode = :c"),
                         {{QStringLiteral("c"), code}});
    // A missing row yields a received amount of -999999, which no test expects. A comparison
    // against a real amount then fails rather than passing on zero.
    if (!q.next())
        return {Money::fromInt(-999999), false, false};
    return {Money::fromDb(q.value(0)), q.value(1).toBool(), q.value(2).toBool()};
}

Money geted(const Database &db, const QString &code)
{
    return state(db, code).geted;
}

int count(const Database &db, const QString &sql, const QString &code)
{
    // Runs the query with its single :c parameter bound to the code and returns the first value as
    // an int.
    return db.scalar(sql, {{QStringLiteral("c"), code}}).toInt();
}

// A SalesError becomes its message and a normal return becomes a fixed text, so expected refusals
// and expected successes are both checked with QCOMPARE. Any other exception propagates out of the
// test.
QString thrown(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SalesError &e) {
        return e.message();
    }
    return QStringLiteral("(nothing thrown)");
}

/** The account set's own verification, without the problems a test means to cause. */
QStringList moneyProblems(const Database &db)
{
    QStringList out;
    // A problem is kept only if its text contains one of three phrases. Other problems a test
    // causes on purpose, such as rows deleted by hand, are ignored.
    for (const QString &p : checkAccountSet(db))
        if (p.contains(QStringLiteral("已收金额")) || p.contains(QStringLiteral("结算状态")) || p.contains(QStringLiteral("收款单")))
            out << p;
    return out;
}

}

class TstBillStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt runs init before every test function, so the check repeats per test and per data row.
    void init() { SL_REQUIRE_ENGINE(); }
    void salesBillFlow_data();
    void salesBillFlow();
    void optionsDecideContactAndCarrier();
    void sixtyLinesKept();
    void codesDrawnAtSaving();
    void settledAndInvoicedFlags();
    void refusedSaveLeavesNothing_data();
    void refusedSaveLeavesNothing();
    void kindsStayApart();

    void receiptFlow();
    void pickingAndOverReceipt();
    void approvalAppliesSignedLines();
    void unapproveRefusedWhileReceiptNamesBill();
    void doubleApprovalAppliesOnce();
    void missingBillFailsAndChangesNothing();
    void receiptPaysOnlyApprovedBills();

    void receiptPaysOnlyItsCustomersBills();
    void lineArithmeticIsChecked_data();
    void lineArithmeticIsChecked();
    void totalsBeyondTheLimitAreRefused();
    void billsKeepTheirLines();
    void datesOutsideTheCalendar_data();
    void datesOutsideTheCalendar();
    void fullDayOfCodesIsReported_data();
    void fullDayOfCodesIsReported();
    void productDeletionWaitsForABillBeingSaved();
};

void TstBillStore::salesBillFlow_data()
{
    // The kind travels as an int column and is cast back to BillKind in the test.
    QTest::addColumn<int>("kind");
    QTest::newRow("shipment") << int(BillKind::Shipment);
    QTest::newRow("return") << int(BillKind::Return);
}

void TstBillStore::salesBillFlow()
{
    QFETCH(int, kind);
    const BillKind k = BillKind(kind);
    TestDb t;
    const Database &db = t.db();
    const SalesBillStore store(db, k);

    // Save: the code is drawn now, the totals come from the lines.
    SalesBill draft = bill(k, {line(1, QStringLiteral("SP1"), QStringLiteral("3"), QStringLiteral("12.50"), QStringLiteral("0.88")),
                               line(2, QStringLiteral("SP2"), QStringLiteral("7"), QStringLiteral("9.99"), QStringLiteral("0.95"))});
    // The code shown in the window is ignored: saveNew draws a fresh one from the kind prefix, the
    // given day and a five-digit counter, so the first bill of the day ends in 00001.
    draft.BillCode = QStringLiteral("whatever the window showed");
    draft.BillMoney = Money::fromInt(1); // stale totals from the window are not trusted
    // The received amount from the draft is ignored as well; the reloaded bill shows zero.
    draft.GetedMoney = Money::fromInt(50);
    const QString code = store.saveNew(draft, SalesBillOptions::all(), Operator, QDate(2016, 3, 15));
    QCOMPARE(code, BillTypes::prefix(k) + QStringLiteral("20160315-00001"));

    // Reopen: every column as written.
    std::optional<SalesBill> b = store.load(code);
    QVERIFY(b);
    QCOMPARE(b->BillType, k);
    QCOMPARE(b->dDate, QDate(2016, 3, 15));
    QCOMPARE(b->SXMan, QStringLiteral("张三"));
    QCOMPARE(b->partnerText(), QStringLiteral("KH001)华联超市"));
    QCOMPARE(b->UnitAddr, QStringLiteral("上海市南京路1号"));
    QCOMPARE(b->WLBillCode, QStringLiteral("SF123"));
    QCOMPARE(b->WLMoney, Money::fromInt(12));
    QCOMPARE(b->MoneyType, QStringLiteral("现金"));
    // BillQty is 3 + 7 = 10. BillMoney is 33 + 66.43 = 99.43, which is 994300 units of one
    // ten-thousandth.
    QCOMPARE(b->BillQty, Money::fromInt(10));
    QCOMPARE(b->BillMoney, Money::fromUnits(994300));
    QCOMPARE(b->YsMoney, b->BillMoney);
    QCOMPARE(b->GetedMoney, Money());
    // For a return the discount from the draft comes back as zero.
    QCOMPARE(b->YhMoney, k == BillKind::Return ? Money() : Money::fromInt(5));
    QVERIFY(!b->IsOver);
    QVERIFY(!b->IsSH);
    // The invoice flag follows the non-empty FpCode of the draft.
    QVERIFY(b->IsFp);
    QCOMPARE(b->OperMan, Operator);
    QVERIFY(b->InputDate.isValid());
    QCOMPARE(b->lines, draft.lines);

    // Edit: lines replaced, totals follow them, the creation time stays.
    SalesBill edited = *b;
    edited.lines.removeFirst();
    edited.lines.first().SpQty = Money::fromInt(2);
    edited.lines.first().SpMoney = Money::fromUnits(189800);
    edited.lines << line(5, QStringLiteral("SP5"), QStringLiteral("1"), QStringLiteral("0.30"));
    edited.SxNote = QStringLiteral("改过");
    edited.FpCode.clear();
    store.saveEdit(edited, SalesBillOptions::all(), QStringLiteral("另一人"));
    b = store.load(code);
    QCOMPARE(b->lines, edited.lines);
    QCOMPARE(b->BillMoney, Money::fromUnits(192800));
    QCOMPARE(b->BillQty, Money::fromInt(3));
    QCOMPARE(b->SxNote, QStringLiteral("改过"));
    QVERIFY(!b->IsFp);
    QCOMPARE(b->OperMan, QStringLiteral("另一人"));
    // A different operator edits the bill. OperMan follows that operator, while InputDate keeps
    // the value loaded with the bill.
    QCOMPARE(b->InputDate, edited.InputDate);
    QVERIFY(b->LastDate.isValid());

    // Approve: no more edits or deletion; a second approval is refused.
    store.approve(code, Approver);
    b = store.load(code);
    QVERIFY(b->IsSH);
    QCOMPARE(b->SHMan, Approver);
    // The edit is refused for the approved state, even with empty options.
    QCOMPARE(thrown([&] { store.saveEdit(edited, {}, Operator); }), BillMessages::ApprovedCannotEdit);
    QCOMPARE(thrown([&] { store.remove(code); }), BillMessages::ApprovedCannotDelete);
    QCOMPARE(thrown([&] { store.approve(code, Approver); }), BillMessages::AlreadyApproved);
    // The refused edit left the stored lines as they were before approval.
    QCOMPARE(store.load(code)->lines, edited.lines);

    // Unapprove, then delete with the lines.
    store.unapprove(code, QStringLiteral("去审人"));
    QVERIFY(!store.load(code)->IsSH);
    // Unapproving overwrites SHMan with the person who unapproved.
    QCOMPARE(store.load(code)->SHMan, QStringLiteral("去审人"));
    QCOMPARE(thrown([&] { store.unapprove(code, Approver); }), BillMessages::AlreadyUnapproved);
    store.remove(code);
    QVERIFY(!store.load(code));
    QVERIFY(!store.exists(code));
    // Deletion also leaves no rows for this code in the line table SXCH_2.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM SXCH_2 WHERE BillCode = :c"), code), 0);
    QCOMPARE(thrown([&] { store.approve(code, Approver); }), BillMessages::NotFound);
    QCOMPARE(thrown([&] { store.remove(code); }), BillMessages::NotFound);
    QVERIFY(checkAccountSet(db).isEmpty());
}

void TstBillStore::optionsDecideContactAndCarrier()
{
    TestDb t;
    const SalesBillStore store(t.db(), BillKind::Shipment);
    // With empty options, the address, carrier and freight of the draft are not stored, and they
    // load back empty.
    const QString code = store.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator);
    SalesBill b = *store.load(code);
    QCOMPARE(b.UnitAddr, QString());
    QCOMPARE(b.WlUnit, QString());
    QCOMPARE(b.WLMoney, Money());

    // With the options on the columns are written; with them off an edit leaves them as stored.
    SalesBill full = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    full.BillCode = code;
    store.saveEdit(full, SalesBillOptions::all(), Operator);
    full.UnitAddr = QStringLiteral("新地址");
    full.WlUnit = QStringLiteral("新承运");
    // The second edit has options off, so the new address and carrier are not written, and the
    // values from the first edit stay.
    store.saveEdit(full, {}, Operator);
    b = *store.load(code);
    QCOMPARE(b.UnitAddr, QStringLiteral("上海市南京路1号"));
    QCOMPARE(b.WlUnit, QStringLiteral("顺丰"));
    QCOMPARE(b.WLMoney, Money::fromInt(12));
}

void TstBillStore::sixtyLinesKept()
{
    TestDb t;
    const SalesBillStore store(t.db(), BillKind::Shipment);
    QList<SalesBillLine> lines;
    // Line numbers are 2, 4, …, 120, so the store must keep the given numbers rather than renumber
    // them. Qty sums to 1830, and the money to 1830 × 1.10 = 2013 (20130000 units).
    for (int sh = 1; sh <= 60; ++sh)
        lines << line(sh * 2, QStringLiteral("SP%1").arg(sh), QString::number(sh), QStringLiteral("1.10"));
    const QString code = store.saveNew(bill(BillKind::Shipment, lines), {}, Operator);
    SalesBill b = *store.load(code);
    QCOMPARE(b.lines.size(), 60);
    QCOMPARE(b.lines, lines);
    QCOMPARE(b.BillQty, Money::fromInt(1830));
    QCOMPARE(b.BillMoney, Money::fromUnits(20130000));

    // The odd number 121 after 120 checks that an edit appends to a long bill without renumbering.
    b.lines << line(121, QStringLiteral("SP61"), QStringLiteral("1"), QStringLiteral("1"));
    store.saveEdit(b, {}, Operator);
    QCOMPARE(store.load(code)->lines, b.lines);
    QVERIFY(checkAccountSet(t.db()).isEmpty());
}

void TstBillStore::codesDrawnAtSaving()
{
    TestDb t;
    const SalesBillStore shipments(t.db(), BillKind::Shipment);
    const SalesBillStore returns(t.db(), BillKind::Return);
    const QDate day(2016, 3, 15);
    // A preview takes no number: the next save on that day still receives the previewed code.
    const QString shown = shipments.previewCode(day);
    QCOMPARE(shown, QStringLiteral("No.20160315-00001"));
    // Another window saved first: this bill gets the next free code.
    const QString first = shipments.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator, day);
    const QString second = shipments.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator, day);
    QCOMPARE(first, shown);
    QCOMPARE(second, QStringLiteral("No.20160315-00002"));
    // Returns count separately under their own prefix, so their first code of the day also ends in
    // 00001.
    QCOMPARE(returns.saveNew(bill(BillKind::Return, {line(1, "SP1", "1", "1")}), {}, Operator, day),
             QStringLiteral("TH.20160315-00001"));
    // Without a date the code is drawn for the current day.
    QVERIFY(shipments.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator)
                .startsWith(QStringLiteral("No.") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));

    // Bulk saves inside one transaction continue the day's numbers.
    const auto bulk = [&] {
        Transaction tx(t.db());
        const QString code = shipments.saveNew(tx, bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator, day);
        tx.commit();
        return code;
    };
    QCOMPARE(bulk(), QStringLiteral("No.20160315-00003"));
    QCOMPARE(bulk(), QStringLiteral("No.20160315-00004"));
    // Another client took the next number meanwhile: drawn again above it, the run goes on from there.
    shipments.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator, day);
    QCOMPARE(bulk(), QStringLiteral("No.20160315-00006"));
    QCOMPARE(bulk(), QStringLiteral("No.20160315-00007"));
    // Nine one-line bills were saved in this test, two of them on other counters, so SXCH_2 holds
    // nine rows.
    QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH_2")).toInt(), 9);
}

void TstBillStore::settledAndInvoicedFlags()
{
    TestDb t;
    const SalesBillStore store(t.db(), BillKind::Shipment);
    // Price 0 makes the total 0, so the bill is stored as settled at once. A blank FpCode counts
    // as no invoice.
    SalesBill zero = bill(BillKind::Shipment, {line(1, "SP1", "2", "0")});
    zero.FpCode = QStringLiteral("  ");
    const QString code = store.saveNew(zero, {}, Operator);
    const SalesBill b = *store.load(code);
    QVERIFY(b.IsOver);
    QVERIFY(!b.IsFp);
    QVERIFY(checkAccountSet(t.db()).isEmpty());
}

void TstBillStore::refusedSaveLeavesNothing_data()
{
    // Each row is a draft that the store must refuse, together with the exact message expected.
    QTest::addColumn<SalesBill>("draft");
    QTest::addColumn<QString>("message");
    SalesBill noLines = bill(BillKind::Shipment, {});
    QTest::newRow("no lines") << noLines << BillMessages::SalesLinesIncomplete;
    SalesBill noHandler = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    noHandler.SXMan = QStringLiteral(" ");
    QTest::newRow("no handler") << noHandler << BillMessages::NoHandler;
    SalesBill twice = bill(BillKind::Shipment, {line(1, "SP1", "1", "1"), line(1, "SP2", "1", "1")});
    QTest::newRow("line number twice") << twice << BillMessages::duplicateLineNumber(1);
    SalesBill longInvoice = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    // This is 51 characters, one over the 50 named in the message.
    longInvoice.FpCode = QString(51, u'发');
    QTest::newRow("invoice number too long") << longInvoice << QStringLiteral("发票号码太长，最多50个字。");
    // A NUL cut the statement short on the server and stood in SQLite's copy alone: refused alike.
    SalesBill nulNote = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    nulNote.SxNote = QStringLiteral("备注") + QChar(0) + QStringLiteral("后半");
    QTest::newRow("NUL in the note") << nulNote << QStringLiteral("摘要说明含有空字符（\\0），不能保存，请删除后再试。");
    SalesBill nulLine = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    nulLine.lines[0].SpName = QStringLiteral("货") + QChar(0);
    QTest::newRow("NUL in a line's product name")
        << nulLine << QStringLiteral("第1行的货品名称含有空字符（\\0），不能保存，请删除后再试。");
    SalesBill noDate = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    // A default QDate is invalid.
    noDate.dDate = QDate();
    QTest::newRow("no date") << noDate << BillMessages::InvalidDate;
}

void TstBillStore::refusedSaveLeavesNothing()
{
    QFETCH(SalesBill, draft);
    TestDb t;
    const SalesBillStore store(t.db(), BillKind::Shipment);
    // After the refusal both the header and the line tables are empty, so nothing was left half
    // written.
    QTEST(thrown([&] { store.saveNew(draft, SalesBillOptions::all(), Operator); }), "message");
    QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH_2")).toInt(), 0);
}

void TstBillStore::kindsStayApart()
{
    TestDb t;
    const SalesBillStore shipments(t.db(), BillKind::Shipment);
    const SalesBillStore returns(t.db(), BillKind::Return);
    // Each store is bound to one kind. The return store treats a shipment code as missing for
    // load, approve and remove.
    const QString code = shipments.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator);
    QVERIFY(!returns.load(code));
    QCOMPARE(thrown([&] { returns.approve(code, Approver); }), BillMessages::NotFound);
    QCOMPARE(thrown([&] { returns.remove(code); }), BillMessages::NotFound);
    QVERIFY(shipments.exists(code));
    // Receipts are not a sales bill kind, so this constructor throws.
    QVERIFY_THROWS_EXCEPTION(SalesError, SalesBillStore(t.db(), BillKind::Receipt));
}

void TstBillStore::receiptFlow()
{
    TestDb t;
    const Database &db = t.db();
    const QString a = approvedBill(db, BillKind::Shipment, QStringLiteral("500"));
    const QString b = approvedBill(db, BillKind::Shipment, QStringLiteral("70"));
    const ReceiptStore store(db);

    // Receipt codes use their own SK prefix and counter.
    const QString code = store.saveNew(receipt({{a, QStringLiteral("300")}}), Operator, QDate(2016, 3, 20));
    QCOMPARE(code, QStringLiteral("SK.20160320-00001"));
    ReceiptBill r = *store.load(code);
    QCOMPARE(r.GetedMoney, Money::fromInt(300));
    QCOMPARE(r.SKMan, QStringLiteral("李四"));
    QCOMPARE(r.lines.size(), 1);
    QCOMPARE(r.lines.first().BillType, BillTypes::ShipmentLineType);
    QVERIFY(r.lines.first().billFound);
    // Outstanding is 500, so the receipt's own unapproved 300 is not counted as received.
    QCOMPARE(r.lines.first().Outstanding(), Money::fromInt(500));
    // Saving a receipt leaves the paid bill's received money unchanged.
    QCOMPARE(geted(db, a), Money()); // saving changes nothing outside the receipt

    // The copied line is numbered 1 by receipt(), so it is renumbered 2 to avoid a duplicate.
    r.lines << receipt({{b, QStringLiteral("70")}}).lines.first();
    r.lines.last().SH = 2;
    store.saveEdit(r, Operator);
    // The receipt total follows its lines: 300 + 70 = 370.
    QCOMPARE(store.load(code)->GetedMoney, Money::fromInt(370));
    QCOMPARE(store.load(code)->lines.size(), 2);

    // Approval applies each line. Bill a has 300 of 500, so it stays open; bill b is paid in full
    // and is marked settled.
    store.approve(code, Approver);
    QCOMPARE(geted(db, a), Money::fromInt(300));
    QCOMPARE(geted(db, b), Money::fromInt(70));
    QVERIFY(!state(db, a).over);
    QVERIFY(state(db, b).over);
    QCOMPARE(thrown([&] { store.saveEdit(r, Operator); }), BillMessages::ApprovedCannotEdit);
    QCOMPARE(thrown([&] { store.remove(code); }), BillMessages::ApprovedReceiptCannotDelete);
    QVERIFY(moneyProblems(db).isEmpty());

    // Unapproving takes both amounts back and reopens b, so the draft receipt can then be removed.
    store.unapprove(code, Approver);
    QCOMPARE(geted(db, a), Money());
    QCOMPARE(geted(db, b), Money());
    QVERIFY(!state(db, b).over);
    store.remove(code);
    QVERIFY(!store.load(code));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM SXSK_2 WHERE BillCode = :c"), code), 0);
    QVERIFY(checkAccountSet(db).isEmpty());
}

void TstBillStore::pickingAndOverReceipt()
{
    TestDb t;
    const Database &db = t.db();
    const ReceiptStore store(db);
    const QString ship = approvedBill(db, BillKind::Shipment, QStringLiteral("500"));
    const QString ret = approvedBill(db, BillKind::Return, QStringLiteral("80"));
    // This shipment is never approved, so it must not appear among the open bills below.
    const QString draft = SalesBillStore(db, BillKind::Shipment)
                              .saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "9")}), {}, Operator);
    // This bill belongs to KH002, so it is left out of KH001's list.
    approvedBill(db, BillKind::Shipment, QStringLiteral("40"), QStringLiteral("KH002"));
    store.approve(store.saveNew(receipt({{ship, QStringLiteral("200")}}), Operator), Approver);

    // 500 billed, 200 received: the line shows 500, 200, 300 and takes 300.
    const std::optional<ReceiptLine> s = store.lineForBill(ship);
    QVERIFY(s);
    QCOMPARE(s->BillType, BillTypes::ShipmentLineType);
    QCOMPARE(s->Receivable, Money::fromInt(500));
    QCOMPARE(s->Received, Money::fromInt(200));
    QCOMPARE(s->Outstanding(), Money::fromInt(300));
    // The proposed payment is the whole outstanding amount: 500 − 200 = 300.
    QCOMPARE(s->ThisGet, Money::fromInt(300));
    // A return of 80: -80, 0, -80.
    const std::optional<ReceiptLine> r = store.lineForBill(ret);
    QCOMPARE(r->BillType, BillTypes::ReturnLineType);
    // A return is proposed with negative signs: receivable −80, and this payment −80.
    QCOMPARE(r->Receivable, Money::fromInt(-80));
    QCOMPARE(r->Received, Money());
    QCOMPARE(r->ThisGet, Money::fromInt(-80));
    // A code with an unknown prefix and a well-formed code with no bill both yield no line.
    QVERIFY(!store.lineForBill(QStringLiteral("XX.20160315-00001")));
    QVERIFY(!store.lineForBill(QStringLiteral("No.20000101-00001")));

    // The picker lists the customer's approved open bills, returns negated.
    QList<OpenBill> open = store.openBills(QStringLiteral("KH001"));
    QCOMPARE(open.size(), 2);
    QCOMPARE(open.at(0).BillCode, ship);
    QCOMPARE(open.at(0).NoGet(), Money::fromInt(300));
    QCOMPARE(open.at(1).BillCode, ret);
    QCOMPARE(open.at(1).BillMoney, Money::fromInt(-80));
    QVERIFY(std::none_of(open.cbegin(), open.cend(), [&](const OpenBill &b) { return b.BillCode == draft; }));

    // Receiving the rest settles both; they leave the list.
    ReceiptBill pay = receipt({{ship, QStringLiteral("300")}, {ret, QStringLiteral("-80")}});
    const QString code = store.saveNew(pay, Operator);
    // The receipt total adds signed lines: 300 + (−80) = 220.
    QCOMPARE(store.load(code)->GetedMoney, Money::fromInt(220));
    store.approve(code, Approver);
    QCOMPARE(geted(db, ship), Money::fromInt(500));
    // On the return the received amount is stored positive: 80 refunded.
    QCOMPARE(geted(db, ret), Money::fromInt(80));
    QVERIFY(state(db, ship).over);
    QVERIFY(state(db, ret).over);
    QVERIFY(store.openBills(QStringLiteral("KH001")).isEmpty());

    // Receiving more than is open is accepted; the bill comes back with a negative open amount.
    store.approve(store.saveNew(receipt({{ship, QStringLiteral("100")}}), Operator), Approver);
    QCOMPARE(geted(db, ship), Money::fromInt(600));
    open = store.openBills(QStringLiteral("KH001"));
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().NoGet(), Money::fromInt(-100));
    QVERIFY(checkAccountSet(db).isEmpty());
}

void TstBillStore::approvalAppliesSignedLines()
{
    TestDb t;
    const Database &db = t.db();
    const ReceiptStore store(db);
    const QString ship = approvedBill(db, BillKind::Shipment, QStringLiteral("250"));
    const QString ret = approvedBill(db, BillKind::Return, QStringLiteral("45"));
    // The lines are signed: the total is 100 + (−30) = 70.
    const QString code = store.saveNew(receipt({{ship, QStringLiteral("100")}, {ret, QStringLiteral("-30")}}), Operator);
    QCOMPARE(store.load(code)->GetedMoney, Money::fromInt(70));

    store.approve(code, Approver);
    QCOMPARE(geted(db, ship), Money::fromInt(100));
    QCOMPARE(geted(db, ret), Money::fromInt(30)); // the refund grew by 30
    QVERIFY(!state(db, ret).over);
    QVERIFY(moneyProblems(db).isEmpty());

    store.unapprove(code, Approver);
    QCOMPARE(geted(db, ship), Money());
    QCOMPARE(geted(db, ret), Money());
    QVERIFY(!store.load(code)->IsSH);
    QVERIFY(checkAccountSet(db).isEmpty());
    // A second unapprove is refused, and the amounts stay where the first one left them.
    QCOMPARE(thrown([&] { store.unapprove(code, Approver); }), BillMessages::AlreadyUnapproved);
    QCOMPARE(geted(db, ship), Money());
}

void TstBillStore::unapproveRefusedWhileReceiptNamesBill()
{
    TestDb t;
    const Database &db = t.db();
    const SalesBillStore bills(db, BillKind::Shipment);
    const ReceiptStore receipts(db);
    const QString code = approvedBill(db, BillKind::Shipment, QStringLiteral("10"));
    // The store reports no receipt lines for the bill yet.
    QVERIFY(!bills.hasReceiptLines(code));

    // A draft receipt is enough.
    const QString r = receipts.saveNew(receipt({{code, QStringLiteral("4")}}), Operator);
    QVERIFY(bills.hasReceiptLines(code));
    QCOMPARE(thrown([&] { bills.unapprove(code, Approver); }), BillMessages::ReceivedCannotUnapprove);
    QVERIFY(state(db, code).approved);
    receipts.approve(r, Approver);
    QCOMPARE(thrown([&] { bills.unapprove(code, Approver); }), BillMessages::ReceivedCannotUnapprove);
    QVERIFY(state(db, code).approved);
    // Receipt approval still applied the 4, even though the bill's own state is locked.
    QCOMPARE(geted(db, code), Money::fromInt(4));

    // The bill can be unapproved only after the receipt is unapproved and removed.
    receipts.unapprove(r, Approver);
    receipts.remove(r);
    bills.unapprove(code, Approver);
    QVERIFY(!state(db, code).approved);
}

void TstBillStore::doubleApprovalAppliesOnce()
{
    TestDb t;
    const QString code = approvedBill(t.db(), BillKind::Shipment, QStringLiteral("90"));
    const ReceiptStore store(t.db());
    const QString r = store.saveNew(receipt({{code, QStringLiteral("90")}}), Operator);
    store.approve(r, Approver);
    // A second client that still shows the receipt unapproved.
    auto other = t.connect();
    QCOMPARE(thrown([&] { ReceiptStore(*other).approve(r, QStringLiteral("另一人")); }), BillMessages::AlreadyApproved);
    QCOMPARE(thrown([&] { store.approve(r, Approver); }), BillMessages::AlreadyApproved);
    // The bill received 90 once, even after three attempts to approve.
    QCOMPARE(geted(t.db(), code), Money::fromInt(90));
    QCOMPARE(store.load(r)->SHMan, Approver);

    store.unapprove(r, Approver);
    // The other connection's unapprove is refused as well, because the stored receipt is already
    // unapproved.
    QCOMPARE(thrown([&] { ReceiptStore(*other).unapprove(r, Approver); }), BillMessages::AlreadyUnapproved);
    QCOMPARE(geted(t.db(), code), Money());
}

void TstBillStore::missingBillFailsAndChangesNothing()
{
    TestDb t;
    const Database &db = t.db();
    const QString kept = approvedBill(db, BillKind::Shipment, QStringLiteral("60"));
    const QString gone = approvedBill(db, BillKind::Return, QStringLiteral("25"));
    const ReceiptStore store(db);
    const QString r = store.saveNew(receipt({{kept, QStringLiteral("60")}, {gone, QStringLiteral("-25")}}), Operator);
    // Removed behind the program's back.
    db.run(QStringLiteral("DELETE FROM SXCH WHERE BillCode = :c"), {{QStringLiteral("c"), gone}});

    // The whole approval is refused, even though the first line's bill exists. The kept bill shows
    // no received money and is not settled.
    QCOMPARE(thrown([&] { store.approve(r, Approver); }), BillMessages::paidBillMissing(gone));
    QVERIFY(!store.load(r)->IsSH);
    QCOMPARE(geted(db, kept), Money());
    QVERIFY(!state(db, kept).over);

    // Opening it still shows the line, marked as without its bill.
    const ReceiptBill opened = *store.load(r);
    QCOMPARE(opened.lines.size(), 2);
    QVERIFY(opened.lines.at(0).billFound);
    // Loading does not fail: the line whose bill is gone is flagged by billFound.
    QVERIFY(!opened.lines.at(1).billFound);
    // The account check reports the missing bill's code.
    QVERIFY(checkAccountSet(db).join(u'\n').contains(gone));
}

void TstBillStore::receiptPaysOnlyApprovedBills()
{
    TestDb t;
    const Database &db = t.db();
    const QString draft = SalesBillStore(db, BillKind::Shipment)
                              .saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", "9")}), {}, Operator);
    const QString approved = approvedBill(db, BillKind::Shipment, QStringLiteral("9"));
    const ReceiptStore store(db);
    // The draft bill is the one named, although the approved bill listed first is payable.
    QCOMPARE(thrown([&] { store.saveNew(receipt({{approved, "9"}, {draft, "9"}}), Operator); }),
             BillMessages::billNotPayable(draft));
    QCOMPARE(thrown([&] { store.saveNew(receipt({{QStringLiteral("No.20000101-00009"), "9"}}), Operator); }),
             BillMessages::billNotPayable(QStringLiteral("No.20000101-00009")));
    // A shipment code named as a return is no bill of that kind.
    ReceiptBill wrongKind = receipt({{approved, "-9"}});
    wrongKind.lines.first().BillType = BillTypes::ReturnLineType;
    QCOMPARE(thrown([&] { store.saveNew(wrongKind, Operator); }), BillMessages::billNotPayable(approved));
    // A bill may appear on only one line of a receipt.
    QCOMPARE(thrown([&] { store.saveNew(receipt({{approved, "1"}, {approved, "2"}}), Operator); }),
             BillMessages::duplicateReceiptBill(approved));
    // None of these refusals left a receipt header or line.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK_2")).toInt(), 0);
}

void TstBillStore::receiptPaysOnlyItsCustomersBills()
{
    TestDb t;
    const Database &db = t.db();
    const QString ofA = approvedBill(db, BillKind::Shipment, QStringLiteral("30"), QStringLiteral("KH001"));
    const QString ofB = approvedBill(db, BillKind::Shipment, QStringLiteral("20"), QStringLiteral("KH002"));
    const ReceiptStore store(db);

    // Saved for customer B, it may not name A's bill.
    QCOMPARE(thrown([&] { store.saveNew(receipt({{ofB, "20"}, {ofA, "30"}}, QStringLiteral("KH002")), Operator); }),
             BillMessages::billOfOtherCustomer(ofA));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK")).toInt(), 0);

    // Nor by changing the customer of a saved receipt.
    ReceiptBill r = receipt({{ofA, "30"}}, QStringLiteral("KH001"));
    r.BillCode = store.saveNew(r, Operator);
    // Changing the customer of a saved receipt is checked the same way on edit, and the stored
    // customer stays KH001.
    r.UnitCode = QStringLiteral("KH002");
    QCOMPARE(thrown([&] { store.saveEdit(r, Operator); }), BillMessages::billOfOtherCustomer(ofA));
    QCOMPARE(db.scalar(QStringLiteral("SELECT UnitCode FROM SXSK WHERE BillCode = :c"), {{QStringLiteral("c"), r.BillCode}})
                 .toString(),
             QStringLiteral("KH001"));

    // A receipt changed behind the store's back does not settle the other's bill on approval.
    db.run(QStringLiteral("UPDATE SXSK SET UnitCode = 'KH002' WHERE BillCode = :c"), {{QStringLiteral("c"), r.BillCode}});
    QCOMPARE(thrown([&] { store.approve(r.BillCode, Approver); }), BillMessages::billOfOtherCustomer(ofA));
    QCOMPARE(geted(db, ofA), Money());
    QCOMPARE(db.scalar(QStringLiteral("SELECT IsSH FROM SXSK WHERE BillCode = :c"), {{QStringLiteral("c"), r.BillCode}})
                 .toBool(),
             false);

    // Its own customer's bill is paid as ever.
    db.run(QStringLiteral("UPDATE SXSK SET UnitCode = 'KH001' WHERE BillCode = :c"), {{QStringLiteral("c"), r.BillCode}});
    store.approve(r.BillCode, Approver);
    QCOMPARE(geted(db, ofA), Money::fromInt(30));
    QCOMPARE(moneyProblems(db), QStringList());
}

void TstBillStore::lineArithmeticIsChecked_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("jk");
    QTest::addColumn<QString>("jkPrice");
    QTest::addColumn<QString>("amount");
    // An empty message means the line must be stored; otherwise it is the exact refusal expected.
    QTest::addColumn<QString>("message"); // empty: stored
    const QString amountWrong = BillMessages::amountMismatch(1);
    const QString priceWrong = BillMessages::discountedPriceMismatch(1);
    // 3 × 11 = 33. Whole-number money rounds 7 × 9.49 = 66.43 to 66. Four price places give 9.4905
    // × 7 = 66.4335. One place gives 9.5 × 2 = 19.
    QTest::newRow("as the window computes") << "3" << "12.50" << "0.88" << "11" << "33" << "";
    QTest::newRow("money pattern of whole numbers") << "7" << "9.99" << "0.95" << "9.49" << "66" << "";
    QTest::newRow("price pattern of four places") << "7" << "9.99" << "0.95" << "9.4905" << "66.4335" << "";
    QTest::newRow("price pattern of one place") << "2" << "9.99" << "0.95" << "9.5" << "19" << "";
    // These are refused: 33.01 is not 33; 67.90 uses the undiscounted 9.70 instead of 8.54; 6 does
    // not match 10 × 0.5 = 5; −10 has the wrong sign for 2 × 5.
    QTest::newRow("amount a cent off") << "3" << "12.50" << "0.88" << "11" << "33.01" << amountWrong;
    QTest::newRow("amount of the undiscounted price") << "7" << "9.70" << "0.88" << "8.54" << "67.90" << amountWrong;
    QTest::newRow("discounted price above the price") << "1" << "10" << "0.5" << "6" << "6" << priceWrong;
    QTest::newRow("negative amount for a positive line") << "2" << "5" << "1" << "5" << "-10" << amountWrong;
}

void TstBillStore::lineArithmeticIsChecked()
{
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, jk);
    QFETCH(QString, jkPrice);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    TestDb t;
    SalesBillLine l = line(1, QStringLiteral("SP1"), qty, price, jk);
    l.JKPrice = *Money::parse(jkPrice);
    l.SpMoney = *Money::parse(amount);
    const SalesBillStore store(t.db(), BillKind::Shipment);
    // A line numbered 2 comes first, so the messages must name the line's own number 1, not its
    // position in the list.
    const QString got = thrown([&] { store.saveNew(bill(BillKind::Shipment, {line(2, "SP2", "1", "1"), l}), {}, Operator); });
    if (message.isEmpty()) {
        QCOMPARE(got, QStringLiteral("(nothing thrown)"));
        QCOMPARE(Money::fromDb(t.db().scalar(QStringLiteral("SELECT SpMoney FROM SXCH_2 WHERE SH = 1"))), l.SpMoney);
    } else {
        QCOMPARE(got, message);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 0);
    }
    // The same rule holds when a stored bill is edited.
    if (message.isEmpty())
        return;
    SalesBill b = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    b.BillCode = store.saveNew(b, {}, Operator);
    b.lines = {l};
    QCOMPARE(thrown([&] { store.saveEdit(b, {}, Operator); }), message);
    // The refused edit left the stored line with its original amount of 1.
    QCOMPARE(Money::fromDb(t.db().scalar(QStringLiteral("SELECT SpMoney FROM SXCH_2 WHERE BillCode = :c"),
                                         {{QStringLiteral("c"), b.BillCode}})),
             Money::fromInt(1));
}

void TstBillStore::totalsBeyondTheLimitAreRefused()
{
    TestDb t;
    const Database &db = t.db();
    // Each line within the limit, their sum beyond it.
    const QString big = QStringLiteral("600000000000");
    const SalesBillStore store(db, BillKind::Shipment);
    QCOMPARE(thrown([&] { store.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "1", big), line(2, "SP2", "1", big)}), {}, Operator); }),
             BillMessages::TotalOutOfRange);
    QCOMPARE(thrown([&] { store.saveNew(bill(BillKind::Shipment, {line(1, "SP1", big, "1"), line(2, "SP2", big, "1")}), {}, Operator); }),
             BillMessages::TotalOutOfRange);
    // The receipt's total is refused even though none of the named bills exist, so the total check
    // is the one reported.
    QCOMPARE(thrown([&] {
                 ReceiptStore(db).saveNew(receipt({{QStringLiteral("No.20160315-00001"), big}, {QStringLiteral("No.20160315-00002"), big}}),
                                          Operator);
             }),
             BillMessages::ReceiptTotalOutOfRange);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt() + db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK")).toInt(), 0);

    // Receipts may not push a bill's received money beyond the limit either.
    const QString paid = approvedBill(db, BillKind::Shipment, QStringLiteral("1"));
    const ReceiptStore receipts(db);
    // Both receipts are saved as drafts without touching the bill. The first approval raises
    // received money to 999999999999, and the second would push it past the limit.
    const QString first = receipts.saveNew(receipt({{paid, QStringLiteral("999999999999")}}), Operator);
    const QString second = receipts.saveNew(receipt({{paid, QStringLiteral("999999999999")}}), Operator);
    receipts.approve(first, Approver);
    QCOMPARE(thrown([&] { receipts.approve(second, Approver); }), BillMessages::receivedOutOfRange(paid));
    // The refused approval left the amount from the first receipt only.
    QCOMPARE(geted(db, paid), *Money::parse(QStringLiteral("999999999999")));
}

void TstBillStore::billsKeepTheirLines()
{
    TestDb t;
    const Database &db = t.db();
    const SalesBillStore store(db, BillKind::Shipment);
    const QString code = store.saveNew(bill(BillKind::Shipment, {line(1, "SP1", "2", "3"), line(2, "SP2", "1", "4")}), {}, Operator);
    QVERIFY(BillWindowSupport::deleteSalesLine(db, BillKind::Shipment, code, 2, Operator));
    QCOMPARE(thrown([&] { BillWindowSupport::deleteSalesLine(db, BillKind::Shipment, code, 1, Operator); }),
             BillMessages::LastLineCannotDelete);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM SXCH_2 WHERE BillCode = :c"), code), 1);
    QCOMPARE(Money::fromDb(db.scalar(QStringLiteral("SELECT BillMoney FROM SXCH WHERE BillCode = :c"), {{QStringLiteral("c"), code}})),
             Money::fromInt(6));

    // A bill that lost its lines behind the store's back is never approved.
    db.run(QStringLiteral("DELETE FROM SXCH_2 WHERE BillCode = :c"), {{QStringLiteral("c"), code}});
    QCOMPARE(thrown([&] { store.approve(code, Approver); }), BillMessages::NoLinesCannotApprove);
    QVERIFY(!state(db, code).approved);

    const QString paid = approvedBill(db, BillKind::Shipment, QStringLiteral("9"));
    const QString other = approvedBill(db, BillKind::Shipment, QStringLiteral("5"));
    const ReceiptStore receipts(db);
    const QString r = receipts.saveNew(receipt({{paid, "9"}, {other, "5"}}), Operator);
    // Receipts follow the same rules for deleting lines and for approving with no lines.
    QVERIFY(BillWindowSupport::deleteReceiptLine(db, r, 2, Operator));
    QCOMPARE(thrown([&] { BillWindowSupport::deleteReceiptLine(db, r, 1, Operator); }), BillMessages::LastLineCannotDelete);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM SXSK_2 WHERE BillCode = :c"), r), 1);
    db.run(QStringLiteral("DELETE FROM SXSK_2 WHERE BillCode = :c"), {{QStringLiteral("c"), r}});
    QCOMPARE(thrown([&] { receipts.approve(r, Approver); }), BillMessages::NoLinesCannotApprove);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM SXSK WHERE BillCode = :c AND IsSH = TRUE"), r), 0);
}

void TstBillStore::datesOutsideTheCalendar_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("stored");
    // The first and last accepted days are stored. One day beyond either end, or a year before the
    // common era, is refused.
    QTest::newRow("first day") << QDate(1900, 1, 1) << true;
    QTest::newRow("last day") << QDate(9999, 12, 31) << true;
    QTest::newRow("day before the first") << QDate(1899, 12, 31) << false;
    QTest::newRow("day after the last") << QDate(10000, 1, 1) << false;
    QTest::newRow("before the common era") << QDate(-44, 3, 15) << false;
}

void TstBillStore::datesOutsideTheCalendar()
{
    QFETCH(QDate, date);
    QFETCH(bool, stored);
    TestDb t;
    const Database &db = t.db();
    SalesBill b = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    b.dDate = date;
    const SalesBillStore store(db, BillKind::Shipment);
    // The sales save and the receipt save are each tried. The receipt pays a separate approved
    // bill, which is why SXCH holds one row when the date is refused.
    const QString sales = thrown([&] { b.BillCode = store.saveNew(b, {}, Operator); });
    const QString paid = approvedBill(db, BillKind::Shipment, QStringLiteral("1"));
    ReceiptBill r = receipt({{paid, "1"}});
    r.dDate = date;
    const QString receipts = thrown([&] { ReceiptStore(db).saveNew(r, Operator); });
    if (stored) {
        QCOMPARE(sales, QStringLiteral("(nothing thrown)"));
        QCOMPARE(receipts, QStringLiteral("(nothing thrown)"));
        QCOMPARE(store.load(b.BillCode)->dDate, date);
    } else {
        QCOMPARE(sales, BillMessages::DateOutOfRange);
        QCOMPARE(receipts, BillMessages::DateOutOfRange);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK")).toInt(), 0);
    }
}

void TstBillStore::fullDayOfCodesIsReported_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::newRow("one bill") << false;
    QTest::newRow("bulk load") << true;
}

void TstBillStore::fullDayOfCodesIsReported()
{
    QFETCH(bool, bulk);
    TestDb t;
    const Database &db = t.db();
    const QDate day(2016, 3, 15);
    // A header row already holds the highest five-digit number of this day, so no further code is
    // free on it.
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType) VALUES ('No.20160315-99999', 1)"));
    const SalesBillStore store(db, BillKind::Shipment);
    const SalesBill b = bill(BillKind::Shipment, {line(1, "SP1", "1", "1")});
    const auto save = [&](const QDate &d) {
        if (!bulk)
            return store.saveNew(b, {}, Operator, d);
        Transaction tx(db);
        const QString code = store.saveNew(tx, b, {}, Operator, d);
        tx.commit();
        return code;
    };
    QCOMPARE(thrown([&] { save(day); }), BillCodes::dayFullMessage(QStringLiteral("No.20160315")));
    // The second attempt gives the same refusal, so a failed draw uses up nothing.
    QCOMPARE(thrown([&] { save(day); }), BillCodes::dayFullMessage(QStringLiteral("No.20160315")));
    // Only the pre-inserted header is present, and no lines were written.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH_2")).toInt(), 0);
    // The next day starts again, and other kinds are not affected.
    QCOMPARE(save(day.addDays(1)), QStringLiteral("No.20160316-00001"));
    QCOMPARE(SalesBillStore(db, BillKind::Return).saveNew(bill(BillKind::Return, {line(1, "SP1", "-1", "1")}), {}, Operator, day),
             QStringLiteral("TH.20160315-00001"));
}

void TstBillStore::productDeletionWaitsForABillBeingSaved()
{
    TestDb t;
    const Database &db = t.db();
    // The product is inserted directly so the bill below can refer to it.
    db.run(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpState) VALUES ('SP1', '货品SP1', '启用')"));
    const SalesBillStore store(db, BillKind::Shipment);
    std::atomic<bool> done = false;
    // The outcome starts as Deleted; the expected result is Retired, so an outcome left unchanged
    // still fails the test.
    RemoveOutcome outcome = RemoveOutcome::Deleted;
    QString error;
    std::thread other;
    // Whatever fails below, the other client is waited for before the book goes.
    const auto joiner = qScopeGuard([&] {
        if (other.joinable())
            other.join();
    });
    {
        Transaction tx(db);
        // The bill is saved inside a transaction that stays open while the other client tries to
        // remove the product.
        store.saveNew(tx, bill(BillKind::Shipment, {line(1, "SP1", "1", "1")}), {}, Operator);
        // Another client deletes the product while this bill is not yet committed.
        other = std::thread([&] {
            try {
                auto con = t.connect();
                outcome = ProductStore(*con).removeOrRetire(QStringLiteral("SP1"), Operator);
            } catch (const SalesError &e) {
                error = e.message();
            }
            done = true;
        });
        // After half a second the removal must still be waiting. The commit below releases it.
        QTest::qWait(500);
        QVERIFY2(!done, "the deletion did not wait for the bill being saved");
        tx.commit();
    }
    other.join();
    QCOMPARE(error, QString());
    // Once the bill is committed and refers to SP1, the product is retired rather than deleted,
    // and its row remains.
    QCOMPARE(outcome, RemoveOutcome::Retired);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode = 'SP1'")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TstBillStore)
#include "tst_billstore.moc"

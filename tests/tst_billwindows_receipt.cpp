/*
 * Drives the receipt window (TfrmSXSKBill) and its open-bill picker (TfrmSelectBill) as a user
 * would, against a test database, and checks both what they show and what ReceiptStore and the
 * SXCH table hold afterwards. Helpers give each case a fresh customer, one-line sales bills
 * (approved or draft) and receipts written straight through ReceiptStore, so each case sees only
 * its own open bills. Modal windows run through withWindow and ModalDriver from the shared test
 * header, while MessageRecorder catches every message box; it is made anew in init, so counts
 * start at zero. received() reads how much of a bill is settled, which is how the cases tell
 * drafts from approvals.
 */
#include "app/session.h"
#include "app/windowfit.h"
#include "bills/billmessages.h"
#include "bills/billwindowsupport.h"
#include "bills/pickers/pickergrid.h"
#include "bills/pickers/selectcustom.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "bills/windows/selectbill.h"
#include "bills/windows/sxskbill.h"
#include "data/database.h"
#include "masterdata/customerstore.h"
#include "masterdata/employeestore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "messagerecorder.h"
#include "testsession.h"
#include "tst_billwindows_common.h"

#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStyle>
#include <memory>

using namespace BillWindowTest;

namespace {

// Operator passed to every store write the fixtures make; the approval "made meanwhile" uses
// another name, so SHMan can tell the two apart.
const QString kOper = QStringLiteral("超级管理员");

/** The open-bill picker's row for `code` made current and taken with "选择单据". */
void chooseBill(TfrmSelectBill *picker, const QString &code)
{
    // Exact match on column 0, the bill code, so a code that merely starts like another is not
    // taken.
    const auto found = picker->model()->findItems(code, Qt::MatchExactly, 0);
    // On failure QVERIFY2 records it and returns from this helper only, not from the calling test.
    QVERIFY2(!found.isEmpty(), qPrintable(code));
    picker->grid()->setCurrentIndex(picker->model()->index(found.first()->row(), 0));
    click(picker, QStringLiteral("btnSelect"));
}

// Cell texts of one model row, left to right; the picker test joins them with '|' so a whole row
// compares as one string, whatever order the rows came in.
QStringList rowTexts(QStandardItemModel *m, int row)
{
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->item(row, c)->text();
    return out;
}

} // namespace

// One case per behaviour of the receipt window and its bill picker; every case builds its own
// customer and bills on the one session database, which lives for the whole run.
class TstBillWindowsReceipt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openBillPicker();
    void openBillPickerWithoutBills();
    void openBillPickerFromTheKeyboard_data();
    void openBillPickerFromTheKeyboard();
    void receiptOverOpenBills();
    void pickingTheSameBillTwiceRefused();
    void overReceiptAccepted();
    void pickingNeedsACustomer();
    void pickingAsksForAFirstProduct_data();
    void pickingAsksForAFirstProduct();
    void changingTheCustomer_data();
    void changingTheCustomer();
    void layoutAndEnterFromRemark();
    void gridAmountsStandOnTheRight();
    void reopenedReceiptReadsAmountsAfresh();
    void deletingAStoredLineKeepsTheTotal();
    void deleteReceiptLineRules_data();
    void deleteReceiptLineRules();
    void malformedAmountRefusedNamingTheRow();
    void viewModeWritesNothing();
    void approvalFailsWhenApprovedMeanwhile_data();
    void approvalFailsWhenApprovedMeanwhile();
    void printing();

private:
    const Database &db() { return m_session->db(); }
    /** A fresh customer, so each case sees only its own open bills; returns "code)name". */
    QString newCustomer();
    // Saves a one-line sales bill of `kind` whose quantity 1 at price `amount` makes `amount` the
    // bill total; it is approved unless `approve` is false, and its code is returned.
    QString bill(BillKind kind, const QString &partner, const QString &amount, bool approve = true);
    /** A receipt paying `amount` on `billCode`, approved. */
    void pay(const QString &partner, const QString &billCode, const QString &amount);
    // Writes a receipt straight through ReceiptStore, one line per (bill code, amount) pair, a
    // draft unless `approve`; returns its code.
    QString storeReceipt(const QString &partner, const QList<QPair<QString, QString>> &lines, bool approve = false);
    // Amount settled so far on the sales bill `code`, read from GetedMoney in SXCH.
    Money received(const QString &code);

    // Opened in initTestCase and kept for the whole run; the database it holds outlives every
    // case.
    std::unique_ptr<TestSession> m_session;
    // Replaced in init and dropped in cleanup, so each case's message count and last text start
    // empty.
    std::unique_ptr<MessageRecorder> m_rec;
    // Counter behind the customer codes; it only grows, so codes never repeat within a run.
    int m_customers = 0;
};

void TstBillWindowsReceipt::initTestCase()
{
    SL_REQUIRE_ENGINE();
    // Otherwise closing the last test window would end the application in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    m_session = std::make_unique<TestSession>();

    // The single product SP01 that every fixture bill sells, put in a new class made under parent
    // 0.
    ZlSpInfo sp;
    sp.SpCode = QStringLiteral("SP01");
    sp.SpName = QStringLiteral("可乐");
    sp.SpOutPrice = Money::fromInt(3);
    sp.SpClass = ProductClassStore(db()).addChild(0, QStringLiteral("饮料"), kOper);
    ProductStore(db()).insert(sp, kOper);

    m_session->addDefaultHandler();
}

void TstBillWindowsReceipt::cleanupTestCase()
{
    // Drops the session, and with it the database, once every case has run.
    m_session.reset();
}

void TstBillWindowsReceipt::init()
{
    m_rec = std::make_unique<MessageRecorder>();
    // The recording print seam installed at start-up appends here; cleared so printing() sees only
    // its own calls.
    printed().clear();
}

void TstBillWindowsReceipt::cleanup()
{
    m_rec.reset();
    // The picker saves its column layout to this file; removing it keeps the narrow layout one
    // case saves out of the next.
    QFile::remove(m_session->home().file(QStringLiteral("GridDB/frmSelectBill.db")));
}

QString TstBillWindowsReceipt::newCustomer()
{
    ZlCustom c;
    // Zero-padded to three digits: the first call gives code C001 and name 客户1, returned as
    // "C001)客户1"; the cases split that on ')' to get the code.
    c.CusCode = QStringLiteral("C%1").arg(++m_customers, 3, 10, QLatin1Char('0'));
    c.CusName = QStringLiteral("客户%1").arg(m_customers);
    CustomerStore(db()).insert(c, kOper);
    return c.CusCode + QLatin1Char(')') + c.CusName;
}

QString TstBillWindowsReceipt::bill(BillKind kind, const QString &partner, const QString &amount, bool approve)
{
    SalesBill b;
    b.BillType = kind;
    b.dDate = QDate::currentDate();
    b.SXMan = QStringLiteral("张三");
    b.setPartner(partner);
    SalesBillLine l;
    // One line numbered 1 with quantity 1, so price, cost price and line money all equal `amount`
    // and so does the bill total.
    l.SH = 1;
    l.SpCode = QStringLiteral("SP01");
    l.SpName = QStringLiteral("可乐");
    l.SpQty = Money::fromInt(1);
    // Dereferenced without a check, so `amount` must be a well-formed number.
    l.SpPrice = *Money::parse(amount);
    l.JKPrice = l.SpPrice;
    l.SpMoney = l.SpPrice;
    b.lines << l;
    const SalesBillStore store(db(), kind);
    const QString code = store.saveNew(b, {}, kOper);
    // Only approved bills show in the open-bill picker; openBillPicker relies on this to keep its
    // unapproved 70 bill out.
    if (approve)
        store.approve(code, kOper);
    return code;
}

QString TstBillWindowsReceipt::storeReceipt(const QString &partner, const QList<QPair<QString, QString>> &lines,
                                            bool approve)
{
    ReceiptBill r;
    r.dDate = QDate::currentDate();
    r.SKMan = QStringLiteral("张三");
    r.setPartner(partner);
    // Line numbers start at 1 and follow the order of `lines`.
    int sh = 0;
    for (const auto &[code, amount] : lines) {
        ReceiptLine l;
        l.SH = ++sh;
        l.BusBillCode = code;
        // The line's type follows the kind encoded in the bill code, so a return's line gets the
        // return type; the code must be one kindOfCode recognises.
        l.BillType = BillTypes::receiptLineType(*BillTypes::kindOfCode(code));
        l.ThisGet = *Money::parse(amount);
        r.lines << l;
    }
    const ReceiptStore store(db());
    const QString code = store.saveNew(r, kOper);
    // Only approval settles: a draft leaves the settled amount of its bills unchanged.
    if (approve)
        store.approve(code, kOper);
    return code;
}

void TstBillWindowsReceipt::pay(const QString &partner, const QString &billCode, const QString &amount)
{
    // Approved at once, so the bill's settled amount has already grown by `amount` when the case
    // starts.
    storeReceipt(partner, {{billCode, amount}}, true);
}

Money TstBillWindowsReceipt::received(const QString &code)
{
    // Cases compare the result against Money() where nothing should have been settled.
    return Money::fromDb(
        db().scalar(QStringLiteral("SELECT GetedMoney FROM SXCH WHERE BillCode = :c"), {{QStringLiteral("c"), code}}));
}

// --- the open-bill picker --------------------------------------------------------------------------

void TstBillWindowsReceipt::openBillPicker()
{
    // One bill of each kind the picker must sort out: shipment 500 with 200 paid (open 300),
    // return 80 (open -80), shipment 100 fully paid, an unapproved shipment 70, and another
    // customer's shipment 40.
    const QString partner = newCustomer();
    const QString shipment = bill(BillKind::Shipment, partner, QStringLiteral("500"));
    pay(partner, shipment, QStringLiteral("200"));
    const QString ret = bill(BillKind::Return, partner, QStringLiteral("80"));
    const QString paid = bill(BillKind::Shipment, partner, QStringLiteral("100"));
    pay(partner, paid, QStringLiteral("100"));
    bill(BillKind::Shipment, partner, QStringLiteral("70"), false);
    bill(BillKind::Shipment, newCustomer(), QStringLiteral("40"));
    // The customer code before ')', which the picker filters on.
    const QString code = partner.section(QLatin1Char(')'), 0, 0);

    QString taken;
    ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) {
        QCOMPARE(p->windowTitle(), QStringLiteral("单据选择"));
        QCOMPARE(p->FCode(), code);
        QStandardItemModel *m = p->model();
        // Fully paid, unapproved and other customers' bills are left out, leaving two rows.
        QCOMPARE(m->rowCount(), 2);
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({"单据编号", "业务日期", "客户编码", "客户名称", "经手人", "订单号", "单据金额", "已结金额",
                                      "未结金额", "备注"}));
        // Rows compared as joined strings with contains(), since their order is only checked after
        // the sort below.
        QStringList rows{rowTexts(m, 0).join(u'|'), rowTexts(m, 1).join(u'|')};
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString name = partner.section(QLatin1Char(')'), 1);
        QVERIFY(rows.contains(QStringList({shipment, day, code, name, "张三", "", "500.00", "200.00", "300.00", ""}).join(u'|')));
        // A return shows its amount and open part as negative, with nothing settled.
        QVERIFY(rows.contains(QStringList({ret, day, code, name, "张三", "", "-80.00", "0.00", "-80.00", ""}).join(u'|')));
        // A click on "未结金额" sorts by the amount, not by its text.
        p->grid()->horizontalHeader()->sectionClicked(8);
        // First click sorts ascending, so -80 comes before 300 and the return leads; the second
        // click reverses the order.
        QCOMPARE(m->item(0, 0)->text(), ret);
        p->grid()->horizontalHeader()->sectionClicked(8);
        QCOMPARE(m->item(0, 0)->text(), shipment);
        // After the descending sort row 1 holds the return; Enter on the focused grid takes it, so
        // pick() returns ret.
        p->grid()->setCurrentIndex(m->index(1, 0));
        p->grid()->setFocus();
        QTest::keyClick(p->grid(), Qt::Key_Return);
    });
    // pick() runs the picker modally; the driver's body runs inside that loop, and the code taken
    // comes back here.
    taken = TfrmSelectBill::pick(code);
    QVERIFY(driver.ran());
    QCOMPARE(taken, ret);
}

void TstBillWindowsReceipt::openBillPickerWithoutBills()
{
    const QString code = newCustomer().section(QLatin1Char(')'), 0, 0);
    ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) {
        QCOMPARE(p->model()->rowCount(), 0);
        // With an empty list the select button only shows a message; the picker stays open until
        // the driver closes it, so pick() returns an empty code.
        click(p, QStringLiteral("btnSelect"));
        QCOMPARE(m_rec->lastText(), QStringLiteral("当前没有业务单据信息。"));
        QVERIFY(p->isVisible());
    });
    QVERIFY(TfrmSelectBill::pick(code).isEmpty());
    QVERIFY(driver.ran());

    // Only the kind "OUT" lists anything.
    const QString partner = newCustomer();
    bill(BillKind::Shipment, partner, QStringLiteral("10"));
    TfrmSelectBill other;
    // Same kind of customer and an approved shipment, but the kind filter is not "OUT", so the
    // list stays empty.
    other.setFilter(QStringLiteral("IN"), partner.section(QLatin1Char(')'), 0, 0));
    // exec() blocks, so the check is queued to run inside the modal loop, and reject() ends that
    // loop.
    QTimer::singleShot(0, &other, [&] {
        QCOMPARE(other.model()->rowCount(), 0);
        other.reject();
    });
    other.exec();
}

// --- the receipt window -----------------------------------------------------------------------------

void TstBillWindowsReceipt::openBillPickerFromTheKeyboard_data()
{
    // Each row varies the session font size or adds a saved picker layout, the two things that
    // change the column widths.
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("narrowLayout"); // a layout saved earlier with every column too narrow
    QTest::newRow("default font") << 9 << false;
    QTest::newRow("large font") << 14 << false;
    QTest::newRow("narrow layout saved") << 9 << true;
}

void TstBillWindowsReceipt::openBillPickerFromTheKeyboard()
{
    QFETCH(int, fontSize);
    QFETCH(bool, narrowLayout);
    const int oldSize = m_session->ctx().FontSize;
    m_session->ctx().FontSize = fontSize;
    // The guard puts the session font size back even when a check fails and the case returns
    // early.
    const auto restore = qScopeGuard([&] { m_session->ctx().FontSize = oldSize; });
    const QString partner = newCustomer();
    // A seven-digit amount, the widest text the amount columns get in this case.
    const QString shipment = bill(BillKind::Shipment, partner, QStringLiteral("1234567.89"));
    const QString code = partner.section(QLatin1Char(')'), 0, 0);
    // A picker run once with every column at 40 px saves that layout, and the next picker reads
    // it; cleanup deletes it afterwards.
    if (narrowLayout) {
        TfrmSelectBill earlier;
        QTimer::singleShot(0, &earlier, [&] {
            for (int c = 0; c < earlier.model()->columnCount(); ++c)
                earlier.grid()->setColumnWidth(c, 40);
            earlier.reject();
        });
        earlier.exec();
    }

    QString taken;
    ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) {
        // Waits for activation so that focusWidget and the key press below act on the shown
        // window.
        QVERIFY(QTest::qWaitForWindowActive(p));
        // The list has the keys: Enter takes the bill under the cursor.
        QCOMPARE(p->focusWidget(), p->grid());
        QCOMPARE(p->grid()->currentIndex().row(), 0);
        // The bill code and the amounts show whole.
        const QFontMetrics fm(p->grid()->font());
        // Room a cell needs beyond its text: the focus frame margin plus one, on each side. A
        // margin of 2, for example, gives 2 * (2 + 1) = 6 px.
        const int margins = 2 * (p->grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, p->grid()) + 1);
        const QStandardItemModel *m = p->model();
        // Columns 0, 6, 7 and 8: bill code, bill amount, settled amount and open amount.
        for (int c : {0, 6, 7, 8}) {
            const QString shown = m->item(0, c)->text();
            QVERIFY2(p->grid()->columnWidth(c) >= fm.horizontalAdvance(shown) + margins,
                     qPrintable(QStringLiteral("%1: %2 px for \"%3\"").arg(c).arg(p->grid()->columnWidth(c)).arg(shown)));
        }
        // A code of any day, also in an empty list.
        QVERIFY(p->grid()->columnWidth(0) >= fm.horizontalAdvance(QStringLiteral("No.20240315-00001")) + margins);
        // Without a layout of the user's own, the open amount is in view without scrolling.
        // On a screen narrower than the list the window takes the whole free width instead.
        const int room = WindowFit::fitting(p, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).width();
        // The width checks above hold even with the narrow layout saved, so saved widths narrower
        // than the text are widened; the placement checks here apply only without a saved layout.
        if (!narrowLayout && p->width() < room)
            QVERIFY(p->grid()->columnViewportPosition(8) + p->grid()->columnWidth(8) <= p->grid()->viewport()->width());
        else if (!narrowLayout)
            QCOMPARE(p->width(), room);
        // Return goes to the window, not the grid; it must still reach the list and take row 0.
        QTest::keyClick(p->windowHandle(), Qt::Key_Return);
    });
    taken = TfrmSelectBill::pick(code);
    QVERIFY(driver.ran());
    QCOMPARE(taken, shipment);
}

void TstBillWindowsReceipt::receiptOverOpenBills()
{
    // Shipment 500 with 200 already paid (300 open) and a return of 80 (-80 open).
    const QString partner = newCustomer();
    const QString shipment = bill(BillKind::Shipment, partner, QStringLiteral("500"));
    pay(partner, shipment, QStringLiteral("200"));
    const QString ret = bill(BillKind::Return, partner, QStringLiteral("80"));

    TfrmSXSKBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        QCOMPARE(w.windowTitle(), QStringLiteral("新建收款单"));
        QVERIFY(text(&w, QStringLiteral("edtCode")).startsWith(QStringLiteral("SK.")));
        QCOMPARE(text(&w, QStringLiteral("edtEmp")), QStringLiteral("张三"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("0"));
        // Setting the text fills in the customer without going through its picker.
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(partner);
        BillGrid *g = w.grid();
        // Column 1 is the bill code column; the picker fills the current row.
        select(g, 0, 1);
        {
            ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) { chooseBill(p, shipment); });
            click(&w, QStringLiteral("btnSelectSP"));
            QVERIFY(driver.ran());
        }
        // The picked bill fills in its code, kind, amount 500, settled 200 and open 300, and the
        // receipt amount defaults to the open 300; the editor is left open on that column.
        QCOMPARE(g->text(0, 1), shipment);
        QCOMPARE(g->text(0, 2), QStringLiteral("销售出货单"));
        QCOMPARE(g->text(0, 3), QStringLiteral("500"));
        QCOMPARE(g->text(0, 4), QStringLiteral("200"));
        QCOMPARE(g->text(0, 5), QStringLiteral("300"));
        QCOMPARE(g->text(0, 6), QStringLiteral("300"));
        QCOMPARE(g->currentColumn(), 6);
        QVERIFY(g->inPlaceEditor());
        // The header total follows the lines at once, shown with two decimals.
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("300.00"));

        // Row 1 goes through the menu action this time; the return's receipt amount defaults to
        // its open -80, so the total becomes 300 - 80 = 220.
        select(g, 1, 2);
        {
            ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) { chooseBill(p, ret); });
            trigger(&w, QStringLiteral("mmAddSp"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(g->text(1, 2), QStringLiteral("销售退货单"));
        QCOMPARE(g->text(1, 3), QStringLiteral("-80"));
        QCOMPARE(g->text(1, 4), QStringLiteral("0"));
        QCOMPARE(g->text(1, 5), QStringLiteral("-80"));
        QCOMPARE(g->text(1, 6), QStringLiteral("-80"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("220.00"));

        // Approving before the first save is refused with a message, and nothing is written.
        click(&w, QStringLiteral("btnSh"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::NotSavedYet);
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        // After the first save edtCode shows the stored code.
        code = w.storedCode();
        QCOMPARE(text(&w, QStringLiteral("edtCode")), code);
        // Saving alone settles nothing.
        QCOMPARE(received(shipment), Money::fromInt(200));
        click(&w, QStringLiteral("btnSh"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::Approved);
        QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnSh"))->isEnabled());
    }));
    QVERIFY(code.startsWith(QStringLiteral("SK.")));
    const auto receipt = ReceiptStore(db()).load(code);
    QVERIFY(receipt->IsSH);
    // Both lines kept, and the header total is their sum, 300 - 80 = 220.
    QCOMPARE(receipt->GetedMoney, Money::fromInt(220));
    QCOMPARE(receipt->lines.size(), 2);
    QCOMPARE(receipt->lines[1].ThisGet, Money::fromInt(-80));
    // Approval settles each line on its bill: the shipment reaches 200 + 300 = 500, and the return
    // reads 80 settled although its line is -80; no open bill is left for the customer.
    QCOMPARE(received(shipment), Money::fromInt(500));
    QCOMPARE(received(ret), Money::fromInt(80));
    QVERIFY(ReceiptStore(db()).openBills(partner.section(QLatin1Char(')'), 0, 0)).isEmpty());
}

void TstBillWindowsReceipt::pickingTheSameBillTwiceRefused()
{
    const QString partner = newCustomer();
    const QString shipment = bill(BillKind::Shipment, partner, QStringLiteral("50"));
    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(partner);
        BillGrid *g = w.grid();
        // Picks the same bill into row 0 and then into row 1; the second pick is refused with a
        // message naming the code.
        for (int row : {0, 1}) {
            select(g, row, 1);
            ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) { chooseBill(p, shipment); });
            trigger(&w, QStringLiteral("mmAddSp"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(m_rec->lastText(), QStringLiteral("本单据【单据编号：%1】已经存在于列表中，请重新选择。").arg(shipment));
        // The refused pick leaves row 1 empty and the total at the single 50.
        QVERIFY(g->isRowEmpty(1));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("50.00"));
    }));
}

void TstBillWindowsReceipt::overReceiptAccepted()
{
    const QString partner = newCustomer();
    const QString shipment = bill(BillKind::Shipment, partner, QStringLiteral("500"));
    pay(partner, shipment, QStringLiteral("200"));

    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(partner);
        BillGrid *g = w.grid();
        select(g, 0, 1);
        {
            ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) { chooseBill(p, shipment); });
            trigger(&w, QStringLiteral("mmAddSp"));
        }
        QLineEdit *editor = g->inPlaceEditor();
        QVERIFY(editor);
        // Select-all so that the typed 350 replaces the default 300 instead of being appended to
        // it.
        editor->selectAll();
        // 350 is more than the 300 open; the window takes it without a message.
        QTest::keyClicks(editor, QStringLiteral("350"));
        QCOMPARE(g->text(0, 6), QStringLiteral("350"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("350.00"));
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        click(&w, QStringLiteral("btnSh"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::Approved);
    }));
    // After approval 200 + 350 = 550 is settled against a 500 bill, so the bill stays open with
    // NoGet 500 - 550 = -50.
    QCOMPARE(received(shipment), Money::fromInt(550));
    const QList<OpenBill> open = ReceiptStore(db()).openBills(partner.section(QLatin1Char(')'), 0, 0));
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0].BillCode, shipment);
    QCOMPARE(open[0].NoGet(), Money::fromInt(-50));
}

void TstBillWindowsReceipt::pickingNeedsACustomer()
{
    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        // A click makes the bill cell current, then a double-click opens the picker as a user
        // would; with no customer chosen the window asks for one instead.
        const QPoint cell = w.grid()->cellRect(0, 1).center();
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(m_rec->lastText(), QStringLiteral("请选择往来单位。"));
        // Saving without a customer is refused too.
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillMessages::NoReceiptCustomer);
    }));
}

void TstBillWindowsReceipt::pickingAsksForAFirstProduct_data()
{
    QTest::addColumn<bool>("add");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted") << true;
}

void TstBillWindowsReceipt::pickingAsksForAFirstProduct()
{
    QFETCH(bool, add);
    // With no product at all, picking a bill first asks whether to add one.
    db().run(QStringLiteral("DELETE FROM ZlSpInfo"));
    // Puts SP01 back for later cases, under the class with the lowest MainID, and runs even when a
    // check fails.
    const auto restore = qScopeGuard([this] {
        db().run(QStringLiteral("DELETE FROM ZlSpInfo"));
        ZlSpInfo sp;
        sp.SpCode = QStringLiteral("SP01");
        sp.SpName = QStringLiteral("可乐");
        sp.SpOutPrice = Money::fromInt(3);
        sp.SpClass = db().scalar(QStringLiteral("SELECT MIN(MainID) FROM ZlSpClass")).toInt();
        ProductStore(db()).insert(sp, kOper);
    });

    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        select(w.grid(), 0, 1);
        // Queues the answer to the coming question: yes when `add`.
        m_rec->answerNext(add);
        // Yes opens the product editor; it is closed here without adding.
        ModalLog modals;
        trigger(&w, QStringLiteral("mmAddSp"));
        // The question is the first message. On yes the product editor opens and ModalLog closes
        // it unsaved, so the only window it sees is that editor.
        QCOMPARE(m_rec->messages().first().text, BillWindowMessages::NoProducts);
        QCOMPARE(m_rec->messages().first().kind, MessageBoxSeam::Kind::Question);
        QCOMPARE(modals.seen(), add ? QStringList{QStringLiteral("TfrmEditSp")} : QStringList());
        if (add) {
            // The picking goes on: the next step wants a customer.
            QCOMPARE(m_rec->count(), 2);
            QCOMPARE(m_rec->lastText(), QStringLiteral("请选择往来单位。"));
        } else {
            QCOMPARE(m_rec->count(), 1);
        }
    }));
}

void TstBillWindowsReceipt::changingTheCustomer_data()
{
    QTest::addColumn<bool>("edit");      // an opened stored receipt instead of a new one
    QTest::addColumn<bool>("withLines"); // a bill of the first customer picked before the change
    QTest::addColumn<QString>("pick");   // in the partner picker: "other", "same" or "none"
    QTest::addColumn<QString>("how");    // "button", or the key pressed in the customer field
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("changed");   // the field now names the other customer

    // The question comes only when lines exist and a different customer is chosen, and the change
    // happens only on yes; with no bill picked yet the customer changes without a question.
    QTest::newRow("other customer, yes") << false << true << "other" << "button" << true << true << true;
    QTest::newRow("other customer, no") << false << true << "other" << "button" << false << true << false;
    QTest::newRow("other customer by F4, yes") << false << true << "other" << "F4" << true << true << true;
    QTest::newRow("other customer by Enter, no") << false << true << "other" << "Enter" << false << true << false;
    QTest::newRow("opened receipt, other customer, yes") << true << true << "other" << "button" << true << true << true;
    QTest::newRow("opened receipt, other customer, no") << true << true << "other" << "Enter" << false << true << false;
    QTest::newRow("the same customer again") << false << true << "same" << "button" << true << false << false;
    QTest::newRow("picker left without a choice") << false << true << "none" << "button" << true << false << false;
    QTest::newRow("no bill picked yet") << false << false << "other" << "button" << false << false << true;
}

void TstBillWindowsReceipt::changingTheCustomer()
{
    QFETCH(bool, edit);
    QFETCH(bool, withLines);
    QFETCH(QString, pick);
    QFETCH(QString, how);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, changed);

    const QString first = newCustomer();
    const QString other = newCustomer();
    const QString firstBill = bill(BillKind::Shipment, first, QStringLiteral("30"));
    const QString otherBill = bill(BillKind::Shipment, other, QStringLiteral("20"));
    // In the opened case, a draft receipt of the first customer paying its 30 bill, so the window
    // opens with one line already in place.
    const QString stored = edit ? storeReceipt(first, {{firstBill, QStringLiteral("30")}}) : QString();
    const auto codeOf = [](const QString &partner) { return partner.section(QLatin1Char(')'), 0, 0); };
    // Picks `code` into row 0 through the menu action.
    const auto pickBill = [this](TfrmSXSKBill &w, const QString &code) {
        select(w.grid(), 0, 1);
        ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) { chooseBill(p, code); });
        trigger(&w, QStringLiteral("mmAddSp"));
        QVERIFY(driver.ran());
    };

    TfrmSXSKBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { edit ? w.EditRecord(stored) : w.AddRecord(); }, [&] {
        auto *customer = child<QLineEdit>(&w, QStringLiteral("edtCustomName"));
        if (!edit) {
            customer->setText(first);
            if (withLines)
                pickBill(w, firstBill);
        }
        QCOMPARE(w.grid()->text(0, 1), withLines ? firstBill : QString());
        // Clears the messages from the setup, so count() below sees only the question.
        m_rec->clear();
        // The queued answer is used only if a question comes; rows where asked is false leave it
        // unused.
        m_rec->answerNext(answer);
        {
            // The other customer, the first one again, or empty for "none", in which case the
            // picker is closed without a choice.
            const QString target = pick == QLatin1String("other") ? other : pick == QLatin1String("same") ? first : QString();
            ModalDriver<TfrmSelectCustom> driver([&](TfrmSelectCustom *p) {
                if (!target.isEmpty())
                    choose(p, codeOf(target));
            });
            // F4 and Enter in the customer field open the same picker as the button.
            if (how == QLatin1String("F4"))
                QTest::keyClick(customer, Qt::Key_F4);
            else if (how == QLatin1String("Enter"))
                QTest::keyClick(customer, Qt::Key_Return);
            else
                click(&w, QStringLiteral("btnCustomName"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(m_rec->count(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Question);
            QCOMPARE(m_rec->lastText(), ReceiptWindowMessages::CustomerChangeClearsLines);
        }
        QCOMPARE(customer->text(), changed ? other : first);
        // The lines stay only with their own customer.
        const bool keptLines = withLines && !changed;
        QCOMPARE(w.grid()->text(0, 1), keptLines ? firstBill : QString());
        // Counts every row with a bill code, so a cleared grid must hold no bill anywhere, not
        // only in row 0.
        int billRows = 0;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            billRows += w.grid()->text(r, 1).isEmpty() ? 0 : 1;
        QCOMPARE(billRows, keptLines ? 1 : 0);
        // The total is 30 when the first line is kept, and an empty Money otherwise.
        QCOMPARE(Money::parse(text(&w, QStringLiteral("edtMoney"))),
                 std::optional<Money>(keptLines ? Money::fromInt(30) : Money()));
        // Row 0 keeps the number 1 after the grid is cleared.
        QCOMPARE(w.grid()->text(0, 0), QStringLiteral("1"));

        // After a change, picks the other customer's bill so that the save has one line of the
        // right customer.
        if (changed)
            pickBill(w, otherBill);
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        code = w.storedCode();
    }));
    // What is stored pays the bills of the receipt's own customer only.
    const auto receipt = ReceiptStore(db()).load(code);
    QVERIFY(receipt);
    QCOMPARE(receipt->UnitCode, codeOf(changed ? other : first));
    QCOMPARE(receipt->lines.size(), 1);
    QCOMPARE(receipt->lines[0].BusBillCode, changed ? otherBill : firstBill);
}

void TstBillWindowsReceipt::layoutAndEnterFromRemark()
{
    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        QStringList labels;
        // Visible label texts, matched exactly, so the trailing space in the first caption is part
        // of what is expected.
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->isVisible())
                labels << l->text();
        for (const char *caption : {"业务日期 ", "经手人", "单据编号", "收款客户", "收款备注", "本次收款", "扫描条码"})
            QVERIFY2(labels.contains(QString::fromUtf8(caption)), caption);
        // Controls that the receipt window keeps hidden.
        for (const char *hidden : {"pnlOptions", "pnlContact", "pnlLogistics", "edtFpCode"})
            QVERIFY2(!child<QWidget>(&w, QLatin1String(hidden))->isVisible(), hidden);
        // Eight grid columns, with the receipt amount in column 6.
        QCOMPARE(w.grid()->columnCount(), 8);
        QCOMPARE(w.grid()->title(6), QStringLiteral("收款金额"));
        // Enter in the remark field moves on to the bill code cell of the first row.
        QTest::keyClick(child<QLineEdit>(&w, QStringLiteral("edtRemark")), Qt::Key_Return);
        QCOMPARE(w.grid()->currentRow(), 0);
        QCOMPARE(w.grid()->currentColumn(), 1);
    }));
}

void TstBillWindowsReceipt::gridAmountsStandOnTheRight()
{
    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        const QAbstractItemModel *m = w.grid()->model();
        const QStringList amounts{QStringLiteral("应收金额"), QStringLiteral("已收金额"), QStringLiteral("未收金额"),
                                  QStringLiteral("收款金额")};
        // Column 0 is skipped; every other column must be right-aligned exactly when its title is
        // one of the four amounts.
        for (int c = 1; c < m->columnCount(); ++c) {
            const QString title = m->headerData(c, Qt::Horizontal).toString();
            const auto align = m->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            QVERIFY2(bool(align & Qt::AlignRight) == amounts.contains(title), qPrintable(title));
        }
    }));
}

void TstBillWindowsReceipt::reopenedReceiptReadsAmountsAfresh()
{
    const QString partner = newCustomer();
    // A draft paying 100 is stored first, then a receipt of 150 is approved. The reopened draft
    // must show what is settled now: bill 500, settled 150, open 350, this receipt 100.
    const QString shipment = bill(BillKind::Shipment, partner, QStringLiteral("500"));
    const QString receipt = storeReceipt(partner, {{shipment, QStringLiteral("100")}});
    pay(partner, shipment, QStringLiteral("150"));

    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.EditRecord(receipt); }, [&] {
        QCOMPARE(w.windowTitle(), QStringLiteral("编辑收款单"));
        BillGrid *g = w.grid();
        QCOMPARE(g->text(0, 0), QStringLiteral("1"));
        QCOMPARE(g->text(0, 3), QStringLiteral("500.00"));
        QCOMPARE(g->text(0, 4), QStringLiteral("150.00"));
        QCOMPARE(g->text(0, 5), QStringLiteral("350.00"));
        QCOMPARE(g->text(0, 6), QStringLiteral("100.00"));
        // Row 1 is the empty next row, already numbered 2.
        QCOMPARE(g->text(1, 0), QStringLiteral("2"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("100.00"));
        QCOMPARE(text(&w, QStringLiteral("edtCustomName")), partner);
        // type() writes through the model as the editor would, and the total follows to 120.
        type(g, 0, 6, QStringLiteral("120"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("120.00"));
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
    }));
    // The window was closed with a reject after the save, and the saved 120 stays.
    QCOMPARE(ReceiptStore(db()).load(receipt)->GetedMoney, Money::fromInt(120));

    TfrmSXSKBill missing;
    // A code with no stored receipt: EditRecord shows an error and never opens the window, so
    // withWindow returns false.
    QVERIFY(!withWindow(missing, [&] { missing.EditRecord(QStringLiteral("SK.19990101-00001")); }, [] {}));
    QCOMPARE(m_rec->lastText(), QStringLiteral("获取该收款单据失败。"));
}

void TstBillWindowsReceipt::deletingAStoredLineKeepsTheTotal()
{
    const QString partner = newCustomer();
    const QString a = bill(BillKind::Shipment, partner, QStringLiteral("100"));
    const QString r = bill(BillKind::Return, partner, QStringLiteral("80"));
    // Line SH 1 pays 100 on the shipment and SH 2 pays -80 on the return, for a total of 20.
    const QString receipt = storeReceipt(partner, {{a, QStringLiteral("100")}, {r, QStringLiteral("-80")}});

    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.EditRecord(receipt); }, [&] {
        select(w.grid(), 0, 2);
        // Deleting a line of a stored receipt writes at once. The stored receipt keeps only SH 2
        // and a total of -80, even though the window is then closed without saving.
        trigger(&w, QStringLiteral("mmDel"));
        QCOMPARE(w.grid()->text(0, 0), QStringLiteral("2"));
        QCOMPARE(w.grid()->text(0, 1), r);
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("-80.00"));
    }));
    const auto stored = ReceiptStore(db()).load(receipt);
    QCOMPARE(stored->lines.size(), 1);
    QCOMPARE(stored->lines[0].SH, 2);
    QCOMPARE(stored->GetedMoney, Money::fromInt(-80));
    // The header total stays equal to the sum of the remaining lines.
    QCOMPARE(stored->GetedMoney, ReceiptBill::sumLines(stored->lines));
}

void TstBillWindowsReceipt::deleteReceiptLineRules_data()
{
    QTest::addColumn<bool>("approved");
    QTest::addColumn<int>("sh");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("linesLeft");
    // An approved receipt refuses the delete; an SH that no line has raises no error yet removes
    // nothing; the only line cannot go. No row ends with zero lines.
    QTest::newRow("approved receipt") << true << 1 << BillMessages::ApprovedCannotEdit << 1;
    QTest::newRow("no such line") << false << 5 << QString() << 1;
    QTest::newRow("last line") << false << 1 << BillMessages::LastLineCannotDelete << 1;
}

void TstBillWindowsReceipt::deleteReceiptLineRules()
{
    QFETCH(bool, approved);
    QFETCH(int, sh);
    QFETCH(QString, error);
    QFETCH(int, linesLeft);
    const QString partner = newCustomer();
    const QString a = bill(BillKind::Shipment, partner, QStringLiteral("30"));
    const QString receipt = storeReceipt(partner, {{a, QStringLiteral("30")}}, approved);

    QString thrown;
    std::optional<Money> total;
    try {
        // Called directly, without the window; refusals come as a SalesError carrying the message
        // to show.
        total = BillWindowSupport::deleteReceiptLine(db(), receipt, sh, kOper);
    } catch (const SalesError &e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, error);
    const auto stored = ReceiptStore(db()).load(receipt);
    QCOMPARE(stored->lines.size(), linesLeft);
    QCOMPARE(stored->GetedMoney, ReceiptBill::sumLines(stored->lines));
    // A total is expected only when no error came and no line remains, which no row here reaches,
    // so it stays empty in every case.
    QCOMPARE(total.has_value(), error.isEmpty() && linesLeft == 0);
    // An approved receipt's amount stays applied to the bill.
    QCOMPARE(received(a), approved ? Money::fromInt(30) : Money());
}

void TstBillWindowsReceipt::malformedAmountRefusedNamingTheRow()
{
    const QString partner = newCustomer();
    const QString a = bill(BillKind::Shipment, partner, QStringLiteral("60"));
    const QString b = bill(BillKind::Shipment, partner, QStringLiteral("70"));
    // Receipt count before the attempt, to show that the refused save writes no row.
    const int before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK")).toInt();

    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(partner);
        BillGrid *g = w.grid();
        // Picks both bills; the editor ends on row 1's amount cell.
        for (int row : {0, 1}) {
            select(g, row, 1);
            const QString code = row == 0 ? a : b;
            ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) { chooseBill(p, code); });
            trigger(&w, QStringLiteral("mmAddSp"));
        }
        QLineEdit *editor = g->inPlaceEditor();
        QVERIFY(editor);
        editor->selectAll();
        // The editor drops the letter but keeps both dots, leaving "1.2.3", which is no number; it
        // adds nothing to the total, which stays at row 0's 60.
        QTest::keyClicks(editor, QStringLiteral("1.2x.3"));
        QCOMPARE(g->text(1, 6), QStringLiteral("1.2.3"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("60.00"));
        click(&w, QStringLiteral("btnSave"));
        // The message names row 2, counting from 1, and the cursor goes back to that cell: row 1
        // counting from 0, column 6.
        QCOMPARE(m_rec->lastText(), BillMessages::notANumber(2, QStringLiteral("收款金额"), QStringLiteral("1.2.3")));
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(g->currentColumn(), 6);
    }));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK")).toInt(), before);
}

void TstBillWindowsReceipt::viewModeWritesNothing()
{
    const QString partner = newCustomer();
    const QString a = bill(BillKind::Shipment, partner, QStringLiteral("90"));
    const QString receipt = storeReceipt(partner, {{a, QStringLiteral("90")}});
    const auto before = ReceiptStore(db()).load(receipt);

    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.ViewRecord(receipt); }, [&] {
        QCOMPARE(w.windowTitle(), QStringLiteral("浏览收款单"));
        // In view mode the write buttons are hidden and the editing actions disabled.
        for (const char *name : {"btnSave", "btnSh", "btnAdd"})
            QVERIFY2(child<QWidget>(&w, QLatin1String(name))->isHidden(), name);
        for (const char *name : {"mmAddSp", "mmAddRow", "mmDel", "mmClean"})
            QVERIFY2(!child<QAction>(&w, QLatin1String(name))->isEnabled(), name);
        QVERIFY(!child<QToolButton>(&w, QStringLiteral("btnCustomName"))->isEnabled());
        QCOMPARE(w.grid()->text(0, 1), a);
        // type() still reaches the model, and clicking the hidden buttons in code still runs their
        // handlers: saving fails, and approving reports the bill as not saved.
        type(w.grid(), 0, 6, QStringLiteral("1"));
        child<QPushButton>(&w, QStringLiteral("btnSave"))->click();
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SaveFailed);
        child<QPushButton>(&w, QStringLiteral("btnSh"))->click();
        QCOMPARE(m_rec->lastText(), BillWindowMessages::NotSavedYet);
    }));
    // Amounts, last date and approval state are unchanged, and the bill has nothing settled.
    const auto after = ReceiptStore(db()).load(receipt);
    QCOMPARE(after->GetedMoney, before->GetedMoney);
    QCOMPARE(after->lines[0].ThisGet, before->lines[0].ThisGet);
    QCOMPARE(after->LastDate, before->LastDate);
    QVERIFY(!after->IsSH);
    QCOMPARE(received(a), Money());
}

void TstBillWindowsReceipt::approvalFailsWhenApprovedMeanwhile_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("new receipt") << false;
    QTest::newRow("opened receipt") << true;
}

void TstBillWindowsReceipt::approvalFailsWhenApprovedMeanwhile()
{
    QFETCH(bool, edit);
    const QString partner = newCustomer();
    const QString shipment = bill(BillKind::Shipment, partner, QStringLiteral("40"));
    // A draft of 15 on the 40 bill. In the new-receipt case it stays a draft, and the window makes
    // a second receipt of 10.
    const QString stored = storeReceipt(partner, {{shipment, QStringLiteral("15")}});

    TfrmSXSKBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { edit ? w.EditRecord(stored) : w.AddRecord(); }, [&] {
        if (!edit) {
            child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(partner);
            select(w.grid(), 0, 1);
            ModalDriver<TfrmSelectBill> driver([&](TfrmSelectBill *p) { chooseBill(p, shipment); });
            trigger(&w, QStringLiteral("mmAddSp"));
            QVERIFY(driver.ran());
            // setText on the grid puts 10 in the amount without going through the editor.
            w.grid()->setText(0, 6, QStringLiteral("10"));
        }
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        code = w.storedCode();
        // The receipt list approves it while the window is still open.
        ReceiptStore(db()).approve(code, QStringLiteral("别人"));
        // What the other approval settled, so the check below can show that the window's approval
        // adds nothing.
        const Money after = received(shipment);
        m_rec->clear();
        click(&w, QStringLiteral("btnSh"));
        // Two error boxes: the store's already-approved message, then the window's approval
        // failure under its error title.
        QCOMPARE(m_rec->count(), 2);
        QCOMPARE(m_rec->messages().at(0).kind, MessageBoxSeam::Kind::Error);
        QCOMPARE(m_rec->messages().at(0).text, BillMessages::AlreadyApproved);
        QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Error);
        QCOMPARE(m_rec->lastText(), BillWindowMessages::ApproveFailed);
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("错误提示"));
        // Applied once, by the approval that won.
        QCOMPARE(received(shipment), after);
    }));
    // Only the approved receipt counts: 15 for the opened draft, 10 for the new receipt, while the
    // 15 draft stays unapproved.
    QCOMPARE(received(shipment), edit ? Money::fromInt(15) : Money::fromInt(10));
    // The approver stays the other operator.
    QCOMPARE(ReceiptStore(db()).load(code)->SHMan, QStringLiteral("别人"));
}

void TstBillWindowsReceipt::printing()
{
    const QString partner = newCustomer();
    const QString a = bill(BillKind::Shipment, partner, QStringLiteral("10"));
    const QString receipt = storeReceipt(partner, {{a, QStringLiteral("10")}});
    TfrmSXSKBill w;
    QVERIFY(withWindow(w, [&] { w.ViewRecord(receipt); }, [&] {
        // Both the button and the menu action; names that start with 'm' are actions.
        for (const char *via : {"btnPrint", "mmPrint"}) {
            // The real dialogs replace the recording seam while the command runs, and the report
            // dialog must come up for this receipt's code.
            const ShownPrint shown = printThroughDialogs([&] {
                if (via[0] == 'm')
                    trigger(&w, QLatin1String(via));
                else
                    click(&w, QLatin1String(via));
            });
            QCOMPARE(shown.dialog, QStringLiteral("TfrmReport"));
            QCOMPARE(shown.kind, QStringLiteral("btSXSK"));
            QCOMPARE(shown.billCode, receipt);
        }
        // Printing a stored receipt shows no message box.
        QCOMPARE(m_rec->count(), 0);
    }));
    TfrmSXSKBill n;
    QVERIFY(withWindow(n, [&] { n.AddRecord(); }, [&] {
        // A new, unsaved receipt opens no dialog, and the window says the bill was not found.
        const ShownPrint unsaved = printThroughDialogs([&] { click(&n, QStringLiteral("btnPrint")); });
        QVERIFY2(unsaved.dialog.isEmpty(), qPrintable(unsaved.dialog));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::PrintNotFound);
    }));
    // Nothing reached the recording seam, because every print here went through the real dialogs.
    QVERIFY(printed().isEmpty());
}

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots as test cases.
QTEST_MAIN(TstBillWindowsReceipt)
#include "tst_billwindows_receipt.moc"

/*
 * Widget tests of the shipment, return and receipt bill windows, run against the database of a
 * TestSession seeded once in initTestCase with three products, a customer, a carrier and one
 * handler. Each case opens a window through withWindow, acts as a clerk with the shared helpers
 * (scan, type, select, click, trigger, ModalDriver for pickers), and a fresh MessageRecorder from
 * init captures every message box so the case can check its text, kind and count. Most cases then
 * load the bill back through SalesBillStore to check what was written. Bills pile up in the shared
 * database from case to case, so cases compare counts before and after, and any case that empties
 * a master table or changes options puts them back.
 */
#include "app/inifile.h"
#include "app/session.h"
#include "bills/billmessages.h"
#include "bills/billwindowsupport.h"
#include "bills/pickers/pickergrid.h"
#include "bills/pickers/queryprice.h"
#include "bills/pickers/selectcustom.h"
#include "bills/pickers/selectemp.h"
#include "bills/pickers/selectsp.h"
#include "bills/salesbillstore.h"
#include "bills/windows/shthbill.h"
#include "bills/windows/sxchbill.h"
#include "bills/windows/sxskbill.h"
#include "data/database.h"
#include "data/sqllistmodel.h"
#include "masterdata/customerstore.h"
#include "masterdata/editframe/group.h"
#include "masterdata/employeestore.h"
#include "masterdata/lookupstore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "messagerecorder.h"
#include "security/passwordhash.h"
#include "testsession.h"
#include "tst_billwindows_common.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <memory>

using namespace BillWindowTest;

namespace {

/** A new window of the bill kind "shipment", "return" or "receipt". */
std::unique_ptr<TfrmBaseBillInput> newBillWindow(const QString &kind)
{
    // Any kind other than these two, including a misspelt one, gives the receipt window.
    if (kind == QLatin1String("shipment"))
        return std::make_unique<TfrmSXCHBill>();
    if (kind == QLatin1String("return"))
        return std::make_unique<TfrmSHTHBill>();
    return std::make_unique<TfrmSXSKBill>();
}

const QString kOper = QStringLiteral("超级管理员");
const QString kCustomer = QStringLiteral("KH001)华达贸易");
// Bar codes of the seeded products; scan() finds products by them, so they must match the sn
// values in addProducts.
const QString kSnCola = QStringLiteral("6900000000011");
const QString kSnJuice = QStringLiteral("6900000000028");
const QString kSnWater = QStringLiteral("6900000000035");

/** A line of a bill stored directly through the store: code, quantity, price (no discount). */
struct StoredLine
{
    // All three are parsed with Money::parse in storeBill and the result is dereferenced, so each
    // must be a valid number.
    QString code;
    QString qty;
    QString price;
};

void pressEnter(BillGrid *grid)
{
    // The key goes to the in-place editor when one is open, as a clerk's key would, and to the
    // grid otherwise.
    QWidget *target = grid->inPlaceEditor() ? static_cast<QWidget *>(grid->inPlaceEditor()) : grid;
    QTest::keyClick(target, Qt::Key_Return);
}

} // namespace

// Each slot is one case; data slots feed their case several rows. The master data from
// initTestCase and the session stay for the whole run, while the recorder is replaced for every
// case.
class TstBillWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void workedExamples_data();
    void workedExamples();
    void shipmentSavedReopenedEditedApproved();
    void approvalNeedsASaveFirst_data();
    void approvalNeedsASaveFirst();
    void barcodeTwiceGivesOneLine();
    void barcodeIntoFullGridAddsARow();
    void unknownBarcodeWarns();
    void pickingAProduct_data();
    void pickingAProduct();
    void typedQuantityAfterPicking_data();
    void typedQuantityAfterPicking();
    void deletingAStoredLineKeepsTotals_data();
    void deletingAStoredLineKeepsTotals();
    void deletingInAnUnsavedBillTouchesNoStoredLine();
    void deletingALineOfAnApprovedBillIsRefused();
    void storeRefusingALineDeletionKeepsTheRow_data();
    void storeRefusingALineDeletionKeepsTheRow();
    void deleteLineRules_data();
    void deleteLineRules();
    void malformedNumberRefusedNamingTheRow_data();
    void malformedNumberRefusedNamingTheRow();
    void incompleteLinesRefused();
    void moreThanFiftyLinesShownAndKept();
    void viewModeWritesNothing();
    void returnBill();
    void optionsAreSharedAndRemembered();
    void customerAndCarrierButtons();
    void enterWalksTheShipmentGrid();
    void headerPickButtons();
    void tabFollowsTheRows_data();
    void tabFollowsTheRows();
    void tabInTheGridSkipsTheLineNumber_data();
    void tabInTheGridSkipsTheLineNumber();
    void pickersOpenFromTheKeyboard_data();
    void pickersOpenFromTheKeyboard();
    void priceHistory();
    void emptyMasterDataAsksToAddOne_data();
    void emptyMasterDataAsksToAddOne();
    void approvalFailsWhenApprovedMeanwhile_data();
    void approvalFailsWhenApprovedMeanwhile();
    void gridNumbersStandOnTheRight();
    void newBillButtonStartsAgain();
    void newBillKeepsSettlementAndDelivery_data();
    void newBillKeepsSettlementAndDelivery();
    void clearingAndAddingRows();
    void copyGridAsTabSeparatedText();
    void printing_data();
    void printing();
    void deniedButtonsStayDisabled();

private:
    // Every store and query in the cases goes through the session's connection.
    const Database &db() { return m_session->db(); }
    // Stores a bill directly through SalesBillStore, not through a window, to stand for another
    // client or an earlier save; returns the code the store gave it.
    QString storeBill(BillKind kind, const QList<StoredLine> &lines, bool approve = false);
    // The master data every case starts with; a case that empties a table puts its rows back.
    void addProducts();
    void addPartners();
    void addHandlers();
    // Rows in SXCH, read before and after a refused save to prove nothing was written.
    int billCount();

    // Created in initTestCase and kept for the whole run, so data written by one case is seen by
    // later ones.
    std::unique_ptr<TestSession> m_session;
    // Replaced in init, so each case's message count starts at zero.
    std::unique_ptr<MessageRecorder> m_rec;
    // Id of the product class the seeded products belong to; zero until addProducts first makes
    // it.
    int m_drinks = 0;
};

void TstBillWindows::initTestCase()
{
    SL_REQUIRE_ENGINE();
    QApplication::setQuitOnLastWindowClosed(false);
    // A session with its own database; the stores below work through it.
    m_session = std::make_unique<TestSession>();

    addProducts();
    addPartners();
    addHandlers();
    // The seeded employee's name, so a new bill opens with the handler filled in.
    m_session->ctx().DefaultEmp = QStringLiteral("张三");
    // The worked examples are given with two decimals everywhere; a fresh install shows whole quantities.
    m_session->ctx().CountSet = QStringLiteral("0.00");
}

void TstBillWindows::addProducts()
{
    // The class is made only on the first call; when emptyMasterDataAsksToAddOne restores the
    // products, they go back into the same class.
    if (m_drinks == 0)
        m_drinks = ProductClassStore(db()).addChild(0, QStringLiteral("饮料"), kOper);
    // Plain text rows turned into QString below; price goes through Money::parse, so it must
    // parse.
    struct P { const char *code, *name, *sn, *price, *kg, *dw, *note; };
    const P products[] = {
        {"SP01", "可乐", "6900000000011", "12.5", "330ml", "罐", "冷藏"},
        {"SP02", "橙汁", "6900000000028", "9.99", "1L", "瓶", ""},
        {"SP03", "矿泉水", "6900000000035", "2", "550ml", "瓶", ""},
    };
    // One store for all three inserts; every product carries m_drinks as its class.
    const ProductStore store(db());
    for (const P &p : products) {
        ZlSpInfo sp;
        sp.SpCode = QString::fromUtf8(p.code);
        sp.SpName = QString::fromUtf8(p.name);
        sp.SpSn = QString::fromUtf8(p.sn);
        // 12.5, 9.99 and 2 are the prices the worked examples and totals in the cases build on.
        sp.SpOutPrice = *Money::parse(QString::fromUtf8(p.price));
        sp.SpKg = QString::fromUtf8(p.kg);
        sp.SpDw = QString::fromUtf8(p.dw);
        sp.SpNote = QString::fromUtf8(p.note);
        sp.SpClass = m_drinks;
        store.insert(sp, kOper);
    }
}

void TstBillWindows::addPartners()
{
    // Two partners: a customer with address, contact and phone, and a carrier picked by the
    // carrier button in customerAndCarrierButtons.
    const CustomerStore customers(db());
    ZlCustom c;
    c.CusCode = QStringLiteral("KH001");
    c.CusName = QStringLiteral("华达贸易");
    c.CusAddr = QStringLiteral("北京路1号");
    c.CusMan = QStringLiteral("王经理");
    c.CusPhone = QStringLiteral("020-12345678");
    customers.insert(c, kOper);
    // Reset so the carrier does not inherit the customer's address.
    c = {};
    c.CusCode = QStringLiteral("WL001");
    c.CusName = QStringLiteral("顺达物流");
    c.CusMan = QStringLiteral("李师傅");
    c.CusPhone = QStringLiteral("13900000000");
    customers.insert(c, kOper);
}

void TstBillWindows::addHandlers()
{
    ZlEmployee e;
    e.EmpCode = QStringLiteral("E01");
    e.EmpName = QStringLiteral("张三");
    e.EmpInDate = QDate(2020, 1, 1);
    // The only handler; its name is the session's default, and the handler picker chooses it by
    // code.
    EmployeeStore(db()).insert(e, kOper);
}

void TstBillWindows::cleanupTestCase()
{
    m_session.reset();
}

void TstBillWindows::init()
{
    // A new recorder for each case, so count() and last() see only that case's messages.
    m_rec = std::make_unique<MessageRecorder>();
    // Prints recorded in the previous case must not count against printing's final check.
    printed().clear();
}

void TstBillWindows::cleanup()
{
    // Destroyed before the settings file is touched, so the recorder's lifetime matches the case.
    m_rec.reset();
    // The option boxes are remembered in the settings file: every case starts with both off.
    IniFile ini(m_session->ctx().settingsPath());
    ini.load();
    ini.eraseKey(QStringLiteral("SysSet"), QStringLiteral("IfUseWL"));
    ini.eraseKey(QStringLiteral("SysSet"), QStringLiteral("IfUseUnit"));
    // Without the save the erased keys would stay in the file.
    ini.save();
}

// Dated today with the seeded handler and kCustomer; each line gets a generated name, since only
// the code matters to the cases.
QString TstBillWindows::storeBill(BillKind kind, const QList<StoredLine> &lines, bool approve)
{
    SalesBill b;
    b.BillType = kind;
    b.dDate = QDate::currentDate();
    b.SXMan = QStringLiteral("张三");
    b.setPartner(kCustomer);
    int sh = 0;
    for (const StoredLine &l : lines) {
        SalesBillLine line;
        // Line numbers 1, 2, 3 … in list order, as a window would number a new bill.
        line.SH = ++sh;
        line.SpCode = l.code;
        line.SpName = QStringLiteral("货品") + l.code;
        line.SpQty = *Money::parse(l.qty);
        line.SpPrice = *Money::parse(l.price);
        // No discount: the discounted price equals the price and the amount is quantity times
        // price, e.g. 2 × 9.99 = 19.98.
        line.JKPrice = line.SpPrice;
        line.SpMoney = line.SpQty.multipliedBy(line.SpPrice);
        b.lines << line;
    }
    const SalesBillStore store(db(), kind);
    // The store draws the code itself; empty braces pass no second argument's content.
    const QString code = store.saveNew(b, {}, kOper);
    // Approval is a second store call after the save, done by the same operator.
    if (approve)
        store.approve(code, kOper);
    return code;
}

int TstBillWindows::billCount()
{
    // Counts every row of the table, used only as a before-and-after pair.
    return db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt();
}

// --- recomputation and the first save ------------------------------------------------------------

void TstBillWindows::workedExamples_data()
{
    // Each row scans one product, types a discount and a quantity, then checks the discounted
    // price, the amount, the total quantity shown under the pattern in countPattern, and the
    // stored bill.
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("jkPrice");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("totalQty");
    QTest::addColumn<QString>("countPattern");

    // 12.50 × 0.88 = 11.00, times 3 = 33.00.
    QTest::newRow("12.50 x 0.88 x 3") << kSnCola << "0.88" << "3" << "11.00" << "33.00" << "3.00" << "0.00";
    // 9.99 × 0.95 = 9.4905, shown as 9.49; 9.49 × 7 = 66.43.
    QTest::newRow("9.99 x 0.95 x 7, price rounded first")
        << kSnJuice << "0.95" << "7" << "9.49" << "66.43" << "7.00" << "0.00";
    // A discount of 1 leaves 12.50; 2 × 12.50 = 25.00.
    QTest::newRow("discount 1 keeps the price") << kSnCola << "1" << "2" << "12.50" << "25.00" << "2.00" << "0.00";
    // 0.5 × 9.99 = 4.995, kept as 5.00; the total quantity shows 0.50 under the two-decimal
    // pattern.
    QTest::newRow("fractional quantity") << kSnJuice << "1" << "0.5" << "9.99" << "5.00" << "0.50" << "0.00";
    // Under the pattern 0. the total still shows the fraction 0.5 rather than rounding it away.
    QTest::newRow("whole-number pattern keeps a fraction")
        << kSnJuice << "1" << "0.5" << "9.99" << "5.00" << "0.5" << "0.";
    // Under the same pattern a whole total shows as plain 3.
    QTest::newRow("whole-number pattern") << kSnCola << "0.88" << "3" << "11.00" << "33.00" << "3" << "0.";
}

void TstBillWindows::workedExamples()
{
    QFETCH(QString, barcode);
    QFETCH(QString, discount);
    QFETCH(QString, qty);
    QFETCH(QString, jkPrice);
    QFETCH(QString, amount);
    QFETCH(QString, totalQty);
    QFETCH(QString, countPattern);
    m_session->ctx().CountSet = countPattern;
    // The guard puts the two-decimal pattern back even when a QCOMPARE leaves the case early.
    const auto restore = qScopeGuard([this] { m_session->ctx().CountSet = QStringLiteral("0.00"); });

    TfrmSXCHBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        scan(&w, barcode);
        BillGrid *g = w.grid();
        // A first scan puts quantity 1 on the line before anything is typed.
        QCOMPARE(g->text(0, 5), QStringLiteral("1"));
        // The discount goes in before the quantity; each typed cell recomputes the discounted
        // price and the amount.
        type(g, 0, 7, discount);
        type(g, 0, 5, qty);
        QCOMPARE(g->text(0, 8), jkPrice);
        QCOMPARE(g->text(0, 9), amount);
        // With one line, the bill total and the amount receivable both equal the line amount.
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), amount);
        QCOMPARE(text(&w, QStringLiteral("edtBillQty")), totalQty);
        QCOMPARE(text(&w, QStringLiteral("edtYsMoney")), amount);
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        // The code field shows the stored code after the save, and the store is read with it
        // below.
        code = text(&w, QStringLiteral("edtCode"));
    }));
    QVERIFY(!QTest::currentTestFailed());

    const auto bill = SalesBillStore(db(), BillKind::Shipment).load(code);
    QVERIFY(bill);
    QCOMPARE(bill->lines.size(), 1);
    QCOMPARE(bill->lines[0].JKPrice, *Money::parse(jkPrice));
    QCOMPARE(bill->lines[0].SpMoney, *Money::parse(amount));
    QCOMPARE(bill->BillMoney, *Money::parse(amount));
    QCOMPARE(bill->YsMoney, *Money::parse(amount));
    // The typed quantity parses to the stored total quantity, whatever pattern the window showed
    // it with.
    QCOMPARE(bill->BillQty, *Money::parse(qty));
}

// One bill through its whole life: new, saved under a freshly drawn code, reopened, edited,
// refused approval until saved, then approved.
void TstBillWindows::shipmentSavedReopenedEditedApproved()
{
    QString preview, code;
    {
        TfrmSXCHBill w;
        QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
            QCOMPARE(w.windowTitle(), QStringLiteral("新建销售单"));
            // Only a preview at this point; the real code is drawn when the bill is saved.
            preview = text(&w, QStringLiteral("edtCode"));
            QVERIFY(preview.startsWith(QStringLiteral("No.")));
            QCOMPARE(text(&w, QStringLiteral("edtEmp")), QStringLiteral("张三"));
            QCOMPARE(child<QDateEdit>(&w, QStringLiteral("dDate"))->date(), QDate::currentDate());
            // The new-bill button stays off until this bill is stored.
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnAdd"))->isEnabled());
            // A new bill shows 50 empty rows numbered 1 to 50.
            QCOMPARE(w.grid()->rowCount(), 50);
            QCOMPARE(w.grid()->text(49, 0), QStringLiteral("50"));

            child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
            child<QLineEdit>(&w, QStringLiteral("edtFpCode"))->setText(QStringLiteral("FP-9"));
            BillGrid *g = w.grid();
            scan(&w, kSnCola);
            type(g, 0, 7, QStringLiteral("0.88"));
            type(g, 0, 5, QStringLiteral("3"));
            scan(&w, kSnJuice);
            type(g, 1, 7, QStringLiteral("0.95"));
            type(g, 1, 5, QStringLiteral("7"));
            // 33.00 + 66.43 = 99.43, from the two lines of workedExamples.
            QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("99.43"));

            // Another client stores a bill meanwhile and takes the code this window shows.
            storeBill(BillKind::Shipment, {{QStringLiteral("SP03"), QStringLiteral("1"), QStringLiteral("2")}});
            click(&w, QStringLiteral("btnSave"));
            QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
            code = text(&w, QStringLiteral("edtCode"));
            QCOMPARE(w.storedCode(), code);
            // After the save only a new bill can be started: save goes off and the new-bill button
            // comes on.
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnSave"))->isEnabled());
            QVERIFY(child<QPushButton>(&w, QStringLiteral("btnAdd"))->isEnabled());
        }));
        QVERIFY(!QTest::currentTestFailed());
    }
    // Had the preview been stored as shown, it would clash with the bill stored meanwhile.
    QVERIFY2(code != preview, "the code was drawn again at saving");

    const SalesBillStore store(db(), BillKind::Shipment);
    auto bill = store.load(code);
    QVERIFY(bill);
    QCOMPARE(bill->lines.size(), 2);
    QCOMPARE(bill->lines[0].SH, 1);
    QCOMPARE(bill->lines[1].SH, 2);
    QCOMPARE(bill->BillMoney, *Money::parse(QStringLiteral("99.43")));
    QCOMPARE(bill->FpCode, QStringLiteral("FP-9"));
    // The bill was saved with a number in edtFpCode and comes back with IsFp set; it is not
    // approved yet.
    QVERIFY(bill->IsFp);
    QVERIFY(!bill->IsSH);
    // OperMan is the session user, the same name the seed data uses.
    QCOMPARE(bill->OperMan, kOper);

    {
        TfrmSXCHBill w;
        QVERIFY(withWindow(w, [&] { w.EditRecord(code); }, [&] {
            QCOMPARE(w.windowTitle(), QStringLiteral("编辑销售单"));
            BillGrid *g = w.grid();
            QCOMPARE(g->text(0, 0), QStringLiteral("1"));
            QCOMPARE(g->text(0, 1), QStringLiteral("SP01"));
            // Reopened, quantities show with two decimals under the session's count pattern.
            QCOMPARE(g->text(0, 5), QStringLiteral("3.00"));
            QCOMPARE(g->text(0, 7), QStringLiteral("0.88"));
            QCOMPARE(g->text(1, 8), QStringLiteral("9.49"));
            // The first empty row after the two stored lines is numbered 3.
            QCOMPARE(g->text(2, 0), QStringLiteral("3"));
            QCOMPARE(text(&w, QStringLiteral("edtCustomName")), kCustomer);
            QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("99.43"));

            // 4 × 11.00 = 44.00, recomputed as soon as the quantity changes.
            type(g, 0, 5, QStringLiteral("4"));
            QCOMPARE(g->text(0, 9), QStringLiteral("44.00"));
            // The quantity change is not stored yet, so approval is refused.
            click(&w, QStringLiteral("btnSh"));
            QCOMPARE(m_rec->lastText(), BillWindowMessages::NotSavedYet);
            click(&w, QStringLiteral("btnSave"));
            QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
            // Unlike a first save, saving an opened bill leaves the new-bill button off.
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnAdd"))->isEnabled());
            click(&w, QStringLiteral("btnSh"));
            QCOMPARE(m_rec->lastText(), BillWindowMessages::Approved);
            // After approval save and approve are off, while printing stays on.
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnSh"))->isEnabled());
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnSave"))->isEnabled());
            QVERIFY(child<QPushButton>(&w, QStringLiteral("btnPrint"))->isEnabled());
        }));
        QVERIFY(!QTest::currentTestFailed());
    }
    bill = store.load(code);
    QCOMPARE(bill->lines[0].SpQty, Money::fromInt(4));
    QCOMPARE(bill->lines[0].SpMoney, Money::fromInt(44));
    // 44.00 + 66.43 = 110.43, and the total quantity 4 + 7 = 11.
    QCOMPARE(bill->BillMoney, *Money::parse(QStringLiteral("110.43")));
    QCOMPARE(bill->BillQty, Money::fromInt(11));
    QVERIFY(bill->IsSH);
    // SHMan is the operator who pressed approve.
    QCOMPARE(bill->SHMan, kOper);
}

void TstBillWindows::approvalNeedsASaveFirst_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("new bill") << false;
    QTest::newRow("opened stored bill") << true;
}

// In both rows the window holds nothing saved by itself, so approval must warn without asking the
// store.
void TstBillWindows::approvalNeedsASaveFirst()
{
    QFETCH(bool, edit);
    const QString code = storeBill(BillKind::Shipment, {{QStringLiteral("SP01"), QStringLiteral("1"), QStringLiteral("5")}});
    TfrmSXCHBill w;
    // The stored bill is there in both rows; only the opened row loads it.
    QVERIFY(withWindow(w, [&] { edit ? w.EditRecord(code) : w.AddRecord(); }, [&] {
        click(&w, QStringLiteral("btnSh"));
        QCOMPARE(m_rec->count(), 1);
        QCOMPARE(m_rec->lastText(), BillWindowMessages::NotSavedYet);
        // A warning, not an error, and the only message.
        QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Warning);
    }));
    // The stored bill stays unapproved either way.
    QVERIFY(!SalesBillStore(db(), BillKind::Shipment).load(code)->IsSH);
}

// --- bar codes and the picker ----------------------------------------------------------------------

void TstBillWindows::barcodeTwiceGivesOneLine()
{
    // The same bar code twice, the second with spaces round it, must add to one line rather than
    // make a second.
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        scan(&w, kSnCola);
        // Spaces before and after are trimmed before the lookup.
        scan(&w, QStringLiteral("  ") + kSnCola + QStringLiteral(" "));
        BillGrid *g = w.grid();
        QCOMPARE(g->text(0, 1), QStringLiteral("SP01"));
        QCOMPARE(g->text(0, 2), QStringLiteral("可乐"));
        QCOMPARE(g->text(0, 3), QStringLiteral("330ml"));
        QCOMPARE(g->text(0, 4), QStringLiteral("罐"));
        // Two scans give quantity 2; the price shows as stored, 12.5, and the amount 2 × 12.50 =
        // 25.00.
        QCOMPARE(g->text(0, 5), QStringLiteral("2"));
        QCOMPARE(g->text(0, 6), QStringLiteral("12.5"));
        QCOMPARE(g->text(0, 10), QStringLiteral("冷藏"));
        QVERIFY(g->isRowEmpty(1));
        QCOMPARE(g->text(0, 9), QStringLiteral("25.00"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("25.00"));
        auto *sn = child<QLineEdit>(&w, QStringLiteral("edtSn"));
        // The scanned text stays selected, so the next scan replaces it.
        QCOMPARE(sn->selectedText(), sn->text());
        QCOMPARE(m_rec->count(), 0);
    }));
}

void TstBillWindows::barcodeIntoFullGridAddsARow()
{
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        BillGrid *g = w.grid();
        // Every one of the 50 rows gets a code and a name, so no row counts as empty.
        for (int r = 0; r < g->rowCount(); ++r) {
            g->setText(r, 1, QStringLiteral("X%1").arg(r));
            g->setText(r, 2, QStringLiteral("占位"));
        }
        scan(&w, kSnJuice);
        // The scan appends a 51st row numbered 51 instead of overwriting a row.
        QCOMPARE(g->rowCount(), 51);
        QCOMPARE(g->text(50, 0), QStringLiteral("51"));
        QCOMPARE(g->text(50, 1), QStringLiteral("SP02"));
        for (int r = 0; r < 50; ++r)
            QCOMPARE(g->text(r, 1), QStringLiteral("X%1").arg(r));
        // The next scan of it counts up the new line.
        scan(&w, kSnJuice);
        QCOMPARE(g->rowCount(), 51);
        QCOMPARE(g->text(50, 5), QStringLiteral("2"));
    }));
}

void TstBillWindows::unknownBarcodeWarns()
{
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        // A bar code no product carries.
        scan(&w, QStringLiteral("0000000000000"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::BarcodeNotFound);
        QVERIFY(w.grid()->isRowEmpty(0));
        auto *sn = child<QLineEdit>(&w, QStringLiteral("edtSn"));
        // The whole unknown code stays selected for the next scan.
        QCOMPARE(sn->selectedText(), QStringLiteral("0000000000000"));
    }));
}

// Picking a product already on the bill is refused, even on its own row; only a product not yet on
// the bill goes in.
void TstBillWindows::pickingAProduct_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a product of another row") << 1 << "SP01" << true;
    QTest::newRow("the row's own product") << 0 << "SP01" << true;
    QTest::newRow("a new product") << 1 << "SP02" << false;
}

void TstBillWindows::pickingAProduct()
{
    QFETCH(int, row);
    QFETCH(QString, product);
    QFETCH(bool, refused);

    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        BillGrid *g = w.grid();
        scan(&w, kSnCola);
        // Quantity 5 on the cola line lets the refusal cases prove that line was left as it was.
        type(g, 0, 5, QStringLiteral("5"));
        // Selecting a code cell shows the picker button beside it.
        select(g, row, 1);
        auto *button = child<QToolButton>(&w, QStringLiteral("btnSelectSP"));
        QVERIFY(button->isVisible());
        // The picker button ends 3 pixels right of the cell's right edge and shares its bottom
        // edge.
        QCOMPARE(button->geometry().right(), g->cellRect(row, 1).right() + 3);
        QCOMPARE(button->geometry().bottom(), g->cellRect(row, 1).bottom());
        // The driver runs the lambda on the picker once it comes up as a modal window; ran() tells
        // whether it did.
        ModalDriver<TfrmSelectSp> driver([&](TfrmSelectSp *p) { choose(p, product); });
        button->click();
        QVERIFY(driver.ran());
        if (refused) {
            QCOMPARE(m_rec->lastText(), BillWindowMessages::DuplicateLine);
            QCOMPARE(g->text(0, 1), QStringLiteral("SP01"));
            QCOMPARE(g->text(0, 5), QStringLiteral("5"));
            // A refused pick leaves the target row empty.
            QVERIFY(g->isRowEmpty(1));
        } else {
            QCOMPARE(m_rec->count(), 0);
            QCOMPARE(g->text(row, 1), product);
            // A new product starts at quantity 1, so the amount is its price 9.99.
            QCOMPARE(g->text(row, 9), QStringLiteral("9.99"));
            QCOMPARE(g->currentRow(), row);
            // After a pick the cursor waits on the quantity.
            QCOMPARE(g->currentColumn(), 5);
        }
    }));
}

// Every way of opening the picker from the code cell and of taking a product in it, for shipment
// and return windows, must leave the quantity ready to be typed over.
void TstBillWindows::typedQuantityAfterPicking_data()
{
    QTest::addColumn<bool>("shipment");
    QTest::addColumn<QString>("open");    // how the picker is opened from the code cell
    QTest::addColumn<QString>("take");    // how the product is taken in the picker
    // The grid taking the focus while the window waits to be active again must not close the
    // editor.
    QTest::addColumn<bool>("focusBack");  // the window comes back with the focus on the grid itself

    QTest::newRow("enter, select button") << true << "enter" << "select button" << false;
    QTest::newRow("enter, double click") << true << "enter" << "double click" << false;
    QTest::newRow("enter, enter") << true << "enter" << "enter" << false;
    QTest::newRow("F4, double click") << true << "f4" << "double click" << false;
    QTest::newRow("double click, double click") << true << "double click" << "double click" << false;
    QTest::newRow("double click, enter") << true << "double click" << "enter" << false;
    QTest::newRow("double click, double click, grid focused")
        << true << "double click" << "double click" << true;
    QTest::newRow("enter, select button, grid focused") << true << "enter" << "select button" << true;
    QTest::newRow("return: F4, double click") << false << "f4" << "double click" << false;
    QTest::newRow("return: double click, enter, grid focused") << false << "double click" << "enter" << true;
    // A scan keeps the keys in the barcode field for the next one; Shift+Tab goes back to the grid.
    QTest::newRow("scanned") << true << "scan" << "" << false;
    QTest::newRow("return: scanned") << false << "scan" << "" << false;
}

void TstBillWindows::typedQuantityAfterPicking()
{
    QFETCH(bool, shipment);
    QFETCH(QString, open);
    QFETCH(QString, take);
    QFETCH(bool, focusBack);

    // Held as the common sales-window type so both kinds run the same steps.
    std::unique_ptr<TfrmSalesBillInput> w;
    if (shipment)
        w = std::make_unique<TfrmSXCHBill>();
    else
        w = std::make_unique<TfrmSHTHBill>();
    QString code;
    QVERIFY(withWindow(*w, [&] { w->AddRecord(); }, [&] {
        // Keys sent to the window handle need the window active first.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        child<QLineEdit>(w.get(), QStringLiteral("edtCustomName"))->setText(kCustomer);
        BillGrid *g = w->grid();
        // The code cell of the first row, where Enter, F4 or a double click opens the picker.
        g->goToCell(0, 1);
        if (open == QLatin1String("scan")) {
            scan(w.get(), kSnJuice);
            QCOMPARE(w->focusWidget()->objectName(), QStringLiteral("edtSn"));
            // At most four Shift+Tab presses, stopping once focus is on the grid or inside it.
            for (int i = 0; i < 4 && w->focusWidget() != g && !g->isAncestorOf(w->focusWidget()); ++i)
                QTest::keyClick(w->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            ModalDriver<TfrmSelectSp> driver([&](TfrmSelectSp *p) {
                // The picker row is found by code rather than by position, so added products do
                // not break the case.
                const int row = p->model()->findRow(QStringLiteral("SP02"));
                QVERIFY(row >= 0);
                const QModelIndex index = p->model()->index(row, 1);
                p->grid()->setCurrentIndex(index);
                if (take == QLatin1String("select button")) {
                    QTest::mouseClick(child<QPushButton>(p, QStringLiteral("btnSelect")), Qt::LeftButton);
                } else if (take == QLatin1String("double click")) {
                    // The double click lands on the centre of the chosen cell, mapped into picker
                    // coordinates.
                    const QPoint at = p->grid()->viewport()->mapTo(p, p->grid()->visualRect(index).center());
                    QTest::mouseDClick(p->windowHandle(), Qt::LeftButton, {}, at);
                } else {
                    // Enter must go to the picker's grid to take the current row.
                    p->grid()->setFocus();
                    QTest::keyClick(p->windowHandle(), Qt::Key_Return);
                }
            });
            if (open == QLatin1String("enter")) {
                QTest::keyClick(w->windowHandle(), Qt::Key_Return);
            } else if (open == QLatin1String("f4")) {
                QTest::keyClick(w->windowHandle(), Qt::Key_F4);
            } else {
                // Double click on the centre of the code cell, mapped from the grid viewport into
                // window coordinates.
                const QPoint at = g->viewport()->mapTo(w.get(), g->cellRect(0, 1).center());
                QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, at);
            }
            QVERIFY(driver.ran());
            // Whatever gives the grid itself the focus while the window waits to be active again leaves the
            // editor open.
            if (focusBack)
                g->setFocus(Qt::OtherFocusReason);
            // The offscreen platform gives the window back its activation only when asked, as a desktop does.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            // The quantity editor must be open and hold the focus once the window is active again.
            QVERIFY(g->inPlaceEditor());
            QCOMPARE(QApplication::focusWidget(), g->inPlaceEditor());
        }
        QCOMPARE(g->text(0, 1), QStringLiteral("SP02"));
        // A picked or scanned product starts with quantity 1.
        QCOMPARE(g->text(0, 5), QStringLiteral("1"));
        // What the clerk types next replaces the picked line's quantity.
        QCOMPARE(g->currentRow(), 0);
        QCOMPARE(g->currentColumn(), 5);
        // Typed straight after the pick, the 4 must replace the 1 rather than append to it.
        QTest::keyClick(w->windowHandle(), Qt::Key_4);
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        QCOMPARE(g->text(0, 5), QStringLiteral("4"));
        // Only the shipment grid moves on with Enter, here to the price; the return grid has no
        // Enter walk.
        if (shipment)
            QCOMPARE(g->currentColumn(), 6);
        click(w.get(), QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        code = text(w.get(), QStringLiteral("edtCode"));
    }));
    QVERIFY(!QTest::currentTestFailed());
    const auto bill = SalesBillStore(db(), shipment ? BillKind::Shipment : BillKind::Return).load(code);
    QVERIFY(bill);
    QCOMPARE(bill->lines.size(), 1);
    QCOMPARE(bill->lines[0].SpQty, Money::fromInt(4));
    // 4 × 9.99 = 39.96.
    QCOMPARE(bill->lines[0].SpMoney, *Money::parse(QStringLiteral("39.96")));
}

// --- deleting lines ------------------------------------------------------------------------------------

void TstBillWindows::deletingAStoredLineKeepsTotals_data()
{
    // Whether the clerk answers yes to the delete question.
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void TstBillWindows::deletingAStoredLineKeepsTotals()
{
    QFETCH(bool, confirm);
    // Three stored lines: 1 × 12.5, 2 × 9.99 and 3 × 2.
    const QString code = storeBill(BillKind::Shipment, {{QStringLiteral("SP01"), QStringLiteral("1"), QStringLiteral("12.5")},
                                                        {QStringLiteral("SP02"), QStringLiteral("2"), QStringLiteral("9.99")},
                                                        {QStringLiteral("SP03"), QStringLiteral("3"), QStringLiteral("2")}});
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.EditRecord(code); }, [&] {
        BillGrid *g = w.grid();
        select(g, 1, 1);
        // The recorder answers the coming question with this value.
        m_rec->answerNext(confirm);
        trigger(&w, QStringLiteral("mmDel"));
        QCOMPARE(m_rec->messages().first().text, BillWindowMessages::DeleteRowQuestion);
        if (!confirm) {
            QCOMPARE(g->text(1, 1), QStringLiteral("SP02"));
            // Declined, the row stays and the lambda ends; the store check below expects all three
            // lines.
            return;
        }
        // The row is removed, not blanked, so 50 rows become 49.
        QCOMPARE(g->rowCount(), 49);
        QCOMPARE(g->text(0, 0), QStringLiteral("1"));
        // Rows keep the stored line numbers: 1, then 3, then 4 for the first empty row.
        QCOMPARE(g->text(1, 0), QStringLiteral("3"));
        QCOMPARE(g->text(1, 1), QStringLiteral("SP03"));
        QCOMPARE(g->text(2, 0), QStringLiteral("4"));
        // 12.50 + 3 × 2.00 = 18.50.
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("18.50"));
        trigger(&w, QStringLiteral("mmAddRow"));
        QCOMPARE(g->rowCount(), 50);
        // The added row is numbered 51, one past the highest number shown.
        QCOMPARE(g->text(49, 0), QStringLiteral("51"));
        // Closed without saving: the deletion stays, and so do the matching totals.
    }));
    QVERIFY(!QTest::currentTestFailed());

    const auto bill = SalesBillStore(db(), BillKind::Shipment).load(code);
    QCOMPARE(bill->lines.size(), confirm ? 2 : 3);
    // sumLines recomputes the totals from the stored lines; the stored header totals must agree,
    // whether a line went or not.
    const SalesTotals sum = SalesBill::sumLines(bill->lines);
    QCOMPARE(bill->BillMoney, sum.BillMoney);
    QCOMPARE(bill->YsMoney, sum.BillMoney);
    QCOMPARE(bill->BillQty, sum.BillQty);
    if (confirm) {
        QCOMPARE(bill->lines[0].SH, 1);
        // The remaining lines keep 1 and 3; nothing is renumbered.
        QCOMPARE(bill->lines[1].SH, 3);
        QCOMPARE(bill->BillMoney, *Money::parse(QStringLiteral("18.5")));
    }
}

void TstBillWindows::deletingInAnUnsavedBillTouchesNoStoredLine()
{
    TfrmSXCHBill w;
    QString other;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        const QString preview = text(&w, QStringLiteral("edtCode"));
        // Another client's bill now carries the code this window only previews.
        other = storeBill(BillKind::Shipment, {{QStringLiteral("SP03"), QStringLiteral("1"), QStringLiteral("2")}});
        QCOMPARE(other, preview);
        scan(&w, kSnCola);
        select(w.grid(), 0, 1);
        trigger(&w, QStringLiteral("mmDel"));
        // The row is gone and the next one moves up with its own number, 2.
        QVERIFY(w.grid()->isRowEmpty(0));
        QCOMPARE(w.grid()->text(0, 0), QStringLiteral("2"));
    }));
    // The other client's bill still has its one line.
    QCOMPARE(SalesBillStore(db(), BillKind::Shipment).load(other)->lines.size(), 1);
}

// A bill approved from its own window still has its grid open, and deleting a line of it must be
// refused.
void TstBillWindows::deletingALineOfAnApprovedBillIsRefused()
{
    TfrmSXCHBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        scan(&w, kSnCola);
        scan(&w, kSnWater);
        click(&w, QStringLiteral("btnSave"));
        click(&w, QStringLiteral("btnSh"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::Approved);
        code = w.storedCode();
        select(w.grid(), 0, 1);
        trigger(&w, QStringLiteral("mmDel"));
        // The refusal comes as the store's message, and the line stays.
        QCOMPARE(m_rec->lastText(), BillMessages::ApprovedCannotEdit);
        QCOMPARE(w.grid()->text(0, 1), QStringLiteral("SP01"));
    }));
    // Both stored lines are still there.
    QCOMPARE(SalesBillStore(db(), BillKind::Shipment).load(code)->lines.size(), 2);
}

void TstBillWindows::storeRefusingALineDeletionKeepsTheRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("refusal");
    // A bill approved by someone else while the window holds it open.
    QTest::newRow("shipment approved meanwhile") << int(BillKind::Shipment) << "approved" << BillMessages::ApprovedCannotEdit;
    // A return bill removed while the window holds it open.
    QTest::newRow("return deleted meanwhile") << int(BillKind::Return) << "deleted" << BillMessages::NotFound;
}

void TstBillWindows::storeRefusingALineDeletionKeepsTheRow()
{
    QFETCH(int, kind);
    QFETCH(QString, meanwhile);
    QFETCH(QString, refusal);
    // BillKind goes through the data table as an int and is cast back here.
    const BillKind k = BillKind(kind);
    const QString code = storeBill(k, {{QStringLiteral("SP01"), QStringLiteral("1"), QStringLiteral("3")},
                                       {QStringLiteral("SP02"), QStringLiteral("2"), QStringLiteral("4")}});
    std::unique_ptr<TfrmSalesBillInput> w;
    if (k == BillKind::Shipment)
        w = std::make_unique<TfrmSXCHBill>();
    else
        w = std::make_unique<TfrmSHTHBill>();
    QVERIFY(withWindow(*w, [&] { w->EditRecord(code); }, [&] {
        const SalesBillStore store(db(), k);
        // The change comes after the window loaded the bill, so the window still thinks the line
        // is deletable.
        if (meanwhile == QLatin1String("approved")) {
            store.approve(code, QStringLiteral("别人"));
        } else {
            store.remove(code);
        }
        // Whatever the store refuses is told as a warning, and the line stays in the grid with the totals.
        select(w->grid(), 0, 1);
        m_rec->answerNext(true);
        trigger(w.get(), QStringLiteral("mmDel"));
        // Exactly two messages: the question first, then the refusal.
        QCOMPARE(m_rec->count(), 2);
        QCOMPARE(m_rec->messages().first().text, BillWindowMessages::DeleteRowQuestion);
        QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Warning);
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("系统警告"));
        QCOMPARE(m_rec->lastText(), refusal);
        QCOMPARE(w->grid()->text(0, 1), QStringLiteral("SP01"));
        QCOMPARE(w->grid()->text(1, 1), QStringLiteral("SP02"));
        // 1 × 3 + 2 × 4 = 11.00: the totals are not changed by a refused deletion.
        QCOMPARE(text(w.get(), QStringLiteral("edtMoney")), QStringLiteral("11.00"));
    }));
}

// deleteSalesLine is called directly, always as a shipment, on bills in different states.
void TstBillWindows::deleteLineRules_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("sh");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("linesLeft");
    // No line numbered 7: nothing is thrown and nothing is written.
    QTest::newRow("no such line") << "draft" << 7 << QString() << 2;
    QTest::newRow("approved bill") << "approved" << 1 << BillMessages::ApprovedCannotEdit << 2;
    // The bill is stored as a return but the call asks for a shipment, so it is not found.
    QTest::newRow("bill of the other kind") << "return" << 1 << BillMessages::NotFound << 2;
    // A bill's only line cannot be deleted.
    QTest::newRow("last line") << "single" << 1 << BillMessages::LastLineCannotDelete << 1;
}

void TstBillWindows::deleteLineRules()
{
    QFETCH(QString, state);
    QFETCH(int, sh);
    QFETCH(QString, error);
    QFETCH(int, linesLeft);

    QList<StoredLine> lines{{QStringLiteral("SP01"), QStringLiteral("1"), QStringLiteral("3")}};
    if (state != QLatin1String("single"))
        lines << StoredLine{QStringLiteral("SP02"), QStringLiteral("2"), QStringLiteral("4")};
    // Only the "return" state stores the bill under the other kind.
    const BillKind kind = state == QLatin1String("return") ? BillKind::Return : BillKind::Shipment;
    const QString code = storeBill(kind, lines, state == QLatin1String("approved"));

    QString thrown;
    std::optional<SalesTotals> totals;
    try {
        // Either throws a SalesError or returns totals when a line was deleted.
        totals = BillWindowSupport::deleteSalesLine(db(), BillKind::Shipment, code, sh, kOper);
    } catch (const SalesError &e) {
        thrown = e.message();
    }
    // Empty when nothing was thrown, which is the "no such line" row.
    QCOMPARE(thrown, error);
    // Loaded by the kind it was stored with, so the return row is found.
    const auto bill = SalesBillStore(db(), kind).load(code);
    QCOMPARE(bill->lines.size(), linesLeft);
    const SalesTotals sum = SalesBill::sumLines(bill->lines);
    QCOMPARE(bill->BillMoney, sum.BillMoney);
    QCOMPARE(bill->BillQty, sum.BillQty);
    // Only the refusals and the missing line come here: none of them wrote anything.
    QVERIFY(!totals);
}

// --- checks --------------------------------------------------------------------------------------------

void TstBillWindows::malformedNumberRefusedNamingTheRow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("title");
    // The cell column and the column title the message must name.
    QTest::newRow("quantity") << 5 << "数量";
    QTest::newRow("unit price") << 6 << "单价";
    QTest::newRow("discount") << 7 << "折扣";
}

void TstBillWindows::malformedNumberRefusedNamingTheRow()
{
    QFETCH(int, column);
    QFETCH(QString, title);
    // Counted first, so the check at the end holds however many bills earlier cases left.
    const int before = billCount();

    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        BillGrid *g = w.grid();
        scan(&w, kSnWater);
        // Water goes on row 0 and cola on row 1, which the message calls row 2.
        scan(&w, kSnCola);
        // The scan left the grid on this line's quantity already: go into the cell as the user does.
        g->goToCell(1, column);
        QLineEdit *editor = g->inPlaceEditor();
        QVERIFY(editor);
        // Select the cell's text so typing replaces it.
        editor->selectAll();
        // Letters are not typed into a number cell; a second point is.
        QTest::keyClicks(editor, QStringLiteral("1a.2b.3"));
        QCOMPARE(g->text(1, column), QStringLiteral("1.2.3"));
        // Moving elsewhere closes the editor and keeps its text.
        select(g, 5, 1);
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->count(), 1);
        // The row in the message counts from 1: grid row 1 is row 2.
        QCOMPARE(m_rec->lastText(), BillMessages::notANumber(2, title, QStringLiteral("1.2.3")));
        QVERIFY(m_rec->lastText().contains(QLatin1Char('2')));
        QCOMPARE(g->currentRow(), 1);
        // The cursor is put back on the bad cell.
        QCOMPARE(g->currentColumn(), column);
        // No code stored, so the check came before anything was written.
        QVERIFY(w.storedCode().isEmpty());
    }));
    QCOMPARE(billCount(), before);
}

void TstBillWindows::incompleteLinesRefused()
{
    const int before = billCount();
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        click(&w, QStringLiteral("btnSave"));
        // First check: a customer is required.
        QCOMPARE(m_rec->lastText(), BillMessages::NoCustomer);
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        click(&w, QStringLiteral("btnSave"));
        // With a customer but no lines the bill is still incomplete.
        QCOMPARE(m_rec->lastText(), BillMessages::SalesLinesIncomplete);
        scan(&w, kSnCola);
        // Without a discount nothing is recomputed, so the emptied discounted price stays empty.
        type(w.grid(), 0, 8, QString());
        type(w.grid(), 0, 7, QString());
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillMessages::SalesLinesIncomplete);
        // Three saves, three messages, nothing else.
        QCOMPARE(m_rec->count(), 3);
    }));
    // None of the three refused saves stored a bill.
    QCOMPARE(billCount(), before);
}

// --- long bills and view mode ----------------------------------------------------------------------

void TstBillWindows::moreThanFiftyLinesShownAndKept()
{
    QList<StoredLine> lines;
    // Codes L001 to L055, not in the product table; line i has quantity i at 1.5.
    for (int i = 1; i <= 55; ++i)
        lines << StoredLine{QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i), QStringLiteral("1.5")};
    const QString code = storeBill(BillKind::Shipment, lines);
    const SalesBillStore store(db(), BillKind::Shipment);
    // Snapshot to compare after the window's save.
    const SalesBill before = *store.load(code);

    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.EditRecord(code); }, [&] {
        BillGrid *g = w.grid();
        // The grid grows to fit 55 lines rather than stopping at 50.
        QCOMPARE(g->rowCount(), 55);
        QCOMPARE(g->text(54, 0), QStringLiteral("55"));
        QCOMPARE(g->text(54, 1), QStringLiteral("L055"));
        // 55 × 1.5 = 82.50.
        QCOMPARE(g->text(54, 9), QStringLiteral("82.50"));
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
    }));
    const SalesBill after = *store.load(code);
    QCOMPARE(after.lines.size(), 55);
    // A save of the unchanged bill writes back all 55 lines as they were.
    QCOMPARE(after.lines, before.lines);
    QCOMPARE(after.BillMoney, before.BillMoney);

    TfrmSXCHBill v;
    // A bill opened for reading also shows all 55 lines.
    QVERIFY(withWindow(v, [&] { v.ViewRecord(code); }, [&] { QCOMPARE(v.grid()->rowCount(), 55); }));
}

void TstBillWindows::viewModeWritesNothing()
{
    const QString code = storeBill(BillKind::Shipment, {{QStringLiteral("SP01"), QStringLiteral("2"), QStringLiteral("12.5")},
                                                        {QStringLiteral("SP02"), QStringLiteral("1"), QStringLiteral("9.99")}});
    const SalesBillStore store(db(), BillKind::Shipment);
    const SalesBill before = *store.load(code);

    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.ViewRecord(code); }, [&] {
        QCOMPARE(w.windowTitle(), QStringLiteral("查看销售单"));
        // Hidden, not only disabled.
        for (const char *name : {"btnSave", "btnSh", "btnAdd"})
            QVERIFY2(child<QWidget>(&w, QLatin1String(name))->isHidden(), name);
        QVERIFY(child<QPushButton>(&w, QStringLiteral("btnPrint"))->isEnabled());
        // Row and product menu actions are off.
        for (const char *name : {"mmAddSp", "mmAddRow", "mmDel", "mmClean"})
            QVERIFY2(!child<QAction>(&w, QLatin1String(name))->isEnabled(), name);
        BillGrid *g = w.grid();
        select(g, 0, 1);
        QVERIFY(!child<QToolButton>(&w, QStringLiteral("btnSelectSP"))->isVisible());
        select(g, 0, 6);
        QVERIFY(!child<QToolButton>(&w, QStringLiteral("btnQueryPrice"))->isVisible());
        QVERIFY(child<QLineEdit>(&w, QStringLiteral("edtRemark"))->isReadOnly());
        // The header fields cannot be changed either.
        QVERIFY(!child<QToolButton>(&w, QStringLiteral("btnEmp"))->isEnabled());
        // The cells take typing, but nothing can be stored.
        type(g, 0, 5, QStringLiteral("9"));
        scan(&w, kSnWater);
        child<QPushButton>(&w, QStringLiteral("btnSave"))->click();
        // Save in view mode ends in the save-failed message.
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SaveFailed);
        child<QPushButton>(&w, QStringLiteral("btnSh"))->click();
        // The window has no stored code of its own, so approval says the bill is not saved yet.
        QCOMPARE(m_rec->lastText(), BillWindowMessages::NotSavedYet);
    }));
    const SalesBill after = *store.load(code);
    QCOMPARE(after.lines, before.lines);
    QCOMPARE(after.BillMoney, before.BillMoney);
    // An unchanged LastDate shows no write happened at all.
    QCOMPARE(after.LastDate, before.LastDate);
    QCOMPARE(after.IsSH, false);
}

// --- the return bill and the options ----------------------------------------------------------------

void TstBillWindows::returnBill()
{
    // The return bill: its own title, code prefix, labels and totals, and no discount amount
    // field.
    TfrmSHTHBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        QCOMPARE(w.windowTitle(), QStringLiteral("新建退货单"));
        // Return codes start with TH.
        QVERIFY(text(&w, QStringLiteral("edtCode")).startsWith(QStringLiteral("TH.")));
        // The return window has no discount amount field.
        QVERIFY(!w.findChild<QLineEdit *>(QStringLiteral("edtYhMoney")));
        QStringList labels;
        for (QLabel *l : w.findChildren<QLabel *>())
            labels << l->text();
        // Labels are compared in full, trailing space included.
        for (const char *caption : {"送货日期 ", "开票号码", "联系地址", "联系人", "联系电话"})
            QVERIFY2(labels.contains(QString::fromUtf8(caption)), caption);

        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        BillGrid *g = w.grid();
        scan(&w, kSnWater);
        // Price typed as 10, quantity 2: 10 × 2 = 20.00.
        type(g, 0, 6, QStringLiteral("10"));
        type(g, 0, 5, QStringLiteral("2"));
        QCOMPARE(g->text(0, 9), QStringLiteral("20.00"));
        select(g, 0, 6);
        // The return grid has no price history button.
        QVERIFY(!child<QToolButton>(&w, QStringLiteral("btnQueryPrice"))->isVisible());
        // No Enter walk in a return bill.
        pressEnter(g);
        // Enter leaves the cursor on the price.
        QCOMPARE(g->currentColumn(), 6);
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        code = w.storedCode();
        click(&w, QStringLiteral("btnSh"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::Approved);
    }));
    QVERIFY(code.startsWith(QStringLiteral("TH.")));
    const auto bill = SalesBillStore(db(), BillKind::Return).load(code);
    QVERIFY(bill);
    QCOMPARE(bill->BillType, BillKind::Return);
    QCOMPARE(bill->lines[0].SpQty, Money::fromInt(2));
    QCOMPARE(bill->lines[0].SpMoney, Money::fromInt(20));
    QCOMPARE(bill->BillMoney, Money::fromInt(20));
    QCOMPARE(bill->YsMoney, Money::fromInt(20));
    // No discount amount: the default Money.
    QCOMPARE(bill->YhMoney, Money());
    QVERIFY(bill->IsSH);
    // A return code is not found among shipments.
    QVERIFY(!SalesBillStore(db(), BillKind::Shipment).exists(code));
}

void TstBillWindows::optionsAreSharedAndRemembered()
{
    // The settings file the option boxes write to, read back below.
    const QString settings = m_session->ctx().settingsPath();
    {
        TfrmSXCHBill w;
        QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
            // CheckBox1 shows or hides the logistics panel and writes IfUseWL at once.
            auto *logistics = child<QCheckBox>(&w, QStringLiteral("CheckBox1"));
            QVERIFY(!logistics->isChecked());
            QVERIFY(!child<QWidget>(&w, QStringLiteral("pnlLogistics"))->isVisible());
            QVERIFY(!child<QWidget>(&w, QStringLiteral("pnlContact"))->isVisible());
            logistics->click();
            QVERIFY(child<QWidget>(&w, QStringLiteral("pnlLogistics"))->isVisible());
            // The panel opens at 32 pixels tall.
            QCOMPARE(child<QWidget>(&w, QStringLiteral("pnlLogistics"))->height(), 32);
            IniFile ini(settings);
            ini.load();
            // Written the moment the box is clicked, before any save.
            QVERIFY(ini.readBool(QStringLiteral("SysSet"), QStringLiteral("IfUseWL"), false));

            child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
            scan(&w, kSnCola);
            click(&w, QStringLiteral("btnSave"));
            // With logistics on, a save needs a carrier.
            QCOMPARE(m_rec->lastText(), BillMessages::NoCarrier);
        }));
    }
    // The return window opens with the same setting, so the box starts ticked.
    TfrmSHTHBill r;
    QVERIFY(withWindow(r, [&] { r.AddRecord(); }, [&] {
        auto *logistics = child<QCheckBox>(&r, QStringLiteral("CheckBox1"));
        QVERIFY(logistics->isChecked());
        QVERIFY(child<QWidget>(&r, QStringLiteral("pnlLogistics"))->isVisible());
        logistics->click();
        QVERIFY(!child<QWidget>(&r, QStringLiteral("pnlLogistics"))->isVisible());
    }));
    IniFile ini(settings);
    ini.load();
    // Unticking writes 0 rather than removing the key.
    QCOMPARE(ini.readString(QStringLiteral("SysSet"), QStringLiteral("IfUseWL")), QStringLiteral("0"));
}

void TstBillWindows::customerAndCarrierButtons()
{
    TfrmSXCHBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        // Both option boxes are ticked before the pickers run; cleanup erases them afterwards.
        child<QCheckBox>(&w, QStringLiteral("CheckBox1"))->click();
        child<QCheckBox>(&w, QStringLiteral("CheckBox2"))->click();
        {
            // The customer picker fills the customer text in code-and-name form, plus address,
            // contact and phone.
            ModalDriver<TfrmSelectCustom> driver([](TfrmSelectCustom *p) { choose(p, QStringLiteral("KH001")); });
            click(&w, QStringLiteral("btnCustomName"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(text(&w, QStringLiteral("edtCustomName")), kCustomer);
        QCOMPARE(text(&w, QStringLiteral("edtCusAddr")), QStringLiteral("北京路1号"));
        QCOMPARE(text(&w, QStringLiteral("edtCusMan")), QStringLiteral("王经理"));
        QCOMPARE(text(&w, QStringLiteral("edtCusPhone")), QStringLiteral("020-12345678"));
        {
            // The carrier picker uses the same partner list; here it chooses the carrier record.
            ModalDriver<TfrmSelectCustom> driver([](TfrmSelectCustom *p) { choose(p, QStringLiteral("WL001")); });
            click(&w, QStringLiteral("btnWLUnit"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(text(&w, QStringLiteral("edtWLUnit")), QStringLiteral("顺达物流"));
        QCOMPARE(text(&w, QStringLiteral("edtUnitMan")), QStringLiteral("李师傅"));
        QCOMPARE(text(&w, QStringLiteral("edtWLPhone")), QStringLiteral("13900000000"));
        // Text that is not a number in the freight field refuses the save.
        child<QLineEdit>(&w, QStringLiteral("edtWlMoney"))->setText(QStringLiteral("运费"));
        scan(&w, kSnCola);
        click(&w, QStringLiteral("btnSave"));
        // The refusal message contains the same text that names the field.
        QVERIFY(m_rec->lastText().contains(QStringLiteral("运费")));
        QVERIFY(w.storedCode().isEmpty());
        child<QLineEdit>(&w, QStringLiteral("edtWlMoney"))->setText(QStringLiteral("15.5"));
        click(&w, QStringLiteral("btnSave"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        code = w.storedCode();
    }));
    const auto bill = SalesBillStore(db(), BillKind::Shipment).load(code);
    // The stored bill keeps the customer's code and name in separate fields.
    QCOMPARE(bill->UnitCode, QStringLiteral("KH001"));
    QCOMPARE(bill->TheUnit, QStringLiteral("华达贸易"));
    QCOMPARE(bill->UnitAddr, QStringLiteral("北京路1号"));
    QCOMPARE(bill->WlUnit, QStringLiteral("顺达物流"));
    QCOMPARE(bill->WLMan, QStringLiteral("李师傅"));
    // 15.5 parses and is stored as the freight.
    QCOMPARE(bill->WLMoney, *Money::parse(QStringLiteral("15.5")));
}

// Enter walks quantity, price and discounted price, skipping the discount, and moves to the next
// row's code.
void TstBillWindows::enterWalksTheShipmentGrid()
{
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        BillGrid *g = w.grid();
        scan(&w, kSnCola);
        g->goToCell(0, 5);
        QVERIFY(g->inPlaceEditor());
        pressEnter(g);
        // Quantity to price.
        QCOMPARE(g->currentColumn(), 6);
        QVERIFY(g->inPlaceEditor());
        pressEnter(g);
        // Price to discounted price, past the discount column.
        QCOMPARE(g->currentColumn(), 8);
        pressEnter(g);
        QCOMPARE(g->currentRow(), 1);
        // From the discounted price to the next row's code.
        QCOMPARE(g->currentColumn(), 1);
        {
            // Enter on the product code opens the picker first.
            ModalDriver<TfrmSelectSp> driver([](TfrmSelectSp *p) { choose(p, QStringLiteral("SP03")); });
            pressEnter(g);
            QVERIFY(driver.ran());
        }
        QCOMPARE(g->text(1, 1), QStringLiteral("SP03"));
        QCOMPARE(g->currentRow(), 1);
        // After the pick the cursor waits on the quantity.
        QCOMPARE(g->currentColumn(), 5);
        // The quantity is typed straight away.
        QVERIFY(g->inPlaceEditor());
        QCOMPARE(w.focusWidget(), g->inPlaceEditor());
        // From the last row's discounted price Enter saves: without a customer the check answers.
        g->goToCell(g->rowCount() - 1, 8);
        pressEnter(g);
        QCOMPARE(m_rec->lastText(), BillMessages::NoCustomer);
    }));
}

void TstBillWindows::headerPickButtons()
{
    // The lookup entries stay in the database after the case.
    LookupStore(db(), LookupKind::MoneyType).add(QStringLiteral("月结"));
    LookupStore(db(), LookupKind::ShType).add(QStringLiteral("送货上门"));
    // Each picker driver checks FTableType equals the number given, finds the row whose display
    // text matches, and emits a double click on it.
    const auto pickLookup = [](int kind, const QString &name) {
        return [kind, name](TfrmGroup *g) {
            QCOMPARE(g->FTableType(), kind);
            auto *grid = child<QAbstractItemView>(g, QStringLiteral("DBGrid"));
            const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, name);
            QVERIFY2(!found.isEmpty(), qPrintable(name));
            Q_EMIT grid->doubleClicked(found.first());
        };
    };

    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        {
            // The window must come up with FTableType 6 for the settlement button.
            ModalDriver<TfrmGroup> driver(pickLookup(6, QStringLiteral("月结")));
            click(&w, QStringLiteral("btnMoneyType"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(text(&w, QStringLiteral("edtMoneyType")), QStringLiteral("月结"));
        {
            // And 7 for the delivery button.
            ModalDriver<TfrmGroup> driver(pickLookup(7, QStringLiteral("送货上门")));
            click(&w, QStringLiteral("btnShType"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(text(&w, QStringLiteral("edtShType")), QStringLiteral("送货上门"));
        {
            ModalDriver<TfrmSelectEmp> driver([](TfrmSelectEmp *p) { choose(p, QStringLiteral("E01")); });
            // Cleared first, so the text after the pick can only come from the picker.
            child<QLineEdit>(&w, QStringLiteral("edtEmp"))->clear();
            click(&w, QStringLiteral("btnEmp"));
            QVERIFY(driver.ran());
        }
        QCOMPARE(text(&w, QStringLiteral("edtEmp")), QStringLiteral("张三"));
        {
            // Leaving the picker without a choice leaves no handler.
            ModalDriver<TfrmSelectEmp> driver([](TfrmSelectEmp *) {});
            click(&w, QStringLiteral("btnEmp"));
            QVERIFY(driver.ran());
        }
        // Without a choice the field is emptied rather than left as it was.
        QVERIFY(text(&w, QStringLiteral("edtEmp")).isEmpty());
        // No pick shows a message.
        QCOMPARE(m_rec->count(), 0);
    }));
}

void TstBillWindows::tabFollowsTheRows_data()
{
    QTest::addColumn<QString>("window");
    // The grid counts as one stop wherever the focus is inside it.
    QTest::addColumn<QStringList>("stops"); // from the first focus, once round; the grid is left with Ctrl+Tab

    // The shared bottom row of every window.
    const QStringList bottom{"edtSn", "btnSave", "btnPrint", "btnSh", "btnClose"};
    QTest::newRow("shipment") << "shipment"
                              << (QStringList{"edtCustomName", "edtDBillCode", "edtMoneyType", "edtShType", "edtFpCode",
                                              "edtRemark", "strGrid", "edtBillQty", "edtMoney"}
                                  + bottom + QStringList{"CheckBox1", "CheckBox2", "dDate", "edtEmp", "edtCode"});
    QTest::newRow("return") << "return"
                            << (QStringList{"edtCustomName", "edtDBillCode", "edtMoneyType", "edtShType", "edtFpCode",
                                            "edtRemark", "strGrid", "edtBillQty", "edtMoney"}
                                + bottom + QStringList{"CheckBox1", "CheckBox2", "dDate", "edtEmp", "edtCode"});
    // The receipt window has fewer header fields and no option boxes.
    QTest::newRow("receipt") << "receipt"
                             << (QStringList{"edtCustomName", "edtRemark", "strGrid", "edtMoney"} + bottom
                                 + QStringList{"dDate", "edtEmp", "edtCode"});
}

void TstBillWindows::tabFollowsTheRows()
{
    QFETCH(QString, window);
    QFETCH(QStringList, stops);
    const std::unique_ptr<TfrmBaseBillInput> w = newBillWindow(window);
    QVERIFY(withWindow(*w, [&] { w->AddRecord(); }, [&] {
        // Focus events go to the active window only.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        BillGrid *grid = w->grid();
        // The in-place editor is a child of the grid, so focus in it counts as the grid.
        const auto inGrid = [grid](QWidget *f) { return f == grid || grid->isAncestorOf(f); };
        const auto stop = [&] {
            QWidget *f = w->focusWidget();
            // Null focus gives an empty stop.
            return !f ? QString() : inGrid(f) ? grid->objectName() : f->objectName();
        };
        QStringList seen{stop()};
        // Once round and back to the start; a date edit takes a Tab per section.
        for (int i = 0; i < 40 && (seen.size() == 1 || stop() != seen.first()); ++i) {
            QWidget *f = w->focusWidget();
            // Inside the grid plain Tab walks cells, so Ctrl+Tab is used to leave it.
            QTest::keyClick(f, Qt::Key_Tab, inGrid(f) ? Qt::ControlModifier : Qt::NoModifier);
            if (stop() != seen.last())
                seen << stop();
            // Tabbed into, the grid starts at the first line's code, ready for its picker.
            if (stop() == grid->objectName() && !inGrid(f)) {
                QCOMPARE(grid->currentRow(), 0);
                QCOMPARE(grid->currentColumn(), 1);
            }
        }
        // The round ends where it began; that last entry is dropped before comparing the list.
        QCOMPARE(seen.takeLast(), stops.first());
        QCOMPARE(seen, stops);

        // Inside the grid Tab walks the cells; Ctrl+Shift+Tab goes back to the field above it.
        grid->setFocus();
        select(grid, 0, 1);
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        QVERIFY(inGrid(w->focusWidget()));
        // From the code, Tab goes to column 2 inside the grid.
        QCOMPARE(grid->currentColumn(), 2);
        QTest::keyClick(w->focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl+Shift+Tab lands on the stop listed just before the grid.
        QCOMPARE(stop(), stops.at(stops.indexOf(QStringLiteral("strGrid")) - 1));
    }));
}

void TstBillWindows::tabInTheGridSkipsTheLineNumber_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("lastColumn");
    // Last column of each grid: 10 for shipment and return, 7 for receipt.
    for (const auto &[name, last] : {std::pair{"shipment", 10}, std::pair{"return", 10}, std::pair{"receipt", 7}})
        QTest::newRow(name) << QString::fromLatin1(name) << last;
}

void TstBillWindows::tabInTheGridSkipsTheLineNumber()
{
    QFETCH(QString, window);
    QFETCH(int, lastColumn);
    const std::unique_ptr<TfrmBaseBillInput> w = newBillWindow(window);
    QVERIFY(withWindow(*w, [&] { w->AddRecord(); }, [&] {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        BillGrid *g = w->grid();
        g->setFocus();
        select(g, 0, lastColumn);
        // Off the end of a line Tab goes to the next line's code, past its number.
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
        // Past the end of row 0, Tab goes to row 1's code, skipping column 0.
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(g->currentColumn(), 1);
        // And back.
        QTest::keyClick(w->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(g->currentRow(), 0);
        // Shift+Tab goes back to the end of the row before.
        QCOMPARE(g->currentColumn(), lastColumn);
        // A click on a line number does not put the cursor there.
        const QRect number = g->cellRect(2, 0);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, number.center());
        // Column 0 holds line numbers and cannot become current.
        QVERIFY(g->currentColumn() != 0);
    }));
}

void TstBillWindows::pickersOpenFromTheKeyboard_data()
{
    QTest::addColumn<bool>("view");
    QTest::addColumn<QString>("control"); // a field, or "strGrid" at row 1, column 1
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Class name of the picker that comes up, or empty when none must.
    QTest::addColumn<QString>("opened"); // the picker that comes up; empty: none

    const int none = Qt::NoModifier, alt = Qt::AltModifier;
    QTest::newRow("handler, F4") << false << "edtEmp" << int(Qt::Key_F4) << none << "TfrmSelectEmp";
    QTest::newRow("handler, Enter") << false << "edtEmp" << int(Qt::Key_Return) << none << "TfrmSelectEmp";
    QTest::newRow("customer, Alt+Down") << false << "edtCustomName" << int(Qt::Key_Down) << alt << "TfrmSelectCustom";
    QTest::newRow("carrier, Enter") << false << "edtWLUnit" << int(Qt::Key_Enter) << none << "TfrmSelectCustom";
    QTest::newRow("settlement way, F4") << false << "edtMoneyType" << int(Qt::Key_F4) << none << "TfrmGroup";
    // A field that takes typing keeps Enter.
    QTest::newRow("settlement way, Enter") << false << "edtMoneyType" << int(Qt::Key_Return) << none << "";
    // Down without Alt opens nothing.
    QTest::newRow("customer, plain Down") << false << "edtCustomName" << int(Qt::Key_Down) << none << "";
    QTest::newRow("grid, F4") << false << "strGrid" << int(Qt::Key_F4) << none << "TfrmSelectSp";
    QTest::newRow("grid, Alt+Down") << false << "strGrid" << int(Qt::Key_Down) << alt << "TfrmSelectSp";
    // A bill opened for reading picks nothing.
    QTest::newRow("viewing: customer, F4") << true << "edtCustomName" << int(Qt::Key_F4) << none << "";
    QTest::newRow("viewing: grid, F4") << true << "strGrid" << int(Qt::Key_F4) << none << "";
}

void TstBillWindows::pickersOpenFromTheKeyboard()
{
    QFETCH(bool, view);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, opened);
    QString code;
    if (view)
        code = storeBill(BillKind::Shipment, {{QStringLiteral("SP01"), QStringLiteral("1"), QStringLiteral("5")}});

    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { view ? w.ViewRecord(code) : w.AddRecord(); }, [&] {
        QWidget *target = nullptr;
        if (control == QLatin1String("strGrid")) {
            // Row 1's code cell, as the control column says.
            select(w.grid(), 1, 1);
            target = w.grid();
        } else {
            target = child<QLineEdit>(&w, control);
        }
        // Records the class name of every modal window opened while it lives.
        ModalLog modals;
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(modals.seen(), opened.isEmpty() ? QStringList() : QStringList{opened});
    }));
}

void TstBillWindows::gridNumbersStandOnTheRight()
{
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        const QAbstractItemModel *m = w.grid()->model();
        const QStringList numbers{QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("折扣"),
                                  QStringLiteral("折后价"), QStringLiteral("金额")};
        // Column 0 is skipped; the others are right-aligned exactly when their title is in the
        // numbers list.
        for (int c = 1; c < m->columnCount(); ++c) {
            const QString title = m->headerData(c, Qt::Horizontal).toString();
            const auto align = m->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            QVERIFY2(bool(align & Qt::AlignRight) == numbers.contains(title), qPrintable(title));
        }
    }));
}

void TstBillWindows::priceHistory()
{
    // An earlier bill for the same customer: cola at 12.8 with discount 0.9, discounted price
    // 11.52.
    SalesBill earlier;
    earlier.dDate = QDate::currentDate();
    earlier.SXMan = QStringLiteral("张三");
    earlier.setPartner(kCustomer);
    SalesBillLine line;
    line.SH = 1;
    line.SpCode = QStringLiteral("SP01");
    line.SpName = QStringLiteral("可乐");
    line.SpQty = Money::fromInt(1);
    line.SpPrice = *Money::parse(QStringLiteral("12.8"));
    line.JK = *Money::parse(QStringLiteral("0.9"));
    line.JKPrice = *Money::parse(QStringLiteral("11.52"));
    line.SpMoney = line.JKPrice;
    earlier.lines << line;
    SalesBillStore(db(), BillKind::Shipment).saveNew(earlier, {}, kOper);

    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        BillGrid *g = w.grid();
        auto *button = child<QToolButton>(&w, QStringLiteral("btnQueryPrice"));
        select(g, 0, 6);
        QVERIFY(button->isVisible());
        // The price history button ends exactly at the price cell's right edge.
        QCOMPARE(button->geometry().right(), g->cellRect(0, 6).right());
        button->click();
        // Without a customer the button only asks for one.
        QCOMPARE(m_rec->lastText(), QStringLiteral("请选择客户。"));
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        button->click();
        // Then it asks for the row's product.
        QCOMPARE(m_rec->lastText(), QStringLiteral("请选择该行的商品信息。"));
        scan(&w, kSnCola);
        type(g, 0, 5, QStringLiteral("2"));
        select(g, 0, 6);
        ModalDriver<TfrmQueryPrice> driver([](TfrmQueryPrice *p) {
            // At least the earlier bill's line must be listed.
            QVERIFY(p->grid()->model()->rowCount() >= 1);
            p->grid()->setCurrentIndex(p->grid()->model()->index(0, 0));
            // The first row is taken with BitBtn2.
            click(p, QStringLiteral("BitBtn2"));
        });
        button->click();
        QVERIFY(driver.ran());
        // Price, discount and discounted price come from the earlier bill.
        QCOMPARE(g->text(0, 6), QStringLiteral("12.8"));
        QCOMPARE(g->text(0, 7), QStringLiteral("0.9"));
        QCOMPARE(g->text(0, 8), QStringLiteral("11.52"));
        // 2 × 11.52 = 23.04.
        QCOMPARE(g->text(0, 9), QStringLiteral("23.04"));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("23.04"));
    }));
}

// --- master data missing, approval refused by the store ----------------------------------------------

void TstBillWindows::emptyMasterDataAsksToAddOne_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("table");    // emptied for the case
    QTest::addColumn<QString>("control");  // pressed ("mm..." items are triggered)
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("opened"); // the modal windows that come up, in order
    // The text a field held before the question, "kept" meaning it still holds it.
    QTest::addColumn<QString>("field");    // the field the picker fills, empty when the picker fills the grid
    QTest::addColumn<QString>("fieldAfter");

    // One case per window, table and control; each makes a yes row and a no row.
    struct Case
    {
        const char *name, *window, *table, *control;
        QString question;
        QStringList opened;
        const char *field;
    };
    const QString handlers = BillWindowMessages::NoHandlers, partners = BillWindowMessages::NoPartners,
                  products = BillWindowMessages::NoProducts;
    const Case cases[] = {
        {"shipment, handler", "shipment", "ZlEmployee", "btnEmp", handlers, {"TfrmEditEmployee", "TfrmSelectEmp"}, "edtEmp"},
        {"shipment, customer", "shipment", "ZlCustom", "btnCustomName", partners, {"TfrmEditCustom", "TfrmSelectCustom"},
         "edtCustomName"},
        {"shipment, product by menu", "shipment", "ZlSpInfo", "mmAddSp", products, {"TfrmEditSp", "TfrmSelectSp"}, ""},
        {"return, handler", "return", "ZlEmployee", "btnEmp", handlers, {"TfrmEditEmployee", "TfrmSelectEmp"}, "edtEmp"},
        {"return, customer", "return", "ZlCustom", "btnCustomName", partners, {"TfrmEditCustom", "TfrmSelectCustom"},
         "edtCustomName"},
        {"return, product by the grid's button", "return", "ZlSpInfo", "btnSelectSP", products,
         {"TfrmEditSp", "TfrmSelectSp"}, ""},
        {"receipt, handler", "receipt", "ZlEmployee", "btnEmp", handlers, {"TfrmEditEmployee", "TfrmSelectEmp"}, "edtEmp"},
        {"receipt, customer", "receipt", "ZlCustom", "btnCustomName", partners, {"TfrmEditCustom", "TfrmSelectCustom"},
         "edtCustomName"},
    };
    // The row name takes ", yes" or ", no" after the case name.
    for (const Case &c : cases) {
        const QByteArray name(c.name);
        // Yes: the editor for a first record, then the picker (left here without a choice, which empties the field).
        QTest::newRow(name + ", yes") << c.window << c.table << c.control << c.question << true << c.opened << c.field
                                      << "";
        // No: nothing opens and the field keeps what it had.
        QTest::newRow(name + ", no") << c.window << c.table << c.control << c.question << false << QStringList()
                                     << c.field << "kept";
    }
}

void TstBillWindows::emptyMasterDataAsksToAddOne()
{
    QFETCH(QString, window);
    QFETCH(QString, table);
    QFETCH(QString, control);
    QFETCH(QString, question);
    QFETCH(bool, yes);
    QFETCH(QStringList, opened);
    QFETCH(QString, field);
    QFETCH(QString, fieldAfter);

    // Empties the table named in the data so the window finds no record to pick.
    db().run(QStringLiteral("DELETE FROM ") + table);
    // Empties the table again before re-adding the seeded rows, so nothing added during the case
    // is left behind.
    const auto restore = qScopeGuard([this, table] {
        db().run(QStringLiteral("DELETE FROM ") + table);
        if (table == QLatin1String("ZlEmployee"))
            addHandlers();
        else if (table == QLatin1String("ZlCustom"))
            addPartners();
        else
            addProducts();
    });

    const std::unique_ptr<TfrmBaseBillInput> w = newBillWindow(window);
    QVERIFY(withWindow(*w, [&] { w->AddRecord(); }, [&] {
        QLineEdit *edit = field.isEmpty() ? nullptr : child<QLineEdit>(w.get(), field);
        // A value the field must lose on yes and keep on no.
        if (edit)
            edit->setText(QStringLiteral("E00)之前的"));
        // The grid's code cell, so the grid's product button is shown for the row that uses it.
        select(w->grid(), 0, 1);
        // Answers the "add one?" question that comes before any window.
        m_rec->answerNext(yes);
        ModalLog modals;
        if (control.startsWith(QLatin1String("mm")))
            trigger(w.get(), control);
        else
            child<QAbstractButton>(w.get(), control)->click();
        // Yes opens the record editor and then the picker, in that order; no opens nothing.
        QCOMPARE(modals.seen(), opened);
        QCOMPARE(m_rec->count(), 1);
        // The only message is the question, asked as a question.
        QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Question);
        QCOMPARE(m_rec->lastText(), question);
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("系统询问"));
        if (edit)
            QCOMPARE(edit->text(), fieldAfter.isEmpty() ? QString() : QStringLiteral("E00)之前的"));
        // No product goes into the grid either way.
        QVERIFY(w->grid()->isRowEmpty(0));
    }));
}

void TstBillWindows::approvalFailsWhenApprovedMeanwhile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("edit");
    QTest::newRow("new shipment bill") << int(BillKind::Shipment) << false;
    QTest::newRow("opened shipment bill") << int(BillKind::Shipment) << true;
    QTest::newRow("new return bill") << int(BillKind::Return) << false;
    QTest::newRow("opened return bill") << int(BillKind::Return) << true;
}

void TstBillWindows::approvalFailsWhenApprovedMeanwhile()
{
    QFETCH(int, kind);
    QFETCH(bool, edit);
    const BillKind k = BillKind(kind);
    const SalesBillStore store(db(), k);
    // Stored before the window opens; only the opened rows load it.
    const QString stored = storeBill(k, {{QStringLiteral("SP01"), QStringLiteral("1"), QStringLiteral("5")}});

    std::unique_ptr<TfrmSalesBillInput> w;
    if (k == BillKind::Shipment)
        w = std::make_unique<TfrmSXCHBill>();
    else
        w = std::make_unique<TfrmSHTHBill>();
    QString code;
    QVERIFY(withWindow(*w, [&] { edit ? w->EditRecord(stored) : w->AddRecord(); }, [&] {
        // A new bill needs a customer and a line before it can be saved.
        if (!edit) {
            child<QLineEdit>(w.get(), QStringLiteral("edtCustomName"))->setText(kCustomer);
            scan(w.get(), kSnCola);
        }
        click(w.get(), QStringLiteral("btnSave"));
        // The bill must be saved before the outside approval below can hit it.
        QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
        code = w->storedCode();
        // The list (or another client) approves the bill while the window is still open.
        store.approve(code, QStringLiteral("别人"));
        // Cleared so the count below covers only the approval attempt.
        m_rec->clear();
        click(w.get(), QStringLiteral("btnSh"));
        // A warning from the store, then the window's own error.
        QCOMPARE(m_rec->count(), 2);
        QCOMPARE(m_rec->messages().at(0).kind, MessageBoxSeam::Kind::Warning);
        QCOMPARE(m_rec->messages().at(0).text, BillMessages::AlreadyApproved);
        QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Error);
        QCOMPARE(m_rec->lastText(), BillWindowMessages::ApproveFailed);
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("错误提示"));
    }));
    // The approver stays the one who approved first.
    QCOMPARE(store.load(code)->SHMan, QStringLiteral("别人"));
}

// --- the new-bill button, rows, copying, printing, rights --------------------------------------------

void TstBillWindows::newBillButtonStartsAgain()
{
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        child<QLineEdit>(&w, QStringLiteral("edtRemark"))->setText(QStringLiteral("第一张"));
        scan(&w, kSnCola);
        click(&w, QStringLiteral("btnSave"));
        const QString first = w.storedCode();
        QVERIFY(!first.isEmpty());
        // The new-bill button clears the window and draws a different preview code.
        click(&w, QStringLiteral("btnAdd"));
        QVERIFY(w.storedCode().isEmpty());
        QVERIFY(text(&w, QStringLiteral("edtCode")) != first);
        QVERIFY(text(&w, QStringLiteral("edtCustomName")).isEmpty());
        QVERIFY(text(&w, QStringLiteral("edtRemark")).isEmpty());
        QVERIFY(w.grid()->isRowEmpty(0));
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("0.00"));
        QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnAdd"))->isEnabled());
        // Save is on again for the new bill, and the new-bill button is off until it is stored.
        QVERIFY(child<QPushButton>(&w, QStringLiteral("btnSave"))->isEnabled());
        click(&w, QStringLiteral("btnSh"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::NotSavedYet);
        // Approving the empty new bill must not approve the one saved before.
        QVERIFY(!SalesBillStore(db(), BillKind::Shipment).load(first)->IsSH);
    }));
}

void TstBillWindows::newBillKeepsSettlementAndDelivery_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("shipment") << int(BillKind::Shipment);
    QTest::newRow("return") << int(BillKind::Return);
}

void TstBillWindows::newBillKeepsSettlementAndDelivery()
{
    QFETCH(int, kind);
    const BillKind k = BillKind(kind);
    std::unique_ptr<TfrmSalesBillInput> w;
    if (k == BillKind::Shipment)
        w = std::make_unique<TfrmSXCHBill>();
    else
        w = std::make_unique<TfrmSHTHBill>();
    QStringList codes;
    QVERIFY(withWindow(*w, [&] { w->AddRecord(); }, [&] {
        // A clerk enters several bills in a row, all paid and delivered the same way.
        child<QLineEdit>(w.get(), QStringLiteral("edtMoneyType"))->setText(QStringLiteral("月结"));
        child<QLineEdit>(w.get(), QStringLiteral("edtShType"))->setText(QStringLiteral("送货上门"));
        for (const QString &sn : {kSnCola, kSnJuice}) {
            child<QLineEdit>(w.get(), QStringLiteral("edtCustomName"))->setText(kCustomer);
            // The other bill number differs per product, so each bill has its own.
            child<QLineEdit>(w.get(), QStringLiteral("edtDBillCode"))->setText(QStringLiteral("DD-") + sn);
            scan(w.get(), sn);
            click(w.get(), QStringLiteral("btnSave"));
            QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
            codes << w->storedCode();
            // After each save the new-bill button starts the next bill.
            click(w.get(), QStringLiteral("btnAdd"));
            QCOMPARE(text(w.get(), QStringLiteral("edtMoneyType")), QStringLiteral("月结"));
            QCOMPARE(text(w.get(), QStringLiteral("edtShType")), QStringLiteral("送货上门"));
            // Everything that belongs to one bill starts empty.
            QVERIFY(text(w.get(), QStringLiteral("edtCustomName")).isEmpty());
            QVERIFY(text(w.get(), QStringLiteral("edtDBillCode")).isEmpty());
            QVERIFY(w->grid()->isRowEmpty(0));
        }
    }));
    QCOMPARE(codes.size(), 2);
    for (const QString &code : codes) {
        const auto bill = SalesBillStore(db(), k).load(code);
        QCOMPARE(bill->MoneyType, QStringLiteral("月结"));
        // Both stored bills carry the settlement and delivery set once.
        QCOMPARE(bill->ShType, QStringLiteral("送货上门"));
    }
}

void TstBillWindows::clearingAndAddingRows()
{
    TfrmSXCHBill w;
    QString code;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        BillGrid *g = w.grid();
        scan(&w, kSnCola);
        scan(&w, kSnJuice);
        select(g, 0, 1);
        trigger(&w, QStringLiteral("mmDel"));
        // The first row is gone; the juice row, numbered 2, moves up.
        QCOMPARE(g->text(0, 0), QStringLiteral("2"));
        trigger(&w, QStringLiteral("mmAddRow"));
        QCOMPARE(g->rowCount(), 50);
        // Rows 2 to 50 plus one added row numbered 51.
        QCOMPARE(g->text(49, 0), QStringLiteral("51"));
        m_rec->answerNext(true);
        // Yes to the clear question.
        trigger(&w, QStringLiteral("mmClean"));
        QCOMPARE(m_rec->lastText(), BillWindowMessages::ClearQuestion);
        QCOMPARE(g->rowCount(), 50);
        for (int r = 0; r < g->rowCount(); ++r) {
            QVERIFY(g->isRowEmpty(r));
            // Clearing renumbers the rows 1 to 50.
            QCOMPARE(g->lineNumber(r), r + 1);
        }
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("0.00"));

        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        scan(&w, kSnWater);
        click(&w, QStringLiteral("btnSave"));
        code = w.storedCode();
        // The grid now stands for stored lines by their numbers.
        QVERIFY(!child<QAction>(&w, QStringLiteral("mmClean"))->isEnabled());
    }));
    TfrmSXCHBill e;
    QVERIFY(withWindow(e, [&] { e.EditRecord(code); }, [&] {
        // Reopened, the bill cannot be cleared but single lines can still be deleted.
        QVERIFY(!child<QAction>(&e, QStringLiteral("mmClean"))->isEnabled());
        QVERIFY(child<QAction>(&e, QStringLiteral("mmDel"))->isEnabled());
    }));
}

void TstBillWindows::copyGridAsTabSeparatedText()
{
    TfrmSXCHBill w;
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        scan(&w, kSnCola);
        scan(&w, kSnWater);
        // Spaces round the note are trimmed when copied.
        w.grid()->setText(1, 10, QStringLiteral("  备注  "));
        QGuiApplication::clipboard()->clear();
        // The N2 action puts the grid on the clipboard.
        trigger(&w, QStringLiteral("N2"));
        // Three non-empty lines: a header and the two filled rows.
        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // Column 0 is not copied; every line, header included, ends with a tab.
        QCOMPARE(lines[0], QStringLiteral("货品编码\t货品名称\t规格型号\t单位\t数量\t单价\t折扣\t折后价\t金额\t备注\t"));
        // Cells are copied as shown, price 12.5 included.
        QCOMPARE(lines[1], QStringLiteral("SP01\t可乐\t330ml\t罐\t1\t12.5\t1\t12.50\t12.50\t冷藏\t"));
        QCOMPARE(lines[2], QStringLiteral("SP03\t矿泉水\t550ml\t瓶\t1\t2\t1\t2.00\t2.00\t备注\t"));
    }));
}

void TstBillWindows::printing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("printKind");
    QTest::addColumn<QString>("via");
    // The delivery-note dialog offers the templates; a return bill has one fixed template.
    QTest::newRow("shipment, button") << int(BillKind::Shipment) << "TfrmBillReport" << "" << "btnPrint";
    QTest::newRow("shipment, menu") << int(BillKind::Shipment) << "TfrmBillReport" << "" << "mmPrint";
    QTest::newRow("return, button") << int(BillKind::Return) << "TfrmReport" << "btSXTH" << "btnPrint";
    QTest::newRow("return, menu") << int(BillKind::Return) << "TfrmReport" << "btSXTH" << "mmPrint";
}

void TstBillWindows::printing()
{
    QFETCH(int, kind);
    QFETCH(QString, dialog);
    QFETCH(QString, printKind);
    QFETCH(QString, via);
    // Names starting with mm are menu actions and are triggered; the rest are buttons and are
    // clicked.
    const auto press = [&via](QWidget *w) {
        if (via.startsWith(QLatin1String("mm")))
            trigger(w, via);
        else
            click(w, via);
    };

    std::unique_ptr<TfrmSalesBillInput> w;
    if (BillKind(kind) == BillKind::Shipment)
        w = std::make_unique<TfrmSXCHBill>();
    else
        w = std::make_unique<TfrmSHTHBill>();
    QString code;
    QVERIFY(withWindow(*w, [&] { w->AddRecord(); }, [&] {
        // Unsaved, the bill cannot be printed: its code is only a preview.
        const ShownPrint unsaved = printThroughDialogs([&] { press(w.get()); });
        QVERIFY2(unsaved.dialog.isEmpty(), qPrintable(unsaved.dialog));
        // Unsaved, no dialog comes up; the window says there is nothing to print.
        QCOMPARE(m_rec->lastText(), BillWindowMessages::PrintNotFound);
        child<QLineEdit>(w.get(), QStringLiteral("edtCustomName"))->setText(kCustomer);
        scan(w.get(), kSnCola);
        click(w.get(), QStringLiteral("btnSave"));
        code = w->storedCode();
        QVERIFY(!code.isEmpty());
        // Cleared so the count below covers only the second print.
        m_rec->clear();
        const ShownPrint shown = printThroughDialogs([&] { press(w.get()); });
        QCOMPARE(shown.dialog, dialog);
        QCOMPARE(shown.kind, printKind);
        QCOMPARE(shown.billCode, code);
        // Printing a saved bill shows no message.
        QCOMPARE(m_rec->count(), 0);
    }));
    // The window printed through the dialogs only, never the recording seam.
    QVERIFY(printed().isEmpty());

    // A stored bill opened for reading prints the same way.
    std::unique_ptr<TfrmSalesBillInput> v;
    if (BillKind(kind) == BillKind::Shipment)
        v = std::make_unique<TfrmSXCHBill>();
    else
        v = std::make_unique<TfrmSHTHBill>();
    // Opened for reading, the stored bill prints through the same dialog.
    QVERIFY(withWindow(*v, [&] { v->ViewRecord(code); }, [&] {
        const ShownPrint shown = printThroughDialogs([&] { press(v.get()); });
        QCOMPARE(shown.dialog, dialog);
        QCOMPARE(shown.kind, printKind);
        QCOMPARE(shown.billCode, code);
    }));
}

void TstBillWindows::deniedButtonsStayDisabled()
{
    const QString clerk = QStringLiteral("clerk");
    // A user named clerk with the hash of an empty password.
    db().run(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES (:c, :c, :p, 1)"),
             {{QStringLiteral("c"), clerk}, {QStringLiteral("p"), PasswordHash::hash(QString())}});
    // A module row that gives the clerk the shipment window.
    db().run(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                            "CanPop) VALUES (:u, 30, 0, 'mmSXCH', '销售出库单据管理', 1, 1)"),
             {{QStringLiteral("u"), clerk}});
    // A row for btnSh with CanPop 0; the approve button must stay off for this user.
    db().run(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                            "CanPop) VALUES (:u, 3011, 30, 'btnSh', '审核', 0, 0)"),
             {{QStringLiteral("u"), clerk}});
    // The windows below read rights from this user.
    m_session->setUser(clerk, QStringLiteral("开单员"));
    {
        TfrmSXCHBill w;
        QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
            // Approval is off while saving stays on.
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnSh"))->isEnabled());
            QVERIFY(child<QPushButton>(&w, QStringLiteral("btnSave"))->isEnabled());
            child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
            scan(&w, kSnCola);
            click(&w, QStringLiteral("btnSave"));
            QCOMPARE(m_rec->lastText(), BillWindowMessages::SavedDraft);
            QVERIFY(child<QPushButton>(&w, QStringLiteral("btnAdd"))->isEnabled());
            click(&w, QStringLiteral("btnAdd"));
            // A new bill keeps approval off too.
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("btnSh"))->isEnabled());
        }));
    }
    // The admin user is put back before the rows are removed, so later cases run with full rights.
    m_session->setUser(QStringLiteral("admin"), kOper);
    db().run(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode = :u"), {{QStringLiteral("u"), clerk}});
    // The clerk is removed so later cases find only the seeded users.
    db().run(QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode = :u"), {{QStringLiteral("u"), clerk}});
}

QTEST_MAIN(TstBillWindows)
#include "tst_billwindows.moc"

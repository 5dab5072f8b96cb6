/*
 * Checks that the three bill windows (shipment, return, receipt) and the three record editors
 * (product, customer, employee) ask once before closing when typed input would be lost, and close
 * silently when nothing would be lost. Each row creates a window with make, then runs its body
 * inside that window's own modal loop through inWindow. A MessageRecorder, renewed for every row
 * by init and cleanup, captures each message box and answers questions as told. initTestCase
 * builds one shared session holding a product class, two products, a customer and two approved
 * shipment bills that receipts can settle. Closing is driven three ways: Esc in a field, the close
 * button, or the window frame.
 */
#include "app/session.h"
#include "bills/billtypes.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "bills/windows/selectbill.h"
#include "bills/windows/shthbill.h"
#include "bills/windows/sxchbill.h"
#include "bills/windows/sxskbill.h"
#include "data/database.h"
#include "masterdata/customers/editcustom.h"
#include "masterdata/customerstore.h"
#include "masterdata/employees/editemployee.h"
#include "masterdata/employeestore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/products/editsp.h"
#include "masterdata/productstore.h"
#include "messagerecorder.h"
#include "testsession.h"
#include "tst_billwindows_common.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <memory>

using namespace BillWindowTest;

namespace {

// Operator name passed to every store call.
const QString kOper = QStringLiteral("超级管理员");
// Customer KH001 in the code-then-name form that is typed into edtCustomName and passed to
// setPartner.
const QString kCustomer = QStringLiteral("KH001)华达贸易");
// Barcode of SP01 only; scanning it adds that product as a line to a new shipment or return.
const QString kSn = QStringLiteral("6900000000011");
// Exact question text expected from bill windows; kRecordQuestion is the one expected from record
// editors.
const QString kBillQuestion = QStringLiteral("单据尚未保存，确定要关闭吗？");
const QString kRecordQuestion = QStringLiteral("资料尚未保存，确定要关闭吗？");

bool isBill(const QString &window)
{
    return window == QLatin1String("shipment") || window == QLatin1String("return")
        || window == QLatin1String("receipt");
}

// Any name not listed falls back to the employee editor.
std::unique_ptr<QDialog> make(const QString &window)
{
    if (window == QLatin1String("shipment"))
        return std::make_unique<TfrmSXCHBill>();
    if (window == QLatin1String("return"))
        return std::make_unique<TfrmSHTHBill>();
    if (window == QLatin1String("receipt"))
        return std::make_unique<TfrmSXSKBill>();
    if (window == QLatin1String("product"))
        return std::make_unique<TfrmEditSp>();
    if (window == QLatin1String("customer"))
        return std::make_unique<TfrmEditCustom>();
    return std::make_unique<TfrmEditEmployee>();
}

enum class Open { New, Edit, View };

// Bill windows and record editors have separate base classes with the same AddRecord, EditRecord
// and ViewRecord trio; qobject_cast picks which one applies.
void open(QDialog *w, Open how, const QString &code)
{
    if (auto *bill = qobject_cast<TfrmBaseBillInput *>(w)) {
        switch (how) {
        case Open::New: bill->AddRecord(); break;
        case Open::Edit: bill->EditRecord(code); break;
        case Open::View: bill->ViewRecord(code); break;
        }
        return;
    }
    auto *editor = qobject_cast<TfrmBaseBaseInfoInput *>(w);
    switch (how) {
    case Open::New: editor->AddRecord(); break;
    case Open::Edit: editor->EditRecord(code); break;
    case Open::View: editor->ViewRecord(code); break;
    }
}

/** Runs `body` inside the window's modal loop; whatever it leaves open is closed without a question. */
bool inWindow(QDialog *w, Open how, const QString &code, const std::function<void()> &body)
{
    // The zero timer is queued before open, so it fires only once open has shown the dialog and
    // entered its event loop.
    bool ran = false;
    QTimer::singleShot(0, w, [&] {
        ran = true;
        body();
        // Closing with done ends the modal loop, so open returns even if the body left the window
        // open.
        if (w->isVisible())
            w->done(QDialog::Rejected);
    });
    open(w, how, code);
    // false means the timer never fired while the window was running, so the body was not run.
    return ran;
}

/** Closes the window as the user would: Esc in a header field, "关闭" or the window frame. */
void closeBy(QDialog *w, const QString &how)
{
    if (how == QLatin1String("esc")) {
        // Esc goes to edtRemark on bills and edtName on editors; if that field is missing or
        // disabled, as in a read-only view, the key goes to the dialog itself.
        const bool bill = qobject_cast<TfrmBaseBillInput *>(w) != nullptr;
        QWidget *field = w->findChild<QLineEdit *>(bill ? QStringLiteral("edtRemark") : QStringLiteral("edtName"));
        QTest::keyClick(field && field->isEnabled() ? field : w, Qt::Key_Escape);
    } else if (how == QLatin1String("close button")) {
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("btnClose")), Qt::LeftButton);
    } else {
        // close() sends the same close event that the window frame would.
        w->close();
    }
}

} // namespace

class TstCloseQuestion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void unsavedInputAsksFirst_data();
    void unsavedInputAsksFirst();
    void nothingToLoseClosesAtOnce_data();
    void nothingToLoseClosesAtOnce();

private:
    const Database &db() { return m_session->db(); }
    /** A stored bill or record to open; bills have two lines. */
    QString stored(const QString &window);
    /** What the user changes: a line for a new bill, the remark of an opened one, a record's name. */
    void change(QDialog *w, const QString &window, Open how);
    /** The input the change made, as it stands. */
    QString input(QDialog *w, const QString &window);
    /** Fills in what a save needs and saves. */
    void fillAndSave(QDialog *w, const QString &window);
    // Opens the bill picker through mmAddSp and selects m_openBill; fails if the picker never
    // appeared.
    void pickOpenBill(QDialog *w);

    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<MessageRecorder> m_rec;
    /** Approved shipment bills of the customer, open to receipts. */
    QString m_openBill;
    QString m_otherOpenBill;
    // Id from addChild, used both as SpClass and for the class text that fillAndSave types in.
    int m_class = 0;
    // Incremented before each save, so the first saved record gets code N1 and name 新的1, keeping
    // repeated saves from clashing.
    int m_serial = 0;
};

void TstCloseQuestion::initTestCase()
{
    SL_REQUIRE_ENGINE();
    // Keeps the application running when a test window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    m_session = std::make_unique<TestSession>();

    m_class = ProductClassStore(db()).addChild(0, QStringLiteral("饮料"), kOper);
    ZlSpInfo sp;
    sp.SpCode = QStringLiteral("SP01");
    sp.SpName = QStringLiteral("可乐");
    // Only SP01 keeps the barcode, so scanning kSn always finds exactly that product.
    sp.SpSn = kSn;
    sp.SpOutPrice = *Money::parse(QStringLiteral("12.5"));
    sp.SpClass = m_class;
    ProductStore(db()).insert(sp, kOper);
    sp.SpCode = QStringLiteral("SP02");
    sp.SpName = QStringLiteral("橙汁");
    sp.SpSn.clear();
    ProductStore(db()).insert(sp, kOper);

    ZlCustom c;
    c.CusCode = QStringLiteral("KH001");
    c.CusName = QStringLiteral("华达贸易");
    CustomerStore(db()).insert(c, kOper);

    m_session->addDefaultHandler();

    // Both bills are stored and approved here because stored("receipt") settles 5 against each of
    // them.
    for (QString *bill : {&m_openBill, &m_otherOpenBill}) {
        *bill = stored(QStringLiteral("shipment"));
        SalesBillStore(db(), BillKind::Shipment).approve(*bill, kOper);
    }
}

void TstCloseQuestion::cleanupTestCase()
{
    m_session.reset();
}

void TstCloseQuestion::init()
{
    m_rec = std::make_unique<MessageRecorder>();
}

void TstCloseQuestion::cleanup()
{
    m_rec.reset();
}

// For a receipt, m_openBill and m_otherOpenBill must already be set; bills get two lines, SP01 and
// SP02, each of quantity 2 at price 10 for 20; editors just return a fixed code.
QString TstCloseQuestion::stored(const QString &window)
{
    if (window == QLatin1String("receipt")) {
        ReceiptBill r;
        r.dDate = QDate::currentDate();
        r.SKMan = QStringLiteral("张三");
        r.setPartner(kCustomer);
        for (const QString &bill : {m_openBill, m_otherOpenBill}) {
            ReceiptLine l;
            // SH numbers lines from 1 by the current line count.
            l.SH = int(r.lines.size()) + 1;
            l.BusBillCode = bill;
            l.BillType = BillTypes::receiptLineType(BillKind::Shipment);
            l.ThisGet = Money::fromInt(5);
            r.lines << l;
        }
        return ReceiptStore(db()).saveNew(r, kOper);
    }
    if (isBill(window)) {
        const BillKind kind = window == QLatin1String("shipment") ? BillKind::Shipment : BillKind::Return;
        SalesBill b;
        b.BillType = kind;
        b.dDate = QDate::currentDate();
        b.SXMan = QStringLiteral("张三");
        b.setPartner(kCustomer);
        for (const char *product : {"SP01", "SP02"}) {
            SalesBillLine l;
            l.SH = int(b.lines.size()) + 1;
            l.SpCode = QString::fromLatin1(product);
            l.SpName = QStringLiteral("货品");
            l.SpQty = Money::fromInt(2);
            l.SpPrice = Money::fromInt(10);
            l.JKPrice = l.SpPrice;
            l.SpMoney = Money::fromInt(20);
            b.lines << l;
        }
        // saveNew returns the code of the stored bill, which EditRecord or ViewRecord then opens.
        return SalesBillStore(db(), kind).saveNew(b, {}, kOper);
    }
    if (window == QLatin1String("product"))
        return QStringLiteral("SP01");
    if (window == QLatin1String("customer"))
        return QStringLiteral("KH001");
    return QStringLiteral("E01");
}

void TstCloseQuestion::pickOpenBill(QDialog *w)
{
    ModalDriver<TfrmSelectBill> driver([this](TfrmSelectBill *picker) {
        // Matches the code exactly in column 0 of the picker grid.
        const auto found = picker->model()->findItems(m_openBill, Qt::MatchExactly, 0);
        QVERIFY(!found.isEmpty());
        picker->grid()->setCurrentIndex(picker->model()->index(found.first()->row(), 0));
        click(picker, QStringLiteral("btnSelect"));
    });
    trigger(w, QStringLiteral("mmAddSp"));
    QVERIFY(driver.ran());
}

// A new bill is given real content: a receipt gets the customer and a picked bill, while a
// shipment or return gets a scanned line.
void TstCloseQuestion::change(QDialog *w, const QString &window, Open how)
{
    if (!isBill(window)) {
        child<QLineEdit>(w, QStringLiteral("edtName"))->setText(QStringLiteral("改过的名字"));
        return;
    }
    if (how != Open::New) {
        child<QLineEdit>(w, QStringLiteral("edtRemark"))->setText(QStringLiteral("改过的摘要"));
        return;
    }
    if (window == QLatin1String("receipt")) {
        child<QLineEdit>(w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        pickOpenBill(w);
    } else {
        scan(w, kSn);
    }
}

// For bills, row 0 columns 1, 5 and 6 plus the customer and remark, joined with '|', so one
// comparison shows whether any of them changed.
QString TstCloseQuestion::input(QDialog *w, const QString &window)
{
    if (!isBill(window))
        return child<QLineEdit>(w, QStringLiteral("edtName"))->text();
    const BillGrid *g = qobject_cast<TfrmBaseBillInput *>(w)->grid();
    return QStringList{g->text(0, 1), g->text(0, 5), g->text(0, 6), text(w, QStringLiteral("edtCustomName")),
                       text(w, QStringLiteral("edtRemark"))}
        .join(u'|');
}

void TstCloseQuestion::fillAndSave(QDialog *w, const QString &window)
{
    const QString serial = QString::number(++m_serial);
    if (isBill(window)) {
        child<QLineEdit>(w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        if (window == QLatin1String("receipt"))
            pickOpenBill(w);
        else
            scan(w, kSn);
    } else {
        child<QLineEdit>(w, QStringLiteral("edtCode"))->setText(QStringLiteral("N") + serial);
        child<QLineEdit>(w, QStringLiteral("edtName"))->setText(QStringLiteral("新的") + serial);
        if (window == QLatin1String("product")) {
            // A product save also needs a class, shown as built by displayText, and a sale price.
            child<QLineEdit>(w, QStringLiteral("cbbCls"))->setText(ProductClassStore::displayText(m_class, QStringLiteral("饮料")));
            child<QLineEdit>(w, QStringLiteral("edtOutPrice"))->setText(QStringLiteral("3"));
        }
    }
    // A successful save must show exactly one message, and it must be an Info box.
    const int before = m_rec->count();
    click(w, QStringLiteral("btnSave"));
    QCOMPARE(m_rec->count(), before + 1);
    QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Info);
}

void TstCloseQuestion::unsavedInputAsksFirst_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("opened"); // a stored bill or record changed, rather than a new one typed
    QTest::addColumn<QString>("how");
    // Each window gets three close ways on a new entry plus Esc on a stored one: 6 windows × 4
    // gives 24 rows.
    for (const char *window : {"shipment", "return", "receipt", "product", "customer", "employee"}) {
        for (const char *how : {"esc", "close button", "window frame"})
            QTest::newRow(qPrintable(QStringLiteral("%1, new, %2").arg(QLatin1String(window), QLatin1String(how))))
                << QString::fromLatin1(window) << false << QString::fromLatin1(how);
        QTest::newRow(qPrintable(QStringLiteral("%1, opened, esc").arg(QLatin1String(window))))
            << QString::fromLatin1(window) << true << QStringLiteral("esc");
    }
}

void TstCloseQuestion::unsavedInputAsksFirst()
{
    QFETCH(QString, window);
    QFETCH(bool, opened);
    QFETCH(QString, how);
    // Opened rows store a fresh bill or record each time and open it for editing.
    const QString code = opened ? stored(window) : QString();
    const Open mode = opened ? Open::Edit : Open::New;
    const QString question = isBill(window) ? kBillQuestion : kRecordQuestion;

    std::unique_ptr<QDialog> w = make(window);
    bool closed = false;
    QVERIFY(inWindow(w.get(), mode, code, [&] {
        change(w.get(), window, mode);
        const QString typed = input(w.get(), window);
        // Clearing the recorder here means the counts below cover only the close questions.
        m_rec->clear();

        // Answers No to the first question.
        m_rec->answerNext(false);
        closeBy(w.get(), how);
        QCOMPARE(m_rec->count(), 1);
        QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Question);
        QCOMPARE(m_rec->lastText(), question);
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("系统询问"));
        // No: the window stays with everything typed.
        QVERIFY(w->isVisible());
        QCOMPARE(input(w.get(), window), typed);

        // Answers Yes this time, so the second close goes through; the total is now two questions.
        m_rec->answerNext(true);
        closeBy(w.get(), how);
        QCOMPARE(m_rec->count(), 2);
        // Checked inside the body, because inWindow would close a window that is still open after
        // the body anyway.
        closed = !w->isVisible();
    }));
    QVERIFY(closed);
    // Even a confirmed close ends the dialog as Rejected.
    QCOMPARE(w->result(), int(QDialog::Rejected));
}

void TstCloseQuestion::nothingToLoseClosesAtOnce_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("how");
    for (const char *window : {"shipment", "return", "receipt", "product", "customer", "employee"}) {
        const QString w = QString::fromLatin1(window);
        // Each state is paired with one close way; bills add a deleted-line row, giving 6 × 5 + 3
        // = 33 rows.
        QTest::newRow(qPrintable(w + QStringLiteral(", nothing typed"))) << w << "nothing typed" << "esc";
        QTest::newRow(qPrintable(w + QStringLiteral(", typed and taken back")))
            << w << "typed and taken back" << "close button";
        QTest::newRow(qPrintable(w + QStringLiteral(", just saved"))) << w << "just saved" << "window frame";
        QTest::newRow(qPrintable(w + QStringLiteral(", opened unchanged"))) << w << "opened unchanged" << "esc";
        QTest::newRow(qPrintable(w + QStringLiteral(", read-only"))) << w << "read-only" << "close button";
        if (isBill(w))
            QTest::newRow(qPrintable(w + QStringLiteral(", stored line deleted")))
                << w << "stored line deleted" << "close button";
    }
}

void TstCloseQuestion::nothingToLoseClosesAtOnce()
{
    QFETCH(QString, window);
    QFETCH(QString, state);
    QFETCH(QString, how);
    // The first three states start a new entry; the others open a stored one, and read-only opens
    // it in View mode.
    const bool fresh = state == QLatin1String("nothing typed") || state == QLatin1String("typed and taken back")
        || state == QLatin1String("just saved");
    const QString code = fresh ? QString() : stored(window);
    const Open mode = fresh ? Open::New : state == QLatin1String("read-only") ? Open::View : Open::Edit;

    std::unique_ptr<QDialog> w = make(window);
    bool closed = false;
    QVERIFY(inWindow(w.get(), mode, code, [&] {
        if (state == QLatin1String("typed and taken back")) {
            const QString field = isBill(window) ? QStringLiteral("edtRemark") : QStringLiteral("edtName");
            child<QLineEdit>(w.get(), field)->setText(QStringLiteral("一时写错"));
            // Typing and then clearing returns the field to its opened state, so no question may
            // follow.
            child<QLineEdit>(w.get(), field)->clear();
        } else if (state == QLatin1String("just saved")) {
            fillAndSave(w.get(), window);
        } else if (state == QLatin1String("stored line deleted")) {
            // The deletion is stored at once (after its question): closing then loses nothing.
            BillGrid *g = qobject_cast<TfrmBaseBillInput *>(w.get())->grid();
            // Product code of the first line, used to confirm that line is gone.
            const QString first = g->text(0, 1);
            select(g, 0, 1);
            trigger(w.get(), QStringLiteral("mmDel"));
            // findRow gives -1 when no row holds that code in column 1.
            QCOMPARE(g->findRow(1, first), -1);
        }
        // Counted after the state is set up, since a save or delete has already shown its own
        // message; closing must add none.
        const int before = m_rec->count();
        closeBy(w.get(), how);
        QCOMPARE(m_rec->count(), before);
        closed = !w->isVisible();
    }));
    QVERIFY(closed);
}

// A full application object is needed because the windows are widgets.
QTEST_MAIN(TstCloseQuestion)
#include "tst_closequestion.moc"

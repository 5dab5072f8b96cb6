/*
 * Tests the recent-price picker TfrmQueryPrice through its grid, date edits, buttons and the
 * static choosePrice entry, against one database seeded once in initTestCase with KH1/SP1 sales on
 * and around the current month. Modal cases build a PriceDriver whose callback acts on the dialog
 * while it runs, then check driver.ran(), what choosePrice handed back and how many messages the
 * MessageRecorder caught. A new recorder is made in init and dropped in cleanup, so each test
 * counts messages from zero. failureIsReported closes the connections, so it has to run last.
 */
#include "app/helpers.h"
#include "app/money.h"
#include "bills/pickers/pickergrid.h"
#include "bills/pickers/queryprice.h"
#include "data/sqllistmodel.h"
#include "masterdata/customerstore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "messagerecorder.h"
#include "testsession.h"
#include "modaldriver.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using PriceDriver = ModalDriver<TfrmQueryPrice>;

// Returns the BillCode column in the grid's current row order, so it also shows sorting. Every
// pending batch is fetched first, because rowCount only covers rows already fetched and a long
// result would otherwise look shorter. The cast assumes the grid's model is a SqlListModel.
QStringList billCodes(TfrmQueryPrice *w)
{
    auto *m = static_cast<SqlListModel *>(w->grid()->model());
    while (m->canFetchMore())
        m->fetchMore();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->value(r, QStringLiteral("BillCode")).toString();
    return out;
}

// Makes the row holding billCode the grid's current index, which is the row that button, double
// click and Enter then act on. A failed QVERIFY2 returns only from this helper, so the caller goes
// on and fails on its own later checks.
void selectBill(TfrmQueryPrice *w, const QString &billCode)
{
    const int row = billCodes(w).indexOf(billCode);
    QVERIFY2(row >= 0, qPrintable(billCode));
    w->grid()->setCurrentIndex(w->grid()->model()->index(row, 0));
}

// Looks the button up by object name and sends a real left mouse click, so it goes through the
// same event path as a user's click.
void click(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// Qt Test runs these private slots in declaration order, calling init before and cleanup after
// each test function; initTestCase and cleanupTestCase wrap the whole run.
class TstPickersPrice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensOnTheCurrentMonth();
    void billCodeShowsWholeInALargeFont();
    void otherDaysOnRequest();
    void noEarlierSale();
    void takingAPrice_data();
    void takingAPrice();
    void leavingTakesNothing();
    // Closes the connection: keep it last.
    void failureIsReported();

private:
    // Valid only between initTestCase, which creates the session, and cleanupTestCase, which
    // destroys it.
    const Database &db() { return m_session->db(); }
    // Inserts one bill header and one detail line (SH 1, quantity 1). The price strings go through
    // Money::parse and are dereferenced, so they must parse.
    void addSale(const QString &bill, int type, const QDate &day, const QString &man, const QString &customer,
                 const QString &product, const char *price, double jk, const char *jkPrice);

    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<MessageRecorder> m_rec;
    // First and last day of the current month, computed once; opensOnTheCurrentMonth expects the
    // date edits to open on exactly these two days.
    QDate m_first;
    QDate m_last;
};

void TstPickersPrice::addSale(const QString &bill, int type, const QDate &day, const QString &man,
                              const QString &customer, const QString &product, const char *price, double jk,
                              const char *jkPrice)
{
    // The day is passed through the dialect's dateValue so it is stored in the form the engine
    // expects; TheUnit is the customer code with a fixed suffix.
    db().run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, SXMan, UnitCode, TheUnit) "
                            "VALUES (:b, :t, :d, :m, :u, :n)"),
             {{QStringLiteral("b"), bill},
              {QStringLiteral("t"), type},
              {QStringLiteral("d"), db().dialect().dateValue(day)},
              {QStringLiteral("m"), man},
              {QStringLiteral("u"), customer},
              {QStringLiteral("n"), customer + QStringLiteral("公司")}});
    // Quantity is 1, so SpMoney is set to the discounted price: 1 × 11.00 gives 11.00.
    db().run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, JK, JKPrice, SpMoney) "
                            "VALUES (:b, 1, :sp, :name, :qty, :price, :jk, :jkp, :money)"),
             {{QStringLiteral("b"), bill},
              {QStringLiteral("sp"), product},
              {QStringLiteral("name"), product},
              {QStringLiteral("qty"), Money::fromInt(1).toDb()},
              {QStringLiteral("price"), Money::parse(QString::fromLatin1(price))->toDb()},
              {QStringLiteral("jk"), jk},
              {QStringLiteral("jkp"), Money::parse(QString::fromLatin1(jkPrice))->toDb()},
              {QStringLiteral("money"), Money::parse(QString::fromLatin1(jkPrice))->toDb()}});
}

void TstPickersPrice::initTestCase()
{
    SL_REQUIRE_ENGINE();
    // Keeps QApplication from quitting when a dialog closed by a test was the last open window,
    // which would end the event loop the later modal tests need.
    QApplication::setQuitOnLastWindowClosed(false);
    m_session = std::make_unique<TestSession>();
    // For example, in a 31-day month m_first is day 1 and m_last is day 31; LastDayOfMonth also
    // handles 28-, 29- and 30-day months.
    const QDate today = QDate::currentDate();
    m_first = QDate(today.year(), today.month(), 1);
    m_last = LastDayOfMonth(today);

    const QString oper = QStringLiteral("超级管理员");
    // One product class under parent 0 that both SP1 and SP2 are filed in.
    const int cls = ProductClassStore(db()).addChild(0, QStringLiteral("饮料"), oper);
    for (const char *code : {"SP1", "SP2"}) {
        ZlSpInfo p;
        p.SpCode = QString::fromLatin1(code);
        p.SpName = p.SpCode;
        p.SpClass = cls;
        ProductStore(db()).insert(p, oper);
    }
    for (const char *code : {"KH1", "KH2"}) {
        ZlCustom c;
        c.CusCode = QString::fromLatin1(code);
        c.CusName = c.CusCode;
        CustomerStore(db()).insert(c, oper);
    }
    const QString kh1 = QStringLiteral("KH1");
    const QString sp1 = QStringLiteral("SP1");
    // The month's first and last days both count; the days around them do not.
    addSale(QStringLiteral("No.20240101-00001"), 1, m_first, QStringLiteral("张三"), kh1, sp1, "12.50", 0.88, "11.00");
    // A return (type 2) on the last day whose price has four decimals, used later to check that
    // the handed-back text keeps every stored decimal.
    addSale(QStringLiteral("TH.20240131-00001"), 2, m_last, QStringLiteral("李四"), kh1, sp1, "1234.5678", 0.95,
            "1172.8394");
    // One day before and one day after the month: outside the default range, they appear only when
    // otherDaysOnRequest widens the dates.
    addSale(QStringLiteral("No.20231231-00001"), 1, m_first.addDays(-1), QStringLiteral("张三"), kh1, sp1, "8", 1.0, "8");
    addSale(QStringLiteral("No.20240201-00001"), 1, m_last.addDays(1), QStringLiteral("张三"), kh1, sp1, "99", 1.0, "99");
    // Other customers and other products stay out.
    addSale(QStringLiteral("No.20240102-00001"), 1, m_first, QStringLiteral("张三"), QStringLiteral("KH2"), sp1, "20", 1.0,
            "20");
    addSale(QStringLiteral("No.20240102-00002"), 1, m_first, QStringLiteral("张三"), kh1, QStringLiteral("SP2"), "30", 1.0,
            "30");
}

void TstPickersPrice::cleanupTestCase()
{
    m_session.reset();
}

void TstPickersPrice::init()
{
    m_rec = std::make_unique<MessageRecorder>();
}

void TstPickersPrice::cleanup()
{
    m_rec.reset();
}

void TstPickersPrice::opensOnTheCurrentMonth()
{
    TfrmQueryPrice w;
    QCOMPARE(w.windowTitle(), QStringLiteral("近期价格比较"));
    auto *dt1 = w.findChild<QDateEdit *>(QStringLiteral("dt1"));
    auto *dt2 = w.findChild<QDateEdit *>(QStringLiteral("dt2"));
    QVERIFY(dt1 && dt2);
    QCOMPARE(dt1->date(), m_first);
    QCOMPARE(dt2->date(), m_last);

    // Codes padded with spaces still match KH1/SP1, so setCondition trims them before querying.
    w.setCondition(QStringLiteral(" KH1 "), QStringLiteral("SP1 "));
    // Shipments and returns of this month, newest first.
    QCOMPARE(billCodes(&w), (QStringList{"TH.20240131-00001", "No.20240101-00001"}));

    QStringList titles;
    QList<int> widths;
    // Collects header text and width for visible columns only; hidden columns such as keys are
    // skipped.
    const QAbstractItemModel *m = w.grid()->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (w.grid()->isColumnHidden(c))
            continue;
        titles << m->headerData(c, Qt::Horizontal).toString();
        widths << w.grid()->columnWidth(c);
    }
    QCOMPARE(titles, (QStringList{"单据编号", "业务日期", "经手人", "单价", "折扣", "折后价"}));
    // The code column is 120 wide at least, and as wide as a whole code needs.
    QVERIFY(widths.takeFirst() >= 120);
    QCOMPARE(widths, (QList<int>{80, 80, 70, 40, 70}));
    QCOMPARE(m_rec->count(), 0);
}

void TstPickersPrice::billCodeShowsWholeInALargeFont()
{
    // FontSize is set before construction and restored right after, so only this dialog is built
    // with the larger font and later tests keep the old size.
    const int oldSize = m_session->ctx().FontSize;
    m_session->ctx().FontSize = 14;
    TfrmQueryPrice w;
    m_session->ctx().FontSize = oldSize;
    w.setCondition(QStringLiteral("KH1"), QStringLiteral("SP1"));
    const QFontMetrics fm(w.grid()->font());
    // Room for the focus-frame margin plus one pixel on each side; with a metric of 2 that is 2 ×
    // (2 + 1) = 6 px over the text's advance.
    const int margins = 2 * (w.grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.grid()) + 1);
    for (const QString &code : billCodes(&w))
        QVERIFY2(w.grid()->columnWidth(0) >= fm.horizontalAdvance(code) + margins,
                 qPrintable(QStringLiteral("%1 px for %2").arg(w.grid()->columnWidth(0)).arg(code)));
}

void TstPickersPrice::otherDaysOnRequest()
{
    // The callback runs while w.exec() below is modal; driver.ran() then shows it actually got the
    // dialog.
    PriceDriver driver([&](TfrmQueryPrice *w) {
        auto *dt1 = w->findChild<QDateEdit *>(QStringLiteral("dt1"));
        auto *dt2 = w->findChild<QDateEdit *>(QStringLiteral("dt2"));
        // Start one day earlier and requery with BitBtn1: the previous-month sale joins the two
        // bills of this month, newest first.
        dt1->setDate(m_first.addDays(-1));
        click(w, "BitBtn1");
        QCOMPARE(billCodes(w), (QStringList{"TH.20240131-00001", "No.20240101-00001", "No.20231231-00001"}));
        // A one-day range just after the month leaves only the bill dated that day.
        dt1->setDate(m_last.addDays(1));
        dt2->setDate(m_last.addDays(1));
        click(w, "BitBtn1");
        QCOMPARE(billCodes(w), QStringList{"No.20240201-00001"});
        // A title click sorts in the database: by unit price, then reversed.
        dt1->setDate(m_first.addDays(-1));
        click(w, "BitBtn1");
        QHeaderView *header = w->grid()->horizontalHeader();
        // A point 5 px into section 3, the unit price column, at half the header's height.
        const QPoint price(header->sectionViewportPosition(3) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, price);
        // Ascending unit price: 8, 12.50, 99, then 1234.5678.
        QCOMPARE(billCodes(w),
                 (QStringList{"No.20231231-00001", "No.20240101-00001", "No.20240201-00001", "TH.20240131-00001"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, price);
        // A second click on the same title reverses the order, so the largest price, 1234.5678,
        // comes first.
        QCOMPARE(billCodes(w).first(), QStringLiteral("TH.20240131-00001"));
    });
    TfrmQueryPrice w;
    w.setCondition(QStringLiteral("KH1"), QStringLiteral("SP1"));
    w.exec();
    QVERIFY(driver.ran());
    QCOMPARE(m_rec->count(), 0);
}

void TstPickersPrice::noEarlierSale()
{
    // KH2 has no SP2 sale, so the grid opens empty, and both taking paths (BitBtn2 and a double
    // click) leave the dialog open and add one message each.
    PriceDriver driver([&](TfrmQueryPrice *w) {
        QCOMPARE(billCodes(w), QStringList());
        click(w, "BitBtn2");
        QVERIFY(w->isVisible());
        QCOMPARE(m_rec->count(), 1);
        QCOMPARE(m_rec->lastText(), QStringLiteral("没有数据可选择。"));
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("友情提示"));
        QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(m_rec->count(), 2);
        QVERIFY(w->isVisible());
    });
    // The other customer bought the product, and this customer another product: neither counts.
    const auto choice = TfrmQueryPrice::choosePrice(QStringLiteral("KH2"), QStringLiteral("SP2"));
    QVERIFY(driver.ran());
    // Leaving without a choice makes choosePrice hand back a value that tests false.
    QVERIFY(!choice);
}

void TstPickersPrice::takingAPrice_data()
{
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("discounted");
    // Three rows take the same shipment by button, double click and Enter. Stored 12.50 and 11.00
    // come back as "12.5" and "11", so trailing zeros are dropped.
    for (const char *how : {"button", "double click", "enter"})
        QTest::newRow(qPrintable(QStringLiteral("shipment, %1").arg(QLatin1String(how))))
            << QStringLiteral("No.20240101-00001") << QString::fromLatin1(how) << QStringLiteral("12.5")
            << QStringLiteral("0.88") << QStringLiteral("11");
    // Plain text: every stored decimal, no grouping, whatever the grid shows.
    QTest::newRow("return, more decimals than shown")
        << QStringLiteral("TH.20240131-00001") << QStringLiteral("button") << QStringLiteral("1234.5678")
        << QStringLiteral("0.95") << QStringLiteral("1172.8394");
}

void TstPickersPrice::takingAPrice()
{
    QFETCH(QString, bill);
    QFETCH(QString, how);
    QFETCH(QString, price);
    QFETCH(QString, discount);
    QFETCH(QString, discounted);

    bool closed = false;
    PriceDriver driver([&](TfrmQueryPrice *w) {
        selectBill(w, bill);
        if (how == QLatin1String("button")) {
            click(w, "BitBtn2");
        } else if (how == QLatin1String("double click")) {
            // Double-clicks the centre of the current cell, the row selectBill just chose.
            QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {},
                               w->grid()->visualRect(w->grid()->currentIndex()).center());
        } else {
            // Enter is sent to the grid after giving it focus, as a keyboard user would.
            w->grid()->setFocus();
            QTest::keyClick(w->grid(), Qt::Key_Return);
        }
        // Read right after the action, because taking a price must close the dialog within that
        // same step.
        closed = !w->isVisible();
    });
    // choosePrice builds and runs the dialog itself; the driver reaches it only through the modal
    // hook.
    const auto choice = TfrmQueryPrice::choosePrice(QStringLiteral("KH1"), QStringLiteral("SP1"));
    QVERIFY(driver.ran());
    QVERIFY(closed);
    QVERIFY(choice);
    QCOMPARE(choice->price, price);
    QCOMPARE(choice->discount, discount);
    QCOMPARE(choice->discountedPrice, discounted);
    QCOMPARE(m_rec->count(), 0);
}

void TstPickersPrice::leavingTakesNothing()
{
    // Taken once, then left: the second visit hands nothing back.
    TfrmQueryPrice w;
    w.setCondition(QStringLiteral("KH1"), QStringLiteral("SP1"));
    {
        // Nothing is selected, so BitBtn2 takes the current row the dialog opened on, the newest
        // bill; that gives the 1234.5678 checked below.
        PriceDriver driver([&](TfrmQueryPrice *win) { click(win, "BitBtn2"); });
        w.exec();
        QVERIFY(driver.ran());
    }
    QCOMPARE(w.FstrPrice(), QStringLiteral("1234.5678"));
    // setCondition is called again before the second exec on the same dialog object.
    w.setCondition(QStringLiteral("KH1"), QStringLiteral("SP1"));
    {
        // Closing the window without taking a row must clear all three results left from the
        // previous visit.
        PriceDriver driver([&](TfrmQueryPrice *win) { win->close(); });
        w.exec();
        QVERIFY(driver.ran());
    }
    QCOMPARE(w.FstrPrice(), QString());
    QCOMPARE(w.FJK(), QString());
    QCOMPARE(w.FJKPrice(), QString());
}

void TstPickersPrice::failureIsReported()
{
    // With the connections closed, the query fails: choosePrice shows one Info message starting
    // with the failure prefix and never shows the dialog, so the driver does not run.
    m_session->dm().closeConnections();
    PriceDriver driver([](TfrmQueryPrice *) {});
    const auto choice = TfrmQueryPrice::choosePrice(QStringLiteral("KH1"), QStringLiteral("SP1"));
    QVERIFY(!choice);
    QVERIFY(!driver.ran());
    QCOMPARE(m_rec->count(), 1);
    QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Info);
    QVERIFY2(m_rec->lastText().startsWith(QStringLiteral("查询近期价格失败：")), qPrintable(m_rec->lastText()));
}

QTEST_MAIN(TstPickersPrice)
#include "tst_pickers_price.moc"

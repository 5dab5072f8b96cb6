/*
 * GUI tests for the three sales bill list windows (shipment, return and receipt), each driven as a
 * user would: buttons are pressed by object name, year and month items are clicked, and message
 * boxes are caught by a MessageRecorder instead of being shown. Each test first writes its bills
 * through Books, which saves them with the same stores the bill windows use. It then opens a list
 * with openList and compares what the list shows, and what Books reads back from the database,
 * with what the user should see. ModalDriver runs a callback inside a modal bill window or report
 * dialog so its state can be read or edited while it is open. TableAway renames a table for the
 * length of a scope so that a store call fails mid-operation. init empties the bill tables and
 * makes admin the user again before every test, so tests share only the session and the clerk user
 * added once in initTestCase.
 */
#include "app/application.h"
#include "app/helpers.h"
#include "app/mainwindow.h"
#include "bills/lists/sxchlist.h"
#include "bills/lists/sxsklist.h"
#include "bills/lists/sxthlist.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "bills/windows/basebillinput.h"
#include "bills/windows/billgrid.h"
#include "data/datagrid.h"
#include "data/sqllistmodel.h"
#include "masterdata/listframe/listgrid.h"
#include "messagerecorder.h"
#include "reports/billreport.h"
#include "reports/reportoutput.h"
#include "testsession.h"
#include "tst_listframe_support.h"
#include "modaldriver.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace ListTest;
using Kind = MessageBoxSeam::Kind;

namespace {

// Operator name given to every store save and approval made by Books; init also makes it the
// session user's display name.
const QString Operator = QStringLiteral("超级管理员");

// Tests that need a bill inside a list's opening range build their dates from the system date read
// here.
QDate today()
{
    return QDate::currentDate();
}

// Default bill day: the first day of the current month, the lower end of the range a list opens
// on.
QDate firstOfMonth()
{
    return QDate(today().year(), today().month(), 1);
}

/** One product line of a bill: code and amount (quantity 1). */
struct Line
{
    QString spCode;
    // Used as unit price, cost price and line money alike. With quantity 1, the line total equals
    // this amount, so a bill's total is the sum of its lines' amounts.
    Money amount;
};

/** What a test bill differs in; everything else is fixed. */
struct BillSpec
{
    // Used both as the bill date and as the day handed to saveNew.
    QDate day = firstOfMonth();
    // When true, sales() approves the bill straight after saving it.
    bool approved = false;
    QString unitCode = QStringLiteral("KH001");
    QString unit = QStringLiteral("华联超市");
    QString handler = QStringLiteral("张三");
    // Empty means the bill has no invoice number; the invoice filter tests treat such bills as not
    // invoiced.
    QString invoice;
    QString order;
    // One line of 10 by default. Tests that assign lines replace this default;
    // lineGridFollowsTheCurrentBill clears it first and then appends.
    QList<Line> lines = {{QStringLiteral("SP1"), Money::fromInt(10)}};
};

/** Bills and receipts written through the stores, as the bill windows write them. */
class Books
{
public:
    // Keeps only a reference to the session's database, so a Books must not outlive the
    // TestSession that owns it.
    explicit Books(const Database &db) : m_db(db) {}

    // Builds a bill header from the spec and numbers its lines from 1 in spec order. It saves the
    // bill with SalesBillStore, approves it if asked, and returns the code the store generated;
    // that code is what the lists show in BillCode. For example, two lines give SH 1 and 2, and
    // the header holds their amounts.
    QString sales(BillKind kind, const BillSpec &spec = {}) const
    {
        SalesBill b;
        b.BillType = kind;
        b.dDate = spec.day;
        b.SXMan = spec.handler;
        b.UnitCode = spec.unitCode;
        b.TheUnit = spec.unit;
        b.FpCode = spec.invoice;
        b.DBillCode = spec.order;
        int sh = 0;
        for (const Line &line : spec.lines) {
            SalesBillLine l;
            l.SH = ++sh;
            l.SpCode = line.spCode;
            // The product name is derived from the code, so each product code gets its own
            // distinct name.
            l.SpName = QStringLiteral("货品") + line.spCode;
            l.SpQty = Money::fromInt(1);
            l.SpPrice = line.amount;
            l.JKPrice = line.amount;
            l.SpMoney = line.amount;
            b.lines << l;
        }
        const SalesBillStore store(m_db, kind);
        // The new code is returned for later checks; approving is a second store call, so an
        // approved bill passes through the unapproved state first.
        const QString code = store.saveNew(b, {}, Operator, spec.day);
        if (spec.approved)
            store.approve(code, Operator);
        return code;
    }

    /** A receipt paying the bills (code, amount; a return bill's amount negative). */
    QString receipt(const QList<QPair<QString, Money>> &paid, const QDate &day = firstOfMonth(), bool approved = false,
                    const QString &handler = QStringLiteral("李四")) const
    {
        ReceiptBill r;
        r.dDate = day;
        r.SKMan = handler;
        r.UnitCode = QStringLiteral("KH001");
        r.TheUnit = QStringLiteral("华联超市");
        int sh = 0;
        for (const auto &[bill, amount] : paid) {
            // The optional result is dereferenced without a check, so every code passed in must be
            // one that BillTypes recognises, such as a code returned by sales().
            const BillKind kind = *BillTypes::kindOfCode(bill);
            ReceiptLine line;
            line.SH = ++sh;
            line.BusBillCode = bill;
            // Maps the paid bill's kind to the type a receipt line stores; a shipment and a return
            // therefore give differently typed lines.
            line.BillType = BillTypes::receiptLineType(kind);
            line.ThisGet = amount;
            r.lines << line;
        }
        const ReceiptStore store(m_db);
        // Saved as a new receipt for the given day; it is approved only when asked, so by default
        // the paid bills' received money is untouched.
        const QString code = store.saveNew(r, Operator, day);
        if (approved)
            store.approve(code, Operator);
        return code;
    }

    /** A receipt of `amount` on its own approved shipment bill. */
    QString receiptOf(Money amount, const QDate &day = firstOfMonth(), bool approved = false,
                      const QString &handler = QStringLiteral("李四")) const
    {
        // The paid shipment is approved before the receipt names it, and its single line equals
        // the amount, so the receipt pays the whole bill.
        BillSpec bill;
        bill.approved = true;
        bill.lines = {{QStringLiteral("SP1"), amount}};
        return receipt({{sales(BillKind::Shipment, bill), amount}}, day, approved, handler);
    }

    /** A bill or receipt of the kind on the day. */
    QString any(BillKind kind, const QDate &day, bool approved = false) const
    {
        // A receipt needs a bill to pay, so asking for a receipt also writes an approved shipment
        // of 5 on the same day. That shipment shows only in a shipment list, never in the receipt
        // list under test.
        if (kind == BillKind::Receipt)
            return receiptOf(Money::fromInt(5), day, approved);
        BillSpec spec;
        spec.day = day;
        spec.approved = approved;
        return sales(kind, spec);
    }

    // Reads one header column by bill code. The column and the table for the kind are formatted
    // into the SQL text and only the code is bound, so the field must be a literal column name.
    // exists() relies on the result being invalid when no header row matches.
    QVariant header(BillKind kind, const QString &code, const QString &field) const
    {
        return m_db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE BillCode = :c").arg(field, BillTypes::headerTable(kind)),
                           {{QStringLiteral("c"), code}});
    }
    // Always reads the shipment header table, including for return codes;
    // receiptApprovalAppliesToTheBills reads a return's received money this way, and init clears
    // the same SXCH tables for both sales kinds.
    Money received(const QString &code) const { return Money::fromDb(header(BillKind::Shipment, code, QStringLiteral("GetedMoney"))); }
    // IsSH is the approval flag; the list-side counterpart is that unapproved rows are drawn red
    // (see isRed).
    bool approved(BillKind kind, const QString &code) const { return header(kind, code, QStringLiteral("IsSH")).toBool(); }
    bool exists(BillKind kind, const QString &code) const { return header(kind, code, QStringLiteral("BillCode")).isValid(); }
    // Counts line rows in the kind's line table, so after a deletion a count of 0 shows the lines
    // went with the header.
    int lineCount(BillKind kind, const QString &code) const
    {
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillCode = :c").arg(BillTypes::lineTable(kind)),
                           {{QStringLiteral("c"), code}})
            .toInt();
    }

private:
    const Database &m_db;
};

// Creates the list class for the kind and shows it. Tests read rows straight after this returns,
// so a list must hold its first search once shown. Receipts use TfrmSXSK, shipments TfrmSXCH and
// returns TfrmSXTH.
std::unique_ptr<TfrmBillList> openList(BillKind kind)
{
    std::unique_ptr<TfrmBillList> list;
    switch (kind) {
    case BillKind::Shipment: list = std::make_unique<TfrmSXCH>(); break;
    case BillKind::Return: list = std::make_unique<TfrmSXTH>(); break;
    case BillKind::Receipt: list = std::make_unique<TfrmSXSK>(); break;
    }
    list->show();
    return list;
}

// Sorted so that comparisons ignore grid order; expected lists are passed through sorted() to
// match.
QStringList shownCodes(TfrmBillList &list)
{
    QStringList codes = allValues(list.mainDataSet(), QStringLiteral("BillCode"));
    codes.sort();
    return codes;
}

// Makes a bill current the way a click would, through the main grid's current index on column 0.
// The final compare confirms that the list reports the same code. A failed QVERIFY here returns
// from this helper only, and the calling test goes on with its next step.
void selectBill(TfrmBillList &list, const QString &code)
{
    const int row = list.mainDataSet()->findRow(code);
    QVERIFY2(row >= 0, qPrintable(code));
    list.mainGrid()->setCurrentIndex(list.mainDataSet()->index(row, 0));
    QCOMPARE(list.currentBillCode(), code);
}

// Product codes of the line grid in model order, not sorted, so tests also check that lines keep
// their SH order.
QStringList shownLines(TfrmBillList &list)
{
    return allValues(list.linesDataSet(), QStringLiteral("SpCode"));
}

QStringList sorted(QStringList codes)
{
    codes.sort();
    return codes;
}

// A row counts as red only when its first cell has a red foreground brush; unapproved bills are
// shown that way. A code with no row looks up row -1, whose index holds no data, so the result is
// false.
bool isRed(TfrmBillList &list, const QString &code)
{
    const int row = list.mainDataSet()->findRow(code);
    const QVariant brush = list.mainDataSet()->index(row, 0).data(Qt::ForegroundRole);
    return brush.isValid() && brush.value<QBrush>().color() == QColor(Qt::red);
}

/** The year list's steps from this year to `year`, then `month` ("2月份"). */
QStringList stepsTo(int year, const QString &month)
{
    QStringList steps;
    for (int y = today().year(); y > year; --y)
        steps << QStringLiteral("上一年");
    for (int y = today().year(); y < year; ++y)
        steps << QStringLiteral("下一年");
    return steps << month;
}

using InBillWindow = ModalDriver<TfrmBaseBillInput>;

/**
 * Renames a table out of the way while it lives, so statements on it fail as
 * they would on a damaged database, and puts it back afterwards.
 */
class TableAway
{
public:
    // Renames the table to <name>_away at once, so any statement touching the original name fails
    // until the object dies.
    TableAway(const Database &db, const QString &table)
        : m_db(db)
        , m_table(table)
    {
        m_db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(m_table));
    }
    // Puts the table back by renaming it again. Database errors arrive here as SalesError. If
    // restoring fails, qFatal ends the whole run, because every later test would meet a missing
    // table.
    ~TableAway()
    {
        try {
            m_db.execute(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(m_table));
        } catch (const SalesError &e) {
            qFatal("table %s not restored: %s", qPrintable(m_table), qPrintable(e.message()));
        }
    }
    // Copying is deleted: two owners would each try to rename the same table back.
    TableAway(const TableAway &) = delete;
    TableAway &operator=(const TableAway &) = delete;

private:
    const Database &m_db;
    QString m_table;
};

// Sends each item to the year list when SearchClause lists it as a year item, and otherwise to the
// month list, so one call can pass both kinds of period in order.
void clickPeriods(TfrmBillList &list, const QStringList &items)
{
    auto *years = list.findChild<QListWidget *>(QStringLiteral("lsbYear"));
    auto *months = list.findChild<QListWidget *>(QStringLiteral("lsbMonth"));
    for (const QString &item : items)
        clickItem(SearchClause::yearItems().contains(item) ? years : months, item);
}

}

// Data-driven slots take the bill kind as an int column, because BillKind values are cast back
// with BillKind(kind) after QFETCH.
class TstBillListWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Dropping the session closes what initTestCase opened; db() must not be called after this.
    void cleanupTestCase() { m_session.reset(); }
    void init();

    void opensOnTheCurrentMonthOfItsKind_data();
    void opensOnTheCurrentMonthOfItsKind();
    void approvalFilterKeepsTheEndsOfTheRange_data();
    void approvalFilterKeepsTheEndsOfTheRange();
    void invoiceButtonsShareTheApprovalGroup_data();
    void invoiceButtonsShareTheApprovalGroup();
    void fieldSearch_data();
    void fieldSearch();
    void emptyListAnswersEachOperation_data();
    void emptyListAnswersEachOperation();
    void approvalCycleOfASalesBill_data();
    void approvalCycleOfASalesBill();
    void unapproveRefusedWhileAReceiptNamesTheBill_data();
    void unapproveRefusedWhileAReceiptNamesTheBill();
    void deleteTakesHeaderAndLines_data();
    void deleteTakesHeaderAndLines();
    void receiptApprovalAppliesToTheBills();
    void listsInOtherTabsFollowAReceipt_data();
    void listsInOtherTabsFollowAReceipt();
    void failedReceiptApprovalChangesNothing();
    void receiptFooterTotalsEveryReceipt();
    void lineGridFollowsTheCurrentBill_data();
    void lineGridFollowsTheCurrentBill();
    void approvalRightBlocksButtonMenuAndShortcut_data();
    void approvalRightBlocksButtonMenuAndShortcut();
    void billWindowOpensForTheCurrentBill_data();
    void billWindowOpensForTheCurrentBill();
    void changeSavedInTheWindowShowsInTheList_data();
    void changeSavedInTheWindowShowsInTheList();
    void newBillSavedInTheWindowBecomesCurrent();
    void printShowsTheCurrentBill_data();
    void printShowsTheCurrentBill();
    void captionsAreExactlyTheirOwn_data();
    void captionsAreExactlyTheirOwn();
    void billWindowThatCannotReadItsBillDoesNotOpen_data();
    void billWindowThatCannotReadItsBillDoesNotOpen();
    void failedUnapprovalShowsWhy_data();
    void failedUnapprovalShowsWhy();
    void failedDeletionShowsWhy_data();
    void failedDeletionShowsWhy();

private:
    // Valid only between initTestCase and cleanupTestCase, while m_session exists.
    const Database &db() { return m_session->db(); }
    // A fresh Books each call is cheap: it holds nothing but the database reference.
    Books books() { return Books(db()); }
    std::unique_ptr<TestSession> m_session;
};

// The session is created once for all tests. The clerk user is inserted here once, because init
// clears only the clerk's module rights, never the user row.
void TstBillListWindows::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
    db().run(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UseState) VALUES ('clerk', '店员', 1)"));
}

// Runs before every test row. It deletes receipts and sales bills with each line table before its
// header table, removes any rights granted to the clerk, and makes admin the user again, since
// several tests switch to approver or clerk accounts.
void TstBillListWindows::init()
{
    for (const char *table : {"SXSK_2", "SXSK", "SXCH_2", "SXCH"})
        db().run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    db().run(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode = 'clerk'"));
    m_session->setUser(QStringLiteral("admin"), Operator);
}

void TstBillListWindows::opensOnTheCurrentMonthOfItsKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("shipment list") << int(BillKind::Shipment) << QStringLiteral("销售出库单据管理");
    QTest::newRow("return list") << int(BillKind::Return) << QStringLiteral("销售退货单据管理");
    QTest::newRow("receipt list") << int(BillKind::Receipt) << QStringLiteral("销售收款单据管理");
}

// Four bills bracket the current month: the first and last days fall inside it, the day before and
// the day after fall outside. Only the two inside may show, and the approved last-day bill shows
// that the default search lists both approval states. The caption, footer visibility and search
// object are also checked on opening.
void TstBillListWindows::opensOnTheCurrentMonthOfItsKind()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    const BillKind k = BillKind(kind);
    const Books b = books();
    const QString first = b.any(k, firstOfMonth());
    const QString last = b.any(k, LastDayOfMonth(today()), true);
    b.any(k, firstOfMonth().addDays(-1));
    b.any(k, LastDayOfMonth(today()).addDays(1));
    // The other sales kind on the same day stays out of a sales list.
    b.any(k == BillKind::Shipment ? BillKind::Return : BillKind::Shipment, firstOfMonth());

    MessageRecorder messages;
    auto list = openList(k);
    QCOMPARE(list->windowTitle(), caption);
    // Only the shipment list goes without a footer row.
    QCOMPARE(list->findChild<DataGrid *>(QStringLiteral("DBGridMain"))->isFooterVisible(), k != BillKind::Shipment);
    QCOMPARE(list->searchObj(), TSearchObj::currentMonth(today()));
    QCOMPARE(shownCodes(*list), sorted({first, last}));

    // Refresh goes back to the current month and forgets the field filter and the approval filter.
    clickPeriods(*list, {QStringLiteral("去年")});
    click(list.get(), QStringLiteral("btnNotSh"));
    chooseField(list->findChild<QComboBox *>(QStringLiteral("cbbField")), QStringLiteral("单据编号"));
    list->findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(first);
    click(list.get(), QStringLiteral("btnSearch"));
    QVERIFY(shownCodes(*list).isEmpty());
    click(list.get(), QStringLiteral("btnRefresh"));
    QCOMPARE(list->searchObj(), TSearchObj::currentMonth(today()));
    QCOMPARE(shownCodes(*list), sorted({first, last}));
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::approvalFilterKeepsTheEndsOfTheRange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    // The test always uses 2024, a leap year, so the month's last day is the 29th and a range that
    // stopped at the 28th would lose a bill.
    QTest::addColumn<QStringList>("expected"); // days of February 2024

    // Returns are left out; they share the sales list code path exercised by shipments.
    for (const auto &[kind, name] : {std::pair{BillKind::Shipment, "shipment"}, std::pair{BillKind::Receipt, "receipt"}}) {
        const QByteArray prefix(name);
        QTest::newRow(prefix + ", approved") << int(kind) << "btnShed" << QStringList{"02-01"};
        QTest::newRow(prefix + ", unapproved") << int(kind) << "btnNotSh" << QStringList{"02-29"};
        QTest::newRow(prefix + ", all") << int(kind) << "btnAll" << QStringList{"02-01", "02-29"};
    }
}

// Bills on January 31 and March 1 sit just outside February, with opposite approval states to the
// in-range ones. A range one day too wide would therefore add a bill to one of the filters.
void TstBillListWindows::approvalFilterKeepsTheEndsOfTheRange()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    const BillKind k = BillKind(kind);
    const Books b = books();
    QHash<QString, QString> byDay; // "MM-dd" -> code
    b.any(k, QDate(2024, 1, 31), true);
    byDay.insert(QStringLiteral("02-01"), b.any(k, QDate(2024, 2, 1), true));
    byDay.insert(QStringLiteral("02-29"), b.any(k, QDate(2024, 2, 29), false));
    b.any(k, QDate(2024, 3, 1), false);

    MessageRecorder messages;
    auto list = openList(k);
    // Steps from the current year back or forward to 2024 and then picks February, so the test
    // does not depend on today's date.
    clickPeriods(*list, stepsTo(2024, QStringLiteral("2月份")));
    click(list.get(), button);
    QStringList codes;
    for (const QString &day : expected)
        codes << byDay.value(day);
    QCOMPARE(shownCodes(*list), sorted(codes));
    // The search's end date must be the last day of the month itself, stored as text in this form.
    QCOMPARE(list->searchObj().FEndDate, QStringLiteral("2024-02-29"));
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::invoiceButtonsShareTheApprovalGroup_data()
{
    // Every row starts from a freshly opened shipment list; the clicks are applied in order.
    QTest::addColumn<QStringList>("clicks"); // "refresh" presses the refresh button
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("checked");

    // a: approved, invoiced; b: unapproved, invoiced; c: approved, not invoiced; d: unapproved, not invoiced.
    QTest::newRow("invoiced") << QStringList{"btnIsFp"} << QStringList{"a", "b"} << "btnIsFp";
    QTest::newRow("not invoiced") << QStringList{"btnIsNoFp"} << QStringList{"c", "d"} << "btnIsNoFp";
    QTest::newRow("approved, then not invoiced: both filters apply")
        << QStringList{"btnShed", "btnIsNoFp"} << QStringList{"c"} << "btnIsNoFp";
    QTest::newRow("unapproved, then invoiced") << QStringList{"btnNotSh", "btnIsFp"} << QStringList{"b"} << "btnIsFp";
    QTest::newRow("all after approved and not invoiced: the invoice filter goes")
        << QStringList{"btnShed", "btnIsNoFp", "btnAll"} << QStringList{"a", "b", "c", "d"} << "btnAll";
    QTest::newRow("an approval button drops the invoice filter")
        << QStringList{"btnIsFp", "btnShed"} << QStringList{"a", "c"} << "btnShed";
    QTest::newRow("refresh keeps following the invoice buttons")
        << QStringList{"btnNotSh", "btnIsFp", "refresh"} << QStringList{"a", "b"} << "btnIsFp";
}

// Four approved or unapproved bills, with or without an invoice number, give one bill per filter
// combination. The expected names are turned into their saved codes before comparing.
void TstBillListWindows::invoiceButtonsShareTheApprovalGroup()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    QFETCH(QString, checked);
    const Books b = books();
    QHash<QString, QString> codes;
    auto bill = [&](const char *name, bool approved, const char *invoice) {
        BillSpec spec;
        spec.approved = approved;
        spec.invoice = QLatin1String(invoice);
        codes.insert(QLatin1String(name), b.sales(BillKind::Shipment, spec));
    };
    bill("a", true, "FP-001");
    bill("b", false, "FP-002");
    bill("c", true, "");
    bill("d", false, "");

    MessageRecorder messages;
    auto list = openList(BillKind::Shipment);
    for (const QString &name : clicks)
        click(list.get(), name == QLatin1String("refresh") ? QStringLiteral("btnRefresh") : name);
    QStringList want;
    for (const QString &name : expected)
        want << codes.value(name);
    QCOMPARE(shownCodes(*list), sorted(want));

    // Exactly one of the five radio buttons may be checked. The invoice and approval buttons
    // therefore behave as one exclusive group, even though their filters can combine.
    int ticked = 0;
    for (const char *name : {"btnShed", "btnNotSh", "btnAll", "btnIsFp", "btnIsNoFp"}) {
        auto *radio = list->findChild<QRadioButton *>(QLatin1String(name));
        QVERIFY2(radio, name);
        ticked += radio->isChecked();
    }
    QCOMPARE(ticked, 1);
    QVERIFY(list->findChild<QRadioButton *>(checked)->isChecked());
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::fieldSearch_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    // Fed to the cbxLike check box. Checked means whole-value match; unchecked means contains.
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("expected"); // names of the bills below

    const int ship = int(BillKind::Shipment), ret = int(BillKind::Return), rec = int(BillKind::Receipt);
    // With the sales bills below, the customer codes KH001 to KH003 all contain H00, while an
    // exact KH00 matches none. An exact full name matches only the bill whose unit name is exactly
    // that text, not the longer one that starts with it.
    QTest::newRow("customer name contains") << ship << "客户名称" << "华联" << false << QStringList{"nanjing", "hualian"};
    QTest::newRow("customer name exact") << ship << "客户名称" << "华联超市" << true << QStringList{"hualian"};
    QTest::newRow("customer code exact is no prefix") << ship << "客户编码" << "KH00" << true << QStringList{};
    QTest::newRow("customer code contains") << ship << "客户编码" << "H00" << false
                                            << QStringList{"nanjing", "hualian", "quote"};
    QTest::newRow("handler") << ship << "经手人" << "李四" << true << QStringList{"hualian"};
    QTest::newRow("order number") << ship << "订单号" << "PO-7" << true << QStringList{"quote"};
    // A value holding a single quote must match as plain text, with no error message.
    QTest::newRow("a quote in the value") << ship << "客户名称" << "O'Brien" << false << QStringList{"quote"};
    QTest::newRow("empty value lists the range") << ship << "客户名称" << "" << true
                                                 << QStringList{"nanjing", "hualian", "quote"};
    QTest::newRow("return list, customer name") << ret << "客户名称" << "南京" << false << QStringList{"nanjing"};
    // The two receipt handlers differ only by a trailing character, so an exact search must leave
    // out the longer name.
    QTest::newRow("receipt list, handler") << rec << "经手人" << "赵六" << true << QStringList{"zhao"};
}

void TstBillListWindows::fieldSearch()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(QStringList, expected);
    const BillKind k = BillKind(kind);
    const Books b = books();
    QHash<QString, QString> codes;
    // Receipts get only a handler difference; each also writes its own shipment, which the receipt
    // list does not show.
    if (k == BillKind::Receipt) {
        codes.insert(QStringLiteral("zhao"), b.receiptOf(Money::fromInt(3), firstOfMonth(), false, QStringLiteral("赵六")));
        b.receiptOf(Money::fromInt(4), firstOfMonth(), false, QStringLiteral("赵六六"));
    } else {
        auto bill = [&](const char *name, const char *unitCode, const char *unit, const char *handler, const char *order) {
            BillSpec spec;
            spec.unitCode = QString::fromUtf8(unitCode);
            spec.unit = QString::fromUtf8(unit);
            spec.handler = QString::fromUtf8(handler);
            spec.order = QString::fromUtf8(order);
            codes.insert(QLatin1String(name), b.sales(k, spec));
        };
        // Unit codes, unit names, handlers and order numbers are each chosen so that every search
        // row above picks a known subset.
        bill("nanjing", "KH001", "华联超市南京路店", "张三", "PO-1");
        bill("hualian", "KH002", "华联超市", "李四", "");
        bill("quote", "KH003", "O'Brien商行", "王五", "PO-7");
    }

    MessageRecorder messages;
    auto list = openList(k);
    chooseField(list->findChild<QComboBox *>(QStringLiteral("cbbField")), caption);
    list->findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(value);
    // exact ticks the whole-value box; the search runs only when btnSearch is pressed.
    list->findChild<QCheckBox *>(QStringLiteral("cbxLike"))->setChecked(exact);
    click(list.get(), QStringLiteral("btnSearch"));
    QStringList want;
    for (const QString &name : expected)
        want << codes.value(name);
    QCOMPARE(shownCodes(*list), sorted(want));
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::emptyListAnswersEachOperation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");

    // Sales lists answer an empty approve or unapprove with an information box, the receipt list
    // with a warning; every other operation warns.
    const int info = int(Kind::Info), warn = int(Kind::Warning);
    struct List
    {
        BillKind kind;
        const char *name;
        const char *noBill;
        const char *noApproval;
        int approvalBox;
    };
    const List lists[] = {
        {BillKind::Shipment, "shipment", "当前没有货品销售单记录。", "当前没有销售单据。", info},
        {BillKind::Return, "return", "当前没有销售退货单记录。", "当前没有退货单据。", info},
        {BillKind::Receipt, "receipt", "当前没有收款单记录。", "当前没有收款单据。", warn},
    };
    for (const List &l : lists) {
        const QByteArray n(l.name);
        const QString noBill = QString::fromUtf8(l.noBill), noApproval = QString::fromUtf8(l.noApproval);
        QTest::newRow(n + ", edit") << int(l.kind) << "btnMod" << warn << noBill;
        QTest::newRow(n + ", view") << int(l.kind) << "btnView" << warn << noBill;
        QTest::newRow(n + ", delete") << int(l.kind) << "btnDel" << warn << noBill;
        QTest::newRow(n + ", approve") << int(l.kind) << "btnSh" << l.approvalBox << noApproval;
        QTest::newRow(n + ", unapprove") << int(l.kind) << "btnNoSh" << l.approvalBox << noApproval;
        QTest::newRow(n + ", print") << int(l.kind) << "btnPrint" << warn << "没有数据可打印。";
    }
}

// Each button on an empty list must raise exactly one box, of the listed kind and text. The box
// title depends only on its kind.
void TstBillListWindows::emptyListAnswersEachOperation()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(int, box);
    QFETCH(QString, text);
    // A bill of last month: the table is not empty, the list is.
    books().any(BillKind(kind), firstOfMonth().addDays(-1));

    MessageRecorder messages;
    auto list = openList(BillKind(kind));
    QCOMPARE(list->mainDataSet()->rowCount(), 0);
    click(list.get(), button);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(int(messages.last().kind), box);
    QCOMPARE(messages.lastText(), text);
    QCOMPARE(messages.lastTitle(), box == int(Kind::Info) ? QStringLiteral("友情提示") : QStringLiteral("系统警告"));
}

void TstBillListWindows::approvalCycleOfASalesBill_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("shipment list") << int(BillKind::Shipment);
    QTest::newRow("return list") << int(BillKind::Return);
}

// Walks one bill through approve, the refusals an approved bill gives, unapprove, and an approval
// made behind the list's back. It checks the database, the row colour and the current bill after
// each step.
void TstBillListWindows::approvalCycleOfASalesBill()
{
    QFETCH(int, kind);
    const BillKind k = BillKind(kind);
    const Books b = books();
    BillSpec spec;
    // Two lines with distinct codes, so the line grid can be checked after the header row is
    // updated.
    spec.lines = {{QStringLiteral("SP-A"), Money::fromInt(12)}, {QStringLiteral("SP-B"), Money::fromInt(3)}};
    const QString code = b.sales(k, spec);
    const QString other = b.sales(k);
    // A different user from admin, so SHMan shows that the approver's display name is the one
    // written.
    m_session->setUser(QStringLiteral("U07"), QStringLiteral("审核员甲"));

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    QVERIFY(isRed(*list, code));
    // The list must update rows in place. Any model reset would lose the selection, and the count
    // is checked as 0 at the very end.
    QSignalSpy resets(list->mainDataSet(), &QAbstractItemModel::modelReset);
    // Each step must raise exactly one box. Clearing the recorder afterwards gives the next step a
    // count of exactly 1.
    auto expect = [&messages](Kind box, const QString &text) {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().kind, box);
        QCOMPARE(messages.lastText(), text);
        messages.clear();
    };

    click(list.get(), QStringLiteral("btnSh"));
    expect(Kind::Info, QStringLiteral("单据审核成功。"));
    QVERIFY(b.approved(k, code));
    QCOMPARE(b.header(k, code, QStringLiteral("SHMan")).toString(), QStringLiteral("审核员甲"));
    // The row shows its new state in place; the bill stays current with its lines.
    QVERIFY(!isRed(*list, code));
    QVERIFY(isRed(*list, other));
    QCOMPARE(list->currentBillCode(), code);
    QCOMPARE(shownLines(*list), (QStringList{"SP-A", "SP-B"}));

    // Approving twice, editing and deleting an approved bill are each refused with a warning, and
    // the bill stays in the database.
    click(list.get(), QStringLiteral("btnSh"));
    expect(Kind::Warning, QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    click(list.get(), QStringLiteral("btnMod"));
    expect(Kind::Warning, QStringLiteral("已审核的单据不能修改，请去审后再修改。"));
    click(list.get(), QStringLiteral("btnDel"));
    expect(Kind::Warning, QStringLiteral("单据已审核不能删除，请去审后再删除。"));
    QVERIFY(b.exists(k, code));

    // Switching approver before unapproving shows that unapproval rewrites SHMan with the current
    // user's name.
    m_session->setUser(QStringLiteral("U08"), QStringLiteral("审核员乙"));
    click(list.get(), QStringLiteral("btnNoSh"));
    expect(Kind::Info, QStringLiteral("单据去审成功。"));
    QVERIFY(!b.approved(k, code));
    QCOMPARE(b.header(k, code, QStringLiteral("SHMan")).toString(), QStringLiteral("审核员乙"));
    QVERIFY(isRed(*list, code));
    click(list.get(), QStringLiteral("btnNoSh"));
    expect(Kind::Warning, QStringLiteral("单据已经处于未审核状态，不需执行此操作。"));

    // Approved meanwhile by another client: the store refuses and the row catches up.
    SalesBillStore(db(), k).approve(code, QStringLiteral("别人"));
    click(list.get(), QStringLiteral("btnSh"));
    expect(Kind::Warning, QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    QVERIFY(!isRed(*list, code));
    QCOMPARE(b.header(k, code, QStringLiteral("SHMan")).toString(), QStringLiteral("别人"));

    // None of the steps above reset the model, including the in-place row updates.
    QCOMPARE(resets.count(), 0);
}

void TstBillListWindows::unapproveRefusedWhileAReceiptNamesTheBill_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("receiptApproved");
    QTest::newRow("shipment, receipt approved") << int(BillKind::Shipment) << true;
    QTest::newRow("shipment, receipt not approved") << int(BillKind::Shipment) << false;
    QTest::newRow("return, receipt not approved") << int(BillKind::Return) << false;
}

// A receipt line naming the bill blocks unapproval whether or not the receipt is approved. The
// bill stays approved and its row stays uncoloured.
void TstBillListWindows::unapproveRefusedWhileAReceiptNamesTheBill()
{
    QFETCH(int, kind);
    QFETCH(bool, receiptApproved);
    const BillKind k = BillKind(kind);
    const Books b = books();
    BillSpec spec;
    spec.approved = true;
    const QString code = b.sales(k, spec);
    // A return is paid with a negative amount on the receipt.
    const Money amount = k == BillKind::Return ? Money::fromInt(-4) : Money::fromInt(4);
    b.receipt({{code, amount}}, firstOfMonth(), receiptApproved);

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    click(list.get(), QStringLiteral("btnNoSh"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Warning);
    QCOMPARE(messages.lastText(), QStringLiteral("本单据已发生过收款动作，不能去审。"));
    QVERIFY(b.approved(k, code));
    QVERIFY(!isRed(*list, code));
}

void TstBillListWindows::deleteTakesHeaderAndLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("approvedText");
    QTest::newRow("shipment list") << int(BillKind::Shipment) << QStringLiteral("是否真的要删除当前选中的货品销售单？")
                                   << QStringLiteral("单据已审核不能删除，请去审后再删除。");
    QTest::newRow("return list") << int(BillKind::Return) << QStringLiteral("是否真的要删除当前选中的销售退货单？")
                                 << QStringLiteral("单据已审核不能删除，请去审后再删除。");
    QTest::newRow("receipt list") << int(BillKind::Receipt) << QStringLiteral("是否真的要删除当前选中的收款单？")
                                  << QStringLiteral("已审核的单据不能删除，请作去审处理后再删除。");
}

// The sales kinds get bills with known lines so the line grid can be checked after each deletion.
// Receipts get two receipts on their own shipments. The approved bill is tried first and must
// survive with a warning.
void TstBillListWindows::deleteTakesHeaderAndLines()
{
    QFETCH(int, kind);
    QFETCH(QString, question);
    QFETCH(QString, approvedText);
    const BillKind k = BillKind(kind);
    const bool sales = k != BillKind::Receipt;
    const Books b = books();
    QString first, second;
    const QString approved = b.any(k, firstOfMonth(), true);
    if (sales) {
        BillSpec spec;
        spec.lines = {{QStringLiteral("SP-1"), Money::fromInt(1)}, {QStringLiteral("SP-2"), Money::fromInt(2)}};
        first = b.sales(k, spec);
        spec.lines = {{QStringLiteral("SP-3"), Money::fromInt(3)}};
        second = b.sales(k, spec);
    } else {
        first = b.receiptOf(Money::fromInt(1));
        second = b.receiptOf(Money::fromInt(2));
    }
    QVERIFY(b.lineCount(k, first) > 0);

    MessageRecorder messages;
    auto list = openList(k);
    QSignalSpy resets(list->mainDataSet(), &QAbstractItemModel::modelReset);

    selectBill(*list, approved);
    click(list.get(), QStringLiteral("btnDel"));
    QCOMPARE(messages.lastText(), approvedText);
    QCOMPARE(messages.last().kind, Kind::Warning);
    QVERIFY(b.exists(k, approved));

    selectBill(*list, first);
    messages.clear();
    // A declined question must leave the bill untouched.
    messages.answerNext(false);
    click(list.get(), QStringLiteral("btnDel"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Question);
    QCOMPARE(messages.lastText(), question);
    QVERIFY(b.exists(k, first));

    messages.clear();
    // With no answer queued, the deletion goes ahead, giving two boxes: the question and the
    // success note.
    click(list.get(), QStringLiteral("btnDel"));
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.last().kind, Kind::Info);
    QCOMPARE(messages.lastText(), QStringLiteral("已成功删除本张单据信息。"));
    QVERIFY(!b.exists(k, first));
    QCOMPARE(b.lineCount(k, first), 0);
    // Deletion removes the row in place: the remaining codes change without a model reset.
    QCOMPARE(shownCodes(*list), sorted({approved, second}));
    QCOMPARE(resets.count(), 0);

    // The next bill became current, with its lines; after the last row the one above; with no bill left the
    // line grid is empty.
    QCOMPARE(list->currentBillCode(), second);
    if (sales)
        QCOMPARE(shownLines(*list), QStringList{"SP-3"});
    click(list.get(), QStringLiteral("btnDel"));
    QCOMPARE(list->currentBillCode(), approved);
    if (sales)
        QCOMPARE(shownLines(*list), QStringList{"SP1"});
    // The approved bill is unapproved first, since an approved bill cannot be deleted. Deleting it
    // then empties the list and, for sales lists, the line grid too.
    click(list.get(), QStringLiteral("btnNoSh"));
    click(list.get(), QStringLiteral("btnDel"));
    QCOMPARE(list->mainDataSet()->rowCount(), 0);
    QVERIFY(!b.exists(k, approved));
    if (sales)
        QCOMPARE(list->linesDataSet()->rowCount(), 0);
    QCOMPARE(resets.count(), 0);
}

// A receipt pays 100 on a shipment and -30 on a return. Approving it writes 100 and 30 into the
// bills' received money; the return's value is stored positive. Unapproving takes both back to
// zero.
void TstBillListWindows::receiptApprovalAppliesToTheBills()
{
    const Books b = books();
    BillSpec shipment;
    shipment.approved = true;
    shipment.lines = {{QStringLiteral("SP1"), Money::fromInt(100)}};
    const QString sold = b.sales(BillKind::Shipment, shipment);
    BillSpec ret;
    ret.approved = true;
    ret.lines = {{QStringLiteral("SP1"), Money::fromInt(30)}};
    const QString returned = b.sales(BillKind::Return, ret);
    const QString receipt = b.receipt({{sold, Money::fromInt(100)}, {returned, Money::fromInt(-30)}});

    MessageRecorder messages;
    auto receipts = openList(BillKind::Receipt);
    selectBill(*receipts, receipt);
    click(receipts.get(), QStringLiteral("btnSh"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Info);
    QCOMPARE(messages.lastText(), QStringLiteral("单据审核已成功。"));
    QVERIFY(b.approved(BillKind::Receipt, receipt));
    QCOMPARE(b.received(sold), Money::fromInt(100));
    QCOMPARE(b.received(returned), Money::fromInt(30));
    QVERIFY(!isRed(*receipts, receipt));

    // Approving again changes nothing.
    messages.clear();
    click(receipts.get(), QStringLiteral("btnSh"));
    QCOMPARE(messages.lastText(), QStringLiteral("单据已经处于审核状态，不需执行此操作。"));
    QCOMPARE(b.received(sold), Money::fromInt(100));

    // The shipment list's outstanding column after its next search.
    auto shipments = openList(BillKind::Shipment);
    const int row = shipments->mainDataSet()->findRow(sold);
    QCOMPARE(shipments->mainDataSet()->value(row, QStringLiteral("NoGet")).value<Money>(), Money());
    QCOMPARE(shipments->mainDataSet()->value(row, QStringLiteral("GetedMoney")).value<Money>(), Money::fromInt(100));

    messages.clear();
    click(receipts.get(), QStringLiteral("btnNoSh"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Info);
    QCOMPARE(messages.lastText(), QStringLiteral("单据去审已成功。"));
    QCOMPARE(b.received(sold), Money());
    QCOMPARE(b.received(returned), Money());
    QVERIFY(isRed(*receipts, receipt));
    // The shipment list shows the unapproval only after its own refresh, with outstanding back to
    // the full 100.
    click(shipments.get(), QStringLiteral("btnRefresh"));
    QCOMPARE(shipments->mainDataSet()->value(shipments->mainDataSet()->findRow(sold), QStringLiteral("NoGet")).value<Money>(),
             Money::fromInt(100));
}

void TstBillListWindows::listsInOtherTabsFollowAReceipt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("approved in the receipt list") << "list approval";
    QTest::newRow("unapproved in the receipt list") << "list unapproval";
    QTest::newRow("approved in the receipt window") << "window approval";
}

// Three lists are opened as tabs of the main window, with the receipt list's tab current. After
// the receipt's approval changes, the shipment and return tabs must show the new received,
// outstanding and settled values without a refresh. For the unapproval row the receipt starts
// approved, so the bills start paid.
void TstBillListWindows::listsInOtherTabsFollowAReceipt()
{
    QFETCH(QString, how);
    const bool unapprove = how == QLatin1String("list unapproval");
    BillSpec spec;
    spec.approved = true;
    spec.lines = {{QStringLiteral("SP1"), Money::fromInt(100)}};
    const QString shipment = books().sales(BillKind::Shipment, spec);
    spec.lines = {{QStringLiteral("SP1"), Money::fromInt(30)}};
    const QString ret = books().sales(BillKind::Return, spec);
    const QString receipt =
        books().receipt({{shipment, Money::fromInt(100)}, {ret, Money::fromInt(-30)}}, firstOfMonth(), unapprove);

    MessageRecorder messages;
    TfrmMain main;
    Application::registerWindows(main);
    main.show();
    auto *shipments = qobject_cast<TfrmBillList *>(main.ShowMPIForm(QStringLiteral("mmSXCH")));
    auto *returns = qobject_cast<TfrmBillList *>(main.ShowMPIForm(QStringLiteral("mmSXTH")));
    auto *receipts = qobject_cast<TfrmBillList *>(main.ShowMPIForm(QStringLiteral("mmSXSK")));
    QVERIFY(shipments && returns && receipts);
    QVERIFY(main.pageControl()->currentWidget()->isAncestorOf(receipts));
    // What the other tabs show of a bill, read from their rows as they stand.
    const auto shown = [](TfrmBillList *list, const QString &code) {
        SqlListModel *m = list->mainDataSet();
        const int row = m->findRow(code);
        return QStringList{m->value(row, QStringLiteral("GetedMoney")).value<Money>().toPlainString(),
                           m->value(row, QStringLiteral("NoGet")).value<Money>().toPlainString(),
                           m->value(row, QStringLiteral("IsOver")).toBool() ? QStringLiteral("settled")
                                                                            : QStringLiteral("open")};
    };
    const QStringList paidShipment{"100", "0", "settled"}, openShipment{"0", "100", "open"};
    const QStringList paidReturn{"30", "0", "settled"}, openReturn{"0", "30", "open"};
    QCOMPARE(shown(shipments, shipment), unapprove ? paidShipment : openShipment);
    QCOMPARE(shown(returns, ret), unapprove ? paidReturn : openReturn);

    selectBill(*receipts, receipt);
    // Approval done in the bill window opened from the list. The window is saved first and then
    // approved, and the callback clicks both buttons while the modal window is open.
    if (how == QLatin1String("window approval")) {
        InBillWindow driver([](TfrmBaseBillInput *w) {
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnSh")), Qt::LeftButton);
        });
        receipts->EditRecord();
        QVERIFY(driver.ran());
        QCOMPARE(messages.lastText(), BillWindowMessages::Approved);
    } else if (unapprove) {
        receipts->CancelRecord();
        QCOMPARE(messages.lastText(), QStringLiteral("单据去审已成功。"));
    } else {
        receipts->ConfirRecord();
        QCOMPARE(messages.lastText(), QStringLiteral("单据审核已成功。"));
    }
    // Without 刷新 and without leaving the receipts' tab.
    QVERIFY(main.pageControl()->currentWidget()->isAncestorOf(receipts));
    QCOMPARE(shown(shipments, shipment), unapprove ? openShipment : paidShipment);
    QCOMPARE(shown(returns, ret), unapprove ? openReturn : paidReturn);
}

// The receipt pays 10 on each of two bills. One bill is deleted directly, so the receipt's
// approval must fail as a whole: no message but the error, the receipt still unapproved, and the
// surviving bill not credited.
void TstBillListWindows::failedReceiptApprovalChangesNothing()
{
    const Books b = books();
    BillSpec spec;
    spec.approved = true;
    const QString kept = b.sales(BillKind::Shipment, spec);
    const QString gone = b.sales(BillKind::Shipment, spec);
    const QString receipt = b.receipt({{kept, Money::fromInt(10)}, {gone, Money::fromInt(10)}});
    // Another program removed a paid bill behind the receipt's back.
    db().run(QStringLiteral("DELETE FROM SXCH WHERE BillCode = :c"), {{QStringLiteral("c"), gone}});

    MessageRecorder messages;
    auto list = openList(BillKind::Receipt);
    selectBill(*list, receipt);
    click(list.get(), QStringLiteral("btnSh"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Error);
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("单据审核失败。")), qPrintable(messages.lastText()));
    // The error names the code of the bill that could no longer be found.
    QVERIFY(messages.lastText().contains(gone));
    QVERIFY(!b.approved(BillKind::Receipt, receipt));
    QCOMPARE(b.received(kept), Money());
    QVERIFY(isRed(*list, receipt));
}

// Twelve receipts fall inside the month and one of 999 falls on the day before it. With pages of 5
// rows the list holds only part of them at first, so the footer must come from a total over all
// matching rows.
void TstBillListWindows::receiptFooterTotalsEveryReceipt()
{
    const Books b = books();
    Money total;
    for (int i = 1; i <= 12; ++i) {
        // Amounts are i*101 with cents i*7 mod 100, padded to two digits: i=3 gives 303.21 and
        // i=12 gives 1212.84. Days are the month's 2nd to 13th.
        const Money amount = *Money::parse(QStringLiteral("%1.%2").arg(i * 101).arg(i * 7 % 100, 2, 10, QLatin1Char('0')));
        b.receiptOf(amount, firstOfMonth().addDays(i % 28));
        total = total + amount;
    }
    b.receiptOf(Money::fromInt(999), firstOfMonth().addDays(-1)); // outside the range

    MessageRecorder messages;
    TfrmSXSK list;
    list.mainDataSet()->setPageSize(5);
    list.show();
    QVERIFY(list.mainDataSet()->canFetchMore()); // the footer must not be the sum of the first page
    // Cross-checks the running total against the database sum over the same range.
    const QVariant inDb = db().scalar(
        QStringLiteral("SELECT SUM(GetedMoney) FROM SXSK WHERE dDate >= :b"),
        {{QStringLiteral("b"), db().dialect().dateValue(firstOfMonth())}});
    QCOMPARE(Money::fromDb(inDb), total);

    ListGrid *grid = list.mainGrid();
    const int column = list.mainDataSet()->columnOf(QStringLiteral("GetedMoney"));
    QCOMPARE(list.mainDataSet()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("收款金额"));
    QVERIFY(grid->isFooterVisible());
    // The footer shows the total with two decimals and a label in the code column.
    QCOMPARE(grid->footerText(column), total.toString(2));
    QCOMPARE(grid->footerText(list.mainDataSet()->columnOf(QStringLiteral("BillCode"))), QStringLiteral("合计"));

    // The footer follows the search.
    click(&list, QStringLiteral("btnNotSh"));
    QCOMPARE(grid->footerText(column), total.toString(2));
    click(&list, QStringLiteral("btnShed"));
    QCOMPARE(Money::parse(grid->footerText(column)), std::optional<Money>(Money()));
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::lineGridFollowsTheCurrentBill_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("shipment list") << int(BillKind::Shipment);
    QTest::newRow("return list") << int(BillKind::Return);
}

// Three bills with 3, 1 and 2 lines. After opening, after each navigation button and after
// sorting, the line grid must hold exactly the current bill's lines in order.
void TstBillListWindows::lineGridFollowsTheCurrentBill()
{
    QFETCH(int, kind);
    const BillKind k = BillKind(kind);
    const Books b = books();
    QHash<QString, QStringList> lines;
    for (const QStringList &products : {QStringList{"A1", "A2", "A3"}, QStringList{"B1"}, QStringList{"C1", "C2"}}) {
        BillSpec spec;
        spec.lines.clear();
        for (const QString &p : products)
            spec.lines << Line{p, Money::fromInt(1)};
        lines.insert(b.sales(k, spec), products);
    }

    MessageRecorder messages;
    auto list = openList(k);
    auto follows = [&list, &lines] {
        const QString code = list->currentBillCode();
        QVERIFY(!code.isEmpty());
        QCOMPARE(shownLines(*list), lines.value(code));
    };
    follows(); // right after opening
    for (const char *button : {"btnLast", "btnUp", "btnFirst", "btnNext"}) {
        click(list.get(), QLatin1String(button));
        follows();
    }
    // Sorting by a title makes another bill current.
    QHeaderView *titles = list->mainGrid()->horizontalHeader();
    const int codeColumn = list->mainDataSet()->columnOf(QStringLiteral("BillCode"));
    const QString before = list->currentBillCode();
    // Two clicks 5 pixels into the BillCode header section; the test expects the current bill to
    // change after them.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(codeColumn) + 5, titles->height() / 2));
    QVERIFY(list->currentBillCode() != before);
    follows();

    // The lines are for reading: the bill window is where they change.
    ListGrid *grid = list->linesGrid();
    QCOMPARE(grid->model(), list->linesDataSet());
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(list->linesDataSet()->flags(list->linesDataSet()->index(0, 2)) & Qt::ItemIsEditable));
    for (const char *hidden : {"ID", "BillCode", "SpColor"})
        QVERIFY2(grid->isColumnHidden(list->linesDataSet()->columnOf(QLatin1String(hidden))), hidden);

    // A search without bills leaves no lines behind.
    clickPeriods(*list, {QStringLiteral("去年")});
    QCOMPARE(list->mainDataSet()->rowCount(), 0);
    QCOMPARE(list->linesDataSet()->rowCount(), 0);
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::approvalRightBlocksButtonMenuAndShortcut_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::newRow("shipment list") << int(BillKind::Shipment) << QStringLiteral("mmSXCH");
    QTest::newRow("return list") << int(BillKind::Return) << QStringLiteral("mmSXTH");
    QTest::newRow("receipt list") << int(BillKind::Receipt) << QStringLiteral("mmSXSK");
}

// The clerk is granted the list module (key 3) with two child rights: approve with CanPop 0 and
// unapprove with CanPop 1. The approve button and its menu entry must then be disabled while
// unapprove stays enabled. Neither Ctrl+S nor triggering the disabled action may approve the bill
// or raise a box.
void TstBillListWindows::approvalRightBlocksButtonMenuAndShortcut()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    const BillKind k = BillKind(kind);
    const QString code = books().any(k, firstOfMonth());
    auto right = [this](int mainKey, int up, const QString &name, int form, int pop) {
        db().run(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                                "VALUES ('clerk', :k, :u, :n, :n2, :f, :p)"),
                 {{QStringLiteral("k"), mainKey}, {QStringLiteral("u"), up}, {QStringLiteral("n"), name},
                  {QStringLiteral("n2"), name}, {QStringLiteral("f"), form}, {QStringLiteral("p"), pop}});
    };
    right(3, 0, key, 1, 1);
    right(301, 3, QStringLiteral("btnSh"), 0, 0);
    right(302, 3, QStringLiteral("btnNoSh"), 0, 1);
    m_session->setUser(QStringLiteral("clerk"), QStringLiteral("店员"));

    MessageRecorder messages;
    auto list = openList(k);
    // The window must be active so the key press reaches the list's shortcuts.
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    QVERIFY(!list->toolButton(QStringLiteral("btnSh"))->isEnabled());
    QVERIFY(!list->menuAction(QStringLiteral("btnSh"))->isEnabled());
    QVERIFY(list->toolButton(QStringLiteral("btnNoSh"))->isEnabled());

    list->mainGrid()->setFocus();
    QTest::keyClick(list->mainGrid(), Qt::Key_S, Qt::ControlModifier);
    list->menuAction(QStringLiteral("btnSh"))->trigger();
    QCOMPARE(messages.count(), 0);
    QVERIFY(!books().approved(k, code));
}

void TstBillListWindows::billWindowOpensForTheCurrentBill_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<int>("mode");

    for (const auto &[kind, name] : {std::pair{BillKind::Shipment, "shipment"}, std::pair{BillKind::Return, "return"},
                                     std::pair{BillKind::Receipt, "receipt"}}) {
        const QByteArray n(name);
        QTest::newRow(n + ", new") << int(kind) << "btnAdd" << false << int(otAdd);
        QTest::newRow(n + ", change") << int(kind) << "btnMod" << false << int(otEdit);
        QTest::newRow(n + ", view") << int(kind) << "btnView" << false << int(otView);
        QTest::newRow(n + ", view an approved bill") << int(kind) << "btnView" << true << int(otView);
    }
}

// Bills are written before and after the chosen one so that it is neither the first nor the last
// row. The window must open with the list's kind and the expected mode, and with the current
// bill's code unless it is a new bill. The list's current bill must not move.
void TstBillListWindows::billWindowOpensForTheCurrentBill()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(bool, approved);
    QFETCH(int, mode);
    const BillKind k = BillKind(kind);
    const Books b = books();
    b.any(k, firstOfMonth());
    const QString code = b.any(k, firstOfMonth(), approved);
    b.any(k, firstOfMonth());

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    BillKind shownKind = BillKind::Receipt;
    int shownMode = -1;
    QString shownCode;
    InBillWindow window([&](TfrmBaseBillInput *w) {
        shownKind = w->billKind();
        shownMode = w->opType();
        shownCode = w->storedCode();
    });
    click(list.get(), button);
    QVERIFY(window.ran());
    QCOMPARE(shownKind, k);
    QCOMPARE(shownMode, mode);
    // A new bill has no stored code yet; change and view carry the selected bill's code.
    QCOMPARE(shownCode, mode == otAdd ? QString() : code);
    QCOMPARE(list->currentBillCode(), code);
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::changeSavedInTheWindowShowsInTheList_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("shipment list") << int(BillKind::Shipment);
    QTest::newRow("return list") << int(BillKind::Return);
}

// In the change window the second line is deleted and the remark edited before saving. The list
// behind must already show the shortened lines while the window is open. Afterwards its row must
// show the new remark and a total of 1 + 3 = 4, all without a model reset.
void TstBillListWindows::changeSavedInTheWindowShowsInTheList()
{
    QFETCH(int, kind);
    const BillKind k = BillKind(kind);
    const Books b = books();
    BillSpec spec;
    spec.lines = {{QStringLiteral("A1"), Money::fromInt(1)}, {QStringLiteral("A2"), Money::fromInt(2)},
                  {QStringLiteral("A3"), Money::fromInt(3)}};
    const QString code = b.sales(k, spec);
    b.sales(k);

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    QSignalSpy resets(list->mainDataSet(), &QAbstractItemModel::modelReset);
    QStringList linesWhileOpen;
    InBillWindow window([&](TfrmBaseBillInput *w) {
        // Removing a stored line writes at once; the list behind the window follows.
        w->grid()->setCurrentIndex(w->grid()->model()->index(1, 1));
        w->findChild<QAction *>(QStringLiteral("mmDel"))->trigger();
        linesWhileOpen = shownLines(*list);
        w->findChild<QLineEdit *>(QStringLiteral("edtRemark"))->setText(QStringLiteral("改过的摘要"));
        w->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
    });
    click(list.get(), QStringLiteral("btnMod"));
    QVERIFY(window.ran());
    QCOMPARE(linesWhileOpen, (QStringList{"A1", "A3"}));
    QCOMPARE(b.header(k, code, QStringLiteral("SxNote")).toString(), QStringLiteral("改过的摘要"));
    QCOMPARE(list->currentBillCode(), code);
    const int row = list->mainDataSet()->findRow(code);
    QCOMPARE(list->mainDataSet()->value(row, QStringLiteral("SxNote")).toString(), QStringLiteral("改过的摘要"));
    QCOMPARE(list->mainDataSet()->value(row, QStringLiteral("BillMoney")).value<Money>(), Money::fromInt(4));
    QCOMPARE(shownLines(*list), (QStringList{"A1", "A3"}));
    QCOMPARE(resets.count(), 0);
}

// A new shipment entered in the window becomes the list's current bill, and its single line shows,
// without resetting the model.
void TstBillListWindows::newBillSavedInTheWindowBecomesCurrent()
{
    const Books b = books();
    const QString earlier = b.sales(BillKind::Shipment);

    MessageRecorder messages;
    auto list = openList(BillKind::Shipment);
    QCOMPARE(list->currentBillCode(), earlier);
    QSignalSpy resets(list->mainDataSet(), &QAbstractItemModel::modelReset);
    QString saved;
    InBillWindow window([&](TfrmBaseBillInput *w) {
        w->findChild<QLineEdit *>(QStringLiteral("edtEmp"))->setText(QStringLiteral("张三"));
        // Customer entered as code, closing parenthesis, name.
        w->findChild<QLineEdit *>(QStringLiteral("edtCustomName"))->setText(QStringLiteral("KH001)华联超市"));
        QAbstractItemModel *cells = w->grid()->model();
        // Column 0 is skipped by the loop, which starts at 1; the other cells are set through the
        // model in edit role.
        const QStringList row{"1", "SP9", "货品9", "", "", "2", "5", "1", "5", "10"};
        for (int c = 1; c < row.size(); ++c)
            cells->setData(cells->index(0, c), row.at(c), Qt::EditRole);
        w->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        // Read after saving: an empty code means the save did not happen, and the last recorded
        // box then explains why.
        saved = w->storedCode();
    });
    click(list.get(), QStringLiteral("btnAdd"));
    QVERIFY(window.ran());
    QVERIFY2(!saved.isEmpty(), qPrintable(messages.lastText()));
    QCOMPARE(list->currentBillCode(), saved);
    QCOMPARE(shownLines(*list), QStringList{"SP9"});
    QCOMPARE(shownCodes(*list), sorted({earlier, saved}));
    QCOMPARE(resets.count(), 0);
}

void TstBillListWindows::printShowsTheCurrentBill_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("shipment list") << int(BillKind::Shipment);
    QTest::newRow("return list") << int(BillKind::Return);
    QTest::newRow("receipt list") << int(BillKind::Receipt);
}

// Print must open a report dialog for the current bill. Either dialog type counts, each read in
// its own way for the bill code.
void TstBillListWindows::printShowsTheCurrentBill()
{
    QFETCH(int, kind);
    const BillKind k = BillKind(kind);
    const Books b = books();
    b.any(k, firstOfMonth());
    const QString code = b.any(k, firstOfMonth(), true);

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    QString shown;
    ModalDriver<QDialog> dialog([&shown](QDialog *d) {
        if (auto *notes = qobject_cast<TfrmBillReport *>(d))
            shown = notes->billCode();
        else if (auto *output = qobject_cast<TfrmReport *>(d))
            shown = output->data().master.value(QStringLiteral("BillCode")).toString();
    });
    click(list.get(), QStringLiteral("btnPrint"));
    QVERIFY2(dialog.ran(), qPrintable(messages.lastText()));
    QCOMPARE(shown, code);
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::captionsAreExactlyTheirOwn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("viewed");
    QTest::newRow("shipment") << int(BillKind::Shipment) << "销售出库单据管理" << "新建销售单" << "编辑销售单" << "查看销售单";
    QTest::newRow("return") << int(BillKind::Return) << "销售退货单据管理" << "新建退货单" << "编辑退货单" << "查看退货单";
    QTest::newRow("receipt") << int(BillKind::Receipt) << "销售收款单据管理" << "新建收款单" << "编辑收款单" << "浏览收款单";
}

// setupIdentity changes the application name and the default locale for the whole process. The
// scope guard restores both even when a check fails, so later tests keep the test runner's
// identity.
void TstBillListWindows::captionsAreExactlyTheirOwn()
{
    QFETCH(int, kind);
    QFETCH(QString, list);
    QFETCH(QString, added);
    QFETCH(QString, changed);
    QFETCH(QString, viewed);
    // What start-up sets up before any window: a display name here would follow every caption on screen.
    const QString testName = QCoreApplication::applicationName();
    const QLocale testLocale;
    const auto restore = qScopeGuard([&] {
        QCoreApplication::setApplicationName(testName);
        QLocale::setDefault(testLocale);
    });
    Application::setupIdentity();
    // Equal names mean no separate display name is set, so window titles should be exactly their
    // own captions.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());

    const BillKind k = BillKind(kind);
    const QString code = books().any(k, firstOfMonth());
    MessageRecorder messages;
    auto window = openList(k);
    QCOMPARE(window->windowTitle(), list);
    selectBill(*window, code);
    // Each button's window is caught by its own driver, so each caption is read from the window
    // that button opened.
    for (const auto &[button, caption] : {std::pair{"btnAdd", added}, std::pair{"btnMod", changed},
                                          std::pair{"btnView", viewed}}) {
        QString shown;
        InBillWindow bill([&shown](TfrmBaseBillInput *w) { shown = w->windowTitle(); });
        click(window.get(), QLatin1String(button));
        QVERIFY(bill.ran());
        QCOMPARE(shown, caption);
    }
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::billWindowThatCannotReadItsBillDoesNotOpen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("lineTable");
    QTest::newRow("shipment, change") << int(BillKind::Shipment) << "btnMod" << "SXCH_2";
    QTest::newRow("shipment, view") << int(BillKind::Shipment) << "btnView" << "SXCH_2";
    QTest::newRow("return, change") << int(BillKind::Return) << "btnMod" << "SXCH_2";
    QTest::newRow("receipt, change") << int(BillKind::Receipt) << "btnMod" << "SXSK_2";
    QTest::newRow("receipt, view") << int(BillKind::Receipt) << "btnView" << "SXSK_2";
}

// The line table is renamed only inside the inner block, so the failed open happens while it is
// away and the table is back before any check. Receipts use their own line table; both sales kinds
// use SXCH_2.
void TstBillListWindows::billWindowThatCannotReadItsBillDoesNotOpen()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(QString, lineTable);
    const BillKind k = BillKind(kind);
    const QString code = books().any(k, firstOfMonth());

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    {
        // The lines cannot be read: the window cannot show the bill.
        const TableAway away(db(), lineTable);
        InBillWindow window([](TfrmBaseBillInput *) {});
        click(list.get(), button);
        QVERIFY(!window.ran());
    }
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Error);
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    const QString prefix = QStringLiteral("打开窗体失败。");
    QVERIFY2(messages.lastText().startsWith(prefix), qPrintable(messages.lastText()));
    // The fixed prefix must be followed by more text, the database error's own message.
    QVERIFY2(messages.lastText().size() > prefix.size(), "the driver's message follows");
    // The list goes on as before.
    QCOMPARE(list->currentBillCode(), code);
    messages.clear();
    InBillWindow window([](TfrmBaseBillInput *) {});
    click(list.get(), button);
    QVERIFY(window.ran());
    QCOMPARE(messages.count(), 0);
}

void TstBillListWindows::failedUnapprovalShowsWhy_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failure");
    // An empty reason means only that more text must follow the prefix.
    QTest::addColumn<QString>("reason"); // the end of the message; empty: the driver's own text
    QTest::newRow("shipment deleted by another client")
        << int(BillKind::Shipment) << "bill gone" << QStringLiteral("该单据已不存在，可能已被删除。");
    QTest::newRow("return deleted by another client")
        << int(BillKind::Return) << "bill gone" << QStringLiteral("该单据已不存在，可能已被删除。");
    QTest::newRow("shipment, receipt lines unreadable") << int(BillKind::Shipment) << "receipt lines away" << QString();
    QTest::newRow("receipt whose paid bill is gone") << int(BillKind::Receipt) << "paid bill gone" << QString();
    QTest::newRow("receipt, bills unreadable") << int(BillKind::Receipt) << "bills away" << QString();
}

// Each case breaks unapproval in a different way after the list has loaded the approved bill. The
// result must be exactly one error box with the unapproval prefix. Except for the deleted bill,
// the bill must stay approved and uncoloured.
void TstBillListWindows::failedUnapprovalShowsWhy()
{
    QFETCH(int, kind);
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    const BillKind k = BillKind(kind);
    const Books b = books();
    BillSpec spec;
    spec.approved = true;
    const QString paid = b.sales(BillKind::Shipment, spec);
    const QString code = k == BillKind::Receipt ? b.receipt({{paid, Money::fromInt(4)}}, firstOfMonth(), true)
                                                : b.any(k, firstOfMonth(), true);

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    std::unique_ptr<TableAway> away;
    if (failure == QLatin1String("bill gone")) {
        // Done through the store, as another client would: unapproved under another name and then
        // removed.
        const SalesBillStore store(db(), k);
        store.unapprove(code, QStringLiteral("别人"));
        store.remove(code);
    } else if (failure == QLatin1String("paid bill gone")) {
        db().run(QStringLiteral("DELETE FROM SXCH WHERE BillCode = :c"), {{QStringLiteral("c"), paid}});
    } else if (failure == QLatin1String("receipt lines away")) {
        away = std::make_unique<TableAway>(db(), QStringLiteral("SXSK_2"));
    } else {
        away = std::make_unique<TableAway>(db(), QStringLiteral("SXCH"));
    }
    click(list.get(), QStringLiteral("btnNoSh"));
    // Restores any renamed table right after the click, before the checks below read the database.
    away.reset();

    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Error);
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    const QString prefix = QStringLiteral("单据去审失败。");
    QVERIFY2(messages.lastText().startsWith(prefix), qPrintable(messages.lastText()));
    if (reason.isEmpty())
        QVERIFY2(messages.lastText().size() > prefix.size(), "the driver's message follows");
    else
        QCOMPARE(messages.lastText(), prefix + reason);
    if (failure == QLatin1String("paid bill gone"))
        QVERIFY(messages.lastText().contains(paid));
    if (failure != QLatin1String("bill gone")) {
        // Nothing changed: still approved, the paid bill still holds the receipt's money.
        QVERIFY(b.approved(k, code));
        QVERIFY(!isRed(*list, code));
        // With the bill table away, the receipt's credit on the paid bill must still be 4.
        if (failure == QLatin1String("bills away"))
            QCOMPARE(b.received(paid), Money::fromInt(4));
    }
}

void TstBillListWindows::failedDeletionShowsWhy_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("reason"); // empty: the driver's own text
    const QString gone = QStringLiteral("该单据已不存在，可能已被删除。");
    QTest::newRow("receipt deleted by another client")
        << int(BillKind::Receipt) << "gone" << QStringLiteral("删除失败。错误信息：") << gone;
    QTest::newRow("receipt lines unreadable")
        << int(BillKind::Receipt) << "lines away" << QStringLiteral("删除失败。错误信息：") << QString();
    QTest::newRow("shipment deleted by another client")
        << int(BillKind::Shipment) << "gone" << QStringLiteral("单据删除失败。错误信息：") << gone;
    QTest::newRow("return, receipt lines unreadable")
        << int(BillKind::Return) << "receipt lines away" << QStringLiteral("单据删除失败。错误信息：") << QString();
}

// Deletion is confirmed first and then fails, so exactly two boxes appear: the question, then an
// error whose prefix depends on the list.
void TstBillListWindows::failedDeletionShowsWhy()
{
    QFETCH(int, kind);
    QFETCH(QString, failure);
    QFETCH(QString, prefix);
    QFETCH(QString, reason);
    const BillKind k = BillKind(kind);
    const Books b = books();
    const QString code = b.any(k, firstOfMonth());
    const QString other = b.any(k, firstOfMonth());

    MessageRecorder messages;
    auto list = openList(k);
    selectBill(*list, code);
    // Only the table cases need restoring; reset() right after the click brings the table back
    // before the database is read.
    std::unique_ptr<TableAway> away;
    if (failure == QLatin1String("gone")) {
        if (k == BillKind::Receipt)
            ReceiptStore(db()).remove(code);
        else
            SalesBillStore(db(), k).remove(code);
    } else if (failure == QLatin1String("lines away")) {
        // The kind's own line table, which the deletion of a bill or receipt must reach.
        away = std::make_unique<TableAway>(db(), BillTypes::lineTable(k));
    } else {
        // A bill that a receipt line names cannot go: not knowing that, it stays.
        away = std::make_unique<TableAway>(db(), QStringLiteral("SXSK_2"));
    }
    click(list.get(), QStringLiteral("btnDel"));
    away.reset();

    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.messages().first().kind, Kind::Question);
    QCOMPARE(messages.last().kind, Kind::Error);
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY2(messages.lastText().startsWith(prefix), qPrintable(messages.lastText()));
    if (reason.isEmpty())
        QVERIFY2(messages.lastText().size() > prefix.size(), "the driver's message follows");
    else
        QCOMPARE(messages.lastText(), prefix + reason);
    // A bill already removed elsewhere disappears from the list. In the other cases the header and
    // its lines both remain.
    if (failure == QLatin1String("gone")) {
        // The row goes once the list sees the bill is gone.
        QCOMPARE(shownCodes(*list), QStringList{other});
    } else {
        // Header and lines stay together.
        QVERIFY(b.exists(k, code));
        QVERIFY(b.lineCount(k, code) > 0);
        QCOMPARE(shownCodes(*list), sorted({code, other}));
    }
}

// Builds the application object the widgets need and runs every slot, each data row in turn.
QTEST_MAIN(TstBillListWindows)
#include "tst_billlists_windows.moc"

/*
 * Qt Test suite that drives the sales report windows end to end against a test session database
 * filled with demo master data. initTestCase builds the session once and caches the customers,
 * handlers and products by code, and init empties the bill tables and saved grid layouts before
 * every test, so each test starts with no bills. Each test saves its own bills through spec and
 * saveBill, then opens a report either directly through openReport or through the main window's
 * menu. It works the panel with clicks and keys and checks the grid, the chart, exported or
 * printed files, and the statement the window ran against SalesReports::query. Modal dialogs are
 * answered inside ModalDriver callbacks and message boxes are counted by MessageRecorder, while
 * PdfPrinter and TableAway change printing or the database only for the scope they live in.
 */
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/inifile.h"
#include "app/session.h"
#include "bills/pickers/pickerdialog.h"
#include "bills/pickers/pickergrid.h"
#include "bills/salesbillstore.h"
#include "bills/windows/basebillinput.h"
#include "data/datagrid.h"
#include "data/gridlayout.h"
#include "data/sqllistmodel.h"
#include "data/xlsxreader.h"
#include "masterdata/demodata.h"
#include "masterdata/listframe/listgrid.h"
#include "masterdata/listframe/setcol.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "reports/queries/filtercombo.h"
#include "reports/queries/reportchart.h"
#include "reports/queries/reportwindows.h"
#include "reports/queries/salesreportwindow.h"
#include "reports/reportactions.h"
#include "reports/reportoutput.h"
#include "testsession.h"

#include <QBrush>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

using SalesReports::Filter;
using SalesReports::ReportId;
using Kind = MessageBoxSeam::Kind;

// Registers ReportId with the meta-type system so QTest data columns and QFETCH can carry it;
// initTestCase also registers it at run time.
Q_DECLARE_METATYPE(SalesReports::ReportId)

namespace {

// Used both as the session user's display name and as the operator recorded when bills are saved
// and approved.
const QString Operator = QStringLiteral("超级管理员");

// Every default period and expected date is computed from the real date the suite runs on, so the
// expected conditions always match what the window computed on the same day.
QDate today()
{
    return QDate::currentDate();
}

// Default day for saved bills, so the bills fall in the current month and the tests expect them in
// the result of a window opened with its default dates.
QDate firstOfMonth()
{
    return QDate(today().year(), today().month(), 1);
}

// A customer as read from ZlCustom: its code and name, kept in code order so a test can refer to
// it by index.
struct Party
{
    QString code;
    QString name;
};

// A product as read from ZlSpInfo, whose code, name and spec are copied onto each bill line.
struct Product
{
    QString code;
    QString name;
    QString spec;
};

/** One bill as a test needs it; everything else is fixed. */
struct BillSpec
{
    // Shipment unless a test sets it; Return bills are saved through a store of that kind.
    BillKind kind = BillKind::Shipment;
    QDate day = firstOfMonth();
    // When false the bill is saved but left unapproved, which is what the approval radio buttons
    // and the approval box select on.
    bool approved = true;
    Party customer;
    // Handler name written to the bill's SXMan field, matched by the handler filter.
    QString handler;
    // One bill line per pair: the product and the amount that becomes the line's price and money.
    QList<QPair<Product, Money>> lines;
};

// Builds a SalesBill from the spec and saves it through SalesBillStore, approving it afterwards
// when asked; the returned code is whatever the store assigned. For example, lines {{p0, 100},
// {p1, 50}} give two lines numbered 1 and 2 with money 100 and 50, and a bill total the reports
// see as 150.
QString saveBill(const Database &db, const BillSpec &spec)
{
    SalesBill b;
    b.BillType = spec.kind;
    b.dDate = spec.day;
    b.SXMan = spec.handler;
    b.UnitCode = spec.customer.code;
    b.TheUnit = spec.customer.name;
    // Line numbers start at 1 because of the pre-increment below.
    int sh = 0;
    for (const auto &[product, amount] : spec.lines) {
        SalesBillLine l;
        l.SH = ++sh;
        l.SpCode = product.code;
        l.SpName = product.name;
        l.SpKg = product.spec;
        // Quantity is one, so price, cost price and money are all equal to the given amount and
        // totals add up to the amounts in the spec.
        l.SpQty = Money::fromInt(1);
        l.SpPrice = amount;
        l.JKPrice = amount;
        l.SpMoney = amount;
        b.lines << l;
    }
    const SalesBillStore store(db, spec.kind);
    // The bill is stored on its own day as well as stamped with the operator; the empty braces
    // pass a default-constructed second argument.
    const QString code = store.saveNew(b, {}, Operator, spec.day);
    // Approval needs the code saveNew returned, so it can only follow the save.
    if (spec.approved)
        store.approve(code, Operator);
    // The code lets tests find the bill's rows by BillCode in the grid.
    return code;
}

// Creates the report window from its id through the ReportWindows factory without the main window.
// It is resized so layout-dependent checks have room, shown, and made active so focus and key
// events reach it. The caller owns the window and it is destroyed when the pointer goes out of
// scope, which is the point at which the chart test expects its layout to be written.
std::unique_ptr<TfrmSalesReport> openReport(ReportId id)
{
    std::unique_ptr<TfrmSalesReport> w(ReportWindows::create(id));
    w->resize(1024, 700);
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// Looks a named child up anywhere under w; a missing child logs a warning with its name and yields
// null rather than failing the test here.
template<class T>
T *child(QWidget *w, const QString &name)
{
    T *found = w->findChild<T *>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

// QVERIFY2 inside this void helper records the failure and returns from the helper only, so the
// calling test continues after a missing button.
void click(QWidget *w, const QString &name)
{
    auto *button = w->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
}

/** Every value of the field in the grid's order, reading the remaining pages. */
QStringList allValues(SqlListModel *model, const QString &field)
{
    // rowCount counts only the loaded rows, so every remaining page is fetched first; otherwise a
    // long result would be read short.
    while (model->canFetchMore())
        model->fetchMore();
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->value(r, field).toString();
    return out;
}

// Finds the first column whose list title equals title, or -1 when none does; tests use this where
// the field name differs between reports.
int columnByTitle(const SqlListModel *model, const QString &title)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->listColumn(c).title == title)
            return c;
    return -1;
}

// Like allValues, all pages are fetched before counting so the result is the full row total, not
// the first page.
int allRows(SqlListModel *model)
{
    while (model->canFetchMore())
        model->fetchMore();
    return model->rowCount();
}

/** The statement and values the window ran equal those of the core for these conditions. */
void verifySameQuery(const TfrmSalesReport &w, const SalesReports::Conditions &c)
{
    // The expected statement is built with the same dialect the session's database uses, so text
    // and parameters can be compared literally.
    const ListQuery expected = SalesReports::query(w.reportId(), Session::db().dialect(), c);
    const ListQuery &shown = w.mainDataSet()->query();
    // Checked first so that an empty query from a failed or skipped run is not taken as a match of
    // empty strings.
    QVERIFY(shown.isValid());
    QCOMPARE(shown.selectSql(), expected.selectSql());
    QCOMPARE(shown.params(), expected.params());
}

/** Printers answered with a PDF file while it lives. */
class PdfPrinter
{
public:
    // Installs a printer hook that turns any printer into a PDF writer at m_path and returns true,
    // keeping the hook that was there before.
    explicit PdfPrinter(QString path)
        : m_path(std::move(path))
    {
        // The lambda captures this, so it reads m_path at print time and depends on this object
        // staying where it was constructed while the hook is installed.
        m_previous = ReportActions::installPrinterHook([this](QPrinter &printer, QWidget *) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_path);
            return true;
        });
    }
    // Putting the earlier hook back keeps the redirection from reaching later tests.
    ~PdfPrinter() { ReportActions::installPrinterHook(m_previous); }

private:
    QString m_path;
    ReportActions::PrinterHook m_previous;
};

/** Renames a table away while it lives, so statements on it fail as on a damaged database. */
class TableAway
{
public:
    // Renames the table to its name plus "_away" at once, so any statement run on the original
    // name fails until the destructor runs.
    TableAway(const Database &db, const QString &table)
        : m_db(db)
        , m_table(table)
    {
        m_db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(m_table));
    }
    // Renames the table back; if that throws the suite stops with qFatal, because every later test
    // needs the table under its own name.
    ~TableAway()
    {
        try {
            m_db.execute(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(m_table));
        } catch (const SalesError &e) {
            qFatal("table %s not restored: %s", qPrintable(m_table), qPrintable(e.message()));
        }
    }

private:
    // Held by reference, so the database must outlive this guard.
    const Database &m_db;
    QString m_table;
};

}

// Each slot with a _data partner runs once per data row; init runs before every slot, so each
// starts with empty bill tables and no saved layouts.
class TstReportWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Dropping the session after the last test releases its database before the application object
    // goes away.
    void cleanupTestCase() { m_session.reset(); }
    void init();

    void opensFromItsMenuWithItsDefaults_data();
    void opensFromItsMenuWithItsDefaults();
    void panelHoldsItsControls_data();
    void panelHoldsItsControls();
    void filterBoxFollowsItsCheckBox_data();
    void filterBoxFollowsItsCheckBox();
    void pickerFillsTheBox_data();
    void pickerFillsTheBox();
    void customerFilterNarrowsTheRows();
    void radioClickRegeneratesAtOnce();
    void approvalCheckBoxChoosesTheBills();
    void periodBoxOnlySetsTheDates_data();
    void periodBoxOnlySetsTheDates();
    void endBeforeStartChangesNothing();
    void viewOpensTheSourceBillReadOnly_data();
    void viewOpensTheSourceBillReadOnly();
    void exportNamesTheSheetAfterTheCaption_data();
    void exportNamesTheSheetAfterTheCaption();
    void printHandsTheWholeResultToTheOutputDialog_data();
    void printHandsTheWholeResultToTheOutputDialog();
    void rowWithoutBillCodeNeitherViewsNorPrints();
    void settingsOpenTheColumnDialog();
    void emptyResultAnswersEachOperation_data();
    void emptyResultAnswersEachOperation();
    void failedQueryLeavesTheGridEmpty_data();
    void failedQueryLeavesTheGridEmpty();
    void layoutAndFreshConditionsOnReopen();
    void periodChartFollowsTheResult();
    void summaryChartShowsTheFirstTwenty();
    void chartShownOrHiddenIsRemembered();
    void chartSavesAsPng();

private:
    // The session's database, valid only between initTestCase and cleanupTestCase.
    const Database &db() { return m_session->db(); }
    // Saves a bill into the session database and returns its code.
    QString bill(const BillSpec &spec) { return saveBill(db(), spec); }
    // Builds a bill spec from indexes into the cached lists: a customer, a handler and
    // product/amount pairs. The defaults give customer 0, handler 0 and one line of product 0 at
    // 100. For example, spec(0, 1, {{2, 300}, {1, 50}}) gives customer 0, handler 1 and two lines,
    // product 2 at 300 and product 1 at 50. Indexes must lie within the lists, which initTestCase
    // checks against the largest ones the tests use.
    BillSpec spec(int customer = 0, int handler = 0, QList<QPair<int, int>> lines = {{0, 100}}) const
    {
        BillSpec s;
        s.customer = m_customers.at(customer);
        s.handler = m_handlers.at(handler);
        for (const auto &[product, amount] : lines)
            s.lines << qMakePair(m_products.at(product), Money::fromInt(amount));
        return s;
    }

    // Created in initTestCase and reset in cleanupTestCase; everything that touches the database
    // goes through it.
    std::unique_ptr<TestSession> m_session;
    // Ordered by code, so index 0 is always the same customer for the whole run.
    QList<Party> m_customers;
    QList<QString> m_handlers;
    QList<Product> m_products;
    // Holds exported spreadsheets, PDFs and chart pictures; the directory is removed when the test
    // object is destroyed.
    QTemporaryDir m_files;
};

void TstReportWindows::initTestCase()
{
    SL_REQUIRE_ENGINE();
    qRegisterMetaType<SalesReports::ReportId>();
    // A single session serves every test; init clears its bill tables between tests instead of
    // rebuilding it.
    m_session = std::make_unique<TestSession>();
    DemoOptions o;
    // Demo master data with enough customers for the twenty-row chart limit and more than one
    // handler and product.
    o.products = 12;
    o.customers = 24;
    o.employees = 4;
    DemoData::fillMasterData(db(), o);
    {
        // Customers, handlers and products are read back in code order so that spec indexes name
        // fixed records.
        QSqlQuery q = db().runOpen(QStringLiteral("SELECT CusCode, CusName FROM ZlCustom ORDER BY CusCode"));
        while (q.next())
            m_customers << Party{q.value(0).toString(), q.value(1).toString()};
    }
    {
        QSqlQuery q = db().runOpen(QStringLiteral("SELECT EmpName FROM ZlEmployee ORDER BY EmpCode"));
        while (q.next())
            m_handlers << q.value(0).toString();
    }
    {
        QSqlQuery q = db().runOpen(QStringLiteral("SELECT SpCode, SpName, SpKg FROM ZlSpInfo ORDER BY SpCode"));
        while (q.next())
            m_products << Product{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }
    // Twenty-two customers are needed by summaryChartShowsTheFirstTwenty, two handlers and three
    // products by the filter and chart tests.
    QVERIFY(m_customers.size() >= 22 && m_handlers.size() >= 2 && m_products.size() >= 3);
}

void TstReportWindows::init()
{
    // The _2 tables are emptied before the tables of the same base name, leaving no bills at all.
    for (const char *table : {"SXSK_2", "SXSK", "SXCH_2", "SXCH"})
        db().run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Removes every saved grid layout, so column changes and chart visibility stored by one test
    // do not reach the next.
    QDir(m_session->ctx().AppPath + QStringLiteral("GridDB")).removeRecursively();
    // Each test runs as the admin user under the operator name used when saving bills.
    m_session->setUser(QStringLiteral("admin"), Operator);
}

// --- opening --------------------------------------------------------------------------------------

void TstReportWindows::opensFromItsMenuWithItsDefaults_data()
{
    // One row per report definition, named after its form name.
    QTest::addColumn<ReportId>("id");
    for (const SalesReports::Definition &d : SalesReports::all())
        QTest::newRow(qPrintable(d.formName)) << d.id;
}

// Opens the report from the main window's menu and checks the page it produces against the
// report's definition: name, caption, tab text, default dates and the statement run. It also
// checks the view button's visibility and the footer text of the first column. A second command
// must bring the same page forward. After the page is closed, opening it again must show the
// default start date, not the one set before closing. One bill exists so the report has something
// to show, and no message box may appear at any point.
void TstReportWindows::opensFromItsMenuWithItsDefaults()
{
    QFETCH(ReportId, id);
    const SalesReports::Definition &def = SalesReports::definition(id);
    bill(spec());
    MessageRecorder messages;
    TfrmMain main;
    Application::registerWindows(main);
    // Applied with no restrictions, so the command is expected to be available.
    main.applyRights({});
    main.resize(1024, 768);
    main.show();
    QCOMPARE(main.commandState(def.menuName), CommandState::Available);

    main.menuItem(def.menuName)->trigger();
    // A guarded pointer lets the test see the page being deleted after close.
    QPointer<TfrmSalesReport> page = qobject_cast<TfrmSalesReport *>(main.page(def.menuName));
    QVERIFY(page);
    QCOMPARE(page->objectName(), def.formName);
    QCOMPARE(page->windowTitle(), def.caption);
    QCOMPARE(main.pageControl()->tabText(main.pageControl()->currentIndex()), def.caption);
    QCOMPARE(page->reportId(), id);
    const SalesReports::Conditions defaults = SalesReports::defaults(id, today());
    QCOMPARE(child<QDateEdit>(page, "dDate1")->date(), defaults.from);
    QCOMPARE(child<QDateEdit>(page, "dDate2")->date(), defaults.to);
    verifySameQuery(*page, defaults);
    // isVisibleTo checks the button as the page lays it out, whether or not the page is on screen.
    QCOMPARE(page->toolButton(QStringLiteral("btnView"))->isVisibleTo(page), def.canView);
    QCOMPARE(page->mainGrid()->footerText(0), QStringLiteral("合计"));

    // A second command brings the same page forward; a closed page opens fresh.
    main.menuItem(def.menuName)->trigger();
    QCOMPARE(main.page(def.menuName), page.data());
    // A changed start date that must not survive the page being closed.
    child<QDateEdit>(page, "dDate1")->setDate(defaults.from.addYears(-3));
    page->close();
    // The page is deleted later than close returns, so the test waits for the pointer to clear.
    QTRY_VERIFY(!page);
    QVERIFY(!main.page(def.menuName));
    main.menuItem(def.menuName)->trigger();
    auto *again = qobject_cast<TfrmSalesReport *>(main.page(def.menuName));
    QVERIFY(again);
    QCOMPARE(child<QDateEdit>(again, "dDate1")->date(), defaults.from);
    QCOMPARE(messages.count(), 0);
}

void TstReportWindows::panelHoldsItsControls_data()
{
    QTest::addColumn<ReportId>("id");
    // Captions include any trailing spaces, which is why the month labels' expected captions end
    // with a space and the year labels' captions do not.
    QTest::addColumn<QStringList>("controls"); // objectName=caption, in order down the page
    const QStringList range{"Label1=开始日期 ", "Label2=结束日期 "};
    const QStringList radios{"RadioButton1=统计已审核单据", "RadioButton2=统计未审核单据", "RadioButton3=统计全部单据"};
    // Both detail reports share this list: the date range, five filter checks, the generate
    // button, then the three approval radios.
    const QStringList detail = range + QStringList{"btnUnit=客户名称", "btnMan=经  手 人", "btnSpCode=货品编码",
                                                   "btnSpName=货品名称", "btnSpKg=货品规格", "btnCount=生成报表"}
                               + radios;
    // Day, month and year reports use these checks, including the approval check, instead of radio
    // buttons.
    const QStringList filters{"btnUnit=客户名称", "btnMan=经手人", "btnSh=审核状态", "btnCount=生成报表"};
    QTest::newRow("shipment lines") << ReportId::SXCHDetail << detail;
    QTest::newRow("return lines") << ReportId::SXTHDetail << detail;
    QTest::newRow("day") << ReportId::DaySale << range + filters;
    QTest::newRow("month") << ReportId::MonthSale
                           << QStringList{"Label3=业务日期", "Label1=起日 ", "Label2=止日 "} + filters;
    QTest::newRow("year") << ReportId::YearSale << QStringList{"Label3=业务日期", "Label1=起日", "Label2=止日"} + filters;
    QTest::newRow("customers") << ReportId::KhSum << range + QStringList{"btnUnit=客户名称", "btnCount=生成报表"} + radios;
    QTest::newRow("handlers") << ReportId::EmpSum << range + QStringList{"btnMan=经手人", "btnCount=生成报表"} + radios;
    QTest::newRow("products") << ReportId::SpSum
                              << range + QStringList{"btnSpCode=货品编码", "btnSpName=货品名称", "btnSpKg=货品规格",
                                                     "btnCount=生成报表"} + radios;
    QTest::newRow("ledger") << ReportId::YsSum << range + QStringList{"btnCount=生成报表"};
    QTest::newRow("statement") << ReportId::YsGetCount
                               << range + QStringList{"btnUnit=客户名称", "btnMan=经手人", "btnCount=生成报表"};
}

// Collects every named, visible label and button on the first tab page of pgLeft as name=caption
// entries. It orders them by their height on the page and compares the result with the expected
// list. It then checks that each check has its box, the approval and period boxes' items, the
// default radio choice, the tool bar captions and the grid's name and empty-grid text.
void TstReportWindows::panelHoldsItsControls()
{
    QFETCH(ReportId, id);
    QFETCH(QStringList, controls);
    auto w = openReport(id);
    auto *pages = child<QTabWidget>(w.get(), "pgLeft");
    QCOMPARE(pages->tabText(0), QStringLiteral("查询信息"));
    QWidget *page = child<QWidget>(w.get(), "tsLeft");
    QCOMPARE(pages->widget(0), page);

    QStringList shown;
    // Walks all descendants of the page, not only direct children, so controls inside the radio
    // group box are included.
    for (QWidget *control : page->findChildren<QWidget *>()) {
        const QString name = control->objectName();
        QString caption;
        if (auto *label = qobject_cast<QLabel *>(control))
            caption = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            caption = button->text();
        else
            continue;
        // Unnamed widgets and controls hidden for this report are left out.
        if (!name.isEmpty() && control->isVisibleTo(w.get()))
            shown << name + QLatin1Char('=') + caption;
    }
    // Top to bottom as the page shows them.
    std::sort(shown.begin(), shown.end(), [&](const QString &a, const QString &b) {
        // The y of an entry is found again by its object name and mapped into page coordinates, so
        // controls inside nested containers compare on the same scale.
        const auto y = [&](const QString &entry) {
            QWidget *c = page->findChild<QWidget *>(entry.section(QLatin1Char('='), 0, 0));
            return c->mapTo(page, QPoint(0, 0)).y();
        };
        return y(a) < y(b);
    });
    QCOMPARE(shown, controls);

    // The boxes of the checks, the approval box and the period box.
    const QHash<QString, QString> boxes{{"btnUnit", "cbbUnit"},     {"btnMan", "cbbMan"},       {"btnSpCode", "cbbSpCode"},
                                        {"btnSpName", "cbbSpName"}, {"btnSpKg", "cbbkg"},       {"btnSh", "cbbSh"}};
    // A box is only required for checks the report actually shows.
    for (const QString &entry : controls) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        if (boxes.contains(name))
            QVERIFY2(w->findChild<QComboBox *>(boxes.value(name)), qPrintable(boxes.value(name)));
    }
    // The approval box lists its two states at fixed indexes, which
    // approvalCheckBoxChoosesTheBills and periodChartFollowsTheResult rely on.
    if (auto *sh = w->findChild<QComboBox *>(QStringLiteral("cbbSh"))) {
        QCOMPARE(sh->count(), 2);
        QCOMPARE(sh->itemText(0), QStringLiteral("未审核"));
        QCOMPARE(sh->itemText(1), QStringLiteral("已审核"));
    }
    if (id == ReportId::MonthSale) {
        auto *box = child<QComboBox>(w.get(), "cbbMonth");
        QCOMPARE(box->currentText(), QStringLiteral("本月"));
        // Eight period choices; periodBoxOnlySetsTheDates picks indexes 1 and 6 from them.
        QCOMPARE(box->count(), 8);
    }
    if (id == ReportId::YearSale) {
        auto *box = child<QComboBox>(w.get(), "cbbYear");
        // The year box starts with no choice, showing only its placeholder, and has eleven items;
        // index 10 is the last.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->placeholderText(), QStringLiteral("今年"));
        QCOMPARE(box->count(), 11);
    }
    if (auto *group = w->findChild<QGroupBox *>(QStringLiteral("RadioGroup1"))) {
        QCOMPARE(group->title(), QStringLiteral("状态选项"));
        QVERIFY(child<QRadioButton>(w.get(), "RadioButton1")->isChecked());
    }
    // The tool bar.
    QCOMPARE(w->toolButton(QStringLiteral("btnExcel"))->text(), QStringLiteral("导出"));
    QCOMPARE(w->toolButton(QStringLiteral("btnPrint"))->text(), QStringLiteral("打印"));
    QCOMPARE(w->toolButton(QStringLiteral("btnClose"))->text(), QStringLiteral("退出"));
    QCOMPARE(w->toolButton(QStringLiteral("btnset"))->text(), QStringLiteral("设置"));
    QCOMPARE(w->toolButton(QStringLiteral("btnView"))->text(), QStringLiteral("查看"));
    QCOMPARE(w->toolButton(QStringLiteral("btnRefresh"))->text(), QStringLiteral("刷新"));
    QCOMPARE(w->mainGrid()->objectName(), QStringLiteral("DBGrid"));
    QCOMPARE(w->mainGrid()->emptyText(), QStringLiteral("暂无数据显示"));
}

void TstReportWindows::filterBoxFollowsItsCheckBox_data()
{
    QTest::addColumn<ReportId>("id");
    QTest::addColumn<bool>("readOnly");
    for (const SalesReports::Definition &d : SalesReports::all())
        if (!d.filters.isEmpty())
            QTest::newRow(qPrintable(d.formName)) << d.id << d.boxesReadOnly;
}

// Finds, for each filter box, the check box on its row. The box must be disabled until the check
// is ticked and disabled again after it is unticked. While enabled, typing must go into the box
// only when the definition allows typing.
void TstReportWindows::filterBoxFollowsItsCheckBox()
{
    QFETCH(ReportId, id);
    QFETCH(bool, readOnly);
    auto w = openReport(id);
    // The number of filter boxes must equal the definition's filter count, so no box exists
    // without a filter.
    const QList<TFilterCombo *> boxes = w->findChildren<TFilterCombo *>();
    QCOMPARE(boxes.size(), SalesReports::definition(id).filters.size());
    for (TFilterCombo *box : boxes) {
        // The check box stands left of its box on the same row.
        QCheckBox *check = nullptr;
        // A check counts as on the box's row when its vertical centre lies within half the box's
        // height of the box's centre; if several qualify, the last one found is used.
        for (QCheckBox *c : w->findChildren<QCheckBox *>())
            if (std::abs(c->geometry().center().y() - box->geometry().center().y()) < box->height() / 2)
                check = c;
        QVERIFY2(check, qPrintable(box->objectName()));
        QVERIFY(!check->isChecked());
        QVERIFY(!box->isEnabled());
        // Clicking five pixels in lands on the indicator rather than beyond the text.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        QVERIFY(box->isEnabled());
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("KH"));
        // A read-only box keeps its empty text, so only picker choices can fill it.
        QCOMPARE(box->text(), readOnly ? QString() : QStringLiteral("KH"));
        check->click();
        QVERIFY(!box->isEnabled());
    }
}

// --- the pickers ------------------------------------------------------------------------------------

void TstReportWindows::pickerFillsTheBox_data()
{
    QTest::addColumn<ReportId>("id");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("filter");
    // Empty for customers: their box shows the code, a ")" and the name instead of one column.
    QTest::addColumn<QString>("field"); // the picker's column that ends in the box
    QTest::newRow("customer, customer summary") << ReportId::KhSum << "btnUnit" << "cbbUnit" << int(Filter::Customer) << "";
    // The statement's customer box refuses typing but must still take the picker's choice.
    QTest::newRow("customer, statement (read-only box)")
        << ReportId::YsGetCount << "btnUnit" << "cbbUnit" << int(Filter::Customer) << "";
    QTest::newRow("handler, handler summary") << ReportId::EmpSum << "btnMan" << "cbbMan" << int(Filter::Handler) << "EmpName";
    QTest::newRow("handler, monthly report") << ReportId::MonthSale << "btnMan" << "cbbMan" << int(Filter::Handler)
                                             << "EmpName";
    QTest::newRow("product code") << ReportId::SpSum << "btnSpCode" << "cbbSpCode" << int(Filter::ProductCode) << "SpCode";
    QTest::newRow("product name") << ReportId::SXCHDetail << "btnSpName" << "cbbSpName" << int(Filter::ProductName)
                                  << "SpName";
    QTest::newRow("product spec") << ReportId::SXTHDetail << "btnSpKg" << "cbbkg" << int(Filter::ProductSpec) << "SpKg";
}

// Ticks the filter's check, opens the picker with F4 and chooses the second row, then checks that
// the box shows the chosen value. Generating afterwards must run the default conditions plus that
// filter text. A second picker that is closed without a choice must leave the box empty, and no
// message box may appear throughout.
void TstReportWindows::pickerFillsTheBox()
{
    QFETCH(ReportId, id);
    QFETCH(QString, check);
    QFETCH(QString, box);
    QFETCH(int, filter);
    QFETCH(QString, field);
    MessageRecorder messages;
    auto w = openReport(id);
    auto *combo = child<TFilterCombo>(w.get(), box);
    click(w.get(), check);
    QVERIFY(combo->isEnabled());

    // F4 drops the box down: the picker comes instead of a list; the second row is chosen.
    QString expected;
    {
        // The callback runs while the picker is shown modally, and computes the expected text from
        // the row it selects before pressing the select button.
        ModalDriver<PickerDialog> picker([&](PickerDialog *d) {
            d->grid()->setCurrentIndex(d->model()->index(1, 0));
            const SqlListModel *m = d->model();
            // For a customer the expected text is the trimmed code, ")" and the trimmed name; for
            // other filters it is the trimmed value of the given column.
            expected = field.isEmpty() ? m->value(1, QStringLiteral("CusCode")).toString().trimmed() + QLatin1Char(')')
                                             + m->value(1, QStringLiteral("CusName")).toString().trimmed()
                                       : m->value(1, field).toString().trimmed();
            click(d, QStringLiteral("btnSelect"));
        });
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_F4);
        // ran() is false if no picker appeared, which would mean F4 did not reach the box.
        QVERIFY(picker.ran());
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(combo->text(), expected);

    // Generating takes the box as it stands.
    click(w.get(), QStringLiteral("btnCount"));
    SalesReports::Conditions c = SalesReports::defaults(id, today());
    // The filter enum travels through the data table as an int and is converted back here.
    c.filters.insert(Filter(filter), expected);
    verifySameQuery(*w, c);

    // Leaving the picker without a choice empties the box.
    {
        ModalDriver<PickerDialog> picker([&](PickerDialog *d) { click(d, QStringLiteral("btnClose")); });
        // Dropping the box down by its own popup call must open the picker as F4 did.
        combo->showPopup();
        QVERIFY(picker.ran());
    }
    QCOMPARE(combo->text(), QString());
    QCOMPARE(messages.count(), 0);
}

// Three bills with four lines in all: the first for customer 0 and handler 0, the second for
// customer 1, and the third for customer 0 and handler 1 with two lines. The customer filter in
// code)name form keeps the first bill's line and both lines of the third. Adding handler 1 keeps
// only the third's two lines. A bare code typed without ")" matches no customer, so nothing is
// shown.
void TstReportWindows::customerFilterNarrowsTheRows()
{
    const QString first = bill(spec(0, 0, {{0, 100}}));
    bill(spec(1, 0, {{1, 200}}));
    const QString third = bill(spec(0, 1, {{2, 300}, {1, 50}}));
    auto w = openReport(ReportId::SXCHDetail);
    // The detail report has one row per bill line, so 1 + 1 + 2 lines give 4 rows.
    QCOMPARE(allRows(w->mainDataSet()), 4);

    click(w.get(), QStringLiteral("btnUnit"));
    child<TFilterCombo>(w.get(), "cbbUnit")->setText(m_customers.at(0).code + QLatin1Char(')') + m_customers.at(0).name);
    click(w.get(), QStringLiteral("btnCount"));
    QStringList codes = allValues(w->mainDataSet(), QStringLiteral("BillCode"));
    // Sorted because the grid's own order is not what this step checks.
    codes.sort();
    QCOMPARE(codes, (QStringList{first, third, third}));

    // With the handler too, both must hold.
    click(w.get(), QStringLiteral("btnMan"));
    child<TFilterCombo>(w.get(), "cbbMan")->setText(m_handlers.at(1));
    click(w.get(), QStringLiteral("btnCount"));
    QCOMPARE(allValues(w->mainDataSet(), QStringLiteral("BillCode")), (QStringList{third, third}));

    // A typed code without ")" names no customer.
    child<TFilterCombo>(w.get(), "cbbUnit")->setText(m_customers.at(0).code);
    click(w.get(), QStringLiteral("btnCount"));
    QCOMPARE(allRows(w->mainDataSet()), 0);
}

// One approved bill with two lines and one unapproved bill with one line. The window opens with
// the approved choice and shows only the approved bill's lines. A click on the unapproved choice
// must regenerate at once without pressing the generate button, and its rows must be painted red.
// Moving the choice with the arrow key must regenerate the same way, giving all three lines with
// only the unapproved one red. The statement then matches the defaults with approval set to All.
void TstReportWindows::radioClickRegeneratesAtOnce()
{
    const QString approved = bill(spec(0, 0, {{0, 100}, {1, 20}}));
    BillSpec draft = spec(1, 0, {{2, 70}});
    draft.approved = false;
    const QString unapproved = bill(draft);

    MessageRecorder messages;
    auto w = openReport(ReportId::SXCHDetail);
    SqlListModel *rows = w->mainDataSet();
    QCOMPARE(allValues(rows, QStringLiteral("BillCode")), (QStringList{approved, approved}));

    // A mouse click rather than setChecked, so the window reacts as it does to the user.
    QTest::mouseClick(child<QRadioButton>(w.get(), "RadioButton2"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(allValues(rows, QStringLiteral("BillCode")), QStringList{unapproved});
    // Unapproved rows are red.
    QCOMPARE(rows->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    // The arrow key moves the choice and regenerates as a click does.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    child<QRadioButton>(w.get(), "RadioButton2")->setFocus();
    QVERIFY(child<QRadioButton>(w.get(), "RadioButton2")->hasFocus());
    // Down from the second radio button moves the checked state to the third, the "all bills"
    // choice.
    QTest::keyClick(child<QRadioButton>(w.get(), "RadioButton2"), Qt::Key_Down);
    QVERIFY(child<QRadioButton>(w.get(), "RadioButton3")->isChecked());
    QStringList all = allValues(rows, QStringLiteral("BillCode"));
    all.sort();
    QCOMPARE(all, (QStringList{approved, approved, unapproved}));
    for (int r = 0; r < rows->rowCount(); ++r) {
        const bool isRed = rows->index(r, 0).data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::red);
        QCOMPARE(isRed, rows->value(r, QStringLiteral("BillCode")).toString() == unapproved);
    }
    verifySameQuery(*w, [] {
        SalesReports::Conditions c = SalesReports::defaults(ReportId::SXCHDetail, today());
        c.approval = SalesReports::Approval::All;
        return c;
    }());
    QCOMPARE(messages.count(), 0);
}

// On the day report the bill totals are summed from the column found by its title. With the
// approval check unticked both bills count: 100 + 70 = 170. Ticking the check and choosing index 0
// changes nothing until the generate button is pressed, which leaves 70 from the unapproved bill.
// Index 1 with the refresh button leaves 100, so refresh also runs the current conditions.
void TstReportWindows::approvalCheckBoxChoosesTheBills()
{
    bill(spec(0, 0, {{0, 100}}));
    BillSpec draft = spec(1, 0, {{2, 70}});
    draft.approved = false;
    bill(draft);
    auto w = openReport(ReportId::DaySale);
    const int total = columnByTitle(w->mainDataSet(), QStringLiteral("单据总金额"));
    QVERIFY(total >= 0);
    const auto shown = [&] {
        Money sum;
        // allRows is evaluated on every pass, so the whole result is loaded before the sum is
        // read.
        for (int r = 0; r < allRows(w->mainDataSet()); ++r)
            sum += w->mainDataSet()->index(r, total).data(Qt::EditRole).value<Money>();
        return sum;
    };
    // Unticked: every shipment bill.
    QCOMPARE(shown(), Money::fromInt(170));
    click(w.get(), QStringLiteral("btnSh"));
    child<QComboBox>(w.get(), "cbbSh")->setCurrentIndex(0);
    // Choosing does not regenerate.
    QCOMPARE(shown(), Money::fromInt(170));
    click(w.get(), QStringLiteral("btnCount"));
    QCOMPARE(shown(), Money::fromInt(70));
    child<QComboBox>(w.get(), "cbbSh")->setCurrentIndex(1);
    click(w.get(), QStringLiteral("btnRefresh"));
    QCOMPARE(shown(), Money::fromInt(100));
}

void TstReportWindows::periodBoxOnlySetsTheDates_data()
{
    QTest::addColumn<ReportId>("id");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("item");
    QTest::newRow("previous month") << ReportId::MonthSale << "cbbMonth" << 1;
    QTest::newRow("first half") << ReportId::MonthSale << "cbbMonth" << 6;
    QTest::newRow("last year") << ReportId::YearSale << "cbbYear" << 1;
    QTest::newRow("last 10 years") << ReportId::YearSale << "cbbYear" << 10;
}

// Chooses a period with the arrow keys and checks that only the date edits change. The expected
// range comes from the same functions the window uses, called with today and, for months, the
// current end date. The statement is unchanged until the generate button is pressed, and then it
// is the default one with the new dates.
void TstReportWindows::periodBoxOnlySetsTheDates()
{
    QFETCH(ReportId, id);
    QFETCH(QString, box);
    QFETCH(int, item);
    auto w = openReport(id);
    const QString before = w->mainDataSet()->query().selectSql();
    const QVariantMap beforeParams = w->mainDataSet()->query().params();
    auto *period = child<QComboBox>(w.get(), box);
    const QDate end = child<QDateEdit>(w.get(), "dDate2")->date();
    // Computed before the box changes because the month period depends on the end date shown
    // beforehand.
    const auto [from, to] = id == ReportId::MonthSale ? SalesReports::monthPeriod(item, today(), end)
                                                      : SalesReports::yearPeriod(item, today());
    // Chosen with the keyboard: focus, then the arrow keys.
    period->setFocus();
    // The year box starts at -1, so its first Down selects index 0; index 10 then needs 11 presses
    // from -1, while index 6 in the month box needs 6 from 0.
    const int start = std::max(period->currentIndex(), id == ReportId::YearSale ? -1 : 0);
    for (int i = start; i < item; ++i)
        QTest::keyClick(period, Qt::Key_Down);
    QCOMPARE(period->currentIndex(), item);
    QCOMPARE(child<QDateEdit>(w.get(), "dDate1")->date(), from);
    QCOMPARE(child<QDateEdit>(w.get(), "dDate2")->date(), to);
    // Nothing was generated.
    QCOMPARE(w->mainDataSet()->query().selectSql(), before);
    QCOMPARE(w->mainDataSet()->query().params(), beforeParams);
    click(w.get(), QStringLiteral("btnCount"));
    SalesReports::Conditions c = SalesReports::defaults(id, today());
    c.from = from;
    c.to = to;
    verifySameQuery(*w, c);
}

// Sets the start one day after the end and presses the generate button. The window must answer
// with exactly one warning and keep both its statement's parameters and its rows as they were.
void TstReportWindows::endBeforeStartChangesNothing()
{
    bill(spec());
    MessageRecorder messages;
    auto w = openReport(ReportId::KhSum);
    const QVariantMap before = w->mainDataSet()->query().params();
    // Only the rows loaded so far are compared, since nothing may be reloaded.
    const int rows = w->mainDataSet()->rowCount();
    QVERIFY(rows > 0);
    auto *end = child<QDateEdit>(w.get(), "dDate2");
    child<QDateEdit>(w.get(), "dDate1")->setDate(end->date().addDays(1));
    click(w.get(), QStringLiteral("btnCount"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Warning);
    QVERIFY(!messages.lastText().isEmpty());
    QCOMPARE(w->mainDataSet()->query().params(), before);
    QCOMPARE(w->mainDataSet()->rowCount(), rows);
}

// --- view, export, print ------------------------------------------------------------------------------

void TstReportWindows::viewOpensTheSourceBillReadOnly_data()
{
    QTest::addColumn<ReportId>("id");
    // BillKind travels as an int; lowerCase marks the row whose stored code is changed to lower
    // case before viewing.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("lowerCase");
    QTest::newRow("shipment lines") << ReportId::SXCHDetail << int(BillKind::Shipment) << false;
    QTest::newRow("return lines") << ReportId::SXTHDetail << int(BillKind::Return) << false;
    QTest::newRow("statement, shipment") << ReportId::YsGetCount << int(BillKind::Shipment) << false;
    QTest::newRow("statement, return") << ReportId::YsGetCount << int(BillKind::Return) << false;
    QTest::newRow("statement, code in lower case") << ReportId::YsGetCount << int(BillKind::Shipment) << true;
}

// Saves two identical bills and views the second one from the report's row. The view must open a
// bill input window of the bill's kind, in view mode, holding that bill's code. The lower-case row
// rewrites the first two characters of the code in SXCH, so the view must find the bill by the
// code as stored rather than in its usual case.
void TstReportWindows::viewOpensTheSourceBillReadOnly()
{
    QFETCH(ReportId, id);
    QFETCH(int, kind);
    QFETCH(bool, lowerCase);
    BillSpec s = spec(0, 0, {{0, 100}, {1, 30}});
    s.kind = BillKind(kind);
    // The first bill is a neighbour, so the view must pick the selected row's bill rather than the
    // only one.
    bill(s);
    QString code = bill(s);
    if (lowerCase) {
        const QString lower = code.left(2).toLower() + code.mid(2);
        // The lines follow their header's code.
        db().run(QStringLiteral("UPDATE SXCH SET BillCode = :n WHERE BillCode = :o"),
                 {{QStringLiteral("n"), lower}, {QStringLiteral("o"), code}});
        code = lower;
    }
    MessageRecorder messages;
    auto w = openReport(id);
    // The bill's row is located through all pages of the result, not just the first.
    const int row = allValues(w->mainDataSet(), QStringLiteral("BillCode")).indexOf(code);
    QVERIFY(row >= 0);
    w->mainGrid()->setCurrentIndex(w->mainDataSet()->index(row, 0));

    // Receipt and -1 are values the callback must overwrite; if no window appears the comparisons
    // fail.
    BillKind shownKind = BillKind::Receipt;
    int mode = -1;
    QString shownCode;
    ModalDriver<TfrmBaseBillInput> window([&](TfrmBaseBillInput *b) {
        shownKind = b->billKind();
        mode = b->opType();
        shownCode = b->storedCode();
    });
    click(w.get(), QStringLiteral("btnView"));
    QVERIFY(window.ran());
    QCOMPARE(int(shownKind), kind);
    QCOMPARE(mode, int(otView));
    QCOMPARE(shownCode, code);
    QCOMPARE(messages.count(), 0);
}

void TstReportWindows::exportNamesTheSheetAfterTheCaption_data()
{
    QTest::addColumn<ReportId>("id");
    for (const SalesReports::Definition &d : SalesReports::all())
        QTest::newRow(qPrintable(d.formName)) << d.id;
}

// Exports each report to an xlsx file in the temporary directory. There must be one sheet, named
// after the report's caption, holding a title row plus one row per result row. The title row lists
// the visible columns in model order. A return and two shipments give every report rows to export.
// Exactly one question follows the export and is answered no.
void TstReportWindows::exportNamesTheSheetAfterTheCaption()
{
    QFETCH(ReportId, id);
    BillSpec ret = spec(2, 1, {{1, 40}});
    ret.kind = BillKind::Return;
    bill(ret);
    bill(spec(0, 0, {{0, 100}, {1, 30}}));
    bill(spec(1, 1, {{2, 60}}));
    MessageRecorder messages;
    // The answer is queued before any message appears; it answers the question shown after the
    // file is written.
    messages.answerNext(false); // do not open the file
    auto w = openReport(id);
    const QString path = m_files.filePath(w->objectName() + QStringLiteral(".xlsx"));
    // Removed first so that a file left by an earlier row cannot be read as this export.
    QFile::remove(path);
    // Replaces the file dialog: the chooser always returns the fixed path.
    w->setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
    const int rows = allRows(w->mainDataSet());
    QVERIFY(rows > 0);
    click(w.get(), QStringLiteral("btnExcel"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Question);

    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.sheetNames(), QStringList{SalesReports::definition(id).caption});
    const auto sheet = reader.readSheet(0);
    QVERIFY(sheet);
    QCOMPARE(sheet->size(), rows + 1);
    // The title row holds the visible columns' titles.
    QStringList titles;
    for (int c = 0; c < w->mainDataSet()->columnCount(); ++c)
        if (!w->mainGrid()->isColumnHidden(c))
            titles << w->mainDataSet()->listColumn(c).title;
    QCOMPARE(sheet->first(), titles);
}

void TstReportWindows::printHandsTheWholeResultToTheOutputDialog_data()
{
    QTest::addColumn<ReportId>("id");
    for (const SalesReports::Definition &d : SalesReports::all())
        QTest::newRow(qPrintable(d.formName)) << d.id;
}

// Selects the last row, presses print and checks in the output dialog that the dialog is of the
// definition's print kind. It also checks that it holds every result row, not just the selected
// one. Printing from the dialog must then write a non-empty PDF through PdfPrinter. A return plus
// five shipments for customers 0 to 4, alternating handlers, give each report several rows.
void TstReportWindows::printHandsTheWholeResultToTheOutputDialog()
{
    QFETCH(ReportId, id);
    BillSpec ret = spec(2, 1, {{1, 40}});
    ret.kind = BillKind::Return;
    bill(ret);
    for (int i = 0; i < 5; ++i)
        bill(spec(i, i % 2, {{0, 100 + i}, {1, 30}}));
    MessageRecorder messages;
    auto w = openReport(id);
    const int rows = allRows(w->mainDataSet());
    QVERIFY(rows > 0);
    // The last row is current so that a print of only the current row would show up as one row
    // instead of all of them.
    w->mainGrid()->setCurrentIndex(w->mainDataSet()->index(rows - 1, 0));

    const QString pdf = m_files.filePath(w->objectName() + QStringLiteral(".pdf"));
    QFile::remove(pdf);
    // Lives until the end of the test, so the dialog's print goes to this PDF.
    PdfPrinter printer(pdf);
    // btSXCH and -1 are starting values the callback must overwrite.
    TBillType kind = btSXCH;
    qsizetype printed = -1;
    ModalDriver<TfrmReport> dialog([&](TfrmReport *d) {
        kind = d->kind();
        printed = d->data().detail.size();
        click(d, QStringLiteral("btnPrint"));
    });
    click(w.get(), QStringLiteral("btnPrint"));
    QVERIFY(dialog.ran());
    QCOMPARE(kind, SalesReports::definition(id).printKind);
    QCOMPARE(printed, qsizetype(rows));
    QVERIFY(QFileInfo(pdf).size() > 0);
    QCOMPARE(messages.count(), 0);
}

// With the only row's bill code blank, neither print nor view may open any dialog, and no message
// box may appear either.
void TstReportWindows::rowWithoutBillCodeNeitherViewsNorPrints()
{
    // An open approved bill whose code is blank, as an old or damaged book may hold one.
    db().run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, UnitCode, TheUnit, BillMoney, YsMoney, "
                            "GetedMoney, IsSH) VALUES ('', 1, :d, :uc, :u, 1000000, 1000000, 0, :sh)"),
             {{QStringLiteral("d"), db().dialect().dateValue(firstOfMonth())},
              {QStringLiteral("uc"), m_customers.at(0).code},
              {QStringLiteral("u"), m_customers.at(0).name},
              {QStringLiteral("sh"), true}});
    // Recording starts after the insert so only messages from the window count.
    MessageRecorder messages;
    auto w = openReport(ReportId::YsGetCount);
    QCOMPARE(allValues(w->mainDataSet(), QStringLiteral("BillCode")), QStringList{QString()});
    w->mainGrid()->setCurrentIndex(w->mainDataSet()->index(0, 0));
    {
        // ModalDriver on QDialog catches any modal dialog, so ran() staying false means nothing
        // opened.
        ModalDriver<QDialog> anything([](QDialog *) {});
        click(w.get(), QStringLiteral("btnPrint"));
        click(w.get(), QStringLiteral("btnView"));
        QVERIFY(!anything.ran());
    }
    QCOMPARE(messages.count(), 0);
}

// The settings button must open the column dialog with its title, listing the product summary's
// columns in order; the titles come from the list's second column.
void TstReportWindows::settingsOpenTheColumnDialog()
{
    bill(spec());
    auto w = openReport(ReportId::SpSum);
    QStringList listed;
    QString title;
    ModalDriver<TfrmSetCol> dialog([&](TfrmSetCol *d) {
        title = d->windowTitle();
        for (int i = 0; i < d->columnList()->topLevelItemCount(); ++i)
            listed << d->columnList()->topLevelItem(i)->text(1);
    });
    click(w.get(), QStringLiteral("btnset"));
    QVERIFY(dialog.ran());
    QCOMPARE(title, QStringLiteral("表格列设置"));
    QCOMPARE(listed, (QStringList{"货品编码", "货品名称", "规格型号", "单位", "销售总数量", "销售总金额"}));
}

void TstReportWindows::emptyResultAnswersEachOperation_data()
{
    QTest::addColumn<ReportId>("id");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    for (const SalesReports::Definition &d : SalesReports::all()) {
        // Form names are Latin-1, so they can build the byte-array row names.
        const QByteArray n = d.formName.toLatin1();
        QTest::newRow(n + ", export") << d.id << "btnExcel" << "没有数据可导出。";
        QTest::newRow(n + ", print") << d.id << "btnPrint" << "没有数据可打印。";
        if (d.canView) {
            QTest::newRow(n + ", view") << d.id << "btnView" << "没有数据可查看。";
            QTest::newRow(n + ", view called on its own") << d.id << "" << d.emptyViewMessage;
        }
    }
}

// init left no bills, so the report opens with a valid statement and no rows. The chosen operation
// must then show exactly one warning with the given text and title, and the file chooser must
// never be asked.
void TstReportWindows::emptyResultAnswersEachOperation()
{
    QFETCH(ReportId, id);
    QFETCH(QString, button);
    QFETCH(QString, message);
    MessageRecorder messages;
    auto w = openReport(id);
    QVERIFY(w->mainDataSet()->query().isValid());
    QCOMPARE(w->mainDataSet()->rowCount(), 0);
    bool asked = false;
    // The chooser records whether it was asked and cancels if it is.
    w->setSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        asked = true;
        return QString();
    });
    // An empty button name means the row that calls ViewRecord without a button.
    if (button.isEmpty())
        w->ViewRecord();
    else
        click(w.get(), button);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Warning);
    QCOMPARE(messages.lastText(), message);
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));
    QVERIFY(!asked);
}

void TstReportWindows::failedQueryLeavesTheGridEmpty_data()
{
    QTest::addColumn<ReportId>("id");
    // Five reports whose statements read from SXCH.
    for (ReportId id : {ReportId::SXTHDetail, ReportId::DaySale, ReportId::SpSum, ReportId::YsSum, ReportId::YsGetCount})
        QTest::newRow(qPrintable(SalesReports::definition(id).formName)) << id;
}

// Runs the report while SXCH is renamed away. There must be one error whose text starts with the
// definition's prefix and carries more after it, and the grid must be left empty. Export and print
// then each warn that there is nothing to export or print. A refresh after the table is back must
// show rows again with the same hidden columns and the width of column 0 that was set beforehand.
// A return and a shipment make sure each listed report has rows before the failure.
void TstReportWindows::failedQueryLeavesTheGridEmpty()
{
    QFETCH(ReportId, id);
    const SalesReports::Definition &def = SalesReports::definition(id);
    BillSpec ret = spec(2, 1, {{1, 40}});
    ret.kind = BillKind::Return;
    bill(ret);
    bill(spec(0, 0, {{0, 100}}));
    MessageRecorder messages;
    auto w = openReport(id);
    QVERIFY(w->mainDataSet()->rowCount() > 0);
    QList<bool> hidden;
    for (int c = 0; c < w->mainDataSet()->columnCount(); ++c)
        hidden << w->mainGrid()->isColumnHidden(c);
    // A width no layout would produce by itself, used to detect a reset of the columns after the
    // error.
    w->mainGrid()->setColumnWidth(0, 177);

    {
        // The table is missing only for this block; the destructor restores it before any check
        // below runs.
        TableAway away(db(), QStringLiteral("SXCH"));
        click(w.get(), QStringLiteral("btnCount"));
    }
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, Kind::Error);
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY2(messages.lastText().startsWith(def.errorPrefix), qPrintable(messages.lastText()));
    QVERIFY(messages.lastText().size() > def.errorPrefix.size());
    QCOMPARE(w->mainDataSet()->rowCount(), 0);

    // Nothing to export or print now.
    click(w.get(), QStringLiteral("btnExcel"));
    QCOMPARE(messages.lastText(), QStringLiteral("没有数据可导出。"));
    click(w.get(), QStringLiteral("btnPrint"));
    QCOMPARE(messages.lastText(), QStringLiteral("没有数据可打印。"));

    // The next run shows the rows in the columns as they were.
    click(w.get(), QStringLiteral("btnRefresh"));
    // Still three messages: the error and the two warnings, none from the refresh.
    QCOMPARE(messages.count(), 3);
    QVERIFY(w->mainDataSet()->rowCount() > 0);
    for (int c = 0; c < w->mainDataSet()->columnCount(); ++c)
        QCOMPARE(w->mainGrid()->isColumnHidden(c), hidden.at(c));
    QCOMPARE(w->mainGrid()->columnWidth(0), 177);
}

// --- layout and charts --------------------------------------------------------------------------------

void TstReportWindows::layoutAndFreshConditionsOnReopen()
{
    bill(spec());
    TfrmMain main;
    Application::registerWindows(main);
    main.applyRights({});
    main.resize(1024, 768);
    main.show();
    const QString menu = SalesReports::definition(ReportId::YsGetCount).menuName;
    // ShowMPIForm opens the page by its menu name and returns it.
    auto *page = qobject_cast<TfrmSalesReport *>(main.ShowMPIForm(menu));
    QVERIFY(page);
    ListGrid *grid = page->mainGrid();
    SqlListModel *model = page->mainDataSet();
    const int order = model->columnOf(QStringLiteral("DBillCode"));
    const int unit = model->columnOf(QStringLiteral("TheUnit"));
    const int address = model->columnOf(QStringLiteral("UnitAddr"));
    QVERIFY(order >= 0 && unit >= 0 && address >= 0);
    QVERIFY(grid->isColumnHidden(address));
    grid->setColumnHidden(order, true);
    grid->setColumnHidden(address, false);
    grid->setColumnWidth(unit, 211);
    // moveSection takes visual positions, so the customer column's current visual index is looked
    // up first.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(unit), 0);
    click(page, QStringLiteral("btnUnit"));
    page->close();
    // The layout is expected to be saved once the closed page is gone, so the test waits for that
    // before reopening.
    QTRY_VERIFY(!main.page(menu));

    page = qobject_cast<TfrmSalesReport *>(main.ShowMPIForm(menu));
    QVERIFY(page);
    grid = page->mainGrid();
    QVERIFY(grid->isColumnHidden(order));
    QVERIFY(!grid->isColumnHidden(address));
    QCOMPARE(grid->columnWidth(unit), 211);
    QCOMPARE(grid->horizontalHeader()->logicalIndex(0), unit);
    // The conditions are not remembered.
    QVERIFY(!child<QCheckBox>(page, "btnUnit")->isChecked());
    QVERIFY(!child<TFilterCombo>(page, "cbbUnit")->isEnabled());
    // "合计" stands under the first column shown.
    QCOMPARE(grid->footerText(unit), QStringLiteral("合计"));
}

// The chart of the day report must list the grid's rows in the same order. For each row the first
// series must hold the bill total and the second the received total. Shipments of 100 and 50 on
// the first of the month and 30 two days later give 180 in all, and the return of 40 must not
// change any figure. Generating only unapproved bills gives no rows and an empty chart.
void TstReportWindows::periodChartFollowsTheResult()
{
    // Two days after the first of the month, but never after today: on the 1st the offset is 0, so
    // the third bill shares the first day.
    const QDate second = firstOfMonth().addDays(std::min(2, today().day() - 1));
    bill(spec(0, 0, {{0, 100}}));
    bill(spec(1, 1, {{1, 50}}));
    BillSpec later = spec(2, 0, {{2, 30}});
    later.day = second;
    bill(later);
    BillSpec ret = spec(2, 1, {{1, 40}});
    ret.kind = BillKind::Return;
    bill(ret);

    auto w = openReport(ReportId::DaySale);
    ReportChart *chart = w->reportChart();
    QVERIFY(chart);
    QVERIFY(w->isChartShown());
    SqlListModel *model = w->mainDataSet();
    const int rows = allRows(model);
    // The chart updates after the result, so the check waits until it has as many categories as
    // the grid has rows.
    QTRY_COMPARE(chart->categories().size(), rows);
    const int total = columnByTitle(model, QStringLiteral("单据总金额"));
    const int received = columnByTitle(model, QStringLiteral("已收总金额"));
    QVERIFY(total >= 0 && received >= 0);
    double sum = 0;
    for (int r = 0; r < rows; ++r) {
        QCOMPARE(chart->categories().at(r), model->index(r, 0).data().toString());
        // Money cells are read by EditRole and compared as doubles, the form the chart holds.
        QCOMPARE(chart->values().at(0).at(r), model->index(r, total).data(Qt::EditRole).value<Money>().toDouble());
        QCOMPARE(chart->values().at(1).at(r), model->index(r, received).data(Qt::EditRole).value<Money>().toDouble());
        sum += chart->values().at(0).at(r);
    }
    // The return changes no figure.
    QCOMPARE(sum, 180.0);

    // A new result: the chart follows it.
    click(w.get(), QStringLiteral("btnSh"));
    // Index 0 chooses unapproved bills, and all these bills are approved, so the result is empty.
    child<QComboBox>(w.get(), "cbbSh")->setCurrentIndex(0);
    click(w.get(), QStringLiteral("btnCount"));
    QCOMPARE(model->rowCount(), 0);
    QTRY_COMPARE(chart->categories().size(), 0);
}

// Twenty-two approved bills, one per customer, with amounts 10, 20 up to 220. The customer
// summary's chart must show only the first twenty grid rows and report itself truncated. By
// default the leaders come first, so the values run from 220 down to 30, which is 220 - 19 * 10.
// After a click on the name column's header the grid sorts by name and the chart must follow the
// new first twenty.
void TstReportWindows::summaryChartShowsTheFirstTwenty()
{
    for (int i = 0; i < 22; ++i)
        bill(spec(i, 0, {{0, 10 * (i + 1)}}));
    auto w = openReport(ReportId::KhSum);
    ReportChart *chart = w->reportChart();
    QVERIFY(chart);
    SqlListModel *model = w->mainDataSet();
    const int name = model->columnOf(QStringLiteral("TheUnit"));
    const auto firstTwenty = [&] {
        QStringList names;
        for (int r = 0; r < 20; ++r)
            names << model->index(r, name).data().toString();
        return names;
    };
    QTRY_COMPARE(chart->categories().size(), 20);
    QVERIFY(chart->truncated());
    QCOMPARE(chart->categories(), firstTwenty());
    // The leaders first: the amounts fall.
    QCOMPARE(chart->values().at(0).first(), 220.0);
    QCOMPARE(chart->values().at(0).at(19), 30.0);

    // Sorted by another title, the chart follows the grid's order.
    const QStringList byAmount = chart->categories();
    // The header signal is emitted directly, as a click on the title would emit it, so the grid's
    // sort handler runs.
    Q_EMIT w->mainGrid()->horizontalHeader()->sectionClicked(name);
    QCOMPARE(w->mainGrid()->sortColumn(), name);
    // Guards against the name order matching the amount order, which would make the next check
    // pass without any change.
    QVERIFY(firstTwenty() != byAmount);
    QTRY_COMPARE(chart->categories(), firstTwenty());
}

// Hides the month report's chart, which also disables its save button. Closing the window must
// write the choice to that report's layout file. The next month window must open with the chart
// hidden and its button unchecked, while the year report still shows its chart. Showing the chart
// again is remembered the same way. A report without a chart has neither a chart nor a chart
// button.
void TstReportWindows::chartShownOrHiddenIsRemembered()
{
    {
        auto w = openReport(ReportId::MonthSale);
        QVERIFY(w->isChartShown());
        click(w.get(), QStringLiteral("btnChart"));
        QVERIFY(!w->isChartShown());
        // With the chart hidden there is nothing to save, so saving is unavailable.
        QVERIFY(!w->toolButton(QStringLiteral("btnSaveChart"))->isEnabled());
    }
    // The window wrote its layout when destroyed at the end of the block above; the file is found
    // from the application path and the form name.
    IniFile ini(gridLayoutPath(m_session->ctx().AppPath, QStringLiteral("frmMonthSale")));
    QVERIFY(ini.load());
    QCOMPARE(ini.readString(QStringLiteral("ReportChart"), QStringLiteral("Visible")), QStringLiteral("0"));
    {
        auto w = openReport(ReportId::MonthSale);
        QVERIFY(!w->isChartShown());
        QVERIFY(!w->toolButton(QStringLiteral("btnChart"))->isChecked());
        // Another window keeps its own choice.
        auto other = openReport(ReportId::YearSale);
        QVERIFY(other->isChartShown());
        click(w.get(), QStringLiteral("btnChart"));
        QVERIFY(w->isChartShown());
    }
    auto w = openReport(ReportId::MonthSale);
    QVERIFY(w->isChartShown());
    // The reports without a chart have no chart button.
    auto detail = openReport(ReportId::SXCHDetail);
    QVERIFY(!detail->reportChart());
    QVERIFY(!detail->toolButton(QStringLiteral("btnChart")));
}

// Two approved bills with different handlers give the handler summary chart two categories. Saving
// through a chooser that returns a name without an extension must write a PNG at that name plus
// ".png", larger than 100 pixels each way, with no message. Saving again to the same name must
// refuse with a warning and leave the file's size as it was. A chooser that cancels makes saving
// fail silently, so the message count stays at one.
void TstReportWindows::chartSavesAsPng()
{
    bill(spec(0, 0, {{0, 100}}));
    bill(spec(1, 1, {{1, 50}}));
    MessageRecorder messages;
    auto w = openReport(ReportId::EmpSum);
    QTRY_COMPARE(w->reportChart()->categories().size(), 2);
    const QString base = m_files.filePath(QStringLiteral("handlers"));
    QFile::remove(base + QStringLiteral(".png"));
    // Replaces the file dialog with one that returns the base name; the window adds the extension.
    w->setChartFileChooser([&](QWidget *, const QString &, const QString &) { return base; });
    click(w.get(), QStringLiteral("btnSaveChart"));
    QCOMPARE(messages.count(), 0);
    const QImage picture(base + QStringLiteral(".png"));
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 100 && picture.height() > 100);

    // An existing file is never replaced.
    const qint64 size = QFileInfo(base + QStringLiteral(".png")).size();
    // saveChart returns false both when the file exists and when the chooser cancels.
    QVERIFY(!w->saveChart());
    QCOMPARE(messages.lastText(), QStringLiteral("文件已经存在，请输入其它的文件名。"));
    QCOMPARE(QFileInfo(base + QStringLiteral(".png")).size(), size);
    // Cancelled: nothing.
    w->setChartFileChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    QVERIFY(!w->saveChart());
    QCOMPARE(messages.count(), 1);
}

// Creates the application object that the widgets need and runs every slot in declaration order.
QTEST_MAIN(TstReportWindows)
#include "tst_reportwindows.moc"

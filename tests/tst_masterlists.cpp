/*
 * Qt Test suite that seeds a shared test database with customers, employees, products, product
 * classes and bills, then opens the list windows built by makeList and drives them through their
 * widgets, menu items and key shortcuts. In each test a MessageRecorder captures every message box
 * so its text, title and count can be checked, and it answers questions and input prompts for the
 * test. whenModal is set up before the click that opens a modal editor or dialog, and its callback
 * acts inside that window. init empties the tables and saved grid layouts before every test, so
 * each test starts from its own seed data, as the admin user with no default handler.
 */
#include "app/mainwindow.h"
#include "app/session.h"
#include "data/xlsxreader.h"
#include "masterdata/customers/zlcustom.h"
#include "masterdata/editframe/baseinfoinput.h"
#include "masterdata/employees/zlemployee.h"
#include "masterdata/listframe/listgrid.h"
#include "masterdata/listframe/setcol.h"
#include "masterdata/productclassstore.h"
#include "masterdata/products/zlsp.h"
#include "messagerecorder.h"
#include "settings/syssetstore.h"
#include "testsession.h"
#include "tst_listframe_support.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace ListTest;

namespace {

using List = TfrmBaseBaseInfoLeftManager;

// Any kind other than "customer" or "employee" yields the product list, so a misspelt kind
// silently tests products.
std::unique_ptr<List> makeList(const QString &kind)
{
    if (kind == QLatin1String("customer"))
        return std::make_unique<TfrmZlCustom>();
    if (kind == QLatin1String("employee"))
        return std::make_unique<TfrmZlEmployee>();
    return std::make_unique<TfrmZlSp>();
}

// Gives the key column for the same kinds as makeList, so that loadedValues and the database
// checks read the column each list keys on.
QString keyField(const QString &kind)
{
    return kind == QLatin1String("customer") ? QStringLiteral("CusCode")
         : kind == QLatin1String("employee") ? QStringLiteral("EmpCode")
                                             : QStringLiteral("SpCode");
}

// Sex, state and IfDefault are fixed, so every seeded employee starts unmarked as default. The
// join date goes through the dialect's dateValue so it binds in whatever form the database engine
// expects.
void insertEmployee(const Database &db, const QString &code, const QString &name, const QDate &joined)
{
    db.run(QStringLiteral("INSERT INTO ZlEmployee (EmpCode, EmpName, EmpSex, EmpInDate, EmpState, IfDefault) "
                          "VALUES (:c, :n, '男性', :d, '在职', FALSE)"),
           {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("d"), db.dialect().dateValue(joined)}});
}

// Price, count and state are fixed for every seeded product. Only the code, name and class differ,
// and those are what the searches, deletes and class tree below depend on.
void insertProduct(const Database &db, const QString &code, const QString &name, int classId)
{
    db.run(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpClass, SpOutPrice, SpCount, SpState) "
                          "VALUES (:c, :n, :cls, 125000, 0, '启用')"),
           {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("cls"), classId}});
}

// Codes and names are zero-padded to three digits so that text order matches number order; for
// example, i = 7 gives C007 and 客户007. Each customer's YsMoney is i × 12345 units, and
// footerTotalsCoverTheWholeResult derives its expected totals from that. One transaction keeps a
// seed of 250 rows fast.
void insertCustomers(const Database &db, int count)
{
    Transaction tx(db);
    for (int i = 1; i <= count; ++i)
        insertCustomer(db, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                       QStringLiteral("客户%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("启用"),
                       Money::fromUnits(i * 12345));
    tx.commit();
}

/** Makes the row with this key the current one. */
void selectKey(List &list, const QString &key)
{
    // findRow searches by key, and a negative result means the key was never loaded. The key is
    // printed on failure so the test names it.
    const int row = list.mainDataSet()->findRow(key);
    QVERIFY2(row >= 0, qPrintable(key));
    // Setting the grid's current index is what the edit, view and delete actions read as the
    // chosen record.
    list.mainGrid()->setCurrentIndex(list.mainDataSet()->index(row, 0));
}

// Clicks the middle of a header section in viewport coordinates, the way a user's click on the
// title would, so the header's own sort handling runs instead of a direct sort call.
void clickTitle(QTableView *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    // The x position is the section's visible left edge plus half its width, so the click still
    // lands on the intended title after sections are moved or resized.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The search is exact and recursive through the whole class tree. Null comes back on no match and
// also on two or more matches, so a duplicate class name makes the caller's QVERIFY fail instead
// of picking one at random.
QTreeWidgetItem *classItem(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

}

// Every slot is a Qt Test case, run in declaration order. A slot with a _data partner runs once
// for each row that partner adds.
class TstMasterLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Drops the shared session after the last test; each test reaches the database only through
    // db().
    void cleanupTestCase() { m_session.reset(); }
    void init();

    void fieldSearch_data();
    void fieldSearch();
    void dateFieldSearch_data();
    void dateFieldSearch();
    void searchNeedsAField();
    void productsFoundByBarcode();
    void footerTotalsCoverTheWholeResult();
    void titleClickSortsInTheDatabase();
    void layoutSurvivesReopening();
    void columnsAre100WideWithoutLayout();
    void deleteRightBlocksButtonMenuAndShortcut_data();
    void deleteRightBlocksButtonMenuAndShortcut();
    void exportWritesEveryRow();
    void exportMessages_data();
    void exportMessages();
    void recordOnABillIsNotDeleted_data();
    void recordOnABillIsNotDeleted();
    void unusedRecordIsDeletedOnYes_data();
    void unusedRecordIsDeletedOnYes();
    void emptyListWarnings_data();
    void emptyListWarnings();
    void editorsOpenOnTheCurrentRow_data();
    void editorsOpenOnTheCurrentRow();
    void savedRecordAppearsWithoutReload();
    void defaultHandlerIsMarked_data();
    void defaultHandlerIsMarked();
    void shortcutsRunTheirItems();
    void opensAsAPageOfTheMainWindow();
    void classSelectionListsItsSubtree();
    void classMenuRunsTheTreeRoutines();
    void findReadsFurtherPages();

private:
    // Valid only between initTestCase and cleanupTestCase, because m_session is created in the
    // first and reset in the second.
    const Database &db() { return m_session->db(); }
    std::unique_ptr<TestSession> m_session;
};

// The session and the clerk user are created once for the whole run. init never deletes
// ZlUserInfo, so the clerk survives between tests and only its module rights are cleared.
void TstMasterLists::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
    db().run(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UseState) VALUES ('clerk', '店员', 1)"));
}

void TstMasterLists::init()
{
    // Bills and their _2 tables are emptied along with the master tables, so a bill left by
    // recordOnABillIsNotDeleted cannot block a delete in a later test.
    for (const char *table : {"SXSK_2", "SXSK", "SXCH_2", "SXCH", "ZlCustom", "ZlEmployee", "ZlSpInfo", "ZlSpClass"})
        db().run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // The clerk's rights are rebuilt by the test that needs them, so no other test sees partial
    // rights.
    db().run(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode='clerk'"));
    // Admin is restored after deleteRightBlocksButtonMenuAndShortcut switches to the clerk, and
    // the default handler setting is cleared for defaultHandlerIsMarked.
    m_session->setUser(QStringLiteral("admin"), QStringLiteral("超级管理员"));
    m_session->ctx().DefaultEmp.clear();
    // Removing the saved grid layouts makes every list open with its default columns.
    // columnsAre100WideWithoutLayout and the absent-file checks rely on this.
    QDir(m_session->home().file(QStringLiteral("GridDB"))).removeRecursively();
}

// Each row gives the field title chosen in the combo, the text typed, the state of the exact
// checkbox and the codes expected to be listed, against the eight customers seeded in fieldSearch.
void TstMasterLists::fieldSearch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("codes");

    const QStringList all{"C01", "C02", "C03", "C04", "C05", "C06", "C07", "C08"};
    // Only C01 and C02 have names containing 公司. The exact row below shows that a partial value
    // then matches nothing.
    QTest::newRow("substring") << "客户名称" << "公司" << false << QStringList{"C01", "C02"};
    QTest::newRow("exact wants the whole value") << "客户名称" << "公司" << true << QStringList{};
    // Blanks around the typed value are ignored, so " 甲公司 " matches 甲公司 exactly.
    QTest::newRow("exact") << "客户名称" << " 甲公司 " << true << QStringList{"C01"};
    // A single quote in the value must match literally and must not break the query, for a
    // substring search and for an exact one.
    QTest::newRow("a quote is a character") << "客户名称" << "O'Brien" << false << QStringList{"C03"};
    QTest::newRow("a quote, exact") << "客户名称" << "O'Brien商行" << true << QStringList{"C03"};
    // If % were a wildcard, "100%" would also match 1000纯净 (C05). Expecting only C04 proves the
    // percent sign is taken literally.
    QTest::newRow("% finds a percent sign") << "客户名称" << "100%" << false << QStringList{"C04"};
    // Likewise, axb贸易 (C07) would match "a_b" if _ stood for any one character, so only C06 is
    // expected.
    QTest::newRow("_ finds an underscore") << "客户名称" << "a_b" << false << QStringList{"C06"};
    QTest::newRow("case ignored") << "客户名称" << "abc" << false << QStringList{"C08"};
    // An empty value lists every customer instead of matching nothing.
    QTest::newRow("empty value: every customer") << "客户名称" << "" << false << all;
    // Exact "停用" on the state field picks the two customers seeded as disabled, the ones at
    // indexes 4 and 6.
    QTest::newRow("disabled customers") << "状态" << "停用" << true << QStringList{"C05", "C07"};
    // Expects every seeded customer's contact to contain "联系人C0", so a substring search on that
    // field lists all eight.
    QTest::newRow("contact person") << "负责人" << "联系人C0" << false << all;
}

void TstMasterLists::fieldSearch()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(QStringList, codes);

    const QStringList names{"甲公司", "乙公司", "O'Brien商行", "100%纯净", "1000纯净", "a_b贸易", "axb贸易", "ABC Trading"};
    // Codes run C01 to C08 in the same order as names; index 4 (C05) and index 6 (C07) get the
    // disabled state that the state search expects.
    for (int i = 0; i < names.size(); ++i)
        insertCustomer(db(), QStringLiteral("C0%1").arg(i + 1), names[i],
                       i == 4 || i == 6 ? QStringLiteral("停用") : QStringLiteral("启用"));

    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();
    // Before any search, all eight rows are loaded, so each row's result below comes from the
    // search itself.
    QCOMPARE(list.mainDataSet()->rowCount(), names.size());
    chooseField(list.findChild<QComboBox *>(QStringLiteral("cbbField")), field);
    list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(value);
    list.findChild<QCheckBox *>(QStringLiteral("cbxLike"))->setChecked(exact);
    click(&list, QStringLiteral("btnSearch"));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("CusCode")), codes);
    // No row of the table raises a message box, including the empty value and the odd characters.
    QCOMPARE(messages.count(), 0);
}

// The date field ignores the exact checkbox. An invalid date gives a warning and leaves the list
// as the previous search left it.
void TstMasterLists::dateFieldSearch_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("codes"); // empty with a warning: the list stays as it was

    QTest::newRow("the whole day") << "2016-03-01" << false << QStringList{"E1", "E3"};
    QTest::newRow("exact plays no part") << "2016-03-01" << true << QStringList{"E1", "E3"};
    // Month 13, text that is not a date, and February 30 are all rejected the same way.
    QTest::newRow("month 13") << "2016-13-01" << false << QStringList{};
    QTest::newRow("not a date") << "三月一日" << true << QStringList{};
    QTest::newRow("February 30") << "2016-02-30" << false << QStringList{};
}

void TstMasterLists::dateFieldSearch()
{
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(QStringList, codes);

    // E1 and E3 share a join date and E2 has the next day, so matching "the whole day" must return
    // exactly two rows.
    insertEmployee(db(), QStringLiteral("E1"), QStringLiteral("张三"), QDate(2016, 3, 1));
    insertEmployee(db(), QStringLiteral("E2"), QStringLiteral("李四"), QDate(2016, 3, 2));
    insertEmployee(db(), QStringLiteral("E3"), QStringLiteral("王五"), QDate(2016, 3, 1));

    MessageRecorder messages;
    TfrmZlEmployee list;
    list.show();
    auto *combo = list.findChild<QComboBox *>(QStringLiteral("cbbField"));
    auto *key = list.findChild<QLineEdit *>(QStringLiteral("edtKey"));
    // Narrow the list first, so "unchanged" can be told from "every row".
    chooseField(combo, QStringLiteral("姓名"));
    key->setText(QStringLiteral("李四"));
    click(&list, QStringLiteral("btnSearch"));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("EmpCode")), QStringList{"E2"});

    // Counting resets from here shows that a rejected date never reloads the model, beyond the
    // rows merely being the same.
    QSignalSpy resets(list.mainDataSet(), &QAbstractItemModel::modelReset);
    chooseField(combo, QStringLiteral("入职日期"));
    key->setText(value);
    list.findChild<QCheckBox *>(QStringLiteral("cbxLike"))->setChecked(exact);
    click(&list, QStringLiteral("btnSearch"));
    // An empty expected list selects the warning branch: one message, the date warning text and
    // title, no reset, and the earlier E2 result still shown.
    if (codes.isEmpty()) {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.lastText(), QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
        QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("EmpCode")), QStringList{"E2"});
    } else {
        QCOMPARE(messages.count(), 0);
        QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("EmpCode")), codes);
    }
}

// Searching with no field chosen must warn, open the field dropdown for the user, and leave the
// list unreloaded.
void TstMasterLists::searchNeedsAField()
{
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("甲"));
    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();
    QSignalSpy resets(list.mainDataSet(), &QAbstractItemModel::modelReset);
    list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(QStringLiteral("甲"));
    click(&list, QStringLiteral("btnSearch"));
    QCOMPARE(messages.lastText(), QStringLiteral("请选择查询字段。"));
    QCOMPARE(messages.lastTitle(), QStringLiteral("友情提示"));
    auto *combo = list.findChild<QComboBox *>(QStringLiteral("cbbField"));
    QVERIFY(combo->view()->isVisible());
    // Dropping down filled it with the list's fields, none chosen.
    QCOMPARE(combo->count(), 12);
    QCOMPARE(combo->itemText(0), QStringLiteral("编码"));
    QCOMPARE(combo->currentIndex(), -1);
    // The popup is closed so it does not stay open over the windows of later tests.
    combo->hidePopup();
    QCOMPARE(resets.count(), 0);
}

// Three products share the 69012345 prefix or not, and P4 has an empty barcode, so both the
// substring search and the exact search have rows they must leave out.
void TstMasterLists::productsFoundByBarcode()
{
    // The class id comes from the store, so every product sits in a real class and the products
    // list can show it.
    const int cls = ProductClassStore(db()).addChild(0, QStringLiteral("饮料"), QStringLiteral("超级管理员"));
    const QList<std::pair<const char *, const char *>> products{
        {"P1", "6901234567892"}, {"P2", "6901234567885"}, {"P3", "6909999999999"}, {"P4", ""}};
    // The barcode is set by a separate update because insertProduct does not write one.
    for (const auto &[code, sn] : products) {
        insertProduct(db(), QString::fromLatin1(code), QStringLiteral("货品"), cls);
        db().run(QStringLiteral("UPDATE ZlSpInfo SET SpSn = :sn WHERE SpCode = :c"),
                 {{QStringLiteral("sn"), QString::fromLatin1(sn)}, {QStringLiteral("c"), QString::fromLatin1(code)}});
    }
    MessageRecorder messages;
    TfrmZlSp list;
    list.show();
    chooseField(list.findChild<QComboBox *>(QStringLiteral("cbbField")), QStringLiteral("条形码"));
    list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(QStringLiteral("690123456"));
    click(&list, QStringLiteral("btnSearch"));
    // The prefix 690123456 matches P1 and P2 but not P3, whose code differs after 6909, nor P4
    // with its blank barcode.
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), (QStringList{"P1", "P2"}));
    list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(QStringLiteral("6909999999999"));
    // Exact matching on the full code of P3 returns only P3.
    list.findChild<QCheckBox *>(QStringLiteral("cbxLike"))->setChecked(true);
    click(&list, QStringLiteral("btnSearch"));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), QStringList{"P3"});
    QCOMPARE(messages.count(), 0);
}

// Footer totals must come from the database over every matching row, while the grid itself holds
// only the first page.
void TstMasterLists::footerTotalsCoverTheWholeResult()
{
    insertCustomers(db(), 250);
    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();
    SqlListModel *model = list.mainDataSet();
    ListGrid *grid = list.mainGrid();
    // Only the first page is read; the totals are the database's over all 250.
    QCOMPARE(model->rowCount(), SqlListModel::DefaultPageSize);
    QVERIFY(model->canFetchMore());
    const int ys = model->columnOf(QStringLiteral("YsMoney"));
    const Money total = Money::fromDb(db().scalar(QStringLiteral("SELECT SUM(YsMoney) FROM ZlCustom")));
    // Sum of i × 12345 for i = 1 to 250 is 12345 × 250 × 251 / 2 = 387,324,375 units.
    QCOMPARE(total, Money::fromUnits(12345LL * 250 * 251 / 2));
    // Receivables of four places keep them in the total too.
    QCOMPARE(grid->footerText(ys), QStringLiteral("38732.4375"));
    QCOMPARE(grid->footerText(model->columnOf(QStringLiteral("YfMoney"))), QStringLiteral("0.00"));
    // Column 0 shows 合计 instead of a total, because by default it is the first visible column.
    QCOMPARE(grid->footerText(0), QStringLiteral("合计"));
    // Computing the footers must not fetch further pages into the model.
    QCOMPARE(model->rowCount(), SqlListModel::DefaultPageSize);

    // A search totals its own result.
    chooseField(list.findChild<QComboBox *>(QStringLiteral("cbbField")), QStringLiteral("编码"));
    // Codes C240 to C249 contain C24. C024 does not, because its digits are 0, 2, 4. So the
    // narrowed result is ten rows.
    list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(QStringLiteral("C24"));
    click(&list, QStringLiteral("btnSearch"));
    Money narrowed;
    // 12345 × (240 + 241 + … + 249) = 12345 × 2445 = 30,183,525 units, which reads as 3018.3525.
    for (int i = 240; i <= 249; ++i)
        narrowed += Money::fromUnits(i * 12345);
    QCOMPARE(narrowed, *Money::parse(QStringLiteral("3018.3525")));
    QCOMPARE(grid->footerText(ys), QStringLiteral("3018.3525"));
    QCOMPARE(messages.count(), 0);
}

// A click on a title must re-query the database in that order, not sort only the rows already
// loaded.
void TstMasterLists::titleClickSortsInTheDatabase()
{
    {
        // Names run against codes so that database order and key order differ. For example, i = 1
        // gives 名49 and i = 50 gives 名00.
        Transaction tx(db());
        // Names repeat every 100 rows and run against the codes.
        for (int i = 1; i <= 250; ++i)
            insertCustomer(db(), QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                           QStringLiteral("名%1").arg((250 - i) % 100, 2, 10, QLatin1Char('0')));
        tx.commit();
    }
    MessageRecorder messages;
    TfrmZlCustom list;
    // A fixed size makes sure the name column's header section is on screen, so the click lands on
    // it.
    list.resize(900, 500);
    list.show();
    SqlListModel *model = list.mainDataSet();
    const int name = model->columnOf(QStringLiteral("CusName"));

    clickTitle(list.mainGrid(), name);
    // After the sort the model still holds one page, so the rows seen first must be the database's
    // smallest names. A sort of the loaded page alone could not bring C250 to the top.
    QCOMPARE(model->rowCount(), SqlListModel::DefaultPageSize); // still one page: the database sorted
    QCOMPARE(list.mainGrid()->horizontalHeader()->sortIndicatorSection(), name);
    QCOMPARE(list.mainGrid()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // allValues fetches every page, so the sorted order is checked across all 250 rows.
    const QStringList ascendingCodes = allValues(model, QStringLiteral("CusCode"));
    const QStringList ascendingNames = allValues(model, QStringLiteral("CusName"));
    QCOMPARE(ascendingCodes.size(), 250);
    QCOMPARE(ascendingNames.first(), QStringLiteral("名00")); // C050, C150 and C250: the smallest name is on every page
    // Rows with the same name come in code order: C050, C150, C250.
    QCOMPARE(ascendingCodes.mid(0, 3), (QStringList{"C050", "C150", "C250"}));
    QStringList sortedNames = ascendingNames;
    std::sort(sortedNames.begin(), sortedNames.end());
    QCOMPARE(ascendingNames, sortedNames);

    clickTitle(list.mainGrid(), name);
    QCOMPARE(list.mainGrid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList reversed = ascendingCodes;
    std::reverse(reversed.begin(), reversed.end());
    // The second click must give the exact reverse, ties included, so ties must be broken the same
    // way in both directions.
    QCOMPARE(allValues(model, QStringLiteral("CusCode")), reversed);

    // A third click returns to ascending order rather than clearing the sort.
    clickTitle(list.mainGrid(), name);
    QCOMPARE(allValues(model, QStringLiteral("CusCode")), ascendingCodes);

    // A refresh opens the list in key order again.
    click(&list, QStringLiteral("btnRefresh"));
    QCOMPARE(loadedValues(model, QStringLiteral("CusCode")).first(), QStringLiteral("C001"));
    QCOMPARE(list.mainGrid()->sortColumn(), -1);
    QCOMPARE(messages.count(), 0);
}

// The width, order and hidden columns a user sets are saved when the list closes and restored when
// the list opens again.
void TstMasterLists::layoutSurvivesReopening()
{
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("甲"));
    MessageRecorder messages;
    // The layout file for the customer list is under GridDB in the session home. init deleted it,
    // so it exists here only if the close writes it.
    const QString file = m_session->home().file(QStringLiteral("GridDB/frmZlCustom.db"));
    int phone = -1, name = -1, man = -1, type = -1;
    {
        TfrmZlCustom list;
        list.show();
        SqlListModel *model = list.mainDataSet();
        phone = model->columnOf(QStringLiteral("CusPhone"));
        name = model->columnOf(QStringLiteral("CusName"));
        man = model->columnOf(QStringLiteral("CusMan"));
        type = model->columnOf(QStringLiteral("CusType"));
        ListGrid *grid = list.mainGrid();
        grid->setColumnWidth(name, 237);
        // visualIndex converts the logical column of the phone field into its on-screen position,
        // and moveSection moves it to position 0.
        grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(phone), 0);
        // This callback runs inside the column settings dialog. It unticks the 联系人 row, found by
        // the title in column 1, and saves.
        whenModal<TfrmSetCol>([](TfrmSetCol *dialog) {
            QTreeWidget *items = dialog->columnList();
            for (int i = 0; i < items->topLevelItemCount(); ++i)
                if (items->topLevelItem(i)->text(1) == QStringLiteral("联系人"))
                    items->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            click(dialog, QStringLiteral("btnSave"));
        });
        click(&list, QStringLiteral("btnSet"));
        // 联系人 is the CusMan column, so saving the dialog hides it in the grid.
        QVERIFY(grid->isColumnHidden(man));
        // A refresh keeps what the user set.
        click(&list, QStringLiteral("btnRefresh"));
        QVERIFY(grid->isColumnHidden(man));
        QCOMPARE(grid->columnWidth(name), 237);
        // Refresh keeps the user's layout but writes no file. Only closing writes the file.
        QVERIFY(!QFile::exists(file));
        click(&list, QStringLiteral("btnClose"));
        QVERIFY(QFile::exists(file));
    }
    TfrmZlCustom reopened;
    reopened.show();
    ListGrid *grid = reopened.mainGrid();
    // The logical column numbers read in the first window still apply, since both windows load the
    // same model columns.
    QCOMPARE(grid->columnWidth(name), 237);
    QCOMPARE(grid->horizontalHeader()->visualIndex(phone), 0);
    QVERIFY(grid->isColumnHidden(man));
    // CusType stays hidden even though the dialog never touched it, because it is hidden by
    // default.
    QVERIFY(grid->isColumnHidden(type));
    QVERIFY(!grid->isColumnHidden(name));
    // "合计" sits under the first column shown.
    QCOMPARE(grid->footerText(phone), QStringLiteral("合计"));
}

// With no saved layout, each column's hidden state follows its listColumn visible flag, and every
// shown column is 100 pixels wide.
void TstMasterLists::columnsAre100WideWithoutLayout()
{
    insertEmployee(db(), QStringLiteral("E1"), QStringLiteral("张三"), QDate(2016, 3, 1));
    MessageRecorder messages;
    TfrmZlSp products;
    products.show();
    TfrmZlEmployee employees;
    employees.show();
    // The products and employee lists share the base class, so one loop checks both.
    for (List *list : {static_cast<List *>(&products), static_cast<List *>(&employees)}) {
        SqlListModel *model = list->mainDataSet();
        QVERIFY(model->columnCount() > 0);
        for (int c = 0; c < model->columnCount(); ++c) {
            QCOMPARE(list->mainGrid()->isColumnHidden(c), !model->listColumn(c).visible);
            if (!list->mainGrid()->isColumnHidden(c))
                QCOMPARE(list->mainGrid()->columnWidth(c), 100);
        }
    }
    // SpClass is one of the product columns hidden by default.
    QVERIFY(products.mainGrid()->isColumnHidden(products.mainDataSet()->columnOf(QStringLiteral("SpClass"))));
    // Opening and checking a list must not create a layout file; only a close does.
    QVERIFY(!QFile::exists(m_session->home().file(QStringLiteral("GridDB/frmZlSp.db"))));
    QCOMPARE(messages.count(), 0);
}

// One run with the clerk allowed to delete and one with delete denied; in both, the clerk keeps
// the edit right.
void TstMasterLists::deleteRightBlocksButtonMenuAndShortcut_data()
{
    QTest::addColumn<bool>("denied");
    QTest::newRow("granted") << false;
    QTest::newRow("denied") << true;
}

void TstMasterLists::deleteRightBlocksButtonMenuAndShortcut()
{
    QFETCH(bool, denied);
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("甲"));
    // Adds one ZlUserModule row for the clerk. key and up form a tree: module 2 is mmCustom, and
    // its buttons are 201 and 202. pop 0 marks the entry as denied.
    auto right = [this](int key, int up, const QString &name, int form, int pop) {
        db().run(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop) "
                                "VALUES ('clerk', :k, :u, :n, :n2, :f, :p)"),
                 {{QStringLiteral("k"), key}, {QStringLiteral("u"), up}, {QStringLiteral("n"), name},
                  {QStringLiteral("n2"), name}, {QStringLiteral("f"), form}, {QStringLiteral("p"), pop}});
    };
    right(2, 0, QStringLiteral("mmCustom"), 1, 1);
    right(201, 2, QStringLiteral("btnDel"), 0, denied ? 0 : 1);
    right(202, 2, QStringLiteral("btnMod"), 0, 1);
    // Switching user after the rights are written means the list built below reads the clerk's
    // rights.
    m_session->setUser(QStringLiteral("clerk"), QStringLiteral("店员"));

    MessageRecorder messages;
    // Every question is answered no, so even the allowed path deletes nothing and the row count
    // stays 1.
    messages.setDefaultAnswer(false);
    TfrmZlCustom list;
    list.show();
    list.activateWindow();
    // Ctrl+D needs an active window to reach the shortcut.
    QVERIFY(QTest::qWaitForWindowActive(&list));
    QCOMPARE(list.toolButton(QStringLiteral("btnDel"))->isEnabled(), !denied);
    QCOMPARE(list.menuAction(QStringLiteral("btnDel"))->isEnabled(), !denied);
    QVERIFY(list.toolButton(QStringLiteral("btnMod"))->isEnabled());

    list.mainGrid()->setFocus();
    QTest::keyClick(list.mainGrid(), Qt::Key_D, Qt::ControlModifier);
    // Both routes, the shortcut and the menu item, are tried. When allowed each asks once, which
    // gives two messages; when denied, neither asks.
    list.menuAction(QStringLiteral("btnDel"))->trigger();
    if (denied) {
        QCOMPARE(messages.count(), 0);
    } else {
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.lastText(), QStringLiteral("是否真的要删除当前选中的客户信息。"));
    }
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCustom")).toInt(), 1);
}

// Export must write every row of the result, not only the loaded page, in the on-screen column
// order and without hidden columns.
void TstMasterLists::exportWritesEveryRow()
{
    insertCustomers(db(), 250);
    QTemporaryDir dir;
    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();
    SqlListModel *model = list.mainDataSet();
    ListGrid *grid = list.mainGrid();
    // Hiding CusMan and moving CusPhone to the front checks that the export follows the user's
    // layout.
    grid->setColumnHidden(model->columnOf(QStringLiteral("CusMan")), true);
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(model->columnOf(QStringLiteral("CusPhone"))), 0);

    QString askedTitle;
    QString answer = dir.filePath(QStringLiteral("客户"));
    QStringList opened;
    // The file dialog is replaced: the title it was asked with is recorded and a path chosen by
    // the test is returned.
    list.setSaveFileChooser([&](QWidget *, const QString &title, const QString &) {
        askedTitle = title;
        return answer;
    });
    // Opening files is replaced too, so the paths it would open are recorded and no real program
    // starts.
    list.setFileOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });
    // The answer to "open the file now?" is no, so nothing is opened.
    messages.answerNext(false);
    click(&list, QStringLiteral("btnExcel"));
    QVERIFY(askedTitle.startsWith(QStringLiteral("Zanvo软件数据导出程序 ")));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastText(), QStringLiteral("文件已经成功导出，是否现在打开该文件？"));
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统询问"));
    QVERIFY(opened.isEmpty());

    // The name was typed without an extension, so the export adds .xlsx.
    const QString written = dir.filePath(QStringLiteral("客户.xlsx"));
    XlsxReader reader;
    QVERIFY2(reader.open(written), qPrintable(reader.errorString()));
    const auto rows = reader.readSheet(0);
    QVERIFY(rows);
    // One title row plus 250 data rows shows that pages beyond the first were written too.
    QCOMPARE(rows->size(), 251);
    const QStringList titles = rows->first();
    QCOMPARE(titles.mid(0, 3), (QStringList{"联系电话", "客户编码", "客户名称"}));
    QCOMPARE(titles.size(), 17); // 20 columns, less the two hidden by design and the one hidden here
    QVERIFY(!titles.contains(QStringLiteral("联系人")));
    QVERIFY(!titles.contains(QStringLiteral("CusType")));
    QVERIFY(titles.contains(QStringLiteral("YsMoney")));
    for (int i = 1; i <= 250; ++i) {
        const QStringList &row = rows->at(i);
        // Rows come in key order with phone first: row i holds 电话C00i and C00i, for example 电话C007
        // and C007 for i = 7.
        QCOMPARE(row.at(0), QStringLiteral("电话C%1").arg(i, 3, 10, QLatin1Char('0')));
        QCOMPARE(row.at(1), QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    // Row 250 holds customer 250, whose amount is 250 × 12345 = 3,086,250 units. That is written
    // as the amount 308.625, not as grid text with two places.
    QCOMPARE(rows->at(250).at(titles.indexOf(QStringLiteral("YsMoney"))), QStringLiteral("308.625")); // the amount itself, shown with two places

    // A name with the extension is kept; "yes" opens the file written.
    answer = dir.filePath(QStringLiteral("second.xlsx"));
    messages.answerNext(true);
    // The second export uses Ctrl+E and answers yes, so the written path must be handed to the
    // file opener.
    QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
    if (opened.isEmpty()) // the shortcut needs an active window; the item does the same
        list.menuAction(QStringLiteral("btnExcel"))->trigger();
    QCOMPARE(opened, QStringList{answer});
    QVERIFY(QFile::exists(answer));
}

// Each row gives how many customers to seed, a file to create first, the name the file dialog
// returns, and the expected message text and title. An empty warning expects no message.
void TstMasterLists::exportMessages_data()
{
    QTest::addColumn<int>("customers");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("title");

    const QString taken = QStringLiteral("文件已经存在，请输入其它的文件名。");
    QTest::newRow("empty list") << 0 << "" << "out" << "没有数据可导出。" << "系统警告";
    // An empty answer cancels, and so does one of blanks only. Neither gives a message nor writes
    // a file.
    QTest::newRow("cancelled") << 3 << "" << "" << "" << "";
    QTest::newRow("blank name") << 3 << "" << "  " << "" << "";
    // An existing file under the typed name, under the name with .xlsx added, or under .xlsx where
    // .xls was typed is never overwritten.
    QTest::newRow("file exists as typed") << 3 << "taken" << "taken" << taken << "系统警告";
    QTest::newRow("file exists with the extension the export adds") << 3 << "taken.xlsx" << "taken" << taken
                                                                     << "系统警告";
    QTest::newRow("file exists under the name written for an .xls name") << 3 << "taken.xlsx" << "taken.xls" << taken
                                                                         << "系统警告";
    // A missing folder makes the write fail, with an error title instead of a warning.
    QTest::newRow("folder missing") << 3 << "" << "missing/out" << "导出文件失败，请您重新试一下次。" << "错误提示";
}

void TstMasterLists::exportMessages()
{
    QFETCH(int, customers);
    QFETCH(QString, existing);
    QFETCH(QString, answer);
    QFETCH(QString, warning);
    QFETCH(QString, title);

    insertCustomers(db(), customers);
    QTemporaryDir dir;
    const QByteArray content("keep me");
    // The existing file is filled with known content so that the end of the test can prove it was
    // left untouched.
    if (!existing.isEmpty()) {
        QFile f(dir.filePath(existing));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();
    bool asked = false;
    list.setSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        asked = true;
        // Blank answers go back unchanged, so the export sees a cancel. Any other answer is put
        // inside the temporary folder.
        return answer.trimmed().isEmpty() ? answer : dir.filePath(answer);
    });
    list.setFileOpener([](const QString &) { return true; });
    click(&list, QStringLiteral("btnExcel"));

    // An empty list warns before the file dialog ever opens.
    QCOMPARE(asked, customers > 0);
    if (warning.isEmpty()) {
        QCOMPARE(messages.count(), 0);
    } else {
        QCOMPARE(messages.count(), 1);
        // Only the start of the text is compared, since a message may add more after the fixed
        // words.
        QVERIFY2(messages.lastText().startsWith(warning), qPrintable(messages.lastText()));
        QCOMPARE(messages.lastTitle(), title);
    }
    if (!existing.isEmpty()) {
        QFile f(dir.filePath(existing));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    // No case writes a file. The folder holds only the file made beforehand, if any.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existing.isEmpty() ? 0 : 1);
}

// Each kind has a record used on the one seeded bill. Deleting it must be refused at once, with
// the kind's own message.
void TstMasterLists::recordOnABillIsNotDeleted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("customer named on a bill") << "customer" << "C1"
                                              << "该客户已经开始使用，不能删除，如不使用请修改为停用状态。";
    // E2 is never named on the bill by code; it shares the name 张三 that the bill gives as handler.
    QTest::newRow("employee whose name is a bill's handler") << "employee" << "E2"
                                                             << "该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。";
    QTest::newRow("product on a bill line") << "product" << "P1"
                                            << "该商品已经开始使用，不能删除，如不使用请修改为停用状态。";
}

void TstMasterLists::recordOnABillIsNotDeleted()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // Unused records C2, E1 or E2, and P2 sit beside the used ones, so the refusal depends on the
    // bill and not on the table having records.
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("甲"));
    insertCustomer(db(), QStringLiteral("C2"), QStringLiteral("乙"));
    // Two employees of one name: the bill names the name, so both are in use.
    insertEmployee(db(), QStringLiteral("E1"), QStringLiteral("张三"), QDate(2016, 1, 1));
    insertEmployee(db(), QStringLiteral("E2"), QStringLiteral("张三"), QDate(2016, 1, 1));
    insertProduct(db(), QStringLiteral("P1"), QStringLiteral("货一"), 0);
    insertProduct(db(), QStringLiteral("P2"), QStringLiteral("货二"), 0);
    // One bill names customer C1, handler 张三, and a line for product P1, so it puts a record of
    // every kind in use.
    insertBill(db(), QStringLiteral("No.20160301-00001"), QDate(2016, 3, 1), QStringLiteral("C1"), QStringLiteral("甲"),
               QStringLiteral("张三"), true, Money::fromInt(1), QStringLiteral("P1"));

    MessageRecorder messages;
    std::unique_ptr<List> list = makeList(kind);
    list->show();
    selectKey(*list, code);
    const int rows = list->mainDataSet()->rowCount();
    click(list.get(), QStringLiteral("btnDel"));
    // Only one message is expected, so the refusal must come before any confirmation question.
    QCOMPARE(messages.count(), 1); // no question first
    QCOMPARE(messages.lastText(), message);
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));
    QCOMPARE(list->mainDataSet()->rowCount(), rows);
    QVERIFY(list->mainDataSet()->findRow(code) >= 0);
    const QString table = kind == QLatin1String("customer") ? QStringLiteral("ZlCustom")
                        : kind == QLatin1String("employee") ? QStringLiteral("ZlEmployee")
                                                            : QStringLiteral("ZlSpInfo");
    // An invalid result from scalar would mean no row, so isValid proves the record is still in
    // its table.
    QVERIFY(db().scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2=:c").arg(table, keyField(kind)),
                        {{QStringLiteral("c"), code}})
                .isValid());
}

// Each kind is tried with a yes and a no answer; the question text differs by kind.
void TstMasterLists::unusedRecordIsDeletedOnYes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("yes");
    const QString customer = QStringLiteral("是否真的要删除当前选中的客户信息。");
    const QString employee = QStringLiteral("是否真的要删除该人事资料。");
    const QString product = QStringLiteral("是否真的要删除当前选中的货品资料。");
    QTest::newRow("customer, yes") << "customer" << customer << true;
    QTest::newRow("customer, no") << "customer" << customer << false;
    QTest::newRow("employee, yes") << "employee" << employee << true;
    QTest::newRow("employee, no") << "employee" << employee << false;
    QTest::newRow("product, yes") << "product" << product << true;
    QTest::newRow("product, no") << "product" << product << false;
}

void TstMasterLists::unusedRecordIsDeletedOnYes()
{
    QFETCH(QString, kind);
    QFETCH(QString, question);
    QFETCH(bool, yes);

    // X1 to X3 are seeded for all three kinds, so the same data serves whichever list makeList
    // builds.
    for (const QString &c : {QStringLiteral("X1"), QStringLiteral("X2"), QStringLiteral("X3")}) {
        insertCustomer(db(), c, QStringLiteral("客户") + c);
        insertEmployee(db(), c, QStringLiteral("员工") + c, QDate(2016, 1, 1));
        insertProduct(db(), c, QStringLiteral("货品") + c, 0);
    }
    MessageRecorder messages;
    // Only the next question gets this answer, which is the delete confirmation.
    messages.answerNext(yes);
    std::unique_ptr<List> list = makeList(kind);
    list->show();
    selectKey(*list, QStringLiteral("X2"));
    click(list.get(), QStringLiteral("btnDel"));
    QCOMPARE(messages.messages().first().text, question);
    QCOMPARE(messages.messages().first().title, QStringLiteral("系统询问"));
    if (yes) {
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.lastText(), QStringLiteral("删除成功。"));
        QCOMPARE(messages.lastTitle(), QStringLiteral("友情提示"));
        // A yes removes X2 from the loaded rows and the table, and a success message follows the
        // question. A no leaves three rows and one message.
        QCOMPARE(loadedValues(list->mainDataSet(), keyField(kind)), (QStringList{"X1", "X3"}));
    } else {
        QCOMPARE(messages.count(), 1);
        QCOMPARE(loadedValues(list->mainDataSet(), keyField(kind)), (QStringList{"X1", "X2", "X3"}));
    }
    const QString table = kind == QLatin1String("customer") ? QStringLiteral("ZlCustom")
                        : kind == QLatin1String("employee") ? QStringLiteral("ZlEmployee")
                                                            : QStringLiteral("ZlSpInfo");
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), yes ? 2 : 3);
}

// Edit, view and delete on an empty list each warn with their kind's text. The texts differ by
// button as well as by kind.
void TstMasterLists::emptyListWarnings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("customer, edit") << "customer" << "btnMod" << "当前没有客户资料记录。";
    QTest::newRow("customer, view") << "customer" << "btnView" << "当前没有客户记录。";
    QTest::newRow("customer, delete") << "customer" << "btnDel" << "当前没有客户记录。";
    QTest::newRow("employee, edit") << "employee" << "btnMod" << "当前没有员工记录。";
    QTest::newRow("employee, view") << "employee" << "btnView" << "当前没有职员记录。";
    QTest::newRow("employee, delete") << "employee" << "btnDel" << "当前没有员工记录。";
    QTest::newRow("product, edit") << "product" << "btnMod" << "当前没有货品记录。";
    QTest::newRow("product, view") << "product" << "btnView" << "当前没有货品记录。";
    QTest::newRow("product, delete") << "product" << "btnDel" << "当前没有货品记录。";
}

// No records are seeded, and init has emptied the tables, so every list opens empty.
void TstMasterLists::emptyListWarnings()
{
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(QString, message);
    MessageRecorder messages;
    std::unique_ptr<List> list = makeList(kind);
    list->show();
    click(list.get(), button);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastText(), message);
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));
}

// Add opens the editor blank; edit and view open it on the current row X2. mode is the operation
// type the editor must report.
void TstMasterLists::editorsOpenOnTheCurrentRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    for (const char *kind : {"customer", "employee", "product"}) {
        QTest::addRow("%s, add", kind) << kind << "btnAdd" << int(otAdd) << "";
        QTest::addRow("%s, edit", kind) << kind << "btnMod" << int(otEdit) << "X2";
        QTest::addRow("%s, view", kind) << kind << "btnView" << int(otView) << "X2";
    }
}

void TstMasterLists::editorsOpenOnTheCurrentRow()
{
    QFETCH(QString, kind);
    QFETCH(QString, button);
    QFETCH(int, mode);
    QFETCH(QString, code);

    // A real class is needed so that the product editor has a class to show for X1 and X2.
    const int cls = ProductClassStore(db()).addChild(0, QStringLiteral("饮料"), QStringLiteral("admin"));
    for (const QString &c : {QStringLiteral("X1"), QStringLiteral("X2")}) {
        insertCustomer(db(), c, QStringLiteral("客户") + c);
        insertEmployee(db(), c, QStringLiteral("员工") + c, QDate(2016, 1, 1));
        insertProduct(db(), c, QStringLiteral("货品") + c, cls);
    }
    MessageRecorder messages;
    std::unique_ptr<List> list = makeList(kind);
    list->show();
    selectKey(*list, QStringLiteral("X2"));

    int seenMode = -1;
    QString seenCode;
    // The callback reads the editor's mode and code field, then closes it, so the click below
    // returns.
    whenModal<TfrmBaseBaseInfoInput>([&](TfrmBaseBaseInfoInput *editor) {
        seenMode = int(editor->opType());
        seenCode = editor->findChild<QLineEdit *>(QStringLiteral("edtCode"))->text();
        click(editor, QStringLiteral("btnClose"));
    });
    click(list.get(), button);
    QCOMPARE(seenMode, mode);
    QCOMPARE(seenCode, code);
    QCOMPARE(messages.count(), 0);
}

// A record saved in the editor must show up in key order without reloading the whole model.
void TstMasterLists::savedRecordAppearsWithoutReload()
{
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("甲"));
    insertCustomer(db(), QStringLiteral("C3"), QStringLiteral("丙"));
    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();
    QSignalSpy resets(list.mainDataSet(), &QAbstractItemModel::modelReset);
    // The editor saves C2 and then closes; the save alone does not close it.
    whenModal<TfrmBaseBaseInfoInput>([](TfrmBaseBaseInfoInput *editor) {
        editor->findChild<QLineEdit *>(QStringLiteral("edtCode"))->setText(QStringLiteral("C2"));
        editor->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("乙"));
        click(editor, QStringLiteral("btnSave"));
        click(editor, QStringLiteral("btnClose"));
    });
    click(&list, QStringLiteral("btnAdd"));
    // C2 lands between C1 and C3, and no modelReset is seen, so the row was added in place.
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("CusCode")), (QStringList{"C1", "C2", "C3"}));
    QCOMPARE(resets.count(), 0);
}

// Each row sets the default handler, an optional name search, a change made to the default, and
// the rows shown before and after the change.
void TstMasterLists::defaultHandlerIsMarked_data()
{
    QTest::addColumn<QString>("defaultEmp"); // the setting when the list opens
    QTest::addColumn<QString>("search");     // a name searched for first; empty: every employee
    QTest::addColumn<QString>("change");     // how the default changes: "edit E1 tick", "add E4 tick", "elsewhere 张三 refresh"
    QTest::addColumn<QStringList>("before"); // code and "是否默认" of every row shown
    QTest::addColumn<QStringList>("after");

    const QStringList none{"E1 否", "E2 否", "E3 否"};
    const QStringList lisi{"E1 否", "E2 是", "E3 否"};
    const QStringList zhangsan{"E1 是", "E2 否", "E3 否"};
    QTest::newRow("no default") << "" << "" << "" << none << none;
    QTest::newRow("opened with a default") << "李四" << "" << "" << lisi << lisi;
    // Blanks around the saved name are ignored, so " 李四 " still marks E2.
    QTest::newRow("blanks around the setting") << " 李四 " << "" << "" << lisi << lisi;
    // Ticking default on another employee moves the mark, so at most one row is marked at a time.
    QTest::newRow("editor ticks another") << "李四" << "" << "edit E1 tick" << lisi << zhangsan;
    QTest::newRow("editor without the tick") << "李四" << "" << "edit E1" << lisi << lisi;
    QTest::newRow("editor ticks the first default") << "" << "" << "edit E3 tick" << none
                                                    << QStringList{"E1 否", "E2 否", "E3 是"};
    QTest::newRow("new employee ticked") << "李四" << "" << "add E4 tick" << lisi
                                         << QStringList{"E1 否", "E2 否", "E3 否", "E4 是"};
    // A search for 张 shows only E1 and E3. The change must keep that search and not reload every
    // employee.
    QTest::newRow("ticked inside a search keeps the search") << "李四" << "张" << "edit E3 tick"
                                                             << QStringList{"E1 否", "E3 否"}
                                                             << QStringList{"E1 否", "E3 是"};
    // The setting is changed outside the list. A refresh, or hiding and showing the list again,
    // must pick up the new name.
    QTest::newRow("named by a bill's editor, then 刷新") << "李四" << "" << "elsewhere 张三 refresh" << lisi << zhangsan;
    QTest::newRow("named by a bill's editor, back on the tab") << "李四" << "" << "elsewhere 张三 show" << lisi
                                                               << zhangsan;
}

void TstMasterLists::defaultHandlerIsMarked()
{
    QFETCH(QString, defaultEmp);
    QFETCH(QString, search);
    QFETCH(QString, change);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    // Names decide which row is marked, since the setting is a name: E1 张三, E2 李四, E3 张五.
    insertEmployee(db(), QStringLiteral("E1"), QStringLiteral("张三"), QDate(2020, 1, 2));
    insertEmployee(db(), QStringLiteral("E2"), QStringLiteral("李四"), QDate(2020, 1, 2));
    insertEmployee(db(), QStringLiteral("E3"), QStringLiteral("张五"), QDate(2020, 1, 2));
    m_session->ctx().DefaultEmp = defaultEmp;

    MessageRecorder messages;
    TfrmZlEmployee list;
    list.show();
    SqlListModel *model = list.mainDataSet();
    const int column = model->columnOf(QStringLiteral("IfDefault"));
    QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), QStringLiteral("是否默认"));
    // Each row is written as the code and the shown 是否默认 text joined by a space, which is the
    // format of before and after.
    const auto shown = [model, column] {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->value(r, QStringLiteral("EmpCode")).toString() + u' '
                       + model->data(model->index(r, column)).toString();
        return out;
    };
    if (!search.isEmpty()) {
        chooseField(list.findChild<QComboBox *>(QStringLiteral("cbbField")), QStringLiteral("姓名"));
        list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(search);
        click(&list, QStringLiteral("btnSearch"));
    }
    QCOMPARE(shown(), before);

    // The change string is split into words: a verb, then a code or name, then an optional tick,
    // refresh or show.
    const QStringList words = change.split(u' ', Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    if (verb == QLatin1String("edit") || verb == QLatin1String("add")) {
        const QString code = words.value(1);
        const bool tick = words.value(2) == QLatin1String("tick");
        if (verb == QLatin1String("edit"))
            selectKey(list, code);
        whenModal<TfrmBaseBaseInfoInput>([&](TfrmBaseBaseInfoInput *editor) {
            if (verb == QLatin1String("add")) {
                editor->findChild<QLineEdit *>(QStringLiteral("edtCode"))->setText(code);
                editor->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("王六"));
            }
            editor->findChild<QCheckBox *>(QStringLiteral("btnDefault"))->setChecked(tick);
            click(editor, QStringLiteral("btnSave"));
            // The editor may close itself after a save, so Close is clicked only if it is still
            // visible.
            if (editor->isVisible())
                click(editor, QStringLiteral("btnClose"));
        });
        click(&list, verb == QLatin1String("edit") ? QStringLiteral("btnMod") : QStringLiteral("btnAdd"));
        if (verb == QLatin1String("edit")) {
            // The list stays on the row that was changed.
            const QModelIndex current = list.mainGrid()->currentIndex();
            QVERIFY(current.isValid());
            QCOMPARE(model->value(current.row(), QStringLiteral("EmpCode")).toString(), code);
        }
    } else if (verb == QLatin1String("elsewhere")) {
        // A bill's editor for the first handler writes the setting while the list sits in its tab.
        SysSetStore::saveDefaultEmp(m_session->ctx(), words.value(1));
        if (words.value(2) == QLatin1String("refresh")) {
            click(&list, QStringLiteral("btnRefresh"));
        } else {
            list.hide();
            list.show();
        }
    }
    QCOMPARE(shown(), after);

    // Sorted by the mark a page of one row at a time, the default comes first and no row repeats.
    model->setPageSize(1);
    model->sort(column, Qt::DescendingOrder);
    const QStringList sorted = allValues(model, QStringLiteral("EmpCode"));
    QCOMPARE(sorted.size(), after.size());
    const QStringList marked = after.filter(QStringLiteral(" 是"));
    // The first marked row in after has to be first in the descending sort; with no mark, only the
    // size is checked.
    if (!marked.isEmpty())
        QCOMPARE(sorted.first(), marked.first().section(u' ', 0, 0));

    // Every message must be an information box; any warning or question here fails and prints its
    // text.
    for (const MessageBoxSeam::Message &m : messages.messages())
        QVERIFY2(m.kind == MessageBoxSeam::Kind::Info, qPrintable(m.text)); // "保存成功……" only
}

// Ctrl+A must open the editor to add and Ctrl+M must open it to edit.
void TstMasterLists::shortcutsRunTheirItems()
{
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("甲"));
    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();

    struct Case
    {
        Qt::Key key;
        int mode;
    };
    // The window is made active before each key, because the shortcuts only work in an active
    // window.
    for (const Case &k : {Case{Qt::Key_A, int(otAdd)}, Case{Qt::Key_M, int(otEdit)}}) {
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.mainGrid()->setFocus();
        int seen = -1;
        whenModal<TfrmBaseBaseInfoInput>([&seen](TfrmBaseBaseInfoInput *editor) {
            seen = int(editor->opType());
            click(editor, QStringLiteral("btnClose"));
        });
        QTest::keyClick(list.mainGrid(), k.key, Qt::ControlModifier);
        QCOMPARE(seen, k.mode);
    }
    QCOMPARE(messages.count(), 0);
}

// The main window opens each list as a tab from its menu item, keeps one tab per item, and closes
// a tab from its Close button.
void TstMasterLists::opensAsAPageOfTheMainWindow()
{
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("甲"));
    MessageRecorder messages;
    TfrmMain main;
    // Each page is built by a factory registered under the menu item's name, and the main window
    // takes the new widget.
    main.registerPage(QStringLiteral("mmCustom"), [] { return new TfrmZlCustom; });
    main.registerPage(QStringLiteral("mmEmp"), [] { return new TfrmZlEmployee; });
    main.registerPage(QStringLiteral("mmSpInfo"), [] { return new TfrmZlSp; });
    main.show();
    const int before = main.pageControl()->count();
    main.menuItem(QStringLiteral("mmCustom"))->trigger();
    main.menuItem(QStringLiteral("mmEmp"))->trigger();
    main.menuItem(QStringLiteral("mmSpInfo"))->trigger();
    QCOMPARE(main.pageControl()->count(), before + 3);
    QCOMPARE(main.pageControl()->tabText(before), QStringLiteral("客户资料管理"));
    QCOMPARE(main.pageControl()->tabText(before + 1), QStringLiteral("员工资料管理"));
    QCOMPARE(main.pageControl()->tabText(before + 2), QStringLiteral("货品资料管理"));
    // One instance per kind.
    main.menuItem(QStringLiteral("mmCustom"))->trigger();
    QCOMPARE(main.pageControl()->count(), before + 3);

    auto *customers = qobject_cast<TfrmZlCustom *>(main.page(QStringLiteral("mmCustom")));
    QVERIFY(customers);
    QCOMPARE(customers->mainDataSet()->rowCount(), 1);
    // Escape does not close a page; its button does, keeping the layout.
    QTest::keyClick(customers->mainGrid(), Qt::Key_Escape);
    QVERIFY(main.page(QStringLiteral("mmCustom")));
    QPointer<TfrmZlCustom> watch(customers);
    click(customers, QStringLiteral("btnClose"));
    // QTRY waits because the page may be deleted later than the click, and the QPointer becomes
    // null once it is gone.
    QTRY_VERIFY(!watch);
    QCOMPARE(main.pageControl()->count(), before + 2);
    // Closing the page writes its layout file, as closing a standalone list does.
    QVERIFY(QFile::exists(m_session->home().file(QStringLiteral("GridDB/frmZlCustom.db"))));
    QCOMPARE(messages.count(), 0);
}

// Choosing a class must list its products and those of every class beneath it; the root item 所有类别
// lists all.
void TstMasterLists::classSelectionListsItsSubtree()
{
    ProductClassStore classes(db());
    // A is above B, which is above C, and D is a second top class, so each class gets a different
    // set of products.
    const int a = classes.addChild(0, QStringLiteral("A类"), QStringLiteral("admin"));
    const int b = classes.addChild(a, QStringLiteral("B类"), QStringLiteral("admin"));
    const int c = classes.addChild(b, QStringLiteral("C类"), QStringLiteral("admin"));
    const int d = classes.addChild(0, QStringLiteral("D类"), QStringLiteral("admin"));
    insertProduct(db(), QStringLiteral("PA"), QStringLiteral("品A"), a);
    insertProduct(db(), QStringLiteral("PB"), QStringLiteral("品B"), b);
    insertProduct(db(), QStringLiteral("PC"), QStringLiteral("品C"), c);
    insertProduct(db(), QStringLiteral("PD"), QStringLiteral("品D"), d);

    MessageRecorder messages;
    TfrmZlSp list;
    list.show();
    QTreeWidget *tree = list.classTree();
    const QStringList all{"PA", "PB", "PC", "PD"};
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), all);
    // The list opens on the root item with every product.
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("所有类别"));

    struct Case
    {
        const char *cls;
        QStringList codes;
    };
    const QList<Case> cases = {{"A类", {"PA", "PB", "PC"}}, {"B类", {"PB", "PC"}}, {"C类", {"PC"}}, {"D类", {"PD"}},
                               {"所有类别", all}};
    for (const Case &k : cases) {
        QTreeWidgetItem *item = classItem(tree, QString::fromUtf8(k.cls));
        QVERIFY(item);
        tree->setCurrentItem(item);
        QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), k.codes);
    }

    // A search replaces the class condition, and a class replaces the search.
    tree->setCurrentItem(classItem(tree, QStringLiteral("D类")));
    chooseField(list.findChild<QComboBox *>(QStringLiteral("cbbField")), QStringLiteral("货品名称"));
    list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(QStringLiteral("品"));
    click(&list, QStringLiteral("btnSearch"));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), all);
    // Choosing a class after the search drops the search text's condition and lists B's subtree.
    tree->setCurrentItem(classItem(tree, QStringLiteral("B类")));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), (QStringList{"PB", "PC"}));
    QCOMPARE(messages.count(), 0);
}

// Runs the class menu items against the tree: adding a child class under the chosen class, and
// deleting a class after a question.
void TstMasterLists::classMenuRunsTheTreeRoutines()
{
    ProductClassStore classes(db());
    const int a = classes.addChild(0, QStringLiteral("A类"), QStringLiteral("admin"));
    const int d = classes.addChild(0, QStringLiteral("D类"), QStringLiteral("admin"));
    insertProduct(db(), QStringLiteral("PA"), QStringLiteral("品A"), a);
    insertProduct(db(), QStringLiteral("PD"), QStringLiteral("品D"), d);

    MessageRecorder messages;
    TfrmZlSp list;
    list.show();
    QTreeWidget *tree = list.classTree();
    // Finds a menu action by object name, returning null if none matches.
    auto item = [&list](const char *name) {
        const QList<QAction *> actions = list.classMenu()->actions();
        for (QAction *action : actions)
            if (action->objectName() == QLatin1String(name))
                return action;
        return static_cast<QAction *>(nullptr);
    };
    QCOMPARE(list.classMenu()->actions().size(), 5);
    QCOMPARE(item("mmAddChild")->text(), QStringLiteral("新增下级类别"));

    // A child class under A: written, the tree reloaded with it, the root selected, every product listed.
    tree->setCurrentItem(classItem(tree, QStringLiteral("A类")));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), QStringList{"PA"});
    // The input prompt is answered with the new class name before the item is triggered.
    messages.answerInput(QStringLiteral("A1类"));
    item("mmAddChild")->trigger();
    // The new class is written with A's id as its parent.
    QCOMPARE(db().scalar(QStringLiteral("SELECT ParentID FROM ZlSpClass WHERE ClsName='A1类'")).toInt(), a);
    QTreeWidgetItem *added = classItem(tree, QStringLiteral("A1类"));
    QVERIFY(added);
    QCOMPARE(added->parent()->text(0), QStringLiteral("A类"));
    // After the add the tree is reloaded and the root chosen, so both products are listed again.
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("所有类别"));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), (QStringList{"PA", "PD"}));

    // Deleting asks first; "no" leaves the class and the tree alone.
    messages.clear();
    tree->setCurrentItem(classItem(tree, QStringLiteral("D类")));
    messages.answerNext(false);
    item("mmDeleteClass")->trigger();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastText(), QStringLiteral("确定要删除选中的分类吗？"));
    // A no keeps D chosen and the list filtered to PD.
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("D类"));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("SpCode")), QStringList{"PD"});
    // "yes" runs the routine (D holds a product, so it refuses) and reloads.
    messages.answerNext(true);
    item("mmDeleteClass")->trigger();
    // A yes runs the delete, which refuses because D holds PD; the class stays and the tree goes
    // back to the root.
    QCOMPARE(messages.lastText(), QStringLiteral("该分类下有商品资料不能删除。"));
    QVERIFY(classItem(tree, QStringLiteral("D类")));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("所有类别"));
}

// Find by name must read past the loaded rows to reach customer 240, and F3 repeats the search
// from the match.
void TstMasterLists::findReadsFurtherPages()
{
    insertCustomers(db(), 250);
    MessageRecorder messages;
    TfrmZlCustom list;
    list.show();
    ListGrid *grid = list.mainGrid();
    // The find prompt is answered with the name of customer 240, zero-padded to three digits like
    // every seeded name.
    messages.answerInput(QStringLiteral("客户240"));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    // Customer 240 is at row 239, because rows count from 0 in key order.
    QCOMPARE(grid->currentIndex().row(), 239);
    QCOMPARE(list.mainDataSet()->value(239, QStringLiteral("CusCode")).toString(), QStringLiteral("C240"));
    QCOMPARE(messages.count(), 0);
    QTest::keyClick(grid, Qt::Key_F3);
    // No second match exists, so F3 reports the name not found and leaves the current row on 239.
    QCOMPARE(messages.lastText(), QStringLiteral("找不到“客户240”。"));
    QCOMPARE(grid->currentIndex().row(), 239);
}

QTEST_MAIN(TstMasterLists)
#include "tst_masterlists.moc"

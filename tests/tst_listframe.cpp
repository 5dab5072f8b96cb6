/*
 * Drives the list frames through Qt Test: a document list over the SXCH bill headers and a
 * master-data list over ZlCustom are shown against a shared test database, then clicked through
 * their buttons, list items and menu actions. The tests check the searches, grid rows, footers,
 * colours and messages that result. The session opened in initTestCase lasts until
 * cleanupTestCase, and init runs before each test function, so every test starts with empty tables
 * and no GridDB files for either form. DocList logs each search before running it, so tests can
 * count searches and compare them with the frame's own search state. MessageRecorder catches
 * message boxes, so tests can assert how many were shown and with what text and title.
 */
#include "app/helpers.h"
#include "data/busybanner.h"
#include "masterdata/listframe/basedataleftmanager.h"
#include "masterdata/listframe/baseinfoleftmanager.h"
#include "masterdata/listframe/listgrid.h"
#include "masterdata/listframe/setcol.h"
#include "messagerecorder.h"
#include "testsession.h"
#include "tst_listframe_support.h"

#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace ListTest;

namespace {

// Builds a grid column from a Latin-1 field name and a UTF-8 title; kind defaults to text, so only
// date, money and boolean columns pass it.
ListColumn column(const char *field, const char *title, ColumnKind kind = ColumnKind::Text)
{
    ListColumn c;
    c.field = QLatin1String(field);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    return c;
}

/** A document list over the bill headers that records every search it is asked for. */
class DocList : public TfrmBaseDataLeftManager
{
public:
    // The object name is the same as GridDB/frmTestDocs.db, the file init removes before each
    // test.
    DocList()
    {
        setObjectName(QStringLiteral("frmTestDocs"));
        setWindowTitle(QStringLiteral("测试单据管理"));
        setRightsKey(QStringLiteral("mmSXCH"));
        // BillCode is the only key field, and IsSH is kept as a column because
        // approvalFilterAndUnapprovedRows reads it per row.
        setDocumentQuery(ListQuery(QStringLiteral("SXCH"),
                                   {column("BillCode", "单据编号"), column("dDate", "日期", ColumnKind::Date),
                                    column("TheUnit", "客户名称"), column("BillMoney", "单据金额", ColumnKind::Money),
                                    column("IsSH", "审核", ColumnKind::Bool)},
                                   {QStringLiteral("BillCode")}));
        // The footer is named by column title, not field name; the footer checks read it under the
        // BillMoney column, e.g. bills of 1, 2 and 3 give "6.00".
        setFooterFields(QStringLiteral("单据金额"));
    }

    // The request is logged before delegating to OpenSearch, so a search is counted even when it
    // loads no rows; the tests compare these entries with searchObj().
    void SearchRecord(const QString &ABeginDate, const QString &AEndDate, const QString &AFieldName,
                      const QString &AFieldValue, bool ALike, TBillState ABs) override
    {
        calls << TSearchObj{ABeginDate, AEndDate, AFieldName, AFieldValue, ALike, ABs};
        OpenSearch(ABeginDate, AEndDate, AFieldName, AFieldValue, ALike, ABs);
    }
    // Only these two fields are offered in cbbField; documentFieldSearch chooses 客户名称 and expects
    // FFieldName TheUnit, the field paired with that title here.
    void FillComboBoxField() override
    {
        AddField(QStringLiteral("单据编号"), QStringLiteral("BillCode"));
        AddField(QStringLiteral("客户名称"), QStringLiteral("TheUnit"));
    }

    // Searches in call order; openingSearchesTheCurrentMonth expects none before show and exactly
    // one after.
    QList<TSearchObj> calls;
};

/** A master-data list over the customers' codes and names (or over a table that is not there). */
class CodeList : public TfrmBaseBaseInfoLeftManager
{
public:
    // The table is a parameter so waitIndicationAroundRefresh can point the query at NoSuchTable
    // and drive the failure path.
    explicit CodeList(const QString &table = QStringLiteral("ZlCustom"))
    {
        setObjectName(QStringLiteral("frmTestCodes"));
        setBaseQuery(ListQuery(table, {column("CusCode", "编码"), column("CusName", "名称")}, {QStringLiteral("CusCode")}));
    }
    void FillFieldList() override
    {
        AddField(QStringLiteral("编码"), QStringLiteral("CusCode"));
        AddField(QStringLiteral("名称"), QStringLiteral("CusName"));
    }
    // Counts calls so doubleClickViewsOnlyWhileViewButtonAllows can tell whether a double-click
    // reached ViewRecord.
    void ViewRecord() override { ++views; }
    int views = 0;
};

QDate today()
{
    return QDate::currentDate();
}

// Only a shown TfrmProcess counts, so a banner that still exists but is hidden reads as gone.
TfrmProcess *visibleBanner()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *banner = qobject_cast<TfrmProcess *>(w); banner && banner->isVisible())
            return banner;
    return nullptr;
}

}

// Registers TBillState with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(TBillState)

class TstListFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_session.reset(); }
    void init();

    void openingSearchesTheCurrentMonth();
    void periodItems_data();
    void periodItems();
    void approvalFilterAndUnapprovedRows();
    void documentFieldSearch_data();
    void documentFieldSearch();
    void menuItemsFollowTheirButtons();
    void toolButtonCaptionsFit();
    void doubleClickViewsOnlyWhileViewButtonAllows();
    void checkSXSKBill();
    void waitIndicationAroundRefresh_data();
    void waitIndicationAroundRefresh();
    void columnSettingsDialog_data();
    void columnSettingsDialog();
    void emptyListSaysSo();

private:
    // Valid only between initTestCase and cleanupTestCase, while m_session is set.
    const Database &db() { return m_session->db(); }
    std::unique_ptr<TestSession> m_session;
};

void TstListFrame::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
}

void TstListFrame::init()
{
    // Detail tables are emptied before the header tables they belong to, SXSK_2 before SXSK and
    // SXCH_2 before SXCH.
    for (const char *table : {"SXSK_2", "SXSK", "SXCH_2", "SXCH", "ZlCustom"})
        db().run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Removing the per-form files under GridDB keeps each test's grids independent of what earlier
    // tests did to them.
    QFile::remove(m_session->home().file(QStringLiteral("GridDB/frmTestDocs.db")));
    QFile::remove(m_session->home().file(QStringLiteral("GridDB/frmTestCodes.db")));
}

void TstListFrame::openingSearchesTheCurrentMonth()
{
    // No.A sits on the first day and No.B on the last day of this month, No.C on the day before
    // the first; the expected result proves both ends are inclusive and the previous month is
    // excluded.
    const QDate first(today().year(), today().month(), 1);
    insertBill(db(), QStringLiteral("No.A"), first, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(1));
    insertBill(db(), QStringLiteral("No.B"), LastDayOfMonth(today()), QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(2));
    insertBill(db(), QStringLiteral("No.C"), first.addDays(-1), QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(4));

    MessageRecorder messages;
    DocList list;
    QVERIFY(list.calls.isEmpty());
    list.show();
    // Showing the frame issues exactly one search, the current-month one checked next.
    QCOMPARE(list.calls.size(), 1);
    QCOMPARE(list.calls.first(), TSearchObj::currentMonth(today()));
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("BillCode")), (QStringList{"No.A", "No.B"}));

    // Returns the text only when exactly one item is selected, so none or several selected compare
    // as an empty string and fail.
    auto selected = [&list](const char *name) {
        const QList<QListWidgetItem *> items = list.findChild<QListWidget *>(QLatin1String(name))->selectedItems();
        return items.size() == 1 ? items.first()->text() : QString();
    };
    QCOMPARE(selected("lsbYear"), QStringLiteral("今年"));
    // The month item text is the month number followed by 月份, e.g. month 7 gives "7月份".
    QCOMPARE(selected("lsbMonth"), QString::number(today().month()) + QStringLiteral("月份"));
    QCOMPARE(messages.count(), 0);
}

void TstListFrame::periodItems_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");

    const int y = today().year();
    // Adds one 上一年 per year back or one 下一年 per year forward from the current year, so fixed-year
    // rows land on that year whatever today is; only one of the two loops ever runs, e.g. two
    // years after 2024, stepsTo(2024) is two 上一年 clicks.
    auto stepsTo = [y](int year) {
        QStringList steps;
        for (int i = y; i > year; --i)
            steps << QStringLiteral("上一年");
        for (int i = y; i < year; ++i)
            steps << QStringLiteral("下一年");
        return steps;
    };
    auto day = [](int year, int month, int d) { return dateText(QDate(year, month, d)); };

    QTest::newRow("今年") << QStringList{"今年"} << day(y, 1, 1) << day(y, 12, 31);
    QTest::newRow("前年") << QStringList{"前年"} << day(y - 2, 1, 1) << day(y - 2, 12, 31);
    QTest::newRow("去年 then 3月份 is March of last year")
        << QStringList{"去年", "3月份"} << day(y - 1, 3, 1) << day(y - 1, 3, 31);
    // The leap and common years together show February's end is computed, 29 in 2024 and 28 in
    // 2023.
    QTest::newRow("February of a leap year") << (stepsTo(2024) << "2月份") << day(2024, 2, 1) << day(2024, 2, 29);
    QTest::newRow("February of a common year") << (stepsTo(2023) << "2月份") << day(2023, 2, 1) << day(2023, 2, 28);
    // Each 下一年 moves one year and selects the whole year, so two from 2016 give all of 2018.
    QTest::newRow("下一年 twice from 2016") << (stepsTo(2016) << "下一年" << "下一年") << day(2018, 1, 1)
                                         << day(2018, 12, 31);
    QTest::newRow("下一年 twice from 2016, then 6月份")
        << (stepsTo(2016) << "下一年" << "下一年" << "6月份") << day(2018, 6, 1) << day(2018, 6, 30);
    QTest::newRow("上半年") << (stepsTo(2016) << "上半年") << day(2016, 1, 1) << day(2016, 6, 30);
    QTest::newRow("下半年 starts the day after 上半年 ends") << (stepsTo(2016) << "上半年" << "下半年")
                                                        << day(2016, 7, 1) << day(2016, 12, 31);
    // 全年 after 11月份 widens the range back to the full year rather than keeping November.
    QTest::newRow("全年 after a month") << (stepsTo(2016) << "11月份" << "全年") << day(2016, 1, 1)
                                      << day(2016, 12, 31);
    QTest::newRow("a month of April has 30 days") << (stepsTo(2016) << "4月份") << day(2016, 4, 1)
                                                << day(2016, 4, 30);
}

void TstListFrame::periodItems()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, begin);
    QFETCH(QString, end);

    MessageRecorder messages;
    DocList list;
    list.show();
    // The approval filter and the field filter stay as they were while the range changes.
    click(&list, QStringLiteral("btnNotSh"));
    // FBs is set to bsCancel here; the same check after the clicks proves that period changes
    // leave it alone.
    QCOMPARE(list.searchObj().FBs, TBillState::bsCancel);

    auto *years = list.findChild<QListWidget *>(QStringLiteral("lsbYear"));
    auto *months = list.findChild<QListWidget *>(QStringLiteral("lsbMonth"));
    for (const QString &item : clicks) {
        const qsizetype before = list.calls.size();
        // Items listed by SearchClause::yearItems are clicked in the year list and everything else
        // in the month list.
        clickItem(SearchClause::yearItems().contains(item) ? years : months, item);
        QCOMPARE(list.calls.size(), before + 1); // one search per click, with the whole state
        // Each click must issue the frame's complete current state, not only the changed dates.
        QCOMPARE(list.calls.last(), list.searchObj());
    }
    QCOMPARE(list.searchObj().FBeginDate, begin);
    QCOMPARE(list.searchObj().FEndDate, end);
    QCOMPARE(list.searchObj().FBs, TBillState::bsCancel);
    QCOMPARE(messages.count(), 0);
}

void TstListFrame::approvalFilterAndUnapprovedRows()
{
    // One approved bill and two unapproved ones, all dated this month, so the opening search loads
    // all three.
    const QDate day(today().year(), today().month(), 1);
    insertBill(db(), QStringLiteral("No.1"), day, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(1));
    insertBill(db(), QStringLiteral("No.2"), day, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), false, Money::fromInt(2));
    insertBill(db(), QStringLiteral("No.3"), day, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), false, Money::fromInt(3));

    MessageRecorder messages;
    DocList list;
    list.show();
    SqlListModel *model = list.mainDataSet();
    QCOMPARE(loadedValues(model, QStringLiteral("BillCode")), (QStringList{"No.1", "No.2", "No.3"}));
    // Unapproved rows are painted red, while approved rows carry no foreground at all, an invalid
    // variant rather than a black brush.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QVariant fg = model->index(r, 0).data(Qt::ForegroundRole);
        if (model->value(r, QStringLiteral("IsSH")).toBool())
            QVERIFY(!fg.isValid());
        else
            QCOMPARE(fg.value<QBrush>().color(), QColor(Qt::red));
    }
    QCOMPARE(list.mainGrid()->footerText(model->columnOf(QStringLiteral("BillMoney"))), QStringLiteral("6.00"));

    click(&list, QStringLiteral("btnNotSh"));
    QCOMPARE(loadedValues(model, QStringLiteral("BillCode")), (QStringList{"No.2", "No.3"}));
    // The footer is recomputed on each search: after btnNotSh only No.2 and No.3 remain, 2 + 3
    // giving "5.00".
    QCOMPARE(list.mainGrid()->footerText(model->columnOf(QStringLiteral("BillMoney"))), QStringLiteral("5.00"));
    click(&list, QStringLiteral("btnShed"));
    QCOMPARE(loadedValues(model, QStringLiteral("BillCode")), (QStringList{"No.1"}));
    click(&list, QStringLiteral("btnAll"));
    QCOMPARE(loadedValues(model, QStringLiteral("BillCode")), (QStringList{"No.1", "No.2", "No.3"}));

    // The radio buttons are the page's own children, so a list can add more to the same group.
    QWidget *page = list.findChild<QWidget *>(QStringLiteral("stLeft"));
    for (const char *name : {"btnShed", "btnNotSh", "btnAll"})
        QCOMPARE(list.findChild<QRadioButton *>(QLatin1String(name))->parentWidget(), page);
    // After the three clicks btnAll is the one left checked, so the buttons act as one exclusive
    // group.
    QVERIFY(list.findChild<QRadioButton *>(QStringLiteral("btnAll"))->isChecked());
    QCOMPARE(messages.count(), 0);
}

void TstListFrame::documentFieldSearch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("codes");

    // 甲 equals No.1's customer and is a substring of No.2's 甲乙, so the two modes differ by exactly
    // No.2.
    QTest::newRow("substring unless ticked") << "客户名称" << "甲" << false << QStringList{"No.1", "No.2"};
    QTest::newRow("exact when ticked") << "客户名称" << "甲" << true << QStringList{"No.1"};
    // An empty key drops the field filter, so all three bills come back.
    QTest::newRow("empty value: every document") << "客户名称" << "" << false << QStringList{"No.1", "No.2", "No.3"};
}

void TstListFrame::documentFieldSearch()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(QStringList, codes);

    const QDate day(today().year(), today().month(), 1);
    insertBill(db(), QStringLiteral("No.1"), day, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(1));
    insertBill(db(), QStringLiteral("No.2"), day, QStringLiteral("C2"), QStringLiteral("甲乙"), QStringLiteral("张三"), true, Money::fromInt(1));
    insertBill(db(), QStringLiteral("No.3"), day, QStringLiteral("C3"), QStringLiteral("丙"), QStringLiteral("张三"), true, Money::fromInt(1));

    MessageRecorder messages;
    DocList list;
    list.show();
    auto *combo = list.findChild<QComboBox *>(QStringLiteral("cbbField"));

    // Without a chosen field the search only asks for one.
    click(&list, QStringLiteral("btnSearch"));
    QCOMPARE(messages.lastText(), QStringLiteral("请选择查询字段。"));
    QCOMPARE(messages.lastTitle(), QStringLiteral("友情提示"));
    // Besides the prompt, the field combo's popup is opened for the user, and it is closed before
    // continuing.
    QVERIFY(combo->view()->isVisible());
    combo->hidePopup();
    // The single call is still the opening search; btnSearch without a field issued none.
    QCOMPARE(list.calls.size(), 1);

    chooseField(combo, field);
    // The key is padded with spaces, yet FFieldValue must equal the bare value, so the key is
    // trimmed before searching.
    list.findChild<QLineEdit *>(QStringLiteral("edtKey"))->setText(QStringLiteral("  ") + value + QStringLiteral(" "));
    // Ticking cbxLike means an exact match, so FLike is expected to be its inverse.
    list.findChild<QCheckBox *>(QStringLiteral("cbxLike"))->setChecked(exact);
    click(&list, QStringLiteral("btnSearch"));
    QCOMPARE(list.calls.size(), 2);
    QCOMPARE(list.searchObj().FFieldName, QStringLiteral("TheUnit"));
    QCOMPARE(list.searchObj().FFieldValue, value);
    QCOMPARE(list.searchObj().FLike, !exact);
    QCOMPARE(loadedValues(list.mainDataSet(), QStringLiteral("BillCode")), codes);
    // The single message is the earlier field prompt; a successful search shows none.
    QCOMPARE(messages.count(), 1);
}

void TstListFrame::toolButtonCaptionsFit()
{
    // Each caption is shown whole under its icon, never cut to an ellipsis.
    DocList docs;
    CodeList codes;
    // Both frame kinds are checked, since each builds its own ttBar.
    for (QWidget *list : {static_cast<QWidget *>(&docs), static_cast<QWidget *>(&codes)}) {
        list->show();
        const QList<QToolButton *> buttons = list->findChild<QWidget *>(QStringLiteral("ttBar"))->findChildren<QToolButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QToolButton *b : buttons) {
            QVERIFY2(!b->text().trimmed().isEmpty(), qPrintable(b->objectName()));
            // The caption must leave at least 8 pixels of the button's width, e.g. a 60-pixel
            // button fits captions up to 52 pixels wide.
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 8, qPrintable(b->text()));
        }
    }
}

void TstListFrame::menuItemsFollowTheirButtons()
{
    const QDate day(today().year(), today().month(), 1);
    // Three rows of each kind make first and last land on different rows, 0 and 2.
    for (int i = 1; i <= 3; ++i) {
        insertBill(db(), QStringLiteral("No.%1").arg(i), day, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(1));
        insertCustomer(db(), QStringLiteral("C%1").arg(i), QStringLiteral("客户%1").arg(i));
    }
    MessageRecorder messages;

    // Document lists: the navigation items act although their buttons are hidden.
    DocList docs;
    docs.show();
    // The document list hides btnLast yet keeps its menu item enabled and working.
    QVERIFY(docs.toolButton(QStringLiteral("btnLast"))->isHidden());
    QVERIFY(docs.menuAction(QStringLiteral("btnLast"))->isEnabled());
    docs.menuAction(QStringLiteral("btnLast"))->trigger();
    QCOMPARE(docs.mainGrid()->currentIndex().row(), 2);
    docs.menuAction(QStringLiteral("btnFirst"))->trigger();
    QCOMPARE(docs.mainGrid()->currentIndex().row(), 0);
    // A disabled button blocks its item, whatever disabled it.
    docs.toolButton(QStringLiteral("btnLast"))->setEnabled(false);
    QVERIFY(!docs.menuAction(QStringLiteral("btnLast"))->isEnabled());
    docs.menuAction(QStringLiteral("btnLast"))->trigger();
    // With the button disabled, triggering the item leaves the current row at 0.
    QCOMPARE(docs.mainGrid()->currentIndex().row(), 0);

    // Master-data lists: only while the button is enabled and shown.
    CodeList codes;
    codes.show();
    QCOMPARE(codes.mainDataSet()->rowCount(), 3);
    QAction *last = codes.menuAction(QStringLiteral("btnLast"));
    // On a master-data list the hidden btnLast keeps its item disabled, and triggering it does
    // nothing.
    QVERIFY(!last->isEnabled());
    last->trigger();
    QCOMPARE(codes.mainGrid()->currentIndex().row(), 0);
    // Showing the button is enough to enable its menu item.
    codes.toolButton(QStringLiteral("btnLast"))->show();
    QVERIFY(last->isEnabled());
    last->trigger();
    QCOMPARE(codes.mainGrid()->currentIndex().row(), 2);
    // btnPrint's item is both hidden and disabled on a master-data list.
    QVERIFY(!codes.menuAction(QStringLiteral("btnPrint"))->isVisible());
    QVERIFY(!codes.menuAction(QStringLiteral("btnPrint"))->isEnabled());
    QCOMPARE(messages.count(), 0);
}

void TstListFrame::doubleClickViewsOnlyWhileViewButtonAllows()
{
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("客户1"));
    CodeList list;
    list.show();
    QTableView *grid = list.mainGrid();
    // A press precedes the double-click so the view gets the event sequence a real double-click
    // produces.
    auto doubleClickRow = [grid] {
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClickRow();
    QCOMPARE(list.views, 1);
    list.toolButton(QStringLiteral("btnView"))->setEnabled(false);
    doubleClickRow();
    // A disabled btnView blocks the double-click, and a hidden but enabled one blocks it too.
    QCOMPARE(list.views, 1);
    list.toolButton(QStringLiteral("btnView"))->setEnabled(true);
    list.toolButton(QStringLiteral("btnView"))->hide();
    doubleClickRow();
    QCOMPARE(list.views, 1);
}

void TstListFrame::checkSXSKBill()
{
    const QDate day(2016, 3, 1);
    insertBill(db(), QStringLiteral("No.20160301-00001"), day, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(5));
    insertBill(db(), QStringLiteral("No.20160301-00002"), day, QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("张三"), true, Money::fromInt(5));
    // A receipt header with its detail row naming No.20160301-00001 as BusBillCode;
    // No.20160301-00002 is referenced by no receipt.
    db().run(QStringLiteral("INSERT INTO SXSK (BillCode, dDate, UnitCode, TheUnit, GetedMoney, IsSH) "
                            "VALUES ('SK.20160302-00001', :d, 'C1', '甲', 50000, FALSE)"),
             {{QStringLiteral("d"), db().dialect().dateValue(day)}});
    db().run(QStringLiteral("INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) "
                            "VALUES ('SK.20160302-00001', 1, 'No.20160301-00001', '销售出库单', 50000)"));

    DocList list;
    QVERIFY(list.CheckSXSKBill(QStringLiteral("No.20160301-00001")));
    // Surrounding spaces are trimmed before the lookup.
    QVERIFY(list.CheckSXSKBill(QStringLiteral("  No.20160301-00001 ")));
    QVERIFY(!list.CheckSXSKBill(QStringLiteral("No.20160301-00002")));
    // % is not treated as a wildcard; otherwise this pattern would match the referenced 00001
    // bill.
    QVERIFY(!list.CheckSXSKBill(QStringLiteral("No.20160301-0000%")));
}

void TstListFrame::waitIndicationAroundRefresh_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("fails");
    QTest::newRow("a list that opens") << "ZlCustom" << false;
    QTest::newRow("a list whose query fails") << "NoSuchTable" << true;
}

void TstListFrame::waitIndicationAroundRefresh()
{
    QFETCH(QString, table);
    QFETCH(bool, fails);
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("客户1"));

    MessageRecorder messages;
    CodeList list(table);
    // Seen from inside the query: the wait cursor and the banner are up while the database works.
    bool cursorDuring = false;
    bool bannerDuring = false;
    QString bannerText;
    // install returns the handler it replaces: installing an empty one reads out the current
    // handler, the wrapper then passes each message on to it, and the same handler is put back
    // after show.
    MessageBoxSeam::Handler recorder = MessageBoxSeam::install({});
    // Samples the cursor and banner at the moment a message box opens; since the failure's message
    // comes last, its sample is the one the failure case checks.
    MessageBoxSeam::install([&](const MessageBoxSeam::Message &m) {
        cursorDuring = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        bannerDuring = visibleBanner() != nullptr;
        return recorder(m);
    });
    // Samples the same state while the model is being reset, i.e. while the data is loading, and
    // keeps the banner's text.
    connect(list.mainDataSet(), &QAbstractItemModel::modelAboutToBeReset, this, [&] {
        cursorDuring = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        if (TfrmProcess *banner = visibleBanner()) {
            bannerDuring = true;
            bannerText = banner->findChild<QLabel *>(QStringLiteral("lblInfo"))->text();
        }
    });
    list.show();
    MessageBoxSeam::install(recorder);

    if (fails) {
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.lastText().startsWith(QStringLiteral("读取数据失败：")));
        QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
        // The error is shown after the indication has gone.
        QVERIFY(!cursorDuring);
        QVERIFY(!bannerDuring);
        // A failed query leaves the model with no columns at all.
        QCOMPARE(list.mainDataSet()->columnCount(), 0);
    } else {
        QCOMPARE(messages.count(), 0);
        QVERIFY(cursorDuring);
        QVERIFY(bannerDuring);
        QCOMPARE(bannerText, QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ "));
        QCOMPARE(list.mainDataSet()->rowCount(), 1);
    }
    // In both cases the override cursor is removed and the banner hidden once show returns.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(visibleBanner(), nullptr);
}

void TstListFrame::columnSettingsDialog_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("not confirmed, then cancelled") << false;
}

void TstListFrame::columnSettingsDialog()
{
    QFETCH(bool, confirm);
    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("客户1"));
    MessageRecorder messages;
    // Answers the confirmation question that saving the column settings asks.
    messages.answerNext(confirm);
    CodeList list;
    list.show();
    ListGrid *grid = list.mainGrid();
    // Moves the 名称 section in front visually, while it stays logical column 1.
    grid->horizontalHeader()->moveSection(1, 0); // 名称 first

    // No grid, no dialog.
    {
        // ShowMe with no grid must leave the dialog hidden.
        TfrmSetCol none;
        none.ShowMe(nullptr);
        QVERIFY(!none.isVisible());
    }

    QStringList listed;
    QList<bool> ticks;
    // Runs once the TfrmSetCol dialog is shown modally by the click on btnSet below.
    whenModal<TfrmSetCol>([&](TfrmSetCol *dialog) {
        QTreeWidget *items = dialog->columnList();
        for (int i = 0; i < items->topLevelItemCount(); ++i) {
            // Column 1 holds the title and column 0 the check box.
            listed << items->topLevelItem(i)->text(1);
            ticks << (items->topLevelItem(i)->checkState(0) == Qt::Checked);
        }
        // The first item is 名称, because items follow the grid's visual order.
        items->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        click(dialog, QStringLiteral("btnSave"));
        // When the question is answered no, the dialog stays open, so it is cancelled to end the
        // modal loop.
        if (dialog->isVisible())
            click(dialog, QStringLiteral("btnCancel"));
    });
    click(&list, QStringLiteral("btnSet"));

    QCOMPARE(listed, (QStringList{"名称", "编码"}));
    QCOMPARE(ticks, (QList<bool>{true, true}));
    QCOMPARE(messages.messages().first().text, QStringLiteral("确定要设置当前的列参数吗？"));
    QCOMPARE(messages.messages().first().title, QStringLiteral("系统询问"));
    // Unticking 名称 hides logical column 1 only when the question was answered yes; 编码 stays shown
    // either way.
    QCOMPARE(grid->isColumnHidden(1), confirm);
    QVERIFY(!grid->isColumnHidden(0));
    if (confirm) {
        QCOMPARE(messages.lastText(), QStringLiteral("设置成功。"));
        QCOMPARE(messages.lastTitle(), QStringLiteral("友情提示"));
        // "合计" moves to the first column still shown.
        QCOMPARE(grid->footerText(0), QStringLiteral("合计"));
    } else {
        // Without confirmation, the question is the only message; no success notice follows.
        QCOMPARE(messages.count(), 1);
    }
}

void TstListFrame::emptyListSaysSo()
{
    CodeList list;
    list.resize(600, 400);
    list.show();
    QCOMPARE(list.mainDataSet()->rowCount(), 0);
    QWidget *viewport = list.mainGrid()->viewport();
    // Counts pixels darker than mid-grey in the middle third of the viewport's rows, across its
    // full width.
    auto darkPixels = [viewport] {
        const QImage image = viewport->grab().toImage();
        int dark = 0;
        for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++dark;
        return dark;
    };
    // An empty list must draw something dark in the middle of the view.
    QVERIFY(darkPixels() > 0);

    insertCustomer(db(), QStringLiteral("C1"), QStringLiteral("客户1"));
    // RefreshRecord re-runs the query so the new customer appears without reopening the frame.
    list.RefreshRecord();
    QCOMPARE(list.mainDataSet()->rowCount(), 1);
    // One row at the top leaves the middle of the view blank.
    QCOMPARE(darkPixels(), 0);
}

// Creates the application object and runs every test slot of TstListFrame.
QTEST_MAIN(TstListFrame)
#include "tst_listframe.moc"

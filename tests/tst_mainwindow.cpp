/*
 * Qt Test cases for TfrmMain: its caption and status bar panels, the layout and enabled state of
 * its menus, pages hosted in the MainPage tab widget, the home page buttons, the exit dialog, lock
 * and restart, edition switching and contact links. One TestSession serves every case, while each
 * case builds a new TfrmMain whose URL opener, program end and program starter are replaced by
 * lambdas that only record the call, so nothing leaves the process. whenModal schedules a driver
 * for the next modal dialog, and MessageRecorder captures message boxes and supplies queued
 * answers. cleanup writes back the saved AppContext and reconnects when a case ended the
 * connection.
 */
#include "app/closedialog.h"
#include "app/error.h"
#include "app/homepage.h"
#include "app/inifile.h"
#include "app/layer.h"
#include "app/locksys.h"
#include "app/mainwindow.h"
#include "app/session.h"
#include "app/vendor.h"
#include "messagerecorder.h"
#include "testsession.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

/** A page as the lists and reports will be: a form-base dialog hosted in a tab. */
class Page : public TfrmBase
{
public:
    // Each page carries one QLineEdit named edtFind. The title set here becomes the tab text with
    // surrounding spaces trimmed, as pageOpensOnce checks.
    explicit Page(const QString &title)
    {
        setWindowTitle(title);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtFind"));
    }
};

/** Runs `drive` on the next modal dialog of type T as soon as its loop runs. */
template<class T>
void whenModal(std::function<void(T *)> drive)
{
    // A zero-delay timer fires once an event loop spins, which includes a modal dialog's exec, and
    // the lambda holds its own copy of drive. With no modal up, drive never runs.
    QTimer::singleShot(0, [drive] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<T *>(modal)) {
            drive(dialog);
            return;
        }
        if (modal)
            modal->close(); // not what the test expected; never leave a loop hanging
    });
}

// On a missing button QVERIFY fails the case and returns from this helper only.
void clickButton(QWidget *parent, const QString &name)
{
    auto *b = parent->findChild<QAbstractButton *>(name);
    QVERIFY2(b, qPrintable(name));
    b->click();
}

}

class TstMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void captionAndStatusPanels_data();
    void captionAndStatusPanels();
    void statusPanelsFitTheirText_data();
    void statusPanelsFitTheirText();
    void menuOrder_data();
    void menuOrder();
    void menuItems_data();
    void menuItems();
    void commandsWithoutWindowStayDisabled();

    void pageOpensOnce();
    void closingATabActivatesTheOneBefore();
    void homePageSurvivesDoubleClickAndCloseAll();
    void pageClosedByItselfLeavesTheRow();

    void homeButtonsRunTheirMenuItems_data();
    void homeButtonsRunTheirMenuItems();
    void homeButtonWithoutRightShowsMessage();
    void homeButtonWithoutWindowSaysSo_data();
    void homeButtonWithoutWindowSaysSo();
    void homeHoverAndFont_data();
    void homeHoverAndFont();

    void exitDialogDecides_data();
    void exitDialogDecides();
    void lockExitEndsWithoutExitDialog();
    void restartAfterExitDialog_data();
    void restartAfterExitDialog();

    void editionSwitch_data();
    void editionSwitch();
    void editionSwitchReportsUnwritableFile();
    void serverSettingsInStandAlone();
    void settingsFailureShowsPlainMessage();
    void contactsOpenTheirLinks_data();
    void contactsOpenTheirLinks();

private:
    void triggerItem(const QString &name);

    std::unique_ptr<TestSession> m_session;
    // A copy of the context taken once at start; cleanup writes it back so changes to DBType,
    // AccountSet or AppPath in one case do not carry over to the next.
    AppContext m_savedCtx;
    std::unique_ptr<TfrmMain> m_main;
    // Every URL handed to the window's opener, in order.
    QList<QUrl> m_opened;
    // The number of times the window asked to end the program.
    int m_endCount = 0;
};

void TstMainWindow::initTestCase()
{
    SL_REQUIRE_ENGINE();
    // Without this, closing the main window in the exit cases could end the whole test
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
    // One started program for all cases (it takes a while to make); each case gets a fresh window.
    m_session = std::make_unique<TestSession>();
    m_savedCtx = m_session->ctx();
}

void TstMainWindow::cleanupTestCase()
{
    m_session.reset();
}

// Each case starts with the home page open and the window exposed, so the home tab is at index 0
// and geometry is real. The starter stub reports success without starting anything.
void TstMainWindow::init()
{
    m_main = std::make_unique<TfrmMain>();
    m_opened.clear();
    m_endCount = 0;
    m_main->setUrlOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    m_main->setEndProgram([this] { ++m_endCount; });
    m_main->setProgramStarter([](const QString &, const QStringList &) { return true; });
    m_main->openHomePage();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

// The window is destroyed before the context is restored, so it never sees a half-restored
// context.
void TstMainWindow::cleanup()
{
    m_main.reset();
    m_session->ctx() = m_savedCtx;
    if (!m_session->dm().isConnected())
        m_session->reconnect();
}

// Unlike run in the maintenance tests, this does not check whether the item is enabled before
// triggering it.
void TstMainWindow::triggerItem(const QString &name)
{
    QAction *a = m_main->menuItem(name);
    QVERIFY2(a, qPrintable(name));
    a->trigger();
}

// --- window ------------------------------------------------------------------------------------

void TstMainWindow::captionAndStatusPanels_data()
{
    // dbType is written into the context before the window is built; edition is the text panel 5
    // must show.
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("edition");
    QTest::newRow("stand-alone") << 326 << QStringLiteral("单机版");
    QTest::newRow("network") << 929 << QStringLiteral("网络版");
}

void TstMainWindow::captionAndStatusPanels()
{
    QFETCH(int, dbType);
    QFETCH(QString, edition);
    // The window reads DBType and the user when it is constructed, so the window from init is
    // dropped and a new one is built after both are set.
    m_main.reset();
    m_session->ctx().DBType = dbType;
    m_session->setUser(QStringLiteral("007"), QStringLiteral("张三"));
    m_main = std::make_unique<TfrmMain>();

    const QString majorMinor = QStringLiteral("%1.%2").arg(SALESLEDGER_VERSION_MAJOR).arg(SALESLEDGER_VERSION_MINOR);
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Zanvo销售单打印软件 ") + majorMinor);

    // Pads the version to four parts and mid keeps at most four. For example, "2.1" shows as
    // 2.1.0.0.
    QStringList full = QStringLiteral(SALESLEDGER_VERSION).split(u'.');
    while (full.size() < 4)
        full << QStringLiteral("0");
    // Panel 2 has an empty expected text, so its text is not compared; only its cursor is checked
    // below.
    const QStringList expected = {QStringLiteral("当前帐套：") + m_session->ctx().AccountSet,
                                  QStringLiteral("操作员：[007]张三"),
                                  QString(),
                                  Vendor::SupportEmail,
                                  QStringLiteral("程序版本号：") + full.mid(0, 4).join(u'.'),
                                  edition};
    for (int i = 0; i < 6; ++i) {
        auto *panel = m_main->findChild<QLabel *>(QStringLiteral("sbPanel%1").arg(i));
        QVERIFY(panel);
        if (!expected.at(i).isEmpty())
            QCOMPARE(panel->text(), expected.at(i));
    }
    // The pointing hand marks panel 2 as clickable, while panel 1 keeps the arrow.
    // contactsOpenTheirLinks clicks panels 2 and 3.
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("sbPanel2"))->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("sbPanel1"))->cursor().shape(), Qt::ArrowCursor);
}

void TstMainWindow::statusPanelsFitTheirText_data()
{
    QTest::addColumn<QString>("accountSet");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("fontScale"); // percent of the default font's size
    // Only the default-font row with the short names checks the panels side by side, at 831 pixels
    // wide.
    QTest::addColumn<int>("restoredWidth"); // the panels side by side within it; 0: not checked

    QTest::newRow("admin at the default font") << "默认账套" << "admin" << "超级管理员" << 100 << 831;
    QTest::newRow("long account set and operator")
        << "华东区第二分公司二〇二四年度账套" << "sales-007" << "欧阳建国（开单）" << 100 << 0;
    QTest::newRow("larger font") << "默认账套" << "admin" << "超级管理员" << 160 << 0;
}

void TstMainWindow::statusPanelsFitTheirText()
{
    QFETCH(QString, accountSet);
    QFETCH(QString, userCode);
    QFETCH(QString, userName);
    QFETCH(int, fontScale);
    QFETCH(int, restoredWidth);

    // The scope guard restores the process-wide font and account set even when a QVERIFY returns
    // early, so later cases are not built with them.
    const QFont before = QApplication::font();
    const QString setBefore = m_session->ctx().AccountSet;
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(before);
        m_session->ctx().AccountSet = setBefore;
    });
    QFont font = before;
    // The scale is a percentage. For example, a 9pt default at 160 becomes 14.4pt.
    font.setPointSizeF(before.pointSizeF() * fontScale / 100.0);
    QApplication::setFont(font);
    m_session->ctx().AccountSet = accountSet;
    m_session->setUser(userCode, userName);
    m_main.reset();
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));

    QList<QRect> placed;
    for (int i = 0; i < 6; ++i) {
        auto *panel = m_main->findChild<QLabel *>(QStringLiteral("sbPanel%1").arg(i));
        QVERIFY(panel);
        const QFontMetrics fm = panel->fontMetrics();
        // A framed label starts its text half an "x" in unless it has an indent of its own.
        const int lead = panel->indent() >= 0 ? panel->indent() : fm.horizontalAdvance(QLatin1Char('x')) / 2;
        const int needed = lead + fm.horizontalAdvance(panel->text());
        QVERIFY2(panel->contentsRect().width() >= needed,
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(panel->text()).arg(panel->contentsRect().width()).arg(needed)));
        placed << panel->geometry();
    }
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("sbPanel1"))->text(),
             QStringLiteral("操作员：[%1]%2").arg(userCode, userName));
    if (restoredWidth > 0) {
        // Side by side in the restored window: a panel drawn over its neighbour cuts the neighbour's text.
        m_main->resize(restoredWidth, 444);
        QCOMPARE(m_main->width(), restoredWidth);
        QTest::qWait(0);
        for (int i = 0; i < 6; ++i) {
            const QRect r = m_main->findChild<QLabel *>(QStringLiteral("sbPanel%1").arg(i))->geometry();
            if (i > 0)
                QVERIFY2(r.left() > placed[i - 1].right(), qPrintable(QString::number(i)));
            placed[i] = r;
        }
    }
}

void TstMainWindow::menuOrder_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("items");
    // "-" stands for a separator in the expected lists. N11 is a submenu inside the help menu and
    // gets its own row.
    const QString s = QStringLiteral("-");
    QTest::newRow("system") << "mnuSystem" << "【系统管理】"
                            << QStringList{"mmSysSet", "mmNetConne", "mmOperMan", "mmModWenTi", "mmModPas", s,
                                           "mmBackup", "mmRest", "mmReBuildData", "mmSQL", s, "mmClean", "mmClose",
                                           s, "N9", "N12", "mmOut"};
    QTest::newRow("master data") << "mnuData" << "【资料管理】"
                                 << QStringList{"mmCustom", "mmEmp", s, "mmSpKg", "mmDW", "mmCls", "mmSpInfo", s,
                                                "mmMoneyType", "mmShType"};
    QTest::newRow("sales") << "mnuSales" << "【销售管理】" << QStringList{"mmSXCH", "mmSXTH", s, "mmSXSK"};
    QTest::newRow("reports") << "mnuReports" << "【对账分析】"
                             << QStringList{"mmDaySaleReport", "mmMonthSaleReport", "mmYearSaleReport", s,
                                            "mmSXCHDetail", "mmSXTHDetail", s, "mmkhsum", "mmempsum", "mmspsum", s,
                                            "mmYSSum", "mmYs"};
    QTest::newRow("help") << "mnuHelp" << "【系统帮助】"
                          << QStringList{"N5", "N3", "N13", s, "N11", s, "mmUpdate", "N65"};
    QTest::newRow("contact") << "N11" << "联系我们" << QStringList{"N24", "N26", "QQQQ1"};
}

void TstMainWindow::menuOrder()
{
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QStringList, items);
    QAction *top = m_main->menuItem(menu);
    QVERIFY(top && top->menu());
    QCOMPARE(top->text(), caption);
    QStringList actual;
    for (QAction *a : top->menu()->actions())
        actual << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(actual, items);
    // The rights walk the direct items of the menu bar's menus.
    if (menu != QLatin1String("N11"))
        QVERIFY(m_main->menuBar()->actions().contains(top));
}

void TstMainWindow::menuItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("hidden");
    const QList<std::tuple<const char *, const char *, bool>> items = {
        {"mmSysSet", "系统参数设置", false}, {"mmNetConne", "服务器连接设置", false},
        {"mmOperMan", "系统操作员管理", false}, {"mmModWenTi", "修改密码提示问题", false},
        {"mmModPas", "修改我的登陆密码", false}, {"mmBackup", "备份当前账套数据", false},
        {"mmRest", "恢复旧的账套数据", false}, {"mmReBuildData", "压缩整理当前账套", false},
        {"mmSQL", "SQL命令维护工具", false}, {"mmClean", "系统状态初始化管理", false},
        {"mmClose", "关闭打开的所有页面", false}, {"N9", "重启软件", false}, {"N12", "锁定系统", false},
        {"mmOut", "退出系统", false}, {"mmCustom", "客户资料管理", false}, {"mmEmp", "员工资料管理", false},
        {"mmSpKg", "规格型号管理", false}, {"mmDW", "计量单位管理", false}, {"mmCls", "货品分类管理", false},
        {"mmSpInfo", "货品资料管理", false}, {"mmMoneyType", "结算方式管理", false},
        {"mmShType", "提货方式管理", false}, {"mmSXCH", "销售出库单据管理", false},
        {"mmSXTH", "销售退货单据管理", false}, {"mmSXSK", "销售收款单据管理", false},
        {"mmDaySaleReport", "每日销售统计报表", false}, {"mmMonthSaleReport", "每月销售统计报表", false},
        {"mmYearSaleReport", "年终销售统计报表", false}, {"mmSXCHDetail", "销售出库明细报表", false},
        {"mmSXTHDetail", "销售退货明细报表", false}, {"mmkhsum", "按客户统计销售报表", false},
        {"mmempsum", "按经手人统计销售报表", false}, {"mmspsum", "按货品统计销售报表", false},
        {"mmYSSum", "应收客户账款总帐", false}, {"mmYs", "应收客户账款对账单", false},
        {"N5", "系统帮助说明", false}, {"N3", "升级到网络版", true}, {"N13", "转换为单机版", true},
        {"N11", "联系我们", false}, {"N24", "访问官方网站", false}, {"N26", "发送电子邮件【推荐】", false},
        {"QQQQ1", "在线QQ咨询(本机需装QQ软件)", false}, {"mmUpdate", "在线更新", true}, {"N65", "关于...", false}};
    // Each row is named after the action's objectName. Captions are UTF-8 and need fromUtf8, while
    // names are Latin-1.
    for (const auto &[name, caption, hidden] : items)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << hidden;
}

void TstMainWindow::menuItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, hidden);
    // Searches every descendant by objectName and requires exactly one match, so a name used twice
    // fails.
    const QList<QAction *> all = m_main->findChildren<QAction *>(name);
    QCOMPARE(all.size(), 1);
    QAction *a = all.first();
    QCOMPARE(a->text(), caption);
    // N3, N13 and mmUpdate are expected hidden in a freshly built window; all others visible.
    QCOMPARE(a->isVisible(), !hidden);
}

// Page and dialog commands with nothing registered start disabled and carry the "not provided"
// tooltip, while the window's own commands stay enabled. Rights cannot turn on a command that has
// no window. Registering a window later enables it only where the rights allowed, though it always
// drops the tooltip.
void TstMainWindow::commandsWithoutWindowStayDisabled()
{
    const QString notProvided = QStringLiteral("该功能尚未提供。");
    // Nothing registered: the page commands are off and say why, the window's own commands on.
    QVERIFY(!m_main->menuItem(QStringLiteral("mmCustom"))->isEnabled());
    QVERIFY(!m_main->menuItem(QStringLiteral("mmSysSet"))->isEnabled());
    QCOMPARE(m_main->menuItem(QStringLiteral("mmCustom"))->toolTip(), notProvided);
    QCOMPARE(m_main->menuItem(QStringLiteral("mmBackup"))->toolTip(), notProvided);
    QVERIFY(m_main->findChild<QMenu *>(QStringLiteral("mnuSystem"))->toolTipsVisible());
    QVERIFY(m_main->menuItem(QStringLiteral("mmClose"))->isEnabled());
    QVERIFY(m_main->menuItem(QStringLiteral("N65"))->isEnabled());
    QVERIFY(m_main->menuItem(QStringLiteral("N65"))->toolTip() != notProvided);
    QVERIFY(m_main->menuItem(QStringLiteral("mmNetConne"))->isEnabled()); // stand-alone: answers with a warning

    // Rights that grant everything except the shipment bills.
    m_main->applyRights([](QMenuBar *bar) {
        for (QAction *top : bar->actions())
            for (QAction *item : top->menu()->actions())
                item->setEnabled(item->objectName() != QLatin1String("mmSXCH"));
    });
    QVERIFY(!m_main->menuItem(QStringLiteral("mmCustom"))->isEnabled());
    QVERIFY(!m_main->menuItem(QStringLiteral("mmSXCH"))->isEnabled());

    m_main->registerPage(QStringLiteral("mmCustom"), [] { return new Page(QStringLiteral("客户资料")); });
    m_main->registerPage(QStringLiteral("mmSXCH"), [] { return new Page(QStringLiteral("销售出库单")); });
    // A dialog registration gets the parent widget; this one does nothing.
    m_main->registerDialog(QStringLiteral("mmSysSet"), [](QWidget *) {});
    QVERIFY(m_main->menuItem(QStringLiteral("mmCustom"))->isEnabled());
    QVERIFY(m_main->menuItem(QStringLiteral("mmSysSet"))->isEnabled());
    QVERIFY(m_main->menuItem(QStringLiteral("mmCustom"))->toolTip() != notProvided);
    QVERIFY2(!m_main->menuItem(QStringLiteral("mmSXCH"))->isEnabled(), "a later registration undid a denied right");
    QVERIFY(m_main->menuItem(QStringLiteral("mmSXCH"))->toolTip() != notProvided);
}

// --- pages -------------------------------------------------------------------------------------

void TstMainWindow::pageOpensOnce()
{
    int created = 0;
    m_main->registerPage(QStringLiteral("mmCustom"), [&created] {
        ++created;
        return new Page(QStringLiteral("  客户资料管理 "));
    });
    QTabWidget *tabs = m_main->pageControl();
    QCOMPARE(tabs->objectName(), QStringLiteral("MainPage"));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("软件首页"));

    triggerItem(QStringLiteral("mmCustom"));
    QWidget *first = m_main->page(QStringLiteral("mmCustom"));
    tabs->setCurrentIndex(0);
    triggerItem(QStringLiteral("mmCustom"));
    QCOMPARE(created, 1);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(1), QStringLiteral("客户资料管理"));
    QCOMPARE(m_main->page(QStringLiteral("mmCustom")), first);
    QVERIFY(first->isVisible());
    // The page is embedded in its tab, not a top-level window.
    QVERIFY(!first->isWindow());
}

// The tabs are home, 客户资料 and 员工资料, with index 1 active. Closing that page removes its tab and
// makes index 0 current, the tab before it. The page object is deleted later, which QTRY_VERIFY
// waits for. A new trigger calls the factory again and appends the tab at index 2.
void TstMainWindow::closingATabActivatesTheOneBefore()
{
    int created = 0;
    m_main->registerPage(QStringLiteral("mmCustom"), [&created] {
        ++created;
        return new Page(QStringLiteral("客户资料"));
    });
    m_main->registerPage(QStringLiteral("mmEmp"), [] { return new Page(QStringLiteral("员工资料")); });
    triggerItem(QStringLiteral("mmCustom"));
    triggerItem(QStringLiteral("mmEmp"));
    QTabWidget *tabs = m_main->pageControl();
    QCOMPARE(tabs->count(), 3);

    QPointer<QWidget> second = m_main->page(QStringLiteral("mmCustom"));
    tabs->setCurrentIndex(1);
    QVERIFY(second->close());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(1), QStringLiteral("员工资料"));
    QVERIFY(!m_main->page(QStringLiteral("mmCustom")));
    QTRY_VERIFY(second.isNull());

    // The command opens a fresh window afterwards.
    triggerItem(QStringLiteral("mmCustom"));
    QCOMPARE(created, 2);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 2);
}

// A left double-click on the home tab closes nothing, and the home widget is still a TfrmUI.
// mmClose removes every page tab except home.
void TstMainWindow::homePageSurvivesDoubleClickAndCloseAll()
{
    m_main->registerPage(QStringLiteral("mmCustom"), [] { return new Page(QStringLiteral("客户资料")); });
    m_main->registerPage(QStringLiteral("mmEmp"), [] { return new Page(QStringLiteral("员工资料")); });
    triggerItem(QStringLiteral("mmCustom"));
    triggerItem(QStringLiteral("mmEmp"));
    QTabWidget *tabs = m_main->pageControl();
    QTabBar *bar = tabs->tabBar();

    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(tabs->count(), 3);
    QVERIFY(qobject_cast<TfrmUI *>(m_main->page(TfrmMain::HomePage)));

    // A right-button double-click closes nothing; a left one closes the active page.
    tabs->setCurrentIndex(2);
    QTest::mouseDClick(bar, Qt::RightButton, {}, bar->tabRect(2).center());
    QCOMPARE(tabs->count(), 3);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);

    triggerItem(QStringLiteral("mmEmp"));
    QCOMPARE(tabs->count(), 3);
    triggerItem(QStringLiteral("mmClose"));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("软件首页"));
    QVERIFY(m_main->page(TfrmMain::HomePage)->isVisible());
    QVERIFY(!m_main->page(QStringLiteral("mmCustom")));
    QVERIFY(!m_main->page(QStringLiteral("mmEmp")));
}

void TstMainWindow::pageClosedByItselfLeavesTheRow()
{
    m_main->registerPage(QStringLiteral("mmCustom"), [] { return new Page(QStringLiteral("客户资料")); });
    triggerItem(QStringLiteral("mmCustom"));
    // Pages are dialogs, so reject() closes the page. Its tab goes at once, and the object is
    // deleted later.
    auto *page = qobject_cast<QDialog *>(m_main->page(QStringLiteral("mmCustom")));
    QVERIFY(page);
    QPointer<QDialog> guard(page);
    // The page's own "退出" button ends it the dialog way.
    page->reject();
    QCOMPARE(m_main->pageControl()->count(), 1);
    QTRY_VERIFY(guard.isNull());
}

// --- home page ---------------------------------------------------------------------------------

void TstMainWindow::homeButtonsRunTheirMenuItems_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("menu");
    const QList<std::tuple<const char *, const char *, const char *, const char *>> rows = {
        {"基础档案", "Panel2", "客户资料", "mmCustom"},
        {"基础档案", "Panel3", "职员资料", "mmEmp"},
        {"基础档案", "Panel4", "计量单位", "mmDW"},
        {"基础档案", "Panel5", "商品资料", "mmSpInfo"},
        {"基础档案", "SpeedButton1", "规格型号", "mmSpKg"},
        {"基础档案", "SpeedButton2", "结算方式", "mmMoneyType"},
        {"基础档案", "SpeedButton3", "提货方式", "mmShType"},
        {"基础档案", "SpeedButton4", "货品分类", "mmCls"},
        {"销售管理", "Panel6", "销售出货单", "mmSXCH"},
        {"销售管理", "Panel7", "销售退货单", "mmSXTH"},
        {"销售管理", "panel8", "销售收款单", "mmSXSK"},
        {"销售管理", "panel9", "每日销售统计", "mmDaySaleReport"},
        {"销售管理", "panel10", "出货单明细", "mmSXCHDetail"},
        {"销售管理", "panel11", "应收款对账单", "mmYs"},
        {"销售管理", "panel12", "应收款统计报表", "mmYSSum"},
        {"销售管理", "panel13", "按客户统计销售", "mmkhsum"},
        {"销售管理", "SpeedButton5", "退货单明细", "mmSXTHDetail"},
        {"销售管理", "SpeedButton6", "每月销售统计", "mmMonthSaleReport"},
        {"销售管理", "SpeedButton7", "年终销售统计", "mmYearSaleReport"},
        {"销售管理", "SpeedButton14", "按商品统计销售", "mmspsum"},
        {"系统管理", "SpeedButton8", "系统设置", "mmSysSet"},
        {"系统管理", "SpeedButton9", "修改密码", "mmModPas"},
        {"系统管理", "SpeedButton10", "操作员管理", "mmOperMan"},
        {"系统管理", "SpeedButton11", "备份数据", "mmBackup"},
        {"系统管理", "SpeedButton12", "恢复旧数据", "mmRest"},
        {"系统管理", "SpeedButton13", "优化数据", "mmReBuildData"}};
    for (const auto &[page, button, caption, menu] : rows)
        QTest::newRow(button) << QString::fromUtf8(page) << QString::fromLatin1(button) << QString::fromUtf8(caption)
                              << QString::fromLatin1(menu);
}

void TstMainWindow::homeButtonsRunTheirMenuItems()
{
    QFETCH(QString, page);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, menu);
    QStringList ran;
    // The registered dialog just records that the menu item ran, so the click is shown to go
    // through the item's command.
    m_main->registerDialog(menu, [&ran, menu](QWidget *) { ran << menu; });

    QWidget *home = m_main->page(TfrmMain::HomePage);
    auto *pages = home->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QVERIFY(pages);
    // The home page opens on its 销售管理 tab.
    QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("销售管理"));
    auto *b = home->findChild<QToolButton *>(button);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QWidget *owner = b->parentWidget();
    QCOMPARE(pages->tabText(pages->indexOf(owner)), page);
    pages->setCurrentWidget(owner);
    b->click();
    QCOMPARE(ran, QStringList{menu});
}

// With mmSXCH denied by rights, Panel6 shows an information message and never calls the factory.
// The granted Panel2 reaches the same page the menu opened, switching to its tab instead of making
// another.
void TstMainWindow::homeButtonWithoutRightShowsMessage()
{
    int created = 0;
    auto factory = [&created] {
        ++created;
        return new Page(QStringLiteral("销售出库单据"));
    };
    m_main->registerPage(QStringLiteral("mmSXCH"), factory);
    m_main->registerPage(QStringLiteral("mmCustom"), [] { return new Page(QStringLiteral("客户资料")); });
    m_main->applyRights([](QMenuBar *bar) {
        for (QAction *top : bar->actions())
            for (QAction *item : top->menu()->actions())
                if (item->objectName() == QLatin1String("mmSXCH"))
                    item->setEnabled(false);
    });
    QWidget *home = m_main->page(TfrmMain::HomePage);

    MessageRecorder rec;
    // Panel6 is tied to mmSXCH in the table of homeButtonsRunTheirMenuItems.
    home->findChild<QToolButton *>(QStringLiteral("Panel6"))->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), QStringLiteral("对不起，您没有查看该应用的权限，请与管理员联系。"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Info);
    QCOMPARE(created, 0);
    QCOMPARE(m_main->pageControl()->count(), 1);

    // A granted button opens the same single window as its menu item.
    triggerItem(QStringLiteral("mmCustom"));
    QWidget *fromMenu = m_main->page(QStringLiteral("mmCustom"));
    m_main->pageControl()->setCurrentIndex(0);
    home->findChild<QToolButton *>(QStringLiteral("Panel2"))->click();
    QCOMPARE(m_main->page(QStringLiteral("mmCustom")), fromMenu);
    QCOMPARE(m_main->pageControl()->count(), 2);
    QCOMPARE(m_main->pageControl()->currentIndex(), 1);
    // Still one message: the granted button showed none.
    QCOMPARE(rec.count(), 1);
}

void TstMainWindow::homeButtonWithoutWindowSaysSo_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("denied");
    QTest::addColumn<QString>("told");
    const QString notProvided = QStringLiteral("该功能尚未提供。");
    const QString noRight = QStringLiteral("对不起，您没有查看该应用的权限，请与管理员联系。");
    QTest::newRow("a report") << "panel9" << "mmDaySaleReport" << false << notProvided;
    QTest::newRow("backup") << "SpeedButton11" << "mmBackup" << false << notProvided;
    QTest::newRow("operators") << "SpeedButton10" << "mmOperMan" << false << notProvided;
    // When the right is denied, the no-right message wins even though no window is registered.
    QTest::newRow("a report the operator may not see") << "panel9" << "mmDaySaleReport" << true << noRight;
}

void TstMainWindow::homeButtonWithoutWindowSaysSo()
{
    QFETCH(QString, button);
    QFETCH(QString, menu);
    QFETCH(bool, denied);
    QFETCH(QString, told);
    // Sets the enabled state of the named item only, to !denied; every other item is left as it
    // was.
    m_main->applyRights([denied, menu](QMenuBar *bar) {
        for (QAction *top : bar->actions())
            for (QAction *item : top->menu()->actions())
                if (item->objectName() == menu)
                    item->setEnabled(!denied);
    });
    QWidget *home = m_main->page(TfrmMain::HomePage);
    auto *b = home->findChild<QToolButton *>(button);
    QVERIFY(b);
    // Buttons name their menu item in the dynamic property "menuItem".
    QCOMPARE(b->property("menuItem").toString(), menu);

    MessageRecorder rec;
    b->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), told);
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    QCOMPARE(m_main->pageControl()->count(), 1);

    // Once a window stands behind it, a granted button runs it.
    QStringList ran;
    m_main->registerDialog(menu, [&ran, menu](QWidget *) { ran << menu; });
    b->click();
    // A denied button still shows the no-right message, making two in all, and the dialog callback
    // never runs.
    QCOMPARE(ran, denied ? QStringList() : QStringList{menu});
    QCOMPARE(rec.count(), denied ? 2 : 1);
}

void TstMainWindow::homeHoverAndFont_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("family");
    QTest::newRow("yahei") << QStringList{"DejaVu Sans", "微软雅黑"} << QStringLiteral("微软雅黑");
    QTest::newRow("wenquanyi") << QStringList{"DejaVu Sans", "WenQuanYi Micro Hei"}
                               << QStringLiteral("WenQuanYi Micro Hei");
    // fontFamilyFor picks 微软雅黑 or WenQuanYi Micro Hei when one of them is in the list. A family
    // whose name only begins with the latter does not count, and the result stays SimSun.
    QTest::newRow("neither keeps SimSun") << QStringList{"DejaVu Sans", "WenQuanYi Micro Hei Mono"}
                                          << QStringLiteral("SimSun");
}

void TstMainWindow::homeHoverAndFont()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, family);
    QCOMPARE(TfrmUI::fontFamilyFor(installed), family);

    QWidget *home = m_main->page(TfrmMain::HomePage);
    auto *plain = home->findChild<QToolButton *>(QStringLiteral("panel9"));
    auto *red = home->findChild<QToolButton *>(QStringLiteral("Panel6"));
    // The home buttons use the family chosen from the fonts actually installed on this machine.
    QCOMPARE(plain->font().family(), TfrmUI::fontFamilyFor(QFontDatabase::families()));
    QCOMPARE(plain->font().pointSize(), 11);
    QCOMPARE(home->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->font().pointSize(), 12);

    // The enter and leave events are sent straight to the button, so no real mouse movement is
    // needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plain, &enter);
    QVERIFY(plain->font().bold());
    QCOMPARE(plain->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QApplication::sendEvent(plain, &leave);
    QVERIFY(!plain->font().bold());
    QCOMPARE(plain->palette().color(QPalette::ButtonText), QColor(Qt::black));

    // Panel6 is red at rest. Hovering does not make it bold, and leaving keeps it red, unlike
    // panel9, which is red and bold only while hovered.
    QApplication::sendEvent(red, &enter);
    QVERIFY(!red->font().bold());
    QApplication::sendEvent(red, &leave);
    QCOMPARE(red->palette().color(QPalette::ButtonText), QColor(Qt::red));
}

// --- closing -----------------------------------------------------------------------------------

void TstMainWindow::exitDialogDecides_data()
{
    QTest::addColumn<QString>("button");   // empty: the dialog closed by the window system (Alt+F4)
    QTest::addColumn<bool>("withBackup");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("backups");
    // btnClose and Escape cancel, so the window stays. btnExit and a window-system close end it
    // without a backup. 备份退出 ends it with one backup.
    QTest::newRow("X") << "btnClose" << true << false << 0;
    QTest::newRow("直接退出") << "btnExit" << true << true << 0;
    QTest::newRow("Alt+F4") << "" << true << true << 0;
    QTest::newRow("Escape") << "escape" << true << false << 0;
    QTest::newRow("备份退出") << "btnBackupExit" << true << true << 1;
    // Without an exit backup the button is greyed: the program must not end as if one had been made.
    QTest::newRow("备份退出 without backup") << "btnBackupExit" << false << false << 0;
}

// The driver records whether a TfrmLayer covers the window while the dialog is up and reads the
// backup button's tooltip, then acts. The return value of close() shows whether the main window
// accepted the close.
void TstMainWindow::exitDialogDecides()
{
    QFETCH(QString, button);
    QFETCH(bool, withBackup);
    QFETCH(bool, closes);
    QFETCH(int, backups);
    int made = 0;
    bool windowUpDuringBackup = false;
    // Without setExitBackup the window has no exit backup, and the button's tooltip becomes
    // TfrmClose::NoExitBackup.
    if (withBackup)
        m_main->setExitBackup([&] {
            ++made;
            // Visibility is recorded inside the backup to prove it runs while the window is still
            // shown.
            windowUpDuringBackup = m_main->isVisible();
        });
    bool layered = false;
    bool stayed = false;
    QString backupTip;
    whenModal<TfrmClose>([&](TfrmClose *dialog) {
        layered = TfrmLayer::current(m_main.get()) != nullptr;
        backupTip = dialog->findChild<QAbstractButton *>(QStringLiteral("btnBackupExit"))->toolTip();
        if (button.isEmpty())
            dialog->close();
        else if (button == QLatin1String("escape"))
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        else
            clickButton(dialog, button);
        // A refused click leaves the dialog up; the user backs out with its "X".
        stayed = dialog->isVisible();
        if (stayed)
            clickButton(dialog, QStringLiteral("btnClose"));
    });
    QCOMPARE(m_main->close(), closes);
    QCOMPARE(m_main->isVisible(), !closes);
    QCOMPARE(made, backups);
    QCOMPARE(stayed, button == QLatin1String("btnBackupExit") && !withBackup);
    QCOMPARE(backupTip, withBackup ? QString() : TfrmClose::NoExitBackup);
    QVERIFY(layered);
    // Whichever way the dialog ends, the layer is removed afterwards.
    QVERIFY(!TfrmLayer::current(m_main.get()));
    if (backups)
        QVERIFY2(windowUpDuringBackup, "the backup must be made before the window closes");
}

// Two answers are queued: No, then Yes. N12 opens TfrmLockSys modally, and the timer runs inside
// its loop. The first BitBtn2 click is answered No, leaving the lock up with the connection kept
// and no end. The second is answered Yes and ends the program once, with the connection closed and
// the window hidden.
void TstMainWindow::lockExitEndsWithoutExitDialog()
{
    MessageRecorder rec;
    bool exitDialogShown = false;
    rec.answerNext(false);
    rec.answerNext(true);
    QTimer::singleShot(0, [&] {
        auto *lock = qobject_cast<TfrmLockSys *>(QApplication::activeModalWidget());
        QVERIFY(lock);
        clickButton(lock, QStringLiteral("BitBtn2"));   // answered No: stays
        QVERIFY(lock->isVisible());
        QVERIFY(m_session->dm().isConnected());
        QCOMPARE(m_endCount, 0);
        // An exit dialog would be a modal of its own; none may come.
        QTimer::singleShot(0, [&] {
            exitDialogShown = qobject_cast<TfrmClose *>(QApplication::activeModalWidget()) != nullptr;
            if (exitDialogShown)
                QApplication::activeModalWidget()->close();
        });
        clickButton(lock, QStringLiteral("BitBtn2"));   // Yes
    });
    triggerItem(QStringLiteral("N12"));
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.lastText(), QStringLiteral("退出系统吗？"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统询问"));
    QCOMPARE(m_endCount, 1);
    QVERIFY(!m_session->dm().isConnected());
    QVERIFY(!m_main->isVisible());
    // The short wait gives the nested timer a chance to fire if it has not already.
    QTest::qWait(10);
    QVERIFY(!exitDialogShown);
}

void TstMainWindow::restartAfterExitDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("直接退出") << "btnExit";
    QTest::newRow("X") << "btnClose";
}

// N9 shows the exit dialog, and both btnExit and btnClose lead on to the restart. The starter
// receives this executable's path and the current arguments without argv[0]. The connection is
// then closed, the end is called once and the window is hidden.
void TstMainWindow::restartAfterExitDialog()
{
    QFETCH(QString, button);
    QString started;
    QStringList startedArgs;
    m_main->setProgramStarter([&](const QString &program, const QStringList &args) {
        started = program;
        startedArgs = args;
        return true;
    });
    bool asked = false;
    whenModal<TfrmClose>([&](TfrmClose *dialog) {
        asked = true;
        clickButton(dialog, button);
    });
    triggerItem(QStringLiteral("N9"));
    QVERIFY(asked);
    QCOMPARE(started, QCoreApplication::applicationFilePath());
    QCOMPARE(startedArgs, QCoreApplication::arguments().mid(1));
    QVERIFY(!m_session->dm().isConnected());
    QCOMPARE(m_endCount, 1);
    QVERIFY(!m_main->isVisible());
}

// --- other commands ----------------------------------------------------------------------------

void TstMainWindow::editionSwitch_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("written");
    // from is the DBType in the settings file beforehand and written the value required
    // afterwards. An empty told means the user declined and only the question appears.
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("told");
    const QString up = QStringLiteral("提示：升级到网络版之前请您确认是否已经联系了Zanvo软件并获得了网络版服务器端管理程序,是否现在就升级？");
    const QString down = QStringLiteral("提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？");
    QTest::newRow("upgrade") << "N3" << 326 << true << 929 << up << QStringLiteral("已成功升级到网络版，请重新启动软件。");
    QTest::newRow("upgrade declined") << "N3" << 326 << false << 326 << up << QString();
    QTest::newRow("downgrade") << "N13" << 929 << true << 326 << down
                               << QStringLiteral("已成功转换为单机版，请重新启动软件。");
}

void TstMainWindow::editionSwitch()
{
    QFETCH(QString, item);
    QFETCH(int, from);
    QFETCH(bool, yes);
    QFETCH(int, written);
    QFETCH(QString, question);
    QFETCH(QString, told);
    const QString path = m_session->ctx().settingsPath();
    {
        IniFile ini(path);
        QVERIFY(ini.load());
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), from);
        ini.writeString(QStringLiteral("SysSet"), QStringLiteral("Keep"), QStringLiteral("me"));
        QVERIFY(ini.save());
    }
    MessageRecorder rec;
    rec.answerNext(yes);
    // Hidden items are disabled by Qt; the command behind them is what is tested here.
    m_main->menuItem(item)->setVisible(true);
    triggerItem(item);
    QVERIFY(rec.count() > 0);
    QCOMPARE(rec.messages().first().text, question);
    QCOMPARE(rec.messages().first().title, QStringLiteral("系统询问"));
    // One message when declined; the question and then the result when accepted.
    QCOMPARE(rec.count(), told.isEmpty() ? 1 : 2);
    if (!told.isEmpty())
        QCOMPARE(rec.lastText(), told);
    QCOMPARE(iniReadInteger(path, QStringLiteral("SysSet"), QStringLiteral("DBType"), 0), written);
    QCOMPARE(iniReadString(path, QStringLiteral("SysSet"), QStringLiteral("Keep")), QStringLiteral("me"));
}

void TstMainWindow::editionSwitchReportsUnwritableFile()
{
    // Pointing AppPath into a missing folder makes the settings file unwritable. The second of the
    // two messages must be an Error-kind box whose text starts with 写入设置文件失败.
    m_session->ctx().AppPath = m_session->home().path() + QStringLiteral("no-such-folder/");
    MessageRecorder rec;
    m_main->menuItem(QStringLiteral("N3"))->setVisible(true);
    triggerItem(QStringLiteral("N3"));
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Error);
    QVERIFY2(rec.lastText().startsWith(QStringLiteral("写入设置文件失败")), qPrintable(rec.lastText()));
}

// In the stand-alone context the registered dialog does not run and a warning appears. With DBType
// 929 the dialog runs and no new message is added.
void TstMainWindow::serverSettingsInStandAlone()
{
    int shown = 0;
    m_main->registerDialog(QStringLiteral("mmNetConne"), [&shown](QWidget *) { ++shown; });
    MessageRecorder rec;
    triggerItem(QStringLiteral("mmNetConne"));
    QCOMPARE(shown, 0);
    QCOMPARE(rec.lastText(), QStringLiteral("单机版不需设置服务器连接信息。"));
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Warning);

    m_session->ctx().DBType = 929;
    triggerItem(QStringLiteral("mmNetConne"));
    QCOMPARE(shown, 1);
    QCOMPARE(rec.count(), 1);
}

// The SalesError thrown by the dialog callback is caught by the window, which shows the general
// "打开窗体失败。" text rather than the error's own message.
void TstMainWindow::settingsFailureShowsPlainMessage()
{
    m_main->registerDialog(QStringLiteral("mmSysSet"), [](QWidget *) {
        throw SalesError(QStringLiteral("读取公司资料失败"));
    });
    MessageRecorder rec;
    triggerItem(QStringLiteral("mmSysSet"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), QStringLiteral("打开窗体失败。"));
}

void TstMainWindow::contactsOpenTheirLinks_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QUrl>("url");
    const QUrl mail(QStringLiteral("mailto:") + Vendor::SupportEmail);
    // N26 opens a mailto link directly rather than a mail dialog. Status panel 2 shares QQQQ1's
    // chat link, and panel 3 the mail link.
    QTest::newRow("N24") << "N24" << QUrl(Vendor::WebAddress);
    QTest::newRow("QQQQ1") << "QQQQ1" << QUrl(Vendor::ChatContact);
    QTest::newRow("N26 without the mail dialog") << "N26" << mail;
    QTest::newRow("panel 2") << "sbPanel2" << QUrl(Vendor::ChatContact);
    QTest::newRow("panel 3") << "sbPanel3" << mail;
}

void TstMainWindow::contactsOpenTheirLinks()
{
    QFETCH(QString, source);
    QFETCH(QUrl, url);
    if (source.startsWith(QLatin1String("sbPanel"))) {
        auto *panel = m_main->findChild<QLabel *>(source);
        // A plain left-button click inside the label is enough to open its link.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(40, 5));
    } else {
        triggerItem(source);
    }
    // Exactly one URL must reach the opener.
    QCOMPARE(m_opened, QList<QUrl>{url});
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"

/*
 * The main window, whose menu items are indexed by component name in m_items and run through
 * runCommand. runCommand looks in three registries in turn: built-in commands, registered dialogs,
 * then page factories. Whether an item is enabled depends on the rights captured by applyRights
 * and on whether anything is registered for it; updateCommandState recomputes this whenever
 * registration or rights change. Pages open one per kind in tabs, each wrapped in a PageSheet, and
 * an event filter on each page removes its tab when the page hides. Closing goes through the exit
 * dialog unless endProgram has set m_skipExitDialog. Restart, update and the lock's exit all end
 * through the replaceable end-program hook.
 */
#include "mainwindow.h"

#include "aboutdialog.h"
#include "app/error.h"
#include "app/helpers.h"
#include "app/inifile.h"
#include "app/vendor.h"
#include "closedialog.h"
#include "homepage.h"
#include "locksys.h"
#include "formbase.h"
#include "messagebox.h"
#include "session.h"
#include "windowfit.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in its own function at global
// scope.
static void registerShellResources()
{
    Q_INIT_RESOURCE(shell);
}

void initShellResources()
{
    // A static library's resources are only linked in when something asks for them.
    static const bool done = (registerShellResources(), true);
    Q_UNUSED(done);
}

namespace {

/** A tab of MainPage: holds one page, so the page's own hiding tells us it has closed. */
class PageSheet : public QWidget
{
public:
    PageSheet(QString kind, QWidget *page)
        : m_kind(std::move(kind))
        , m_page(page)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }
    const QString &kind() const { return m_kind; }
    QWidget *page() const { return m_page; }

private:
    QString m_kind;
    // QPointer becomes null if the page is deleted elsewhere, so page() returns null rather than a
    // dangling pointer.
    QPointer<QWidget> m_page;
};

struct Item
{
    const char *name;      // null for a separator
    const char *caption;
    const char *icon = nullptr;
    bool hidden = false;
};
// A null name makes fill add a separator instead of an action.
const Item Separator{nullptr, nullptr};

const QString OpenFailed = QStringLiteral("打开窗体失败。");

/**
 * A status panel just wide enough for its text at its own font, with an "x"
 * to spare at the end. Fixed pixel widths cut texts short at other fonts, and
 * panels wider than their text push each other over in a narrow window, where
 * the bar draws one over the other.
 */
void fitToText(QLabel *panel)
{
    const QFontMetrics fm = panel->fontMetrics();
    // Example: frame width 1, no indent of its own, "x" 7 px wide, text 100 px. Then lead is 3 and
    // the width is 2 + 3 + 100 + 7 = 112.
    const int x = fm.horizontalAdvance(QLatin1Char('x'));
    // A framed label starts its text half an "x" in unless it has an indent of its own.
    const int lead = panel->indent() >= 0 ? panel->indent() : x / 2;
    panel->setFixedWidth(2 * panel->frameWidth() + lead + fm.horizontalAdvance(panel->text()) + x);
}

QString iconPath(const char *name)
{
    return QStringLiteral(":/shell/icons/%1.svg").arg(QLatin1String(name));
}

}

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_startProgram([](const QString &program, const QStringList &args) {
        // The process is started detached so that it outlives this one, as restart and update
        // need.
        return QProcess::startDetached(program, args);
    })
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    initShellResources();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Set first so that eventFilter, which can still receive hide events from pages being torn
    // down, stops touching tabs.
    m_destroying = true;
    // The registration is cleared only if it still points at this window.
    if (Session::mainWindow() == this)
        Session::setMainWindow(nullptr);
}

void TfrmMain::FormCreate()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Vendor::ProductTitle + QLatin1Char(' ')
                   + FileVersionShort(QCoreApplication::applicationFilePath()));
    setWindowIcon(QIcon(iconPath("app")));
    resize(831, 444);
    Session::setMainWindow(this);
    // Message boxes shown later are parented to this window.
    MessageBoxSeam::setParentWidget(this);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("MainPage"));
    m_pages->setDocumentMode(true);
    // The filter on the tab bar catches double-clicks, which close the page under the pointer.
    m_pages->tabBar()->installEventFilter(this);
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmMain::MainPageChange);
    setCentralWidget(m_pages);

    buildMenu();
    buildStatusBar();

    // The home page is registered under kind "TfrmUI" and has no menu item. It is given lookups
    // for this window's menu items and their command states.
    registerPage(HomePage, [this] {
        return new TfrmUI([this](const QString &name) { return menuItem(name); },
                          [this](const QString &name) { return commandState(name); });
    });
}

QAction *TfrmMain::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    // m_items also holds the top-level menus and the contact submenu. Only names added here go
    // into m_commandNames, and only those are ever greyed by updateCommandState or reported by
    // commandState.
    m_items.insert(name, action);
    m_commandNames << name;
    // Each trigger goes through runCommand, so the enabled check and the registry order apply to
    // every menu item.
    connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
    return action;
}

void TfrmMain::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    auto topMenu = [this, bar](const char *name, const char *caption) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QLatin1String(name));
        menu->setToolTipsVisible(true); // only commands not provided carry one
        // The menu action takes the same name as the menu, so menuItem can find top-level menus.
        menu->menuAction()->setObjectName(QLatin1String(name));
        m_items.insert(QLatin1String(name), menu->menuAction());
        return menu;
    };
    auto fill = [this](QMenu *menu, std::initializer_list<Item> items) {
        for (const Item &item : items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction *action = addItem(menu, QLatin1String(item.name), QString::fromUtf8(item.caption));
            if (item.icon)
                action->setIcon(QIcon(iconPath(item.icon)));
            // Hidden items (N3, N13, mmUpdate) are still created and indexed, and only made
            // invisible.
            action->setVisible(!item.hidden);
        }
    };

    fill(topMenu("mnuSystem", "【系统管理】"),
         {{"mmSysSet", "系统参数设置", "settings"},
          {"mmNetConne", "服务器连接设置", "server"},
          {"mmOperMan", "系统操作员管理", "operators"},
          {"mmModWenTi", "修改密码提示问题", "question"},
          {"mmModPas", "修改我的登陆密码", "password"},
          Separator,
          {"mmBackup", "备份当前账套数据", "backup"},
          {"mmRest", "恢复旧的账套数据", "restore"},
          {"mmReBuildData", "压缩整理当前账套", "optimize"},
          {"mmSQL", "SQL命令维护工具", "sql"},
          Separator,
          {"mmClean", "系统状态初始化管理", "initialise"},
          {"mmClose", "关闭打开的所有页面", "close-pages"},
          Separator,
          {"N9", "重启软件", "restart"},
          {"N12", "锁定系统", "lock"},
          {"mmOut", "退出系统", "exit"}});

    fill(topMenu("mnuData", "【资料管理】"),
         {{"mmCustom", "客户资料管理", "customer"},
          {"mmEmp", "员工资料管理", "employee"},
          Separator,
          {"mmSpKg", "规格型号管理", "spec"},
          {"mmDW", "计量单位管理", "unit"},
          {"mmCls", "货品分类管理", "category"},
          {"mmSpInfo", "货品资料管理", "product"},
          Separator,
          {"mmMoneyType", "结算方式管理", "settlement"},
          {"mmShType", "提货方式管理", "delivery"}});

    fill(topMenu("mnuSales", "【销售管理】"),
         {{"mmSXCH", "销售出库单据管理", "bill"},
          {"mmSXTH", "销售退货单据管理", "return"},
          Separator,
          {"mmSXSK", "销售收款单据管理", "receipt"}});

    fill(topMenu("mnuReports", "【对账分析】"),
         {{"mmDaySaleReport", "每日销售统计报表", "report-day"},
          {"mmMonthSaleReport", "每月销售统计报表", "report-month"},
          {"mmYearSaleReport", "年终销售统计报表", "report-year"},
          Separator,
          {"mmSXCHDetail", "销售出库明细报表", "detail"},
          {"mmSXTHDetail", "销售退货明细报表", "detail-return"},
          Separator,
          {"mmkhsum", "按客户统计销售报表", "sum-customer"},
          {"mmempsum", "按经手人统计销售报表", "sum-employee"},
          {"mmspsum", "按货品统计销售报表", "sum-product"},
          Separator,
          {"mmYSSum", "应收客户账款总帐", "receivable"},
          {"mmYs", "应收客户账款对账单", "statement"}});

    QMenu *help = topMenu("mnuHelp", "【系统帮助】");
    fill(help,
         {{"N5", "系统帮助说明", "help"},
          {"N3", "升级到网络版", nullptr, true},
          {"N13", "转换为单机版", nullptr, true},
          Separator});
    // The contact submenu is built by hand because fill only makes plain actions. Its menu action
    // is indexed but is not a command name, so it is never disabled.
    QMenu *contact = help->addMenu(QIcon(iconPath("chat")), QStringLiteral("联系我们"));
    contact->setObjectName(QStringLiteral("N11"));
    contact->setToolTipsVisible(true);
    contact->menuAction()->setObjectName(QStringLiteral("N11"));
    m_items.insert(QStringLiteral("N11"), contact->menuAction());
    fill(contact,
         {{"N24", "访问官方网站", "web"},
          {"N26", "发送电子邮件【推荐】", "mail"},
          {"QQQQ1", "在线QQ咨询(本机需装QQ软件)", "chat"}});
    fill(help,
         {Separator,
          {"mmUpdate", "在线更新", nullptr, true},
          {"N65", "关于...", "about"}});

    // Built-ins are checked first in runCommand. mmNetConne and N26 still reach registered
    // dialogs, because their handlers call runDialog themselves.
    addBuiltIn(QStringLiteral("mmNetConne"), [this] { mmNetConneClick(); });
    addBuiltIn(QStringLiteral("mmClose"), [this] { closeAllPages(); });
    addBuiltIn(QStringLiteral("N9"), [this] { N9Click(); });
    addBuiltIn(QStringLiteral("N12"), [this] { N12Click(); });
    addBuiltIn(QStringLiteral("mmOut"), [this] { close(); });
    addBuiltIn(QStringLiteral("N5"), [this] { N5Click(); });
    addBuiltIn(QStringLiteral("N3"), [this] { switchEdition(Edition::On); });
    addBuiltIn(QStringLiteral("N13"), [this] { switchEdition(Edition::Off); });
    addBuiltIn(QStringLiteral("N24"), [this] { openUrl(QUrl(Vendor::WebAddress)); });
    addBuiltIn(QStringLiteral("N26"), [this] { N26Click(); });
    addBuiltIn(QStringLiteral("QQQQ1"), [this] { openUrl(QUrl(Vendor::ChatContact)); });
    addBuiltIn(QStringLiteral("mmUpdate"), [this] { mmUpdateClick(); });
    addBuiltIn(QStringLiteral("N65"), [this] { N65Click(); });

    // Now that the built-ins exist, every item gets its state. Items with nothing behind them
    // start disabled, with NotProvidedMessage as their tooltip.
    for (const QString &name : std::as_const(m_commandNames))
        updateCommandState(name);
}

void TfrmMain::addBuiltIn(const QString &name, std::function<void()> command)
{
    m_builtIns.insert(name, std::move(command));
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("sbMain"));
    // Six panels: 0 account set, 1 operator, 2 chat, 3 email, 4 version, 5 edition. The
    // eventFilter and the icon loop below rely on 2 and 3.
    for (int i = 0; i < 6; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(panel);
        m_panels[i] = panel;
    }
    const AppContext &ctx = Session::ctx();
    m_panels[5]->setText(ctx.DBType == Edition::Off ? QStringLiteral("单机版") : QStringLiteral("网络版"));
    m_panels[0]->setText(QStringLiteral("当前帐套：") + ctx.AccountSet);
    m_panels[1]->setText(QStringLiteral("操作员：[") + ctx.UserCode + QStringLiteral("]") + ctx.UserName);
    m_panels[2]->setText(QStringLiteral("在线客服咨询"));
    m_panels[2]->setToolTip(Vendor::ChatContact);
    m_panels[3]->setText(Vendor::SupportEmail);
    m_panels[3]->setToolTip(QStringLiteral("发送电子邮件"));
    m_panels[4]->setText(QStringLiteral("程序版本号：") + FileVersionText(QCoreApplication::applicationFilePath()));

    // The contact icons sit at the top-left corner of their panels.
    const char *icons[2] = {"chat", "mail"};
    for (int i = 0; i < 2; ++i) {
        QLabel *panel = m_panels[2 + i];
        // An indent of 22 leaves room for the 16-px icon placed at x 3 (3 + 16 = 19) before the
        // text.
        panel->setIndent(22);
        panel->setCursor(Qt::PointingHandCursor);
        // The filter turns a left-button release on either panel into opening the chat link or a
        // mail.
        panel->installEventFilter(this);
        auto *icon = new QLabel(panel);
        icon->setObjectName(QStringLiteral("imgContact%1").arg(i + 1));
        icon->setPixmap(QIcon(iconPath(icons[i])).pixmap(16, 16));
        icon->setGeometry(3, 1, 16, 16);
    }
    // Widths are fitted last because they depend on both the text and the indent set above.
    for (QLabel *panel : m_panels)
        fitToText(panel);
}

void TfrmMain::showMaximizedOnScreen()
{
    // The rectangle inside the frame: placed so, the title bar too is on the screen.
    if (const QRect inside = WindowFit::filling(this); !inside.isEmpty())
        setGeometry(inside);
    showMaximized();
}

QAction *TfrmMain::menuItem(const QString &name) const
{
    return m_items.value(name);
}

// --- command registry ---------------------------------------------------------------------------

void TfrmMain::registerPage(const QString &kind, PageFactory factory)
{
    m_factories.insert(kind, std::move(factory));
    // A registration made after buildMenu re-evaluates the item, enabling it if the rights allow.
    // Kinds without a menu item, such as the home page, skip this.
    if (m_items.contains(kind))
        updateCommandState(kind);
}

void TfrmMain::registerDialog(const QString &menuName, DialogRunner runner)
{
    m_dialogs.insert(menuName, std::move(runner));
    if (m_items.contains(menuName))
        updateCommandState(menuName);
}

bool TfrmMain::hasCommand(const QString &name) const
{
    // The stand-alone edition answers the server command itself, with a warning.
    if (name == QLatin1String("mmNetConne"))
        return !Session::ctx().isNetwork() || m_dialogs.contains(name);
    // Built-ins count as provided, so items like mmClose or mmOut never show the not-provided
    // tooltip.
    return m_builtIns.contains(name) || m_dialogs.contains(name) || m_factories.contains(name);
}

void TfrmMain::updateCommandState(const QString &name)
{
    QAction *action = m_items.value(name);
    if (!action || !m_commandNames.contains(name))
        return;
    const bool provided = hasCommand(name);
    // Before applyRights runs, every command counts as granted.
    action->setEnabled(m_rightGranted.value(name, true) && provided);
    // A greyed item says why when the rights are not the reason.
    action->setToolTip(provided ? QString() : NotProvidedMessage);
}

CommandState TfrmMain::commandState(const QString &name) const
{
    QAction *action = m_items.value(name);
    if (!action || !m_commandNames.contains(name))
        return CommandState::NotProvided;
    if (!m_rightGranted.value(name, true))
        return CommandState::Denied;
    if (!hasCommand(name))
        return CommandState::NotProvided;
    return action->isEnabled() ? CommandState::Available : CommandState::Denied;
}

void TfrmMain::applyRights(const std::function<void(QMenuBar *)> &menuPop)
{
    // Rights decide from the designed state: everything enabled.
    for (const QString &name : std::as_const(m_commandNames))
        m_items.value(name)->setEnabled(true);
    if (menuPop)
        menuPop(menuBar());
    for (const QString &name : std::as_const(m_commandNames))
        m_rightGranted.insert(name, m_items.value(name)->isEnabled());
    for (const QString &name : std::as_const(m_commandNames))
        updateCommandState(name);
}

void TfrmMain::runCommand(const QString &name)
{
    QAction *action = m_items.value(name);
    // A disabled item runs nothing, even when called directly. A name without an action falls
    // through to the registries.
    if (action && !action->isEnabled())
        return;
    // Lookup order is built-in, then dialog, then page. A name found in none of them does nothing.
    if (const auto builtIn = m_builtIns.value(name)) {
        builtIn();
        return;
    }
    if (m_dialogs.contains(name)) {
        runDialog(name);
        return;
    }
    if (m_factories.contains(name))
        ShowMPIForm(name);
}

void TfrmMain::runDialog(const QString &name)
{
    const DialogRunner runner = m_dialogs.value(name);
    if (!runner)
        return;
    try {
        runner(this);
    } catch (const SalesError &e) {
        if (name == QLatin1String("mmSysSet"))
            ShowInfoBox(OpenFailed, Vendor::ProductTitle);
        else
            ShowErrorBox(e.message());
    } catch (const std::exception &) {
        ShowInfoBox(OpenFailed, Vendor::ProductTitle);
    }
}

// --- pages --------------------------------------------------------------------------------------

QWidget *TfrmMain::pageAt(int index) const
{
    // Every tab widget is a PageSheet made in ShowMPIForm. An index of -1 yields no widget and
    // therefore null.
    auto *sheet = static_cast<PageSheet *>(m_pages->widget(index));
    return sheet ? sheet->page() : nullptr;
}

int TfrmMain::indexOfPage(QWidget *page) const
{
    if (!page)
        return -1;
    for (int i = 0; i < m_pages->count(); ++i)
        if (pageAt(i) == page)
            return i;
    return -1;
}

QWidget *TfrmMain::page(const QString &kind) const
{
    return m_open.value(kind);
}

QWidget *TfrmMain::ShowMPIForm(const QString &kind)
{
    QWidget *page = m_open.value(kind);
    if (!page) {
        const PageFactory factory = m_factories.value(kind);
        if (!factory)
            return nullptr;
        try {
            page = factory();
        } catch (const SalesError &e) {
            ShowErrorBox(e.message());
            return nullptr;
        } catch (const std::exception &) {
            ShowInfoBox(OpenFailed, Vendor::ProductTitle);
            return nullptr;
        }
        if (!page)
            return nullptr;
        // The parentless page becomes a plain child widget for embedding in its sheet. With
        // WA_DeleteOnClose, close() frees it.
        page->setWindowFlags(Qt::Widget);
        page->setAttribute(Qt::WA_DeleteOnClose);
        auto *sheet = new PageSheet(kind, page);
        sheet->setObjectName(QStringLiteral("ts") + kind);
        m_open.insert(kind, page);
        m_pages->addTab(sheet, page->windowTitle().trimmed());
        page->show();
        // From now on the filter sees the page hide itself, which removes its tab.
        page->installEventFilter(this);
    }
    const int index = indexOfPage(page);
    // When the tab is already current, currentChanged does not fire, so focus is given directly;
    // otherwise MainPageChange does it.
    if (m_pages->currentIndex() != index)
        m_pages->setCurrentIndex(index);
    else
        focusPage(index);
    page->show();
    return page;
}

void TfrmMain::CloseMPISheet(QWidget *page)
{
    const int index = indexOfPage(page);
    if (index < 0)
        return;
    auto *sheet = static_cast<PageSheet *>(m_pages->widget(index));
    // The m_open entry is dropped only while it still maps to this page.
    if (m_open.value(sheet->kind()) == page)
        m_open.remove(sheet->kind());
    // The filter is removed before the tab, so no later hide of this page comes back here.
    page->removeEventFilter(this);
    m_pages->removeTab(index);
    // The sheet is deleted later because this may be running inside an event of the page it holds.
    sheet->deleteLater();
    // Closing tab 2 activates tab 1. Closing tab 0 leaves the choice to the tab widget.
    if (index > 0) {
        m_pages->setCurrentIndex(index - 1);
        focusPage(index - 1);
    }
}

void TfrmMain::closeAllPages()
{
    // Going backwards keeps the unvisited indexes valid while each close removes its tab through
    // the filter. With three tabs, closing 2 leaves 0 and 1 in place.
    for (int i = m_pages->count() - 1; i >= 0; --i)
        if (QWidget *page = pageAt(i))
            page->close();
}

void TfrmMain::focusPage(int index)
{
    QWidget *page = pageAt(index);
    if (!page)
        return;
    page->raise();
    // Restores the control that last had focus inside the page.
    if (QWidget *focus = page->focusWidget())
        focus->setFocus();
    else
        page->setFocus();
}

void TfrmMain::MainPageChange(int index)
{
    // Any exception from focusing is swallowed, so a tab switch never throws out of the signal.
    try {
        focusPage(index);
    } catch (...) {
    }
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (m_destroying)
        return QMainWindow::eventFilter(watched, event);

    // A page hid itself: it has closed (or will be freed now that it is out of sight).
    if (event->type() == QEvent::HideToParent && watched->isWidgetType()) {
        auto *page = static_cast<QWidget *>(watched);
        if (indexOfPage(page) >= 0) {
            CloseMPISheet(page);
            // Deleted here as well, because a page that only hid has not been freed by
            // WA_DeleteOnClose.
            page->deleteLater();
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_pages->tabBar()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The tab under the pointer is the active one by now, whether the bar switches on press or release.
            const int clicked = m_pages->tabBar()->tabAt(mouse->position().toPoint());
            // Switching first makes the close below hit the tab under the pointer.
            if (clicked >= 0 && clicked != m_pages->currentIndex())
                m_pages->setCurrentIndex(clicked);
            if (QWidget *page = pageAt(m_pages->currentIndex()))
                page->close();
            // Returning true consumes the double-click so the tab bar does not handle it further.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease
               && (watched == m_panels[2] || watched == m_panels[3])) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            openUrl(watched == m_panels[2] ? QUrl(Vendor::ChatContact)
                                           : QUrl(QStringLiteral("mailto:") + Vendor::SupportEmail));
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- closing ------------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // endProgram sets this so that restart, update and the lock's exit close without asking.
    if (m_skipExitDialog) {
        event->accept();
        return;
    }
    TfrmClose dialog(this);
    dialog.setExitBackup(m_exitBackup);
    dialog.exec();
    // The dialog's FisClose decides. Ignoring the event keeps the window open.
    if (dialog.FisClose)
        event->accept();
    else
        event->ignore();
}

void TfrmMain::endProgram()
{
    // The flag is set before close() so that closeEvent accepts at once.
    m_skipExitDialog = true;
    close();
    if (m_endProgram)
        m_endProgram();
    else
        QCoreApplication::exit(0);
}

// --- commands -----------------------------------------------------------------------------------

void TfrmMain::mmNetConneClick()
{
    if (!Session::ctx().isNetwork()) {
        ShowWarnBox(QStringLiteral("单机版不需设置服务器连接信息。"));
        return;
    }
    runDialog(QStringLiteral("mmNetConne"));
}

void TfrmMain::N9Click()
{
    // The exit dialog comes first (a backup can be made there); the restart follows whatever was chosen.
    close();
    if (Session::isInstalled())
        Session::dm().closeConnections();
    // The new instance gets this program's path and the same arguments, without the program name
    // at index 0.
    if (!m_startProgram(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1)))
        ShowErrorBox(QStringLiteral("重新启动软件失败。"));
    endProgram();
}

void TfrmMain::N12Click()
{
    TfrmLockSys lock(this);
    // The lock's exit command ends through this window, so it too skips the exit dialog.
    lock.setEndProgram([this] { endProgram(); });
    lock.exec();
}

void TfrmMain::N5Click()
{
    // The table of contents, through the same opener as F1.
    HelpPages::open(HelpPages::indexFile());
}

void TfrmMain::switchEdition(int dbType)
{
    const bool up = dbType == Edition::On;
    if (!AskYesNo(up ? QStringLiteral("提示：升级到网络版之前请您确认是否已经联系了Zanvo软件并获得了网络版服务器端管理程序,是否现在就升级？")
                     : QStringLiteral("提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？")))
        return;
    IniFile ini(Session::ctx().settingsPath());
    // A load or save failure stops with its error and no success message. The new DBType is only
    // written to the settings file.
    if (!ini.load()) {
        ShowErrorBox(QStringLiteral("读取设置文件失败：") + ini.errorString());
        return;
    }
    ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), dbType);
    if (!ini.save()) {
        ShowErrorBox(QStringLiteral("写入设置文件失败：") + ini.errorString());
        return;
    }
    ShowInfoBox(up ? QStringLiteral("已成功升级到网络版，请重新启动软件。")
                   : QStringLiteral("已成功转换为单机版，请重新启动软件。"));
}

void TfrmMain::N26Click()
{
    // A registered N26 dialog takes precedence over the plain mailto link.
    if (m_dialogs.contains(QStringLiteral("N26")))
        runDialog(QStringLiteral("N26"));
    else
        openUrl(QUrl(QStringLiteral("mailto:") + Vendor::SupportEmail));
}

void TfrmMain::mmUpdateClick()
{
    // AppPath is joined directly to the name, so it must already end with a separator.
    const QString updater = Session::ctx().AppPath + QStringLiteral("Update");
    if (!QFile::exists(updater)) {
        ShowErrorBox(QStringLiteral("在线更新程序不存在：") + updater);
        return;
    }
    // Pages are closed and connections released before the updater starts. The program then ends
    // without the exit dialog.
    closeAllPages();
    if (Session::isInstalled())
        Session::dm().closeConnections();
    if (!m_startProgram(updater, {Vendor::ProductShortCode}))
        ShowErrorBox(QStringLiteral("启动在线更新程序失败。"));
    endProgram();
}

void TfrmMain::N65Click()
{
    TfrmAbout about(this);
    about.exec();
}

void TfrmMain::openUrl(const QUrl &url)
{
    // A missing opener and a failed open both produce the error box.
    if (!m_openUrl || !m_openUrl(url))
        ShowErrorBox(QStringLiteral("无法打开：") + url.toString());
}

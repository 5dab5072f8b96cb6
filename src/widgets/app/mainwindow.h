#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QUrl;

/** Makes the shell's pictures (":/shell/icons/...") available; the main window does it itself. */
void initShellResources();

/** Whether a main-menu command can run for the operator. */
enum class CommandState {
    Available,
    Denied,      ///< the operator's rights refuse it
    NotProvided, ///< no window or command stands behind it in this build
};

/**
 * TfrmMain: the program's one top-level window. It hosts pages (lists, reports,
 * user management) in tabs, one instance per kind, and runs the main-menu
 * commands. It knows no concrete page or dialog: start-up registers them by the
 * component name of the menu item that opens them, and a command with nothing
 * registered stays disabled, its tooltip saying that the function is not
 * provided yet.
 */
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *()>;
    using DialogRunner = std::function<void(QWidget *parent)>;

    /** The kind of the home page. */
    static inline const QString HomePage = QStringLiteral("TfrmUI");
    /** What a command without a window answers. */
    static inline const QString NotProvidedMessage = QStringLiteral("该功能尚未提供。");

    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    /**
     * A page opened in a tab by the menu item `kind` (or by ShowMPIForm for kinds
     * that have no menu item). The factory returns a parentless widget; its title
     * becomes the tab's caption. A page ends by closing (or hiding) itself: its
     * tab goes and the page is freed.
     */
    void registerPage(const QString &kind, PageFactory factory);
    /** A modal dialog, or any command, run by the menu item `menuName`. */
    void registerDialog(const QString &menuName, DialogRunner runner);

    /**
     * Applies the operator's menu rights (`menuPop` enables or disables the
     * second-level items of the menu bar). Commands without a registered page or
     * dialog stay disabled whatever the rights say, and a command registered
     * later keeps the denial.
     */
    void applyRights(const std::function<void(QMenuBar *)> &menuPop);

    /** Opens the page of `kind` once, activates its tab and shows it; null when nothing is registered. */
    QWidget *ShowMPIForm(const QString &kind);
    /** Removes the tab of a page that has closed and activates the tab before it. */
    void CloseMPISheet(QWidget *page);
    /** The open page of `kind`, if any. */
    QWidget *page(const QString &kind) const;
    /**
     * Shows the window maximised on its screen. Its restored size fills the
     * screen's free area first, so a window manager that ignores the first
     * maximise still shows all of it, status bar included.
     */
    void showMaximizedOnScreen();
    /** Opens the home page as the first tab. */
    void openHomePage() { ShowMPIForm(HomePage); }
    /** Asks every page, last to first, to close ("关闭打开的所有页面"). */
    void closeAllPages();

    QTabWidget *pageControl() const { return m_pages; }
    /** A menu item by its component name (top-level menus included). */
    QAction *menuItem(const QString &name) const;
    /** Rights first: a denied command is Denied whether or not it is provided. */
    CommandState commandState(const QString &name) const;

    // Hooks. The defaults do the real thing; tests replace them to observe.
    /** The backup made by "备份退出" in the exit dialog; without one that button is disabled. */
    void setExitBackup(std::function<void()> backup) { m_exitBackup = std::move(backup); }
    /**
     * The last step of ending the program without the exit dialog (restart, screen
     * lock, updater), after the window has closed; by default the event loops end.
     */
    void setEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }
    /** Starts a detached program. */
    void setProgramStarter(std::function<bool(const QString &, const QStringList &)> starter)
    {
        m_startProgram = std::move(starter);
    }
    /** Opens a link or file with the desktop's handler. */
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildMenu();
    void buildStatusBar();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);
    void addBuiltIn(const QString &name, std::function<void()> command);

    void runCommand(const QString &name);
    bool hasCommand(const QString &name) const;
    void updateCommandState(const QString &name);
    void runDialog(const QString &name);

    void MainPageChange(int index);
    void focusPage(int index);
    QWidget *pageAt(int index) const;
    int indexOfPage(QWidget *page) const;

    void mmNetConneClick();
    void N9Click();
    void N12Click();
    void N5Click();
    void switchEdition(int dbType);
    void N26Click();
    void mmUpdateClick();
    void N65Click();
    void openUrl(const QUrl &url);
    void endProgram();

    QTabWidget *m_pages = nullptr;
    QHash<QString, QAction *> m_items;
    QStringList m_commandNames;
    QHash<QString, std::function<void()>> m_builtIns;
    QHash<QString, PageFactory> m_factories;
    QHash<QString, DialogRunner> m_dialogs;
    QHash<QString, bool> m_rightGranted;
    QHash<QString, QPointer<QWidget>> m_open;
    QLabel *m_panels[6] = {};

    std::function<void()> m_exitBackup;
    std::function<void()> m_endProgram;
    std::function<bool(const QString &, const QStringList &)> m_startProgram;
    std::function<bool(const QUrl &)> m_openUrl;
    bool m_skipExitDialog = false;
    bool m_destroying = false;
};

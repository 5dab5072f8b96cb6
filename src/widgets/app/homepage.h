#pragma once

#include "formbase.h"
#include "mainwindow.h"

#include <functional>

class QAction;
class QTabWidget;
class QToolButton;

/**
 * TfrmUI: the home page ("软件首页"), the main window's first tab. Its picture
 * buttons run main-menu commands, so a command the user has no right to is
 * refused here as well, and one without a window says that it is not provided.
 * It never closes.
 */
class TfrmUI : public TfrmBase
{
    Q_OBJECT
public:
    /** Finds a main-menu item by its component name. */
    using MenuLookup = std::function<QAction *(const QString &name)>;
    /** Tells whether a main-menu command can run. */
    using StateLookup = std::function<CommandState(const QString &name)>;

    TfrmUI(MenuLookup menuItem, StateLookup commandState, QWidget *parent = nullptr);

    /** The family of the buttons and page tabs, given the installed families. */
    static QString fontFamilyFor(const QStringList &installedFamilies);

    static inline const QString NoRightMessage = QStringLiteral("对不起，您没有查看该应用的权限，请与管理员联系。");

public slots:
    void reject() override;

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runMenuItem(const QString &menuName);
    void setHover(QToolButton *button, bool hovered);

    MenuLookup m_menuItem;
    StateLookup m_commandState;
    QTabWidget *m_pages = nullptr;
};

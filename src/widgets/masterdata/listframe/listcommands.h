#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStyle>

class QAction;
class QFrame;
class QMenu;
class QToolButton;
class QWidget;

/**
 * The tool bar of a list window and the grid's popup menu that mirrors it.
 * A button's click runs its operation unconditionally; a menu item (and its
 * shortcut) clicks the button only while the button allows it, and is
 * enabled exactly then, so rights that disable a button block its item too.
 */
class ListCommands : public QObject
{
    Q_OBJECT
public:
    /** When a menu item may act for its button. */
    enum class Rule {
        Enabled,           ///< document lists: hidden buttons still act through the menu
        EnabledAndVisible, ///< master-data lists
    };

    struct Button
    {
        const char *name;
        QString caption;
        QString hint;
        QStyle::StandardPixmap icon;
        bool shown = true;
    };

    struct Item
    {
        QString caption;       ///< empty: a separator
        const char *button = nullptr;
        QKeySequence shortcut = {};
        bool shown = true;
        const char *name = nullptr; ///< objectName of the menu item
    };

    ListCommands(QWidget *owner, Rule rule);

    /** The tool bar `ttBar` with the buttons in order, each `width` × 44 pixels. */
    QFrame *createToolBar(const QList<Button> &buttons, int width);
    /** The popup menu; its items are also the owner's shortcuts. */
    QMenu *createMenu(const QString &name, const QList<Item> &items);

    QToolButton *button(const QString &name) const { return m_buttons.value(name); }
    QAction *action(const QString &buttonName) const { return m_actions.value(buttonName); }
    QMenu *menu() const { return m_menu; }
    QFrame *toolBar() const { return m_bar; }

    /** True when the button exists and the rule lets its menu item act. */
    bool allows(const QString &buttonName) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync(QToolButton *button);

    QWidget *m_owner;
    Rule m_rule;
    QFrame *m_bar = nullptr;
    QMenu *m_menu = nullptr;
    QHash<QString, QToolButton *> m_buttons;
    QHash<QString, QAction *> m_actions;
};

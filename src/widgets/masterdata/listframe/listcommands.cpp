/*
 * Builds a tool bar of buttons kept by name and a popup menu whose items forward to those buttons.
 * Each button carries an event filter, so any change to its enabled or hidden state re-syncs the
 * matching menu action through allows(). createMenu syncs an item only when its button is already
 * registered, so the tool bar is expected to exist first; the triggered handler looks the button
 * up again at that moment.
 */
#include "listcommands.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

ListCommands::ListCommands(QWidget *owner, Rule rule)
    : QObject(owner)
    , m_owner(owner)
    , m_rule(rule)
{
}

// Each button gets a fixed width and height; the trailing stretch keeps them packed to the left.
QFrame *ListCommands::createToolBar(const QList<Button> &buttons, int width)
{
    m_bar = new QFrame(m_owner);
    m_bar->setObjectName(QStringLiteral("ttBar"));
    m_bar->setStyleSheet(QStringLiteral(
        "QFrame#ttBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c8c8c8, stop:1 #ffffff); }"));
    auto *layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (const Button &b : buttons) {
        auto *button = new QToolButton(m_bar);
        button->setObjectName(QLatin1String(b.name));
        // Some captions carry blanks either side to widen a button; the width is
        // fixed here, and the blanks would only push the words into an ellipsis.
        button->setText(b.caption.trimmed());
        button->setToolTip(b.hint);
        button->setIcon(m_owner->style()->standardIcon(b.icon));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(width, 44);
        button->setVisible(b.shown);
        // The filter is what keeps the menu actions in step with their buttons.
        button->installEventFilter(this);
        layout->addWidget(button);
        // Buttons are looked up by this name; a repeated name replaces the earlier hash entry
        // while both buttons stay in the bar.
        m_buttons.insert(QLatin1String(b.name), button);
    }
    layout->addStretch();
    return m_bar;
}

QMenu *ListCommands::createMenu(const QString &name, const QList<Item> &items)
{
    m_menu = new QMenu(m_owner);
    m_menu->setObjectName(name);
    for (const Item &item : items) {
        // An empty caption adds a separator and nothing else.
        if (item.caption.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item.caption);
        if (item.name)
            action->setObjectName(QLatin1String(item.name));
        action->setVisible(item.shown);
        if (!item.shortcut.isEmpty()) {
            action->setShortcut(item.shortcut);
            // Added to the owner with this context, the shortcut fires while focus is anywhere
            // inside the owner, even with the menu closed.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            m_owner->addAction(action);
        }
        const QString buttonName = QLatin1String(item.button);
        m_actions.insert(buttonName, action);
        // The item clicks its button rather than running code itself, so both share one handler;
        // allows is checked again at the moment of triggering.
        connect(action, &QAction::triggered, this, [this, buttonName] {
            if (allows(buttonName))
                m_buttons.value(buttonName)->click();
        });
        if (QToolButton *button = m_buttons.value(buttonName))
            sync(button);
    }
    return m_menu;
}

bool ListCommands::allows(const QString &buttonName) const
{
    const QToolButton *button = m_buttons.value(buttonName);
    if (!button || !button->isEnabled())
        return false;
    // Missing or disabled buttons never allow; an enabled button allows under Rule::Enabled even
    // when hidden, under EnabledAndVisible only while not explicitly hidden.
    return m_rule == Rule::Enabled || !button->isHidden();
}

void ListCommands::sync(QToolButton *button)
{
    // Buttons without a menu action are left alone.
    if (QAction *action = m_actions.value(button->objectName()))
        action->setEnabled(allows(button->objectName()));
}

bool ListCommands::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // An enable change, including one through a parent, or an explicit show or hide of the button
    // re-syncs its action; the event is never consumed.
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (auto *button = qobject_cast<QToolButton *>(watched))
            sync(button);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

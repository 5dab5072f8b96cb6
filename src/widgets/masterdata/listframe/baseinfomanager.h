#pragma once

#include "basemanager.h"

#include <functional>

class ListCommands;
class QAction;
class QFrame;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;

/**
 * TfrmBaseBaseInfoManager: the master-data lists (products, customers,
 * employees). Tool bar, grid `DBGrid` and its popup menu; the menu items and
 * the double click act only while their button is enabled and shown.
 *
 * RefreshRecord(AWhere) opens the list's query with the conditions AWhere
 * (none: every row), in key order.
 */
class TfrmBaseBaseInfoManager : public TfrmBaseManager
{
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoManager(QWidget *parent = nullptr);

    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void RefreshRecord(const QList<ListCondition> &AWhere = {});
    virtual void PrintRecord() {}

    QToolButton *toolButton(const QString &name) const;
    /** The popup item acting for a button. */
    QAction *menuAction(const QString &buttonName) const;
    QMenu *popupMenu() const;

    /** Texts of the record removal, each list its own. */
    struct DeleteTexts
    {
        QString empty;    ///< warning when the list has no rows
        QString question; ///< asked before deleting
        QString inUse;    ///< the store's refusal of a record that a bill names
    };

protected:
    void FirstLoad() override { RefreshRecord({}); }

    /** True when the list shows no row. */
    bool isListEmpty() const;
    /** The current row, -1 when there is none. */
    int currentRow() const;
    /** The trimmed key of the current row; empty when there is none. */
    QString currentKey() const;

    /**
     * The removal every list runs: warns on an empty list, refuses a record
     * that `inUse` reports, asks, removes, drops the row from the list and
     * confirms. `remove` throws SalesError (texts.inUse when a bill names the
     * record by then).
     */
    void deleteCurrent(const DeleteTexts &texts, const std::function<bool(const QString &code)> &inUse,
                       const std::function<void(const QString &code)> &remove);

    /** Runs an editor; a failure to open it shows "打开窗体失败。" and the reason. */
    void runEditor(const std::function<void()> &open);

    QVBoxLayout *bodyLayout() const { return m_body; }
    /** The splitter that holds the grid; a list may put a panel on its left. */
    QSplitter *gridSplitter() const { return m_splitter; }

    QToolButton *btnPrint = nullptr;
    ListGrid *DBGrid = nullptr;

private:
    void gridDoubleClicked();
    void navigate(int move);

    ListCommands *m_commands = nullptr;
    QVBoxLayout *m_body = nullptr;
    QSplitter *m_splitter = nullptr;
};

#pragma once

#include "basemanager.h"

class ListCommands;
class QAction;
class QMenu;
class QToolButton;
class QVBoxLayout;

/**
 * TfrmBaseDataManager: the document lists (shipment, return and receipt
 * bills). Tool bar with approval, grid `DBGridMain` with its popup menu; the
 * menu items and the double click act while their button is enabled, shown
 * or not. Rows of unapproved documents (a false `IsSH`) are drawn red.
 */
class TfrmBaseDataManager : public TfrmBaseManager
{
    Q_OBJECT
public:
    explicit TfrmBaseDataManager(QWidget *parent = nullptr);

    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}
    virtual void ConfirRecord() {}
    virtual void CancelRecord() {}

    /** True when a receipt line refers to the bill (code trimmed). Throws SalesError when the query fails. */
    bool CheckSXSKBill(const QString &sBillCode) const;

    QToolButton *toolButton(const QString &name) const;
    QAction *menuAction(const QString &buttonName) const;
    QMenu *popupMenu() const;

protected:
    /** Also draws unapproved documents red when the query has an `IsSH` column. */
    void setDocumentQuery(const ListQuery &query);

    /** The area right of the tool bar's row, below it: holds the grid. */
    QWidget *contentArea() const { return m_content; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }

    ListGrid *DBGridMain = nullptr;

private:
    void gridDoubleClicked();

    ListCommands *m_commands = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
};

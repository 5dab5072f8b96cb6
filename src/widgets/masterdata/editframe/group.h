#pragma once

#include "app/formbase.h"
#include "masterdata/lookupstore.h"

#include <optional>

class DataGrid;
class QLabel;
class QModelIndex;
class QPushButton;
class QStandardItemModel;

/**
 * TfrmGroup: keeps one lookup list (units, models and sizes, settlement and
 * delivery ways...) and doubles as its picker. ShowME(type) shows the dialog
 * modally; afterwards FClassName() holds the name the user double-clicked,
 * or nothing.
 */
class TfrmGroup : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmGroup(QWidget *parent = nullptr);

    /** Opens the list numbered 1 to 7 (LookupKind) modally; returns when it closes. */
    void ShowME(int TableType);

    int FTableType() const { return m_tableType; }
    /** The picked name, trimmed; empty until a pick. */
    QString FClassName() const { return m_className; }

    static constexpr int FirstColumnWidth = 225;

    /** Opens the list and returns the picked name (empty when closed without a pick). */
    static QString pick(int TableType, QWidget *parent = nullptr);

private:
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void DBGridDblClick(const QModelIndex &index);
    void findName();

    /** Reads the list again and puts the cursor on `current` (or the first row). */
    void reload(const QString &current = {});
    QString currentName() const;
    const LookupInfo &info() const { return LookupStore::info(*m_kind); }

    DataGrid *DBGrid = nullptr;
    QStandardItemModel *dsQry = nullptr;
    QLabel *lblEmpty = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnMod = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnClose = nullptr;

    int m_tableType = 0;
    std::optional<LookupKind> m_kind;
    QString m_className;
    QString m_lastFind;
};

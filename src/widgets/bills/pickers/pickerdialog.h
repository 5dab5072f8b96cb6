#pragma once

#include "app/formbase.h"

#include <QString>

class Database;
class ListQuery;
class PickerGrid;
struct PickerSource;
class QComboBox;
class QSplitter;
class QLineEdit;
class QPushButton;
class SqlListModel;

/**
 * What the three pickers share: a search row (field combo `cbbField`, keyword,
 * "查询", "选中", add and return buttons), a read-only result grid and the
 * rules for searching, choosing, adding and closing. A concrete picker says
 * what a chosen row hands back and how its list loads.
 *
 * The result is empty unless a row was chosen: the return button, Escape and
 * the window frame all leave it empty.
 */
class PickerDialog : public TfrmBase
{
    Q_OBJECT
public:
    PickerGrid *grid() const { return m_grid; }
    /** Null when the account set could not be reached. */
    SqlListModel *model() const { return m_model; }

protected:
    struct Setup
    {
        const PickerSource *source = nullptr;
        QString name;             ///< component name: objectName and grid layout file
        QString caption;
        QString hint;
        QString emptyGridText;
        QString nothingToChoose;  ///< the warning when no row can be chosen
        QString keyEditName;
        QString addCaption;
        QString closeCaption;
        bool addBeforeClose = true;
        QString addMenuItem;      ///< main-window item whose state the add button follows
        QString connectFailed;    ///< put before the driver's message when the account set cannot be reached
    };

    PickerDialog(const Setup &setup, QWidget *parent);

    /** Sets the result from the chosen row. */
    virtual void takeRow(int row) = 0;
    virtual void clearResult() = 0;
    /** Opens the master-data editor to add a record. */
    virtual void addRecord() = 0;
    /** The list after an add. */
    virtual void reloadAfterAdd() = 0;
    /** Shows the rows a search found. */
    virtual void showSearch(const ListQuery &query) = 0;

    /**
     * Shows the query's rows in the current sort and restores the saved
     * column layout whenever the columns are new (first list, list reopened). Throws SalesError (grid unchanged) when
     * the query fails.
     */
    void setListQuery(const ListQuery &query);
    /** Forgets the rows (the data set is closed). */
    void closeList();

    /** Holds the grid; the product picker puts its class tree before it. */
    QSplitter *body() const { return m_body; }
    const PickerSource &source() const { return *m_source; }

    /** The search button; false when a missing field or keyword stopped it. */
    bool search();
    void choose();
    const Database *database() const { return m_db; }

    bool FormKeyPress(QKeyEvent *event) override;
    void done(int result) override;

private:
    void returnEmpty();
    void add();
    void restoreLayout();

    const PickerSource *m_source;
    SqlListModel *m_model = nullptr;
    PickerGrid *m_grid = nullptr;
    QComboBox *m_field = nullptr;
    QLineEdit *m_key = nullptr;
    QPushButton *m_add = nullptr;
    QSplitter *m_body = nullptr;
    const Database *m_db = nullptr;
    QString m_nothingToChoose;
};

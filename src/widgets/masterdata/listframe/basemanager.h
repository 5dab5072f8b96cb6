#pragma once

#include "app/formbase.h"
#include "data/listquery.h"

#include <QColor>
#include <QString>
#include <functional>

class ListGrid;
class QTableView;
class SqlListModel;

/**
 * TfrmBaseManager: the root of the list and report windows, a page in a tab
 * of the main window. It owns the main grid and its lazy data set, opens the
 * list's query with the wait indication, keeps the footer totals, applies the
 * rights on first show and keeps the column layout per window in
 * GridDB/<form name>.db (restored on first show, saved on close).
 *
 * A concrete list names itself (objectName, e.g. "frmZlCustom"), sets its
 * rights key and its query (setBaseQuery) in its constructor; opening it
 * replaces the query's conditions and keeps everything else.
 */
class TfrmBaseManager : public TfrmBase
{
    Q_OBJECT
public:
    /** Asks for the export file name; empty for cancel. */
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;
    /** Opens an exported file with the desktop's program; false when it could not. */
    using FileOpener = std::function<bool(const QString &path)>;

    explicit TfrmBaseManager(QWidget *parent = nullptr);
    ~TfrmBaseManager() override;

    /**
     * Exports every row of the data set with the grid's visible columns, in
     * the order shown, to an .xlsx file the user names. `ASheetName` is kept
     * for the callers' sake; the workbook has one sheet.
     */
    virtual void ToExcel(QTableView *dbgrid, SqlListModel *AAdoDataSet, const QString &ASheetName);

    /** The form name, which names the layout file. */
    QString formName() const { return objectName(); }
    const QString &rightsKey() const { return m_rightsKey; }

    ListGrid *mainGrid() const { return m_grid; }
    SqlListModel *mainDataSet() const { return m_model; }
    const ListQuery &baseQuery() const { return m_base; }

    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseFile = std::move(chooser); }
    void setFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

    /** "Zanvo软件数据导出程序" and the maker's web address. */
    static QString exportDialogTitle();
    /** The prefix of a failed read. */
    static QString readFailedPrefix() { return QStringLiteral("读取数据失败："); }

protected:
    void setRightsKey(const QString &key) { m_rightsKey = key; }
    /** Creates the main grid (named `name`) and its data set; called once by the branch classes. */
    ListGrid *createMainGrid(const QString &name, const QColor &oddRows);
    /** The list's query; openList() keeps it and replaces its conditions. */
    void setBaseQuery(const ListQuery &query);
    /** Comma-separated titles or fields totalled in the footer (under "合计"). */
    void setFooterFields(const QString &fields);
    /** Lists without a footer row (the shipment list) turn it off; on by default. */
    void setFooterShown(bool shown);

    /**
     * Opens the base query with these conditions, in its own order, with the
     * wait cursor and banner; the first row becomes current. A failure shows
     * the driver's message and leaves the list as it was.
     */
    bool openList(const QList<ListCondition> &conditions);
    void updateFooter();

    /** Runs once when first shown: the rights, FirstLoad(), then the saved column layout. */
    virtual void FormShow();
    /** Loads the rows at first show; nothing here. */
    virtual void FirstLoad() {}
    /** Runs once when the window closes: saves the column layout. */
    virtual void FormClose();

    /** Hides the columns the query hides and restores the saved layout, once the data set is open. */
    void restoreGridLayout();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void prepareColumns();
    void closeOnce();

    QString m_rightsKey;
    ListGrid *m_grid = nullptr;
    SqlListModel *m_model = nullptr;
    ListQuery m_base;
    QString m_footerFields;
    bool m_footerShown = true;
    SaveFileChooser m_chooseFile;
    FileOpener m_openFile;
    bool m_shown = false;
    bool m_columnsPrepared = false;
    bool m_layoutRestored = false;
    bool m_closed = false;
    bool m_opening = false;
};

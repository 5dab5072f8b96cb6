#pragma once

#include "masterdata/listframe/basemanager.h"

#include <QByteArray>
#include <QStyle>

class ListCommands;
class ListGrid;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;

/**
 * TfrmBaseQueryManager: the root of the report windows. A tool bar (view,
 * refresh, export, print, exit, settings) over one read-only grid `DBGrid`
 * with the footer of sums, the rows read lazily and sorted by the database.
 * Reports never write: the three operations below only read and show.
 *
 * The grid's popup menu mirrors the tool bar for the keyboard (menu key or
 * Shift+F10 on the grid): F5 refreshes, Ctrl+E exports, Ctrl+P prints.
 */
class TfrmBaseQueryManager : public TfrmBaseManager
{
    Q_OBJECT
public:
    explicit TfrmBaseQueryManager(QWidget *parent = nullptr);

    /** Opens the source of the current row; nothing here. */
    virtual void ViewRecord() {}
    /** Runs the report's query with the current conditions; nothing here. */
    virtual void RefreshRecord() {}
    /** Prints the whole result; nothing here. */
    virtual void PrintRecord() {}

    QToolButton *toolButton(const QString &name) const;
    QMenu *popupMenu() const;
    /** True when the result is open and holds at least one row. */
    bool hasRows() const;

    static inline const QString NothingToView = QStringLiteral("没有数据可查看。");
    static inline const QString NothingToExport = QStringLiteral("没有数据可导出。");
    static inline const QString NothingToPrint = QStringLiteral("没有数据可打印。");

protected:
    /**
     * Shows the query's result with the wait indication. When it fails, the
     * prefix and the driver's message are shown ("错误提示") and the grid is
     * left empty, so view, export and print say there is nothing; the column
     * layout comes back with the next result.
     */
    bool openReport(const ListQuery &query, const QString &errorPrefix);

    /** The tool bar's buttons. */
    ListCommands *commands() const { return m_commands; }
    /** A further tool bar button after the settings button, styled like the others. */
    QToolButton *addToolButton(const char *name, const QString &caption, const QString &hint,
                               QStyle::StandardPixmap icon);
    /** Holds the grid; a chart may go under it. */
    QSplitter *gridArea() const { return m_gridArea; }
    /** The page below the tool bar. */
    QWidget *Panel1 = nullptr;
    QVBoxLayout *panelLayout() const { return m_panelLayout; }

    ListGrid *DBGrid = nullptr;

private:
    void btnViewClick();
    void btnExcelClick();
    void btnPrintClick();
    void btnsetClick();

    ListCommands *m_commands = nullptr;
    QSplitter *m_gridArea = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QByteArray m_headerState; ///< the columns as shown before a failed run emptied the grid
};

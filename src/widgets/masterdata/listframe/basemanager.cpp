/*
 * Base window for list pages: createMainGrid builds the grid and its SQL-backed model and wires
 * model and header signals to updateFooter, and openList copies the base query, adds the caller's
 * conditions and runs it under a wait indication. The first showEvent runs FormShow (rights check,
 * FirstLoad, layout restore) once, and closeOnce makes FormClose run once whether the window
 * closes through closeEvent or done. The query's column visibility is applied once and the saved
 * layout restored once, both only after the model has columns, so a restore attempted before any
 * query has run is simply retried by openList. ToExcel exports through the replaceable file
 * chooser and opener.
 */
#include "basemanager.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "app/vendor.h"
#include "data/gridhelpers.h"
#include "data/sqllistmodel.h"
#include "data/xlsxexport.h"
#include "listgrid.h"
#include "security/modulerights.h"
#include "waitindication.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QUrl>

namespace {

// Walks the header sections in visual order and maps each to its logical column, so the result
// follows the order the user dragged columns into; e.g. columns 0,1,2 shown as 2,0,1 with 1 hidden
// give {2,0}.
QList<int> visibleColumns(const QTableView *grid)
{
    QList<int> columns;
    const QHeaderView *header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

// Logical index of the leftmost shown column; 0 when every column is hidden or there are none.
int firstVisibleColumn(const QTableView *grid)
{
    const QList<int> columns = visibleColumns(grid);
    return columns.isEmpty() ? 0 : columns.first();
}

}

// The chooser and opener default to the platform save dialog and desktop services;
// DontConfirmOverwrite leaves the existing-file check to ToExcel, which refuses such a name
// instead of asking.
TfrmBaseManager::TfrmBaseManager(QWidget *parent)
    : TfrmBase(parent)
    , m_chooseFile([](QWidget *owner, const QString &title, const QString &filter) {
        return QFileDialog::getSaveFileName(owner, title, QString(), filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    })
    , m_openFile([](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmBaseManager::~TfrmBaseManager()
{
    // The grid goes after its data set otherwise.
    if (m_grid)
        m_grid->setModel(nullptr);
}

QString TfrmBaseManager::exportDialogTitle()
{
    return QStringLiteral("Zanvo软件数据导出程序") + QLatin1Char(' ') + Vendor::WebAddress;
}

// Grid and model are both children of this window; the model gets the session's number patterns
// before it is attached to the grid.
ListGrid *TfrmBaseManager::createMainGrid(const QString &name, const QColor &oddRows)
{
    m_grid = new ListGrid(this);
    m_grid->setObjectName(name);
    m_grid->setOddRowColor(oddRows);
    m_grid->setFontSize(Session::ctx().FontSize);

    m_model = new SqlListModel(Session::db(), this);
    const AppContext &ctx = Session::ctx();
    m_model->setNumberPatterns(ctx.PriceSet, ctx.CountSet, ctx.MoneySet);
    m_grid->setModel(m_model);

    connect(m_model, &SqlListModel::errorOccurred, this,
            [](const QString &message) { ShowErrorBox(readFailedPrefix() + message); });
    // Totals are recomputed when the model reports them stale or a column is moved, since the
    // footer label sits under the first shown column.
    connect(m_model, &SqlListModel::totalsInvalidated, this, &TfrmBaseManager::updateFooter);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this, &TfrmBaseManager::updateFooter);
    // "合计" follows the first column shown when columns are hidden or shown again.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int oldSize, int newSize) {
        // Only a change between zero and non-zero width counts as hiding or showing a column, so
        // ordinary drags of a column edge don't recompute the footer.
        if ((oldSize == 0) != (newSize == 0))
            updateFooter();
    });
    return m_grid;
}

void TfrmBaseManager::setBaseQuery(const ListQuery &query)
{
    m_base = query;
    // Conditions carried by the given query are dropped, so every openList starts from the bare
    // query.
    m_base.clearConditions();
}

void TfrmBaseManager::setFooterFields(const QString &fields)
{
    m_footerFields = fields;
    updateFooter();
}

void TfrmBaseManager::setFooterShown(bool shown)
{
    m_footerShown = shown;
    updateFooter();
}

// Three cases: footer turned off clears and hides it; no columns yet (data set closed) clears it
// but leaves its visibility; otherwise DBGridEhSum totals m_footerFields.
void TfrmBaseManager::updateFooter()
{
    if (!m_grid)
        return;
    if (!m_footerShown) {
        m_grid->clearFooter();
        m_grid->setFooterVisible(false);
        return;
    }
    if (!m_model || m_model->columnCount() == 0) {
        m_grid->clearFooter();
        return;
    }
    DBGridEhSum(m_grid, m_footerFields);
}

bool TfrmBaseManager::openList(const QList<ListCondition> &conditions)
{
    // Refuses without a model or a valid base query, and while another open is running; the
    // rollback resets m_opening on every exit, the catch included.
    if (!m_model || !m_base.isValid() || m_opening)
        return false;
    const QScopedValueRollback<bool> opening(m_opening, true);
    try {
        // Works on a copy, so m_base keeps no conditions between calls.
        ListQuery query = m_base;
        query.addConditions(conditions);
        WaitIndication wait;
        m_model->setQuery(query);
    } catch (const SalesError &e) {
        ShowErrorBox(readFailedPrefix() + e.message());
        return false;
    }
    // The new result comes in the query's own order, so the title sort marker is dropped.
    m_grid->clearSort();
    prepareColumns();
    // A list first opened after the first show restores its saved layout here, because FormShow's
    // restore did nothing while there were no columns.
    if (m_shown && !m_layoutRestored)
        restoreGridLayout();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, firstVisibleColumn(m_grid)));
    return true;
}

// Runs once per window so later opens keep what the user or the saved layout changed; it needs
// columns, so it waits until a query has run.
void TfrmBaseManager::prepareColumns()
{
    if (m_columnsPrepared || !m_model || m_model->columnCount() == 0)
        return;
    m_columnsPrepared = true;
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnHidden(c, !m_model->listColumn(c).visible);
}

void TfrmBaseManager::restoreGridLayout()
{
    // Nothing to restore onto while the data set is closed.
    if (m_layoutRestored || !m_grid || !m_model || m_model->columnCount() == 0)
        return;
    // The query's defaults are applied first so the saved layout goes over them, not the reverse.
    prepareColumns();
    GetDBGridCol(Session::ctx().AppPath, formName(), m_grid);
    m_layoutRestored = true;
    // Totals are refreshed because the restored layout may change which column comes first.
    updateFooter();
}

void TfrmBaseManager::FormShow()
{
    // A rights failure is only shown; the loading below still runs.
    if (!m_rightsKey.isEmpty()) {
        try {
            ModuleIfTrue(m_rightsKey, this);
        } catch (const SalesError &e) {
            ShowErrorBox(e.message());
        }
    }
    FirstLoad();
    // Coming after FirstLoad, this restores the layout of a list that opened its rows there;
    // otherwise openList restores it later.
    restoreGridLayout();
}

void TfrmBaseManager::FormClose()
{
    // Only a layout that was restored (so the data set was open) is worth keeping; failures are ignored.
    if (m_layoutRestored && m_grid && m_model && m_model->columnCount() > 0)
        SaveDBGridCol(Session::ctx().AppPath, formName(), m_grid);
}

void TfrmBaseManager::closeOnce()
{
    // Guards against FormClose running twice when both closeEvent and done fire for the same
    // close.
    if (m_closed)
        return;
    m_closed = true;
    FormClose();
}

void TfrmBaseManager::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Only the first show counts; showing a hidden page again reruns neither rights nor loading.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmBaseManager::closeEvent(QCloseEvent *event)
{
    TfrmBase::closeEvent(event);
    // The base handler may reject the close; the layout is saved only when the close stays
    // accepted.
    if (event->isAccepted())
        closeOnce();
}

void TfrmBaseManager::done(int result)
{
    // FormClose runs before the base class's done.
    closeOnce();
    TfrmBase::done(result);
}

void TfrmBaseManager::keyPressEvent(QKeyEvent *event)
{
    // A page in a tab is closed by its button or its tab, never by Escape.
    if (event->key() == Qt::Key_Escape && !isWindow()) {
        // Accepting stops Escape here, so it reaches neither the base handler nor the parent.
        event->accept();
        return;
    }
    TfrmBase::keyPressEvent(event);
}

void TfrmBaseManager::ToExcel(QTableView *dbgrid, SqlListModel *AAdoDataSet, const QString &ASheetName)
{
    // Nothing is exported when grid or data set is missing, the query is invalid or the model has
    // no rows.
    if (!dbgrid || !AAdoDataSet || !AAdoDataSet->query().isValid() || AAdoDataSet->rowCount() == 0) {
        ShowWarnBox(QStringLiteral("没有数据可导出。"));
        return;
    }
    const QString name = m_chooseFile ? m_chooseFile(this, exportDialogTitle(), QStringLiteral("Excel文件类型 (*.xlsx)"))
                                      : QString();
    // A blank name, or no chooser at all, is taken as cancel.
    if (name.trimmed().isEmpty())
        return;
    // The name as typed and the name written both count: the export must never replace a file.
    const QString target = xlsxFileName(name);
    if (QFileInfo::exists(name) || QFileInfo::exists(target)) {
        ShowWarnBox(QStringLiteral("文件已经存在，请输入其它的文件名。"));
        return;
    }
    QString why;
    QString written;
    {
        WaitIndication wait;
        // Columns go in shown order with hidden ones left out; an empty return means failure, with
        // the reason left in why.
        written = exportToXlsx(AAdoDataSet, visibleColumns(dbgrid), target, &why, ASheetName);
    }
    if (written.isEmpty()) {
        ShowErrorBox(QStringLiteral("导出文件失败，请您重新试一下次。") + QLatin1Char('\n') + why);
        return;
    }
    // The opener is only tried after a Yes, and a false return is reported with the written path.
    if (AskYesNo(QStringLiteral("文件已经成功导出，是否现在打开该文件？")) && m_openFile && !m_openFile(written))
        ShowWarnBox(QStringLiteral("无法打开文件 %1。").arg(written));
}

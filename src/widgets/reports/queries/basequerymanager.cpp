/*
 * Builds the common query report window: a toolbar and context menu driven by ListCommands, the
 * main grid inside a vertical splitter in Panel1, and handlers that refuse to view, export or
 * print without rows. openReport runs a query into the main model, keeps the user's column
 * arrangement across a failed run, reapplies the saved layout, selects the first visible cell and
 * refreshes the footer. The handlers call ViewRecord, PrintRecord and RefreshRecord for the
 * report-specific work.
 */
#include "basequerymanager.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "data/sqllistmodel.h"
#include "masterdata/listframe/listcommands.h"
#include "masterdata/listframe/listgrid.h"
#include "masterdata/listframe/setcol.h"
#include "masterdata/listframe/waitindication.h"

#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseQueryManager::TfrmBaseQueryManager(QWidget *parent)
    : TfrmBaseManager(parent)
{
    m_commands = new ListCommands(this, ListCommands::Rule::EnabledAndVisible);
    QFrame *bar = m_commands->createToolBar(
        {
            {"btnView", QStringLiteral("     查看     "), QStringLiteral("查看当前记录的原始单据"), QStyle::SP_FileDialogContentsView},
            {"btnRefresh", QStringLiteral("     刷新     "), QStringLiteral("按当前条件重新生成报表"), QStyle::SP_BrowserReload},
            {"btnExcel", QStringLiteral("导出"), QStringLiteral("把报表的所有记录导出到EXCEL文件"), QStyle::SP_DialogSaveButton},
            {"btnPrint", QStringLiteral("打印"), QStringLiteral("打印报表的所有记录"), QStyle::SP_FileDialogListView},
            {"btnClose", QStringLiteral("退出"), QStringLiteral("退出当前窗体"), QStyle::SP_DialogCloseButton},
            {"btnset", QStringLiteral("设置"), QString(), QStyle::SP_FileDialogInfoView},
        },
        61);
    bar->setFixedHeight(48);

    QMenu *menu = m_commands->createMenu(
        QStringLiteral("PopupMenu1"),
        {
            {QStringLiteral("查看记录"), "btnView", {}, true, "mmView"},
            {QStringLiteral("刷新报表"), "btnRefresh", QKeySequence(Qt::Key_F5), true, "mmRefresh"},
            {},
            {QStringLiteral("导出EXCEL文件"), "btnExcel", QKeySequence(Qt::CTRL | Qt::Key_E), true, "mmExcel"},
            {QStringLiteral("打印报表"), "btnPrint", QKeySequence(Qt::CTRL | Qt::Key_P), true, "mmPrint"},
            {QStringLiteral("表格列设置"), "btnset", {}, true, "mmSet"},
            {},
            {QStringLiteral("关闭当前窗口"), "btnClose", {}, true, "mmClose"},
        });

    DBGrid = createMainGrid(QStringLiteral("DBGrid"), QColor(235, 235, 235));
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // pos arrives in viewport coordinates, so it is mapped from the viewport, not the grid, before
    // popping up.
    connect(DBGrid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &pos) {
        menu->popup(DBGrid->viewport()->mapToGlobal(pos));
    });
    // A double-click views only when the View command is allowed, the same check as the button.
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_commands->allows(QStringLiteral("btnView")))
            btnViewClick();
    });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_panelLayout = new QVBoxLayout(Panel1);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    // The grid sits in this splitter so the whole area can be moved elsewhere, as the
    // left-condition subclass does with removeWidget and addWidget.
    m_gridArea = new QSplitter(Qt::Vertical, Panel1);
    m_gridArea->setObjectName(QStringLiteral("spGrid"));
    m_gridArea->setChildrenCollapsible(false);
    m_gridArea->addWidget(DBGrid);
    m_panelLayout->addWidget(m_gridArea);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(Panel1, 1);

    // Buttons are found by name, so the toolbar must exist before these connections.
    auto on = [this](const char *name, auto slot) {
        connect(m_commands->button(QLatin1String(name)), &QToolButton::clicked, this, slot);
    };
    on("btnView", [this] { btnViewClick(); });
    on("btnRefresh", [this] { RefreshRecord(); });
    on("btnExcel", [this] { btnExcelClick(); });
    on("btnPrint", [this] { btnPrintClick(); });
    on("btnClose", [this] { close(); });
    on("btnset", [this] { btnsetClick(); });
}

QToolButton *TfrmBaseQueryManager::toolButton(const QString &name) const
{
    // Command buttons first; otherwise a direct child of the toolbar, which finds buttons made by
    // addToolButton.
    if (QToolButton *button = m_commands->button(name))
        return button;
    return m_commands->toolBar()->findChild<QToolButton *>(name, Qt::FindDirectChildrenOnly);
}

QToolButton *TfrmBaseQueryManager::addToolButton(const char *name, const QString &caption, const QString &hint,
                                                 QStyle::StandardPixmap icon)
{
    QFrame *bar = m_commands->toolBar();
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(61, 44);
    // Assumes the bar's layout is a box layout ending in a stretch; inserting at count() − 1 keeps
    // each added button to the left of it, after any added earlier.
    auto *row = static_cast<QBoxLayout *>(bar->layout());
    // Before the closing stretch.
    row->insertWidget(row->count() - 1, button);
    return button;
}

QMenu *TfrmBaseQueryManager::popupMenu() const
{
    return m_commands->menu();
}

bool TfrmBaseQueryManager::hasRows() const
{
    const SqlListModel *model = mainDataSet();
    // False for a missing model, an invalid query or zero rows.
    return model && model->query().isValid() && model->rowCount() > 0;
}

bool TfrmBaseQueryManager::openReport(const ListQuery &query, const QString &errorPrefix)
{
    SqlListModel *model = mainDataSet();
    QHeaderView *titles = DBGrid->horizontalHeader();
    try {
        // The wait indication ends with the try block, before the grid is rearranged.
        WaitIndication wait;
        model->setQuery(query);
    } catch (const SalesError &e) {
        // The grid goes empty; its columns as the user arranged them come back with the next result.
        if (model->columnCount() > 0)
            m_headerState = titles->saveState();
        model->clear();
        ShowErrorBox(errorPrefix + e.message());
        return false;
    }
    // A new result is shown unsorted.
    DBGrid->clearSort();
    // The saved arrangement is restored once, when a result with columns arrives, and then
    // dropped.
    if (!m_headerState.isEmpty() && model->columnCount() > 0) {
        titles->restoreState(m_headerState);
        m_headerState.clear();
    }
    if (isVisible())
        restoreGridLayout();
    if (model->rowCount() > 0) {
        int first = 0;
        // Walks visual positions to find the first column not hidden, so the current cell lands on
        // what the user sees first; if all are hidden it falls back to logical column 0.
        for (int v = 0; v < titles->count(); ++v) {
            const int logical = titles->logicalIndex(v);
            if (!DBGrid->isColumnHidden(logical)) {
                first = logical;
                break;
            }
        }
        DBGrid->setCurrentIndex(model->index(0, first));
    }
    updateFooter();
    return true;
}

void TfrmBaseQueryManager::btnViewClick()
{
    if (!hasRows()) {
        ShowWarnBox(NothingToView);
        return;
    }
    ViewRecord();
}

void TfrmBaseQueryManager::btnExcelClick()
{
    if (!hasRows()) {
        ShowWarnBox(NothingToExport);
        return;
    }
    // The grid is passed along with the model.
    ToExcel(DBGrid, mainDataSet(), windowTitle());
}

void TfrmBaseQueryManager::btnPrintClick()
{
    if (!hasRows()) {
        ShowWarnBox(NothingToPrint);
        return;
    }
    PrintRecord();
}

void TfrmBaseQueryManager::btnsetClick()
{
    TfrmSetCol dialog(this);
    dialog.ShowMe(DBGrid);
    // The footer is refreshed so it matches the grid as the dialog left it.
    updateFooter();
}

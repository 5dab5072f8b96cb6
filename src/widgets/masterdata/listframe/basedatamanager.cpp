/*
 * Builds the document-list frame: one ListCommands object, created with Rule::Enabled, produces
 * the tool bar and the popup menu. The main grid DBGridMain sits inside a content area under the
 * tool bar. Each button's click is wired to a virtual record hook that concrete lists override, or
 * to a grid move. Menu items are bound to buttons by name, so the menu, the double click and the
 * buttons all go through the same commands object. setDocumentQuery installs a new query and
 * resets the red marking of unapproved rows. The accessors all forward to m_commands, so they are
 * only usable once the constructor has run.
 */
#include "basedatamanager.h"

#include "app/session.h"
#include "data/sqllistmodel.h"
#include "listcommands.h"
#include "listgrid.h"
#include "masterdata/listsupport.h"
#include "setcol.h"

#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBaseDataManager::TfrmBaseDataManager(QWidget *parent)
    : TfrmBaseManager(parent)
{
    // Created first because the tool bar, the menu, every button lookup below and the accessors
    // all go through it.
    m_commands = new ListCommands(this, ListCommands::Rule::Enabled);
    // Each entry starts with a button's object name; that name is the key later given to button(),
    // allows() and the menu items, so it must match exactly.
    QFrame *bar = m_commands->createToolBar(
        {
            {"btnAdd", QStringLiteral("    新开单    "), QStringLiteral("打开新增记录窗体"), QStyle::SP_FileIcon},
            {"btnMod", QStringLiteral("修改"), QStringLiteral("打开修改当前记录的窗体"), QStyle::SP_FileDialogDetailedView},
            {"btnDel", QStringLiteral("删除"), QStringLiteral("删除记录选中的记录"), QStyle::SP_TrashIcon},
            {"btnView", QStringLiteral("查看"), QStringLiteral("打开查看当前记录的窗体"), QStyle::SP_FileDialogContentsView},
            {"btnRefresh", QStringLiteral("刷新"), QStringLiteral("刷新当前数据列表"), QStyle::SP_BrowserReload},
            {"btnExcel", QStringLiteral("导出"), QStringLiteral("把当前数据列表中的所有记录导出到EXCEL文件"), QStyle::SP_DialogSaveButton},
            {"btnPrint", QStringLiteral("打印"), QStringLiteral("打印当前数据列表中的所有记录"), QStyle::SP_FileDialogListView},
            {"btnSh", QStringLiteral("审核"), QStringLiteral("过帐(审核)当前记录"), QStyle::SP_DialogApplyButton},
            {"btnNoSh", QStringLiteral("去审"), QStringLiteral("出帐(去审)当前记录"), QStyle::SP_DialogCancelButton},
            {"btnClose", QStringLiteral("退出"), QStringLiteral("退出当前窗体"), QStyle::SP_DialogCloseButton},
            {"btnSet", QStringLiteral("设置"), QString(), QStyle::SP_FileDialogInfoView},
            {"btnFirst", QStringLiteral("首笔"), QStringLiteral("定位到第一条记录"), QStyle::SP_MediaSkipBackward, false},
            {"btnUp", QStringLiteral("上笔"), QStringLiteral("当前记录的上一条记录"), QStyle::SP_ArrowUp, false},
            {"btnNext", QStringLiteral("下笔"), QStringLiteral("当前记录的下一条记录"), QStyle::SP_ArrowDown, false},
            {"btnLast", QStringLiteral("尾笔"), QStringLiteral("定位到最后一条记录"), QStyle::SP_MediaSkipForward, false},
        },
        67);

    // Each item refers to its button by name (the second value), which is also the key
    // menuAction() takes.
    QMenu *menu = m_commands->createMenu(
        QStringLiteral("PopupMenu1"),
        {
            {QStringLiteral("新增单据"), "btnAdd", QKeySequence(Qt::CTRL | Qt::Key_A), true, "mmAdd"},
            {QStringLiteral("修改单据"), "btnMod", QKeySequence(Qt::CTRL | Qt::Key_M), true, "mmMod"},
            {QStringLiteral("删除单据"), "btnDel", QKeySequence(Qt::CTRL | Qt::Key_D), true, "mmDel"},
            {QStringLiteral("查看单据"), "btnView", {}, true, "mmView"},
            {QStringLiteral("刷新单据"), "btnRefresh", {}, true, "mmRefresh"},
            {},
            {QStringLiteral("导出EXCEL文件"), "btnExcel", {}, true, "mmExcel"},
            {QStringLiteral("打印报表"), "btnPrint", {}, true, "mmPrint"},
            {},
            {QStringLiteral("定位到首笔单据"), "btnFirst", {}, true, "mmFirst"},
            {QStringLiteral("定位到上笔单据"), "btnUp", {}, true, "mmUp"},
            {QStringLiteral("定位到下笔单据"), "btnNext", {}, true, "mmNext"},
            {QStringLiteral("定位到尾笔单据"), "btnLast", {}, true, "mmLast"},
            {},
            {QStringLiteral("审核当前单据"), "btnSh", QKeySequence(Qt::CTRL | Qt::Key_S), true, "mmSh"},
            {QStringLiteral("去审当前单据"), "btnNoSh", QKeySequence(Qt::CTRL | Qt::Key_O), true, "mmNoSh"},
            {},
            {QStringLiteral("关闭当前窗口"), "btnClose", {}, true, "mmClose"},
        });

    DBGridMain = createMainGrid(QStringLiteral("DBGridMain"), QColor(234, 234, 234));
    DBGridMain->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view emits customContextMenuRequested with pos in viewport coordinates, so the point
    // is mapped from the viewport, not the grid, to open the menu under the cursor.
    connect(DBGridMain, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->popup(DBGridMain->viewport()->mapToGlobal(pos)); });
    // The double click opens the viewer only when the commands object allows btnView; see
    // gridDoubleClicked.
    connect(DBGridMain, &QAbstractItemView::doubleClicked, this, &TfrmBaseDataManager::gridDoubleClicked);

    // The grid gets its own zero-margin container so a derived list can add widgets next to it
    // through contentLayout() without touching the outer layout.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("pnlContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->addWidget(DBGridMain);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    // Stretch factor 1 gives all spare height to the content area; the tool bar keeps its natural
    // height.
    layout->addWidget(m_content, 1);

    // Looks a button up by name and connects its click; the generic slot parameter lets each call
    // pass its own lambda type.
    auto on = [this](const char *name, auto slot) {
        connect(m_commands->button(QLatin1String(name)), &QToolButton::clicked, this, slot);
    };
    on("btnAdd", [this] { AddRecord(); });
    on("btnMod", [this] { EditRecord(); });
    on("btnDel", [this] { DelRecord(); });
    on("btnView", [this] { ViewRecord(); });
    on("btnRefresh", [this] { RefreshRecord(); });
    on("btnExcel", [this] { ToExcel(DBGridMain, mainDataSet(), windowTitle()); });
    on("btnPrint", [this] { PrintRecord(); });
    // Approval and its reversal go through the ConfirRecord and CancelRecord hooks, which do
    // nothing until a derived list overrides them.
    on("btnSh", [this] { ConfirRecord(); });
    on("btnNoSh", [this] { CancelRecord(); });
    // Navigation acts on DBGridMain directly rather than through a virtual hook, so derived lists
    // cannot redirect these four buttons.
    on("btnFirst", [this] { DBGridMain->moveCurrent(ListGrid::Move::First); });
    on("btnUp", [this] { DBGridMain->moveCurrent(ListGrid::Move::Prior); });
    on("btnNext", [this] { DBGridMain->moveCurrent(ListGrid::Move::Next); });
    on("btnLast", [this] { DBGridMain->moveCurrent(ListGrid::Move::Last); });
    on("btnClose", [this] { close(); });
    on("btnSet", [this] {
        TfrmSetCol dialog(this);
        dialog.ShowMe(DBGridMain);
        // Runs only after ShowMe returns, so the footer is rebuilt for whatever column settings
        // the dialog left.
        updateFooter();
    });
}

// Forwards to the commands object; the name must be one given to createToolBar above.
QToolButton *TfrmBaseDataManager::toolButton(const QString &name) const
{
    return m_commands->button(name);
}

QAction *TfrmBaseDataManager::menuAction(const QString &buttonName) const
{
    return m_commands->action(buttonName);
}

QMenu *TfrmBaseDataManager::popupMenu() const
{
    return m_commands->menu();
}

void TfrmBaseDataManager::setDocumentQuery(const ListQuery &query)
{
    // Highlights are cleared before anything else so that a query without IsSH does not keep red
    // rows from the previous query. columnIndex returns a negative value when the column is
    // absent, which skips the marking.
    setBaseQuery(query);
    mainDataSet()->clearRowHighlights();
    if (query.columnIndex(QStringLiteral("IsSH")) >= 0)
        mainDataSet()->highlightUnapproved(QStringLiteral("IsSH"));
}

bool TfrmBaseDataManager::CheckSXSKBill(const QString &sBillCode) const
{
    // Runs its own check on the session's database, independent of the list's model and its
    // current rows.
    return ListSupport::receiptRefersToBill(Session::db(), sBillCode);
}

void TfrmBaseDataManager::gridDoubleClicked()
{
    // Uses allows() instead of the button's isEnabled so the double click obeys the same rule as
    // the popup menu.
    if (m_commands->allows(QStringLiteral("btnView")))
        ViewRecord();
}

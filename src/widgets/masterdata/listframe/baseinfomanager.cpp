/*
 * Builds the master-data list frame: a tool bar and popup menu from a ListCommands object with the
 * EnabledAndVisible rule, and the grid DBGrid inside a horizontal splitter. Each button is wired
 * to a virtual record hook or a grid move. Beyond layout, it supplies the helpers concrete lists
 * share: the current row and its key, and deleteCurrent. deleteCurrent checks whether the record
 * is in use, asks, removes the record and refreshes its row. runEditor turns exceptions thrown
 * while opening an editor into error boxes. Printing starts disabled, both button and menu item,
 * until a derived list enables it.
 */
#include "baseinfomanager.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "data/sqllistmodel.h"
#include "listcommands.h"
#include "listgrid.h"
#include "setcol.h"

#include <QFrame>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Prefix of every delete error box; the exception's message is appended to it.
const QString DeleteFailed = QStringLiteral("删除失败。错误信息：");

}

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(QWidget *parent)
    : TfrmBaseManager(parent)
{
    // Unlike the document lists' Rule::Enabled, a button hidden here also stops its menu item and
    // the double click.
    m_commands = new ListCommands(this, ListCommands::Rule::EnabledAndVisible);
    QFrame *bar = m_commands->createToolBar(
        {
            {"btnAdd", QStringLiteral("     新增     "), QStringLiteral("打开新增记录窗体"), QStyle::SP_FileIcon},
            {"btnMod", QStringLiteral("修改"), QStringLiteral("打开修改当前记录的窗体"), QStyle::SP_FileDialogDetailedView},
            {"btnDel", QStringLiteral("删除"), QStringLiteral("删除记录选中的记录"), QStyle::SP_TrashIcon},
            {"btnView", QStringLiteral("查看"), QStringLiteral("打开查看当前记录的窗体"), QStyle::SP_FileDialogContentsView},
            {"btnRefresh", QStringLiteral("刷新"), QStringLiteral("刷新当前数据列表"), QStyle::SP_BrowserReload},
            {"btnExcel", QStringLiteral("导出"), QStringLiteral("把当前数据列表中的所有记录导出到EXCEL文件"), QStyle::SP_DialogSaveButton},
            {"btnPrint", QStringLiteral("打印"), QStringLiteral("打印当前数据列表中的所有记录"), QStyle::SP_FileDialogListView, false},
            {"btnFirst", QStringLiteral("首笔"), QStringLiteral("定位到第一条记录"), QStyle::SP_MediaSkipBackward, false},
            {"btnUp", QStringLiteral("上笔"), QStringLiteral("当前记录的上一条记录"), QStyle::SP_ArrowUp, false},
            {"btnNext", QStringLiteral("下笔"), QStringLiteral("当前记录的下一条记录"), QStyle::SP_ArrowDown, false},
            {"btnLast", QStringLiteral("尾笔"), QStringLiteral("定位到最后一条记录"), QStyle::SP_MediaSkipForward, false},
            {"btnClose", QStringLiteral("退出"), QStringLiteral("退出当前窗体"), QStyle::SP_DialogCloseButton},
            {"btnSet", QStringLiteral("设置"), QString(), QStyle::SP_FileDialogInfoView},
        },
        61);
    // The frame has no print behavior of its own, so the button starts disabled; a list that
    // implements PrintRecord has to enable btnPrint.
    btnPrint = m_commands->button(QStringLiteral("btnPrint"));
    btnPrint->setEnabled(false);

    QMenu *menu = m_commands->createMenu(
        QStringLiteral("PopupMenu1"),
        {
            {QStringLiteral("新增记录"), "btnAdd", QKeySequence(Qt::CTRL | Qt::Key_A), true, "mmAdd"},
            {QStringLiteral("修改记录"), "btnMod", QKeySequence(Qt::CTRL | Qt::Key_M), true, "mmMod"},
            {QStringLiteral("删除记当"), "btnDel", QKeySequence(Qt::CTRL | Qt::Key_D), true, "mmDel"},
            {QStringLiteral("查看记录"), "btnView", {}, true, "mmView"},
            {QStringLiteral("刷新记录"), "btnRefresh", {}, true, "mmRefresh"},
            {},
            {QStringLiteral("导出EXCEL文件"), "btnExcel", QKeySequence(Qt::CTRL | Qt::Key_E), true, "mmExcel"},
            {QStringLiteral("打印报表"), "btnPrint", {}, false, "mmPrint"},
            {},
            {QStringLiteral("定位到首笔记录"), "btnFirst", {}, true, "mmFirst"},
            {QStringLiteral("定位到上笔记录"), "btnUp", {}, true, "mmUp"},
            {QStringLiteral("定位到下笔记录"), "btnNext", {}, true, "mmNext"},
            {QStringLiteral("定位到尾笔记录"), "btnLast", {}, true, "mmLast"},
            {},
            {QStringLiteral("关闭当前窗口"), "btnClose", {}, true, "mmClose"},
        });

    DBGrid = createMainGrid(QStringLiteral("DBGrid"), QColor(242, 242, 242));
    DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates, hence the mapping from the viewport rather than
    // the grid.
    connect(DBGrid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &pos) { menu->popup(DBGrid->viewport()->mapToGlobal(pos)); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TfrmBaseBaseInfoManager::gridDoubleClicked);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // Non-collapsible children keep the grid, or a panel a list adds to its left, from being
    // dragged down to zero width.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(DBGrid);

    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_body->addWidget(bar);
    m_body->addWidget(m_splitter, 1);

    auto on = [this](const char *name, auto slot) {
        connect(m_commands->button(QLatin1String(name)), &QToolButton::clicked, this, slot);
    };
    on("btnAdd", [this] { AddRecord(); });
    on("btnMod", [this] { EditRecord(); });
    on("btnDel", [this] { DelRecord(); });
    on("btnView", [this] { ViewRecord(); });
    // Refresh passes no conditions, so an active search filter is dropped and every row is listed
    // again.
    on("btnRefresh", [this] { RefreshRecord({}); });
    on("btnExcel", [this] { ToExcel(DBGrid, mainDataSet(), windowTitle().trimmed()); });
    on("btnPrint", [this] { PrintRecord(); });
    on("btnFirst", [this] { DBGrid->moveCurrent(ListGrid::Move::First); });
    on("btnUp", [this] { DBGrid->moveCurrent(ListGrid::Move::Prior); });
    on("btnNext", [this] { DBGrid->moveCurrent(ListGrid::Move::Next); });
    on("btnLast", [this] { DBGrid->moveCurrent(ListGrid::Move::Last); });
    on("btnClose", [this] { close(); });
    on("btnSet", [this] {
        TfrmSetCol dialog(this);
        dialog.ShowMe(DBGrid);
        // Runs after ShowMe returns, so the footer is rebuilt for the columns the dialog left.
        updateFooter();
    });
}

QToolButton *TfrmBaseBaseInfoManager::toolButton(const QString &name) const
{
    return m_commands->button(name);
}

QAction *TfrmBaseBaseInfoManager::menuAction(const QString &buttonName) const
{
    return m_commands->action(buttonName);
}

QMenu *TfrmBaseBaseInfoManager::popupMenu() const
{
    return m_commands->menu();
}

void TfrmBaseBaseInfoManager::RefreshRecord(const QList<ListCondition> &AWhere)
{
    openList(AWhere);
}

void TfrmBaseBaseInfoManager::gridDoubleClicked()
{
    if (m_commands->allows(QStringLiteral("btnView")))
        ViewRecord();
}

bool TfrmBaseBaseInfoManager::isListEmpty() const
{
    return mainDataSet()->rowCount() == 0;
}

int TfrmBaseBaseInfoManager::currentRow() const
{
    const QModelIndex current = DBGrid->currentIndex();
    // Also rejects an index left past the end after the model shrank: a current row of 5 in a
    // model now holding 3 rows gives -1.
    if (!current.isValid() || current.row() >= mainDataSet()->rowCount())
        return -1;
    return current.row();
}

QString TfrmBaseBaseInfoManager::currentKey() const
{
    const int row = currentRow();
    if (row < 0)
        return {};
    const QVariantList key = mainDataSet()->rowKey(row);
    // Only the first key value is used, as trimmed text; a row with no key values gives an empty
    // string.
    return key.isEmpty() ? QString() : key.first().toString().trimmed();
}

void TfrmBaseBaseInfoManager::deleteCurrent(const DeleteTexts &texts,
                                            const std::function<bool(const QString &)> &inUse,
                                            const std::function<void(const QString &)> &remove)
{
    // An empty list warns with the list's own text; a non-empty list with no current row returns
    // without a message.
    if (isListEmpty()) {
        ShowWarnBox(texts.empty);
        return;
    }
    const int row = currentRow();
    if (row < 0)
        return;
    // The full key is taken before any dialog so the same row can be refreshed afterwards,
    // whatever the current row is by then.
    const QVariantList key = mainDataSet()->rowKey(row);
    const QString code = currentKey();
    auto forgetRow = [this, key] {
        try {
            mainDataSet()->refreshRow(key);
        } catch (const SalesError &) {
            // The next refresh shows the list as it is.
        }
    };
    try {
        // The in-use check may throw; that is reported as a delete failure, and nothing is asked
        // or removed.
        if (inUse(code)) {
            ShowWarnBox(texts.inUse);
            return;
        }
    } catch (const SalesError &e) {
        ShowErrorBox(DeleteFailed + e.message());
        return;
    }
    // Declining leaves the record and the list untouched.
    if (!AskYesNo(texts.question))
        return;
    try {
        remove(code);
    } catch (const SalesError &e) {
        // A bill written since the check is refused by the store the same way; a record gone meanwhile leaves the list.
        if (e.message() == texts.inUse)
            ShowWarnBox(e.message());
        else
            ShowErrorBox(DeleteFailed + e.message());
        forgetRow();
        return;
    }
    // On success the row is refreshed by its key before the confirmation appears.
    forgetRow();
    ShowInfoBox(QStringLiteral("删除成功。"));
}

void TfrmBaseBaseInfoManager::runEditor(const std::function<void()> &open)
{
    // SalesError is caught first to use its message(). Any other std::exception falls back to
    // what(), decoded as local 8-bit text. Exceptions of any other type propagate to the caller.
    try {
        open();
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("打开窗体失败。") + e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(QStringLiteral("打开窗体失败。") + QString::fromLocal8Bit(e.what()));
    }
}

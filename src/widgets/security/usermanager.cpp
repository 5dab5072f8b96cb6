/*
 * Shows operators in a grid beside a check-box tree of one operator's module rights. loadOperators
 * fills the grid and loads the tree for the current row. currentRowChanged swaps the tree when the
 * row moves, asking first if ticks changed; m_reverting silences it while rows are refilled or the
 * selection is put back. m_treeCode names whose rights the tree holds, and m_loadedStates holds
 * the ticks as last loaded or saved; comparing them decides what is unsaved. Each action first
 * asks OperatorStore::refusal so its message can be shown. Saves and deletes also catch
 * OperatorRefused from the store itself.
 */
#include "usermanager.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "data/datagrid.h"
#include "edituser.h"
#include "modulerights.h"
#include "security/operatorstore.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Each tree item keeps its module's MainKey under this role; treeStates reads it back for saving.
constexpr int KeyRole = Qt::UserRole + 1;

// The column order of m_model; the header labels in the constructor follow it.
enum Column { ColCode, ColName, ColState, ColNote };

// Shows the wait cursor for one scope and restores it when the scope ends, including through an
// exception. Copying is disabled so the cursor is restored exactly once.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

const QString kUnsavedRights = QStringLiteral("操作员权限尚未保存，确定要放弃更改吗？");

}

TfrmUserManager::TfrmUserManager(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUserManager"));
    setWindowTitle(QStringLiteral("操作员权限管理"));

    auto *tbTop = new QWidget(this);
    tbTop->setObjectName(QStringLiteral("tbTop"));
    auto *bar = new QHBoxLayout(tbTop);
    bar->setContentsMargins(4, 4, 4, 4);
    const auto button = [&](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, tbTop);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
    };
    button(btnAdd, "btnAdd", QStringLiteral("新建"));
    button(btnMod, "btnMod", QStringLiteral("修改"));
    button(btnDel, "btnDel", QStringLiteral("删除"));
    button(btnSave, "btnSave", QStringLiteral("保存权限"));
    button(btnSelectAll, "btnSelectAll", QStringLiteral("全选"));
    button(btnClean, "btnClean", QStringLiteral("全清"));
    button(btnClose, "btnClose", QStringLiteral("退出"));
    bar->addStretch();

    TVQX = new QTreeWidget(this);
    TVQX->setObjectName(QStringLiteral("TVQX"));
    TVQX->setHeaderHidden(true);
    TVQX->setFixedWidth(229);

    // Four columns, matching Column, and no rows until loadOperators.
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("操作员编码"), QStringLiteral("操作员名称"), QStringLiteral("使用状态"), QStringLiteral("操作员描述")});
    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(m_model);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    DBGrid->verticalHeader()->hide();
    DBGrid->setColumnWidth(ColCode, 110);
    DBGrid->setColumnWidth(ColName, 160);
    DBGrid->setColumnWidth(ColState, 80);

    auto *body = new QHBoxLayout;
    body->addWidget(TVQX);
    body->addWidget(DBGrid, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tbTop);
    layout->addLayout(body, 1);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmUserManager::btnAddClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmUserManager::btnModClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmUserManager::btnDelClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmUserManager::btnSaveClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmUserManager::btnSelectAllClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmUserManager::btnCleanClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Only row numbers are passed on; previous.row() is -1 when there was no current row.
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                currentRowChanged(current.row(), previous.row());
            });
    // Enter or a double click on a row opens it, as "修改" does.
    connect(DBGrid, &QAbstractItemView::activated, this, [this] {
        // Enter and double click do nothing while 修改 is disabled.
        if (btnMod->isEnabled())
            btnModClick();
    });
}

void TfrmUserManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first show only, so hiding and showing the page again does not reload
    // the grid and drop unsaved ticks.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmUserManager::closeEvent(QCloseEvent *event)
{
    // A hidden page closes without asking; answering No keeps the page open.
    if (isVisible() && treeChanged() && !AskYesNo(kUnsavedRights)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmUserManager::FormShow()
{
    try {
        // A SalesError from the module check is shown, and the operators are still loaded.
        ModuleIfTrue(QStringLiteral("mmOperMan"), this);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
    loadOperators();
    DBGrid->setFocus();
}

void TfrmUserManager::loadOperators(const QString &keepCode)
{
    QList<OperatorRow> rows;
    try {
        // If the read fails, the grid and tree keep what they showed before.
        rows = OperatorStore(Session::db(), Session::ctx().UserCode).operators();
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    // Removing and appending rows moves the current index and fires currentRowChanged; m_reverting
    // makes those calls return at once.
    m_reverting = true;
    m_model->removeRows(0, m_model->rowCount());
    // keep stays 0 when keepCode is empty or not listed, so the first row becomes current.
    // Example: for rows A, B, C and keepCode B, rowCount is 1 when B is reached, so keep is 1.
    int keep = 0;
    for (const OperatorRow &r : rows) {
        QList<QStandardItem *> items{new QStandardItem(r.UserCode), new QStandardItem(r.UserName),
                                     new QStandardItem(QString::number(r.UseState)), new QStandardItem(r.UserNote)};
        items[ColState]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (r.UserCode == keepCode)
            keep = m_model->rowCount();
        m_model->appendRow(items);
    }
    m_reverting = false;
    if (m_model->rowCount() > 0) {
        m_reverting = true;
        // Selecting with m_reverting set skips the unsaved check; loadTree then replaces the tree
        // with that row's rights.
        DBGrid->setCurrentIndex(m_model->index(keep, ColCode));
        m_reverting = false;
        loadTree(selectedCode());
    } else {
        loadTree(QString());
    }
}

QString TfrmUserManager::selectedCode() const
{
    const int row = DBGrid->currentIndex().row();
    // Returns an empty string when the grid has no current row.
    return row < 0 ? QString() : m_model->item(row, ColCode)->text();
}

QString TfrmUserManager::selectedName() const
{
    const int row = DBGrid->currentIndex().row();
    return row < 0 ? QString() : m_model->item(row, ColName)->text();
}

bool TfrmUserManager::selectOperator(const QString &code)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, ColCode)->text() == code) {
            DBGrid->setCurrentIndex(m_model->index(row, ColCode));
            // This is false when the row exists but the move was refused: currentRowChanged put
            // the old row back after a No, so the selected code differs.
            return selectedCode() == code;
        }
    }
    return false;
}

void TfrmUserManager::currentRowChanged(int row, int previousRow)
{
    if (m_reverting)
        return;
    const QString code = row < 0 ? QString() : m_model->item(row, ColCode)->text();
    // The tree already shows this operator, so its ticks are kept.
    if (code == m_treeCode)
        return;
    if (treeChanged() && !AskYesNo(kUnsavedRights)) {
        // Back to the operator whose ticks these are.
        m_reverting = true;
        // With no previous row nothing is reselected. The tree keeps the old ticks, and m_treeCode
        // still names their owner.
        if (previousRow >= 0)
            DBGrid->setCurrentIndex(m_model->index(previousRow, ColCode));
        m_reverting = false;
        return;
    }
    loadTree(code);
}

void TfrmUserManager::loadTree(const QString &code)
{
    TVQX->clear();
    // These are cleared before the read, so an empty code or a failed read leaves an empty tree
    // for which treeChanged() is false.
    m_treeCode.clear();
    m_loadedStates.clear();
    if (code.trimmed().isEmpty())
        return;
    QList<ModuleRight> rights;
    try {
        WaitCursor wait;
        rights = OperatorStore(Session::db(), Session::ctx().UserCode).rights(code);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    TVQX->setUpdatesEnabled(false);
    QHash<int, QTreeWidgetItem *> nodes;
    for (const ModuleRight &r : std::as_const(rights)) {
        // A parent is looked up only among items already built, so it must come before its
        // children in rights. UpKey 0 means top level.
        QTreeWidgetItem *parent = r.UpKey == 0 ? nullptr : nodes.value(r.UpKey);
        // A row whose parent is missing still shows, at the top level, rather than vanish from the save.
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TVQX);
        item->setText(0, r.ModuleChName);
        item->setData(0, KeyRole, r.MainKey);
        // Removing ItemIsAutoTristate means ticking a parent leaves its children as they are; each
        // box is saved on its own.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        // Only CanPop equal to 1 is shown ticked; every other value shows unticked.
        item->setCheckState(0, r.CanPop == 1 ? Qt::Checked : Qt::Unchecked);
        nodes.insert(r.MainKey, item);
    }
    TVQX->setUpdatesEnabled(true);
    m_treeCode = code;
    // The baseline is taken after every box is set, so a freshly loaded tree compares equal.
    m_loadedStates = treeStates();
}

QList<QPair<int, bool>> TfrmUserManager::treeStates() const
{
    QList<QPair<int, bool>> states;
    // The iterator walks the tree in a fixed depth-first order, so two lists from the same tree
    // can be compared item by item.
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        states.append({(*it)->data(0, KeyRole).toInt(), (*it)->checkState(0) == Qt::Checked});
    return states;
}

bool TfrmUserManager::treeChanged() const
{
    // With no operator loaded, nothing counts as unsaved.
    return !m_treeCode.isEmpty() && treeStates() != m_loadedStates;
}

void TfrmUserManager::setAllChecked(bool checked)
{
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUserManager::btnSelectAllClick()
{
    if (m_treeCode.isEmpty())
        return;
    // An empty refusal means allowed. The check names m_treeCode, the owner of the ticks, rather
    // than the selected row.
    const QString why = OperatorStore(Session::db(), Session::ctx().UserCode).refusal(OperatorStore::Action::TickAll, m_treeCode);
    if (!why.isEmpty()) {
        ShowWarnBox(why);
        return;
    }
    setAllChecked(true);
}

void TfrmUserManager::btnCleanClick()
{
    if (m_treeCode.isEmpty())
        return;
    const QString why = OperatorStore(Session::db(), Session::ctx().UserCode).refusal(OperatorStore::Action::ClearAll, m_treeCode);
    if (!why.isEmpty()) {
        ShowWarnBox(why);
        return;
    }
    setAllChecked(false);
}

void TfrmUserManager::btnSaveClick()
{
    if (m_treeCode.isEmpty()) {
        ShowWarnBox(QStringLiteral("请选中列表中的用户。"));
        return;
    }
    OperatorStore store(Session::db(), Session::ctx().UserCode);
    const QString why = store.refusal(OperatorStore::Action::SaveRights, m_treeCode);
    if (!why.isEmpty()) {
        ShowWarnBox(why);
        return;
    }
    // The name asked about is the selected row's, which normally is the operator in m_treeCode.
    if (!AskYesNo(QStringLiteral("确定要更改用户：") + selectedName() + QStringLiteral(" 的权限吗？")))
        return;
    // The states are read once and become the baseline only after the save succeeds, so a failed
    // save leaves the ticks counted as unsaved.
    const QList<QPair<int, bool>> states = treeStates();
    try {
        WaitCursor wait;
        store.saveRights(m_treeCode, states);
    } catch (const OperatorRefused &e) {
        ShowWarnBox(e.message());
        return;
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("保存操作员权限失败，请重试。") + u'\n' + e.message());
        return;
    }
    m_loadedStates = states;
    ShowInfoBox(QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置生效。"));
}

void TfrmUserManager::btnAddClick()
{
    TfrmEditUser dialog(this);
    dialog.AddUser();
    // The grid reloads only when the edit dialog reports a save. The selection stays on the
    // operator that was current, not the new one.
    if (dialog.saved())
        loadOperators(selectedCode());
}

void TfrmUserManager::btnModClick()
{
    const QString code = selectedCode();
    if (code.isEmpty()) {
        ShowWarnBox(QStringLiteral("请选中列表中的用户。"));
        return;
    }
    const QString why = OperatorStore(Session::db(), Session::ctx().UserCode).refusal(OperatorStore::Action::Edit, code);
    if (!why.isEmpty()) {
        ShowWarnBox(why);
        return;
    }
    TfrmEditUser dialog(this);
    // A refused open or a dialog closed without saving leaves the grid unchanged.
    if (!dialog.EditUser(code) || !dialog.saved())
        return;
    // The row shows the change at once; the tree, and any ticks not yet saved, stay as they are.
    try {
        // If the operator is no longer found, the row keeps its old text.
        if (const auto row = OperatorStore(Session::db(), Session::ctx().UserCode).find(code)) {
            // The current row is the one the code was read from, because the modal dialog kept the
            // selection from moving.
            const int r = DBGrid->currentIndex().row();
            m_model->item(r, ColName)->setText(row->UserName);
            m_model->item(r, ColState)->setText(QString::number(row->UseState));
            m_model->item(r, ColNote)->setText(row->UserNote);
        }
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

void TfrmUserManager::btnDelClick()
{
    const QString code = selectedCode();
    if (code.isEmpty()) {
        ShowWarnBox(QStringLiteral("请选择一个操作员。"));
        return;
    }
    OperatorStore store(Session::db(), Session::ctx().UserCode);
    const QString why = store.refusal(OperatorStore::Action::Delete, code);
    if (!why.isEmpty()) {
        ShowWarnBox(why);
        return;
    }
    if (!AskYesNo(QStringLiteral("确定要从系统中删除操作员：") + selectedName() + QStringLiteral(" 吗？")))
        return;
    try {
        store.remove(code);
    } catch (const OperatorRefused &e) {
        ShowWarnBox(e.message());
        return;
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("删除失败，请重试。") + u'\n' + e.message());
        return;
    }
    // Its ticks went with it.
    m_loadedStates = treeStates();
    const int row = DBGrid->currentIndex().row();
    // The next selection is the row after the deleted one, else the row before, else none.
    // Example: with three rows, deleting index 1 keeps index 2's code, and deleting index 2 keeps
    // index 1's.
    const QString next = row + 1 < m_model->rowCount() ? m_model->item(row + 1, ColCode)->text()
                         : row > 0                     ? m_model->item(row - 1, ColCode)->text()
                                                       : QString();
    m_treeCode.clear();
    loadOperators(next);
    ShowInfoBox(QStringLiteral("已成功删除该操作员。"));
}

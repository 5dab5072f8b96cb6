/*
 * Shows one lookup list in a single-column grid and edits it in place. ShowME maps the list number
 * to a LookupKind, loads the names with reload and runs the dialog. Every add, rename and delete
 * writes through a new LookupStore on the session database and then calls reload. reload rebuilds
 * the model and puts the cursor on the named row. A double-click stores the trimmed name for
 * FClassName and accepts; pick wraps ShowME for callers that only want that name.
 */
#include "group.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "data/datagrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
const QString NameTitle = QStringLiteral("名称");
}

TfrmGroup::TfrmGroup(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // The model starts with one column and no rows; reload fills it.
    dsQry = new QStandardItemModel(0, 1, this);
    dsQry->setHorizontalHeaderLabels({NameTitle});

    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(dsQry);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->setDefaultSectionSize(20);
    DBGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGrid->horizontalHeader()->setStretchLastSection(false);
    // The grid's size is fixed at 225 + 64 = 289 pixels wide and 280 high.
    DBGrid->setFixedSize(FirstColumnWidth + 64, 280);

    // Placed on the viewport so it sits over the empty grid. Mouse events pass through it to the
    // grid, and reload shows it only when the list is empty.
    lblEmpty = new QLabel(QStringLiteral("暂无数据显示"), DBGrid->viewport());
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblEmpty->setGeometry(0, 0, FirstColumnWidth + 20, 60);

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("新增(&A)"));
    btnMod = button("btnMod", QStringLiteral("修改(&M)"));
    btnDel = button("btnDel", QStringLiteral("删除(&D)"));
    btnClose = button("btnClose", QStringLiteral("关闭(&C)"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnMod, btnDel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto *layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(DBGrid);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmGroup::btnAddClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmGroup::btnModClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmGroup::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, &TfrmGroup::DBGridDblClick);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &TfrmGroup::findName);
}

QString TfrmGroup::pick(int TableType, QWidget *parent)
{
    // The dialog lives on the stack and is destroyed on return, after the picked name has been
    // read from it.
    TfrmGroup dialog(parent);
    dialog.ShowME(TableType);
    return dialog.FClassName();
}

void TfrmGroup::ShowME(int TableType)
{
    m_kind = LookupStore::kindFromNumber(TableType);
    // An unknown number shows an error and returns without opening the dialog, so pick returns an
    // empty name.
    if (!m_kind) {
        ShowErrorBox(QStringLiteral("未知的列表类型：%1").arg(TableType));
        return;
    }
    m_tableType = TableType;
    setWindowTitle(info().caption);
    reload();
    DBGrid->setColumnWidth(0, FirstColumnWidth);
    exec();
}

void TfrmGroup::reload(const QString &current)
{
    QStringList names;
    try {
        // A failed read leaves `names` empty, so the grid is cleared and shows the empty label
        // instead of stale rows.
        names = LookupStore(Session::db(), *m_kind).names();
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
    // The column width is read before the rows are removed and set again afterwards, so a width
    // already set survives the rebuild.
    const int width = DBGrid->columnWidth(0);
    dsQry->removeRows(0, dsQry->rowCount());
    // The cursor defaults to the first row, and a trimmed match on `current` overrides it. With
    // the names "A" and "B " and current "B", row 1 is chosen; with current "C" or empty, row 0;
    // with no names, none.
    int select = names.isEmpty() ? -1 : 0;
    for (int i = 0; i < names.size(); ++i) {
        dsQry->appendRow(new QStandardItem(names.at(i)));
        if (!current.isEmpty() && names.at(i).trimmed() == current.trimmed())
            select = i;
    }
    if (width > 0)
        DBGrid->setColumnWidth(0, width);
    lblEmpty->setVisible(names.isEmpty());
    if (select >= 0)
        DBGrid->setCurrentIndex(dsQry->index(select, 0));
}

QString TfrmGroup::currentName() const
{
    const QModelIndex index = DBGrid->currentIndex();
    // Empty when no row is current, as on an empty list.
    return index.isValid() ? dsQry->item(index.row(), 0)->text() : QString();
}

void TfrmGroup::btnAddClick()
{
    if (!m_kind)
        return;
    QString name;
    // Cancel or a blank answer ends here without a write.
    if (!InputQuery(QStringLiteral("新增记录"), info().addPrompt, name) || name.trimmed().isEmpty())
        return;
    try {
        // A name already listed is not stored twice: the cursor goes to it instead.
        LookupStore(Session::db(), *m_kind).add(name);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
    // Reload even after a failure, using the typed name, so the cursor lands on that name whenever
    // it is in the list.
    reload(name);
}

void TfrmGroup::btnModClick()
{
    if (!m_kind)
        return;
    const QString current = currentName();
    QString name = current;
    // The prompt starts out holding the current name for the user to change.
    if (!InputQuery(QStringLiteral("修改记录"), info().changePrompt, name) || name.trimmed().isEmpty())
        return;
    try {
        // On an empty list there is no current name: the answer is added.
        LookupStore(Session::db(), *m_kind).rename(current, name);
        reload(name);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        // After a refused rename, the list is read again and the cursor goes back to the old name.
        reload(current);
    }
}

void TfrmGroup::btnDelClick()
{
    if (!m_kind || !AskYesNo(QStringLiteral("确定要删除选中的项目吗？")))
        return;
    // The row is taken before the store call and reload, because reload moves the cursor to the
    // first row.
    const int row = DBGrid->currentIndex().row();
    if (row < 0) {
        ShowErrorBox(QStringLiteral("没有选中的项目，不能删除。"));
        return;
    }
    try {
        LookupStore(Session::db(), *m_kind).remove(currentName());
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
    reload();
    // The row that took the deleted one's place, as a data set would move on.
    if (dsQry->rowCount() > 0)
        DBGrid->setCurrentIndex(dsQry->index(std::min(row, dsQry->rowCount() - 1), 0));
}

void TfrmGroup::DBGridDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString name = dsQry->item(index.row(), 0)->text().trimmed();
    if (name.isEmpty())
        return;
    m_className = name;
    accept();
}

void TfrmGroup::findName()
{
    QString text = m_lastFind;
    if (!InputQuery(QStringLiteral("查找"), QStringLiteral("查找名称："), text) || text.trimmed().isEmpty())
        return;
    // The trimmed text is remembered and offered again at the next find.
    m_lastFind = text.trimmed();
    const int rows = dsQry->rowCount();
    // The search starts after the current row and wraps around. With 5 rows and the cursor on row
    // 3, it tries rows 4, 0, 1, 2 and 3, so repeated finds step through every match.
    const int start = DBGrid->currentIndex().isValid() ? DBGrid->currentIndex().row() + 1 : 0;
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        if (dsQry->item(row, 0)->text().contains(m_lastFind, Qt::CaseInsensitive)) {
            DBGrid->setCurrentIndex(dsQry->index(row, 0));
            return;
        }
    }
    ShowInfoBox(QStringLiteral("没有找到“%1”。").arg(m_lastFind));
}

/*
 * Dialog that lists a table view's columns in their shown order with a check box for visibility;
 * ShowMe fills it from the grid and runs it modally, and the save button applies the checks back
 * to the grid. The list items keep only the column titles, so saving finds columns by trimmed
 * title rather than by index.
 */
#include "setcol.h"

#include "app/messagebox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSetCol::TfrmSetCol(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmSetCol"));
    setWindowTitle(QStringLiteral("表格列设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("是否显示"), QStringLiteral("列名")});
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformRowHeights(true);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #d8d8d8; border-right: 1px solid #d8d8d8; }"));
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, 70);
    m_list->setColumnWidth(1, 170);

    btnSave = new QPushButton(QStringLiteral("保存设置(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("取消设置(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSave->setAutoDefault(false);
    // Neither button becomes the default on focus.
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setFixedSize(300, 380);

    connect(btnSave, &QPushButton::clicked, this, &TfrmSetCol::btnSaveClick);
    // Cancel only rejects; the grid is changed in btnSaveClick alone, so edited checks are
    // dropped.
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetCol::reject);
}

void TfrmSetCol::ShowMe(QTableView *grid)
{
    // Returns without showing when there is no grid or model; the grid pointer is kept for
    // btnSaveClick.
    if (!grid || !grid->model())
        return;
    m_grid = grid;
    m_list->clear();
    const QHeaderView *header = grid->horizontalHeader();
    const QAbstractItemModel *model = grid->model();
    // Rows follow the header's visual order, and hidden columns come in unchecked.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        auto *item = new QTreeWidgetItem(m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, grid->isColumnHidden(logical) ? Qt::Unchecked : Qt::Checked);
        item->setText(1, model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    exec();
}

void TfrmSetCol::btnSaveClick()
{
    // Declining the confirmation keeps the dialog open with nothing changed.
    if (!AskYesNo(QStringLiteral("确定要设置当前的列参数吗？")))
        return;
    if (m_grid && m_grid->model()) {
        const QAbstractItemModel *model = m_grid->model();
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = m_list->topLevelItem(i);
            const QString title = item->text(1).trimmed();
            // Every column whose trimmed title equals the item's takes its state, so columns
            // sharing a title end up alike, and a title no longer in the model changes nothing.
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed() == title)
                    m_grid->setColumnHidden(c, item->checkState(0) != Qt::Checked);
        }
    }
    // Success is reported and the dialog accepted whether or not a grid with a model was there to
    // change.
    ShowInfoBox(QStringLiteral("设置成功。"));
    accept();
}

/*
 * Puts the product class tree to the left of the product grid and filters the grid by the selected
 * class. loadClassTree rebuilds the tree with m_loadingTree set, so the selection changes made
 * while loading are ignored, then filters once. The context menu runs the ClassTree operations and
 * reloads afterwards. Add, edit and view open a TfrmEditSp through runEditor with the list's data
 * set, and DelRecord deletes through ProductStore after its in-use check.
 */
#include "zlsp.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "classtree.h"
#include "editsp.h"
#include "masterdata/import/exceltosp.h"
#include "masterdata/import/importbutton.h"
#include "masterdata/listsupport.h"
#include "masterdata/productstore.h"

#include <QAction>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTreeWidget>

namespace {

const QString NoProduct = QStringLiteral("当前没有货品记录。");

}

TfrmZlSp::TfrmZlSp(QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlSp"));
    setWindowTitle(QStringLiteral("货品资料管理"));
    setRightsKey(QStringLiteral("mmSpInfo"));
    setBaseQuery(ListSupport::productList());
    ShowImportButton(btnPrint, [this] {
        {
            // The import dialog is scoped so that it is destroyed before the whole list is
            // reloaded with no condition.
            TfrmExcelToSp dialog(this);
            dialog.exec();
        }
        RefreshRecord({});
    });

    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setSelectionMode(QAbstractItemView::SingleSelection);
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree goes first in the splitter; only the grid stretches, starting at 180 against 700
    // pixels.
    gridSplitter()->insertWidget(0, tvClass);
    gridSplitter()->setStretchFactor(1, 1);
    gridSplitter()->setSizes({180, 700});

    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    // Each menu entry gets an object name and a slot run with this form as context.
    auto item = [this](const char *name, const QString &caption, auto run) {
        QAction *action = pMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, run);
    };
    // Every class operation reloads the tree afterwards, whatever came of it.
    item("mmRefreshClass", QStringLiteral("刷新当前类别"), [this] { loadClassTree(); });
    item("mmAddSibling", QStringLiteral("新增同级类别"), [this] {
        ClassTree::AddSiblingClass(tvClass);
        loadClassTree();
    });
    item("mmAddChild", QStringLiteral("新增下级类别"), [this] {
        ClassTree::AddChildClass(tvClass);
        loadClassTree();
    });
    item("mmRenameClass", QStringLiteral("修改商品类别"), [this] {
        ClassTree::RenameClass(tvClass);
        loadClassTree();
    });
    item("mmDeleteClass", QStringLiteral("删除商品类别"), [this] {
        if (!AskYesNo(QStringLiteral("确定要删除选中的分类吗？")))
            return;
        ClassTree::DeleteClass(tvClass);
        loadClassTree();
    });
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pMenu->popup(tvClass->viewport()->mapToGlobal(pos)); });
    // Selection changes from the user filter the list; those made by LoadTree while loading are
    // skipped.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loadingTree)
            classSelected();
    });
}

void TfrmZlSp::loadClassTree()
{
    {
        // The rollback restores the flag when the scope ends, also if LoadTree throws.
        const QScopedValueRollback<bool> loading(m_loadingTree, true);
        ClassTree::LoadTree(tvClass);
    }
    // A tree that failed to load may have nothing selected: the list still shows every product.
    if (ClassTree::currentClassId(tvClass) < 0)
        RefreshRecord({});
    else
        classSelected();
}

void TfrmZlSp::classSelected()
{
    const int id = ClassTree::currentClassId(tvClass);
    if (id < 0)
        return;
    // An empty condition from productClassCondition means no filter, so the refresh gets no
    // condition at all.
    const ListCondition inClass = ListSupport::productClassCondition(id);
    RefreshRecord(inClass.isEmpty() ? QList<ListCondition>{} : QList<ListCondition>{inClass});
}

void TfrmZlSp::AddRecord()
{
    runEditor([this] {
        TfrmEditSp editor(this, mainDataSet());
        editor.AddRecord();
    });
}

void TfrmZlSp::EditRecord()
{
    // Edit and view stop on an empty list or an empty current code before opening the editor.
    if (isListEmpty()) {
        ShowWarnBox(NoProduct);
        return;
    }
    const QString code = currentKey();
    if (code.isEmpty()) {
        ShowWarnBox(QStringLiteral("货品编码为空，不能修改。"));
        return;
    }
    runEditor([this, code] {
        TfrmEditSp editor(this, mainDataSet());
        editor.EditRecord(code);
    });
}

void TfrmZlSp::ViewRecord()
{
    if (isListEmpty()) {
        ShowWarnBox(NoProduct);
        return;
    }
    const QString code = currentKey();
    if (code.isEmpty())
        return;
    runEditor([this, code] {
        TfrmEditSp editor(this, mainDataSet());
        editor.ViewRecord(code);
    });
}

void TfrmZlSp::DelRecord()
{
    // The store is a local that outlives the two lambdas, since deleteCurrent calls them within
    // this call.
    const ProductStore store(Session::db());
    deleteCurrent({NoProduct, QStringLiteral("是否真的要删除当前选中的货品资料。"), ProductMessages::InUse},
                  [&store](const QString &code) { return store.isInUse(code); },
                  [&store](const QString &code) { store.remove(code); });
}

void TfrmZlSp::FillFieldList()
{
    AddField(QStringLiteral("货品编码"), QStringLiteral("SpCode"));
    // These pairs give captions and column names of the fields offered by the list frame.
    AddField(QStringLiteral("货品名称"), QStringLiteral("SpName"));
    AddField(QStringLiteral("规格型号"), QStringLiteral("SpKg"));
    AddField(QStringLiteral("单位"), QStringLiteral("SpDW"));
    AddField(QStringLiteral("状态"), QStringLiteral("SpState"));
    // A product in hand is found by the barcode on it.
    AddField(QStringLiteral("条形码"), QStringLiteral("SpSn"));
}

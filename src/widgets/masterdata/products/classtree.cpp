/*
 * Builds the product class tree from ProductClassStore and runs the add, rename and delete
 * operations on the selected node. LoadTree clears the widget, puts the root with id 0 first, and
 * hangs each class under the node already made for its ParentID, found through a hash keyed by
 * MainID. The operations read the selection, ask or inform the user, and write through a fresh
 * ProductClassStore on the session database. Store errors become message boxes, and no operation
 * changes the widget itself.
 */
#include "classtree.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "data/database.h"
#include "masterdata/productclassstore.h"

#include <QHash>
#include <QTreeWidget>

namespace ClassTree {

namespace {

bool isRoot(const QTreeWidgetItem *item)
{
    // Both checks are needed: a top-level node with id 0 is the root, while a child whose data
    // reads 0 is not.
    return !item->parent() && classIdOf(item) == 0;
}

/** The selected node when it carries a name; null otherwise. */
QTreeWidgetItem *selectedNode(const QTreeWidget *tree)
{
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    return item && !item->text(0).isEmpty() ? item : nullptr;
}

QString operMan()
{
    return Session::ctx().UserName;
}

// The new class goes under parentId, where 0 makes it top-level; an empty or blank name, or a
// cancelled box, writes nothing.
void addClass(int parentId)
{
    QString name;
    if (!InputQuery(QStringLiteral("增加分类"), QStringLiteral("请输入该分类下的不同名称分类："), name)
        || name.trimmed().isEmpty())
        return;
    try {
        ProductClassStore(Session::db()).addChild(parentId, name, operMan());
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("保存失败：") + e.message());
    }
}

}

int classIdOf(const QTreeWidgetItem *item)
{
    // A null item gives -1, which stands for no selection; an item without UserRole data reads 0
    // through QVariant::toInt.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

int currentClassId(const QTreeWidget *tree)
{
    return tree ? classIdOf(tree->currentItem()) : -1;
}

bool LoadTree(QTreeWidget *tree)
{
    if (!tree)
        return false;
    // Painting is held off while the whole tree is rebuilt and turned back on at the end, on
    // success or failure.
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {RootText});
    root->setData(0, Qt::UserRole, 0);
    bool ok = true;
    try {
        const QList<ZlSpClass> classes = ProductClassStore(Session::db()).all();
        QHash<int, QTreeWidgetItem *> nodes;
        for (const ZlSpClass &c : classes) {
            // Example: class 7 with ParentID 3 goes under node 3 only if class 3 was inserted into
            // the hash earlier in the list.
            QTreeWidgetItem *parent = c.ParentID == 0 ? root : nodes.value(c.ParentID);
            // MainID order puts parents first; a parent not met yet does not exist.
            if (!parent)
                throw SalesError(QStringLiteral("分类“%1”（编号%2）的上级分类（编号%3）不存在，类别树只读到这里。")
                                     .arg(c.ClsName)
                                     .arg(c.MainID)
                                     .arg(c.ParentID));
            auto *node = new QTreeWidgetItem(parent, {c.ClsName});
            node->setData(0, Qt::UserRole, c.MainID);
            nodes.insert(c.MainID, node);
        }
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        ok = false;
    }
    // Runs after a failed load as well, so the partial tree is still expanded and the root is
    // selected.
    tree->expandAll();
    tree->setCurrentItem(root);
    tree->setUpdatesEnabled(true);
    return ok;
}

void AddSiblingClass(QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node) {
        ShowInfoBox(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    if (isRoot(node)) {
        ShowInfoBox(ProductClassMessages::SiblingOfRoot);
        return;
    }
    const QTreeWidgetItem *parent = node->parent();
    // Beside a top-level class the parent is the root, so the new class is written with parent 0.
    addClass(parent && !isRoot(parent) ? classIdOf(parent) : 0);
}

void AddChildClass(QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node) {
        ShowInfoBox(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    addClass(isRoot(node) ? 0 : classIdOf(node));
}

void RenameClass(QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node) {
        ShowInfoBox(QStringLiteral("请选择一个要修改的分类"));
        return;
    }
    if (isRoot(node)) {
        ShowInfoBox(ProductClassMessages::RenameRoot);
        return;
    }
    const QString current = node->text(0);
    QString name = current;
    // A rename that differs from the current name only in surrounding spaces counts as no change
    // and is skipped.
    if (!InputQuery(QStringLiteral("分类修改"), QStringLiteral("请输入新的分类名称："), name)
        || name.trimmed().isEmpty() || name.trimmed() == current.trimmed())
        return;
    try {
        if (ProductClassStore(Session::db()).rename(classIdOf(node), name, operMan()))
            ShowInfoBox(QStringLiteral("修改成功"));
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("保存失败：") + e.message());
    }
}

void DeleteClass(QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node) {
        ShowInfoBox(QStringLiteral("请选中一个待删除的分类。"));
        return;
    }
    if (isRoot(node)) {
        ShowInfoBox(ProductClassMessages::DeleteRoot);
        return;
    }
    // DbError is caught before SalesError; if DbError derives from SalesError, this order keeps
    // database failures out of the rule check below.
    try {
        ProductClassStore(Session::db()).remove(classIdOf(node));
        ShowInfoBox(QStringLiteral("删除成功。"));
    } catch (const DbError &e) {
        ShowErrorBox(QStringLiteral("删除失败：") + e.message());
    } catch (const SalesError &e) {
        // Child classes or products are a rule, not a failure.
        if (e.message() == ProductClassMessages::HasChildren || e.message() == ProductClassMessages::HasProducts)
            ShowInfoBox(e.message());
        else
            ShowErrorBox(QStringLiteral("删除失败：") + e.message());
    }
}

}

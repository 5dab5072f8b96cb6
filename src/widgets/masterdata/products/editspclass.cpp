/*
 * Reuses the base editor as the product class dialog: the code field is hidden and the grid holds
 * a class tree instead. The add, rename and delete buttons call the ClassTree operations on it and
 * reload it afterwards. A double click on a class stores its display text and closes the dialog,
 * which pick returns.
 */
#include "editspclass.h"

#include "app/messagebox.h"
#include "classtree.h"
#include "masterdata/productclassstore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

TfrmEditSpClass::TfrmEditSpClass(QWidget *parent)
    : TfrmBaseBaseInfoInput(parent)
{
    setWindowTitle(QStringLiteral("商品分类管理"));
    // Classes have no code field here, so the inherited code caption and edit are hidden.
    lblCode->hide();
    edtCode->hide();

    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setSelectionMode(QAbstractItemView::SingleSelection);
    tvClass->setExpandsOnDoubleClick(false);
    tvClass->setFixedSize(420, 320);
    fieldGrid()->addWidget(tvClass, 1, 0, 1, 2);

    btnAdd->setText(QStringLiteral("新增同级分类"));
    btnSave->setText(QStringLiteral("修改当前分类"));
    btnClose->setText(QStringLiteral("退出"));
    btnAddSubClass = makeButton(QStringLiteral("btnAddSubClass"), QStringLiteral("新增下级分类"));
    btnDel = makeButton(QStringLiteral("btnDel"), QStringLiteral("删除当前分类"));
    // Order along the row: sibling, child, rename, delete, exit.
    buttonRow()->insertWidget(buttonRow()->indexOf(btnSave), btnAddSubClass);
    buttonRow()->insertWidget(buttonRow()->indexOf(btnClose), btnDel);

    // The framework disabled "新增" for a new record; here it adds a class.
    btnAdd->setEnabled(true);

    connect(btnAddSubClass, &QPushButton::clicked, this, &TfrmEditSpClass::btnAddSubClassClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmEditSpClass::btnDelClick);
    connect(tvClass, &QTreeWidget::itemDoubleClicked, this, &TfrmEditSpClass::tvClassDblClick);
}

QString TfrmEditSpClass::pick(QWidget *parent)
{
    // The dialog lives on the stack for one exec; its pick is read before it is destroyed.
    TfrmEditSpClass dialog(parent);
    dialog.exec();
    return dialog.FClassName();
}

void TfrmEditSpClass::showEvent(QShowEvent *event)
{
    // The tree is reloaded every time the dialog is shown, so it reflects changes made from the
    // product list.
    TfrmBaseBaseInfoInput::showEvent(event);
    ClassTree::LoadTree(tvClass);
    tvClass->setFocus();
}

void TfrmEditSpClass::btnAddClick()
{
    ClassTree::AddSiblingClass(tvClass);
    ClassTree::LoadTree(tvClass);
}

void TfrmEditSpClass::btnAddSubClassClick()
{
    ClassTree::AddChildClass(tvClass);
    ClassTree::LoadTree(tvClass);
}

void TfrmEditSpClass::btnSaveClick()
{
    ClassTree::RenameClass(tvClass);
    ClassTree::LoadTree(tvClass);
}

void TfrmEditSpClass::btnDelClick()
{
    if (!AskYesNo(QStringLiteral("确定要删除吗？")))
        return;
    ClassTree::DeleteClass(tvClass);
    ClassTree::LoadTree(tvClass);
}

void TfrmEditSpClass::tvClassDblClick(QTreeWidgetItem *item)
{
    if (!item || item->text(0).isEmpty()) {
        ShowInfoBox(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    const int id = ClassTree::classIdOf(item);
    // The root has id 0 and is not a class, so it cannot be picked.
    if (id == 0) {
        ShowInfoBox(QStringLiteral("当前选中的已经是项级分类，不能选择，请重新选择。"));
        return;
    }
    // The text is built with ProductClassStore::displayText, the same form loadRecord in the
    // product editor puts in the class field.
    m_className = ProductClassStore::displayText(id, item->text(0));
    accept();
}

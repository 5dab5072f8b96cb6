#pragma once

#include "masterdata/editframe/baseinfoinput.h"

class QTreeWidget;
class QTreeWidgetItem;

/**
 * TfrmEditSpClass ("商品分类管理"): keeps the product class tree and picks a
 * class. Its buttons add a sibling or a child class, rename and delete the
 * selected class; a double click on a class picks it and closes the dialog.
 * After exec(), FClassName() holds the pick as "number)name", or nothing.
 */
class TfrmEditSpClass : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    explicit TfrmEditSpClass(QWidget *parent = nullptr);

    QString FClassName() const { return m_className; }

    /** Opens the dialog and returns the picked class text (empty when closed without a pick). */
    static QString pick(QWidget *parent = nullptr);

protected:
    void btnAddClick() override;
    void btnSaveClick() override;
    void showEvent(QShowEvent *event) override;

private:
    void btnAddSubClassClick();
    void btnDelClick();
    void tvClassDblClick(QTreeWidgetItem *item);

    QTreeWidget *tvClass = nullptr;
    QPushButton *btnAddSubClass = nullptr;
    QPushButton *btnDel = nullptr;
    QString m_className;
};

#pragma once

#include "masterdata/listframe/baseinfoleftmanager.h"

class QMenu;
class QTreeWidget;

/**
 * TfrmZlSp "货品资料管理": the product list over `ZlSpInfo`, with the class
 * tree `tvClass` on its left. Selecting a class lists the products of that
 * class and of every class below it; the root lists all.
 */
class TfrmZlSp : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT
public:
    explicit TfrmZlSp(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void FillFieldList() override;

    QTreeWidget *classTree() const { return tvClass; }
    QMenu *classMenu() const { return pMenu; }

protected:
    /** The tree's root is selected after loading, which lists every product. */
    void FirstLoad() override { loadClassTree(); }

private:
    void loadClassTree();
    void classSelected();

    QTreeWidget *tvClass = nullptr;
    QMenu *pMenu = nullptr;
    bool m_loadingTree = false;
};

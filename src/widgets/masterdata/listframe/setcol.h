#pragma once

#include "app/formbase.h"

class QPushButton;
class QTableView;
class QTreeWidget;

/**
 * TfrmSetCol "表格列设置": which columns of a list grid are shown. Made for
 * one use; the window saves the changed visibility with its layout on close.
 */
class TfrmSetCol : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSetCol(QWidget *parent = nullptr);

    /** Lists the grid's columns in the order shown and opens modally; nothing for a missing grid. */
    void ShowMe(QTableView *grid);

    QTreeWidget *columnList() const { return m_list; }

private:
    void btnSaveClick();

    QTableView *m_grid = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
};

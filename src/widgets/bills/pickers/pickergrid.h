#pragma once

#include "masterdata/listframe/listgrid.h"

/**
 * The result grid of the pickers: the list grid without a footer until one
 * is asked for and without a text over an empty list until one is set, that
 * also reports a double click on the rows area. Tab leaves it.
 */
class PickerGrid : public ListGrid
{
    Q_OBJECT
public:
    explicit PickerGrid(QWidget *parent = nullptr);

Q_SIGNALS:
    /** A double click in the rows area; `row` is -1 below the last row or on an empty list. */
    void rowDoubleClicked(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

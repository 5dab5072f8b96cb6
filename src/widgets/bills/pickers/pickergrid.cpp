#include "pickergrid.h"

#include <QMouseEvent>

PickerGrid::PickerGrid(QWidget *parent)
    : ListGrid(parent)
{
    setFooterVisible(false);
    setEmptyText({});
    setOddRowColor(QColor(242, 242, 242));
    // Rows are chosen, not cells: Tab goes on to the next control.
    setTabKeyNavigation(false);
}

void PickerGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    ListGrid::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    Q_EMIT rowDoubleClicked(index.isValid() ? index.row() : -1);
}

#pragma once

#include "data/datagrid.h"

#include <QString>

/**
 * The result grid of the pickers: read-only whole rows, tinted odd rows,
 * rows 20 high, a text over an empty list, and sorting by a click on a
 * column title (the model sorts; a second click reverses the order).
 */
class PickerGrid : public DataGrid
{
    Q_OBJECT
public:
    explicit PickerGrid(QWidget *parent = nullptr);

    void setEmptyText(const QString &text);
    const QString &emptyText() const { return m_emptyText; }
    /** The grid font's point size (the `FontSize` setting); sizes below 1 are ignored. */
    void setFontSize(int points);
    /** Forgets the title sort: the list was opened again in its own order. */
    void clearSort();

Q_SIGNALS:
    /** A double click in the rows area; `row` is -1 below the last row or on an empty list. */
    void rowDoubleClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void titleClicked(int section);

    QString m_emptyText;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

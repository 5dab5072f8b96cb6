#pragma once

#include "data/datagrid.h"

#include <QColor>
#include <QString>

class SqlListModel;

/**
 * The grid of the list windows: read-only, whole rows, a footer, odd rows
 * tinted, movable and resizable columns, "暂无数据显示" over an empty list,
 * and sorting by a click on a column title, done by the database (a second
 * click on the same title reverses the order). Ctrl+F finds a text, F3 finds
 * it again; both read further pages of a lazy list.
 */
class ListGrid : public DataGrid
{
    Q_OBJECT
public:
    explicit ListGrid(QWidget *parent = nullptr);

    static inline const QString EmptyText = QStringLiteral("暂无数据显示");

    void setOddRowColor(const QColor &color);
    /** The text over an empty list (EmptyText unless changed; empty: none). */
    void setEmptyText(const QString &text);
    const QString &emptyText() const { return m_emptyText; }
    /** The grid font's point size (the `FontSize` setting). */
    void setFontSize(int points);

    /** The sort of the last title click; -1 after clearSort() (the query's own order). */
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    /** Forgets the title sort (the list was opened again in its own order). */
    void clearSort();

    /**
     * The first row after `from` (-1: from the top) with a visible cell that
     * contains the text (case ignored), reading further pages as needed; -1
     * when there is none. The row becomes the current one.
     */
    int findNext(const QString &text, int from);

    enum class Move { First, Prior, Next, Last };
    /**
     * Record navigation: on a list with rows, First and Prior act unless the
     * current row is the first, Next and Last unless it is the last row of the
     * whole result (Last reads the remaining pages).
     */
    void moveCurrent(Move move);

    /** Asks for a text and finds it from the current row; F3 repeats. */
    void find();
    void findAgain();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void titleClicked(int section);

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_findText;
    QString m_emptyText = EmptyText;
};

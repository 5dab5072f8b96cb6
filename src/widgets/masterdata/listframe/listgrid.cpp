/*
 * Read-only table view on top of DataGrid that does its own title sorting, text search, row
 * navigation and empty-list message. Title clicks go through titleClicked, which keeps its own
 * column and order, sets the header marker with signals blocked and asks the model to sort. Search
 * and navigation pull further rows from a lazy model with fetchMore until the needed row exists or
 * a fetch adds nothing.
 */
#include "listgrid.h"

#include "app/messagebox.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

ListGrid::ListGrid(QWidget *parent)
    : DataGrid(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setFooterVisible(true);

    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(20);
    rows->setMinimumSectionSize(20);
    rows->setDefaultAlignment(Qt::AlignCenter);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    // Column -1 shows no marker until a title is clicked.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setHighlightSections(false);
    connect(titles, &QHeaderView::sectionClicked, this, &ListGrid::titleClicked);
}

void ListGrid::setOddRowColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, color);
    setPalette(pal);
}

void ListGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void ListGrid::setFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

void ListGrid::clearSort()
{
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    QHeaderView *titles = horizontalHeader();
    // Signals are blocked so resetting the marker is not taken as a new sort by listeners.
    const bool blocked = titles->blockSignals(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->blockSignals(blocked);
}

// A click on the column that is sorted ascending gives descending; any other click, a third one on
// the same column included, gives ascending. E.g. column 3 clicked three times: ascending,
// descending, ascending.
void ListGrid::titleClicked(int section)
{
    QAbstractItemModel *m = model();
    if (!m || section < 0 || section >= m->columnCount())
        return;
    // The header may have flipped its marker already; ours decides.
    const Qt::SortOrder order = section == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                              : Qt::AscendingOrder;
    m_sortColumn = section;
    m_sortOrder = order;
    QHeaderView *titles = horizontalHeader();
    const bool blocked = titles->blockSignals(true);
    titles->setSortIndicator(section, order);
    titles->blockSignals(blocked);
    m->sort(section, order);
    // After sorting, the top row becomes current, in the same column when there was a current
    // cell.
    if (m->rowCount() > 0)
        setCurrentIndex(m->index(0, currentIndex().isValid() ? currentIndex().column() : 0));
}

// Scans from row from+1 (a negative from starts at row 0), cells in shown order with hidden
// columns skipped; e.g. from = 4 starts at row 5, and the first matching cell becomes current.
int ListGrid::findNext(const QString &text, int from)
{
    QAbstractItemModel *m = model();
    const QString wanted = text.trimmed();
    if (!m || wanted.isEmpty())
        return -1;
    const QHeaderView *titles = horizontalHeader();
    for (int row = std::max(from + 1, 0);; ++row) {
        // At the end of the loaded rows more are fetched; a fetch that adds no row ends the loop,
        // so the search stops instead of spinning.
        while (row >= m->rowCount() && m->canFetchMore({})) {
            const int before = m->rowCount();
            m->fetchMore({});
            if (m->rowCount() == before)
                break;
        }
        if (row >= m->rowCount())
            return -1;
        for (int v = 0; v < titles->count(); ++v) {
            const int c = titles->logicalIndex(v);
            if (isColumnHidden(c))
                continue;
            if (m->index(row, c).data(Qt::DisplayRole).toString().contains(wanted, Qt::CaseInsensitive)) {
                setCurrentIndex(m->index(row, c));
                scrollTo(currentIndex());
                return row;
            }
        }
    }
}

void ListGrid::moveCurrent(Move move)
{
    QAbstractItemModel *m = model();
    if (!m || m->rowCount() == 0)
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // With no current cell row is -1, so Next and Prior both land on row 0.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    int target = row;
    switch (move) {
    case Move::First:
        target = 0;
        break;
    case Move::Prior:
        target = std::max(row - 1, 0);
        break;
    case Move::Next:
        // Next fetches a single page, and only when the next row isn't loaded yet.
        if (row + 1 >= m->rowCount() && m->canFetchMore({}))
            m->fetchMore({});
        target = std::min(row + 1, m->rowCount() - 1);
        break;
    case Move::Last:
        while (m->canFetchMore({})) {
            const int before = m->rowCount();
            m->fetchMore({});
            if (m->rowCount() == before)
                break;
        }
        target = m->rowCount() - 1;
        break;
    }
    // No move when the target is the current row, such as Prior on row 0 or Next on the last row
    // of a fully read list.
    if (target != row && target >= 0) {
        setCurrentIndex(m->index(target, column));
        scrollTo(currentIndex());
    }
}

void ListGrid::find()
{
    QString text = m_findText;
    // Cancel or a blank text keeps the previous search text.
    if (!InputQuery(QStringLiteral("查找"), QStringLiteral("查找内容："), text) || text.trimmed().isEmpty())
        return;
    m_findText = text.trimmed();
    findAgain();
}

void ListGrid::findAgain()
{
    // With nothing searched yet, F3 falls back to asking for a text.
    if (m_findText.isEmpty()) {
        find();
        return;
    }
    // The search starts after the current row, so repeated F3 walks through successive matches and
    // doesn't wrap to the top.
    const int from = currentIndex().isValid() ? currentIndex().row() : -1;
    if (findNext(m_findText, from) < 0)
        ShowInfoBox(QStringLiteral("找不到“%1”。").arg(m_findText));
}

void ListGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        find();
        return;
    }
    // Only a bare F3 repeats; F3 with modifiers goes to the base class.
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        findAgain();
        return;
    }
    DataGrid::keyPressEvent(event);
}

void ListGrid::paintEvent(QPaintEvent *event)
{
    DataGrid::paintEvent(event);
    const QAbstractItemModel *m = model();
    // The message is painted over the normal paint only when there is text and no row, or no model
    // at all.
    if (m_emptyText.isEmpty() || (m && m->rowCount() > 0))
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
}

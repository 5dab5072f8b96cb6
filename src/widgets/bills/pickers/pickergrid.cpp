#include "pickergrid.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

PickerGrid::PickerGrid(QWidget *parent)
    : DataGrid(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, QColor(242, 242, 242));
    setPalette(pal);

    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(20);
    rows->setDefaultSectionSize(20);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setHighlightSections(false);
    connect(titles, &QHeaderView::sectionClicked, this, &PickerGrid::titleClicked);
}

void PickerGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void PickerGrid::setFontSize(int points)
{
    if (points < 1)
        return;
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

void PickerGrid::clearSort()
{
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    QHeaderView *titles = horizontalHeader();
    const bool blocked = titles->blockSignals(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->blockSignals(blocked);
}

void PickerGrid::titleClicked(int section)
{
    QAbstractItemModel *m = model();
    if (!m || section < 0 || section >= m->columnCount())
        return;
    // The header flips its own marker on a click; ours decides the order.
    const Qt::SortOrder order =
        section == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = section;
    m_sortOrder = order;
    QHeaderView *titles = horizontalHeader();
    const bool blocked = titles->blockSignals(true);
    titles->setSortIndicator(section, order);
    titles->blockSignals(blocked);
    m->sort(section, order);
    if (m->rowCount() > 0)
        setCurrentIndex(m->index(0, currentIndex().isValid() ? currentIndex().column() : 0));
}

void PickerGrid::paintEvent(QPaintEvent *event)
{
    DataGrid::paintEvent(event);
    const QAbstractItemModel *m = model();
    if (m_emptyText.isEmpty() || (m && m->rowCount() > 0))
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
}

void PickerGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    DataGrid::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    Q_EMIT rowDoubleClicked(index.isValid() ? index.row() : -1);
}

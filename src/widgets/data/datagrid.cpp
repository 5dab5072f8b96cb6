/*
 * Table view with an optional footer strip drawn as header sections under the rows. Footer texts
 * are kept per logical column in m_footerTexts; the Footer child reads them while painting and
 * follows the horizontal header's geometry. updateGeometries lets the table set its header
 * margins, then layoutFooter reserves the bottom margin and places the strip under the viewport.
 * Header and scroll-bar signals only repaint the strip while it is on.
 */
#include "datagrid.h"

#include "data/columnsum.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

/** The strip under the rows, painted like header sections. */
class DataGrid::Footer : public QWidget
{
public:
    // Child of the grid, so it moves and dies with it; its geometry is set only by layoutFooter.
    explicit Footer(DataGrid *grid)
        : QWidget(grid)
        , m_grid(grid)
    {
        setObjectName(QStringLiteral("gridFooter"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    // Walks the sections in visual order and draws each visible one at the header's viewport
    // position, so moved, hidden and scrolled columns stay lined up with the cells.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QHeaderView *header = m_grid->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (header->isSectionHidden(logical))
                continue;
            const int x = header->sectionViewportPosition(logical);
            const int w = header->sectionSize(logical);
            // Sections wholly outside the strip's width are skipped.
            if (x + w < 0 || x > width())
                continue;
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.rect = QRect(x, 0, w, height());
            opt.section = logical;
            opt.orientation = Qt::Horizontal;
            opt.position = QStyleOptionHeader::Middle;
            opt.text = m_grid->m_footerTexts.value(logical);
            bool numeric = false;
            // Alignment follows the text: after removing commas, "1,234.50" parses as a number and
            // goes right, while "合计" goes left.
            QString(opt.text).remove(u',').toDouble(&numeric);
            opt.textAlignment = Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft);
            // Elided to the section width minus 4 pixels on each side.
            opt.text = fontMetrics().elidedText(opt.text, Qt::ElideRight, std::max(0, w - 8));
            style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_footer(new Footer(this))
{
    m_footer->hide();
    QHeaderView *header = horizontalHeader();
    // While the footer is off, header changes cost nothing; the footer is also the context object,
    // so the connections end with it.
    auto repaint = [this] {
        if (m_footerVisible)
            m_footer->update();
    };
    connect(header, &QHeaderView::sectionResized, m_footer, repaint);
    connect(header, &QHeaderView::sectionMoved, m_footer, repaint);
    connect(header, &QHeaderView::sectionCountChanged, m_footer, repaint);
    connect(header, &QHeaderView::geometriesChanged, m_footer, repaint);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaint);
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    // Texts are cleared before the model is set, so none from the old columns is painted against
    // the new ones.
    m_footerTexts.clear();
    QTableView::setModel(model);
    m_footer->update();
}

void DataGrid::setFooterVisible(bool visible)
{
    if (m_footerVisible == visible)
        return;
    m_footerVisible = visible;
    // Turning off gives back the bottom margin; turning on is left to updateGeometries, which
    // calls layoutFooter.
    if (!visible) {
        m_footer->hide();
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), 0);
    }
    updateGeometries();
}

void DataGrid::setFooterText(int column, const QString &text)
{
    m_footerTexts.insert(column, text);
    m_footer->update();
}

QString DataGrid::footerText(int column) const
{
    return m_footerTexts.value(column);
}

void DataGrid::clearFooter()
{
    m_footerTexts.clear();
    m_footer->update();
}

QWidget *DataGrid::footerWidget() const
{
    return m_footer;
}

Money DataGrid::columnTotal(int column)
{
    return sumModelColumn(model(), column);
}

int DataGrid::footerHeight() const
{
    const QHeaderView *header = horizontalHeader();
    // The strip matches the header's height when the header is shown and laid out, otherwise one
    // text line plus 8 pixels.
    if (!header->isHidden() && header->height() > 0)
        return header->height();
    return fontMetrics().height() + 8;
}

void DataGrid::updateGeometries()
{
    // The base class sets the viewport margins for the headers (bottom 0);
    // the footer takes its room back afterwards.
    QTableView::updateGeometries();
    layoutFooter();
}

void DataGrid::layoutFooter()
{
    if (!m_footerVisible)
        return;
    const int h = footerHeight();
    const QMargins m = viewportMargins();
    // The margin is set only when it differs, so repeated geometry passes leave it alone.
    if (m.bottom() != h)
        setViewportMargins(m.left(), m.top(), m.right(), h);
    const QRect vp = viewport()->geometry();
    // QRect::bottom() is inclusive, so the strip starts on the row just below the viewport.
    m_footer->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
    m_footer->show();
    m_footer->update();
}

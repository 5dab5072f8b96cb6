/*
 * Free helpers for table views: a totals footer on DataGrid, export of the visible columns to an
 * xlsx file, fitting column widths to content, and saving and restoring column order, width and
 * visibility through the grid layout store. Columns are identified by gridColumnField, the
 * header's UserRole text or else its display title, so saved layouts and sum lists match on field
 * names that survive column moves. Helpers that work on every row call fetchAllRows first, so
 * lazily fetched models are counted in full.
 */
#include "gridhelpers.h"

#include "app/messagebox.h"
#include "data/columnsum.h"
#include "data/datagrid.h"
#include "data/gridlayout.h"
#include "data/xlsxexport.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStringEncoder>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace {

QString columnTitle(const QAbstractItemModel *model, int column)
{
    return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Holds the wait cursor for one scope; the destructor restores it even when the work throws.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// Fills the footer: "合计" in the first visible column and, for each column named in the list, its
// row count or its total.
void DBGridEhSum(DataGrid *gdGrid, const QString &AstrFieldNameList, FooterKind FvtType)
{
    if (!gdGrid || !gdGrid->model())
        return;
    QAbstractItemModel *model = gdGrid->model();
    QStringList wanted;
    // Comma-separated names, trimmed, blanks dropped: "数量, Amount," becomes the two names 数量 and
    // Amount.
    for (const QString &piece : AstrFieldNameList.split(u','))
        if (!piece.trimmed().isEmpty())
            wanted << piece.trimmed();

    gdGrid->clearFooter();
    gdGrid->setFooterVisible(true);
    const QHeaderView *header = gdGrid->horizontalHeader();
    // The label goes to the first column in visual order that is not hidden; a summed column there
    // overwrites it.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) {
            gdGrid->setFooterText(logical, QStringLiteral("合计"));
            break;
        }
    }

    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = columnTitle(model, c).trimmed();
        const QString field = gridColumnField(model, c).trimmed();
        // A column is summed when its title or its field matches a wanted name, case ignored.
        if (!wanted.contains(title, Qt::CaseInsensitive) && !wanted.contains(field, Qt::CaseInsensitive))
            continue;
        try {
            // A count needs every row fetched first; a sum uses the grid's columnTotal and the
            // column's own formatting.
            if (FvtType == FooterKind::Count) {
                fetchAllRows(model);
                gdGrid->setFooterText(c, QString::number(model->rowCount()));
            } else {
                const Money total = gdGrid->columnTotal(c);
                gdGrid->setFooterText(c, columnTotalText(model, c, total));
            }
        } catch (...) {
            // A total that cannot be computed leaves its cell empty.
        }
    }
}

// Writes the visible columns in their on-screen order; returns false, after an error box, when the
// exporter gives back no path.
bool ExportGridToXls(QTableView *grid, const QString &fileName)
{
    if (!grid || !grid->model())
        return false;
    const QHeaderView *header = grid->horizontalHeader();
    QList<int> columns;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            columns << logical;
    }
    QString error;
    QString written;
    {
        // The wait cursor is restored when this block ends, before any error box is shown.
        WaitCursor wait;
        written = exportToXlsx(grid->model(), columns, fileName, &error);
    }
    if (written.isEmpty()) {
        ShowErrorBox(error);
        return false;
    }
    return true;
}

// Sets each column's width from its longest text measured in bytes and restores the current cell
// afterwards.
void FitFieldWidths(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    QAbstractItemModel *model = grid->model();
    const QModelIndex current = grid->currentIndex();
    QStringEncoder utf8(QStringConverter::Encoding::Utf8);
    // GB18030 counts a Chinese character as 2 bytes and ASCII as 1, so wide text gets about double
    // room; UTF-8 is used when that codec is not available.
    QStringEncoder wide("GB18030", QStringConverter::Flag::Stateless);
    QStringEncoder &encoder = wide.isValid() ? wide : utf8;
    auto byteLength = [&encoder](const QString &text) { return int(QByteArray(encoder.encode(text)).size()); };

    fetchAllRows(model);
    const int rows = model->rowCount();
    const int charWidth = grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QVariant currentValue = model->index(current.row(), c).data(Qt::DisplayRole);
        // The starting length is 10 when the current row has no value in this column, including
        // when there is no current cell; otherwise the title's byte length.
        int longest = currentValue.isNull() ? 10 : byteLength(columnTitle(model, c));
        for (int r = 0; r < rows; ++r) {
            const QVariant value = model->index(r, c).data(Qt::DisplayRole);
            if (value.isNull())
                continue;
            longest = std::max(longest, byteLength(value.toString().trimmed()));
        }
        // Two spare characters: a longest text of 12 bytes with an average character width of 7
        // gives (12 + 2) × 7 = 98 pixels.
        grid->setColumnWidth(c, (longest + 2) * charWidth);
    }
    if (current.isValid())
        grid->setCurrentIndex(current);
}

// The field name lets saved layouts and sum lists match a column whatever title it shows.
QString gridColumnField(const QAbstractItemModel *model, int column)
{
    const QString field = model->headerData(column, Qt::Horizontal, Qt::UserRole).toString();
    return field.isEmpty() ? columnTitle(model, column) : field;
}

// One record per logical column with its field, visual position, visibility and width.
bool SaveDBGridCol(const QString &appPath, const QString &AFileName, QTableView *AGrid)
{
    if (!AGrid || !AGrid->model())
        return false;
    QHeaderView *header = AGrid->horizontalHeader();
    const QAbstractItemModel *model = AGrid->model();
    QList<GridColumnLayout> layout;
    for (int c = 0; c < model->columnCount(); ++c) {
        GridColumnLayout col;
        col.field = gridColumnField(model, c);
        col.position = header->visualIndex(c);
        col.visible = !header->isSectionHidden(c);
        if (col.visible) {
            col.width = header->sectionSize(c);
        } else {
            // A hidden section reports no size; it keeps the one it had, shown briefly to read it.
            const bool blocked = header->blockSignals(true);
            header->showSection(c);
            col.width = header->sectionSize(c);
            header->hideSection(c);
            header->blockSignals(blocked);
        }
        // A zero width falls back to the header's default, so no column is saved unusable.
        if (col.width <= 0)
            col.width = header->defaultSectionSize();
        layout << col;
    }
    return saveGridLayout(appPath, AFileName, layout);
}

// With no saved layout every column gets a width of 100; otherwise saved columns are matched by
// field, case ignored.
void GetDBGridCol(const QString &appPath, const QString &AFileName, QTableView *AGrid)
{
    if (!AGrid || !AGrid->model())
        return;
    const QAbstractItemModel *model = AGrid->model();
    QHeaderView *header = AGrid->horizontalHeader();
    const auto layout = loadGridLayout(appPath, AFileName);
    if (!layout) {
        for (int c = 0; c < model->columnCount(); ++c)
            AGrid->setColumnWidth(c, 100);
        return;
    }

    struct Placed
    {
        int logical;
        int position;
    };
    QList<Placed> placed;
    QList<bool> used(model->columnCount(), false);
    // Each model column is claimed once, so two saved entries with the same field go to successive
    // columns of that field; saved fields no longer in the model are skipped.
    for (const GridColumnLayout &saved : *layout) {
        int logical = -1;
        for (int c = 0; c < model->columnCount() && logical < 0; ++c)
            if (!used[c] && gridColumnField(model, c).compare(saved.field, Qt::CaseInsensitive) == 0)
                logical = c;
        if (logical < 0)
            continue;
        used[logical] = true;
        // The column is shown before its width is set and hidden afterwards only if the saved
        // state says so.
        AGrid->setColumnHidden(logical, false);
        if (saved.width > 0)
            AGrid->setColumnWidth(logical, saved.width);
        AGrid->setColumnHidden(logical, !saved.visible);
        placed << Placed{logical, saved.position};
    }
    // Moving each column to its rank, lowest first, never disturbs the ones already placed.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.position < b.position; });
    // Only the order of saved positions counts: positions 0, 3 and 7 become ranks 0, 1 and 2, and
    // columns missing from the file end up after the placed ones.
    for (int rank = 0; rank < placed.size(); ++rank) {
        const int from = header->visualIndex(placed[rank].logical);
        if (from != rank)
            header->moveSection(from, rank);
    }
}

// Makes a column wide enough for its content, its header and an optional sample text.
void WidenColumnToFit(QTableView *grid, int column, const QString &sample)
{
    if (!grid || !grid->model() || column < 0 || column >= grid->model()->columnCount())
        return;
    const QAbstractItemView *view = grid;
    int need = std::max(view->sizeHintForColumn(column), grid->horizontalHeader()->sectionSizeHint(column));
    if (!sample.isEmpty()) {
        // The item view's text margins on either side, and the grid line.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        need = std::max(need, grid->fontMetrics().horizontalAdvance(sample) + 2 * margin + 1);
    }
    // Only widens: a column already wider than needed keeps its width.
    if (grid->columnWidth(column) < need)
        grid->setColumnWidth(column, need);
}

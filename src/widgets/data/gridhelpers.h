#pragma once

#include <QString>

class DataGrid;
class QAbstractItemModel;
class QTableView;

/** What DBGridEhSum shows under the listed columns. */
enum class FooterKind {
    Sum,   // the column's total
    Count, // the number of rows
};

/**
 * Turns the footer on with "合计" under the first visible column and, under
 * every column whose title (or field name) is in the comma-separated list
 * (case ignored), that column's total over all rows. The total comes from the
 * model when it implements ColumnSumSource. Unknown titles and failures to
 * total are ignored: a footer is never worth an error.
 */
void DBGridEhSum(DataGrid *gdGrid, const QString &AstrFieldNameList, FooterKind FvtType = FooterKind::Sum);

/**
 * Exports every row and the visible columns, in the order shown, to an Excel
 * workbook (named as xlsxFileName() says). Shows the reason and
 * returns false when it fails.
 */
bool ExportGridToXls(QTableView *grid, const QString &fileName);

/**
 * Sizes every column to its widest value: the longest of the title and the
 * trimmed texts of all rows, counted in GB18030 bytes (two per Chinese
 * character), plus two average character widths.
 */
void FitFieldWidths(QTableView *grid);

/**
 * Widens a column, never narrows it, so that it shows whole its title, the
 * rows in view and `sample` (a value the column may hold, for a list still
 * empty or scrolled).
 */
void WidenColumnToFit(QTableView *grid, int column, const QString &sample = {});

/**
 * The name a column is saved under: the model's field name (horizontal
 * header data, Qt::UserRole) when it gives one, else the column title.
 */
QString gridColumnField(const QAbstractItemModel *model, int column);

/** Saves the column order, widths and hidden columns as the window's layout. */
bool SaveDBGridCol(const QString &appPath, const QString &AFileName, QTableView *AGrid);
/**
 * Restores a layout saved by SaveDBGridCol; columns it does not name keep
 * their place after the named ones. Without a saved layout every column is
 * set to 100 pixels.
 */
void GetDBGridCol(const QString &appPath, const QString &AFileName, QTableView *AGrid);

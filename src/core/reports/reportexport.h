#pragma once

#include "reportdata.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

/**
 * The data rows behind a report as a table, for CSV and Excel: one row per
 * "从表" row, the "主表" record repeated in front of each so that every row
 * stands on its own. When master and detail are the same rows (the report
 * windows) only the detail is written.
 */
namespace ReportExport {

/** Column titles: a field's first caption, else its name. */
QStringList headers(const ReportData &data);
/** The rows under headers(); a report without detail rows gives the master alone. */
QList<QVariantList> rows(const ReportData &data);

/** A UTF-8 CSV file with a byte-order mark (so spreadsheets read the Chinese text). Throws SalesError. */
void writeCsv(const ReportData &data, const QString &path);
/** A one-sheet .xlsx workbook, amounts as numbers. Throws SalesError. */
void writeXlsx(const ReportData &data, const QString &path);

}

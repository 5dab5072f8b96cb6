#pragma once

#include <QList>
#include <QString>

class QAbstractItemModel;

/**
 * The name an export is written to: the name itself when it already contains
 * ".xlsx" (any case), an ".xls" ending (any case) replaced by ".xlsx", else
 * the name with ".xlsx" appended.
 */
QString xlsxFileName(const QString &fileName);

/**
 * Writes the model's rows to a one-sheet workbook: a bold title row from the
 * horizontal header, then every row. A database list (SqlListModel) is read
 * straight from its query in list order, so nothing more is loaded into it;
 * other lazy models are fetched to the end. `sheetName` names the sheet
 * (characters Excel refuses are dropped; empty: "Sheet1").
 *
 * `columns` are logical column numbers in the order wanted; empty means all.
 * Numbers and Money become numeric cells holding the full stored value, with
 * the decimals the grid shows but never fewer than the value has; everything
 * else text cells, so text such as "=1+1" is never evaluated. The file is written beside the target and
 * renamed over it at the end, so a failure leaves no partial file.
 *
 * Returns the path written, or an empty string with `error` set.
 */
QString exportToXlsx(const QAbstractItemModel *model, const QList<int> &columns,
                     const QString &fileName, QString *error = nullptr, const QString &sheetName = {});

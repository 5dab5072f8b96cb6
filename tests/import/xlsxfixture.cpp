/*
 * Writes .xlsx test files through libxlsxwriter, one worksheet per Sheet and one cell per valid
 * value, row by row.
 */
#include "xlsxfixture.h"

#include <QDate>
#include <QFile>
#include <xlsxwriter.h>

namespace XlsxFixture {

bool write(const QString &path, const QList<Sheet> &sheets)
{
    // The path is passed in the local file-name encoding; a null workbook means it could not be
    // created.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    // One date format is shared by every date cell.
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (const Sheet &s : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, s.name.toUtf8().constData());
        for (int r = 0; r < s.rows.size(); ++r) {
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const QVariant &v = s.rows[r][c];
                // Ints and doubles become numbers, and dates become date-times at midnight with
                // the date format. Any other value, an invalid QVariant included, leaves the cell
                // empty.
                switch (v.typeId()) {
                case QMetaType::QString:
                    worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
                    break;
                case QMetaType::Int:
                case QMetaType::Double:
                    worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                    break;
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &dt, date);
                    break;
                }
                default:
                    break;
                }
            }
        }
    }
    // Closing writes the file and frees the workbook; its result alone decides the return value,
    // and per-cell write results are not checked.
    return workbook_close(book) == LXW_NO_ERROR;
}

bool write(const QString &path, const QList<Row> &rows)
{
    return write(path, {{QStringLiteral("Sheet1"), rows}});
}

}

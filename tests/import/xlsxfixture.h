#pragma once

#include <QList>
#include <QString>
#include <QVariant>

/** Small .xlsx workbooks for tests, written the way a spreadsheet program writes them (shared strings). */
namespace XlsxFixture {

/** One row: QString (text), int or double (number), QDate (a date), an invalid QVariant (no cell). */
using Row = QList<QVariant>;

struct Sheet
{
    QString name;
    QList<Row> rows;
};

/** Writes the sheets; false when libxlsxwriter fails. */
bool write(const QString &path, const QList<Sheet> &sheets);
/** One sheet named "Sheet1". */
bool write(const QString &path, const QList<Row> &rows);

}

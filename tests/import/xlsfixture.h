#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

/**
 * Writes small .xls workbooks (BIFF8 in a compound document) for tests:
 * nothing on this machine writes the format, and FreeXL only reads it.
 * Enough of the format for a reader: the workbook globals (code page, date
 * mode, two cell formats, the sheets, the shared strings) and per sheet its
 * dimensions and cells. To look at a fixture, write it out with writeFile()
 * and open it in a spreadsheet program.
 */
namespace XlsFixture {

struct Cell
{
    int row = 0;        ///< from 0
    int column = 0;     ///< from 0
    QVariant value;     ///< QString (shared string), int (RK), double (NUMBER), QDate (a dated NUMBER)
};

struct Sheet
{
    QString name;
    QList<Cell> cells;
};

/** The Workbook stream. `password` adds the record that marks a workbook protected by a password. */
QByteArray workbookStream(const QList<Sheet> &sheets, bool password = false);

/** A compound document holding the streams (each kept at 4096 bytes or more, so no mini stream is needed). */
QByteArray compoundFile(const QList<QPair<QString, QByteArray>> &streams);

/** compoundFile({"Workbook", workbookStream(sheets, password)}). */
QByteArray workbook(const QList<Sheet> &sheets, bool password = false);

bool writeFile(const QString &path, const QByteArray &bytes);

}

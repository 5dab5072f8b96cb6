#pragma once

#include "xlsxreader.h"

#include <QString>
#include <QStringList>

/**
 * Reads the cell values of an older Excel workbook (.xls, BIFF 5 and 8) with
 * FreeXL. Texts come as stored, numbers in plain decimal notation, dates as
 * "yyyy-MM-dd" (with the time when there is one). Formulas give their last
 * computed value. A file that is damaged, protected by a password or not a
 * workbook gives false and a message in errorString() to show as it is.
 *
 * FreeXL runs in a forked process that hands the names and rows over a pipe:
 * some damaged files make it read past its buffers, and such a file must be
 * refused as damaged instead of taking the program down.
 */
class XlsReader
{
public:
    XlsReader() = default;
    ~XlsReader();
    XlsReader(const XlsReader &) = delete;
    XlsReader &operator=(const XlsReader &) = delete;

    bool open(const QString &fileName);
    void close();

    QString errorString() const { return m_error; }
    QStringList sheetNames() const { return m_sheets; }

    /** Rows holding a value, in order; see XlsxReader::forEachRow. */
    bool forEachRow(int sheet, const XlsxReader::RowHandler &handler);
    double readProgress() const { return m_progress; }

private:
    bool fail(const QString &message);

    bool m_open = false;
    QString m_fileName;
    QString m_error;
    QStringList m_sheets;
    double m_progress = 0;
};

#pragma once

#include "xlsxreader.h"

#include <QString>
#include <QStringList>

/**
 * Reads a text file of comma-separated values as one sheet (named after the
 * file), for shops whose other programs export that way. The encoding is
 * UTF-8 (with or without its mark), UTF-16 with its mark, or else GB18030;
 * the separator is the comma, the tab or the semicolon, whichever the first
 * line uses most. Quoted fields may hold separators, doubled quotes and line
 * breaks. Every value is text: "=1+1" stays those four characters.
 */
class CsvReader
{
public:
    bool open(const QString &fileName);

    QString errorString() const { return m_error; }
    QStringList sheetNames() const { return {m_sheetName}; }
    /** The encoding found by open(): "UTF-8", "UTF-16LE", "UTF-16BE" or "GB18030". */
    QString encoding() const { return m_encoding; }

    /** Rows holding a value, in order; see XlsxReader::forEachRow. */
    bool forEachRow(int sheet, const XlsxReader::RowHandler &handler);
    double readProgress() const { return m_progress; }

private:
    bool fail(const QString &message);

    QString m_fileName;
    QString m_sheetName;
    QString m_error;
    QString m_encoding;
    QChar m_separator = u',';
    qint64 m_skip = 0; // bytes of the encoding mark
    double m_progress = 0;
};

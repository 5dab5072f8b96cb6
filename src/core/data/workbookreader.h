#pragma once

#include "xlsxreader.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class CsvReader;
class XlsReader;

/**
 * Any workbook a user may bring for an import: .xlsx, .xls or a .csv text.
 * The kind is told by the file's content (a zip, a compound document, or
 * text), so a workbook with the wrong extension still reads; an .xlsx
 * protected by a password is a compound document and is refused as such.
 * Every failure gives false and errorString(), a text to show as it is.
 */
class WorkbookReader
{
public:
    enum class Format { None, Xlsx, Xls, Csv };

    WorkbookReader();
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    bool open(const QString &fileName);
    Format format() const { return m_format; }
    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }

    QStringList sheetNames() const;
    /** Index of the sheet with this name (trimmed, case ignored), -1 when there is none. */
    int sheetIndex(const QString &name) const;

    /** Streams the rows holding a value; see XlsxReader::forEachRow. */
    bool forEachRow(int sheet, const XlsxReader::RowHandler &handler);
    /** While forEachRow runs: the share of the sheet read so far, 0 to 1. */
    double readProgress() const;

    /** The texts of the sheet's first row, trimmed: the column titles. Empty for an empty sheet. */
    std::optional<QStringList> columnTitles(int sheet);

private:
    bool fail(const QString &message);

    Format m_format = Format::None;
    QString m_fileName;
    QString m_error;
    std::unique_ptr<XlsxReader> m_xlsx;
    std::unique_ptr<XlsReader> m_xls;
    std::unique_ptr<CsvReader> m_csv;
};

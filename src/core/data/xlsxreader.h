#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

/** One cell as read from a workbook. */
struct XlsxCell
{
    enum class Kind { Empty, Text, Number, Boolean, Date, Error };
    Kind kind = Kind::Empty;
    /**
     * The value as text: strings as stored, numbers in plain decimal notation
     * ("12.5", never "1.25E+1"), booleans "TRUE"/"FALSE", dates and times as
     * "yyyy-MM-dd", "HH:mm:ss" or both, errors as shown ("#DIV/0!").
     */
    QString text;
    /** Number cells: the number format of the cell's style ("General", "0.00", "#,##0"...). */
    QString numberFormat;
};

/**
 * Reads the cell values of an .xlsx workbook. Formatting, formulas (only their
 * last computed value is read) and charts are ignored.
 *
 * Every failure (not a zip, a missing part, broken XML) gives false or nullopt
 * and a message in errorString() that can be shown to the user as it is.
 */
class XlsxReader
{
public:
    /** Reads the list of sheets and the shared strings; false with errorString() when it cannot. */
    bool open(const QString &fileName);

    QString errorString() const { return m_error; }
    QStringList sheetNames() const;
    /** Index of the sheet with this name (case ignored), -1 when there is none. */
    int sheetIndex(const QString &name) const;

    /**
     * The sheet as rows of cells, from A1 to the last cell holding a value.
     * Missing rows and cells come back as Empty cells, so every row has the
     * same length and column n is always column n of the sheet.
     */
    std::optional<QList<QList<XlsxCell>>> readCells(int sheet);
    /** The same as text only. */
    std::optional<QList<QStringList>> readSheet(int sheet);
    std::optional<QList<QStringList>> readSheet(const QString &name);

    /**
     * Called for each row that holds a value, in the order the sheet stores
     * them: the row's number as the spreadsheet shows it (the first row is 1)
     * and its cells from column A to its last cell holding a value. Returning
     * false stops the reading (which then counts as a success).
     */
    using RowHandler = std::function<bool(int rowNumber, const QList<XlsxCell> &cells)>;

    /**
     * Streams the rows of a sheet without holding the sheet: the part is
     * inflated and parsed piece by piece, so memory stays small however many
     * rows there are. A failure found after some rows were handed over still
     * gives false with errorString(), so a caller must not act on the rows
     * before it returned true.
     */
    bool forEachRow(int sheet, const RowHandler &handler);
    /** While forEachRow runs: the share of the sheet read so far, 0 to 1. */
    double readProgress() const { return m_progress; }

private:
    struct Sheet
    {
        QString name;
        QString part; // path inside the zip
    };

    bool fail(const QString &message);

    QString m_fileName;
    QString m_error;
    QList<Sheet> m_sheets;
    QStringList m_sharedStrings;
    QList<bool> m_dateStyles; // by cell style index (the s attribute)
    QStringList m_styleFormats; // number format code by cell style index
    bool m_date1904 = false;
    double m_progress = 0;
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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
};

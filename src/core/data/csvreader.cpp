/*
 * Reads a CSV file as a single sheet for the import. open() finds the encoding from a byte-order
 * mark or by checking the whole file as UTF-8, and picks the separator from the first line.
 * forEachRow() then opens the file again, skips the mark, decodes it chunk by chunk and splits
 * fields with a quote-aware state machine, handing each row that holds a value to the handler.
 * open() must succeed first, because forEachRow relies on m_encoding, m_skip and m_separator.
 * Limits on rows, columns and field length end the read of binary or runaway input with an error.
 */
#include "csvreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Bytes read per step, both in the encoding check and in the parse.
constexpr qint64 ChunkSize = 256 * 1024;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr qsizetype MaxFieldLength = 1 << 20;

/** Tells well-formed UTF-8, fed piece by piece (a character may span two pieces). */
class Utf8Check
{
public:
    // Returns false at the first byte that breaks UTF-8; m_need carries an unfinished character
    // over to the next call.
    bool feed(const QByteArray &bytes)
    {
        for (const char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            if (m_need > 0) {
                if ((b & 0xC0) != 0x80)
                    return false;
                m_code = (m_code << 6) | (b & 0x3F);
                // On the last continuation byte, overlong forms (below m_min), values above
                // 0x10FFFF and surrogates are refused; for example C0 80 decodes to 0, which is
                // below 0x80.
                if (--m_need == 0 && (m_code < m_min || m_code > 0x10FFFF || (m_code >= 0xD800 && m_code <= 0xDFFF)))
                    return false;
            } else if (b < 0x80) {
                continue;
            } else if ((b & 0xE0) == 0xC0) {
                start(b & 0x1F, 1, 0x80);
            } else if ((b & 0xF0) == 0xE0) {
                start(b & 0x0F, 2, 0x800);
            } else if ((b & 0xF8) == 0xF0) {
                start(b & 0x07, 3, 0x10000);
            } else {
                // Stray continuation bytes and lead bytes from 0xF8 upwards end here.
                return false;
            }
        }
        return true;
    }
    // False when the input stopped in the middle of a character.
    bool complete() const { return m_need == 0; }

private:
    void start(uint bits, int need, uint min)
    {
        m_code = bits;
        m_need = need;
        m_min = min;
    }
    uint m_code = 0;
    uint m_min = 0;
    int m_need = 0;
};

}

bool CsvReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool CsvReader::open(const QString &fileName)
{
    m_fileName = fileName;
    m_error.clear();
    // completeBaseName drops only the last suffix, so "a.b.csv" gives the sheet "a.b".
    m_sheetName = QFileInfo(fileName).completeBaseName();
    const QString shown = QFileInfo(fileName).fileName();
    QFile f(fileName);
    if (!f.exists())
        return fail(QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(fileName)));
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(shown, f.errorString()));

    // peek does not move the read position, so the UTF-8 check below starts at the first byte.
    const QByteArray head = f.peek(4);
    m_skip = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_encoding = QStringLiteral("UTF-8");
        m_skip = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        m_encoding = QStringLiteral("UTF-16LE");
        m_skip = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        m_encoding = QStringLiteral("UTF-16BE");
        m_skip = 2;
    } else {
        // Without a mark: UTF-8 when every byte of the file is well-formed UTF-8.
        Utf8Check check;
        bool valid = true;
        while (valid && !f.atEnd()) {
            const QByteArray chunk = f.read(ChunkSize);
            // A zero byte refuses the file at once; a UTF-16 file without its mark holds zero
            // bytes for plain ASCII text and is refused too.
            if (chunk.contains('\0'))
                return fail(QStringLiteral("文件 %1 不是文本文件，也不是 Excel 工作簿。").arg(shown));
            valid = check.feed(chunk);
        }
        valid = valid && check.complete();
        // Any malformed sequence, or a file ending inside a character, selects GB18030.
        m_encoding = valid ? QStringLiteral("UTF-8") : QStringLiteral("GB18030");
    }

    // The separator the first line uses most, quotes aside.
    f.seek(m_skip);
    QStringDecoder decoder(m_encoding.toLatin1().constData());
    // The encoding names set above are looked up by name; a decoder that cannot be made is
    // reported instead of decoding wrongly.
    if (!decoder.isValid())
        return fail(QStringLiteral("无法读取 %1 编码的文件。").arg(m_encoding));
    // Only the first 64 KiB are looked at, so a longer first line is judged by its start.
    const QString first = decoder.decode(f.read(64 * 1024));
    int comma = 0, tab = 0, semicolon = 0;
    bool quoted = false;
    for (const QChar c : first) {
        // A doubled quote toggles twice and leaves the state as it was, so quoted separators are
        // never counted.
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n' || c == u'\r')
            break;
        else if (c == u',')
            ++comma;
        else if (c == u'\t')
            ++tab;
        else if (c == u';')
            ++semicolon;
    }
    m_separator = u',';
    // Ties go to the comma: comma 2 and tab 2 gives a comma; tab 3, semicolon 3, comma 0 gives a
    // tab; a line without any separator gives a comma.
    if (tab > comma && tab >= semicolon)
        m_separator = u'\t';
    else if (semicolon > comma && semicolon > tab)
        m_separator = u';';
    return true;
}

bool CsvReader::forEachRow(int sheet, const XlsxReader::RowHandler &handler)
{
    m_error.clear();
    m_progress = 0;
    const QString shown = QFileInfo(m_fileName).fileName();
    // A CSV file has only the one sheet, number 0.
    if (sheet != 0)
        return fail(QStringLiteral("工作表编号 %1 不存在。").arg(sheet + 1));
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(shown, f.errorString()));
    f.seek(m_skip);
    QStringDecoder decoder(m_encoding.toLatin1().constData());
    // At least 1, so the progress division never divides by zero on an empty file.
    const qint64 size = std::max<qint64>(1, f.size());

    QList<XlsxCell> cells;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the field began with a quote
    bool afterQuote = false; // a quote seen inside a quoted field: the end, or the first of two
    bool pendingCr = false;
    // Row numbers count every line from 1, including empty lines that are never handed to the
    // handler.
    int row = 1;
    int column = 0;
    bool stopped = false;

    // An empty field stores nothing, so cells ends at the last non-empty column and gaps stay
    // default cells; only a non-empty field at column MaxColumns or beyond fails.
    auto endField = [&] {
        if (!field.isEmpty()) {
            if (column >= MaxColumns)
                return false;
            if (column >= cells.size())
                cells.resize(column + 1);
            cells[column] = {XlsxCell::Kind::Text, field};
        }
        field.clear();
        wasQuoted = false;
        ++column;
        return true;
    };
    // A row whose cells are all empty is skipped, but the row number still advances; a handler
    // returning false ends the read without an error.
    auto endRow = [&] {
        if (!cells.isEmpty() && !handler(row, cells))
            stopped = true;
        cells.clear();
        column = 0;
        ++row;
    };

    while (!f.atEnd() && !stopped) {
        const QByteArray bytes = f.read(ChunkSize);
        if (bytes.isEmpty() && f.error() != QFileDevice::NoError)
            return fail(QStringLiteral("读取文件 %1 时出错：%2").arg(shown, f.errorString()));
        const QString text = decoder.decode(bytes);
        for (qsizetype i = 0; i < text.size() && !stopped; ++i) {
            const QChar c = text.at(i);
            // A line feed right after a carriage return belongs to the same line break; pendingCr
            // survives the end of a chunk.
            if (pendingCr) {
                pendingCr = false;
                if (c == u'\n')
                    continue;
            }
            if (quoted) {
                // The character after a quote decides: another quote is a literal, so "a""b" gives
                // a"b; anything else closes the field.
                if (afterQuote) {
                    afterQuote = false;
                    if (c == u'"') {
                        field += c;
                        continue;
                    }
                    // The character after the closing quote is then treated as unquoted, so "a"b
                    // gives ab.
                    quoted = false; // the closing quote; c is handled below
                } else if (c == u'"') {
                    afterQuote = true;
                    continue;
                } else {
                    field += c;
                    if (field.size() > MaxFieldLength)
                        return fail(QStringLiteral("文件 %1 第 %2 行的内容过长，文件可能不是 CSV 文件。").arg(shown).arg(row));
                    continue;
                }
            }
            // A quote opens a quoted field only at the very start of a field; in a"b it stays
            // text, and after "" a further quote is text as well.
            if (c == u'"' && field.isEmpty() && !wasQuoted) {
                quoted = true;
                wasQuoted = true;
            } else if (c == m_separator) {
                if (!endField())
                    return fail(QStringLiteral("文件 %1 第 %2 行的列数过多。").arg(shown).arg(row));
            } else if (c == u'\r' || c == u'\n') {
                if (!endField())
                    return fail(QStringLiteral("文件 %1 第 %2 行的列数过多。").arg(shown).arg(row));
                endRow();
                // row has already moved past the line just ended, so this fails only once a line
                // beyond MaxRows has been read, and never after the handler asked to stop.
                if (row > MaxRows && !stopped)
                    return fail(QStringLiteral("文件 %1 的行数超过了 %2 行。").arg(shown).arg(MaxRows));
                pendingCr = c == u'\r';
            } else {
                field += c;
                if (field.size() > MaxFieldLength)
                    return fail(QStringLiteral("文件 %1 第 %2 行的内容过长，文件可能不是 CSV 文件。").arg(shown).arg(row));
            }
        }
        // Progress is the share of bytes read, not of rows.
        m_progress = double(f.pos()) / double(size);
    }
    if (stopped)
        return true;
    // A quote as the final character closes the field, so only a quoted field with no quote after
    // its text counts as unfinished.
    if (quoted && !afterQuote)
        return fail(QStringLiteral("文件 %1 第 %2 行的引号没有结束，文件可能不完整。").arg(shown).arg(row));
    // The last line may lack a line break; column > 0 covers a line ending in a separator,
    // wasQuoted a lone "".
    if (!field.isEmpty() || column > 0 || wasQuoted) {
        if (!endField())
            return fail(QStringLiteral("文件 %1 第 %2 行的列数过多。").arg(shown).arg(row));
        endRow();
    }
    m_progress = 1;
    return true;
}

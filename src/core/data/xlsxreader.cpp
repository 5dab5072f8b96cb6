/*
 * Reads an .xlsx workbook. open() checks the file's head and zip end record, then follows the
 * package and workbook relationships to map each sheet name to its zip part. It also loads the
 * shared strings and builds per-style tables of date flags and number format codes. forEachRow()
 * streams one sheet's XML through a ZipEntryDevice, turns each <c> into an XlsxCell by its type
 * and style, and hands each finished row to a handler. readCells() collects those rows into a
 * rectangular grid under size limits, and readSheet() reduces that grid to text. open() must
 * succeed first, because the other calls rely on the sheet list, strings and style tables it
 * fills; every failure sets m_error through fail().
 */
#include "xlsxreader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QXmlStreamReader>
#include <cmath>
#include <minizip/unzip.h>

namespace {

// MaxPartSize caps any part that is read whole into memory. MaxRows and MaxColumns bound the row
// and column numbers a cell may name, matching Excel's 1048576 rows and 16384 columns.
// MaxGridCells caps the grid readCells() builds.
constexpr qint64 MaxPartSize = 256LL * 1024 * 1024;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr qint64 MaxGridCells = 20'000'000;

/** The zip container, opened for one operation and closed with the object. */
class Archive
{
public:
    // unzOpen64 gives a null handle when the file cannot be opened as a zip, and isOpen() reports
    // this; encodeName passes the path in the local 8-bit file name encoding.
    explicit Archive(const QString &fileName)
    {
        m_zip = unzOpen64(QFile::encodeName(fileName).constData());
    }
    ~Archive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // Copying is refused because two objects would close the same handle twice.
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    unzFile handle() const { return m_zip; }

    // Missing means the part is not in the archive, Broken covers zip errors and CRC mismatches,
    // and TooLarge means the part is bigger than MaxPartSize.
    enum class Result { Ok, Missing, Broken, TooLarge };

    /** Reads one part whole; part names are compared without regard to case, as Office does. */
    Result read(const QString &part, QByteArray *out) const
    {
        out->clear();
        // Locating the part makes it the archive's current entry, and the info, open, read and
        // close calls below all act on that entry.
        if (unzLocateFile(m_zip, part.toUtf8().constData(), 2) != UNZ_OK)
            return Result::Missing;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Result::Broken;
        // The declared size is checked before anything is inflated, so an oversized part is
        // refused without any reading.
        if (info.uncompressed_size > quint64(MaxPartSize))
            return Result::TooLarge;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return Result::Broken;
        // The reservation uses the declared size, which the check above has already capped at
        // MaxPartSize.
        out->reserve(qsizetype(info.uncompressed_size));
        char buf[64 * 1024];
        for (;;) {
            const int n = unzReadCurrentFile(m_zip, buf, sizeof buf);
            // A negative count is a zip or inflate error; the entry is closed before returning so
            // the archive stays usable for the next part.
            if (n < 0) {
                unzCloseCurrentFile(m_zip);
                return Result::Broken;
            }
            if (n == 0)
                break;
            // This check also counts the bytes actually inflated, so an entry that yields more
            // than its header declared is still stopped at the limit.
            if (out->size() + n > MaxPartSize) {
                unzCloseCurrentFile(m_zip);
                return Result::TooLarge;
            }
            out->append(buf, n);
        }
        // Reports a CRC mismatch once the whole entry has been read.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            return Result::Broken;
        return Result::Ok;
    }

private:
    unzFile m_zip = nullptr;
};

/**
 * One zip entry as a sequential device, inflated as the XML parser asks for
 * more, so a sheet of any size is parsed without being held whole.
 */
class ZipEntryDevice : public QIODevice
{
public:
    // Only a reference to the Archive is kept, so the Archive must outlive the device; forEachRow
    // declares the Archive first, so the device is destroyed before it.
    explicit ZipEntryDevice(const Archive &zip) : m_zip(zip) {}
    ~ZipEntryDevice() override
    {
        if (m_entryOpen)
            unzCloseCurrentFile(m_zip.handle());
    }

    // Unlike Archive::read there is no size limit here, because the entry is streamed and never
    // held whole. The declared size is used only for progress().
    Archive::Result openPart(const QString &part)
    {
        unzFile z = m_zip.handle();
        if (unzLocateFile(z, part.toUtf8().constData(), 2) != UNZ_OK)
            return Archive::Result::Missing;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Archive::Result::Broken;
        if (unzOpenCurrentFile(z) != UNZ_OK)
            return Archive::Result::Broken;
        m_entryOpen = true;
        m_size = info.uncompressed_size;
        // Unbuffered stops QIODevice from keeping its own copy, so every byte the parser receives
        // comes straight from readData().
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return Archive::Result::Ok;
    }

    bool isSequential() const override { return true; }
    // The end is reached once the entry has run dry or failed and no bytes remain that were read
    // ahead.
    bool atEnd() const override { return (m_eof || m_failed) && QIODevice::bytesAvailable() == 0; }
    bool failed() const { return m_failed; }
    // This is the fraction of the declared inflated size read so far, clamped to 1. For example, 3
    // MB read of a 12 MB entry gives 0.25; a size of zero gives 0.
    double progress() const { return m_size ? std::min(1.0, double(m_read) / double(m_size)) : 0.0; }

    /** Closes the entry; false when it was cut short or its CRC does not match. */
    bool finish()
    {
        // If no entry is open, there is nothing to close, so only an earlier read failure counts.
        if (!m_entryOpen)
            return !m_failed;
        m_entryOpen = false;
        const bool crcOk = unzCloseCurrentFile(m_zip.handle()) == UNZ_OK;
        // An entry that was not read to its end counts as cut short even when minizip reports no
        // CRC error.
        return crcOk && !m_failed && m_eof;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // After a failure the device keeps returning -1, so the XML reader sees an error instead
        // of a clean end of data.
        if (m_eof || m_failed || !m_entryOpen || maxSize <= 0)
            return m_failed ? -1 : 0;
        // Each request is capped at 1 MiB because the zip call takes an unsigned length, and a
        // larger qint64 request could not be passed through.
        const int n = unzReadCurrentFile(m_zip.handle(), data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        // A read that returns zero bytes marks the end of the entry, which atEnd() and finish()
        // depend on.
        if (n == 0)
            m_eof = true;
        m_read += quint64(n);
        return n;
    }
    // The device is read-only, so every write is refused.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const Archive &m_zip;
    // m_entryOpen tells the destructor and finish() whether the zip entry still has to be closed,
    // so it is never closed twice.
    bool m_entryOpen = false;
    bool m_eof = false;
    bool m_failed = false;
    quint64 m_size = 0;
    quint64 m_read = 0;
};

/** Excel writes characters that XML cannot hold as _xHHHH_. */
QString decodeEscapes(const QString &text)
{
    // Text without "_x" cannot hold an escape and is returned unchanged without being copied.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape takes seven characters: "_x", four hex digits and "_". For example, "_x000D_"
        // becomes U+000D. If the four characters are not hex, the underscore is copied as it
        // stands and scanning goes on.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                // Together with the loop's ++i, this steps past all seven characters of the
                // escape.
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

/** The text of an <si> or <is> element: plain or rich runs, phonetic guides left out. */
QString readRichText(QXmlStreamReader &xml)
{
    // The reader must be on the start tag of <si> or <is>. readNextStartElement walks only that
    // element's children, so the reader finishes on its end tag. Text comes from <t> directly or
    // from <t> inside <r> runs, and all other children are skipped. Escapes are decoded once,
    // after the runs are joined.
    QString out;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            out += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    out += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return decodeEscapes(out);
}

/** "B3" → column 1, row 2; false for anything else. */
bool parseCellRef(QStringView ref, int *column, int *row)
{
    // Column letters count in bijective base 26: "B3" gives column 2−1 = 1 and row 3−1 = 2, and
    // "AA" gives 26+1 = 27, which is index 26. Only ASCII letters are taken.
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        // The check runs after every letter, so a long run of letters fails early. "XFD" = 16384
        // is the last column that passes; "XFE" fails.
        if (col > MaxColumns)
            return false;
        ++i;
    }
    // A reference needs at least one letter followed by at least one more character. Anything
    // after the letters must parse as a whole number from 1 to MaxRows.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1 || r > MaxRows)
        return false;
    *column = int(col - 1);
    *row = int(r - 1);
    return true;
}

/** Plain decimal text of a stored number, rid of the binary noise Excel leaves in the 16th digit. */
QString numberText(const QString &stored, bool *ok)
{
    // Text that does not parse, or gives an infinite or NaN value, is returned unchanged with ok
    // set to false, so the caller keeps it as text.
    const double d = stored.trimmed().toDouble(ok);
    if (!*ok || !std::isfinite(d)) {
        *ok = false;
        return stored;
    }
    // Negative zero also compares equal to 0, so it prints as "0" too.
    if (d == 0)
        return QStringLiteral("0");
    // Rounding through 15 significant digits removes the noise. For example, "0.30000000000000004"
    // becomes 0.3, and the shortest fixed form then prints "0.3". The 'f' form writes large values
    // such as 1e20 in full digits, without an exponent.
    const double rounded = QString::number(d, 'g', 15).toDouble();
    return QString::number(rounded, 'f', QLocale::FloatingPointShortest);
}

// Quoted literals, escaped, padding and fill characters, and bracketed sections are removed before
// the code is searched for date and time letters. For example, "0.00" is false, "yyyy-mm-dd" is
// true, "[Red]0.00" is false because "red" is dropped, and "[h]:mm" is true.
bool isDateFormatCode(QString code)
{
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    QString plain;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skipping one more character drops the character that follows the backslash,
            // underscore or asterisk.
            ++i; // escaped, padding or fill character
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // [h], [mm], [ss] are elapsed-time parts; colours and locales are not.
            if (!inner.isEmpty() && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's')
                && inner.count(inner.at(0)) == inner.size())
                plain += inner;
            i = end;
        } else {
            plain += c.toLower();
        }
    }
    // Any of y, m, d, h or s makes the code a date or time format; m counts whether it means month
    // or minute.
    for (const QChar c : std::as_const(plain))
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's')
            return true;
    return false;
}

bool isBuiltInDateFormat(int id)
{
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 in East Asian versions of Excel.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

/** The code of a built-in number format; empty for ids that are not common to every version. */
QString builtInFormatCode(int id)
{
    // Ids that are not listed get an empty code, so a style whose format id is not listed and not
    // custom carries an empty format code.
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

QString dateText(double serial, bool date1904)
{
    // Negative serials have no date and are kept as plain numbers.
    if (serial < 0)
        return QString::number(serial, 'f', QLocale::FloatingPointShortest);
    // The serial is rounded to the nearest second before being split. For example, 0.75 gives
    // 64800 seconds on day 0, which reads "18:00:00"; a serial just below a whole day rounds up
    // into the next day.
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    const qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (!date1904 && days < 61)
        base = QDate(1899, 12, 31); // Excel counts a 29 February 1900 that never was
    // Serial 0 falls on the base date itself and is shown as a date only.
    const QDate date = base.addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // A value under one day with a time part reads as a time alone; a whole number of days reads
    // as a date alone; anything else gets both.
    if (days == 0 && seconds != 0)
        return time.toString(QStringLiteral("HH:mm:ss"));
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

/** Part names inside the zip: relative targets resolved against the source part's folder. */
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // A leading slash means the path starts at the package root. Otherwise the target is resolved
    // against the source part's folder: from "xl/workbook.xml", "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml". cleanPath folds any ".." segments.
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    const QString dir = slash < 0 ? QString() : sourcePart.left(slash + 1);
    return QDir::cleanPath(dir + target);
}

QString relsPartOf(const QString &part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". A part with no slash gives
    // "_rels/name.rels" at the root.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QLatin1String("_rels/") + part.mid(slash + 1) + QLatin1String(".rels");
}

// One <Relationship> from a .rels part: its id, its type URI, and its target as written, before
// resolution.
struct Relationship
{
    QString id;
    QString type;
    QString target;
};

} // namespace

// Recording the message and returning false lets callers write "return fail(...)".
bool XlsxReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

namespace {

/** Reads a part, turning every failure into a message for the user. */
bool readPart(const Archive &zip, const QString &fileName, const QString &part, QByteArray *out, QString *error,
              bool required = true)
{
    // A missing optional part returns false but leaves error untouched. Callers tell "absent"
    // apart from "failed" by whether error is still empty, so error must be empty before the call.
    switch (zip.read(part, out)) {
    case Archive::Result::Ok:
        return true;
    case Archive::Result::Missing:
        if (required)
            *error = QStringLiteral("文件 %1 缺少内容 %2，不是有效的 Excel 工作簿。").arg(fileName, part);
        return false;
    case Archive::Result::TooLarge:
        *error = QStringLiteral("文件 %1 中的 %2 过大，无法读取。").arg(fileName, part);
        return false;
    case Archive::Result::Broken:
        break;
    }
    *error = QStringLiteral("读取文件 %1 中的 %2 时出错，文件可能已损坏。").arg(fileName, part);
    return false;
}

QString xmlError(const QString &fileName, const QString &part, const QXmlStreamReader &xml)
{
    // The message names the file and part and adds the parser's line number and error text.
    return QStringLiteral("文件 %1 中的 %2 已损坏（第 %3 行：%4），无法读取。")
        .arg(fileName, part)
        .arg(xml.lineNumber())
        .arg(xml.errorString());
}

// Every <Relationship> element in the document is collected, wherever it is nested. Any XML error
// discards them all and gives nullopt.
std::optional<QList<Relationship>> parseRels(const QByteArray &data)
{
    QList<Relationship> out;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            out.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                        a.value(QLatin1String("Target")).toString()});
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return out;
}

/** The r:id attribute, whichever namespace prefix the file uses. */
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    // Only the local name "id" with a non-empty namespace is matched, so an unqualified id
    // attribute is not taken for r:id.
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

} // namespace

bool XlsxReader::open(const QString &fileName)
{
    // All state is reset first, so a failed open leaves no sheets, strings or styles from an
    // earlier file.
    m_fileName = fileName;
    m_error.clear();
    m_sheets.clear();
    m_sharedStrings.clear();
    m_dateStyles.clear();
    m_styleFormats.clear();
    m_date1904 = false;

    const QString shown = QFileInfo(fileName).fileName();
    QFile probe(fileName);
    if (!probe.exists())
        return fail(QStringLiteral("文件 %1 不存在。").arg(QDir::toNativeSeparators(fileName)));
    if (!probe.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(shown, probe.errorString()));
    // The first eight bytes are enough for the zip and legacy signature checks below.
    const QByteArray head = probe.read(8);
    // The zip directory's end record (22 bytes and a comment) closes the file;
    // minizip accepts one that was cut short and then finds no parts.
    const qint64 tailSize = std::min<qint64>(probe.size(), 22 + 0xFFFF);
    probe.seek(probe.size() - tailSize);
    const QByteArray tail = probe.read(tailSize);
    probe.close();
    // The legacy check comes first, so an old-format workbook gets its own message instead of the
    // generic "not a valid file".
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return fail(QStringLiteral("文件 %1 是旧版 Excel（.xls）格式，请在 Excel 中另存为 .xlsx 后再读取。").arg(shown));
    const QString broken = QStringLiteral("文件 %1 不是有效的 Excel（.xlsx）文件，或文件已损坏。").arg(shown);
    const qsizetype endRecord = tail.lastIndexOf(QByteArrayView("PK\x05\x06"));
    // The end record must be present with its full 22 bytes inside the tail.
    if (!head.startsWith("PK") || endRecord < 0 || endRecord + 22 > tail.size())
        return fail(broken);

    Archive zip(fileName);
    if (!zip.isOpen())
        return fail(broken);

    QString error;
    QByteArray data;

    // The package relationships name the workbook part; most files use xl/workbook.xml.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    // The package rels part is optional. If it is absent or does not parse, the default workbook
    // path is kept.
    if (readPart(zip, shown, QStringLiteral("_rels/.rels"), &data, &error, false)) {
        if (auto rels = parseRels(data)) {
            for (const Relationship &r : *rels)
                if (r.type.endsWith(QLatin1String("/officeDocument"))) {
                    // The package rels part lives at the root, so an empty source makes the target
                    // relative to the root.
                    workbookPart = resolveTarget(QString(), r.target);
                    break;
                }
        }
    } else if (!error.isEmpty()) {
        return fail(error);
    }

    if (!readPart(zip, shown, workbookPart, &data, &error))
        return fail(error);
    struct SheetRef
    {
        QString name;
        QString relId;
    };
    QList<SheetRef> refs;
    {
        // Sheets are kept in the order the workbook lists them, and that order defines the sheet
        // numbers used by forEachRow and readSheet.
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"sheet") {
                refs.append({xml.attributes().value(QLatin1String("name")).toString(), relationshipId(xml.attributes())});
            } else if (xml.name() == u"workbookPr") {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                m_date1904 = v == u"1" || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            }
        }
        if (xml.hasError())
            return fail(xmlError(shown, workbookPart, xml));
    }
    if (refs.isEmpty())
        return fail(QStringLiteral("文件 %1 中没有工作表。").arg(shown));

    QList<Relationship> rels;
    const QString relsPart = relsPartOf(workbookPart);
    if (readPart(zip, shown, relsPart, &data, &error, false)) {
        auto parsed = parseRels(data);
        // parseRels gives no error position, so the data is parsed again to the point of failure
        // for xmlError.
        if (!parsed) {
            QXmlStreamReader xml(data);
            while (!xml.atEnd())
                xml.readNext();
            return fail(xmlError(shown, relsPart, xml));
        }
        rels = *parsed;
    } else if (!error.isEmpty()) {
        return fail(error);
    }
    // The first relationship that matches is resolved against the workbook's folder; an empty
    // string means none matched.
    auto relTarget = [&](auto predicate) -> QString {
        for (const Relationship &r : std::as_const(rels))
            if (predicate(r))
                return resolveTarget(workbookPart, r.target);
        return {};
    };

    for (int i = 0; i < refs.size(); ++i) {
        QString part = relTarget([&](const Relationship &r) { return r.id == refs[i].relId; });
        // If a sheet's relationship is missing, its part is guessed from its position: the third
        // sheet gets sheet3.xml.
        if (part.isEmpty())
            part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        m_sheets.append({refs[i].name, part});
    }

    QString stringsPart = relTarget([](const Relationship &r) { return r.type.endsWith(QLatin1String("/sharedStrings")); });
    if (stringsPart.isEmpty())
        stringsPart = QStringLiteral("xl/sharedStrings.xml");
    // Each <si> becomes one entry in list order, and that index is what cells of type "s" refer
    // to.
    if (readPart(zip, shown, stringsPart, &data, &error, false)) {
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si")
                m_sharedStrings.append(readRichText(xml));
        }
        if (xml.hasError())
            return fail(xmlError(shown, stringsPart, xml));
    } else if (!error.isEmpty()) {
        return fail(error);
    }

    QString stylesPart = relTarget([](const Relationship &r) { return r.type.endsWith(QLatin1String("/styles")); });
    if (stylesPart.isEmpty())
        stylesPart = QStringLiteral("xl/styles.xml");
    if (readPart(zip, shown, stylesPart, &data, &error, false)) {
        // Custom numFmt ids take precedence over built-in ones. A numFmt is seen only by the xf
        // entries that come after it in the file.
        QHash<int, bool> customDates;
        QHash<int, QString> customCodes;
        QXmlStreamReader xml(data);
        // Only <xf> entries inside <cellXfs> are counted, so entries in other sections do not
        // shift the indexes.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == u"numFmt") {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    const QString code = a.value(QLatin1String("formatCode")).toString();
                    customDates.insert(id, isDateFormatCode(code));
                    customCodes.insert(id, code);
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == u"xf") {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    // The position of each xf in cellXfs is the index a cell's "s" attribute uses
                    // for both tables.
                    m_dateStyles.append(customDates.contains(id) ? customDates.value(id) : isBuiltInDateFormat(id));
                    m_styleFormats.append(customCodes.contains(id) ? customCodes.value(id) : builtInFormatCode(id));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        // Formatting only decides how dates read; a broken style sheet is not worth refusing the file.
        if (xml.hasError()) {
            m_dateStyles.clear();
            m_styleFormats.clear();
        }
    } else if (!error.isEmpty()) {
        return fail(error);
    }
    return true;
}

QStringList XlsxReader::sheetNames() const
{
    QStringList out;
    // Names are returned in workbook order, so a name's position is its sheet number.
    for (const Sheet &s : m_sheets)
        out << s.name;
    return out;
}

int XlsxReader::sheetIndex(const QString &name) const
{
    // The first case-insensitive match wins; -1 means no sheet has that name.
    for (int i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool XlsxReader::forEachRow(int sheet, const RowHandler &handler)
{
    m_error.clear();
    m_progress = 0;
    if (sheet < 0 || sheet >= m_sheets.size())
        return fail(QStringLiteral("工作表编号 %1 不存在。").arg(sheet + 1));
    const QString shown = QFileInfo(m_fileName).fileName();
    const QString sheetName = m_sheets[sheet].name;
    const QString part = m_sheets[sheet].part;
    // The archive is reopened on every call, so open()'s Archive is not needed after open()
    // returns.
    Archive zip(m_fileName);
    if (!zip.isOpen())
        return fail(QStringLiteral("文件 %1 不是有效的 Excel（.xlsx）文件，或文件已损坏。").arg(shown));
    ZipEntryDevice entry(zip);
    switch (entry.openPart(part)) {
    case Archive::Result::Ok:
        break;
    case Archive::Result::Missing:
        return fail(QStringLiteral("文件 %1 缺少内容 %2，不是有效的 Excel 工作簿。").arg(shown, part));
    default:
        return fail(QStringLiteral("读取文件 %1 中的 %2 时出错，文件可能已损坏。").arg(shown, part));
    }

    // row is the current <row>'s 0-based index. nextColumn places cells that lack an "r"
    // attribute. pending holds the cells of pendingRow until it is handed to the handler, and
    // stopped records that the handler returned false.
    int row = -1;
    int nextColumn = 0;
    int pendingRow = -1;
    QList<XlsxCell> pending;
    bool stopped = false;
    auto flush = [&] {
        // The handler gets a 1-based row number and cells indexed by column, with gaps filled by
        // default-constructed cells. A row with no cells is never passed on.
        if (pendingRow >= 0 && !pending.isEmpty() && !stopped)
            stopped = !handler(pendingRow + 1, pending);
        pending.clear();
        pendingRow = -1;
    };

    QXmlStreamReader xml(&entry);
    // A reader fed by a device retries forever after a premature end, so any error ends the loop.
    while (!xml.atEnd() && !xml.hasError() && !stopped) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"row") {
            flush();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            flush();
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            if (ok && (r < 1 || r > MaxRows))
                return fail(QStringLiteral("文件 %1 的工作表“%2”中有超出范围的行号 %3。").arg(shown, sheetName).arg(r));
            // A row without "r" follows the previous one: after r="3", an unnumbered row gets
            // index 3, which is row 4.
            row = ok ? r - 1 : row + 1;
            // This catches unnumbered rows that count past the last allowed row.
            if (row >= MaxRows)
                return fail(QStringLiteral("文件 %1 的工作表“%2”中有超出范围的行号 %3。").arg(shown, sheetName).arg(row + 1));
            nextColumn = 0;
            m_progress = entry.progress();
            continue;
        }
        if (xml.name() != u"c")
            continue;

        const auto attrs = xml.attributes();
        const QString ref = attrs.value(QLatin1String("r")).toString();
        // A cell without a reference takes the column after the previous cell and the current row.
        // A cell before any <row> goes to row 0.
        int column = nextColumn;
        int cellRow = std::max(row, 0);
        if (!ref.isEmpty() && !parseCellRef(ref, &column, &cellRow))
            return fail(QStringLiteral("文件 %1 的工作表“%2”中有无效的单元格位置“%3”。").arg(shown, sheetName, ref));
        if (column >= MaxColumns)
            return fail(QStringLiteral("文件 %1 的工作表“%2”列数过多。").arg(shown, sheetName));
        nextColumn = column + 1;
        const QString type = attrs.value(QLatin1String("t")).toString();
        // A cell without a style gets style 0, since toInt on a missing value gives 0.
        const int style = attrs.value(QLatin1String("s")).toInt();

        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        // Only <v> and <is> are read. Formulas in <f> are skipped, so formula cells yield their
        // stored result.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"v") {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == u"is") {
                inlineText = readRichText(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        // The error is reported after the loop, where a zip read failure is told apart from bad
        // XML.
        if (xml.hasError())
            break;

        XlsxCell cell;
        // A missing type or "n" falls through to the numeric branch. "str" is a formula's string
        // result, and "e" keeps the error text as stored.
        if (type == u"inlineStr") {
            if (hasInline)
                cell = {XlsxCell::Kind::Text, inlineText};
        } else if (!hasValue) {
            // A styled but empty cell.
        } else if (type == u"s") {
            bool ok = false;
            const int i = value.trimmed().toInt(&ok);
            // Any index outside the shared string list fails the whole read; it is not treated as
            // an empty cell.
            if (!ok || i < 0 || i >= m_sharedStrings.size())
                return fail(QStringLiteral("文件 %1 的工作表“%2”引用了不存在的共享文字（单元格 %3）。")
                                .arg(shown, sheetName, ref));
            cell = {XlsxCell::Kind::Text, m_sharedStrings.at(i)};
        } else if (type == u"str") {
            cell = {XlsxCell::Kind::Text, decodeEscapes(value)};
        } else if (type == u"b") {
            cell = {XlsxCell::Kind::Boolean, value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
        } else if (type == u"e") {
            cell = {XlsxCell::Kind::Error, value};
        } else if (type == u"d") {
            // A midnight time is dropped, so a date-only value reads without "00:00:00".
            QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
            if (dt.isValid())
                cell = {XlsxCell::Kind::Date, dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                                                       : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
            else
                cell = {XlsxCell::Kind::Text, value};
        } else {
            bool ok = false;
            const QString text = numberText(value, &ok);
            // Numeric text that does not parse is kept as stored text. A date style converts the
            // raw serial, not the rounded text. Otherwise the style's format code goes along with
            // the number, or "General" when the style index is out of range.
            if (!ok)
                cell = {XlsxCell::Kind::Text, value};
            else if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
                cell = {XlsxCell::Kind::Date, dateText(value.toDouble(), m_date1904)};
            else
                cell = {XlsxCell::Kind::Number, text,
                        style >= 0 && style < m_styleFormats.size() ? m_styleFormats.at(style) : QStringLiteral("General")};
        }
        // Empty cells never start a new pending row, so a row of only styled blanks is not passed
        // to the handler.
        if (cell.kind == XlsxCell::Kind::Empty)
            continue;
        // A cell naming another row than the one it sits in starts that row.
        if (cellRow != pendingRow) {
            flush();
            if (stopped)
                break;
            pendingRow = cellRow;
        }
        // pending grows only as far as the highest column seen, and a repeated column overwrites
        // the earlier cell.
        if (column >= pending.size())
            pending.resize(column + 1);
        pending[column] = cell;
    }
    // A handler stop takes precedence over any parse error, since the rest of the sheet was
    // deliberately left unread.
    if (!stopped && xml.hasError())
        return fail(entry.failed() ? QStringLiteral("读取文件 %1 中的 %2 时出错，文件可能已损坏。").arg(shown, part)
                                   : xmlError(shown, part, xml));
    // This hands on the last row, which is still pending if its closing tag was never reached.
    flush();
    // When the handler stopped early, the entry was not fully read, so its CRC cannot be checked.
    if (stopped)
        return true;
    // The CRC of the entry is known only once all of it was read.
    if (!entry.finish())
        return fail(QStringLiteral("读取文件 %1 中的 %2 时出错，文件可能已损坏。").arg(shown, part));
    m_progress = 1;
    return true;
}

std::optional<QList<QList<XlsxCell>>> XlsxReader::readCells(int sheet)
{
    // Rows are keyed by 0-based index. If a row number repeats, later non-empty cells overwrite
    // earlier ones in the same columns.
    QMap<int, QList<XlsxCell>> rows;
    int width = 0;
    qint64 cellCount = 0;
    bool tooLarge = false;
    const bool ok = forEachRow(sheet, [&](int number, const QList<XlsxCell> &cells) {
        QList<XlsxCell> &r = rows[number - 1];
        if (r.size() < cells.size())
            r.resize(cells.size());
        for (int c = 0; c < cells.size(); ++c)
            if (cells[c].kind != XlsxCell::Kind::Empty)
                r[c] = cells[c];
        width = std::max<int>(width, int(cells.size()));
        // The count includes gap cells in each handed row, and the handler stops the read as soon
        // as it passes MaxGridCells.
        cellCount += cells.size();
        tooLarge = cellCount > MaxGridCells;
        return !tooLarge;
    });
    // forEachRow also returns true when the handler stopped it, so tooLarge is checked separately
    // below.
    if (!ok)
        return std::nullopt;
    const QString shown = QFileInfo(m_fileName).fileName();
    QList<QList<XlsxCell>> grid;
    // A sheet with no cells gives an empty grid, not a failure.
    if (rows.isEmpty())
        return grid;
    // Empty rows before the last used row are kept as blank rows. For example, rows at indexes 0
    // and 9 with a widest row of 3 give a 10 × 3 grid.
    const int rowCount = rows.lastKey() + 1;
    // The check covers the padded rectangle, which can exceed the limit even when few cells are
    // filled.
    if (tooLarge || qint64(rowCount) * width > MaxGridCells) {
        fail(QStringLiteral("文件 %1 的工作表“%2”过大（%3 行 × %4 列），无法读取。")
                 .arg(shown, m_sheets[sheet].name)
                 .arg(rowCount)
                 .arg(width));
        return std::nullopt;
    }
    grid.resize(rowCount);
    for (QList<XlsxCell> &r : grid)
        r.resize(width);
    for (auto r = rows.cbegin(); r != rows.cend(); ++r)
        for (int c = 0; c < r->size(); ++c)
            grid[r.key()][c] = r->at(c);
    return grid;
}

std::optional<QList<QStringList>> XlsxReader::readSheet(int sheet)
{
    const auto cells = readCells(sheet);
    if (!cells)
        return std::nullopt;
    QList<QStringList> out;
    out.reserve(cells->size());
    for (const QList<XlsxCell> &row : *cells) {
        QStringList texts;
        texts.reserve(row.size());
        // Each cell becomes its text alone; gaps give the text of a default-constructed cell.
        for (const XlsxCell &c : row)
            texts << c.text;
        out << texts;
    }
    return out;
}

std::optional<QList<QStringList>> XlsxReader::readSheet(const QString &name)
{
    // The name is matched case-insensitively, and the first sheet that matches is read.
    const int i = sheetIndex(name);
    if (i < 0) {
        fail(QStringLiteral("文件 %1 中找不到名为“%2”的工作表。").arg(QFileInfo(m_fileName).fileName(), name));
        return std::nullopt;
    }
    return readSheet(i);
}

/*
 * Builds .xls test files byte by byte. workbookStream() lays out the globals records and then each
 * sheet's records in one buffer. compoundFile() wraps finished streams in a compound document with
 * one FAT sector and one directory sector. workbook() chains the two for a single Workbook stream,
 * and writeFile() stores any result. The little-endian put helpers append fields, and record()
 * frames each payload with its type and length, so every structure is assembled as a separate
 * payload first.
 */
#include "xlsfixture.h"

#include <QDate>
#include <QFile>
#include <QtEndian>
#include <cstring>

namespace XlsFixture {

namespace {

// Chain markers and the sector size of the compound document; NoStream and FreeSector share a
// value but fill different fields.
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr int SectorSize = 512;

void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
// Copies the double's bit pattern into an integer so it can be written little-endian, as put16 and
// put32 do.
void putDouble(QByteArray &b, double d)
{
    quint64 v;
    std::memcpy(&v, &d, 8);
    char c[8];
    qToLittleEndian(v, c);
    b.append(c, 8);
}
// Overwrites four bytes in place; `at` must leave room for them inside `b`.
void set32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// Frames one record as type, then data length, then data; the length field is 16 bits, so data
// must stay under 65536 bytes.
void record(QByteArray &out, quint16 type, const QByteArray &data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out += data;
}

// The 16-byte payload of a start record; `kind` is 0x0005 where the globals begin and 0x0010 where
// a sheet begins, as the callers pass it.
QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600);
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x06);
    return d;
}

/** An XF record with the given number format; 20 bytes as BIFF8 has them. */
QByteArray xf(quint16 format)
{
    QByteArray d;
    put16(d, 0);      // font
    put16(d, format); // number format
    put16(d, 0x0001); // locked, a cell format
    d.append(QByteArray(14, '\0'));
    return d;
}

/** XLUnicodeString in UTF-16 (the high-byte flag set). */
QByteArray unicodeString(const QString &s, bool shortLength)
{
    QByteArray d;
    // The length counts UTF-16 units, in one byte for sheet names and two elsewhere; e.g. "Sheet1"
    // with a short length gives 1 + 1 + 6×2 = 14 bytes.
    if (shortLength)
        d.append(char(quint8(s.size())));
    else
        put16(d, quint16(s.size()));
    d.append(char(0x01));
    for (const QChar c : s)
        put16(d, c.unicode());
    return d;
}

} // namespace

QByteArray workbookStream(const QList<Sheet> &sheets, bool password)
{
    // Collects each distinct string cell once, in first-seen order; cells later refer to a string
    // by its index here, so both counts in the string table are the list size.
    QStringList strings;
    for (const Sheet &s : sheets)
        for (const Cell &c : s.cells)
            if (c.value.typeId() == QMetaType::QString && !strings.contains(c.value.toString()))
                strings << c.value.toString();

    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    if (password) {
        QByteArray filepass;
        put16(filepass, 0x0000); // XOR obfuscation
        put16(filepass, 0x1234);
        put16(filepass, 0x5678);
        record(globals, 0x002F, filepass);
    }
    QByteArray codepage;
    put16(codepage, 1200);
    record(globals, 0x0042, codepage);
    QByteArray datemode;
    put16(datemode, 0);
    record(globals, 0x0022, datemode);
    record(globals, 0x00E0, xf(0));  // XF 0: General
    record(globals, 0x00E0, xf(14)); // XF 1: a date
    // For each sheet, where its 32-bit stream position sits: the globals size before its record
    // plus the 4-byte record header. The real position is known only once all globals are written,
    // so it is patched in below.
    QList<int> offsetFields;
    for (const Sheet &s : sheets) {
        QByteArray d;
        put32(d, 0); // set below
        d.append(char(0));
        d.append(char(0));
        d += unicodeString(s.name, true);
        offsetFields << int(globals.size()) + 4;
        record(globals, 0x0085, d);
    }
    QByteArray sst;
    put32(sst, quint32(strings.size()));
    put32(sst, quint32(strings.size()));
    for (const QString &s : std::as_const(strings))
        sst += unicodeString(s, false);
    record(globals, 0x00FC, sst);
    record(globals, 0x000A, {});

    // The stream starts as a copy of globals, so the positions in offsetFields are still valid in
    // it.
    QByteArray stream = globals;
    for (int i = 0; i < sheets.size(); ++i) {
        set32(stream, offsetFields[i], quint32(stream.size()));
        const Sheet &s = sheets[i];
        // Dimensions are one past the highest row and column used; a sheet without cells gives 0
        // and 0.
        int rows = 0, columns = 0;
        for (const Cell &c : s.cells) {
            rows = std::max(rows, c.row + 1);
            columns = std::max(columns, c.column + 1);
        }
        record(stream, 0x0809, bof(0x0010));
        QByteArray dim;
        put32(dim, 0);
        put32(dim, quint32(rows));
        put16(dim, 0);
        put16(dim, quint16(columns));
        put16(dim, 0);
        record(stream, 0x0200, dim);
        for (const Cell &c : s.cells) {
            QByteArray d;
            put16(d, quint16(c.row));
            put16(d, quint16(c.column));
            switch (c.value.typeId()) {
            case QMetaType::QString:
                put16(d, 0);
                put32(d, quint32(strings.indexOf(c.value.toString())));
                record(stream, 0x00FD, d);
                break;
            case QMetaType::Int:
                put16(d, 0);
                // The int is shifted left two bits with 0x02 in the low bits, e.g. 7 becomes 30.
                put32(d, (quint32(c.value.toInt()) << 2) | 0x02);
                record(stream, 0x027E, d);
                break;
            case QMetaType::QDate:
                // Uses XF 1, the date format, and stores days since 1899-12-30, e.g. 2016-03-15
                // becomes 42444.
                put16(d, 1);
                putDouble(d, double(QDate(1899, 12, 30).daysTo(c.value.toDate())));
                record(stream, 0x0203, d);
                break;
            // Any other type, double included, goes out as a plain number with XF 0.
            default:
                put16(d, 0);
                putDouble(d, c.value.toDouble());
                record(stream, 0x0203, d);
                break;
            }
        }
        record(stream, 0x000A, {});
    }
    return stream;
}

QByteArray compoundFile(const QList<QPair<QString, QByteArray>> &streams)
{
    // Sector 0: the FAT; sector 1: the directory; then the streams one after another.
    Q_ASSERT(streams.size() <= 3);
    // Each stream is padded to at least 4096 bytes and to whole 512-byte sectors, then given
    // consecutive sectors from 2; e.g. 5000 bytes become 5120, ten sectors chained 3, 4, … 11 and
    // then EndOfChain.
    QList<QByteArray> data;
    QList<quint32> starts;
    quint32 next = 2;
    QByteArray fat;
    put32(fat, FatSector);
    put32(fat, EndOfChain);
    for (const auto &s : streams) {
        QByteArray bytes = s.second;
        if (bytes.size() < 4096)
            bytes.append(QByteArray(4096 - bytes.size(), '\0'));
        const int sectors = int((bytes.size() + SectorSize - 1) / SectorSize);
        bytes.append(QByteArray(sectors * SectorSize - bytes.size(), '\0'));
        starts << next;
        for (int k = 0; k < sectors; ++k)
            put32(fat, k + 1 < sectors ? next + quint32(k) + 1 : EndOfChain);
        next += quint32(sectors);
        data << bytes;
    }
    // One FAT sector holds 128 entries; two go to the FAT and the directory, leaving 126 sectors
    // (64512 bytes) for all streams together. Unused entries are marked free.
    Q_ASSERT(fat.size() <= SectorSize);
    while (fat.size() < SectorSize)
        put32(fat, FreeSector);

    // One 128-byte directory entry: the UTF-16 name with its terminator, padded to 64 bytes, its
    // byte length, type and colour, then NoStream, the right and the child ids, zeros, the start
    // sector and the size.
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 right, quint32 start, quint32 size) {
        QByteArray e;
        QByteArray n;
        for (const QChar c : name)
            put16(n, c.unicode());
        put16(n, 0);
        e += n;
        e.append(QByteArray(64 - n.size(), '\0'));
        put16(e, quint16(n.size()));
        e.append(char(type));
        e.append(char(1)); // black
        put32(e, NoStream);
        put32(e, right);
        put32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    // The root's child is entry 1, and each stream entry names the next as its right sibling, so
    // the streams hang off the root as one chain. Four entries fill the sector, so at most three
    // streams fit. Sizes are the unpadded length but never below 4096, matching the padding above,
    // so no stream falls under the cutoff of 0x1000.
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, streams.isEmpty() ? NoStream : 1, NoStream, EndOfChain, 0);
    for (int i = 0; i < streams.size(); ++i)
        dir += entry(streams[i].first, 2, NoStream, i + 1 < streams.size() ? quint32(i + 2) : NoStream, starts[i],
                     quint32(std::max<qsizetype>(streams[i].second.size(), 4096)));
    // Unused entries fill the rest of the sector, with their three sibling and child ids set to
    // NoStream.
    while (dir.size() < SectorSize) {
        QByteArray empty(128, '\0');
        set32(empty, 0x44, NoStream);
        set32(empty, 0x48, NoStream);
        set32(empty, 0x4C, NoStream);
        dir += empty;
    }

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 0x0009);
    put16(header, 0x0006);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);          // directory sectors (version 3: 0)
    put32(header, 1);          // FAT sectors
    put32(header, 1);          // first directory sector
    put32(header, 0);          // transaction signature
    put32(header, 0x1000);     // mini stream cutoff
    put32(header, EndOfChain); // first mini FAT sector
    put32(header, 0);
    put32(header, EndOfChain); // first DIFAT sector
    put32(header, 0);
    put32(header, 0);          // the FAT is sector 0
    // The remaining header slots are marked free.
    while (header.size() < SectorSize)
        put32(header, FreeSector);

    // Sectors follow the header in file order, so sector n starts at byte 512 × (n + 1).
    QByteArray out = header + fat + dir;
    for (const QByteArray &d : data)
        out += d;
    return out;
}

QByteArray workbook(const QList<Sheet> &sheets, bool password)
{
    return compoundFile({{QStringLiteral("Workbook"), workbookStream(sheets, password)}});
}

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}

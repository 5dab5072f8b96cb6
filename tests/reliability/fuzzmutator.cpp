// The mutator of the fuzz-inputs case: damage as files meet it (cut short,
// bits flipped, pieces lost or repeated, two files run together, numbers out
// of range), with a fixed random source so a run can be repeated.

#include "fuzz.h"
#include "zipparts.h"

#include <QRegularExpression>

namespace Fuzz {

namespace {

/** Values that break code which trusts a number's size or sign. */
const char *const HugeNumbers[] = {
    "-1", "0", "-0", "65535", "65536", "2147483647", "2147483648", "-2147483649", "4294967296",
    "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "99999999999999999999999999",
    "1e308", "-1e308", "1e-320", "NaN", "-inf", "0.00005", "1048577", "16385", "0x7fffffff",
};

/** Pieces of syntax of the formats under test, to be dropped in anywhere. */
const char *const Tokens[] = {
    // XML and the sheet parts
    "<", ">", "\"", "&", "&amp;", "&#0;", "&#xFFFF;", "<![CDATA[", "]]>", "<!--", "-->",
    "<row r=\"1048577\">", "<row r=\"-5\">", "<c r=\"XFE1\">", "<c r=\"A0\">", "<c r=\"ZZZZ99999999\">",
    "<c t=\"s\"><v>999999</v></c>", "<c t=\"d\"><v>9999-99-99T99:99</v></c>", "<c s=\"99999\"><v>1e308</v></c>",
    "<c t=\"inlineStr\"><is><t>x</t></is></c>", "<v>", "</v>", "<si><t>", "_x0000_", "_xD800_",
    "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>", "&b;",
    "<numFmt numFmtId=\"164\" formatCode=\"[h]:mm\"/>", "<xf numFmtId=\"14\"/>", "date1904=\"1\"",
    "Target=\"../../../etc/passwd\"", "Target=\"/xl/worksheets/sheet1.xml\"", "r:id=\"rId999\"",
    // text formats: CSV, INI, templates
    "\r\n", "\n", "\r", "\t", ",", ";", "\"\"", "\"", "=", "[", "]", "[report]", "[band detail]", "[text]",
    "[image]", "[SysSet]", "[FloatSet]", "[DBGridParams]", "[Mail]", "[Servercfg]", "%", "%FF", "%zz", "\\",
    "\\n", "\\q", "rows = [", "value = [SUM(", "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((",
    "data = iVBORw0KGgo=", "data = ====", "paper = 0 x 0", "margins = 500 500 500 500", "format = 2",
    // encodings
    "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x81\x30\x81\x30",
    "\xE2\x80\xAE", "\0",
    // numbers and dates as typed
    "-", "+", ".", ",", "1,234", ",,", "..", "e", "E9", "2024-02-30", "0000-01-01", "9999-12-31", "-2024-1-1",
    "\xEF\xBC\x91", "\xD9\xA2",
};

}

bool isZip(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

Mutator::Mutator(quint32 seed, QString scratchFile)
    : m_random(seed), m_scratch(std::move(scratchFile))
{
}

QByteArray Mutator::token()
{
    const char *t = Tokens[bounded(std::size(Tokens))];
    return t[0] == 0 ? QByteArray(1, '\0') : QByteArray(t);
}

QByteArray Mutator::replaceNumber(QByteArray data)
{
    // The digits of one number found from a random place on (wrapping round).
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QString text = QString::fromLatin1(data);
    const int from = bounded(text.size());
    QRegularExpressionMatch m = digits.match(text, from);
    if (!m.hasMatch())
        m = digits.match(text);
    const QByteArray value = HugeNumbers[bounded(std::size(HugeNumbers))];
    if (!m.hasMatch()) {
        data.insert(bounded(data.size() + 1), value);
        return data;
    }
    data.replace(m.capturedStart(), m.capturedLength(), value);
    return data;
}

QByteArray Mutator::mutateBytes(QByteArray data, const QList<Seed> &seeds, bool text)
{
    // One to four changes stacked on each other.
    const int changes = 1 + bounded(4);
    for (int k = 0; k < changes; ++k) {
        const qsizetype size = data.size();
        switch (bounded(text ? 10 : 8)) {
        case 0: // bits flipped
            for (int n = 1 + bounded(8); n > 0 && size > 0; --n) {
                const int at = bounded(size);
                data[at] = char(data[at] ^ char(1 << bounded(8)));
            }
            break;
        case 1: // bytes replaced
            for (int n = 1 + bounded(8); n > 0 && size > 0; --n) {
                static const char special[] = {'\0', '\xFF', '\x7F', '\x80', '"', ',', '\n', '[', '=', '<'};
                data[bounded(size)] = bounded(2) ? char(bounded(256)) : special[bounded(std::size(special))];
            }
            break;
        case 2: { // bytes inserted
            QByteArray junk;
            for (int n = 1 + bounded(16); n > 0; --n)
                junk += char(bounded(256));
            data.insert(bounded(size + 1), junk);
            break;
        }
        case 3: // a piece cut out
            if (size > 0) {
                const int at = bounded(size);
                data.remove(at, 1 + bounded(std::min<qsizetype>(size - at, 1 + bounded(256))));
            }
            break;
        case 4: // a piece repeated
            if (size > 0) {
                const int at = bounded(size);
                const QByteArray piece = data.mid(at, 1 + bounded(std::min<qsizetype>(size - at, 512)));
                const QByteArray copies = piece.repeated(1 + bounded(bounded(2) ? 4 : 200));
                data.insert(bounded(size + 1), copies);
            }
            break;
        case 5: // cut short
            data.truncate(bounded(size + 1));
            break;
        case 6: { // two seeds run together
            const Seed &other = seeds[bounded(seeds.size())];
            data = data.left(bounded(size + 1)) + other.bytes.mid(bounded(other.bytes.size() + 1));
            break;
        }
        case 7:
        case 8: // a number out of range
            data = replaceNumber(data);
            break;
        default: // a piece of syntax
            data.insert(bounded(size + 1), token());
            break;
        }
    }
    return data;
}

QByteArray Mutator::mutateZip(const Seed &seed, const QList<Seed> &seeds)
{
    auto it = m_members.find(seed.name);
    if (it == m_members.end())
        it = m_members.insert(seed.name, ZipParts::split(seed.bytes, m_scratch));
    QList<ZipParts::Part> parts = *it;
    if (parts.isEmpty())
        return mutateBytes(seed.bytes, seeds, false);
    const int which = bounded(parts.size());
    switch (bounded(10)) {
    case 0: // a member lost
        parts.removeAt(which);
        break;
    case 1: // a member given another's name
        parts[which].first = parts[bounded(parts.size())].first;
        break;
    default: { // the XML of a member damaged, most often a sheet's
        int target = which;
        for (int i = 0; i < parts.size(); ++i)
            if (bounded(2) && parts[i].first.contains("worksheets/"))
                target = i;
        parts[target].second = mutateBytes(parts[target].second, seeds, true);
        break;
    }
    }
    QByteArray out = ZipParts::join(parts, m_scratch);
    // Now and then the container too.
    if (bounded(8) == 0)
        out = mutateBytes(out, seeds, false);
    return out;
}

QByteArray Mutator::mutate(const QList<Seed> &seeds, int index)
{
    const Seed &seed = seeds[index];
    if (isZip(seed.bytes) && bounded(5) != 0)
        return mutateZip(seed, seeds);
    return mutateBytes(seed.bytes, seeds, !isZip(seed.bytes) && !seed.bytes.startsWith("\xD0\xCF\x11\xE0"));
}

}

/*
 * Turns report template text into a ReportTemplate and back. The format is line based: a single
 * [report] section first, then [band type] sections, each followed by the [text], [line], [rect]
 * and [image] objects that belong to it, all made of "key = value" entries. read() decodes the
 * bytes, splitSections() cuts them into Section and Entry lists, and readReport, readBand and
 * readObject fill the template through a Reader that rejects any key it never took. Parse errors
 * travel as SyntaxError with a line number and leave read() as SalesError. Bands are then sorted
 * by type and validate() checks sizes and page fit, while write() and writeFile() produce the text
 * again.
 */
#include "templateformat.h"

#include "app/error.h"
#include "reportexpression.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>

namespace TemplateFormat {

namespace {

// Largest input in bytes (16 MiB). read() checks it on the bytes, and readFile() checks it before
// loading the file.
constexpr qsizetype MaxFileSize = 16 * 1024 * 1024;
// Slack in millimetres for edge comparisons, so a value rounded to two decimals that sits exactly
// on a band or page edge is not reported.
constexpr double Eps = 0.005;
// Upper bound in millimetres for paper sides, band heights and object coordinates.
constexpr double MaxLength = 3000;

// One "key = value" line. The key is lowercased, the value is already unquoted, and line is the
// 1-based source line used in messages.
struct Entry
{
    QString key;
    QString value;
    int line = 0;
};

// One bracketed header with the entries below it, in file order. Duplicate keys have already been
// rejected.
struct Section
{
    QString kind;   ///< report, band, text, line, rect, image
    QString arg;    ///< band type
    int line = 0;
    QList<Entry> entries;
};

// Exists only inside this file: read() catches it and rethrows it as SalesError with the source
// name and a line prefix.
class SyntaxError
{
public:
    int line;
    QString message;
};

// Never returns, so helpers that end in a call to it need no return statement after it.
[[noreturn]] void syntax(int line, const QString &message)
{
    throw SyntaxError{line, message};
}

QString unquote(const QString &raw, int line)
{
    if (!raw.startsWith(u'"'))
        return raw;
    QString out;
    int i = 1;
    for (; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'"')
            break;
        if (c == u'\\') {
            // A backslash as the last character leaves i at the end, and that is then reported as
            // an unterminated quote.
            if (++i >= raw.size())
                break;
            switch (raw[i].unicode()) {
            case u'"': out += u'"'; break;
            case u'\\': out += u'\\'; break;
            case u'n': out += u'\n'; break;
            case u't': out += u'\t'; break;
            default:
                syntax(line, QStringLiteral("引号内不认识的转义“\\%1”").arg(raw[i]));
            }
            continue;
        }
        out += c;
    }
    // i reaches the end only when no closing quote was found.
    if (i >= raw.size())
        syntax(line, QStringLiteral("引号没有结束"));
    if (!raw.mid(i + 1).trimmed().isEmpty())
        syntax(line, QStringLiteral("引号后面有多余的内容"));
    return out;
}

// True exactly when a bare value would not read back the same. That covers an empty value, edge
// spaces (splitSections trims them), a leading quote (it would start quoting), and control
// characters such as a newline (it would split the line).
bool needsQuotes(const QString &v)
{
    if (v.isEmpty())
        return true;
    if (v.front().isSpace() || v.back().isSpace() || v.front() == u'"')
        return true;
    for (QChar c : v)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

// Escapes exactly what unquote() decodes. Other characters, backslashes included, pass through,
// and a value that needs no quotes is returned bare.
QString quote(const QString &v)
{
    if (!needsQuotes(v))
        return v;
    QString out = QStringLiteral("\"");
    for (QChar c : v) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': break;  // line ends are "\n" in the file and in texts
        default: out += c;
        }
    }
    return out + u'"';
}

// Works line by line with 1-based numbers. Blank lines and lines starting with ";" or "#" are
// skipped. "[" opens a section, and any other line must be a key = value inside the current
// section. It enforces the following: the file starts with a single [report], every kind is known,
// a band header has exactly one type word, keys are lowercase letters, and no key repeats within a
// section.
QList<Section> splitSections(const QString &text)
{
    QList<Section> sections;
    const QStringList lines = text.split(u'\n');
    static const QRegularExpression keyRe(QStringLiteral("^[a-z]+$"));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        // Lets CRLF files parse like LF files, so no key or value keeps a trailing "\r".
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            continue;
        if (t.startsWith(u'[')) {
            if (!t.endsWith(u']'))
                syntax(lineNo, QStringLiteral("节名缺少“]”"));
            // Strips the brackets and collapses whitespace, so "[ band   title ]" splits into two
            // words.
            const QStringList words = t.mid(1, t.size() - 2).simplified().split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                syntax(lineNo, QStringLiteral("节名为空"));
            Section s;
            s.kind = words[0].toLower();
            s.line = lineNo;
            const bool isBand = s.kind == QLatin1String("band");
            if (isBand) {
                if (words.size() != 2)
                    syntax(lineNo, QStringLiteral("带区节应写作 [band 类型]"));
                s.arg = words[1].toLower();
            } else if (words.size() != 1) {
                syntax(lineNo, QStringLiteral("节名“%1”有多余的内容").arg(t));
            }
            static const QStringList kinds = {QStringLiteral("report"), QStringLiteral("band"), QStringLiteral("text"),
                                              QStringLiteral("line"), QStringLiteral("rect"), QStringLiteral("image")};
            if (!kinds.contains(s.kind))
                syntax(lineNo, QStringLiteral("未知的节“[%1]”").arg(words[0]));
            if (sections.isEmpty() && s.kind != QLatin1String("report"))
                syntax(lineNo, QStringLiteral("文件必须以 [report] 节开始"));
            if (!sections.isEmpty() && s.kind == QLatin1String("report"))
                syntax(lineNo, QStringLiteral("[report] 节只能有一个"));
            sections << s;
            continue;
        }
        if (sections.isEmpty())
            syntax(lineNo, QStringLiteral("文件必须以 [report] 节开始"));
        const int eq = t.indexOf(u'=');
        // eq <= 0 means no "=" at all or an empty key. Only the first "=" splits the line, so a
        // value may itself contain "=" and may be empty.
        if (eq <= 0)
            syntax(lineNo, QStringLiteral("应为“键 = 值”的形式"));
        Entry e;
        e.key = t.left(eq).trimmed().toLower();
        e.line = lineNo;
        // The check runs after lowercasing, so "Height" is accepted as height, while digits,
        // underscores and hyphens are rejected.
        if (!keyRe.match(e.key).hasMatch())
            syntax(lineNo, QStringLiteral("键名“%1”无效").arg(t.left(eq).trimmed()));
        e.value = unquote(t.mid(eq + 1).trimmed(), lineNo);
        for (const Entry &other : std::as_const(sections.last().entries))
            if (other.key == e.key)
                syntax(lineNo, QStringLiteral("键“%1”重复（第 %2 行已有）").arg(e.key).arg(other.line));
        sections.last().entries << e;
    }
    if (sections.isEmpty())
        syntax(1, QStringLiteral("文件必须以 [report] 节开始"));
    return sections;
}

/** Reads the entries of one section, checking names; every key must be taken exactly once. */
class Reader
{
public:
    // Keeps a reference to the section, so the Reader must not outlive it. m_used collects every
    // key taken through find().
    explicit Reader(const Section &s) : m_s(s) {}

    // Marks the key as used even when the caller then ignores it. There is at most one match
    // because duplicates were rejected earlier.
    const Entry *find(const QString &key)
    {
        for (const Entry &e : m_s.entries)
            if (e.key == key) {
                m_used << key;
                return &e;
            }
        return nullptr;
    }
    // An absent key has no line of its own, so the error points at the section header.
    const Entry &require(const QString &key)
    {
        const Entry *e = find(key);
        if (!e)
            syntax(m_s.line, QStringLiteral("[%1] 节缺少“%2”").arg(sectionName(), key));
        return *e;
    }
    // Must run after every find() of the section. Any entry still untaken is reported as unknown
    // there, for example "repeat" in [band detail] or "fill" in [line].
    void finish()
    {
        for (const Entry &e : m_s.entries)
            if (!m_used.contains(e.key))
                syntax(e.line, QStringLiteral("[%1] 节中没有“%2”这个键").arg(sectionName(), e.key));
    }
    QString sectionName() const { return m_s.arg.isEmpty() ? m_s.kind : m_s.kind + u' ' + m_s.arg; }

    // One number: it is numbers() with a count of 1, so the same syntax, rounding and range rules
    // apply.
    static double number(const Entry &e, double min, double max)
    {
        return numbers(e, 1, min, max)[0];
    }
    // Commas and spaces both separate parts, and the count must match exactly. Each part allows an
    // optional minus, 1–7 digits and up to 6 decimals: no "+", exponent or leading ".". Rounding
    // to two decimals happens before the range check. For example, "10.004" becomes 10, and
    // "-0.001" becomes 0 rather than -0.
    static QList<double> numbers(const Entry &e, int count, double min, double max)
    {
        static const QRegularExpression numRe(QStringLiteral("^-?\\d{1,7}(\\.\\d{1,6})?$"));
        QString v = e.value;
        v.replace(u',', u' ');
        const QStringList parts = v.simplified().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != count)
            syntax(e.line, count == 1 ? QStringLiteral("“%1”应为一个数").arg(e.key)
                                      : QStringLiteral("“%1”应为 %2 个数").arg(e.key).arg(count));
        QList<double> out;
        for (const QString &p : parts) {
            if (!numRe.match(p).hasMatch())
                syntax(e.line, QStringLiteral("“%1”不是数：%2").arg(e.key, p));
            const double d = std::round(p.toDouble() * 100.0) / 100.0;
            if (d < min - 1e-9 || d > max + 1e-9)
                syntax(e.line, QStringLiteral("“%1”的值 %2 超出范围 %3 ~ %4").arg(e.key, p).arg(min).arg(max));
            out << (d == 0 ? 0.0 : d);  // no "-0"
        }
        return out;
    }
    // Only yes or no are accepted, in any letter case.
    static bool flag(const Entry &e)
    {
        const QString v = e.value.toLower();
        if (v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("no"))
            return false;
        syntax(e.line, QStringLiteral("“%1”应为 yes 或 no").arg(e.key));
    }
    // Either case is accepted, but the stored value is lowercased, which is the form validate()'s
    // colour pattern requires.
    static QString color(const Entry &e)
    {
        static const QRegularExpression re(QStringLiteral("^#[0-9a-fA-F]{6}$"));
        if (!re.match(e.value).hasMatch())
            syntax(e.line, QStringLiteral("“%1”应为 #rrggbb 形式的颜色").arg(e.key));
        return e.value.toLower();
    }
    static ReportLineStyle lineStyle(const Entry &e)
    {
        const QString v = e.value.toLower();
        if (v == QLatin1String("solid"))
            return ReportLineStyle::Solid;
        if (v == QLatin1String("dash"))
            return ReportLineStyle::Dash;
        if (v == QLatin1String("dot"))
            return ReportLineStyle::Dot;
        syntax(e.line, QStringLiteral("“style”应为 solid、dash 或 dot"));
    }

private:
    const Section &m_s;
    QStringList m_used;
};

// format must be present and be the first key. Versions above ReportTemplate::CurrentFormat are
// refused with an upgrade message. paper is either a name that ReportPapers knows or a "width x
// height" size in millimetres, each side from 10 to MaxLength. finish() then rejects anything not
// read here.
void readReport(const Section &s, ReportTemplate &t)
{
    Reader r(s);
    const Entry &format = r.require(QStringLiteral("format"));
    // require() succeeded, so entries cannot be empty here.
    if (s.entries.first().key != QLatin1String("format"))
        syntax(s.entries.first().line, QStringLiteral("[report] 节的第一个键必须是 format"));
    bool ok = false;
    const int version = format.value.toInt(&ok);
    if (!ok || version < 1)
        syntax(format.line, QStringLiteral("format 应为版本号"));
    if (version > ReportTemplate::CurrentFormat)
        syntax(format.line, QStringLiteral("模板格式版本 %1 高于本程序支持的版本 %2，请升级程序")
                                .arg(version).arg(ReportTemplate::CurrentFormat));
    t.format = version;
    if (const Entry *e = r.find(QStringLiteral("name")))
        t.name = e->value;
    if (const Entry *e = r.find(QStringLiteral("description")))
        t.description = e->value;

    const Entry &paper = r.require(QStringLiteral("paper"));
    const QSizeF named = ReportPapers::sizeOf(paper.value);
    if (named.isValid()) {
        t.paper = paper.value;
        // Replaces the typed letter case with the spelling from ReportPapers::names(), so "a4" is
        // stored as the list writes it.
        for (const QString &n : ReportPapers::names())
            if (n.compare(paper.value, Qt::CaseInsensitive) == 0)
                t.paper = n;
        t.paperSize = named;
    } else {
        QString v = paper.value;
        // For example, "210 X 297" becomes "210 x 297". The split at "x" gives "210 " and " 297",
        // which number() simplifies. "210x297x5" fails on "297x5".
        v.replace(u'X', u'x').replace(u'×', u'x');
        const int x = v.indexOf(u'x');
        if (x < 0)
            syntax(paper.line, QStringLiteral("paper 应为纸张名称（%1）或“宽 x 高”毫米数")
                                   .arg(ReportPapers::names().join(QStringLiteral("、"))));
        // The halves carry paper's key and line, so range or syntax errors name "paper" and point
        // at its line.
        const Entry w{paper.key, v.left(x), paper.line};
        const Entry h{paper.key, v.mid(x + 1), paper.line};
        t.paperSize = QSizeF(Reader::number(w, 10, MaxLength), Reader::number(h, 10, MaxLength));
    }
    if (const Entry *e = r.find(QStringLiteral("orientation"))) {
        const QString v = e->value.toLower();
        if (v != QLatin1String("portrait") && v != QLatin1String("landscape"))
            syntax(e->line, QStringLiteral("orientation 应为 portrait 或 landscape"));
        t.landscape = v == QLatin1String("landscape");
    }
    if (const Entry *e = r.find(QStringLiteral("margins"))) {
        // The order is left, top, right, bottom, as QMarginsF takes them and as write() emits
        // them.
        const QList<double> m = Reader::numbers(*e, 4, 0, 500);
        t.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }
    if (const Entry *e = r.find(QStringLiteral("offset"))) {
        const QList<double> o = Reader::numbers(*e, 2, -100, 100);
        t.offset = QPointF(o[0], o[1]);
    }
    if (const Entry *e = r.find(QStringLiteral("family")))
        t.family = e->value;
    if (const Entry *e = r.find(QStringLiteral("fontsize")))
        t.fontSize = Reader::number(*e, 1, 200);
    r.finish();
}

// The type word is checked first, and an unknown one lists the valid keywords. repeat is read only
// for title and master bands, and rows and stretch only for detail. In any other band those keys
// stay untaken and finish() reports them.
void readBand(const Section &s, ReportBand &b)
{
    const auto type = ReportBands::fromKeyword(s.arg);
    if (!type) {
        QStringList names;
        for (ReportBandType bt : ReportBands::all())
            names << ReportBands::keyword(bt);
        syntax(s.line, QStringLiteral("未知的带区类型“%1”，可用：%2").arg(s.arg, names.join(QStringLiteral("、"))));
    }
    b.type = *type;
    b.sourceLine = s.line;
    Reader r(s);
    b.height = Reader::number(r.require(QStringLiteral("height")), 0, MaxLength);
    if (b.type == ReportBandType::Title || b.type == ReportBandType::Master) {
        if (const Entry *e = r.find(QStringLiteral("repeat")))
            b.repeat = Reader::flag(*e);
    }
    if (b.type == ReportBandType::Detail) {
        if (const Entry *e = r.find(QStringLiteral("rows")))
            b.rows = e->value;
        if (const Entry *e = r.find(QStringLiteral("stretch")))
            b.stretch = Reader::flag(*e);
    }
    r.finish();
}

// Takes x, y, width, height with no value below 0, so a negative origin fails here. Zero sizes are
// left to validate().
void readRect(Reader &r, ReportObject &o)
{
    const QList<double> v = Reader::numbers(r.require(QStringLiteral("rect")), 4, 0, MaxLength);
    o.rect = QRectF(v[0], v[1], v[2], v[3]);
}

// splitSections already limited the kind to the four object sections, so the final branch is
// image.
void readObject(const Section &s, ReportObject &o)
{
    Reader r(s);
    o.sourceLine = s.line;
    if (s.kind == QLatin1String("text")) {
        o.type = ReportObjectType::Text;
        readRect(r, o);
        if (const Entry *e = r.find(QStringLiteral("value")))
            o.value = e->value;
        if (const Entry *e = r.find(QStringLiteral("family")))
            o.family = e->value;
        if (const Entry *e = r.find(QStringLiteral("fontsize")))
            o.fontSize = Reader::number(*e, 1, 200);
        if (const Entry *e = r.find(QStringLiteral("fontstyle"))) {
            // Words only set flags and never clear them, so a repeated word does no harm.
            for (const QString &w : e->value.toLower().split(u' ', Qt::SkipEmptyParts)) {
                if (w == QLatin1String("bold"))
                    o.bold = true;
                else if (w == QLatin1String("italic"))
                    o.italic = true;
                else if (w == QLatin1String("underline"))
                    o.underline = true;
                else
                    syntax(e->line, QStringLiteral("fontstyle 只能含 bold、italic、underline，不认识“%1”").arg(w));
            }
        }
        if (const Entry *e = r.find(QStringLiteral("align"))) {
            // One or two words. With one word only hAlign is set and vAlign keeps its prior value.
            // The list index is the stored number: left/top 0, center/middle 1, right/bottom 2.
            const QStringList words = e->value.toLower().split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty() || words.size() > 2)
                syntax(e->line, QStringLiteral("align 应为“水平 垂直”，如 center middle"));
            static const QStringList h = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
            static const QStringList v = {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")};
            o.hAlign = h.indexOf(words[0]);
            if (o.hAlign < 0)
                syntax(e->line, QStringLiteral("align 的水平方向应为 left、center 或 right"));
            if (words.size() == 2) {
                o.vAlign = v.indexOf(words[1]);
                if (o.vAlign < 0)
                    syntax(e->line, QStringLiteral("align 的垂直方向应为 top、middle 或 bottom"));
            }
        }
        if (const Entry *e = r.find(QStringLiteral("wrap")))
            o.wrap = Reader::flag(*e);
        if (const Entry *e = r.find(QStringLiteral("border"))) {
            const QStringList words = e->value.toLower().split(u' ', Qt::SkipEmptyParts);
            // Words are OR'ed together. "none" adds nothing, so "none left" means the left side
            // only.
            for (const QString &w : words) {
                if (w == QLatin1String("all"))
                    o.borders |= ReportBorder::All;
                else if (w == QLatin1String("none"))
                    continue;
                else if (w == QLatin1String("left"))
                    o.borders |= ReportBorder::Left;
                else if (w == QLatin1String("top"))
                    o.borders |= ReportBorder::Top;
                else if (w == QLatin1String("right"))
                    o.borders |= ReportBorder::Right;
                else if (w == QLatin1String("bottom"))
                    o.borders |= ReportBorder::Bottom;
                else
                    syntax(e->line, QStringLiteral("border 只能含 all、left、top、right、bottom，不认识“%1”").arg(w));
            }
        }
        if (const Entry *e = r.find(QStringLiteral("borderwidth")))
            o.lineWidth = Reader::number(*e, 0.05, 10);
        if (const Entry *e = r.find(QStringLiteral("padding")))
            o.padding = Reader::number(*e, 0, 50);
        if (const Entry *e = r.find(QStringLiteral("color")))
            o.color = Reader::color(*e);
        if (const Entry *e = r.find(QStringLiteral("fill")))
            o.fill = Reader::color(*e);
    } else if (s.kind == QLatin1String("line")) {
        o.type = ReportObjectType::Line;
        const QList<double> a = Reader::numbers(r.require(QStringLiteral("from")), 2, 0, MaxLength);
        const QList<double> b = Reader::numbers(r.require(QStringLiteral("to")), 2, 0, MaxLength);
        o.from = QPointF(a[0], a[1]);
        o.to = QPointF(b[0], b[1]);
        if (const Entry *e = r.find(QStringLiteral("width")))
            o.lineWidth = Reader::number(*e, 0.05, 10);
        if (const Entry *e = r.find(QStringLiteral("style")))
            o.lineStyle = Reader::lineStyle(*e);
        if (const Entry *e = r.find(QStringLiteral("color")))
            o.color = Reader::color(*e);
    } else if (s.kind == QLatin1String("rect")) {
        o.type = ReportObjectType::Rect;
        readRect(r, o);
        if (const Entry *e = r.find(QStringLiteral("width")))
            o.lineWidth = Reader::number(*e, 0.05, 10);
        if (const Entry *e = r.find(QStringLiteral("style")))
            o.lineStyle = Reader::lineStyle(*e);
        if (const Entry *e = r.find(QStringLiteral("color")))
            o.color = Reader::color(*e);
        if (const Entry *e = r.find(QStringLiteral("fill")))
            o.fill = Reader::color(*e);
    } else {
        o.type = ReportObjectType::Image;
        readRect(r, o);
        const Entry *file = r.find(QStringLiteral("file"));
        const Entry *data = r.find(QStringLiteral("data"));
        // True when both keys or neither key are present, so exactly one is required.
        if (!file == !data)
            syntax(s.line, QStringLiteral("[image] 节需要 file 或 data 二者之一"));
        if (file)
            o.imageFile = file->value;
        if (data) {
            static const QRegularExpression b64(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
            // Only padded base64 without whitespace passes, with the length a multiple of 4.
            // Whether the bytes form an image is checked in validate().
            if (!b64.match(data->value).hasMatch() || data->value.size() % 4 != 0)
                syntax(data->line, QStringLiteral("data 不是有效的 base64 内容"));
            o.imageData = QByteArray::fromBase64(data->value.toLatin1());
        }
        if (const Entry *e = r.find(QStringLiteral("keepaspect")))
            o.keepAspect = Reader::flag(*e);
    }
    r.finish();
}

// Two decimals with trailing zeros removed: 12.50 gives "12.5", 3.00 gives "3", and -0.001 goes
// "-0.00" to "-0" to "0".
QString num(double v)
{
    QString s = QString::number(v, 'f', 2);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString nums(std::initializer_list<double> values)
{
    QStringList parts;
    for (double v : values)
        parts << num(v);
    return parts.join(u' ');
}

QString at(int line)
{
    return line > 0 ? QStringLiteral("第 %1 行：").arg(line) : QString();
}

QString bandLabel(const ReportBand &b)
{
    return QStringLiteral("[band %1]").arg(ReportBands::keyword(b.type));
}

// Appends messages instead of throwing, so every problem is collected. Coordinates are relative to
// the band: x must lie within the printable width and y within the band height, with Eps slack. A
// line needs both ends inside and nonzero length. Other objects need a positive size with both
// corners inside.
void validateObject(const ReportTemplate &t, const ReportBand &b, const ReportObject &o, QStringList &out)
{
    const double width = t.printableRect().width();
    const QString where = at(o.sourceLine);
    const auto outside = [&](double x, double y) {
        return x < -Eps || y < -Eps || x > width + Eps || y > b.height + Eps;
    };
    if (o.type == ReportObjectType::Line) {
        if (outside(o.from.x(), o.from.y()) || outside(o.to.x(), o.to.y()))
            out << where + QStringLiteral("直线超出%1的范围（宽 %2、高 %3 毫米）").arg(bandLabel(b), num(width), num(b.height));
        if (o.from == o.to)
            out << where + QStringLiteral("直线的起点与终点相同");
    } else {
        if (o.rect.width() <= 0 || o.rect.height() <= 0)
            out << where + QStringLiteral("对象的宽和高必须大于零");
        else if (outside(o.rect.left(), o.rect.top()) || outside(o.rect.right(), o.rect.bottom()))
            out << where + QStringLiteral("对象超出%1的范围（宽 %2、高 %3 毫米）").arg(bandLabel(b), num(width), num(b.height));
    }
    // validate() is public, so these repeat the reader's ranges for templates that did not come
    // from read(). A fontSize of 0 passes, and write() leaves it out.
    if (o.lineWidth < 0.05 || o.lineWidth > 10)
        out << where + QStringLiteral("线宽应在 0.05 ~ 10 毫米之间");
    if (o.fontSize != 0 && (o.fontSize < 1 || o.fontSize > 200))
        out << where + QStringLiteral("字号应在 1 ~ 200 之间");
    if (o.padding < 0 || o.padding > 50)
        out << where + QStringLiteral("内边距应在 0 ~ 50 毫米之间");
    if (o.hAlign < 0 || o.hAlign > 2 || o.vAlign < 0 || o.vAlign > 2)
        out << where + QStringLiteral("对齐方式无效");
    static const QRegularExpression colorRe(QStringLiteral("^#[0-9a-f]{6}$"));
    if ((!o.color.isEmpty() && !colorRe.match(o.color).hasMatch()) || (!o.fill.isEmpty() && !colorRe.match(o.fill).hasMatch()))
        out << where + QStringLiteral("颜色应为 #rrggbb 形式");
    if (o.type == ReportObjectType::Text) {
        QString error;
        // Only the error text is used. A non-empty text means the value does not parse.
        ReportText::parse(o.value, &error);
        if (!error.isEmpty())
            out << where + error;
    }
    if (o.type == ReportObjectType::Image) {
        // Same rule as readObject: exactly one of file name and embedded data.
        if (o.imageFile.isEmpty() == o.imageData.isEmpty())
            out << where + QStringLiteral("图片需要文件名或内嵌数据二者之一");
        else if (!o.imageData.isEmpty() && QImage::fromData(o.imageData).isNull())
            out << where + QStringLiteral("内嵌的图片数据无法识别");
    }
}

} // namespace

// Page-level checks run first and return early on failure, because the band checks depend on
// printableRect(). Then each band is checked for a duplicate type, a height above 0 and within the
// printable height, a rows expression using variables only, and its objects. Last comes the page
// fit.
QStringList validate(const ReportTemplate &t)
{
    QStringList out;
    if (t.format < 1 || t.format > ReportTemplate::CurrentFormat)
        out << QStringLiteral("模板格式版本 %1 不受支持").arg(t.format);
    const QSizeF paper = t.paperSize;
    // Written as a negation, so a NaN side fails too.
    if (!(paper.width() >= 10 && paper.height() >= 10 && paper.width() <= MaxLength && paper.height() <= MaxLength))
        out << QStringLiteral("纸张尺寸应在 10 ~ %1 毫米之间").arg(MaxLength);
    const QRectF area = t.printableRect();
    if (t.margins.left() < 0 || t.margins.top() < 0 || t.margins.right() < 0 || t.margins.bottom() < 0)
        out << QStringLiteral("页边距不能为负数");
    if (area.width() < 10 || area.height() < 10)
        out << QStringLiteral("页边距过大：可打印区域只有 %1 x %2 毫米").arg(num(area.width()), num(area.height()));
    if (std::abs(t.offset.x()) > 100 || std::abs(t.offset.y()) > 100)
        out << QStringLiteral("打印偏移应在 -100 ~ 100 毫米之间");
    if (t.fontSize < 1 || t.fontSize > 200)
        out << QStringLiteral("字号应在 1 ~ 200 之间");
    if (!out.isEmpty())
        return out;

    QList<ReportBandType> seen;
    for (const ReportBand &b : t.bands) {
        if (seen.contains(b.type))
            out << at(b.sourceLine) + QStringLiteral("%1 重复").arg(bandLabel(b));
        seen << b.type;
        if (!(b.height > 0 && b.height <= area.height() + Eps))
            out << at(b.sourceLine) + QStringLiteral("%1 的高度应大于零且不超过可打印高度 %2 毫米")
                                          .arg(bandLabel(b), num(area.height()));
        if (b.type == ReportBandType::Detail && !b.rows.trimmed().isEmpty()) {
            QString error;
            const ReportExpression rows = ReportExpression::parse(b.rows, &error);
            if (!rows.isValid())
                out << at(b.sourceLine) + QStringLiteral("rows：") + error;
            // Only the first field reference is reported, through the break.
            for (const ReportNameRef &n : rows.names())
                if (n.kind != ReportNameRef::Kind::Variable) {
                    out << at(b.sourceLine) + QStringLiteral("rows 只能使用变量，不能使用字段“%1”").arg(n.name);
                    break;
                }
        }
        for (const ReportObject &o : b.objects)
            validateObject(t, b, o, out);
    }

    // Height of the band of that type, or 0 when there is none. With onlyRepeated it is also 0
    // unless repeat is set.
    const auto h = [&](ReportBandType type, bool onlyRepeated = false) {
        const ReportBand *b = t.band(type);
        return b && (!onlyRepeated || b->repeat) ? b->height : 0.0;
    };
    const double frame = h(ReportBandType::PageHeader) + h(ReportBandType::PageFooter);
    // The first page must hold every band plus one detail row. For example, with a printable
    // height of 277 and bands 10+10+20+40+8+6+6 = 100, it passes.
    const double first = frame + h(ReportBandType::Title) + h(ReportBandType::Master) + h(ReportBandType::ColumnHeader)
        + h(ReportBandType::Detail) + h(ReportBandType::PageTotal);
    // The last page must hold the frame, any repeated title and master, the total and the summary.
    const double closing = frame + h(ReportBandType::Title, true) + h(ReportBandType::Master, true)
        + h(ReportBandType::Total) + h(ReportBandType::Summary);
    if (first > area.height() + Eps)
        out << QStringLiteral("页眉、标题、主表、列标题、一行明细、本页小计与页脚的高度之和 %1 毫米超出可打印高度 %2 毫米")
                   .arg(num(first), num(area.height()));
    if (closing > area.height() + Eps)
        out << QStringLiteral("页眉、重复的标题与主表、合计、汇总与页脚的高度之和 %1 毫米超出可打印高度 %2 毫米")
                   .arg(num(closing), num(area.height()));
    return out;
}

ReportTemplate read(const QByteArray &bytes, const QString &source)
{
    const auto fail = [&](int line, const QString &message) {
        return SalesError(QStringLiteral("报表模板“%1”有误：%2%3").arg(source, at(line), message));
    };
    if (bytes.size() > MaxFileSize)
        throw fail(0, QStringLiteral("文件过大"));
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(data);
    if (decoder.hasError())
        throw fail(0, QStringLiteral("不是有效的 UTF-8 文本"));
    if (text.contains(QChar(0)))
        throw fail(0, QStringLiteral("文件含有空字符，不是文本文件"));

    ReportTemplate t;
    try {
        const QList<Section> sections = splitSections(text);
        // splitSections() guarantees sections[0] exists and is [report].
        readReport(sections[0], t);
        for (int i = 1; i < sections.size(); ++i) {
            const Section &s = sections[i];
            if (s.kind == QLatin1String("band")) {
                ReportBand b;
                readBand(s, b);
                // Caught here so the message points at the repeated header line.
                if (t.band(b.type))
                    syntax(s.line, QStringLiteral("[band %1] 重复").arg(s.arg));
                t.bands << b;
                continue;
            }
            // An object belongs to the latest band above it, so none may come before the first
            // band.
            if (t.bands.isEmpty())
                syntax(s.line, QStringLiteral("[%1] 必须放在某个 [band ...] 节之后").arg(s.kind));
            ReportObject o;
            readObject(s, o);
            t.bands.last().objects << o;
        }
    } catch (const SyntaxError &e) {
        throw fail(e.line, e.message);
    }
    // Bands may appear in any order in the file. Afterwards they follow the ReportBandType order,
    // which write() then keeps.
    std::stable_sort(t.bands.begin(), t.bands.end(),
                     [](const ReportBand &a, const ReportBand &b) { return int(a.type) < int(b.type); });
    const QStringList problems = validate(t);
    if (!problems.isEmpty())
        throw fail(0, problems.mid(0, 10).join(QStringLiteral("；")));
    return t;
}

// The size is checked before readAll(), so an oversized file is never loaded. Parse messages name
// only the file, while the open error shows the full path.
ReportTemplate readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SalesError(QStringLiteral("无法读取报表模板“%1”：%2").arg(path, f.errorString()));
    if (f.size() > MaxFileSize)
        throw SalesError(QStringLiteral("报表模板“%1”有误：文件过大").arg(QFileInfo(path).fileName()));
    return read(f.readAll(), QFileInfo(path).fileName());
}

// format, paper, orientation, margins and fontsize are always written. Other report keys are
// written only when set. Numbers go through num(), with at most two decimals, the precision the
// reader keeps. A paper name is preferred over "width x height".
QByteArray write(const ReportTemplate &t)
{
    QString out;
    const auto kv = [&](const char *key, const QString &value) {
        out += QLatin1String(key) + QStringLiteral(" = ") + quote(value) + u'\n';
    };
    out += QStringLiteral("[report]\n");
    kv("format", QString::number(t.format));
    if (!t.name.isEmpty())
        kv("name", t.name);
    if (!t.description.isEmpty())
        kv("description", t.description);
    kv("paper", t.paper.isEmpty() ? num(t.paperSize.width()) + QStringLiteral(" x ") + num(t.paperSize.height()) : t.paper);
    kv("orientation", t.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    kv("margins", nums({t.margins.left(), t.margins.top(), t.margins.right(), t.margins.bottom()}));
    if (!t.offset.isNull())
        kv("offset", nums({t.offset.x(), t.offset.y()}));
    if (!t.family.isEmpty())
        kv("family", t.family);
    kv("fontsize", num(t.fontSize));

    static const char *hNames[] = {"left", "center", "right"};
    static const char *vNames[] = {"top", "middle", "bottom"};
    // Called only for non-solid styles, so any style other than dash is written as dot.
    const auto styleName = [](ReportLineStyle s) {
        return s == ReportLineStyle::Dash ? QStringLiteral("dash") : QStringLiteral("dot");
    };
    for (const ReportBand &b : t.bands) {
        out += QStringLiteral("\n[band %1]\n").arg(ReportBands::keyword(b.type));
        kv("height", num(b.height));
        if (b.repeat && (b.type == ReportBandType::Title || b.type == ReportBandType::Master))
            kv("repeat", QStringLiteral("yes"));
        if (b.type == ReportBandType::Detail) {
            if (!b.rows.isEmpty())
                kv("rows", b.rows);
            if (b.stretch)
                kv("stretch", QStringLiteral("yes"));
        }
        for (const ReportObject &o : b.objects) {
            const QString rect = nums({o.rect.x(), o.rect.y(), o.rect.width(), o.rect.height()});
            switch (o.type) {
            case ReportObjectType::Text: {
                out += QStringLiteral("\n[text]\n");
                kv("rect", rect);
                kv("value", o.value);
                if (!o.family.isEmpty())
                    kv("family", o.family);
                if (o.fontSize != 0)
                    kv("fontsize", num(o.fontSize));
                QStringList style;
                if (o.bold)
                    style << QStringLiteral("bold");
                if (o.italic)
                    style << QStringLiteral("italic");
                if (o.underline)
                    style << QStringLiteral("underline");
                if (!style.isEmpty())
                    kv("fontstyle", style.join(u' '));
                // Written only when the alignment is not left middle. clamp keeps an out-of-range
                // index inside the name arrays.
                if (o.hAlign != 0 || o.vAlign != 1)
                    kv("align", QLatin1String(hNames[std::clamp(o.hAlign, 0, 2)]) + u' '
                                    + QLatin1String(vNames[std::clamp(o.vAlign, 0, 2)]));
                if (o.wrap)
                    kv("wrap", QStringLiteral("yes"));
                // The full set is written as the single word all, otherwise as the named sides.
                if (o.borders == ReportBorder::All) {
                    kv("border", QStringLiteral("all"));
                } else if (o.borders != 0) {
                    QStringList sides;
                    if (o.borders & ReportBorder::Left)
                        sides << QStringLiteral("left");
                    if (o.borders & ReportBorder::Top)
                        sides << QStringLiteral("top");
                    if (o.borders & ReportBorder::Right)
                        sides << QStringLiteral("right");
                    if (o.borders & ReportBorder::Bottom)
                        sides << QStringLiteral("bottom");
                    kv("border", sides.join(u' '));
                }
                // An exact comparison: only a width of exactly 0.2 leaves the key out.
                if (o.lineWidth != 0.2)
                    kv("borderwidth", num(o.lineWidth));
                if (o.padding != 0.5)
                    kv("padding", num(o.padding));
                if (!o.color.isEmpty())
                    kv("color", o.color);
                if (!o.fill.isEmpty())
                    kv("fill", o.fill);
                break;
            }
            case ReportObjectType::Line:
                out += QStringLiteral("\n[line]\n");
                kv("from", nums({o.from.x(), o.from.y()}));
                kv("to", nums({o.to.x(), o.to.y()}));
                if (o.lineWidth != 0.2)
                    kv("width", num(o.lineWidth));
                if (o.lineStyle != ReportLineStyle::Solid)
                    kv("style", styleName(o.lineStyle));
                if (!o.color.isEmpty())
                    kv("color", o.color);
                break;
            case ReportObjectType::Rect:
                out += QStringLiteral("\n[rect]\n");
                kv("rect", rect);
                if (o.lineWidth != 0.2)
                    kv("width", num(o.lineWidth));
                if (o.lineStyle != ReportLineStyle::Solid)
                    kv("style", styleName(o.lineStyle));
                if (!o.color.isEmpty())
                    kv("color", o.color);
                if (!o.fill.isEmpty())
                    kv("fill", o.fill);
                break;
            case ReportObjectType::Image:
                out += QStringLiteral("\n[image]\n");
                kv("rect", rect);
                // When both are set, the file name wins and the data is not written.
                if (!o.imageFile.isEmpty())
                    kv("file", o.imageFile);
                else
                    kv("data", QString::fromLatin1(o.imageData.toBase64()));
                // Written only when false, so an absent key reads as keepAspect unchanged.
                if (!o.keepAspect)
                    kv("keepaspect", QStringLiteral("no"));
                break;
            }
        }
    }
    // UTF-8 without a BOM, with "\n" line ends.
    return out.toUtf8();
}

// QSaveFile replaces the target only on commit(), so a failed write leaves an existing file
// untouched. A failure in open, write or commit throws SalesError with the file's error string.
void writeFile(const QString &path, const ReportTemplate &tpl)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(write(tpl)) < 0 || !f.commit())
        throw SalesError(QStringLiteral("无法写入报表模板“%1”：%2").arg(path, f.errorString()));
}

}

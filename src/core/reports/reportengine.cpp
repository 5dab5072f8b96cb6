/*
 * Lays out a report template filled with data as pages of positioned items. layout() needs a
 * running QGuiApplication, then a Layouter runs checkWith, compiles every band the template has
 * (parsed texts, fonts, images), paginates detail rows into per-page placements and renders each
 * placement into ReportItems. One Scope answers every expression's variables and fields; the
 * Layouter sets its page, pages and line counters before each evaluation, so Page, Pages and Line
 * read the position being measured or drawn. check() runs the same checks against a fresh Scope
 * without laying anything out.
 */
#include "reportengine.h"

#include "app/error.h"
#include "reportexpression.h"
#include "templateformat.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <cmath>
#include <map>

namespace ReportEngine {

namespace {

// Tolerance in millimetres for height comparisons, so a band that fits exactly is not pushed onto
// the next page by floating-point rounding.
constexpr double Eps = 0.005;
// Upper bound for the evaluated rows expression of the detail band; larger results are clamped to
// it.
constexpr int MaxRowsPerPage = 10000;

// Engine variable names; every comparison against them ignores case.
const QString VarPage = QStringLiteral("Page");
const QString VarPages = QStringLiteral("Pages");
const QString VarLine = QStringLiteral("Line");
const QString VarRecordCount = QStringLiteral("RecordCount");
const QString VarPrintDate = QStringLiteral("PrintDate");

// Prefix naming a template source line in messages; a line of 0 or less gives an empty prefix, so
// messages without a known line start directly with the problem.
QString at(int line)
{
    return line > 0 ? QStringLiteral("第 %1 行：").arg(line) : QString();
}

// Linear scan over the engine's names, ignoring case, so "page" and "PAGE" both count as Page.
bool isEngineVariable(const QString &name)
{
    for (const QString &v : engineVariables())
        if (v.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Declared fields win whenever there are any; otherwise the sample record's keys become fields
// with no captions and no format. For the detail set the sample is the first row, so no declared
// fields and no rows means no detail fields at all.
QList<ReportField> fieldsOf(const QList<ReportField> &declared, const QVariantMap &sample)
{
    if (!declared.isEmpty())
        return declared;
    QList<ReportField> out;
    for (auto it = sample.cbegin(); it != sample.cend(); ++it)
        out << ReportField{it.key(), {}, ReportFieldFormat::None};
    return out;
}

/** Field lookup by name (any case) or caption (exact). */
struct FieldIndex
{
    QHash<QString, QString> byName;      // lower-cased name -> name
    QHash<QString, QString> byAlias;     // caption -> name
    QHash<QString, ReportFieldFormat> formats;   // name -> format

    explicit FieldIndex(const QList<ReportField> &fields)
    {
        for (const ReportField &f : fields) {
            byName.insert(f.name.toLower(), f.name);
            formats.insert(f.name, f.format);
            for (const QString &a : f.aliases)
                byAlias.insert(a, f.name);
        }
    }
    // Example: a field "Qty" with caption "Amount" resolves from "Amount", "qty" and "QTY", but
    // not from "amount", since captions are not lower-cased.
    std::optional<QString> resolve(const QString &name) const
    {
        if (auto it = byAlias.constFind(name); it != byAlias.cend())
            return *it;
        if (auto it = byName.constFind(name.toLower()); it != byName.cend())
            return *it;
        return std::nullopt;
    }
};

// The ReportScope expressions see during checks and layout. It keeps a reference to the
// ReportData, which must outlive it; page, pages and line are public so the Layouter can move them
// as it measures and renders.
class Scope : public ReportScope
{
public:
    Scope(const ReportData &data, const ReportOptions &options)
        : m_data(data)
        , m_master(fieldsOf(data.masterFields, data.master))
        , m_detail(fieldsOf(data.detailFields, data.detail.isEmpty() ? QVariantMap() : data.detail.first()))
    {
        // Data variables named like engine variables are dropped, so Page, Line and the rest
        // always come from the engine; keys are lower-cased for lookups that ignore case.
        for (auto it = data.variables.cbegin(); it != data.variables.cend(); ++it)
            if (!isEngineVariable(it.key()))
                m_vars.insert(it.key().toLower(), ReportValue::fromVariant(it.value()));
        // RecordCount is the number of detail rows; PrintDate is a Date value at midnight of the
        // option's date.
        m_vars.insert(VarRecordCount.toLower(), ReportValue::ofNumber(Money::fromInt(data.detail.size())));
        ReportValue date;
        date.type = ReportValue::Type::Date;
        date.dateTime = QDateTime(options.printDate, QTime(0, 0));
        m_vars.insert(VarPrintDate.toLower(), date);
    }

    // Page, Pages and Line are not stored in m_vars; they are accepted here through
    // isEngineVariable and answered live by variable().
    bool hasVariable(const QString &name) const
    {
        return m_vars.contains(name.toLower()) || isEngineVariable(name);
    }
    bool hasMasterField(const QString &name) const { return m_master.resolve(name).has_value(); }
    bool hasDetailField(const QString &name) const { return m_detail.resolve(name).has_value(); }

    // Page, Pages and Line are read from the counters at call time. Line gives a null value while
    // line is 0 (outside detail placements), so arithmetic on it stays empty. An unknown name
    // gives QHash's default, a null ReportValue.
    ReportValue variable(const QString &name) const override
    {
        if (name.compare(VarPage, Qt::CaseInsensitive) == 0)
            return ReportValue::ofNumber(Money::fromInt(page));
        if (name.compare(VarPages, Qt::CaseInsensitive) == 0)
            return ReportValue::ofNumber(Money::fromInt(pages));
        if (name.compare(VarLine, Qt::CaseInsensitive) == 0)
            return line > 0 ? ReportValue::ofNumber(Money::fromInt(line)) : ReportValue();
        return m_vars.value(name.toLower());
    }
    // An unknown field gives null; a known field missing from the master record gives an invalid
    // QVariant, which fromVariant also turns into null.
    ReportValue masterField(const QString &name) const override
    {
        const auto key = m_master.resolve(name);
        if (!key)
            return {};
        return ReportValue::fromVariant(m_data.master.value(*key), m_master.formats.value(*key));
    }
    // Out-of-range rows, including -1 for padding rows and non-detail bands, give null instead of
    // failing.
    ReportValue detailField(const QString &name, int row) const override
    {
        const auto key = m_detail.resolve(name);
        if (!key || row < 0 || row >= m_data.detail.size())
            return {};
        return ReportValue::fromVariant(m_data.detail[row].value(*key), m_detail.formats.value(*key));
    }
    // Lets SUM learn the field's format from the name alone, without evaluating any row.
    ReportFieldFormat detailFormat(const QString &name) const override
    {
        const auto key = m_detail.resolve(name);
        return key ? m_detail.formats.value(*key) : ReportFieldFormat::None;
    }
    const ReportPatterns &patterns() const override { return m_data.patterns; }

    // Set only by the Layouter: page is 1-based during rendering, pages is the total once
    // pagination ends, line is the printed line number of the current detail placement. All stay 0
    // in check().
    int page = 0;
    int pages = 0;
    int line = 0;

private:
    const ReportData &m_data;
    FieldIndex m_master;
    FieldIndex m_detail;
    QHash<QString, ReportValue> m_vars;
};

// Relative file names are joined to templateFolder; absolute names, or any name when no folder is
// set, are used as given, which Qt resolves against the working directory.
QString imagePath(const ReportObject &o, const ReportOptions &options)
{
    if (QFileInfo(o.imageFile).isAbsolute() || options.templateFolder.isEmpty())
        return o.imageFile;
    return QDir(options.templateFolder).filePath(o.imageFile);
}

// Embedded bytes take precedence over a file name; an unreadable source yields a null QImage
// rather than an error.
QImage loadImage(const ReportObject &o, const ReportOptions &options)
{
    if (!o.imageData.isEmpty())
        return QImage::fromData(o.imageData);
    return QImage(imagePath(o, options));
}

// Besides unknown names: Line is refused outside the detail band and inside SUM, and detail fields
// are refused outside the detail band unless inside SUM. Example: a detail field alone in a Total
// band is reported, the same field inside SUM() is not.
QStringList checkNames(const QList<ReportNameRef> &names, ReportBandType band, const Scope &scope, int line)
{
    QStringList out;
    for (const ReportNameRef &n : names) {
        switch (n.kind) {
        case ReportNameRef::Kind::Variable:
            if (!scope.hasVariable(n.name))
                out << at(line) + QStringLiteral("未知的变量“%1”").arg(n.name);
            else if (n.name.compare(VarLine, Qt::CaseInsensitive) == 0 && (band != ReportBandType::Detail || n.insideSum))
                out << at(line) + QStringLiteral("变量 Line 只能用在明细带区");
            break;
        case ReportNameRef::Kind::MasterField:
            if (!scope.hasMasterField(n.name))
                out << at(line) + QStringLiteral("主表中没有字段“%1”").arg(n.name);
            break;
        case ReportNameRef::Kind::DetailField:
            if (!scope.hasDetailField(n.name))
                out << at(line) + QStringLiteral("从表中没有字段“%1”").arg(n.name);
            else if (band != ReportBandType::Detail && !n.insideSum)
                out << at(line) + QStringLiteral("从表字段“%1”只能用在明细带区或 SUM() 中").arg(n.name);
            break;
        }
    }
    return out;
}

// The detail band's rows expression is checked as if it stood in the page header, so Line and bare
// detail fields are refused there. Only expressions that parse are name-checked; image files are
// checked for existence and then for being readable as an image.
QStringList checkWith(const ReportTemplate &tpl, const Scope &scope, const ReportOptions &options)
{
    QStringList out = TemplateFormat::validate(tpl);
    for (const ReportBand &b : tpl.bands) {
        if (b.type == ReportBandType::Detail && !b.rows.trimmed().isEmpty()) {
            QString error;
            const ReportExpression rows = ReportExpression::parse(b.rows, &error);
            if (rows.isValid())
                out += checkNames(rows.names(), ReportBandType::PageHeader, scope, b.sourceLine);
        }
        for (const ReportObject &o : b.objects) {
            if (o.type == ReportObjectType::Text) {
                QString error;
                const ReportText text = ReportText::parse(o.value, &error);
                if (error.isEmpty())
                    out += checkNames(text.names(), b.type, scope, o.sourceLine);
            } else if (o.type == ReportObjectType::Image && !o.imageFile.isEmpty()) {
                const QString path = imagePath(o, options);
                if (!QFileInfo::exists(path))
                    out << at(o.sourceLine) + QStringLiteral("图片文件“%1”不存在").arg(path);
                else if (QImage(path).isNull())
                    out << at(o.sourceLine) + QStringLiteral("图片文件“%1”无法识别").arg(path);
            }
        }
    }
    // Collapses identical messages, such as one unknown variable used twice by the same object.
    out.removeDuplicates();
    return out;
}

// ---------------------------------------------------------------------------------------------

/** Fonts and text measured at the reference resolution, independent of the output device. */
class Measure
{
public:
    // Families are the object's, else the template's, then the default family as fallback; the
    // duplicate is dropped when they coincide. A size of 0 or less defers to the template's size,
    // and hinting is off so metrics do not depend on device hinting.
    QFont font(const ReportTemplate &tpl, const ReportObject &o) const
    {
        QFont f;
        const QString family = !o.family.isEmpty() ? o.family : tpl.family;
        QStringList families;
        if (!family.isEmpty())
            families << family;
        families << ReportFonts::DefaultFamily;
        families.removeDuplicates();
        f.setFamilies(families);
        f.setPointSizeF(o.fontSize > 0 ? o.fontSize : tpl.fontSize);
        f.setBold(o.bold);
        f.setItalic(o.italic);
        f.setUnderline(o.underline);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    // The font is rescaled to the reference resolution, and its line spacing divided by UnitsPerMm
    // gives millimetres.
    double lineHeight(const QFont &f) const
    {
        return QFontMetricsF(ReportResolution::font(f)).lineSpacing() / ReportResolution::UnitsPerMm;
    }

    // Text splits at line breaks first; without wrapping those paragraphs are returned even when
    // wider than the box. With wrapping each paragraph goes through QTextLayout at the given
    // width, empty paragraphs keep a blank line so they still count toward height, and trailing
    // spaces are trimmed from each piece.
    QStringList wrap(const QString &text, const QFont &f, double widthMm, bool wrap) const
    {
        const QStringList paragraphs = text.split(u'\n');
        if (!wrap)
            return paragraphs;
        const QFont ref = ReportResolution::font(f);
        QStringList lines;
        // At least one unit wide, so a box whose padding leaves no width still lays out lines
        // instead of failing.
        const double width = std::max(1.0, widthMm * ReportResolution::UnitsPerMm);
        for (const QString &p : paragraphs) {
            if (p.isEmpty()) {
                lines << QString();
                continue;
            }
            QTextLayout layout(p, ref);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                QString piece = p.mid(line.textStart(), line.textLength());
                while (piece.endsWith(u' '))
                    piece.chop(1);
                lines << piece;
            }
            layout.endLayout();
        }
        return lines;
    }
};

// Per-band data prepared once: texts, fonts and images are index-aligned with band->objects, with
// empty entries for objects of other types. band points into the template, which must outlive it.
struct CompiledBand
{
    const ReportBand *band = nullptr;
    QList<ReportText> texts;     // per object; empty for non-text objects
    QList<QFont> fonts;
    QList<QImage> images;
};

// One band placed on a page: y is millimetres from the top of the printable area; height exceeds
// the band's for stretched rows or is less for a cut row; row is -1 outside data rows, including
// padding rows; line is the Line number, 0 outside the detail band.
struct Placement
{
    const CompiledBand *band = nullptr;
    double y = 0;
    double height = 0;
    int row = -1;
    int line = 0;
};

// Runs one layout over templates and data it holds by reference; the caller's objects must outlive
// it.
class Layouter
{
public:
    Layouter(const ReportTemplate &tpl, const ReportData &data, const ReportOptions &options)
        : m_tpl(tpl), m_data(data), m_options(options), m_scope(data, options)
    {
    }

    // Refuses to lay out while any check fails, listing at most ten problems. compile, paginate
    // and render must run in this order: pagination needs the compiled bands, and rendering needs
    // the pages, their row ranges and the final page count.
    ReportDocument run()
    {
        const QStringList problems = checkWith(m_tpl, m_scope, m_options);
        if (!problems.isEmpty())
            throw SalesError(QStringLiteral("报表“%1”不能输出：%2")
                                 .arg(reportName(), problems.mid(0, 10).join(QStringLiteral("；"))));
        compile();
        paginate();
        return render();
    }

private:
    QString reportName() const { return m_tpl.name.isEmpty() ? QStringLiteral("未命名") : m_tpl.name; }

    // Adds the report name, the object's source line and the expression text to a SalesError
    // thrown by an evaluation; other exceptions pass unchanged.
    template<typename F>
    auto guarded(const ReportObject *o, const QString &source, F &&f)
    {
        try {
            return f();
        } catch (const SalesError &e) {
            throw SalesError(QStringLiteral("报表“%1”%2表达式“%3”出错：%4")
                                 .arg(reportName(), at(o ? o->sourceLine : 0), source, e.message()));
        }
    }

    // Builds one CompiledBand for each band type the template has, keyed by the type's int value;
    // absent types stay out of the map so band() returns null for them.
    void compile()
    {
        for (ReportBandType type : ReportBands::all()) {
            const ReportBand *b = m_tpl.band(type);
            if (!b)
                continue;
            CompiledBand c;
            c.band = b;
            for (const ReportObject &o : b->objects) {
                c.texts << (o.type == ReportObjectType::Text ? ReportText::parse(o.value, nullptr) : ReportText());
                c.fonts << m_measure.font(m_tpl, o);
                c.images << (o.type == ReportObjectType::Image ? loadImage(o, m_options) : QImage());
            }
            m_bands.emplace(int(type), std::move(c));
        }
    }

    const CompiledBand *band(ReportBandType type) const
    {
        const auto it = m_bands.find(int(type));
        return it == m_bands.end() ? nullptr : &it->second;
    }
    double heightOf(ReportBandType type) const
    {
        const CompiledBand *b = band(type);
        return b ? b->band->height : 0;
    }

    // 0 means no per-page limit: no detail band or an empty rows expression. The value's integer
    // part is taken by dividing units by Money::Unit, then clamped: 12.7 gives 12, a negative
    // result gives 0 (no limit), 20000 gives MaxRowsPerPage.
    int rowsPerPage()
    {
        const CompiledBand *detail = band(ReportBandType::Detail);
        if (!detail || detail->band->rows.trimmed().isEmpty())
            return 0;
        const ReportExpression e = ReportExpression::parse(detail->band->rows, nullptr);
        const ReportValue v = guarded(nullptr, detail->band->rows, [&] { return e.evaluate(m_scope, {}); });
        if (v.type != ReportValue::Type::Number)
            throw SalesError(QStringLiteral("报表“%1”明细带区的 rows“%2”不是数字").arg(reportName(), detail->band->rows));
        const std::int64_t n = v.number.units() / Money::Unit;
        return int(std::clamp<std::int64_t>(n, 0, MaxRowsPerPage));
    }

    /** Height of detail row `row`: the band's, or more where wrapped text needs it. */
    double rowHeight(int row, int line)
    {
        const CompiledBand *detail = band(ReportBandType::Detail);
        const ReportBand &b = *detail->band;
        double h = b.height;
        if (!b.stretch || row < 0)
            return h;
        m_scope.line = line;
        ReportPosition pos;
        pos.row = row;
        for (int i = 0; i < b.objects.size(); ++i) {
            const ReportObject &o = b.objects[i];
            if (o.type != ReportObjectType::Text || !o.wrap)
                continue;
            const QString text = guarded(&o, o.value, [&] { return detail->texts[i].evaluate(m_scope, pos); });
            const QStringList lines = m_measure.wrap(text, detail->fonts[i], o.rect.width() - 2 * o.padding, true);
            const double needed = lines.size() * m_measure.lineHeight(detail->fonts[i]) + 2 * o.padding;
            h = std::max(h, b.height + needed - o.rect.height());
        }
        return h;
    }

    // A band missing from the template adds nothing and leaves y unchanged; a negative height
    // means the band's own height.
    void place(QList<Placement> &page, ReportBandType type, double &y, int row = -1, int line = 0, double height = -1)
    {
        const CompiledBand *b = band(type);
        if (!b)
            return;
        const double h = height >= 0 ? height : b->band->height;
        page.append({b, y, h, row, line});
        y += h;
    }

    // Builds m_pages page by page: page header, then title and master on the first page (later
    // ones only if they repeat), column header, as many detail rows as fit above the page total
    // and footer, then the page total. Total and Summary go on the last page with rows when they
    // fit there, otherwise on an extra page without column headings. The footer is always placed
    // at the bottom, however full the page is.
    void paginate()
    {
        const double area = m_tpl.printableRect().height();
        const double bottom = area - heightOf(ReportBandType::PageFooter);
        const double pageTotal = heightOf(ReportBandType::PageTotal);
        const double closing = heightOf(ReportBandType::Total) + heightOf(ReportBandType::Summary);
        const CompiledBand *title = band(ReportBandType::Title);
        const CompiledBand *master = band(ReportBandType::Master);
        const CompiledBand *detail = band(ReportBandType::Detail);
        // Without a detail band the data's rows are ignored and only the other bands are placed.
        const int n = detail ? int(m_data.detail.size()) : 0;
        const int perPage = rowsPerPage();
        // Height of a blank padding row, and the least height a cut row keeps.
        const double padHeight = detail ? detail->band->height : 0;

        int next = 0;   // next detail row
        int line = 0;
        bool first = true;
        for (;;) {
            QList<Placement> page;
            const int pageBegin = next;
            double y = 0;
            place(page, ReportBandType::PageHeader, y);
            if (first || (title && title->band->repeat))
                place(page, ReportBandType::Title, y);
            if (first || (master && master->band->repeat))
                place(page, ReportBandType::Master, y);
            bool done = false;
            // Reached only after the first page, when every row is placed and the totals did not
            // fit the previous page.
            if (!first && next >= n) {
                // Only the totals were left over: a page without column headings.
                place(page, ReportBandType::Total, y);
                place(page, ReportBandType::Summary, y);
                done = true;
            } else {
                place(page, ReportBandType::ColumnHeader, y);
                int count = 0;
                // The first row on each page is placed even when it does not fit, so every page
                // makes progress and the loop ends. Example: bottom 250, y 40, page total 10, row
                // 300 high: count is 0, so it is placed with height min(300, max(200, padHeight)),
                // 200 unless padHeight is larger.
                while (next < n) {
                    if (perPage > 0 && count >= perPage)
                        break;
                    const double room = bottom - y - pageTotal;
                    double h = rowHeight(next, line + 1);
                    if (count > 0 && y + h + pageTotal > bottom + Eps)
                        break;
                    h = std::min(h, std::max(room, padHeight));   // a row higher than a page is cut
                    place(page, ReportBandType::Detail, y, next, ++line, h);
                    ++next;
                    ++count;
                }
                // All rows placed. closesHere asks whether the page total, Total and Summary all
                // fit. With a rows-per-page limit the page is filled with blank rows (row -1) up
                // to the limit, keeping room for Total and Summary only when they close here; Line
                // keeps counting through them.
                if (next >= n) {
                    const bool closesHere = y + pageTotal + closing <= bottom + Eps;
                    const double reserve = closesHere ? closing : 0;
                    while (perPage > 0 && count < perPage && y + padHeight + pageTotal + reserve <= bottom + Eps) {
                        place(page, ReportBandType::Detail, y, -1, ++line);
                        ++count;
                    }
                    place(page, ReportBandType::PageTotal, y);
                    if (closesHere) {
                        place(page, ReportBandType::Total, y);
                        place(page, ReportBandType::Summary, y);
                        done = true;
                    }
                } else {
                    place(page, ReportBandType::PageTotal, y);
                }
            }
            // A separate y, so the footer sits at bottom regardless of how far the content
            // reached.
            double footerY = bottom;
            place(page, ReportBandType::PageFooter, footerY);
            m_pages << page;
            // Half-open range [begin, end) of data rows on this page, used by page-scoped sums.
            m_pageRows << qMakePair(pageBegin, next);
            first = false;
            if (done)
                break;
        }
    }

    // Pages is set before any page renders, so every page can show the total. Bands whose type
    // sums per page get this page's row range; the rest sum over all rows. Example: on a page
    // holding rows 30 to 59, page-scoped sums run from 30 to 60, others from 0 to rowCount.
    ReportDocument render()
    {
        ReportDocument doc;
        doc.title = m_tpl.name;
        doc.pageSize = m_tpl.pageSize();
        m_scope.pages = int(m_pages.size());
        const QPointF origin(m_tpl.margins.left() + m_tpl.offset.x(), m_tpl.margins.top() + m_tpl.offset.y());
        const int rowCount = int(m_data.detail.size());
        for (int p = 0; p < m_pages.size(); ++p) {
            m_scope.page = p + 1;
            ReportPage page;
            for (const Placement &pl : std::as_const(m_pages[p])) {
                ReportPosition pos;
                pos.row = pl.row;
                const bool pageScope = ReportBands::sumsPage(pl.band->band->type);
                pos.sumBegin = pageScope ? m_pageRows[p].first : 0;
                pos.sumEnd = pageScope ? m_pageRows[p].second : rowCount;
                m_scope.line = pl.line;
                renderBand(page, *pl.band, pl, origin + QPointF(0, pl.y), pos);
            }
            doc.pages << page;
        }
        return doc;
    }

    // extra is how much the placement differs from the band's height. Objects reaching the band's
    // bottom edge (within Eps) grow by it, or shrink for a cut row but never below 0.1 mm; line
    // endpoints on that edge move with it. Example: band 8, placement 16, rect at 2 to 8 becomes 2
    // to 16.
    void renderBand(ReportPage &page, const CompiledBand &c, const Placement &pl, QPointF origin,
                    const ReportPosition &pos)
    {
        const ReportBand &b = *c.band;
        const double extra = pl.height - b.height;
        const auto grow = [&](QRectF r) {
            if (extra != 0 && r.bottom() >= b.height - Eps)
                r.setHeight(std::max(0.1, r.height() + extra));
            return r.translated(origin);
        };
        const auto movePoint = [&](QPointF pt) {
            if (extra != 0 && pt.y() >= b.height - Eps)
                pt.ry() += extra;
            return pt + origin;
        };
        for (int i = 0; i < b.objects.size(); ++i) {
            const ReportObject &o = b.objects[i];
            ReportItem item;
            item.type = o.type;
            item.band = b.type;
            item.row = pl.row;
            item.line = pl.line;
            item.color = o.color;
            item.fill = o.fill;
            item.lineWidth = o.lineWidth;
            item.lineStyle = o.lineStyle;
            switch (o.type) {
            case ReportObjectType::Text: {
                item.rect = grow(o.rect);
                item.text = guarded(&o, o.value, [&] { return c.texts[i].evaluate(m_scope, pos); });
                item.font = c.fonts[i];
                item.padding = o.padding;
                item.hAlign = o.hAlign;
                item.borders = o.borders;
                // Text is wrapped against the grown rect, so stretched rows reuse the measurement
                // rowHeight made.
                item.lines = m_measure.wrap(item.text, item.font, item.rect.width() - 2 * o.padding, o.wrap);
                item.lineHeight = m_measure.lineHeight(item.font);
                const double avail = item.rect.height() - 2 * o.padding;
                const double used = item.lines.size() * item.lineHeight;
                // vAlign 0 keeps text at the top, 1 centres it, any other value bottom-aligns it;
                // overflowing text starts at the top. Example: 10 mm available, 4 mm used, vAlign
                // 1: shift 3.
                double shift = 0;
                if (used < avail)
                    shift = o.vAlign == 0 ? 0 : (o.vAlign == 1 ? (avail - used) / 2 : avail - used);
                item.textTop = item.rect.top() + o.padding + shift;
                break;
            }
            case ReportObjectType::Line:
                item.from = movePoint(o.from);
                item.to = movePoint(o.to);
                break;
            case ReportObjectType::Rect:
                item.rect = grow(o.rect);
                break;
            case ReportObjectType::Image:
                item.rect = grow(o.rect);
                item.image = c.images[i];
                item.keepAspect = o.keepAspect;
                break;
            }
            page.items << item;
        }
    }

    // The template, data and options are held by reference only.
    const ReportTemplate &m_tpl;
    const ReportData &m_data;
    const ReportOptions &m_options;
    Scope m_scope;
    Measure m_measure;
    std::map<int, CompiledBand> m_bands;   // stable addresses: placements point into it
    // One placement list per page, index-aligned with m_pageRows.
    QList<QList<Placement>> m_pages;
    QList<QPair<int, int>> m_pageRows;
};

} // namespace

// Built once on first call and shared by every later call.
const QStringList &engineVariables()
{
    static const QStringList names = {VarPage, VarPages, VarLine, VarRecordCount, VarPrintDate};
    return names;
}

// A fresh Scope, so page, pages and line are all 0 while checking.
QStringList check(const ReportTemplate &tpl, const ReportData &data, const ReportOptions &options)
{
    const Scope scope(data, options);
    return checkWith(tpl, scope, options);
}

ReportDocument layout(const ReportTemplate &tpl, const ReportData &data, const ReportOptions &options)
{
    // Text is measured with real fonts, which only a GUI application provides.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw SalesError(QStringLiteral("报表排版需要字体：程序须以 QGuiApplication 运行。"));
    // A local Layouter, so an exception from any stage leaves nothing partly built behind.
    Layouter l(tpl, data, options);
    return l.run();
}

}


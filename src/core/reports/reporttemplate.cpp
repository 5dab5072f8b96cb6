/*
 * Implements the band keyword table, value equality for template parts, page geometry and the
 * named paper table declared with ReportTemplate. Keywords round-trip through fromKeyword, which
 * scans all() and matches case-insensitively against keyword(). Equality compares every stored
 * field except sourceLine, so templates read from differently laid-out files compare equal when
 * their content matches. Page geometry comes from paperSize, landscape and margins alone; the
 * offset is not applied here.
 */
#include "reporttemplate.h"

#include <QHash>

namespace ReportBands {

// A function-local static built on the first call; the list follows the enum and the page order of
// bands.
const QList<ReportBandType> &all()
{
    static const QList<ReportBandType> types = {
        ReportBandType::PageHeader, ReportBandType::Title,     ReportBandType::Master,
        ReportBandType::ColumnHeader, ReportBandType::Detail,  ReportBandType::PageTotal,
        ReportBandType::Total,      ReportBandType::Summary,   ReportBandType::PageFooter,
    };
    return types;
}

// Every enumerator has a case; the empty return after the switch is reached only by a value
// outside the enum, such as one cast from an int.
QString keyword(ReportBandType type)
{
    switch (type) {
    case ReportBandType::PageHeader: return QStringLiteral("pageheader");
    case ReportBandType::Title: return QStringLiteral("title");
    case ReportBandType::Master: return QStringLiteral("master");
    case ReportBandType::ColumnHeader: return QStringLiteral("columnheader");
    case ReportBandType::Detail: return QStringLiteral("detail");
    case ReportBandType::PageTotal: return QStringLiteral("pagetotal");
    case ReportBandType::Total: return QStringLiteral("total");
    case ReportBandType::Summary: return QStringLiteral("summary");
    case ReportBandType::PageFooter: return QStringLiteral("pagefooter");
    }
    return {};
}

// Case-insensitive: "PageHeader" and "PAGEHEADER" both give ReportBandType::PageHeader; an unknown
// keyword gives nullopt.
std::optional<ReportBandType> fromKeyword(const QString &kw)
{
    for (ReportBandType t : all())
        if (keyword(t).compare(kw, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

// The four page-scoped bands; Title, Master, Detail, Total and Summary sum over all rows.
bool sumsPage(ReportBandType type)
{
    return type == ReportBandType::PageHeader || type == ReportBandType::ColumnHeader
        || type == ReportBandType::PageTotal || type == ReportBandType::PageFooter;
}

}

// sourceLine is not compared, so the same object read from another line of a file still compares
// equal.
bool ReportObject::operator==(const ReportObject &o) const
{
    return type == o.type && rect == o.rect && from == o.from && to == o.to && value == o.value
        && family == o.family && fontSize == o.fontSize && bold == o.bold && italic == o.italic
        && underline == o.underline && hAlign == o.hAlign && vAlign == o.vAlign && wrap == o.wrap
        && borders == o.borders && padding == o.padding && color == o.color && lineWidth == o.lineWidth
        && lineStyle == o.lineStyle && fill == o.fill && imageFile == o.imageFile && imageData == o.imageData
        && keepAspect == o.keepAspect;
}

// objects is compared as a list, so the same objects in a different order make two bands unequal;
// sourceLine is again ignored.
bool ReportBand::operator==(const ReportBand &o) const
{
    return type == o.type && height == o.height && repeat == o.repeat && rows == o.rows && stretch == o.stretch
        && objects == o.objects;
}

// paper and paperSize are compared separately, so "A4" with 210 x 297 differs from an empty paper
// name with the same size.
bool ReportTemplate::operator==(const ReportTemplate &o) const
{
    return format == o.format && name == o.name && description == o.description && paper == o.paper
        && paperSize == o.paperSize && landscape == o.landscape && margins == o.margins && offset == o.offset
        && family == o.family && fontSize == o.fontSize && bands == o.bands;
}

// Landscape swaps the sides: A4 210 x 297 becomes 297 x 210.
QSizeF ReportTemplate::pageSize() const
{
    return landscape ? paperSize.transposed() : paperSize;
}

// A4 portrait with 10 mm margins all round gives (10, 10, 190, 277). Margins wider than the page
// give a negative width or height; nothing here clamps it.
QRectF ReportTemplate::printableRect() const
{
    const QSizeF page = pageSize();
    return QRectF(margins.left(), margins.top(), page.width() - margins.left() - margins.right(),
                  page.height() - margins.top() - margins.bottom());
}

// Returns the first band of that type. The pointer points into bands and stays usable only while
// that list is not modified.
const ReportBand *ReportTemplate::band(ReportBandType type) const
{
    for (const ReportBand &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

// Non-const twin of the lookup above, the same linear scan; nullptr when the template has no band
// of that type.
ReportBand *ReportTemplate::band(ReportBandType type)
{
    for (ReportBand &b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

namespace ReportPapers {

namespace {
// One row of the paper table: portrait width and height in millimetres.
struct Paper
{
    const char *name;
    double width;
    double height;
};
// Portrait sizes, in the order names() lists them.
constexpr Paper kPapers[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"A6", 105, 148},
    {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};
}

// Case-insensitive: "a4" gives 210 x 297. An unknown name returns a default QSizeF, which is
// invalid (-1 x -1).
QSizeF sizeOf(const QString &name)
{
    for (const Paper &p : kPapers)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return QSizeF(p.width, p.height);
    return {};
}

// Spelled as in the table, e.g. "Letter", in table order.
QStringList names()
{
    QStringList out;
    for (const Paper &p : kPapers)
        out << QString::fromLatin1(p.name);
    return out;
}

}

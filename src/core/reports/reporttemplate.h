#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

/**
 * A report template: page setup and bands of positioned objects, all lengths
 * in millimetres. Read and written by TemplateFormat; laid out by ReportEngine.
 */

/** The bands in the order they stand on a page. */
enum class ReportBandType {
    PageHeader,    ///< top of every page
    Title,         ///< first page (every page with `repeat`)
    Master,        ///< the "主表" record: first page (every page with `repeat`)
    ColumnHeader,  ///< column headings above the detail rows, on every page
    Detail,        ///< once per "从表" row, padded to `rows`
    PageTotal,     ///< below the detail rows of every page; SUM covers that page
    Total,         ///< after the last detail row; SUM covers all rows
    Summary,       ///< after the total, last page
    PageFooter,    ///< bottom of every page
};

namespace ReportBands {
/** Every band type in page order. */
const QList<ReportBandType> &all();
/** The keyword in template files: "pageheader", "title", ... */
QString keyword(ReportBandType type);
std::optional<ReportBandType> fromKeyword(const QString &keyword);
/** True where SUM() covers the rows of the current page rather than all rows. */
bool sumsPage(ReportBandType type);
}

enum class ReportObjectType { Text, Line, Rect, Image };
enum class ReportLineStyle { Solid, Dash, Dot };

/** Border sides of a text object. */
namespace ReportBorder {
enum : int { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
}

struct ReportObject
{
    ReportObjectType type = ReportObjectType::Text;
    QRectF rect;                ///< band-relative; text, rect and image
    QPointF from, to;           ///< band-relative; line

    QString value;              ///< text with [expressions]
    QString family;             ///< empty: the template's family
    double fontSize = 0;        ///< points; 0: the template's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int hAlign = 0;             ///< 0 left, 1 centre, 2 right
    int vAlign = 1;             ///< 0 top, 1 middle, 2 bottom
    bool wrap = false;
    int borders = ReportBorder::None;
    double padding = 0.5;
    QString color;              ///< "#rrggbb": text, line or rect border colour; empty for black

    double lineWidth = 0.2;     ///< borders of text, lines, rect outlines
    ReportLineStyle lineStyle = ReportLineStyle::Solid;
    QString fill;               ///< rect fill "#rrggbb"; empty for none

    QString imageFile;          ///< relative to the Reports folder, or absolute
    QByteArray imageData;       ///< embedded picture (PNG, JPEG...), as decoded bytes
    bool keepAspect = true;

    int sourceLine = 0;         ///< where the reader found it; not part of the value

    bool operator==(const ReportObject &o) const;
};

struct ReportBand
{
    ReportBandType type = ReportBandType::Detail;
    double height = 0;
    bool repeat = false;        ///< title and master: print on every page
    QString rows;               ///< detail: expression for the rows per page, padded with empty rows
    bool stretch = false;       ///< detail: rows grow to fit wrapped text; objects reaching the bottom grow along
    QList<ReportObject> objects;
    int sourceLine = 0;

    bool operator==(const ReportBand &o) const;
};

struct ReportTemplate
{
    static constexpr int CurrentFormat = 1;

    int format = CurrentFormat;
    QString name;
    QString description;
    QString paper;              ///< a named size ("A4") or empty for `paperSize` as given
    QSizeF paperSize;           ///< millimetres, width x height before orientation
    bool landscape = false;
    QMarginsF margins;          ///< left, top, right, bottom
    QPointF offset;             ///< shift of everything printed, for pre-printed stationery
    QString family;             ///< empty: the program's CJK font
    double fontSize = 10;
    QList<ReportBand> bands;    ///< at most one of each type, in page order

    /** The sheet as printed, after orientation. */
    QSizeF pageSize() const;
    /** The area inside the margins, in page coordinates (without the offset). */
    QRectF printableRect() const;
    const ReportBand *band(ReportBandType type) const;
    ReportBand *band(ReportBandType type);

    bool operator==(const ReportTemplate &o) const;
};

namespace ReportPapers {
/** Named sheet sizes in portrait, millimetres; invalid size for an unknown name. */
QSizeF sizeOf(const QString &name);
/** The names known to sizeOf, in their usual spelling. */
QStringList names();
}

namespace ReportFonts {
/** The CJK family the program installs; the fallback behind every template font. */
inline const QString DefaultFamily = QStringLiteral("WenQuanYi Micro Hei");
}

#pragma once

#include "reporttemplate.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QStringList>

/**
 * A laid-out report: pages of items in page millimetres with their texts
 * evaluated and wrapped. The same document is painted on PDF, images and
 * printers, so line breaks and page breaks never depend on the device.
 */
struct ReportItem
{
    ReportObjectType type = ReportObjectType::Text;
    ReportBandType band = ReportBandType::Detail;
    int row = -1;               ///< detail band: the "从表" row, -1 for padding rows
    int line = 0;               ///< detail band: the printed line number (`Line`)

    QRectF rect;                ///< page millimetres, offset applied
    QPointF from, to;           ///< line

    QString text;               ///< the evaluated text
    QStringList lines;          ///< the text as wrapped
    QFont font;                 ///< point size; families end in the CJK fallback
    double lineHeight = 0;      ///< millimetres between baselines
    double textTop = 0;         ///< millimetres: top of the first line
    int hAlign = 0;
    double padding = 0;
    int borders = 0;
    double lineWidth = 0.2;
    ReportLineStyle lineStyle = ReportLineStyle::Solid;
    QString color;
    QString fill;
    QImage image;
    bool keepAspect = true;
};

struct ReportPage
{
    QList<ReportItem> items;

    /** Texts of the items from one band, in drawing order. */
    QStringList texts(ReportBandType band) const;
    /** Number of detail rows drawn on the page, padding included. */
    int detailRows() const;
};

/**
 * Text is measured and drawn at one resolution whatever the device: fonts get
 * a pixel size in units of 1/1200 inch and the painter scales to the device.
 */
namespace ReportResolution {
constexpr int Dpi = 1200;
constexpr double UnitsPerMm = Dpi / 25.4;
/** `pointFont` with its point size turned into a pixel size at Dpi. */
QFont font(const QFont &pointFont);
}

struct ReportDocument
{
    QString title;
    QSizeF pageSize;            ///< millimetres
    QList<ReportPage> pages;
};

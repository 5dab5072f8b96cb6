/*
 * Converts report fonts to the fixed layout resolution and reads laid-out page items back by band.
 */
#include "reportdocument.h"

#include <cmath>

namespace ReportResolution {

QFont font(const QFont &pointFont)
{
    QFont f = pointFont;
    // Points are 1/72 inch, so a 9 pt font gets 150 pixels at 1200 dpi, with a floor of 1.
    f.setPixelSize(std::max(1, int(std::lround(pointFont.pointSizeF() * Dpi / 72.0))));
    return f;
}

}

QStringList ReportPage::texts(ReportBandType band) const
{
    QStringList out;
    for (const ReportItem &i : items)
        if (i.band == band && i.type == ReportObjectType::Text)
            out << i.text;
    return out;
}

int ReportPage::detailRows() const
{
    QList<int> lines;
    for (const ReportItem &i : items)
        if (i.band == ReportBandType::Detail && !lines.contains(i.line))
            lines << i.line;
    return int(lines.size());
}

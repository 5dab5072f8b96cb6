/*
 * Renders laid-out report pages onto any QPainter, and from there onto paged devices, PDF files
 * and one image file per page. Item geometry is kept in millimetres and drawn in internal units:
 * every coordinate is multiplied by UnitsPerMm, and paintPage scales the painter by
 * dots-per-millimetre divided by that same factor, so items keep their physical size on screen,
 * printer or image. paintDocument sets up a zero-margin full-page layout and paints each page in
 * turn. writePdf and writeImages wrap it and pageImage with file handling, and they throw
 * SalesError when the device or a file fails.
 */
#include "reportpainter.h"

#include "app/error.h"
#include "app/vendor.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

namespace ReportPainter {

namespace {

// Factor from millimetres to internal drawing units, used both to map item geometry and to undo it
// in the painter scale.
constexpr double K = ReportResolution::UnitsPerMm;

QRectF toUnits(const QRectF &mm)
{
    return QRectF(mm.x() * K, mm.y() * K, mm.width() * K, mm.height() * K);
}

QPointF toUnits(const QPointF &mm)
{
    return mm * K;
}

QColor colorOf(const QString &name)
{
    return name.isEmpty() ? QColor(Qt::black) : QColor(name);
}

QPen penFor(const ReportItem &item)
{
    QPen pen(colorOf(item.color));
    // The line width is given in millimetres, so it is converted like the geometry and scales with
    // the painter.
    pen.setWidthF(item.lineWidth * K);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (item.lineStyle) {
    case ReportLineStyle::Solid: pen.setStyle(Qt::SolidLine); break;
    case ReportLineStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case ReportLineStyle::Dot: pen.setStyle(Qt::DotLine); break;
    }
    return pen;
}

void drawText(QPainter &p, const ReportItem &item)
{
    const QRectF r = toUnits(item.rect);
    if (!item.fill.isEmpty())
        p.fillRect(r, QColor(item.fill));
    // No text is drawn when there are no lines or only one empty line, but the fill and the
    // borders still are.
    if (!item.lines.isEmpty() && !(item.lines.size() == 1 && item.lines.first().isEmpty())) {
        const QFont font = ReportResolution::font(item.font);
        const QFontMetricsF fm(font);
        p.save();
        // Clipping keeps overflowing text inside the box; save/restore then drops the clip, font
        // and pen before the borders are drawn.
        p.setClipRect(r, Qt::IntersectClip);
        p.setFont(font);
        p.setPen(colorOf(item.color));
        const double left = r.left() + item.padding * K;
        const double width = r.width() - 2 * item.padding * K;
        for (int i = 0; i < item.lines.size(); ++i) {
            const QString &line = item.lines[i];
            if (line.isEmpty())
                continue;
            const double top = (item.textTop + i * item.lineHeight) * K;
            if (top > r.bottom())
                break;
            double x = left;
            // hAlign 0 is left, 1 is centred, and anything else is right. For example, with width
            // 100 and advance 40, centring gives left+30 and right alignment gives left+60.
            if (item.hAlign != 0) {
                const double advance = fm.horizontalAdvance(line);
                x = item.hAlign == 1 ? left + (width - advance) / 2 : left + width - advance;
            }
            // drawText places text on its baseline, so the ascent is added to the line's top.
            p.drawText(QPointF(x, top + fm.ascent()), line);
        }
        p.restore();
    }
    if (item.borders != 0) {
        p.setPen(penFor(item));
        // A full border is one rectangle; any other mix of flags draws each chosen edge on its
        // own.
        if (item.borders == ReportBorder::All) {
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        } else {
            if (item.borders & ReportBorder::Left)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (item.borders & ReportBorder::Top)
                p.drawLine(r.topLeft(), r.topRight());
            if (item.borders & ReportBorder::Right)
                p.drawLine(r.topRight(), r.bottomRight());
            if (item.borders & ReportBorder::Bottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
}

void drawImage(QPainter &p, const ReportItem &item)
{
    if (item.image.isNull())
        return;
    QRectF target = toUnits(item.rect);
    if (item.keepAspect) {
        // The image is scaled to the largest size that fits and is then centred. For example, a
        // 200×100 image in a 50×50 box becomes 50×25, offset by 12.5 from the top.
        const QSizeF fitted = QSizeF(item.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    p.drawImage(target, item.image);
}

} // namespace

void paintPage(QPainter &painter, const ReportPage &page, double dotsPerMmX, double dotsPerMmY)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // After this scale, coordinates in internal units map to device dots, for example dotsPerMm/K
    // dots per unit.
    painter.scale(dotsPerMmX / K, dotsPerMmY / K);
    for (const ReportItem &item : page.items) {
        switch (item.type) {
        case ReportObjectType::Text:
            drawText(painter, item);
            break;
        case ReportObjectType::Line:
            painter.setPen(penFor(item));
            painter.drawLine(toUnits(item.from), toUnits(item.to));
            break;
        case ReportObjectType::Rect:
            painter.setPen(penFor(item));
            painter.setBrush(item.fill.isEmpty() ? QBrush(Qt::NoBrush) : QBrush(QColor(item.fill)));
            painter.drawRect(toUnits(item.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        case ReportObjectType::Image:
            drawImage(painter, item);
            break;
        }
    }
    painter.restore();
}

void paintPage(QPainter &painter, const ReportPage &page)
{
    const QPaintDevice *device = painter.device();
    // Logical dots per inch divided by 25.4 gives dots per millimetre.
    paintPage(painter, page, device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4);
}

QImage pageImage(const ReportDocument &doc, int page, int dpi)
{
    // Pixel size comes from the page size in millimetres. For example, 210 mm at 96 dpi is 793.7,
    // which rounds to 794 pixels.
    const QSize size(int(std::lround(doc.pageSize.width() / 25.4 * dpi)),
                     int(std::lround(doc.pageSize.height() / 25.4 * dpi)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The resolution is stored in dots per metre. For example, 96 dpi gives 96/0.0254 ≈ 3779.5,
    // which rounds to 3780.
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A page index out of range yields a blank white image of page size.
    if (page >= 0 && page < doc.pages.size()) {
        QPainter p(&image);
        paintPage(p, doc.pages[page], dpi / 25.4, dpi / 25.4);
    }
    return image;
}

void paintDocument(QPagedPaintDevice &device, const ReportDocument &doc)
{
    const QSizeF size = doc.pageSize;
    // QPageSize is given portrait dimensions plus a landscape orientation. For example, a 297×210
    // page becomes size 210×297, landscape.
    const bool landscape = size.width() > size.height();
    const QPageSize pageSize(landscape ? size.transposed() : size, QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
    QPageLayout layout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    // Full-page mode places the painter origin at the paper edge, matching the zero margins the
    // report coordinates assume.
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);
    QPainter p;
    if (!p.begin(&device))
        throw SalesError(QStringLiteral("无法在输出设备上绘制报表。"));
    for (int i = 0; i < doc.pages.size(); ++i) {
        // begin() already opened the first page, so a new page is requested only between pages.
        if (i > 0 && !device.newPage())
            throw SalesError(QStringLiteral("无法在输出设备上开始新的一页。"));
        paintPage(p, doc.pages[i]);
    }
    p.end();
}

void writePdf(const ReportDocument &doc, QIODevice *device)
{
    QPdfWriter writer(device);
    writer.setResolution(ReportResolution::Dpi);
    writer.setTitle(doc.title);
    writer.setCreator(Vendor::ProductTitle);
    paintDocument(writer, doc);
}

void writePdf(const ReportDocument &doc, const QString &path)
{
    // QSaveFile replaces the target only on commit, so a failed export leaves any existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SalesError(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
    writePdf(doc, &file);
    if (!file.commit())
        throw SalesError(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
}

QString imagePath(const QString &path, int page)
{
    // Page 0 keeps the given name, and later pages get "-N" before the suffix. For example,
    // "out.png" with index 1 becomes "out-2.png", and "out" becomes "out-2".
    if (page == 0)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral("-%1").arg(page + 1) + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

QStringList writeImages(const ReportDocument &doc, const QString &path, int dpi)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList formats = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("bmp")};
    if (!formats.contains(suffix))
        throw SalesError(QStringLiteral("图片文件名“%1”应以 .png、.jpg、.jpeg 或 .bmp 结尾。").arg(path));
    // Arguments are checked before any file is written.
    if (dpi < 10 || dpi > 1200)
        throw SalesError(QStringLiteral("图片分辨率应在 10 ~ 1200 dpi 之间。"));
    QStringList written;
    for (int i = 0; i < doc.pages.size(); ++i) {
        const QString file = imagePath(path, i);
        QSaveFile out(file);
        bool ok = out.open(QIODevice::WriteOnly);
        if (ok) {
            QImageWriter writer(&out, suffix.toLatin1());
            // Only JPEG output takes a quality setting; PNG and BMP skip it.
            if (suffix != QLatin1String("png") && suffix != QLatin1String("bmp"))
                writer.setQuality(92);
            ok = writer.write(pageImage(doc, i, dpi)) && out.commit();
        }
        // On any failure the pages already written are removed, so no partial set remains, and
        // then the error for the failing file is thrown.
        if (!ok) {
            for (const QString &w : std::as_const(written))
                QFile::remove(w);
            throw SalesError(QStringLiteral("无法写入图片文件“%1”：%2").arg(file, out.errorString()));
        }
        written << file;
    }
    return written;
}

}

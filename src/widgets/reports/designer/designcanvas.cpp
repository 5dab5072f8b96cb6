/*
 * Draws a report template to scale and turns mouse, key and drop input into edits of the shared
 * DesignDocument. The document keeps all geometry in millimetres. The canvas converts it to pixels
 * through origin(), m_zoom and the stacked band tops from bandTops(), and rebuilds those positions
 * from the current template for every paint and hit test. A left press copies the template into
 * m_before and picks a mode; each move rebuilds an edited copy from that copy and shows it with
 * setLive, and the release commits one undo step. Document changes resize and repaint the widget,
 * while selection changes only repaint it.
 */
#include "designcanvas.h"

#include "designnames.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr double Gutter = 72;    // pixels left of the page for band names
// Pixel margin around the page on the other sides as well; origin() is (Gutter + Pad, Pad).
constexpr double Pad = 12;
// Side in pixels of the square grab handles, which are centred on the points they stand for.
constexpr double HandleSize = 7;
// Smallest band height, and smallest object width or height, that a drag may leave.
constexpr double MinSize = 0.5;  // millimetres

// Snaps drag offsets to 0.1 mm, e.g. 12.34 becomes 12.3, so objects land on tenth-millimetre
// positions.
double roundTenth(double mm)
{
    return std::round(mm * 10.0) / 10.0;
}

// Solid, and any style not listed, falls through to a solid line.
Qt::PenStyle penStyle(ReportLineStyle style)
{
    switch (style) {
    case ReportLineStyle::Dash: return Qt::DashLine;
    case ReportLineStyle::Dot: return Qt::DotLine;
    case ReportLineStyle::Solid: break;
    }
    return Qt::SolidLine;
}

// An empty or unparsable colour name gives the fallback; for example, an object with no colour is
// inked in black.
QColor colorOf(const QString &name, const QColor &fallback)
{
    const QColor c(name);
    return name.isEmpty() || !c.isValid() ? fallback : c;
}

// Projects p onto the line through a and b and clamps the parameter to 0..1, so points beyond an
// end measure to that end. A zero-length segment measures to a. Example: a=(0,0), b=(10,0),
// p=(15,3) gives t=1.5, clamped to 1, so the distance is from (10,0), about 5.83.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * d).length();
}

}

DesignCanvas::DesignCanvas(DesignDocument *doc, const QString &folder, QWidget *parent)
    : QWidget(parent), m_doc(doc), m_folder(folder)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    // Any document change can alter band heights and so the canvas size, hence the full resize
    // rather than just a repaint.
    connect(m_doc, &DesignDocument::changed, this, &DesignCanvas::sizeChanged);
    // A selection change leaves the geometry alone, so a repaint is enough.
    connect(m_doc, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    // Gives the widget its size before the first paint.
    sizeChanged();
}

QString DesignCanvas::fieldMimeType()
{
    // Drag payloads carry the field expression as UTF-8 bytes under this type; drags without it
    // are refused.
    return QStringLiteral("application/x-salesledger-report-field");
}

void DesignCanvas::setZoom(double pixelsPerMm)
{
    // Zoom is kept between 1 and 12 pixels per millimetre, and the widget is resized to match.
    m_zoom = std::clamp(pixelsPerMm, 1.0, 12.0);
    sizeChanged();
}

// The canvas sets its own size from sizeHint, because the scroll area in the designer does not
// resize it.
void DesignCanvas::sizeChanged()
{
    resize(sizeHint());
    updateGeometry();
    update();
}

// The height is the larger of the page height and the last band's bottom plus the bottom margin,
// so bands that overrun the page stay visible. The extra pixel keeps the far page edge inside the
// widget. Example: a page 210 mm wide at zoom 4 gives a width of 72 + 24 + 840 + 1 = 937 px.
QSize DesignCanvas::sizeHint() const
{
    const ReportTemplate &t = m_doc->tpl();
    const QList<double> tops = bandTops();
    double bottom = t.margins.top();
    if (!t.bands.isEmpty())
        bottom = tops.last() + t.bands.last().height;
    const double height = std::max(t.pageSize().height(), bottom + t.margins.bottom());
    return QSize(int(Gutter + 2 * Pad + t.pageSize().width() * m_zoom + 1), int(2 * Pad + height * m_zoom + 1));
}

// Bands sit edge to edge from the top margin. With a top margin of 10 and band heights of 20 and
// 30, the tops are 10 and 30.
QList<double> DesignCanvas::bandTops() const
{
    const ReportTemplate &t = m_doc->tpl();
    QList<double> tops;
    double top = t.margins.top();
    for (const ReportBand &b : t.bands) {
        tops.append(top);
        top += b.height;
    }
    return tops;
}

// The page's top left corner in widget pixels.
QPointF DesignCanvas::origin() const
{
    return QPointF(Gutter + Pad, Pad);
}

// Converts a rectangle in page millimetres to widget pixels at the current zoom.
QRectF DesignCanvas::pageMmToWidget(const QRectF &mm) const
{
    return QRectF(origin() + mm.topLeft() * m_zoom, mm.size() * m_zoom);
}

// Band coordinates count x from the left margin and y from the band top. An out-of-range band uses
// top 0, which is the page top rather than the top margin.
QPointF DesignCanvas::toWidget(int band, QPointF mm) const
{
    const QList<double> tops = bandTops();
    const double top = band >= 0 && band < tops.size() ? tops[band] : 0;
    return origin() + QPointF(m_doc->tpl().margins.left() + mm.x(), top + mm.y()) * m_zoom;
}

// A line's box is the normalized rectangle of its two ends, so reversed ends still give a positive
// size. The result is in page millimetres; bandTops().value gives 0 for a band out of range.
QRectF DesignCanvas::objectMm(int band, const ReportObject &object) const
{
    const QRectF local = object.type == ReportObjectType::Line ? QRectF(object.from, object.to).normalized()
                                                                : object.rect;
    return local.translated(m_doc->tpl().margins.left(), bandTops().value(band));
}

// Out-of-range indices give an empty rectangle, which contains no point.
QRectF DesignCanvas::objectRect(int band, int object) const
{
    const ReportTemplate &t = m_doc->tpl();
    if (band < 0 || band >= t.bands.size() || object < 0 || object >= t.bands[band].objects.size())
        return {};
    return pageMmToWidget(objectMm(band, t.bands[band].objects[object]));
}

// The strip spans the full page width, including the margins.
QRectF DesignCanvas::bandRect(int band) const
{
    const ReportTemplate &t = m_doc->tpl();
    if (band < 0 || band >= t.bands.size())
        return {};
    return pageMmToWidget(QRectF(0, bandTops()[band], t.pageSize().width(), t.bands[band].height));
}

// A line gets two handles, 0 for from and 1 for to. Other objects get eight handles, clockwise
// from the top left corner; drag() relies on these indices.
QList<QRectF> DesignCanvas::handles() const
{
    const ReportObject *o = m_doc->selectedObject();
    if (!o)
        return {};
    const int band = m_doc->selection().band;
    auto box = [](QPointF c) { return QRectF(c - QPointF(HandleSize / 2, HandleSize / 2), QSizeF(HandleSize, HandleSize)); };
    if (o->type == ReportObjectType::Line)
        return {box(toWidget(band, o->from)), box(toWidget(band, o->to))};
    const QRectF r = objectRect(band, m_doc->selection().object);
    const double cx = r.center().x(), cy = r.center().y();
    return {box(r.topLeft()),     box({cx, r.top()}),    box(r.topRight()), box({r.right(), cy}),
            box(r.bottomRight()), box({cx, r.bottom()}), box(r.bottomLeft()), box({r.left(), cy})};
}

// Searches from the last band and the last object backwards, so the object painted on top wins.
// Lines hit within 4 px of the segment; boxes get 2 px of slack so thin ones can still be grabbed.
// A miss returns the default page selection.
DesignSelection DesignCanvas::hitObject(QPointF pos) const
{
    const ReportTemplate &t = m_doc->tpl();
    for (int b = int(t.bands.size()) - 1; b >= 0; --b) {
        for (int i = int(t.bands[b].objects.size()) - 1; i >= 0; --i) {
            const ReportObject &o = t.bands[b].objects[i];
            if (o.type == ReportObjectType::Line) {
                if (distanceToSegment(pos, toWidget(b, o.from), toWidget(b, o.to)) <= 4)
                    return {b, i};
            } else if (objectRect(b, i).adjusted(-2, -2, 2, 2).contains(pos)) {
                return {b, i};
            }
        }
    }
    return {};
}

// Each strip is widened to the widget's left edge before testing; returns -1 when the point lies
// in no band.
int DesignCanvas::hitBand(QPointF pos) const
{
    const ReportTemplate &t = m_doc->tpl();
    for (int b = 0; b < t.bands.size(); ++b) {
        QRectF r = bandRect(b);
        r.setLeft(0);   // the name in the gutter selects the band too
        if (r.contains(pos))
            return b;
    }
    return -1;
}

// Band edges are grabbed only in the gutter, within 3 px of a band bottom, so pressing near an
// edge on the page still reaches objects.
int DesignCanvas::hitBandEdge(QPointF pos) const
{
    for (int b = 0; b < m_doc->tpl().bands.size(); ++b)
        if (std::abs(pos.y() - bandRect(b).bottom()) <= 3 && pos.x() < origin().x())
            return b;
    return -1;
}

// Layers are painted from the back to the front: background, page, grid, band strips, margins,
// objects, then the selection frame and handles.
void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xa0, 0xa0, 0xa0));
    const ReportTemplate &t = m_doc->tpl();
    // The page height comes from the widget height, so the white sheet and its grid also cover
    // bands that run past the page size.
    const QSizeF page(t.pageSize().width(), (height() - 2 * Pad) / m_zoom);
    const QRectF pageRect = pageMmToWidget(QRectF(QPointF(0, 0), page));
    p.fillRect(pageRect, Qt::white);

    // Millimetre grid, stronger every 5 and 10 mm.
    p.save();
    p.setClipRect(pageRect);
    for (int step : {1, 5, 10}) {
        // Below 3 px per mm, the 1 mm lines would crowd together, so only the 5 and 10 mm lines
        // are drawn. The stronger lines are drawn later, over the fainter ones.
        if (step == 1 && m_zoom < 3)
            continue;
        p.setPen(QPen(step == 10 ? QColor(0xc8, 0xd4, 0xe8) : step == 5 ? QColor(0xdc, 0xe4, 0xf0) : QColor(0xf0, 0xf3, 0xf8), 0));
        // Integer millimetre positions only, up to and including the page width.
        for (int x = 0; x <= page.width(); x += step) {
            const double px = pageRect.left() + x * m_zoom;
            p.drawLine(QPointF(px, pageRect.top()), QPointF(px, pageRect.bottom()));
        }
        for (int y = 0; y <= page.height(); y += step) {
            const double py = pageRect.top() + y * m_zoom;
            p.drawLine(QPointF(pageRect.left(), py), QPointF(pageRect.right(), py));
        }
    }
    p.restore();

    // Band strips, named in the gutter.
    const QList<double> tops = bandTops();
    QFont nameFont = font();
    nameFont.setPixelSize(11);
    p.setFont(nameFont);
    for (int b = 0; b < t.bands.size(); ++b) {
        const QRectF r = bandRect(b);
        // A band counts as current when it is selected, or when one of its objects is selected.
        const bool current = m_doc->selection().band == b;
        p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height()),
                   current ? QColor(255, 240, 200, 90) : (b % 2 ? QColor(230, 240, 255, 70) : QColor(240, 255, 240, 70)));
        p.setPen(QPen(QColor(0x60, 0x80, 0xb0), 0, Qt::DashLine));
        p.drawLine(QPointF(0, r.bottom()), r.bottomRight());
        // The label is at least 14 px tall, so the names of very thin bands are still drawn.
        const QRectF label(2, r.top(), Gutter + Pad - 6, std::max(14.0, r.height()));
        p.fillRect(QRectF(0, r.top(), Gutter + Pad - 2, r.height()), current ? QColor(0xff, 0xe0, 0xa0) : QColor(0xd8, 0xe0, 0xec));
        p.setPen(Qt::black);
        p.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, DesignNames::bandCaption(t.bands[b].type));
    }

    // Margins.
    p.setPen(QPen(QColor(0x40, 0x70, 0xd0), 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // The printable area inside the margins, dotted.
    p.drawRect(pageMmToWidget(t.printableRect()));

    // Antialiasing is turned on only for the objects; the strips and grid above stay crisp.
    p.setRenderHint(QPainter::Antialiasing);
    for (int b = 0; b < t.bands.size(); ++b)
        for (const ReportObject &o : t.bands[b].objects)
            paintObject(p, b, o);

    // Selection.
    if (const ReportObject *o = m_doc->selectedObject()) {
        // The selection frame and handles are drawn without antialiasing, so they stay sharp at
        // every zoom.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(0, 0x60, 0xff), 0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // Lines get no frame, only their two end handles.
        if (o->type != ReportObjectType::Line)
            p.drawRect(objectRect(m_doc->selection().band, m_doc->selection().object));
        p.setPen(QPen(QColor(0, 0x40, 0xc0), 0));
        p.setBrush(Qt::white);
        for (const QRectF &h : handles())
            p.drawRect(h);
    }
}

void DesignCanvas::paintObject(QPainter &p, int band, const ReportObject &o) const
{
    const ReportTemplate &t = m_doc->tpl();
    const QColor ink = colorOf(o.color, Qt::black);
    // The pen width is the line width in millimetres times the zoom, at least 1 px. Flat caps make
    // lines end exactly at their points.
    QPen pen(ink, std::max(1.0, o.lineWidth * m_zoom), penStyle(o.lineStyle));
    pen.setCapStyle(Qt::FlatCap);
    switch (o.type) {
    case ReportObjectType::Line:
        p.setPen(pen);
        p.drawLine(toWidget(band, o.from), toWidget(band, o.to));
        return;
    case ReportObjectType::Rect: {
        const QRectF r = pageMmToWidget(objectMm(band, o));
        // The box is filled only when a fill is named; an unparsable name fills it white.
        if (!o.fill.isEmpty())
            p.fillRect(r, colorOf(o.fill, Qt::white));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    case ReportObjectType::Image: {
        const QRectF r = pageMmToWidget(objectMm(band, o));
        QImage image;
        // Embedded image bytes take precedence over a file name. A relative file name is resolved
        // against m_folder. The image is loaded again on every paint.
        if (!o.imageData.isEmpty())
            image.loadFromData(o.imageData);
        else if (!o.imageFile.isEmpty())
            image.load(QFileInfo(o.imageFile).isAbsolute() ? o.imageFile : QDir(m_folder).filePath(o.imageFile));
        // When there is no image, or it fails to load, a crossed placeholder box is drawn instead.
        if (image.isNull()) {
            p.setPen(QPen(Qt::gray, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
            p.drawText(r, Qt::AlignCenter, tr("图片"));
        } else {
            // With keepAspect set, the image is scaled to fit and centred. Example: a 200×100
            // image in a 20×20 mm box at zoom 4 (80×80 px) is drawn 80×40 px, centred vertically.
            const QSizeF size = o.keepAspect ? QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio) : r.size();
            p.drawImage(QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
        }
        return;
    }
    case ReportObjectType::Text: break;
    }

    const QRectF r = pageMmToWidget(objectMm(band, o));
    if (!o.fill.isEmpty())
        p.fillRect(r, colorOf(o.fill, Qt::white));
    // The font family falls back from the object's to the template's, then to the default.
    QFont f(o.family.isEmpty() ? (t.family.isEmpty() ? ReportFonts::DefaultFamily : t.family) : o.family);
    // The size is in points; a size of zero or less takes the template's size.
    const double points = o.fontSize > 0 ? o.fontSize : t.fontSize;
    // Points times 25.4/72 gives millimetres, and times the zoom gives pixels. Example: 10 pt at
    // zoom 4 is about 14.1, rounded to 14 px; the result is never below 1 px.
    f.setPixelSize(std::max(1, int(std::lround(points * 25.4 / 72.0 * m_zoom))));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    p.setFont(f);
    p.setPen(ink);
    // hAlign is 1 for centre and 2 for right, anything else left; vAlign is 0 for top and 2 for
    // bottom, anything else centre.
    const int h = o.hAlign == 1 ? Qt::AlignHCenter : o.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
    const int v = o.vAlign == 0 ? Qt::AlignTop : o.vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
    // Padding is in millimetres and insets the text on all four sides.
    const double pad = o.padding * m_zoom;
    p.save();
    // Text is clipped to its box plus 1 px, so overflowing text does not spill over neighbours.
    p.setClipRect(r.adjusted(-1, -1, 1, 1));
    p.drawText(r.adjusted(pad, pad, -pad, -pad), h | v | (o.wrap ? Qt::TextWordWrap : 0), o.value);
    p.restore();
    // Borders are bit flags, so each side is drawn independently.
    if (o.borders != ReportBorder::None) {
        QPen border(ink, std::max(1.0, o.lineWidth * m_zoom), penStyle(o.lineStyle));
        p.setPen(border);
        if (o.borders & ReportBorder::Left)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.borders & ReportBorder::Top)
            p.drawLine(r.topLeft(), r.topRight());
        if (o.borders & ReportBorder::Right)
            p.drawLine(r.topRight(), r.bottomRight());
        if (o.borders & ReportBorder::Bottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    } else {
        // A faint frame so borderless texts can be found and grabbed.
        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    m_pressPos = pos;
    // This copy of the template is the base for every drag step and the "before" of the undo step
    // committed on release.
    m_before = m_doc->tpl();
    m_mode = Mode::None;

    // Tests run in order: handles first, then band edges, then objects, then bands. A handle lying
    // over another object therefore resizes the selection.
    const QList<QRectF> hs = handles();
    for (int i = 0; i < hs.size(); ++i) {
        // Handles get 1 px of slack.
        if (hs[i].adjusted(-1, -1, 1, 1).contains(pos)) {
            m_mode = Mode::Resize;
            m_handle = i;
            emit hint(tr("拖动改变大小"));
            return;
        }
    }
    const int edge = hitBandEdge(pos);
    if (edge >= 0) {
        m_mode = Mode::BandHeight;
        m_edgeBand = edge;
        // Grabbing an edge also selects that band.
        m_doc->select({edge, -1});
        emit hint(tr("拖动改变区域高度"));
        return;
    }
    const DesignSelection hit = hitObject(pos);
    if (hit.isObject()) {
        m_doc->select(hit);
        // The object is selected, but nothing moves until the pointer has travelled 3 px.
        m_mode = Mode::Pending;
        return;
    }
    // Empty space selects the band under the pointer, or the page (-1) outside every band.
    m_doc->select({hitBand(pos), -1});
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // With no drag in progress (mouse tracking is on), only the cursor follows what lies under the
    // pointer.
    if (m_mode == Mode::None) {
        bool onHandle = false;
        for (const QRectF &h : handles())
            onHandle = onHandle || h.contains(pos);
        setCursor(onHandle ? Qt::SizeAllCursor
                  : hitBandEdge(pos) >= 0 ? Qt::SizeVerCursor
                  : hitObject(pos).isObject() ? Qt::OpenHandCursor
                                              : Qt::ArrowCursor);
        return;
    }
    if (m_mode == Mode::Pending) {
        // Movements under 3 px (Manhattan distance) are ignored, so a plain click never nudges an
        // object.
        if ((pos - m_pressPos).manhattanLength() < 3)
            return;
        // Once the pointer leaves the 3 px zone, the pending press becomes a move for the rest of
        // the drag.
        m_mode = Mode::Move;
    }
    drag(pos);
}

void DesignCanvas::drag(QPointF pos)
{
    // Offsets are measured from the press point and applied to m_before each time, so rounding
    // never accumulates and returning to the start restores the original. Example: 22 px at zoom 4
    // is 5.5 mm.
    const double dx = roundTenth((pos.x() - m_pressPos.x()) / m_zoom);
    const double dy = roundTenth((pos.y() - m_pressPos.y()) / m_zoom);
    ReportTemplate t = m_before;
    const DesignSelection sel = m_doc->selection();
    if (m_mode == Mode::BandHeight) {
        ReportBand &b = t.bands[m_edgeBand];
        // The band height never drops below MinSize. Objects inside the band are left where they
        // are.
        b.height = std::max(MinSize, roundTenth(b.height + dy));
        m_doc->setLive(t);
        emit hint(tr("区域高度 %1 毫米").arg(b.height));
        return;
    }
    // Move and Resize need a selected object; otherwise nothing changes.
    if (!sel.isObject())
        return;
    ReportObject &o = t.bands[sel.band].objects[sel.object];
    if (m_mode == Mode::Move) {
        // Moves are limited so the object stays inside its band's area.
        const QPointF d = DesignDocument::limitMove(o, m_doc->bandArea(sel.band), dx, dy);
        DesignDocument::moveObject(o, d.x(), d.y());
    } else if (o.type == ReportObjectType::Line) {
        // Handle 0 drags from and handle 1 drags to. Line ends are not limited to the band.
        QPointF &end = m_handle == 0 ? o.from : o.to;
        end = QPointF(roundTenth(end.x() + dx), roundTenth(end.y() + dy));
    } else {
        QRectF r = o.rect;
        // Handles run clockwise from the top left corner.
        if (m_handle == 0 || m_handle == 6 || m_handle == 7)
            r.setLeft(std::min(r.left() + dx, r.right() - MinSize));
        if (m_handle == 2 || m_handle == 3 || m_handle == 4)
            r.setRight(std::max(r.right() + dx, r.left() + MinSize));
        if (m_handle == 0 || m_handle == 1 || m_handle == 2)
            r.setTop(std::min(r.top() + dy, r.bottom() - MinSize));
        if (m_handle == 4 || m_handle == 5 || m_handle == 6)
            r.setBottom(std::max(r.bottom() + dy, r.top() + MinSize));
        // The result is rounded back to tenths after the clamps.
        o.rect = QRectF(roundTenth(r.x()), roundTenth(r.y()), roundTenth(r.width()), roundTenth(r.height()));
    }
    m_doc->setLive(t);
    // objectMm added the left margin and the band top, so they are subtracted again to show
    // band-local millimetres in the hint.
    const QRectF shown = objectMm(sel.band, o).translated(-t.margins.left(), -bandTops().value(sel.band));
    emit hint(tr("X %1  Y %2  宽 %3  高 %4 毫米").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()));
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The mode is reset before committing. None and Pending commit nothing; commitLive itself
    // skips drags that ended where they began.
    const Mode mode = m_mode;
    m_mode = Mode::None;
    switch (mode) {
    case Mode::Move: m_doc->commitLive(m_before, tr("移动")); break;
    case Mode::Resize: m_doc->commitLive(m_before, tr("改变大小")); break;
    case Mode::BandHeight: m_doc->commitLive(m_before, tr("区域高度")); break;
    case Mode::None:
    case Mode::Pending: break;
    }
    emit hint(DesignNames::keyHint());
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    // Each arrow press is one undo step through moveSelection, limited to the band like a mouse
    // move.
    const double step = event->modifiers() & Qt::ShiftModifier ? 0.1 : 1.0;
    switch (event->key()) {
    case Qt::Key_Left: m_doc->moveSelection(-step, 0); break;
    case Qt::Key_Right: m_doc->moveSelection(step, 0); break;
    case Qt::Key_Up: m_doc->moveSelection(0, -step); break;
    case Qt::Key_Down: m_doc->moveSelection(0, step); break;
    case Qt::Key_Delete: m_doc->deleteSelection(); break;
    // Other keys go to the base class and are not accepted here.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(fieldMimeType()))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    // Field drags are accepted only over a band; elsewhere the drop is refused.
    if (event->mimeData()->hasFormat(fieldMimeType()) && hitBand(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent *event)
{
    const int band = hitBand(event->position());
    if (band < 0 || !event->mimeData()->hasFormat(fieldMimeType()))
        return;
    const QString expression = QString::fromUtf8(event->mimeData()->data(fieldMimeType()));
    // The drop point is taken relative to the band's origin at the left margin, in millimetres.
    // insertField then clamps it into the band.
    const QPointF mm = (event->position() - toWidget(band, QPointF(0, 0))) / m_zoom;
    m_doc->insertField(band, expression, QPointF(roundTenth(mm.x()), roundTenth(mm.y())));
    event->acceptProposedAction();
}

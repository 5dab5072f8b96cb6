#pragma once

#include "designdocument.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

/**
 * The page at scale on a millimetre grid: bands as strips named in the gutter
 * on the left, objects drawn as they print (expressions shown as written).
 * Click selects, dragging moves, the handles resize, dragging a band's lower
 * edge changes its height; arrow keys move by 1 mm, with Shift by 0.1 mm.
 * Fields dropped from the field list become text objects.
 */
class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    /** `folder`: where image files named by the template are found. */
    DesignCanvas(DesignDocument *doc, const QString &folder, QWidget *parent = nullptr);

    /** Pixels per millimetre. */
    double zoom() const { return m_zoom; }
    void setZoom(double pixelsPerMm);

    /** Top of each band in page millimetres, bands stacked from the top margin. */
    QList<double> bandTops() const;
    /** A band point (millimetres) in widget pixels. */
    QPointF toWidget(int band, QPointF mm) const;
    /** The widget area of an object. */
    QRectF objectRect(int band, int object) const;
    /** The widget area of a band strip. */
    QRectF bandRect(int band) const;

    QSize sizeHint() const override;

    /** The mime type of a dragged field: its expression as UTF-8. */
    static QString fieldMimeType();

signals:
    /** A hint for the status line: what the keys and mouse do now. */
    void hint(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Mode { None, Pending, Move, Resize, BandHeight };

    QPointF origin() const;
    QRectF pageMmToWidget(const QRectF &mm) const;
    QRectF objectMm(int band, const ReportObject &object) const;
    QList<QRectF> handles() const;
    DesignSelection hitObject(QPointF pos) const;
    int hitBand(QPointF pos) const;
    int hitBandEdge(QPointF pos) const;
    void drag(QPointF pos);
    void paintObject(QPainter &p, int band, const ReportObject &object) const;
    void sizeChanged();

    DesignDocument *m_doc;
    QString m_folder;
    double m_zoom = 4.0;
    Mode m_mode = Mode::None;
    QPointF m_pressPos;
    int m_handle = -1;
    int m_edgeBand = -1;
    ReportTemplate m_before;
};

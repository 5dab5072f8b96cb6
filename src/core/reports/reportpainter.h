#pragma once

#include "reportdocument.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

/** Draws laid-out reports on any paint device: PDF, images, printers, preview widgets. */
namespace ReportPainter {

/**
 * Draws `page` with its top left corner at the painter's origin, `dotsPerMm`
 * device pixels to the millimetre. A printer in full-page mode at resolution r
 * takes r / 25.4.
 */
void paintPage(QPainter &painter, const ReportPage &page, double dotsPerMmX, double dotsPerMmY);
/** The same at the logical resolution of the painter's device. */
void paintPage(QPainter &painter, const ReportPage &page);

/**
 * Sets the device's page layout to the document's sheet without margins and
 * draws every page, one sheet each: a PDF writer, or a printer (QPrinter) for
 * paper. Throws SalesError when the device cannot be painted on.
 */
void paintDocument(QPagedPaintDevice &device, const ReportDocument &doc);

/** One page on white at `dpi` dots per inch. */
QImage pageImage(const ReportDocument &doc, int page, int dpi);

/** Writes every page to a PDF with the fonts embedded; throws SalesError. */
void writePdf(const ReportDocument &doc, QIODevice *device);
/** writePdf() into a file, replaced only when complete. */
void writePdf(const ReportDocument &doc, const QString &path);

/**
 * Writes one image per page in the format of the file suffix (png, jpg, jpeg,
 * bmp): page 1 to `path`, page n to "<base>-n.<suffix>". Returns the files
 * written; throws SalesError (nothing left behind) when one cannot be written.
 */
QStringList writeImages(const ReportDocument &doc, const QString &path, int dpi);
/** The file writeImages() uses for page `page` (0-based). */
QString imagePath(const QString &path, int page);

}

#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
struct ReportDocument;

/**
 * Paper out of the system's printers (CUPS). A report goes to the printer on
 * its own sheet: a template of 241 × 139.7 mm arrives as a custom page of
 * exactly that size, never scaled onto the printer's default paper, with the
 * template's margins and print offset as they are laid out.
 */
namespace PrinterOutput {

/** The names of the printers the system offers; the default one first. */
QStringList printerNames();

/**
 * Gives the printer the document's sheet as its paper, width and height as
 * designed, no margins, full-page mode: a page painted at the printer's
 * resolution then lands where the template put it.
 */
void useSheet(QPrinter &printer, const ReportDocument &doc);

/** True when the printer's paper is the document's sheet (within a tenth of a millimetre). */
bool onSheet(const QPrinter &printer, const ReportDocument &doc);

/**
 * Paints every page on `printer` as it stands (its paper and copies already
 * chosen): at 1:1 on the document's sheet, else scaled down (never up) into
 * the printable area. Throws SalesError when the printer cannot be painted on.
 */
void paint(QPrinter &printer, const ReportDocument &doc);

/**
 * Prints the document on the named printer on its own sheet, `copies` times.
 * Throws SalesError: no such printer, copies out of 1..99, or the job failed.
 */
void print(const ReportDocument &doc, const QString &printerName, int copies = 1);

}

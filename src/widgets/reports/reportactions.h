#pragma once

#include "reports/printkind.h"

#include <QString>

#include <functional>

class QPrinter;
class QWidget;
struct ReportData;
struct ReportDocument;

/**
 * What the print dialogs and the preview hand to the platform: the printer
 * choice, the save-file choice and the template designer. Each goes through a
 * replaceable function so tests can answer without a real dialog.
 */
namespace ReportActions {

/** Asks where to save; empty when cancelled. */
using SaveFileHook = std::function<QString(QWidget *parent, const QString &caption, const QString &suggested,
                                           const QString &filter)>;
/** Asks for the printer and its options; false when cancelled. */
using PrinterHook = std::function<bool(QPrinter &printer, QWidget *parent)>;
/** Opens a template in the designer; true when it was saved. */
using DesignHook = std::function<bool(const QString &appPath, const QString &templateName, const ReportData &data,
                                      QWidget *parent)>;

/** Each install returns the previous hook; an empty hook restores the real dialog. */
SaveFileHook installSaveFileHook(SaveFileHook hook);
PrinterHook installPrinterHook(PrinterHook hook);
DesignHook installDesignHook(DesignHook hook);

QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter);

/** Gives the printer the report's own sheet, without margins: what a print starts from. */
void useReportSheet(QPrinter &printer, const ReportDocument &doc);

/**
 * Asks for the printer, then prints every page of `doc` on it, each scaled
 * down (never up) into the printable area of the paper chosen in page setup
 * or the printer choice; on the report's own sheet nothing changes. With
 * `sheetFirst` the printer starts from the report's sheet. Returns false when
 * the choice was cancelled; throws SalesError when printing fails.
 */
bool print(const ReportDocument &doc, QPrinter &printer, QWidget *parent, bool sheetFirst = true);

/** Opens `templateName` in the template designer with `data` for its preview. */
bool design(const QString &appPath, const QString &templateName, const ReportData &data, QWidget *parent);

/**
 * Notes that a bill went to paper (`IsPrint`); a failure to note it is shown
 * as a warning, the print itself stands.
 */
void markPrinted(TBillType kind, const QString &billCode);

/** What an output button of the print dialogs asks for. */
enum class Output { Preview, Print, Design };

/**
 * Lays `data` out with `templateName` and previews (files exported under
 * `fileBaseName`), prints or designs it. Returns false when the user cancelled
 * the printer choice; throws SalesError when the report cannot be made.
 */
bool run(Output what, const QString &appPath, const QString &templateName, const ReportData &data,
         const QString &fileBaseName, QWidget *parent);

}

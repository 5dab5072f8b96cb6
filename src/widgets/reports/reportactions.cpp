/*
 * Sends the report dialogs' platform calls (save-file choice, printer choice, template designer)
 * through hooks held in function-local statics. Each call falls back to the real Qt dialog or the
 * designer when its hook is empty. An install swaps in a new hook and returns the old one, so a
 * caller can put it back afterwards. run dispatches an output button: preview and print both lay
 * the data out with PrintJob::prepare, print asks for the printer before PrinterOutput paints, and
 * design ignores whether the template was saved.
 */
#include "reportactions.h"

#include "previewwindow.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "printeroutput.h"
#include "reports/printdata.h"
#include "reports/printjob.h"

#include "reports/reportdata.h"
#include "reports/reportdocument.h"
#include "reports/reportpainter.h"

#include <QFileDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "app/error.h"
#include "reports/designer/designer.h"

namespace ReportActions {

namespace {

// The static is created on first use, so it exists whichever of the install or the call comes
// first.
SaveFileHook &saveFileHook()
{
    static SaveFileHook h;
    return h;
}

PrinterHook &printerHook()
{
    static PrinterHook h;
    return h;
}

DesignHook &designHook()
{
    static DesignHook h;
    return h;
}

// Moves the old value out before the new one goes in, so the caller gets what was there; on the
// first install that is an empty hook.
template<typename T>
T exchange(T &slot, T value)
{
    T old = std::move(slot);
    slot = std::move(value);
    return old;
}

}

SaveFileHook installSaveFileHook(SaveFileHook hook)
{
    return exchange(saveFileHook(), std::move(hook));
}

PrinterHook installPrinterHook(PrinterHook hook)
{
    return exchange(printerHook(), std::move(hook));
}

DesignHook installDesignHook(DesignHook hook)
{
    return exchange(designHook(), std::move(hook));
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)
{
    // An empty std::function tests false, so a hook that was never installed or was cleared falls
    // through to the real dialog.
    if (saveFileHook())
        return saveFileHook()(parent, caption, suggested, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void useReportSheet(QPrinter &printer, const ReportDocument &doc)
{
    PrinterOutput::useSheet(printer, doc);
}

bool print(const ReportDocument &doc, QPrinter &printer, QWidget *parent, bool sheetFirst)
{
    if (sheetFirst)
        useReportSheet(printer, doc);
    printer.setDocName(doc.title);
    // From/to of 0, 0 clears any page range left on this printer from an earlier print; with the
    // range option hidden below, every page prints.
    printer.setFromTo(0, 0);
    if (printerHook()) {
        if (!printerHook()(printer, parent))
            return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Painting happens only after the choice was accepted; a cancel returns false and nothing is
    // printed.
    PrinterOutput::paint(printer, doc);
    return true;
}

void markPrinted(TBillType kind, const QString &billCode)
{
    // Kinds that do not track printing, and codes that are blank or whitespace only, are skipped
    // without touching the database.
    if (!PrintData::tracksPrinting(kind) || billCode.trimmed().isEmpty())
        return;
    try {
        PrintData::markPrinted(Session::db(), kind, billCode);
    } catch (const SalesError &e) {
        ShowWarnBox(QStringLiteral("单据已经打印，但没能记下打印状态：") + e.message());
    }
}

bool design(const QString &appPath, const QString &templateName, const ReportData &data, QWidget *parent)
{
    if (designHook())
        return designHook()(appPath, templateName, data, parent);
    return TfrmDesigner::design(appPath, templateName, data, parent);
}

bool run(Output what, const QString &appPath, const QString &templateName, const ReportData &data,
         const QString &fileBaseName, QWidget *parent)
{
    switch (what) {
    case Output::Design:
        // The designer's saved or unsaved result is dropped, so Design always reports success.
        design(appPath, templateName, data, parent);
        return true;
    case Output::Preview: {
        TfrmPreview preview(PrintJob::prepare(appPath, templateName, data), data, parent);
        preview.setFileBaseName(fileBaseName);
        preview.exec();
        return true;
    }
    case Output::Print: {
        // The printer lives only for this call, so settings chosen in its dialog are not kept for
        // the next print.
        QPrinter printer(QPrinter::HighResolution);
        return print(PrintJob::prepare(appPath, templateName, data), printer, parent);
    }
    }
    // Reached only for an Output value outside the three enumerators.
    return false;
}

}

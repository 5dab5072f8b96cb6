#include "reportactions.h"

#include "previewwindow.h"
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
    if (saveFileHook())
        return saveFileHook()(parent, caption, suggested, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void useReportSheet(QPrinter &printer, const ReportDocument &doc)
{
    const QSizeF size = doc.pageSize;
    if (size.isEmpty())
        return;
    const bool landscape = size.width() > size.height();
    const QPageSize pageSize(landscape ? size.transposed() : size, QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

bool print(const ReportDocument &doc, QPrinter &printer, QWidget *parent, bool sheetFirst)
{
    if (sheetFirst)
        useReportSheet(printer, doc);
    printer.setDocName(doc.title);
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
    printer.setFullPage(false);
    QPainter p;
    if (!p.begin(&printer))
        throw SalesError(QStringLiteral("无法在打印机“%1”上打印。").arg(printer.printerName().isEmpty()
                                                                            ? printer.outputFileName()
                                                                            : printer.printerName()));
    // The painter's origin is the top left of the printable area.
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    const double native = printer.resolution() / 25.4;
    double scale = 1;
    if (!doc.pageSize.isEmpty())
        scale = std::min({1.0, area.width() / (doc.pageSize.width() * native),
                          area.height() / (doc.pageSize.height() * native)});
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !printer.newPage())
            throw SalesError(QStringLiteral("无法在打印机上开始新的一页。"));
        ReportPainter::paintPage(p, doc.pages[i], native * scale, native * scale);
    }
    if (!p.end())
        throw SalesError(QStringLiteral("打印没有完成。"));
    return true;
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
        design(appPath, templateName, data, parent);
        return true;
    case Output::Preview: {
        TfrmPreview preview(PrintJob::prepare(appPath, templateName, data), data, parent);
        preview.setFileBaseName(fileBaseName);
        preview.exec();
        return true;
    }
    case Output::Print: {
        QPrinter printer(QPrinter::HighResolution);
        return print(PrintJob::prepare(appPath, templateName, data), printer, parent);
    }
    }
    return false;
}

}

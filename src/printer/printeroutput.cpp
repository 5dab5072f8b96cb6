/*
 * Sends a ReportDocument to a system printer. print checks the copy count and the printer name,
 * builds a high-resolution QPrinter, gives it the document's own sheet through useSheet and hands
 * it to paint. paint asks onSheet whether the paper still matches that sheet. On a match it paints
 * each page at one millimetre to the printer's native dots; otherwise it shrinks the pages into
 * the printable area. Failures at any stage come back as SalesError.
 */
#include "printeroutput.h"

#include "app/error.h"
#include "reports/reportdocument.h"
#include "reports/reportpainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

namespace PrinterOutput {

QStringList printerNames()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString def = QPrinterInfo::defaultPrinterName();
    // removeAll returns how many entries it removed, so the default moves to the front only if it
    // was actually listed. An empty list stays empty.
    if (!def.isEmpty() && names.removeAll(def) > 0)
        names.prepend(def);
    return names;
}

void useSheet(QPrinter &printer, const ReportDocument &doc)
{
    const QSizeF size = doc.pageSize;
    // A document without a page size keeps the printer's own paper and layout.
    if (size.isEmpty())
        return;
    // The sheet exactly as designed: a continuous form wider than long is fed
    // as it is, so the printer gets width × length, not a turned portrait page.
    const QPageSize sheet(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(sheet, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    printer.setPageLayout(layout);
    printer.setFullPage(true);
}

bool onSheet(const QPrinter &printer, const ReportDocument &doc)
{
    // Without a designed sheet any paper counts as right, so paint prints full page at 1:1.
    if (doc.pageSize.isEmpty())
        return true;
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Each side may differ by under 0.1 mm: 241.05 against 241 matches, while 241.2 does not.
    auto near = [](double a, double b) { return std::abs(a - b) < 0.1; };
    return near(paper.width(), doc.pageSize.width()) && near(paper.height(), doc.pageSize.height());
}

void paint(QPrinter &printer, const ReportDocument &doc)
{
    const bool sheet = onSheet(printer, doc);
    printer.setFullPage(sheet);
    QPainter p;
    if (!p.begin(&printer))
        throw SalesError(QStringLiteral("无法在打印机“%1”上打印。")
                             .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()));
    // Dots per millimetre. For example, at 600 dpi this is 600 / 25.4 ≈ 23.6.
    const double native = printer.resolution() / 25.4;
    double scale = 1;
    if (!sheet && !doc.pageSize.isEmpty()) {
        // Another paper: the painter's origin is the top left of its printable area.
        const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
        // Taking the smaller ratio keeps the aspect ratio, and the 1.0 cap means a page is never
        // enlarged. For example, a 241 mm wide sheet on a printable width of 190 mm scales by
        // about 0.79, unless the height ratio is smaller.
        scale = std::min({1.0, area.width() / (doc.pageSize.width() * native),
                          area.height() / (doc.pageSize.height() * native)});
    }
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            // The painter is ended before the throw, so the job is not left open on the printer.
            p.end();
            throw SalesError(QStringLiteral("无法在打印机上开始新的一页。"));
        }
        ReportPainter::paintPage(p, doc.pages[i], native * scale, native * scale);
    }
    if (!p.end())
        throw SalesError(QStringLiteral("打印作业没有完成。"));
}

void print(const ReportDocument &doc, const QString &printerName, int copies)
{
    if (copies < 1 || copies > 99)
        throw SalesError(QStringLiteral("打印份数应在 1 ~ 99 之间。"));
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        throw SalesError(QStringLiteral("打印机“%1”不存在。").arg(printerName));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setDocName(doc.title);
    printer.setCopyCount(copies);
    useSheet(printer, doc);
    paint(printer, doc);
    // Painting can succeed step by step while the printer still reports an error, so the printer's
    // state is checked once painting is done.
    if (printer.printerState() == QPrinter::Error)
        throw SalesError(QStringLiteral("打印机“%1”报告了错误，打印作业没有完成。").arg(printerName));
}

}

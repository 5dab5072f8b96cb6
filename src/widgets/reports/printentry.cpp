#include "printentry.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "reports/printjob.h"
#include "reports/reportpainter.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace PrintEntry {

namespace {

Seam &seam()
{
    static Seam s;
    return s;
}

/**
 * Lays the bill out with its kind's default template and shows it in the
 * print preview (page through, zoom, page setup, print, PDF through the
 * printer choice). Nothing is shown when the bill or template cannot be laid
 * out: the reason is.
 */
void previewBill(TBillType kind, const QString &billCode, QWidget *parent)
{
    const QString code = billCode.trimmed();
    if (code.isEmpty())
        return;
    if (seam()) {
        const QString name = PrintKinds::name(kind).mid(2); // "btSXCH" -> "SXCH"
        seam()(name, code);
        return;
    }
    ReportDocument doc;
    try {
        doc = PrintJob::prepareBill(Session::db(), Session::ctx(), kind, code);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintKinds::caption(kind) + QLatin1Char(' ') + code);
    QPrintPreviewDialog preview(&printer, parent ? parent : Session::mainWindow());
    preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(code));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&doc](QPrinter *p) {
        try {
            ReportPainter::paintDocument(*p, doc);
        } catch (const SalesError &e) {
            ShowErrorBox(e.message());
        }
    });
    preview.exec();
}

}

Seam installSeam(Seam s)
{
    Seam old = std::move(seam());
    seam() = std::move(s);
    return old;
}

void printShipmentBill(const QString &billCode, QWidget *parent)
{
    previewBill(btSXCH, billCode, parent);
}

void printReturnBill(const QString &billCode, QWidget *parent)
{
    previewBill(btSXTH, billCode, parent);
}

void printReceiptBill(const QString &billCode, QWidget *parent)
{
    previewBill(btSXSK, billCode, parent);
}

}

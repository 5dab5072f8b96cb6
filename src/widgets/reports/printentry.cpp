/*
 * Routes bill printing either to a replaceable test seam or to a modal dialog. A blank bill code
 * does nothing; when a seam is installed it takes the call; otherwise the dialog opens on the
 * given parent or, without one, the main window.
 */
#include "printentry.h"

#include "app/session.h"
#include "billreport.h"
#include "reportoutput.h"
#include "reports/printkind.h"

namespace PrintEntry {

namespace {

Seam &seam()
{
    // A function-local static, created empty on first use, so no seam is active until installSeam
    // stores one.
    static Seam s;
    return s;
}

QWidget *owner(QWidget *parent)
{
    return parent ? parent : Session::mainWindow();
}

/** True when the seam took the call. */
bool bySeam(TBillType kind, const QString &code)
{
    if (!seam())
        return false;
    seam()(PrintKinds::name(kind).mid(2), code); // "btSXCH" -> "SXCH"
    return true;
}

void showReport(TBillType kind, const QString &billCode, QWidget *parent)
{
    const QString code = billCode.trimmed();
    if (code.isEmpty() || bySeam(kind, code))
        return;
    TfrmReport dialog(owner(parent));
    dialog.ShowReport(kind, code);
}

}

Seam installSeam(Seam s)
{
    // The old seam is moved out before the new one is stored, so a caller can restore it by
    // passing it back.
    Seam old = std::move(seam());
    seam() = std::move(s);
    return old;
}

void printShipmentBill(const QString &billCode, QWidget *parent)
{
    const QString code = billCode.trimmed();
    if (code.isEmpty() || bySeam(btSXCH, code))
        return;
    TfrmBillReport dialog(code, owner(parent));
    dialog.exec();
}

void printReturnBill(const QString &billCode, QWidget *parent)
{
    showReport(btSXTH, billCode, parent);
}

void printReceiptBill(const QString &billCode, QWidget *parent)
{
    showReport(btSXSK, billCode, parent);
}

}

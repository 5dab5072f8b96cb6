#pragma once

#include <QString>

#include <functional>

class QWidget;

/**
 * Where the bill windows and bill lists print. The shipment bill goes
 * through the delivery-note dialog (choice of template, preview, print,
 * design); the return and receipt bills through the report output dialog
 * with their fixed template.
 */
namespace PrintEntry {

/** The delivery-note dialog for the shipment bill `billCode`. */
void printShipmentBill(const QString &billCode, QWidget *parent = nullptr);
/** The report output dialog for the return bill `billCode`. */
void printReturnBill(const QString &billCode, QWidget *parent = nullptr);
/** The report output dialog for the receipt `billCode`. */
void printReceiptBill(const QString &billCode, QWidget *parent = nullptr);

/**
 * Replaces the dialogs (tests): gets "SXCH", "SXTH" or "SXSK" and the bill
 * code. An empty seam restores the dialogs. Returns the previous one.
 */
using Seam = std::function<bool(const QString &kind, const QString &billCode)>;
Seam installSeam(Seam seam);

}

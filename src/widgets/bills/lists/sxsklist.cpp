/*
 * Wires the receipt list into the shared bill list: the receipt kind and query dsQrySXSK with an
 * empty second query, with open and print requests passed to TfrmSXSKBill and the receipt print
 * entry.
 */
#include "sxsklist.h"

#include "bills/windows/sxskbill.h"
#include "reports/printentry.h"

TfrmSXSK::TfrmSXSK(QWidget *parent)
    : TfrmBillList(BillKind::Receipt, QStringLiteral("dsQrySXSK"), QString(), parent)
{
    setObjectName(QStringLiteral("frmSXSK"));
    setWindowTitle(QStringLiteral("销售收款单据管理"));
    setRightsKey(QStringLiteral("mmSXSK"));
    setFooterFields(QStringLiteral("收款金额"));
}

void TfrmSXSK::openBillWindow(BillMode mode, const QString &billCode)
{
    runBillWindow<TfrmSXSKBill>(mode, billCode);
}

void TfrmSXSK::printBill(const QString &billCode)
{
    PrintEntry::printReceiptBill(billCode, this);
}

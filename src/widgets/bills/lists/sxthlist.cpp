/*
 * Wires the return list into the shared bill list: the return kind and queries dsQrySXTH and
 * dsQrySXTH2, with open and print requests passed to TfrmSHTHBill and the return print entry.
 */
#include "sxthlist.h"

#include "bills/windows/shthbill.h"
#include "reports/printentry.h"

TfrmSXTH::TfrmSXTH(QWidget *parent)
    : TfrmBillList(BillKind::Return, QStringLiteral("dsQrySXTH"), QStringLiteral("dsQrySXTH2"), parent)
{
    setObjectName(QStringLiteral("frmSXTH"));
    setWindowTitle(QStringLiteral("销售退货单据管理"));
    setRightsKey(QStringLiteral("mmSXTH"));
}

void TfrmSXTH::openBillWindow(BillMode mode, const QString &billCode)
{
    runBillWindow<TfrmSHTHBill>(mode, billCode);
}

void TfrmSXTH::printBill(const QString &billCode)
{
    PrintEntry::printReturnBill(billCode, this);
}

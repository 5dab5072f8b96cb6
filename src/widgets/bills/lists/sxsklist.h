#pragma once

#include "billlist.h"

/**
 * TfrmSXSK "销售收款单据管理": the receipts, with the total received in the
 * footer over every receipt found. Approving a receipt applies it to the
 * bills it pays; unapproving takes it back.
 */
class TfrmSXSK : public TfrmBillList
{
    Q_OBJECT
public:
    explicit TfrmSXSK(QWidget *parent = nullptr);

protected:
    void openBillWindow(BillMode mode, const QString &billCode) override;
    void printBill(const QString &billCode) override;
};

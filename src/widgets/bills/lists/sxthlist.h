#pragma once

#include "billlist.h"

/** TfrmSXTH "销售退货单据管理": the return bills and their lines. */
class TfrmSXTH : public TfrmBillList
{
    Q_OBJECT
public:
    explicit TfrmSXTH(QWidget *parent = nullptr);

protected:
    void openBillWindow(BillMode mode, const QString &billCode) override;
    void printBill(const QString &billCode) override;
};

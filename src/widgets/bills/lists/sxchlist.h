#pragma once

#include "billlist.h"

class QRadioButton;

/**
 * TfrmSXCH "销售出库单据管理": the shipment bills, their lines, and two more
 * buttons in the options frame that filter by invoice. The five buttons are
 * one exclusive group: ticking an invoice button keeps the approval filter
 * chosen last, ticking an approval button drops the invoice filter.
 */
class TfrmSXCH : public TfrmBillList
{
    Q_OBJECT
public:
    explicit TfrmSXCH(QWidget *parent = nullptr);

protected:
    void openBillWindow(BillMode mode, const QString &billCode) override;
    void printBill(const QString &billCode) override;
    BillLists::InvoiceFilter invoiceFilter() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOptionButtons();

    QRadioButton *btnIsFp = nullptr;
    QRadioButton *btnIsNoFp = nullptr;
};

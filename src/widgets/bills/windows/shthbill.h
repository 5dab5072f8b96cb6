#pragma once

#include "salesbillinput.h"

/**
 * TfrmSHTHBill, the return bill ("销售退货单"): the shipment bill's window on
 * `SXCH` rows with BillType 2 and codes "TH.", without the allowance, the
 * price history and the Enter walk through the grid.
 */
class TfrmSHTHBill : public TfrmSalesBillInput
{
    Q_OBJECT
public:
    /** `list`: the list's header model (may be null). After a save the window calls list->refreshRow(code). */
    explicit TfrmSHTHBill(QWidget *parent = nullptr, SqlListModel *list = nullptr);

    void AddRecord() override;
    void EditRecord(const QString &ABillCode) override;
    void ViewRecord(const QString &ABillCode) override;

protected:
    QString rightsKey() const override { return QStringLiteral("mmSXTH"); }
};

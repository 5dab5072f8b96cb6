#pragma once

#include "salesbillinput.h"

/**
 * TfrmSXCHBill, the shipment bill ("销售出库单"): `SXCH` rows with BillType 1
 * and codes "No.". Enter walks the grid (product, quantity, price,
 * discounted price, next row; the last row saves), and the "..." over the
 * unit price brings a price from the customer's recent bills.
 */
class TfrmSXCHBill : public TfrmSalesBillInput
{
    Q_OBJECT
public:
    /** `list`: the list's header model (may be null). After a save the window calls list->refreshRow(code). */
    explicit TfrmSXCHBill(QWidget *parent = nullptr, SqlListModel *list = nullptr);

    void AddRecord() override;
    void EditRecord(const QString &ABillCode) override;
    void ViewRecord(const QString &ABillCode) override;

protected:
    QString rightsKey() const override { return QStringLiteral("mmSXCH"); }
};

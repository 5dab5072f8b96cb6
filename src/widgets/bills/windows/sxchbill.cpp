/*
 * Shipment bill window: passes BillKind::Shipment to the shared sales-bill input and only sets the
 * object name and a title per mode before the base's add, edit or view runs.
 */
#include "sxchbill.h"

TfrmSXCHBill::TfrmSXCHBill(QWidget *parent, SqlListModel *list)
    : TfrmSalesBillInput(BillKind::Shipment, parent, list)
{
    setObjectName(QStringLiteral("frmSXCHBill"));
}

void TfrmSXCHBill::AddRecord()
{
    setWindowTitle(QStringLiteral("新建销售单"));
    TfrmSalesBillInput::AddRecord();
}

void TfrmSXCHBill::EditRecord(const QString &ABillCode)
{
    setWindowTitle(QStringLiteral("编辑销售单"));
    TfrmSalesBillInput::EditRecord(ABillCode);
}

void TfrmSXCHBill::ViewRecord(const QString &ABillCode)
{
    setWindowTitle(QStringLiteral("查看销售单"));
    TfrmSalesBillInput::ViewRecord(ABillCode);
}

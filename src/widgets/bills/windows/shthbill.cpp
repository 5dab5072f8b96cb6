/*
 * Return bill window: passes BillKind::Return to the shared sales-bill input and adds only the
 * object name, a digits-and-points validator on the refunded field, and a title per mode before
 * the base's add, edit or view runs.
 */
#include "shthbill.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

TfrmSHTHBill::TfrmSHTHBill(QWidget *parent, SqlListModel *list)
    : TfrmSalesBillInput(BillKind::Return, parent, list)
{
    setObjectName(QStringLiteral("frmSHTHBill"));
    // "本单已退" takes digits and points only.
    edtGetedMoney->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edtGetedMoney));
}

void TfrmSHTHBill::AddRecord()
{
    setWindowTitle(QStringLiteral("新建退货单"));
    TfrmSalesBillInput::AddRecord();
}

void TfrmSHTHBill::EditRecord(const QString &ABillCode)
{
    setWindowTitle(QStringLiteral("编辑退货单"));
    TfrmSalesBillInput::EditRecord(ABillCode);
}

void TfrmSHTHBill::ViewRecord(const QString &ABillCode)
{
    setWindowTitle(QStringLiteral("查看退货单"));
    TfrmSalesBillInput::ViewRecord(ABillCode);
}

/*
 * Builds the customer import dialog, placing the state box right after the CusAddr mapping box.
 */
#include "exceltocustom.h"

TfrmExcelToCustom::TfrmExcelToCustom(QWidget *parent)
    : TfrmExcelImport(ImportTarget::Customers, parent)
{
    setObjectName(QStringLiteral("frmExcelToCustom"));
    buildFields({{QStringLiteral("CusAddr"), QStringLiteral("使用状态"), makeStateBox(QStringLiteral("cbbState"))}});
}

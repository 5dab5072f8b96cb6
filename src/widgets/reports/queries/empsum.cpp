/*
 * Creates the handler summary window as the shared sales report base with its id.
 */
#include "empsum.h"

TfrmEmpSum::TfrmEmpSum(QWidget *parent)
    : TfrmSalesReport(ReportId::EmpSum, parent)
{
}

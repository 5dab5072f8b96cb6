/*
 * Creates the customer summary window as the shared sales report base with its id.
 */
#include "khsum.h"

TfrmKhSum::TfrmKhSum(QWidget *parent)
    : TfrmSalesReport(ReportId::KhSum, parent)
{
}

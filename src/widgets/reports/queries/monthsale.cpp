/*
 * Creates the month sales window as the shared sales report base with its id.
 */
#include "monthsale.h"

TfrmMonthSale::TfrmMonthSale(QWidget *parent)
    : TfrmSalesReport(ReportId::MonthSale, parent)
{
}

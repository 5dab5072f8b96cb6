/*
 * Creates the day sales window as the shared sales report base with its id.
 */
#include "daysale.h"

TfrmDaySale::TfrmDaySale(QWidget *parent)
    : TfrmSalesReport(ReportId::DaySale, parent)
{
}

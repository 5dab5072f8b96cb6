/*
 * Binds this window to ReportId::YearSale; the shared base builds the rest from that report's
 * definition.
 */
#include "yearsale.h"

TfrmYearSale::TfrmYearSale(QWidget *parent)
    : TfrmSalesReport(ReportId::YearSale, parent)
{
}

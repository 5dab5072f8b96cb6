/*
 * Binds this window to ReportId::SpSum; the shared base builds the rest from that report's
 * definition.
 */
#include "spsum.h"

TfrmSpSum::TfrmSpSum(QWidget *parent)
    : TfrmSalesReport(ReportId::SpSum, parent)
{
}

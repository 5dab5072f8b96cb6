/*
 * Binds this window to ReportId::YsSum; the shared base builds the rest from that report's
 * definition.
 */
#include "yssum.h"

TfrmYsSum::TfrmYsSum(QWidget *parent)
    : TfrmSalesReport(ReportId::YsSum, parent)
{
}

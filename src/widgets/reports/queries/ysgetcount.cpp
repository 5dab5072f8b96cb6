/*
 * Binds this window to ReportId::YsGetCount; the shared base builds the rest from that report's
 * definition.
 */
#include "ysgetcount.h"

TfrmYsGetCount::TfrmYsGetCount(QWidget *parent)
    : TfrmSalesReport(ReportId::YsGetCount, parent)
{
}

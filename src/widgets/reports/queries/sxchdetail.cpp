/*
 * Binds this window to ReportId::SXCHDetail; the shared base builds the rest from that report's
 * definition.
 */
#include "sxchdetail.h"

TfrmSXCHDetail::TfrmSXCHDetail(QWidget *parent)
    : TfrmSalesReport(ReportId::SXCHDetail, parent)
{
}

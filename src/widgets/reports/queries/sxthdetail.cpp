/*
 * Binds this window to ReportId::SXTHDetail; the shared base builds the rest from that report's
 * definition.
 */
#include "sxthdetail.h"

TfrmSXTHDETAIL::TfrmSXTHDETAIL(QWidget *parent)
    : TfrmSalesReport(ReportId::SXTHDetail, parent)
{
}

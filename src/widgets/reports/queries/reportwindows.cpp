/*
 * Maps each sales report id to a new window of its subclass, parented to the given widget and not
 * yet shown; each of the ten ids has its own class, and the caller decides when to show the
 * window.
 */
#include "reportwindows.h"

#include "sxchdetail.h"
#include "sxthdetail.h"
#include "daysale.h"
#include "monthsale.h"
#include "yearsale.h"
#include "khsum.h"
#include "empsum.h"
#include "spsum.h"
#include "yssum.h"
#include "ysgetcount.h"

namespace ReportWindows {

TfrmSalesReport *create(SalesReports::ReportId id, QWidget *parent)
{
    using SalesReports::ReportId;
    switch (id) {
    case ReportId::SXCHDetail: return new TfrmSXCHDetail(parent);
    case ReportId::SXTHDetail: return new TfrmSXTHDETAIL(parent);
    case ReportId::DaySale: return new TfrmDaySale(parent);
    case ReportId::MonthSale: return new TfrmMonthSale(parent);
    case ReportId::YearSale: return new TfrmYearSale(parent);
    case ReportId::KhSum: return new TfrmKhSum(parent);
    case ReportId::EmpSum: return new TfrmEmpSum(parent);
    case ReportId::SpSum: return new TfrmSpSum(parent);
    case ReportId::YsSum: return new TfrmYsSum(parent);
    case ReportId::YsGetCount: return new TfrmYsGetCount(parent);
    }
    // Reached only with a value that is none of the listed ids.
    return nullptr;
}

}

#pragma once

#include "reports/salesreports.h"

class TfrmSalesReport;
class QWidget;

/** The report windows by report. */
namespace ReportWindows {

/** A new window of the report (not shown). */
TfrmSalesReport *create(SalesReports::ReportId id, QWidget *parent = nullptr);

}

#pragma once

#include "printkind.h"
#include "reportdata.h"
#include "reportdocument.h"
#include "reportengine.h"

#include <QString>

struct AppContext;
class Database;

/** From a print kind and its data to laid-out pages: what preview, print and export share. */
namespace PrintJob {

/**
 * Loads the template `templateName` from the Reports folder of `appPath` and
 * lays `data` out with it. Throws SalesError: the template is missing
 * (ReportMessages::MissingFile) or broken, or the data does not fit it.
 */
ReportDocument prepare(const QString &appPath, const QString &templateName, const ReportData &data,
                       ReportOptions options = {});

/**
 * A bill of a bill kind by code, with `templateName` or, when empty, the
 * kind's default template (ReportTemplates::defaultFor). Throws SalesError.
 */
ReportDocument prepareBill(const Database &db, const AppContext &ctx, TBillType kind, const QString &billCode,
                           const QString &templateName = {}, ReportOptions options = {});

}

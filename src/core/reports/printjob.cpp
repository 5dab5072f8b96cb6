/*
 * Turns a template name and report data into laid-out pages. prepareBill chooses the template and
 * loads the bill, then hands both to prepare, which loads the template from the application's
 * Reports folder and passes it to the layout engine.
 */
#include "printjob.h"

#include "app/appcontext.h"
#include "printdata.h"
#include "reporttemplates.h"

namespace PrintJob {

ReportDocument prepare(const QString &appPath, const QString &templateName, const ReportData &data,
                       ReportOptions options)
{
    ReportTemplate tpl = ReportTemplates::load(appPath, templateName);
    if (tpl.name.isEmpty())
        tpl.name = templateName.trimmed();
    options.templateFolder = ReportTemplates::folder(appPath);
    return ReportEngine::layout(tpl, data, options);
}

ReportDocument prepareBill(const Database &db, const AppContext &ctx, TBillType kind, const QString &billCode,
                           const QString &templateName, ReportOptions options)
{
    // A blank or whitespace-only name falls back to the kind's default template; any other name is
    // trimmed before lookup.
    const QString name = templateName.trimmed().isEmpty() ? ReportTemplates::defaultFor(db, kind) : templateName.trimmed();
    const ReportData data = PrintData::loadBill(db, kind, billCode, ctx);
    return prepare(ctx.AppPath, name, data, options);
}

}

#pragma once

#include "reportdata.h"
#include "reportdocument.h"
#include "reporttemplate.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct ReportOptions
{
    QDate printDate = QDate::currentDate();   ///< the `PrintDate` variable
    QString templateFolder;                    ///< where image files named by the template are found
};

/**
 * Fills a template with data and lays it out on pages.
 *
 * Variables the engine gives every template, besides the data's own:
 * `Page`, `Pages`, `Line` (detail band: the printed line number, counting on
 * through padding rows), `RecordCount` (rows of "从表") and `PrintDate`.
 */
namespace ReportEngine {

/** The variables the engine provides; a data variable of the same name is ignored. */
const QStringList &engineVariables();

/**
 * What keeps `data` from filling `tpl`: expressions that do not parse, fields
 * the data sets lack, unknown variables, "从表" fields or `Line` outside the
 * detail band (other than inside SUM), pictures that cannot be read. Empty when
 * the report can be laid out.
 */
QStringList check(const ReportTemplate &tpl, const ReportData &data, const ReportOptions &options = {});

/**
 * The whole report as pages, or SalesError listing check()'s problems or the
 * first expression that fails (division by zero, text where a number belongs).
 * Nothing is laid out partially. Text is measured with the fonts of the running
 * QGuiApplication.
 */
ReportDocument layout(const ReportTemplate &tpl, const ReportData &data, const ReportOptions &options = {});

}

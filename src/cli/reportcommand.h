#pragma once

#include "commands.h"

namespace Cli {

/**
 * report NAME [--from DATE] [--to DATE] [--customer CODE] [--handler NAME]
 * [--product CODE] [--status approved|unapproved|all] [--account N]
 * (--csv FILE | --xlsx FILE | --pdf FILE): runs a report window's query with
 * the window's conditions and writes its whole result. NAME is the window's
 * form name (frmDaySale, frmYsGetCount...) in any case. Missing dates are the
 * window's opening ones. Bad options exit 2 and write nothing; an existing
 * target file is never overwritten.
 */
int report(const QString &appPath, const QStringList &args, Io io);

/** The lines of report for the usage text. */
QString reportUsage();

}

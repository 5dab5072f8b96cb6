#pragma once

#include "commands.h"

namespace Cli {

/**
 * import customers|products FILE [--sheet NAME] [--map COLUMN=TITLE...]
 * [--class N] [--state 启用|停用] [--check-only] [--user CODE] [--account N]:
 * the import of the two dialogs. Prints every problem by row; exit 1 when
 * anything is refused (nothing is then written), 2 for wrong arguments.
 */
int importData(const QString &appPath, const QStringList &args, Io io);

/** The lines of import for the usage text. */
QString importUsage();

}

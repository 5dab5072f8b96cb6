#pragma once

#include "appcontext.h"

#include <QString>

/** Start-up steps that need no window. */
namespace Startup {

/** Process-wide date and time formats: yyyy-mm-dd and hh:mm:ss. */
void applyProcessFormats();

/**
 * Reads `MultiDB` and `DBType` from the settings file, only when it has a
 * `SysSet` section; 326 otherwise. Does not create the file.
 */
void readEditionFlags(AppContext &ctx);

/** True when start-up must show the account-set chooser. */
bool needsChooser(const AppContext &ctx);

}

#pragma once

#include "appcontext.h"

#include <QString>

/** Start-up steps that need no window. */
namespace Startup {

/**
 * The process-wide locale: Chinese (China), so Qt's own dialogs and calendars
 * speak Chinese, with no group separator in numbers Qt formats. The program's
 * dates (yyyy-mm-dd, hh:mm:ss) and amounts never go through the locale.
 */
void applyProcessFormats();

/**
 * Reads `MultiDB` and `DBType` from the settings file, only when it has a
 * `SysSet` section; 326 otherwise. Does not create the file.
 */
void readEditionFlags(AppContext &ctx);

/** True when start-up must show the account-set chooser. */
bool needsChooser(const AppContext &ctx);

}

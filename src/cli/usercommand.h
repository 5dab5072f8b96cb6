#pragma once

#include "commands.h"

namespace Cli {

/** `user list | add CODE NAME --question Q | passwd CODE | rights CODE [--grant KEY...] [--revoke KEY...]`. */
int user(const QString &appPath, const QStringList &args, Io io);
QString userUsage();

}

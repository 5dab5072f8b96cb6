#pragma once

#include "commands.h"

namespace Cli {

/** `backup [--to FILE] [--account N]`: a checked copy of the account set (pg_dump on the server edition). */
int backup(const QString &appPath, const QStringList &args, Io io);
/** `restore FILE [--force] [--account N]`: replaces the account set by a checked backup. */
int restore(const QString &appPath, const QStringList &args, Io io);
/** `compact [--account N]`: VACUUM INTO and replace (VACUUM FULL on the server edition). */
int compact(const QString &appPath, const QStringList &args, Io io);

QString maintenanceUsage();

}

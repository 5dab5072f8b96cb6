#pragma once

#include "commands.h"

namespace Cli {

/**
 * server-init: prepares a PostgreSQL server for the network edition (the
 * register database and one account-set database, registered), and with
 * --write-settings points the home's settings file at that server.
 */
int serverInit(const QString &appPath, const QStringList &args, Io io);

}

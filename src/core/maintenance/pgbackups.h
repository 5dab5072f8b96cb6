#pragma once

#include "maintenanceerror.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;
struct ServerParams;

/**
 * Backup, restore and compaction of a network-edition account set (one
 * PostgreSQL database), with the server's own client programs: pg_dump's
 * custom format, checked with pg_restore's table of contents before it takes
 * its name; a restore goes into a new database first, is checked there, and
 * then takes the account set's name in one transaction, the old database
 * staying under a "_before_restore" name. The connection's password reaches
 * the programs only through their environment.
 */
namespace PgBackups {

/** The server's major version (15 for 15.4). Throws SalesError. */
int serverMajor(const Database &db);
/** The client program of that major version when installed, else the one on the PATH; empty when none. */
QString program(const QString &name, int major);

/**
 * Dumps `dbName` in the custom format into `folder` as `stem` + ".Bak" (or
 * `stem`-2.Bak ... when taken), through a checked work file. Returns the file.
 */
QString dump(const ServerParams &server, const QString &dbName, int major, const QString &folder,
             const QString &stem, const Maintenance::Progress &progress = {});
/** Dumps to exactly `target` (a backup never overwrites: TargetExists). */
QString dumpTo(const ServerParams &server, const QString &dbName, int major, const QString &target,
               const Maintenance::Progress &progress = {});
/** Throws NotAccountSet when `archive` is not a readable pg_dump archive. */
void checkArchive(const QString &archive, int major);

/** "<AccountSet>_Dbak<yyyyMMddhhmmss>", the network exit backup's name without ".Bak". */
QString exitBackupStem(const QString &accountSet, const QDateTime &now);
/** The folder of the network exit backups: `ServerBackupDir` + "Backup". Empty when not set. */
QString exitBackupFolder(const QString &serverBackupDir);

struct ExitBackupResult
{
    QString file;
    QStringList removed;
};
/** The network exit backup, rotated as the stand-alone one is. */
ExitBackupResult exitBackup(const ServerParams &server, const QString &accountSet, int major, const QString &folder,
                            const QDateTime &now, int keep, const Maintenance::Progress &progress = {});

struct RestoreResult
{
    QString oldDatabase;  ///< the replaced account set, kept under this name
};
/**
 * Restores `archive` as the account-set database `dbName`. `release` closes
 * this program's connections to `dbName` before the names are swapped; the
 * swap fails (InUse) while others are connected, leaving `dbName` as it was.
 */
RestoreResult restore(const ServerParams &server, const QString &maintenanceDb, const QString &dbName,
                      const QString &archive, int major, const std::function<void()> &release,
                      const Maintenance::Progress &progress = {}, const QDateTime &now = QDateTime::currentDateTime());

/** VACUUM (FULL, ANALYZE) of the connected account set. Throws SalesError. */
void compact(const Database &db);

}

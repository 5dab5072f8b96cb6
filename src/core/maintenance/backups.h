#pragma once

#include "maintenanceerror.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct AppContext;

/**
 * Backup, restore and compaction of a stand-alone (SQLite) account set, and
 * the exit backups of both editions' folders.
 *
 * Invariants: the account-set file is only ever replaced by one atomic rename
 * of a copy that has passed `PRAGMA integrity_check` and the schema check, so
 * the set's data is never only in a work file; a backup never overwrites a
 * file; work files live beside their target (same file system) under a dot
 * name and are removed on every failure. Every function throws
 * MaintenanceError and leaves the account set as it was when it does.
 */
namespace Maintenance {

/** The path with ".db" appended when its file name has no suffix. */
QString withDbSuffix(const QString &path);

/** Copies the account set (in use or not) to `target`, which must not exist. Returns the file written. */
QString backupSqlite(const QString &setFile, const QString &target, const Progress &progress = {});

struct RestoreResult
{
    QString safetyCopy;  ///< the replaced account set, kept as "<name>.before-restore-<time>.db"
};
/**
 * Replaces the account set by a copy of `source` once that copy has passed
 * the checks. `release` must close this program's connections to the set;
 * it is called only after the copy is known good, and the caller reconnects
 * afterwards whatever happened. Throws InUse when another connection keeps
 * the set open.
 */
RestoreResult restoreSqlite(const QString &setFile, const QString &source, const std::function<void()> &release,
                            const Progress &progress = {}, const QDateTime &now = QDateTime::currentDateTime());

struct CompactResult
{
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0;
};
/** VACUUM INTO a work file beside the set, check it, rename it over the set. `release` as for restore. */
CompactResult compactSqlite(const QString &setFile, const std::function<void()> &release, const Progress &progress = {});

// --- exit backups --------------------------------------------------------------------------------

/** The folder of the stand-alone exit backup: the trimmed `AutoDir`, or `AppPath` + "Backup" when empty. */
QString exitBackupFolder(const AppContext &ctx);
/** How many exit backups to keep: `SysSet`/`BackupKeep` of the settings file, default 30; 0 keeps all. */
int exitBackupsToKeep(const AppContext &ctx);
inline constexpr int DefaultBackupsToKeep = 30;

/** "yyyy-mm-dd hh_mm_ss" of `now`, the stand-alone exit backup's name without ".db". */
QString exitBackupStem(const QDateTime &now);

struct ExitBackupResult
{
    QString file;
    QStringList removed;  ///< older exit backups removed by the rotation
};
/**
 * The stand-alone exit backup into `folder` (which must exist: FolderMissing
 * otherwise) as "<stem>.db", or "<stem>-2.db" and so on when that name is
 * taken. After the new copy has passed its checks, the oldest exit backups
 * beyond `keep` are removed (never the new one).
 */
ExitBackupResult exitBackupSqlite(const QString &setFile, const QString &folder, const QDateTime &now, int keep,
                                  const Progress &progress = {});

/**
 * Removes the oldest files of `folder` whose names match `pattern` (a regular
 * expression whose first capture sorts them, the second the same-second
 * suffix) so that `keep` remain; `newest` is never removed. Returns the files removed.
 */
QStringList rotate(const QString &folder, const QString &pattern, int keep, const QString &newest);

/**
 * Places `work` at the first free name of `stem` + `suffix`, `stem`-2 +
 * `suffix`, ... in `folder`; returns the name used.
 */
QString placeUnderFreeName(const QString &work, const QString &folder, const QString &stem, const QString &suffix);

}

#pragma once

#include "maintenanceerror.h"

#include <QString>

struct sqlite3;

/**
 * The file-level steps under backup, restore and compaction of an SQLite
 * account set. A live WAL database is never copied as a file: copies go
 * through SQLite's online backup (one read snapshot, so writers carry on and
 * the copy holds exactly what was committed when it began) or VACUUM INTO.
 */
namespace SqliteFiles {

/**
 * Copies the database `source` into the new file `dest` (which must not
 * exist) from one read snapshot of `source`, opened read-only. Verify the
 * copy with verifyCopy() before it is used (it is a work file until then). Throws
 * MaintenanceError: NotAccountSet when `source` is not a readable database.
 */
enum class SourceKind {
    Live, ///< an account set in use: read through its WAL and shared memory
    File, ///< a file at rest (a backup to restore): read without writing anything beside it
};
void copyLive(const QString &source, const QString &dest, const Maintenance::Progress &progress = {},
              SourceKind kind = SourceKind::Live);

/**
 * Checks a copy: readable, `PRAGMA integrity_check` "ok", and the account-set
 * schema. Throws MaintenanceError(NotAccountSet) with the reason.
 */
void verifyCopy(const QString &path, const QString &label);

/** Renames `from` to `to` unless `to` exists (atomically); false when it exists. Throws on other errors. */
bool renameNoReplace(const QString &from, const QString &to);
/** Renames `from` over `to` atomically. Throws MaintenanceError. */
void renameReplace(const QString &from, const QString &to);
/** Puts a file's data and its directory entry on the disk. */
void syncFile(const QString &path);
void syncDirOf(const QString &path);
/** Removes a work file and what SQLite may have left beside it. */
void removeWork(const QString &path);

/**
 * Removes the work files a process that no longer runs left in `folder`
 * (a power cut in the middle of a copy). The account set itself is never
 * among them: it is only replaced by a rename of a finished copy.
 */
void removeStaleWork(const QString &folder);

/** A work name beside `target` that nothing else uses: ".<file name>.<tag>-<pid>". */
QString workNameFor(const QString &target, const QString &tag);

/**
 * Sole access to an account-set file while it is replaced: leaves WAL mode
 * (which SQLite allows only when no other connection is open) and holds an
 * exclusive lock until destroyed. Throws MaintenanceError(InUse) when another
 * connection has the file open.
 */
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString &path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

    sqlite3 *handle() const { return m_db; }
    /** VACUUM INTO `dest` from the locked file. */
    void vacuumInto(const QString &dest);
    /** A copy of the locked file by the online backup, into the new file `dest`. */
    void copyTo(const QString &dest);

private:
    sqlite3 *m_db = nullptr;
};

}

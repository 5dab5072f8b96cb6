/*
 * Backs up, restores and compacts account sets held on a PostgreSQL server by running the server's
 * client programs. program picks pg_dump or pg_restore for the server's major version, and runTool
 * runs it with the connection settings from environmentFor. dumpWork writes a custom-format
 * archive into a work file and checks it with checkArchive before dumpTo, dump or exitBackup
 * rename it into place. restore loads an archive into a new work database, checks its schema, then
 * swaps the database names in one transaction, keeping the old database under a before-restore
 * name. The same faultPoint step names as the SQLite backups let a hook interrupt each step.
 */
#include "pgbackups.h"

#include "backups.h"
#include "data/database.h"
#include "data/schemacheck.h"
#include "sqlitefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QCoreApplication>
#include <QRegularExpression>

namespace PgBackups {

namespace {

using Kind = MaintenanceError::Kind;

QProcessEnvironment environmentFor(const ServerParams &server)
{
    // Starts from this process's environment, so PATH and locale are kept. An empty password
    // removes any inherited PGPASSWORD instead of passing an empty one. PGCONNECT_TIMEOUT bounds
    // each tool's connection attempt to 10 seconds.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), server.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(server.port));
    env.insert(QStringLiteral("PGUSER"), server.user);
    if (server.password.isEmpty())
        env.remove(QStringLiteral("PGPASSWORD"));
    else
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return env;
}

/** Runs a client program to its end, reporting progress while it works; throws with its stderr on failure. */
QByteArray runTool(const QString &name, int major, const QStringList &args, const QProcessEnvironment &env,
                   const Maintenance::Progress &progress, const QString &step, Kind failure = Kind::Failed)
{
    const QString exe = program(name, major);
    // An empty path means neither the versioned directory nor PATH had the program; the message
    // names the client package for that major version.
    if (exe.isEmpty())
        throw MaintenanceError(Kind::Failed, QStringLiteral("找不到程序 %1（postgresql-client-%2）。").arg(name).arg(major));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForStarted(30000))
        throw MaintenanceError(Kind::Failed, QStringLiteral("%1：%2").arg(name, p.errorString()));
    QByteArray out;
    // Polls every 100 ms and drains stdout on each turn, so a tool writing to stdout cannot fill
    // the pipe and stall. Each turn also reports the step with -1, since the tools give no
    // percentage. The NotRunning check ends the loop once the process has already exited.
    while (!p.waitForFinished(100)) {
        if (p.state() == QProcess::NotRunning)
            break;
        out += p.readAllStandardOutput();
        if (progress)
            progress(step, -1);
    }
    out += p.readAllStandardOutput();
    // A crash or a nonzero exit throws the caller's failure kind with the tool's stderr, or with
    // QProcess's own error text when stderr is empty.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        throw MaintenanceError(failure, QStringLiteral("%1：%2").arg(name, err.isEmpty() ? p.errorString() : err));
    }
    return out;
}

QString quoteIdent(const QString &name)
{
    // Doubles embedded quotes, so a"b becomes "a""b" and the name is read as one identifier in the
    // DATABASE statements.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}

int serverMajor(const Database &db)
{
    const int num = db.scalar(QStringLiteral("SELECT current_setting('server_version_num')")).toInt();
    // server_version_num 150004 gives 15, and 90624 gives 9.
    return num / 10000;
}

QString program(const QString &name, int major)
{
    const QString versioned = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(major).arg(name);
    // The versioned directory is tried only for a known major version; otherwise PATH is searched,
    // which yields an empty string when nothing is found.
    if (major > 0 && QFileInfo(versioned).isExecutable())
        return versioned;
    return QStandardPaths::findExecutable(name);
}

void checkArchive(const QString &archive, int major)
{
    if (!QFileInfo(archive).isFile())
        throw MaintenanceError(Kind::SourceMissing, QStringLiteral("源文件不存在。"));
    // pg_restore --list reads only the archive's table of contents. A failure here counts as
    // NotAccountSet, and no progress is reported.
    runTool(QStringLiteral("pg_restore"), major, {QStringLiteral("--list"), archive}, QProcessEnvironment::systemEnvironment(),
            {}, QString(), Kind::NotAccountSet);
}

namespace {

/** pg_dump into a checked work file in `folder`; the caller places it. */
QString dumpWork(const ServerParams &server, const QString &dbName, int major, const QString &target,
                 const Maintenance::Progress &progress)
{
    const QString work = SqliteFiles::workNameFor(target, QStringLiteral("dump"));
    // Clears the work name before pg_dump writes to it.
    SqliteFiles::removeWork(work);
    QProcessEnvironment env = environmentFor(server);
    // PGDATABASE chooses the database, since the pg_dump arguments name none.
    env.insert(QStringLiteral("PGDATABASE"), dbName);
    try {
        Maintenance::faultPoint(QStringLiteral("copy"));
        // The custom format is the one pg_restore --list and restore read. --no-owner leaves
        // ownership statements out of the archive.
        runTool(QStringLiteral("pg_dump"), major, {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                                                   QStringLiteral("--file=") + work},
                env, progress, QStringLiteral("正在备份账套数据…"));
        Maintenance::faultPoint(QStringLiteral("check"));
        if (progress)
            progress(QStringLiteral("正在检查备份文件…"), -1);
        checkArchive(work, major);
        SqliteFiles::syncFile(work);
    } catch (...) {
        // Any failure up to and including the sync removes the work file before rethrowing, so
        // callers only ever receive a checked file.
        SqliteFiles::removeWork(work);
        throw;
    }
    return work;
}

}

QString dumpTo(const ServerParams &server, const QString &dbName, int major, const QString &target,
               const Maintenance::Progress &progress)
{
    // Both checks run before pg_dump starts, so a refused target costs no dump.
    if (QFileInfo::exists(target))
        throw MaintenanceError(Kind::TargetExists, QStringLiteral("文件“%1”已存在。").arg(target));
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        throw MaintenanceError(Kind::FolderMissing,
                               QStringLiteral("文件夹“%1”不存在。").arg(QFileInfo(target).absolutePath()));
    const QString work = dumpWork(server, dbName, major, target, progress);
    bool placed = false;
    try {
        Maintenance::faultPoint(QStringLiteral("replace"));
        placed = SqliteFiles::renameNoReplace(work, target);
    } catch (...) {
        SqliteFiles::removeWork(work);
        throw;
    }
    // renameNoReplace gives false when the target appeared during the dump; the work file is
    // removed and TargetExists is thrown.
    if (!placed) {
        SqliteFiles::removeWork(work);
        throw MaintenanceError(Kind::TargetExists, QStringLiteral("文件“%1”已存在。").arg(target));
    }
    return target;
}

QString dump(const ServerParams &server, const QString &dbName, int major, const QString &folder,
             const QString &stem, const Maintenance::Progress &progress)
{
    if (!QFileInfo(folder).isDir())
        throw MaintenanceError(Kind::FolderMissing, QStringLiteral("文件夹“%1”不存在。").arg(folder));
    const QString work =
        dumpWork(server, dbName, major, QDir(folder).absoluteFilePath(stem + QStringLiteral(".Bak")), progress);
    try {
        Maintenance::faultPoint(QStringLiteral("replace"));
        return Maintenance::placeUnderFreeName(work, folder, stem, QStringLiteral(".Bak"));
    } catch (...) {
        // placeUnderFreeName throws once all of its names are taken; the checked work file is
        // removed then as well.
        SqliteFiles::removeWork(work);
        throw;
    }
}

QString exitBackupStem(const QString &accountSet, const QDateTime &now)
{
    // The account-set name is trimmed, and the 14 timestamp digits match the \d{14} in
    // exitBackup's rotation pattern.
    return accountSet.trimmed() + QStringLiteral("_Dbak") + now.toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString exitBackupFolder(const QString &serverBackupDir)
{
    QString dir = serverBackupDir.trimmed();
    // An empty setting gives an empty string rather than a path.
    if (dir.isEmpty())
        return {};
    // Backslashes become slashes and a trailing slash is ensured: "C:\bak" gives "C:/bak/Backup".
    dir.replace(u'\\', u'/');
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + QStringLiteral("Backup");
}

ExitBackupResult exitBackup(const ServerParams &server, const QString &accountSet, int major, const QString &folder,
                            const QDateTime &now, int keep, const Maintenance::Progress &progress)
{
    ExitBackupResult r;
    r.file = dump(server, accountSet.trimmed(), major, folder, exitBackupStem(accountSet, now), progress);
    Maintenance::faultPoint(QStringLiteral("rotate"));
    r.removed = Maintenance::rotate(folder,
                                    u'^' + QRegularExpression::escape(accountSet.trimmed())
                                        + QStringLiteral(R"(_Dbak(\d{14})(?:-(\d+))?\.Bak$)"),
                                    keep, r.file);
    return r;
}

RestoreResult restore(const ServerParams &server, const QString &maintenanceDb, const QString &dbName,
                      const QString &archive, int major, const std::function<void()> &release,
                      const Maintenance::Progress &progress, const QDateTime &now)
{
    checkArchive(archive, major);
    const QString stamp = now.toString(QStringLiteral("yyyyMMddhhmmss"));
    // The work database's name holds the timestamp and this process's id, so two restores in the
    // same second from different processes get different names.
    const QString work = QStringLiteral("sl_restore_%1_%2").arg(stamp).arg(QCoreApplication::applicationPid());
    RestoreResult r;
    r.oldDatabase = dbName + QStringLiteral("_before_restore_") + stamp;
    // PostgreSQL identifiers are at most 63 bytes, so a set name too long for the suffix falls
    // back to a fixed prefix plus the timestamp.
    if (r.oldDatabase.toUtf8().size() > 63)
        r.oldDatabase = QStringLiteral("sl_before_restore_") + stamp;

    auto maintenance = Database::openPostgres(server, maintenanceDb);
    // template0 with UTF8 gives an empty database, whatever template1 holds.
    maintenance->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoteIdent(work)));
    bool swapped = false;
    // Once the swap has happened, the work name belongs to the live set, so nothing is dropped.
    // Errors from DROP are swallowed so the original exception reaches the caller.
    const auto dropWork = [&] {
        if (swapped)
            return;
        try {
            maintenance->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoteIdent(work)));
        } catch (const SalesError &) {
        }
    };
    try {
        Maintenance::faultPoint(QStringLiteral("copy"));
        // --single-transaction with --exit-on-error makes pg_restore load all or nothing. Its
        // failure counts as NotAccountSet.
        runTool(QStringLiteral("pg_restore"), major,
                {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                 QStringLiteral("--dbname=") + work, archive},
                environmentFor(server), progress, QStringLiteral("正在恢复账套数据…"), Kind::NotAccountSet);
        Maintenance::faultPoint(QStringLiteral("check"));
        if (progress)
            progress(QStringLiteral("正在检查恢复的数据…"), -1);
        {
            // The inner block closes this connection before the renames, which would otherwise
            // find a session on the work database.
            auto restored = Database::openPostgres(server, work);
            try {
                SchemaCheck::verify(*restored, QFileInfo(archive).fileName());
            } catch (const SalesError &e) {
                throw MaintenanceError(Kind::NotAccountSet, e.message());
            }
        }
        // release runs only after the restored data passed the schema check.
        if (release)
            release();
        Maintenance::faultPoint(QStringLiteral("replace"));
        // Both names change in one transaction; a session still on the old
        // database makes PostgreSQL refuse, and nothing has changed then.
        // Our own connection may take a moment to leave the server; a session
        // that stays is another program's (and PostgreSQL would wait five
        // seconds on each attempt to rename a database in use).
        const auto othersOn = [&] {
            return maintenance
                ->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = :n AND pid <> pg_backend_pid()"),
                         {{QStringLiteral("n"), dbName}})
                .toInt();
        };
        // Waits up to 30 times 100 ms for other sessions on the set to leave before giving up with
        // InUse.
        for (int wait = 0; wait < 30 && othersOn() > 0; ++wait)
            QThread::msleep(100);
        if (othersOn() > 0)
            throw MaintenanceError(Kind::InUse, QStringLiteral("账套数据库“%1”正被其他连接使用。").arg(dbName));
        QString lastError;
        // Up to three attempts, 100 ms apart. A failed attempt rolls back both renames, so the
        // names stay as they were.
        for (int attempt = 0; attempt < 3 && !swapped; ++attempt) {
            try {
                Transaction t(*maintenance);
                maintenance->execute(
                    QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoteIdent(dbName), quoteIdent(r.oldDatabase)));
                maintenance->execute(
                    QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoteIdent(work), quoteIdent(dbName)));
                t.commit();
                swapped = true;
            } catch (const SalesError &e) {
                // Our own connection may take a moment to leave the server.
                lastError = e.message();
                QThread::msleep(100);
            }
        }
        if (!swapped)
            throw MaintenanceError(Kind::InUse, QStringLiteral("账套数据库正被其他连接使用：") + lastError);
    } catch (...) {
        dropWork();
        throw;
    }
    return r;
}

void compact(const Database &db)
{
    // VACUUM FULL rewrites the tables to return free space, and ANALYZE refreshes the planner
    // statistics; both run on the caller's connection.
    db.execute(QStringLiteral("VACUUM (FULL, ANALYZE)"));
}

}

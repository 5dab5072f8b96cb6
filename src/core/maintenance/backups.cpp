/*
 * Makes, restores and compacts copies of a SQLite account set and runs the rotating exit backups.
 * Each operation builds its result in a work file named by SqliteFiles::workNameFor beside the
 * target, checks it with verifyCopy, syncs it, then moves it into place with one rename. Until its
 * placed flag is set, the WorkFile guard removes the work file on any exception. faultPoint marks
 * each step so a hook set with setFaultHook can throw there, and Progress callbacks receive a step
 * text with a percentage. Restore and compaction call release before they take the exclusive lock
 * on the set.
 */
#include "backups.h"

#include "app/appcontext.h"
#include "app/inifile.h"
#include "sqlitefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <unistd.h>

namespace Maintenance {

namespace {

using Kind = MaintenanceError::Kind;

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; setFaultHook and faultPoint share this one instance.
FaultHook &hook()
{
    static FaultHook h;
    return h;
}

/** Removes a work file unless it was placed. */
struct WorkFile
{
    QString path;
    bool placed = false;
    // Calls removeWork on the path before anything is written to it, so a file left under that
    // name earlier cannot become part of the new copy.
    explicit WorkFile(QString p) : path(std::move(p)) { SqliteFiles::removeWork(path); }
    // The destructor also runs during stack unwinding, so any throw between construction and
    // setting placed removes the work file.
    ~WorkFile()
    {
        if (!placed)
            SqliteFiles::removeWork(path);
    }
};

// Percent defaults to -1, which Progress treats as an unknown amount.
void report(const Progress &progress, const QString &step, int percent = -1)
{
    if (progress)
        progress(step, percent);
}

/** Forwards the copy's percentage under the step's text. */
Progress stepProgress(const Progress &progress, const QString &step)
{
    if (!progress)
        return {};
    // Keeps the step text and drops the one the copy passes in: the copy reporting 40 shows as
    // (step, 40). An empty Progress stays empty, so callers can still test it.
    return [progress, step](const QString &, int percent) { progress(step, percent); };
}

}

void setFaultHook(FaultHook h)
{
    hook() = std::move(h);
}

void faultPoint(const QString &step)
{
    if (hook())
        hook()(step);
}

QString withDbSuffix(const QString &path)
{
    const QFileInfo fi(path);
    // Only a missing suffix adds ".db": "bak/set" becomes "bak/set.db", while "set.old" is kept as
    // it is.
    return fi.suffix().isEmpty() ? path + QStringLiteral(".db") : path;
}

QString backupSqlite(const QString &setFile, const QString &target, const Progress &progress)
{
    const QString file = withDbSuffix(target);
    // Both checks run before any work file exists, so a refused target leaves nothing behind.
    if (QFileInfo::exists(file))
        throw MaintenanceError(Kind::TargetExists, QStringLiteral("文件“%1”已存在。").arg(file));
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        throw MaintenanceError(Kind::FolderMissing,
                               QStringLiteral("文件夹“%1”不存在。").arg(QFileInfo(file).absolutePath()));
    SqliteFiles::removeStaleWork(QFileInfo(file).absolutePath());
    WorkFile work(SqliteFiles::workNameFor(file, QStringLiteral("backup")));
    faultPoint(QStringLiteral("copy"));
    SqliteFiles::copyLive(setFile, work.path, stepProgress(progress, QStringLiteral("正在备份账套数据…")));
    report(progress, QStringLiteral("正在检查备份文件…"));
    faultPoint(QStringLiteral("check"));
    SqliteFiles::verifyCopy(work.path, QFileInfo(file).fileName());
    SqliteFiles::syncFile(work.path);
    faultPoint(QStringLiteral("replace"));
    // Another writer can create the file after the check above, so a false result from
    // renameNoReplace is the final refusal and is reported the same way.
    if (!SqliteFiles::renameNoReplace(work.path, file))
        throw MaintenanceError(Kind::TargetExists, QStringLiteral("文件“%1”已存在。").arg(file));
    work.placed = true;
    return file;
}

RestoreResult restoreSqlite(const QString &setFile, const QString &source, const std::function<void()> &release,
                            const Progress &progress, const QDateTime &now)
{
    if (!QFileInfo(source).isFile())
        throw MaintenanceError(Kind::SourceMissing, QStringLiteral("源文件不存在。"));
    // canonicalFilePath resolves links and relative parts, so the set reached through a different
    // path is still refused.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(setFile).canonicalFilePath())
        throw MaintenanceError(Kind::NotAccountSet, QStringLiteral("不能用当前账套文件恢复它自己。"));

    // The copy is made and checked before the account set is touched at all.
    SqliteFiles::removeStaleWork(QFileInfo(setFile).absolutePath());
    WorkFile work(SqliteFiles::workNameFor(setFile, QStringLiteral("restore")));
    faultPoint(QStringLiteral("copy"));
    SqliteFiles::copyLive(source, work.path, stepProgress(progress, QStringLiteral("正在读取备份文件…")),
                          SqliteFiles::SourceKind::File);
    report(progress, QStringLiteral("正在检查备份文件…"));
    faultPoint(QStringLiteral("check"));
    SqliteFiles::verifyCopy(work.path, QFileInfo(source).fileName());
    SqliteFiles::syncFile(work.path);

    const QFileInfo set(setFile);
    RestoreResult r;
    // The name is "<set>.before-restore-<yyyyMMdd-hhmmss>.db" in the set's folder. If that name is
    // taken, the loop below tries "-2", "-3" and so on until a name is free.
    r.safetyCopy = set.absolutePath() + u'/' + set.completeBaseName() + QStringLiteral(".before-restore-")
                   + now.toString(QStringLiteral("yyyyMMdd-hhmmss")) + QStringLiteral(".db");
    for (int n = 2; QFileInfo::exists(r.safetyCopy); ++n)
        r.safetyCopy = set.absolutePath() + u'/' + set.completeBaseName() + QStringLiteral(".before-restore-")
                       + now.toString(QStringLiteral("yyyyMMdd-hhmmss")) + u'-' + QString::number(n)
                       + QStringLiteral(".db");

    report(progress, QStringLiteral("正在替换账套文件…"));
    // release runs only after the copy has passed its checks, so a bad backup never closes the
    // program's connections.
    if (release)
        release();
    faultPoint(QStringLiteral("lock"));
    // The lock is taken after release and lives until return, so it is held while the safety copy
    // is made and the set is replaced.
    SqliteFiles::ExclusiveLock lock(setFile);
    // The set as it is now, kept beside it; a hard link costs nothing and is
    // exactly the old file, a copy stands in where links are not allowed.
    faultPoint(QStringLiteral("safety-copy"));
    // Any nonzero result, for example on a file system without hard links, falls back to a copy
    // made through the lock.
    if (::link(QFile::encodeName(setFile).constData(), QFile::encodeName(r.safetyCopy).constData()) != 0)
        lock.copyTo(r.safetyCopy);
    // Syncs the safety copy's directory entry before the set is replaced.
    SqliteFiles::syncDirOf(r.safetyCopy);
    try {
        faultPoint(QStringLiteral("replace"));
        SqliteFiles::renameReplace(work.path, setFile);
    } catch (...) {
        // A failed rename leaves the set unchanged, so the safety copy would only duplicate it; it
        // is removed and the exception goes on to the caller.
        QFile::remove(r.safetyCopy);
        throw;
    }
    work.placed = true;
    return r;
}

CompactResult compactSqlite(const QString &setFile, const std::function<void()> &release, const Progress &progress)
{
    if (!QFileInfo(setFile).isFile())
        throw MaintenanceError(Kind::SourceMissing, QStringLiteral("文件“%1”不存在。").arg(setFile));
    CompactResult r;
    SqliteFiles::removeStaleWork(QFileInfo(setFile).absolutePath());
    WorkFile work(SqliteFiles::workNameFor(setFile, QStringLiteral("compact")));
    if (release)
        release();
    faultPoint(QStringLiteral("lock"));
    SqliteFiles::ExclusiveLock lock(setFile);
    // Measured under the lock: leaving WAL has folded the log into the file.
    r.bytesBefore = QFileInfo(setFile).size();
    report(progress, QStringLiteral("正在压缩整理账套…"));
    faultPoint(QStringLiteral("copy"));
    // The vacuum writes the compacted database into the work file while the lock is held, so no
    // other writer changes the set in between.
    lock.vacuumInto(work.path);
    report(progress, QStringLiteral("正在检查整理后的文件…"));
    faultPoint(QStringLiteral("check"));
    SqliteFiles::verifyCopy(work.path, QFileInfo(setFile).fileName());
    SqliteFiles::syncFile(work.path);
    faultPoint(QStringLiteral("replace"));
    SqliteFiles::renameReplace(work.path, setFile);
    work.placed = true;
    // Measured on the set's path after the rename, so it is the size of the compacted file.
    r.bytesAfter = QFileInfo(setFile).size();
    return r;
}

QString exitBackupFolder(const AppContext &ctx)
{
    const QString dir = ctx.AutoDir.trimmed();
    // The two strings are joined without a separator: an AppPath of "/opt/app/" gives
    // "/opt/app/Backup".
    return dir.isEmpty() ? ctx.AppPath + QStringLiteral("Backup") : dir;
}

int exitBackupsToKeep(const AppContext &ctx)
{
    IniFile ini(ctx.settingsPath());
    // An unreadable settings file and a negative value both give DefaultBackupsToKeep. 0 is passed
    // through, and rotate then keeps every file.
    if (!ini.load())
        return DefaultBackupsToKeep;
    const int keep = ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("BackupKeep"), DefaultBackupsToKeep);
    return keep < 0 ? DefaultBackupsToKeep : keep;
}

QString exitBackupStem(const QDateTime &now)
{
    // Hours, minutes and seconds are joined by underscores. This is the layout the rotation
    // pattern in exitBackupSqlite matches.
    return now.toString(QStringLiteral("yyyy-MM-dd hh_mm_ss"));
}

QString placeUnderFreeName(const QString &work, const QString &folder, const QString &stem, const QString &suffix)
{
    const QString base = QDir(folder).absolutePath() + u'/';
    // Tries stem+suffix, then stem-2 up to stem-999. Because renameNoReplace itself refuses taken
    // names, no name is checked and then claimed separately. When all of them are taken, it throws
    // TargetExists naming the plain name.
    for (int n = 1; n < 1000; ++n) {
        const QString name = base + stem + (n == 1 ? QString() : u'-' + QString::number(n)) + suffix;
        if (SqliteFiles::renameNoReplace(work, name))
            return name;
    }
    throw MaintenanceError(Kind::TargetExists, QStringLiteral("文件“%1”已存在。").arg(base + stem + suffix));
}

ExitBackupResult exitBackupSqlite(const QString &setFile, const QString &folder, const QDateTime &now, int keep,
                                  const Progress &progress)
{
    if (!QFileInfo(folder).isDir())
        throw MaintenanceError(Kind::FolderMissing, QStringLiteral("文件夹“%1”不存在。").arg(folder));
    const QString stem = exitBackupStem(now);
    ExitBackupResult r;
    SqliteFiles::removeStaleWork(folder);
    // The work file is named after "<stem>.db" in the backup folder, so it lies on the same file
    // system as the final name.
    WorkFile work(SqliteFiles::workNameFor(QDir(folder).absoluteFilePath(stem + QStringLiteral(".db")),
                                           QStringLiteral("backup")));
    faultPoint(QStringLiteral("copy"));
    SqliteFiles::copyLive(setFile, work.path, stepProgress(progress, QStringLiteral("正在备份账套数据…")));
    report(progress, QStringLiteral("正在检查备份文件…"));
    faultPoint(QStringLiteral("check"));
    SqliteFiles::verifyCopy(work.path, stem + QStringLiteral(".db"));
    SqliteFiles::syncFile(work.path);
    faultPoint(QStringLiteral("replace"));
    r.file = placeUnderFreeName(work.path, folder, stem, QStringLiteral(".db"));
    work.placed = true;
    // Rotation runs after the backup is placed. A throw from here on leaves the new backup in the
    // folder, because placed is already true.
    faultPoint(QStringLiteral("rotate"));
    // Group 1 is the timestamp and group 2 the optional same-second number: "<stem>.db" sorts as n
    // 1, "<stem>-3.db" as n 3.
    r.removed = rotate(folder, QStringLiteral(R"(^(\d{4}-\d{2}-\d{2} \d{2}_\d{2}_\d{2})(?:-(\d+))?\.db$)"), keep,
                       r.file);
    return r;
}

QStringList rotate(const QString &folder, const QString &pattern, int keep, const QString &newest)
{
    // A keep of 0 or less removes nothing.
    if (keep <= 0)
        return {};
    const QRegularExpression re(pattern);
    struct Entry
    {
        QString key;
        int n;
        QString path;
    };
    QList<Entry> found;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files)) {
        const auto m = re.match(name);
        if (m.hasMatch())
            found.append({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), dir.absoluteFilePath(name)});
    }
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) {
        // The timestamps have fixed-width digits, so string order is time order. n breaks ties, so
        // "<stem>.db" comes before "<stem>-2.db".
        return a.key != b.key ? a.key < b.key : a.n < b.n;
    });
    const QString keepFile = QFileInfo(newest).absoluteFilePath();
    QStringList removed;
    // With 32 matches and keep 30, excess is 2 and the two oldest are removed. If one of them is
    // newest, it is skipped without counting, and the next oldest goes instead.
    qsizetype excess = found.size() - keep;
    for (const Entry &e : found) {
        if (excess <= 0)
            break;
        if (e.path == keepFile)
            continue;
        if (QFile::remove(e.path))
            removed << e.path;
        // The count drops even when QFile::remove fails, so an undeletable old file is not made up
        // for by deleting a newer one. removed lists only files actually deleted.
        --excess;
    }
    return removed;
}

}

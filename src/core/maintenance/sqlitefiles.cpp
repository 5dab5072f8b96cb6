/*
 * Low-level file steps for SQLite account sets: opening connections with uniform error reporting,
 * copying a database page by page from one read snapshot, checking a copy's integrity and schema,
 * renaming and syncing files, and naming and sweeping work files by the process id in their names.
 * copyLive and ExclusiveLock::copyTo both go through runBackup, and every failure leaves the
 * half-written destination removed with its journal, WAL and shm files. A work name from
 * workNameFor uses one of the tags removeStaleWork knows, so leftovers of a dead process are found
 * by name. ExclusiveLock owns its connection from construction to destruction, and vacuumInto and
 * copyTo run on that locked connection.
 */
#include "sqlitefiles.h"

#include "data/database.h"
#include "data/schemacheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace SqliteFiles {

namespace {

using Kind = MaintenanceError::Kind;

// A null connection means sqlite3_open_v2 could not even allocate one, so there is no message to
// read from it.
QString sqliteText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

/** An sqlite3 connection closed on every way out. */
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    // On failure SQLite may still hand back a connection that holds the error text; it is read for
    // the message and closed by the destructor. The 30 s busy timeout lets reads wait out other
    // writers' locks. Extended codes are why runBackup masks error codes with 0xff.
    void open(const QString &path, int flags, Kind failure)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK)
            throw MaintenanceError(failure, sqliteText(db));
        sqlite3_busy_timeout(db, 30000);
        sqlite3_extended_result_codes(db, 1);
    }
};

void exec(sqlite3 *db, const char *sql, Kind failure)
{
    char *err = nullptr;
    // The message SQLite wrote into err is preferred; sqlite3_free accepts the null it leaves on
    // some failures.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = err ? QString::fromUtf8(err) : sqliteText(db);
        sqlite3_free(err);
        throw MaintenanceError(failure, text);
    }
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

/** Copies every page of `src` (in its current read transaction, if any) into `dst`. */
void runBackup(sqlite3 *src, sqlite3 *dst, const Maintenance::Progress &progress, Kind readFailure)
{
    // Failure of init is reported from dst, where SQLite records it.
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b)
        throw MaintenanceError(Kind::Failed, sqliteText(dst));
    int rc = SQLITE_OK;
    // The snapshot is held for the whole copy, so the step size only paces the progress reports.
    constexpr int kPagesPerStep = 2048;
    while (true) {
        rc = sqlite3_backup_step(b, kPagesPerStep);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            const int left = sqlite3_backup_remaining(b);
            // The percentage is done pages over total, widened to 64 bits before multiplying by
            // 100; e.g. total 10000, left 6000 gives 40. A total of 0 before the first step
            // reports -1.
            progress(QString(), total > 0 ? int(qint64(total - left) * 100 / total) : -1);
        }
        if (rc == SQLITE_OK)
            continue;
        // Busy or locked steps are retried after 20 ms with no limit; only SQLITE_DONE or a hard
        // error ends the loop.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            sqlite3_sleep(20);
            continue;
        }
        break;
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        // The extended code is masked to its primary code. NOTADB or CORRUPT on the source means
        // the input itself is unreadable, so the caller's readFailure kind is used; the message
        // comes from whichever side holds an error.
        const int srcCode = sqlite3_errcode(src) & 0xff;
        const bool unreadable = srcCode == SQLITE_NOTADB || srcCode == SQLITE_CORRUPT;
        throw MaintenanceError(unreadable ? readFailure : Kind::Failed,
                               sqliteText(srcCode != SQLITE_OK ? src : dst));
    }
    if (sqlite3_errcode(dst) != SQLITE_OK && sqlite3_errcode(dst) != SQLITE_DONE)
        throw MaintenanceError(Kind::Failed, sqliteText(dst));
}

}

// E.g. target "/data/Sales.db", tag "backup", pid 4321 gives "/data/.Sales.db.backup-4321"; the
// leading dot hides it, and the pid lets removeStaleWork tell a live owner from a dead one.
QString workNameFor(const QString &target, const QString &tag)
{
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' + tag + u'-'
           + QString::number(QCoreApplication::applicationPid());
}

void removeStaleWork(const QString &folder)
{
    // Matches work names with one of the four tags and an optional SQLite side-file suffix,
    // capturing the pid; ".Sales.db.backup-4321-wal" is removed when /proc/4321 does not exist.
    static const QRegularExpression re(QStringLiteral(R"(^\..+\.(?:backup|restore|compact|dump)-(\d+)(?:-journal|-wal|-shm)?$)"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const auto m = re.match(name);
        if (m.hasMatch() && !QFileInfo::exists(QStringLiteral("/proc/") + m.captured(1)))
            QFile::remove(dir.absoluteFilePath(name));
    }
}

void removeWork(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void copyLive(const QString &source, const QString &dest, const Maintenance::Progress &progress, SourceKind kind)
{
    if (!QFileInfo(source).isFile())
        throw MaintenanceError(Kind::SourceMissing, QStringLiteral("文件“%1”不存在。").arg(source));
    if (QFileInfo::exists(dest))
        throw MaintenanceError(Kind::TargetExists, QStringLiteral("文件“%1”已存在。").arg(dest));
    // Not opened as a plain file: closing a descriptor of a database drops the
    // locks this process's connections hold on it. SQLite's own reads refuse
    // a foreign file; an empty one would pass as an empty database.
    if (QFileInfo(source).size() < 512)
        throw MaintenanceError(Kind::NotAccountSet, SchemaCheck::notAccountSet(QFileInfo(source).fileName())
                                                        + QStringLiteral("（file is not a database）"));
    Handle src;
    // A WAL file beside a file at rest still holds committed pages, so only without one is the
    // file opened immutable; otherwise it is read normally so its WAL is applied.
    if (kind == SourceKind::File && !QFileInfo::exists(source + QStringLiteral("-wal"))) {
        // A file at rest, opened so that nothing is written beside it (no -shm, no -wal).
        const QString uri = QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toString(QUrl::FullyEncoded)
                            + QStringLiteral("?immutable=1");
        src.open(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, Kind::NotAccountSet);
    } else {
        src.open(source, SQLITE_OPEN_READONLY, Kind::NotAccountSet);
    }
    // One read transaction for the whole copy: writers in other connections
    // carry on, and the copy is the database as it was when this began.
    exec(src.db, "BEGIN", Kind::Failed);
    // BEGIN is deferred, so this first read is what takes the snapshot, and it is also the first
    // point where a foreign file is rejected as NotAccountSet.
    exec(src.db, "SELECT count(*) FROM sqlite_master", Kind::NotAccountSet);
    try {
        Handle dst;
        dst.open(dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, Kind::Failed);
        exec(dst.db, "PRAGMA synchronous=FULL", Kind::Failed);
        runBackup(src.db, dst.db, progress, Kind::NotAccountSet);
    } catch (...) {
        sqlite3_exec(src.db, "ROLLBACK", nullptr, nullptr, nullptr);
        removeWork(dest);
        throw;
    }
    // Ends the read snapshot; nothing was written to the source.
    sqlite3_exec(src.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void verifyCopy(const QString &path, const QString &label)
{
    try {
        Handle h;
        h.open(path, SQLITE_OPEN_READWRITE, Kind::NotAccountSet);
        // The check looks every index entry up in its table: a cache that holds
        // the whole copy (up to 256 MB) spares most of the reads.
        sqlite3_exec(h.db, "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h.db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
            throw MaintenanceError(Kind::NotAccountSet, sqliteText(h.db));
        QStringList faults;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            // Only the first five fault lines are kept so the message stays readable.
            if (line != QLatin1String("ok") && faults.size() < 5)
                faults << line;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw MaintenanceError(Kind::NotAccountSet, sqliteText(h.db));
        if (!faults.isEmpty())
            throw MaintenanceError(Kind::NotAccountSet, faults.join(u'\n'));
    } catch (const MaintenanceError &e) {
        // Every failure of this first phase becomes NotAccountSet, prefixed with the label's
        // not-an-account-set text.
        throw MaintenanceError(Kind::NotAccountSet, SchemaCheck::notAccountSet(label) + u'\n' + e.message());
    }
    try {
        auto db = Database::openSqlite(path);
        SchemaCheck::verify(*db, label);
    } catch (const MaintenanceError &) {
        throw;
    } catch (const SalesError &e) {
        throw MaintenanceError(Kind::NotAccountSet, e.message());
    }
}

bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) {
        syncDirOf(to);
        return true;
    }
    if (errno == EEXIST)
        return false;
    // EINVAL or ENOSYS means the file system or kernel lacks RENAME_NOREPLACE; any other error is
    // a real failure.
    if (errno != EINVAL && errno != ENOSYS)
        throw MaintenanceError(Kind::Failed, errnoText());
    // A file system without the flag: a hard link fails as well when the name is taken.
    if (::link(f.constData(), t.constData()) != 0) {
        if (errno == EEXIST)
            return false;
        throw MaintenanceError(Kind::Failed, errnoText());
    }
    ::unlink(f.constData());
    syncDirOf(to);
    return true;
}

void renameReplace(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw MaintenanceError(Kind::Failed, errnoText());
    syncDirOf(to);
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // The data is flushed through a descriptor of its own; an fsync failure is thrown only after
    // that descriptor is closed.
    if (fd < 0)
        throw MaintenanceError(Kind::Failed, errnoText());
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw MaintenanceError(Kind::Failed, errnoText());
}

void syncDirOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened is passed over without an error.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

ExclusiveLock::ExclusiveLock(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw MaintenanceError(Kind::SourceMissing, QStringLiteral("文件“%1”不存在。").arg(path));
    Handle h;
    h.open(path, SQLITE_OPEN_READWRITE, Kind::Failed);
    // Replaces Handle's 30 s wait: a file others hold is reported as in use after 2 s.
    sqlite3_busy_timeout(h.db, 2000);
    const auto inUse = [&] {
        return MaintenanceError(Kind::InUse, QStringLiteral("账套文件正被其他程序使用：") + sqliteText(h.db));
    };
    // Leaving WAL needs every other connection gone; this is the test for "nobody else has it open".
    sqlite3_stmt *st = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(h.db, "PRAGMA journal_mode=DELETE", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw inUse();
    try {
        // In exclusive locking mode the lock taken by BEGIN EXCLUSIVE is kept after COMMIT until
        // the connection closes, so the file stays locked for this object's lifetime.
        exec(h.db, "PRAGMA locking_mode=EXCLUSIVE", Kind::Failed);
        exec(h.db, "BEGIN EXCLUSIVE", Kind::InUse);
        exec(h.db, "COMMIT", Kind::Failed);
    } catch (const MaintenanceError &e) {
        if (e.kind() == Kind::InUse)
            throw inUse();
        throw;
    }
    // Ownership moves from the Handle to the lock; nulling it stops the Handle's destructor
    // closing it.
    m_db = h.db;
    h.db = nullptr;
}

ExclusiveLock::~ExclusiveLock()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

void ExclusiveLock::vacuumInto(const QString &dest)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, "VACUUM INTO ?1", -1, &st, nullptr) != SQLITE_OK)
        throw MaintenanceError(Kind::Failed, sqliteText(m_db));
    const QByteArray name = QFile::encodeName(dest);
    // SQLITE_TRANSIENT makes SQLite copy the name, so the buffer need not outlive the statement.
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        // The message is taken before cleanup, which leaves no partial output behind.
        const QString text = sqliteText(m_db);
        removeWork(dest);
        throw MaintenanceError(Kind::Failed, text);
    }
}

void ExclusiveLock::copyTo(const QString &dest)
{
    Handle dst;
    dst.open(dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, Kind::Failed);
    try {
        exec(dst.db, "PRAGMA synchronous=FULL", Kind::Failed);
        runBackup(m_db, dst.db, {}, Kind::Failed);
    } catch (...) {
        // The destination connection is closed first so its files are no longer open when
        // removeWork deletes them, and the Handle then has nothing to close.
        sqlite3_close_v2(dst.db);
        dst.db = nullptr;
        removeWork(dest);
        throw;
    }
}

}

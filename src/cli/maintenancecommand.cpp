/*
 * Implements backup, restore and compact. Each command hands runMaintenance a lambda.
 * runMaintenance parses the shared options, opens the account set, times the lambda, and reports a
 * SalesError as exit 1 after the command's failure prefix; a parse error exits 2 and an account
 * set that cannot be opened exits ExitDatabase. Each lambda branches on ctx.isNetwork(): the
 * server edition works through PgBackups and the connection to the server, the local one through
 * Maintenance on the account set's file. Restore and local compact pass those routines a callback
 * that closes the data module's connections.
 */
#include "maintenancecommand.h"

#include "app/appcontext.h"
#include "data/datamodule.h"
#include "maintenance/backups.h"
#include "maintenance/pgbackups.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>

namespace Cli {

namespace {

// Filled by parse: account goes to openDataModule, to is accepted only for backup, and file and
// force only for restore.
struct Options
{
    QString account;
    QString to;
    QString file;
    bool force = false;
};

/** Parses the options a maintenance command takes; an error text for a bad command line. */
QString parse(const QStringList &args, Options &o, bool takesFile, bool takesTo)
{
    // --account is always accepted, --to only when takesTo, and --force and a positional file only
    // when takesFile. The first non-option argument becomes the file, so "restore a.db b.db" fails
    // with "unknown option: b.db". An empty result means success.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--force") && takesFile) {
            o.force = true;
        } else if (a == QLatin1String("--account") || (a == QLatin1String("--to") && takesTo)) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(a);
            (a == QLatin1String("--account") ? o.account : o.to) = args[++i];
        } else if (takesFile && o.file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            o.file = a;
        } else {
            return QStringLiteral("unknown option: %1").arg(a);
        }
    }
    if (takesFile && o.file.isEmpty())
        return QStringLiteral("the backup file to restore is missing");
    return {};
}

// Flushes standard output first so the error follows any output already written. It always returns
// 1; runMaintenance returns 2 itself for a parse error.
int fail(Io io, const QString &text)
{
    io.out.flush();
    io.err << text << Qt::endl;
    return 1;
}

// Converts milliseconds to seconds with one decimal: 2340 ms prints "2.3".
QString seconds(const QElapsedTimer &t)
{
    return QString::number(t.elapsed() / 1000.0, 'f', 1);
}

/** What every maintenance command shares: the account set opened, the run timed, a failure reported. */
struct Run
{
    // References to runMaintenance's locals, valid only while the body runs.
    AppContext &ctx;
    Tdm &dm;
    const Options &o;
};

/**
 * Parses the command line, opens the account set, runs `body` and prints the
 * seconds it took; a SalesError is reported after `failPrefix` (exit 1).
 */
int runMaintenance(const QString &appPath, const QStringList &args, Io io, bool takesFile, bool takesTo,
                   const QString &failPrefix, const std::function<int(const Run &)> &body)
{
    Options o;
    if (const QString problem = parse(args, o, takesFile, takesTo); !problem.isEmpty()) {
        fail(io, problem);
        return 2;
    }
    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    if (!openDataModule(ctx, dm, o.account, io, HomeMode::Prepare))
        return ExitDatabase;
    QElapsedTimer timer;
    timer.start();
    try {
        // A non-zero status from body is returned unchanged, and the seconds line is then not
        // printed.
        if (const int status = body(Run{ctx, dm, o}); status != 0)
            return status;
        io.out << "seconds: " << seconds(timer) << Qt::endl;
    } catch (const SalesError &e) {
        return fail(io, failPrefix + e.message());
    }
    return 0;
}

}

QString maintenanceUsage()
{
    return QStringLiteral(
        "  backup [--to FILE] [--account N]\n"
        "                       a checked copy of the account set made while it is in use; FILE gets\n"
        "                       \".db\" when it has no extension and is never overwritten (network\n"
        "                       edition: pg_dump -Fc; default folder Backup/ or the server backup folder)\n"
        "  restore FILE [--force] [--account N]\n"
        "                       replace the account set by a checked backup, keeping the old one beside\n"
        "                       it (network edition: needs --force; restores into a new database, then\n"
        "                       swaps the names)\n"
        "  compact [--account N]\n"
        "                       compact the account set (network edition: VACUUM FULL, ANALYZE)\n");
}

int backup(const QString &appPath, const QStringList &args, Io io)
{
    // Backup takes --to but no positional file.
    return runMaintenance(appPath, args, io, false, true, QStringLiteral("备份失败："), [&](const Run &run) {
        const AppContext &ctx = run.ctx;
        const Options &o = run.o;
        const QDateTime now = QDateTime::currentDateTime();
        QString file;
        if (ctx.isNetwork()) {
            const int major = PgBackups::serverMajor(run.dm.ADOCon());
            const ServerParams server = run.dm.serverParams();
            if (!o.to.isEmpty()) {
                file = PgBackups::dumpTo(server, ctx.AccountSet.trimmed(), major, o.to);
            } else {
                // An empty folder from exitBackupFolder falls back to the home's Backup folder,
                // created when missing. appPath is joined without a separator, so it has to end
                // with one.
                QString folder = PgBackups::exitBackupFolder(ctx.ServerBackupDir);
                if (folder.isEmpty()) {
                    folder = appPath + QStringLiteral("Backup");
                    QDir().mkpath(folder);
                }
                file = PgBackups::dump(server, ctx.AccountSet.trimmed(), major, folder,
                                       PgBackups::exitBackupStem(ctx.AccountSet, now));
            }
        } else {
            // With --to the target is passed on as given; otherwise a name is built in the Backup
            // folder.
            QString target = o.to;
            if (target.isEmpty()) {
                const QString folder = appPath + QStringLiteral("Backup");
                QDir().mkpath(folder);
                // The stem is the trimmed account set name, a space, and exitBackupStem(now). If
                // "stem.db" exists, "stem-2.db" is tried, then "stem-3.db", so an existing file is
                // never reused.
                const QString stem = folder + u'/' + ctx.AccountSet.trimmed() + u' ' + Maintenance::exitBackupStem(now);
                target = stem + QStringLiteral(".db");
                for (int n = 2; QFileInfo::exists(target); ++n)
                    target = stem + u'-' + QString::number(n) + QStringLiteral(".db");
            }
            file = Maintenance::backupSqlite(run.dm.accountSetFile(), target);
        }
        // file is the path returned by the backup routine, printed absolute together with its size
        // in bytes.
        io.out << "account set: " << ctx.AccountSet << '\n'
               << "backup: " << QFileInfo(file).absoluteFilePath() << '\n'
               << "bytes: " << QFileInfo(file).size() << '\n';
        return 0;
    });
}

int restore(const QString &appPath, const QStringList &args, Io io)
{
    return runMaintenance(appPath, args, io, true, false, QStringLiteral("恢复失败："), [&](const Run &run) {
        const AppContext &ctx = run.ctx;
        Tdm &dm = run.dm;
        const QString source = QFileInfo(run.o.file).absoluteFilePath();
        if (ctx.isNetwork()) {
            // The server restore refuses to run without --force, exiting 1 through fail; the local
            // restore asks for no confirmation.
            if (!run.o.force)
                return fail(io, QStringLiteral("服务器上的恢复会替换账套数据库“%1”，确认请加 --force。").arg(ctx.AccountSet));
            const int major = PgBackups::serverMajor(dm.ADOCon());
            const auto r = PgBackups::restore(dm.serverParams(), QStringLiteral("postgres"), ctx.AccountSet.trimmed(),
                                              source, major, [&dm] { dm.closeConnections(); });
            // r.oldDatabase names the database that keeps the previous contents.
            io.out << "account set: " << ctx.AccountSet << '\n'
                   << "restored from: " << source << '\n'
                   << "previous database kept as: " << r.oldDatabase << '\n';
        } else {
            // r.safetyCopy is where the local restore kept the previous account set.
            const auto r = Maintenance::restoreSqlite(dm.accountSetFile(), source, [&dm] { dm.closeConnections(); });
            io.out << "account set: " << ctx.AccountSet << '\n'
                   << "restored from: " << source << '\n'
                   << "previous account set kept as: " << r.safetyCopy << '\n';
        }
        return 0;
    });
}

int compact(const QString &appPath, const QStringList &args, Io io)
{
    // Compact takes neither a file nor --to, only --account.
    return runMaintenance(appPath, args, io, false, false, QStringLiteral("压缩整理失败："), [&](const Run &run) {
        Tdm &dm = run.dm;
        io.out << "account set: " << run.ctx.AccountSet << '\n';
        if (run.ctx.isNetwork()) {
            // The server compaction runs on the open connection and closes nothing; only the local
            // compaction reports sizes before and after.
            PgBackups::compact(dm.ADOCon());
            io.out << "VACUUM (FULL, ANALYZE): done\n";
        } else {
            const auto r = Maintenance::compactSqlite(dm.accountSetFile(), [&dm] { dm.closeConnections(); });
            io.out << "bytes before: " << r.bytesBefore << '\n' << "bytes after: " << r.bytesAfter << '\n';
        }
        return 0;
    });
}

}

#include "maintenancecommand.h"

#include "app/appcontext.h"
#include "data/datamodule.h"
#include "maintenance/backups.h"
#include "maintenance/pgbackups.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace Cli {

namespace {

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

int fail(Io io, const QString &text)
{
    io.out.flush();
    io.err << text << Qt::endl;
    return 1;
}

QString seconds(const QElapsedTimer &t)
{
    return QString::number(t.elapsed() / 1000.0, 'f', 1);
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
    Options o;
    if (const QString problem = parse(args, o, false, true); !problem.isEmpty()) {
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
    const QDateTime now = QDateTime::currentDateTime();
    try {
        QString file;
        if (ctx.isNetwork()) {
            const int major = PgBackups::serverMajor(dm.ADOCon());
            const ServerParams server = dm.serverParams();
            if (!o.to.isEmpty()) {
                file = PgBackups::dumpTo(server, ctx.AccountSet.trimmed(), major, o.to);
            } else {
                QString folder = PgBackups::exitBackupFolder(ctx.ServerBackupDir);
                if (folder.isEmpty()) {
                    folder = appPath + QStringLiteral("Backup");
                    QDir().mkpath(folder);
                }
                file = PgBackups::dump(server, ctx.AccountSet.trimmed(), major, folder,
                                       PgBackups::exitBackupStem(ctx.AccountSet, now));
            }
        } else {
            QString target = o.to;
            if (target.isEmpty()) {
                const QString folder = appPath + QStringLiteral("Backup");
                QDir().mkpath(folder);
                const QString stem = folder + u'/' + ctx.AccountSet.trimmed() + u' ' + Maintenance::exitBackupStem(now);
                target = stem + QStringLiteral(".db");
                for (int n = 2; QFileInfo::exists(target); ++n)
                    target = stem + u'-' + QString::number(n) + QStringLiteral(".db");
            }
            file = Maintenance::backupSqlite(dm.accountSetFile(), target);
        }
        io.out << "account set: " << ctx.AccountSet << '\n'
               << "backup: " << QFileInfo(file).absoluteFilePath() << '\n'
               << "bytes: " << QFileInfo(file).size() << '\n'
               << "seconds: " << seconds(timer) << Qt::endl;
    } catch (const SalesError &e) {
        return fail(io, QStringLiteral("备份失败：") + e.message());
    }
    return 0;
}

int restore(const QString &appPath, const QStringList &args, Io io)
{
    Options o;
    if (const QString problem = parse(args, o, true, false); !problem.isEmpty()) {
        fail(io, problem);
        return 2;
    }
    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    if (!openDataModule(ctx, dm, o.account, io, HomeMode::Prepare))
        return ExitDatabase;
    const QString source = QFileInfo(o.file).absoluteFilePath();
    QElapsedTimer timer;
    timer.start();
    try {
        if (ctx.isNetwork()) {
            if (!o.force)
                return fail(io, QStringLiteral("服务器上的恢复会替换账套数据库“%1”，确认请加 --force。").arg(ctx.AccountSet));
            const int major = PgBackups::serverMajor(dm.ADOCon());
            const auto r = PgBackups::restore(dm.serverParams(), QStringLiteral("postgres"), ctx.AccountSet.trimmed(),
                                              source, major, [&dm] { dm.closeConnections(); });
            io.out << "account set: " << ctx.AccountSet << '\n'
                   << "restored from: " << source << '\n'
                   << "previous database kept as: " << r.oldDatabase << '\n';
        } else {
            const auto r = Maintenance::restoreSqlite(dm.accountSetFile(), source, [&dm] { dm.closeConnections(); });
            io.out << "account set: " << ctx.AccountSet << '\n'
                   << "restored from: " << source << '\n'
                   << "previous account set kept as: " << r.safetyCopy << '\n';
        }
        io.out << "seconds: " << seconds(timer) << Qt::endl;
    } catch (const SalesError &e) {
        return fail(io, QStringLiteral("恢复失败：") + e.message());
    }
    return 0;
}

int compact(const QString &appPath, const QStringList &args, Io io)
{
    Options o;
    if (const QString problem = parse(args, o, false, false); !problem.isEmpty()) {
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
        io.out << "account set: " << ctx.AccountSet << '\n';
        if (ctx.isNetwork()) {
            PgBackups::compact(dm.ADOCon());
            io.out << "VACUUM (FULL, ANALYZE): done\n";
        } else {
            const auto r = Maintenance::compactSqlite(dm.accountSetFile(), [&dm] { dm.closeConnections(); });
            io.out << "bytes before: " << r.bytesBefore << '\n' << "bytes after: " << r.bytesAfter << '\n';
        }
        io.out << "seconds: " << seconds(timer) << Qt::endl;
    } catch (const SalesError &e) {
        return fail(io, QStringLiteral("压缩整理失败：") + e.message());
    }
    return 0;
}

}

/*
 * Initializes an account set by clearing chosen tables from a fixed list. A caller backs the set
 * up first with backupBeforeClearing, which dumps a PostgreSQL set or copies an SQLite file into
 * the exit-backup folder or the program's own Backup folder, then orders the tables with
 * clearingOrder and clears each with clearTable in its own transaction. Receipts come first
 * because clearing bills is refused while any receipt line refers to a bill.
 */
#include "systeminit.h"

#include "app/error.h"
#include "backups.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "pgbackups.h"

#include <QDir>
#include <QFileInfo>

#include <QStringList>

namespace SystemInit {

const QList<Item> &items()
{
    static const QList<Item> list = {
        {QStringLiteral("ZlEmployee"), QStringLiteral("清空员工资料")},
        {QStringLiteral("ZlCustom"), QStringLiteral("清空客户资料")},
        {QStringLiteral("ZlSpClass"), QStringLiteral("清空货品分类资料")},
        {QStringLiteral("ZlSpInfo"), QStringLiteral("清空货品资料")},
        {QStringLiteral("SXCH"), QStringLiteral("清空送货单据")},
        {QStringLiteral("SXSK"), QStringLiteral("清空收款单据")},
    };
    return list;
}

QStringList clearingOrder(const QStringList &tables)
{
    // E.g. {"SXCH","SXSK"} gives {"SXSK","SXCH"}; other names keep their order.
    QStringList out;
    if (tables.contains(QStringLiteral("SXSK")))
        out << QStringLiteral("SXSK");
    for (const QString &t : tables)
        if (t != QLatin1String("SXSK"))
            out << t;
    return out;
}

QString backupBeforeClearing(Tdm &dm, const QDateTime &now, const Maintenance::Progress &progress)
{
    const AppContext &ctx = dm.context();
    const QString fallback = ctx.AppPath + QStringLiteral("Backup");
    // A preferred folder that is unset or not a directory falls back to the program's Backup
    // folder, created when absent.
    const auto folderOr = [&](const QString &preferred) {
        if (!preferred.isEmpty() && QFileInfo(preferred).isDir())
            return preferred;
        QDir().mkpath(fallback);
        return fallback;
    };
    const QString stem = ctx.AccountSet.trimmed() + QStringLiteral(" 初始化前 ") + Maintenance::exitBackupStem(now);
    if (dm.ADOCon().engine() == Engine::PostgreSQL) {
        const QString folder = folderOr(PgBackups::exitBackupFolder(ctx.ServerBackupDir));
        return PgBackups::dump(dm.serverParams(), ctx.AccountSet.trimmed(), PgBackups::serverMajor(dm.ADOCon()), folder,
                               stem, progress);
    }
    const QString folder = folderOr(Maintenance::exitBackupFolder(ctx));
    QString target = folder + u'/' + stem + QStringLiteral(".db");
    // A taken name gets "-2", "-3" and so on until one is free.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + u'/' + stem + u'-' + QString::number(n) + QStringLiteral(".db");
    return Maintenance::backupSqlite(dm.accountSetFile(), target, progress);
}

void clearTable(const Database &db, const QString &table)
{
    // Table names only from the fixed list.
    const Item *item = nullptr;
    // Matching ignores case and surrounding spaces, and the statement uses the list's own
    // spelling, so no caller text reaches the SQL.
    for (const Item &i : items())
        if (i.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            item = &i;
    if (!item)
        throw SalesError(QStringLiteral("未知的数据表：%1").arg(table));

    // The line tables are deleted before their headers, and any throw before commit() leaves the
    // transaction uncommitted.
    Transaction t(db);
    if (item->table == QLatin1String("SXSK")) {
        db.write(QStringLiteral("DELETE FROM SXSK_2"));
        db.write(QStringLiteral("DELETE FROM SXSK"));
        // Without receipts no bill has received anything.
        db.write(QStringLiteral("UPDATE SXCH SET GetedMoney = 0, IsOver = (0 >= YsMoney) "
                                "WHERE GetedMoney <> 0 OR IsOver <> (0 >= YsMoney)"));
    } else if (item->table == QLatin1String("SXCH")) {
        // Refuses when any receipt line still points at a bill, so receipts must be cleared first.
        const QVariant paid = db.scalar(QStringLiteral("SELECT 1 FROM SXSK_2 l JOIN SXCH b ON b.BillCode = l.BusBillCode LIMIT 1"));
        if (paid.isValid())
            throw SalesError(QStringLiteral("还有收款单据收取这些单据的款项，请先清空收款单据。"));
        db.write(QStringLiteral("DELETE FROM SXCH_2"));
        db.write(QStringLiteral("DELETE FROM SXCH"));
    } else {
        db.write(QStringLiteral("DELETE FROM ") + item->table);
    }
    t.commit();
}

}

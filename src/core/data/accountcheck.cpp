/*
 * Checks an account set's database for consistency and returns readable problem texts, an empty
 * list when nothing is wrong. It first compares tables and columns with Schema and stops there if
 * anything is missing. Otherwise it runs SQLite's own integrity and foreign-key checks on that
 * engine, then, for every engine, looks for orphan lines, header totals that differ from their
 * lines, receipt totals, received money, malformed codes and duplicate codes. Each check only
 * appends to the shared problems list.
 */
#include "accountcheck.h"

#include "app/money.h"
#include "billcodes.h"
#include "database.h"
#include "schema.h"

#include <QSqlQuery>
#include <functional>

namespace {

// Line-type texts that SXSK_2.BillType holds to say which kind of bill a receipt line pays; the
// queries bind them as :ship and :ret.
const QString ShipmentLine = QStringLiteral("销售出货单");
const QString ReturnLine = QStringLiteral("销售退货单");

/**
 * A bill's received money is nothing but the approved receipt lines that pay
 * it (a return's refund: their negated amounts); IsOver and IsFp follow
 * GetedMoney / YsMoney and FpCode.
 */
void checkReceivedMoney(const Database &db, QStringList &problems)
{
    const QVariantMap kinds{{QStringLiteral("ship"), ShipmentLine}, {QStringLiteral("ret"), ReturnLine}};
    {
        // Sums the ThisGet of approved receipts for each paid bill and line type, negated for
        // returns, and reports every bill whose GetedMoney differs: receipt lines of 50 against a
        // return expect GetedMoney -50, and a bill with no receipts expects 0.
        QSqlQuery q = db.run(QStringLiteral(
            "SELECT h.BillCode, h.GetedMoney, CASE WHEN h.BillType = 2 THEN 0 - COALESCE(s.m, 0) ELSE COALESCE(s.m, 0) END "
            "FROM SXCH h LEFT JOIN (SELECT l.BusBillCode AS code, l.BillType AS kind, SUM(l.ThisGet) AS m FROM SXSK_2 l "
            "JOIN SXSK r ON r.BillCode = l.BillCode WHERE r.IsSH = TRUE GROUP BY l.BusBillCode, l.BillType) s "
            "ON s.code = h.BillCode AND s.kind = (CASE WHEN h.BillType = 2 THEN :ret ELSE :ship END) "
            "WHERE h.GetedMoney <> CASE WHEN h.BillType = 2 THEN 0 - COALESCE(s.m, 0) ELSE COALESCE(s.m, 0) END "
            "ORDER BY h.BillCode"),
            kinds);
        while (q.next())
            problems << QStringLiteral("单据 %1 的已收金额与已审核的收款明细不符：%2 / %3")
                            .arg(q.value(0).toString(), Money::fromDb(q.value(1)).toPlainString(),
                                 Money::fromDb(q.value(2)).toPlainString());
    }
    {
        // Finds receipt lines whose type is neither text, whose bill does not exist as that kind,
        // or whose bill is unapproved.
        QSqlQuery q = db.run(QStringLiteral(
            "SELECT l.BillCode, l.BusBillCode, l.BillType, h.BillCode, h.IsSH FROM SXSK_2 l "
            "LEFT JOIN SXCH h ON h.BillCode = l.BusBillCode "
            "AND h.BillType = (CASE WHEN l.BillType = :ret THEN 2 ELSE 1 END) "
            "WHERE h.BillCode IS NULL OR h.IsSH = FALSE OR l.BillType NOT IN (:ship, :ret) "
            "ORDER BY l.BillCode, l.SH"),
            kinds);
        while (q.next()) {
            const QString receipt = q.value(0).toString(), bill = q.value(1).toString(), type = q.value(2).toString();
            // The type is tested first because the join maps any unknown type to BillType 1 and
            // could still find a header.
            if (type != ShipmentLine && type != ReturnLine)
                problems << QStringLiteral("收款单 %1 的明细单据类型无效：%2").arg(receipt, type);
            else if (q.value(3).isNull())
                problems << QStringLiteral("收款单 %1 的明细指向不存在的%2：%3").arg(receipt, type, bill);
            else
                problems << QStringLiteral("收款单 %1 的明细指向未审核的单据：%2").arg(receipt, bill);
        }
    }
    {
        // IsOver must equal GetedMoney >= YsMoney: YsMoney 100 with GetedMoney 100 must be
        // settled.
        QSqlQuery q = db.run(QStringLiteral("SELECT BillCode FROM SXCH WHERE IsOver <> (GetedMoney >= YsMoney) ORDER BY BillCode"));
        while (q.next())
            problems << QStringLiteral("单据 %1 的结算状态与已收金额不符").arg(q.value(0).toString());
    }
    {
        // IsFp must be true exactly when FpCode holds non-blank text.
        QSqlQuery q = db.run(
            QStringLiteral("SELECT BillCode FROM SXCH WHERE IsFp <> (COALESCE(TRIM(FpCode), '') <> '') ORDER BY BillCode"));
        while (q.next())
            problems << QStringLiteral("单据 %1 的开票状态与发票号码不符").arg(q.value(0).toString());
    }
}

}

QStringList checkAccountSet(const Database &db)
{
    QStringList problems;

    for (const Schema::Table &t : Schema::accountTables()) {
        if (!db.hasTable(t.name)) {
            problems << QStringLiteral("缺少数据表 %1").arg(t.name);
            continue;
        }
        const QStringList have = db.columnsOf(t.name);
        for (const Schema::Column &c : t.columns)
            if (!have.contains(c.name, Qt::CaseInsensitive))
                problems << QStringLiteral("数据表 %1 缺少字段 %2").arg(t.name, c.name);
    }
    // Stops after structural problems, because the queries below name those tables and columns.
    if (!problems.isEmpty())
        return problems;

    if (db.engine() == Engine::SQLite) {
        QSqlQuery q = db.run(QStringLiteral("PRAGMA integrity_check"));
        while (q.next()) {
            const QString r = q.value(0).toString();
            // integrity_check returns a single "ok" row for a sound file; any other row is a
            // problem.
            if (r != QLatin1String("ok"))
                problems << QStringLiteral("完整性检查：%1").arg(r);
        }
        QSqlQuery fk = db.run(QStringLiteral("PRAGMA foreign_key_check"));
        while (fk.next())
            problems << QStringLiteral("外键错误：表 %1 第 %2 行引用 %3").arg(fk.value(0).toString(), fk.value(1).toString(),
                                                                          fk.value(2).toString());
    }

    // Reports each bill code that has lines but no header row.
    const auto orphans = [&](const QString &lines, const QString &header) {
        QSqlQuery q = db.run(QStringLiteral("SELECT DISTINCT l.BillCode FROM %1 l LEFT JOIN %2 h ON h.BillCode = l.BillCode "
                                            "WHERE h.BillCode IS NULL ORDER BY l.BillCode")
                                 .arg(lines, header));
        while (q.next())
            problems << QStringLiteral("%1 中的明细行没有单据头：%2").arg(lines, q.value(0).toString());
    };
    orphans(QStringLiteral("SXCH_2"), QStringLiteral("SXCH"));
    orphans(QStringLiteral("SXSK_2"), QStringLiteral("SXSK"));

    {
        // A bill without lines is compared against zero quantity and amount.
        QSqlQuery q = db.run(QStringLiteral(
            "SELECT h.BillCode, h.BillQty, h.BillMoney, COALESCE(s.q, 0), COALESCE(s.m, 0) FROM SXCH h "
            "LEFT JOIN (SELECT BillCode, SUM(SpQty) AS q, SUM(SpMoney) AS m FROM SXCH_2 GROUP BY BillCode) s "
            "ON s.BillCode = h.BillCode "
            "WHERE h.BillQty <> COALESCE(s.q, 0) OR h.BillMoney <> COALESCE(s.m, 0) ORDER BY h.BillCode"));
        // The arguments are ordered header quantity, line quantity, header amount, line amount,
        // which is why the value indices go 1, 3, 2, 4.
        while (q.next())
            problems << QStringLiteral("单据 %1 的合计与明细不符：数量 %2 / %3，金额 %4 / %5")
                            .arg(q.value(0).toString(), Money::fromDb(q.value(1)).toPlainString(),
                                 Money::fromDb(q.value(3)).toPlainString(), Money::fromDb(q.value(2)).toPlainString(),
                                 Money::fromDb(q.value(4)).toPlainString());
    }
    {
        // A receipt's GetedMoney must equal the sum of ThisGet over all of its lines.
        QSqlQuery q = db.run(QStringLiteral(
            "SELECT h.BillCode, h.GetedMoney, COALESCE(s.m, 0) FROM SXSK h "
            "LEFT JOIN (SELECT BillCode, SUM(ThisGet) AS m FROM SXSK_2 GROUP BY BillCode) s ON s.BillCode = h.BillCode "
            "WHERE h.GetedMoney <> COALESCE(s.m, 0) ORDER BY h.BillCode"));
        while (q.next())
            problems << QStringLiteral("收款单 %1 的本次收款与明细不符：%2 / %3")
                            .arg(q.value(0).toString(), Money::fromDb(q.value(1)).toPlainString(),
                                 Money::fromDb(q.value(2)).toPlainString());
    }

    checkReceivedMoney(db, problems);

    // prefixOf picks the expected prefix from each row, so one helper serves both tables.
    const auto codes = [&](const QString &sql, const std::function<QString(const QSqlQuery &)> &prefixOf) {
        QSqlQuery q = db.run(sql);
        while (q.next()) {
            const QString code = q.value(0).toString();
            const QString prefix = prefixOf(q);
            if (!BillCodes::isWellFormed(code, prefix))
                problems << QStringLiteral("单据编号格式不正确：%1").arg(code);
        }
    };
    // BillType 2 expects the return prefix; any other value expects the shipment prefix.
    codes(QStringLiteral("SELECT BillCode, BillType FROM SXCH ORDER BY BillCode"), [](const QSqlQuery &q) {
        return q.value(1).toInt() == 2 ? Schema::ReturnPrefix : Schema::ShipmentPrefix;
    });
    codes(QStringLiteral("SELECT BillCode FROM SXSK ORDER BY BillCode"), [](const QSqlQuery &) { return Schema::ReceiptPrefix; });

    // Any code that occurs more than once in a table is reported with its count.
    for (const QString &t : {QStringLiteral("SXCH"), QStringLiteral("SXSK")}) {
        QSqlQuery q = db.run(QStringLiteral("SELECT BillCode, COUNT(*) FROM %1 GROUP BY BillCode HAVING COUNT(*) > 1").arg(t));
        while (q.next())
            problems << QStringLiteral("单据编号重复：%1（%2 次）").arg(q.value(0).toString(), q.value(1).toString());
    }
    return problems;
}

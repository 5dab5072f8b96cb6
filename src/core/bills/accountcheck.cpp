#include "accountcheck.h"

#include "app/money.h"
#include "data/billcodes.h"
#include "billcalc.h"
#include "billtypes.h"
#include "data/database.h"
#include "data/schema.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

namespace {

using Problems = QStringList;
using Row = std::function<void(const QSqlQuery &)>;

/**
 * Runs `sql` and hands over each row. QSqlQuery::next() answers false for a
 * failure on a later row just as for the end: that failure throws here like
 * one on the first row.
 */
void forEachRow(const Database &db, const QString &sql, const QVariantMap &params, const Row &row)
{
    QSqlQuery q = db.run(sql, params);
    while (q.next())
        row(q);
    // Checked after the loop, because only lastError tells a failed step apart from the end of the
    // rows.
    if (const QSqlError e = q.lastError(); e.isValid())
        throw DbError(e, Database::errorText(e));
}

void forEachRow(const Database &db, const QString &sql, const Row &row)
{
    forEachRow(db, sql, {}, row);
}

QString shown(const QVariant &v)
{
    // NULL gets its own marker, so it is never confused with an empty text, which shows as empty
    // quotes.
    return v.isNull() ? QStringLiteral("（空）") : QStringLiteral("“%1”").arg(v.toString());
}

/** Adds amounts of ten-thousandths and remembers when the total left 64 bits. */
struct Total
{
    qint64 units = 0;
    // Once an addition overflows, the flag stays set and units holds a wrapped value. Callers must
    // check overflow before they use value().
    bool overflow = false;

    // The GCC/Clang builtin stores the wrapped sum into units and reports the overflow. The ||
    // keeps an earlier overflow from being cleared.
    void add(Money m) { overflow = overflow || __builtin_add_overflow(units, m.units(), &units); }
    Money value() const { return Money::fromUnits(units); }
};

/** The discount as SalesBillStore::load reads it; nullopt beyond the limit or not a number. */
std::optional<Money> discountOf(const QVariant &v)
{
    if (v.isNull())
        return Money::fromInt(1);
    const double jk = v.toDouble();
    // NaN, infinity and oversized values are screened before Money::fromDouble is called, so they
    // become nullopt rather than a thrown error.
    if (!std::isfinite(jk) || std::abs(jk) > BillCalc::Limit.toDouble())
        return std::nullopt;
    return Money::fromDouble(jk);
}

// --- the engine's own checks -------------------------------------------------

void checkIntegrity(const Database &db, Problems &problems)
{
    forEachRow(db, QStringLiteral("PRAGMA integrity_check"), [&](const QSqlQuery &q) {
        const QString r = q.value(0).toString();
        // integrity_check returns a single "ok" row when the database is sound; otherwise each
        // returned row describes one problem.
        if (r != QLatin1String("ok"))
            problems << QStringLiteral("完整性检查：%1").arg(r);
    });
}

void checkForeignKeys(const Database &db, Problems &problems)
{
    forEachRow(db, QStringLiteral("PRAGMA foreign_key_check"), [&](const QSqlQuery &q) {
        // Each row of foreign_key_check gives the child table, the child rowid and the parent
        // table.
        problems << QStringLiteral("外键错误：表 %1 第 %2 行引用 %3")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    });
}

// --- headers and lines -------------------------------------------------------

void checkOrphans(const Database &db, Problems &problems)
{
    for (const auto &[lines, header] : {std::pair{QStringLiteral("SXCH_2"), QStringLiteral("SXCH")},
                                        std::pair{QStringLiteral("SXSK_2"), QStringLiteral("SXSK")}})
        forEachRow(db,
                   QStringLiteral("SELECT DISTINCT l.BillCode FROM %1 l LEFT JOIN %2 h ON h.BillCode = l.BillCode "
                                  "WHERE h.BillCode IS NULL ORDER BY l.BillCode")
                       .arg(lines, header),
                   [&, lines = lines](const QSqlQuery &q) {
                       problems << QStringLiteral("%1 中的明细行没有单据头：%2").arg(lines, q.value(0).toString());
                   });
}

/** No store saves a bill or a receipt without lines. */
void checkBillsWithoutLines(const Database &db, Problems &problems)
{
    for (const auto &[header, lines, kind] :
         {std::tuple{QStringLiteral("SXCH"), QStringLiteral("SXCH_2"), QStringLiteral("单据")},
          std::tuple{QStringLiteral("SXSK"), QStringLiteral("SXSK_2"), QStringLiteral("收款单")}})
        forEachRow(db,
                   QStringLiteral("SELECT h.BillCode FROM %1 h WHERE NOT EXISTS "
                                  "(SELECT 1 FROM %2 l WHERE l.BillCode = h.BillCode) ORDER BY h.BillCode")
                       .arg(header, lines),
                   [&, kind = kind](const QSqlQuery &q) {
                       problems << QStringLiteral("%1 %2 没有明细行").arg(kind, q.value(0).toString());
                   });
}

/**
 * Line numbers of one bill's lines, read in (BillCode, SH) order: each must
 * be positive and, with the unique key gone, may still appear only once.
 */
class LineNumbers
{
public:
    explicit LineNumbers(QString kind) : m_kind(std::move(kind)) {}

    void next(const QString &bill, int sh, Problems &problems)
    {
        // A non-positive number is reported as invalid and is not also tested for duplication.
        if (sh <= 0)
            problems << QStringLiteral("%1 %2 的明细行号无效：%3").arg(m_kind, bill, QString::number(sh));
        else if (bill == m_bill && sh == m_sh)
            problems << QStringLiteral("%1 %2 的明细行号重复：%3").arg(m_kind, bill, QString::number(sh));
        // The state moves on even after an invalid number, so the next row compares with this one.
        // The initial m_sh of 0 can never match a valid number.
        m_bill = bill;
        m_sh = sh;
    }

private:
    QString m_kind;
    QString m_bill;
    int m_sh = 0;
};

struct LineTotals
{
    Total qty;
    Total money;
};

/**
 * Every shipment and return line in one pass: its number, its values within
 * the limit, its discounted price and amount as a window computes them; then
 * each header's BillQty and BillMoney against its lines' totals, added here
 * so that a total beyond 64 bits names its bill instead of failing the query.
 */
void checkSalesLines(const Database &db, Problems &problems)
{
    // Per-bill sums of quantity and amount, filled by the line pass and read by the header pass.
    QHash<QString, LineTotals> totals;
    LineNumbers numbers(QStringLiteral("单据"));
    forEachRow(db,
               QStringLiteral("SELECT BillCode, SH, SpQty, SpPrice, JK, JKPrice, SpMoney FROM SXCH_2 ORDER BY BillCode, SH"),
               [&](const QSqlQuery &q) {
                   const QString bill = q.value(0).toString();
                   const int sh = q.value(1).toInt();
                   numbers.next(bill, sh, problems);
                   const Money qty = Money::fromDb(q.value(2)), price = Money::fromDb(q.value(3)),
                               jkPrice = Money::fromDb(q.value(5)), amount = Money::fromDb(q.value(6));
                   const std::optional<Money> jk = discountOf(q.value(4));
                   // Every line is totalled, including out-of-range ones, so the header comparison
                   // always covers all of the bill's lines.
                   LineTotals &t = totals[bill];
                   t.qty.add(qty);
                   t.money.add(amount);

                   bool inRange = jk.has_value();
                   if (!jk)
                       problems << QStringLiteral("单据 %1 第 %2 行的折扣超出允许范围：%3")
                                       .arg(bill, QString::number(sh), q.value(4).toString());
                   // All four cells are tested so that each one out of range gets its own message.
                   const struct { Money value; const char *label; } cells[] = {
                       {qty, "数量"}, {price, "单价"}, {jkPrice, "折后价"}, {amount, "金额"}};
                   for (const auto &c : cells)
                       if (!BillCalc::withinLimit(c.value)) {
                           inRange = false;
                           problems << QStringLiteral("单据 %1 第 %2 行的%3超出允许范围：%4")
                                           .arg(bill, QString::number(sh), QString::fromUtf8(c.label), c.value.toPlainString());
                       }
                   // lineFault is reached only with a usable discount and with every value within
                   // the limit. *jk below relies on this.
                   if (!inRange)
                       return;
                   switch (BillCalc::lineFault(qty, price, *jk, jkPrice, amount)) {
                   case BillCalc::LineFault::None:
                       break;
                   case BillCalc::LineFault::DiscountedPrice:
                       // Each message shows the operands and then the stored result, as "price ×
                       // discount / stored discounted price".
                       problems << QStringLiteral("单据 %1 第 %2 行的折后价与单价×折扣不符：%3 × %4 / %5")
                                       .arg(bill, QString::number(sh), price.toPlainString(), jk->toPlainString(),
                                            jkPrice.toPlainString());
                       break;
                   case BillCalc::LineFault::Amount:
                       problems << QStringLiteral("单据 %1 第 %2 行的金额与数量×折后价不符：%3 × %4 / %5")
                                       .arg(bill, QString::number(sh), qty.toPlainString(), jkPrice.toPlainString(),
                                            amount.toPlainString());
                       break;
                   }
               });

    forEachRow(db, QStringLiteral("SELECT BillCode, BillQty, BillMoney FROM SXCH ORDER BY BillCode"), [&](const QSqlQuery &q) {
        const QString bill = q.value(0).toString();
        // A header with no lines gets zero totals from value(). Unless its stored totals are also
        // zero, it is reported here as well as by checkBillsWithoutLines.
        const LineTotals t = totals.value(bill);
        // Totals that overflowed are wrapped, so they are not compared.
        if (t.qty.overflow || t.money.overflow) {
            problems << QStringLiteral("单据 %1 的明细合计超出范围").arg(bill);
            return;
        }
        const Money qty = Money::fromDb(q.value(1)), money = Money::fromDb(q.value(2));
        if (qty != t.qty.value() || money != t.money.value())
            problems << QStringLiteral("单据 %1 的合计与明细不符：数量 %2 / %3，金额 %4 / %5")
                            .arg(bill, qty.toPlainString(), t.qty.value().toPlainString(), money.toPlainString(),
                                 t.money.value().toPlainString());
    });
}

/** The stores write the amount receivable as the bill's total. */
void checkReceivable(const Database &db, Problems &problems)
{
    // The mismatch is found in SQL; only the offending rows come back.
    forEachRow(db, QStringLiteral("SELECT BillCode, YsMoney, BillMoney FROM SXCH WHERE YsMoney <> BillMoney ORDER BY BillCode"),
               [&](const QSqlQuery &q) {
                   problems << QStringLiteral("单据 %1 的本单应收与合计金额不符：%2 / %3")
                                   .arg(q.value(0).toString(), Money::fromDb(q.value(1)).toPlainString(),
                                        Money::fromDb(q.value(2)).toPlainString());
               });
}

/** The header's own amounts, which no line adds up: freight and allowance. */
void checkHeaderAmounts(const Database &db, Problems &problems)
{
    // The limits are bound in the database's own form, so the SQL can filter rows without reading
    // every header.
    const QVariantMap limit{{QStringLiteral("hi"), BillCalc::Limit.toDb()},
                            {QStringLiteral("lo"), (-BillCalc::Limit).toDb()}};
    forEachRow(db,
               QStringLiteral("SELECT BillCode, WLMoney, YhMoney FROM SXCH WHERE WLMoney > :hi OR WLMoney < :lo "
                              "OR YhMoney > :hi OR YhMoney < :lo ORDER BY BillCode"),
               limit, [&](const QSqlQuery &q) {
                   const QString bill = q.value(0).toString();
                   for (const auto &[column, label] :
                        {std::pair{1, QStringLiteral("运费")}, std::pair{2, QStringLiteral("优惠金额")}}) {
                       // The row matched because at least one column is out of range. Testing each
                       // column again names the one, or both, that are at fault.
                       const Money m = Money::fromDb(q.value(column));
                       if (!BillCalc::withinLimit(m))
                           problems << QStringLiteral("单据 %1 的%2超出允许范围：%3").arg(bill, label, m.toPlainString());
                   }
               });
}

/** Receipt lines: numbers, amounts within the limit, each bill once, and the receipt's total. */
void checkReceiptLines(const Database &db, Problems &problems)
{
    QHash<QString, Total> totals;
    LineNumbers numbers(QStringLiteral("收款单"));
    // The current receipt and the bills its lines have paid so far. The BillCode order keeps each
    // receipt's lines together, so resetting on a code change is enough.
    QString receipt;
    QSet<QString> paid;
    forEachRow(db, QStringLiteral("SELECT BillCode, SH, BusBillCode, ThisGet FROM SXSK_2 ORDER BY BillCode, SH"),
               [&](const QSqlQuery &q) {
                   const QString code = q.value(0).toString(), bill = q.value(2).toString();
                   const int sh = q.value(1).toInt();
                   numbers.next(code, sh, problems);
                   const Money amount = Money::fromDb(q.value(3));
                   totals[code].add(amount);
                   // The amount is added to the total before the range test, so the receipt's
                   // total always covers all of its lines.
                   if (!BillCalc::withinLimit(amount))
                       problems << QStringLiteral("收款单 %1 第 %2 行的收款金额超出允许范围：%3")
                                       .arg(code, QString::number(sh), amount.toPlainString());
                   if (code != receipt) {
                       receipt = code;
                       paid.clear();
                   }
                   // The same bill code twice in one receipt is reported on its second line.
                   if (paid.contains(bill))
                       problems << QStringLiteral("收款单 %1 第 %2 行重复收取单据 %3").arg(code, QString::number(sh), bill);
                   paid.insert(bill);
               });

    forEachRow(db, QStringLiteral("SELECT BillCode, GetedMoney FROM SXSK ORDER BY BillCode"), [&](const QSqlQuery &q) {
        const QString code = q.value(0).toString();
        // A receipt with no lines compares against a zero total.
        const Total t = totals.value(code);
        const Money stored = Money::fromDb(q.value(1));
        if (t.overflow)
            problems << QStringLiteral("收款单 %1 的明细合计超出范围").arg(code);
        else if (stored != t.value())
            problems << QStringLiteral("收款单 %1 的本次收款与明细不符：%2 / %3")
                            .arg(code, stored.toPlainString(), t.value().toPlainString());
    });
}

// --- receipts and the bills they pay -----------------------------------------

/**
 * A bill's received money is nothing but the approved receipt lines that pay
 * it (a return's refund: their negated amounts).
 */
void checkReceivedMoney(const Database &db, Problems &problems)
{
    // The newline separates the type text from the code, so the two parts cannot run together into
    // a matching key.
    QHash<QString, Total> received; // by type text + code, as the lines name their bill
    // Only lines of approved receipts count. Lines of unapproved receipts leave a bill's received
    // money unchanged.
    forEachRow(db,
               QStringLiteral("SELECT l.BillType, l.BusBillCode, l.ThisGet FROM SXSK_2 l "
                              "JOIN SXSK r ON r.BillCode = l.BillCode WHERE r.IsSH = TRUE"),
               [&](const QSqlQuery &q) {
                   received[q.value(0).toString() + u'\n' + q.value(1).toString()].add(Money::fromDb(q.value(2)));
               });
    forEachRow(db, QStringLiteral("SELECT BillCode, BillType, GetedMoney FROM SXCH ORDER BY BillCode"), [&](const QSqlQuery &q) {
        const QString bill = q.value(0).toString();
        // Any type other than Return is looked up as a shipment. Invalid types are reported by
        // checkTypesAndCodes.
        const bool isReturn = q.value(1).toInt() == int(BillKind::Return);
        const QString type = isReturn ? BillTypes::ReturnLineType : BillTypes::ShipmentLineType;
        const Total t = received.value(type + u'\n' + bill);
        if (t.overflow) {
            problems << QStringLiteral("单据 %1 的已审核收款明细合计超出范围").arg(bill);
            return;
        }
        // A return's refund is stored as a positive amount: approved lines totalling -50 expect a
        // GetedMoney of 50.
        const Money expected = isReturn ? -t.value() : t.value();
        const Money stored = Money::fromDb(q.value(2));
        if (stored != expected)
            problems << QStringLiteral("单据 %1 的已收金额与已审核的收款明细不符：%2 / %3")
                            .arg(bill, stored.toPlainString(), expected.toPlainString());
    });
}

/** A receipt line names an approved bill of its type and of the receipt's customer. */
void checkPaidBills(const Database &db, Problems &problems)
{
    const QVariantMap kinds{{QStringLiteral("ship"), BillTypes::ShipmentLineType},
                            {QStringLiteral("ret"), BillTypes::ReturnLineType}};
    // A line's bill is matched by code and by the numeric type that its type text maps to (the
    // return text maps to 2, anything else to 1). The WHERE clause keeps only lines with at least
    // one fault.
    forEachRow(
        db,
        QStringLiteral("SELECT l.BillCode, l.SH, l.BusBillCode, l.BillType, h.BillCode, h.IsSH, h.UnitCode, r.UnitCode "
                       "FROM SXSK_2 l LEFT JOIN SXSK r ON r.BillCode = l.BillCode "
                       "LEFT JOIN SXCH h ON h.BillCode = l.BusBillCode "
                       "AND h.BillType = (CASE WHEN l.BillType = :ret THEN 2 ELSE 1 END) "
                       "WHERE h.BillCode IS NULL OR h.IsSH = FALSE OR l.BillType NOT IN (:ship, :ret) "
                       "OR h.UnitCode <> r.UnitCode ORDER BY l.BillCode, l.SH"),
        kinds, [&](const QSqlQuery &q) {
            const QString receipt = q.value(0).toString(), bill = q.value(2).toString(), type = q.value(3).toString();
            const int sh = q.value(1).toInt();
            // An invalid type text is reported on its own: the join has matched it as a shipment,
            // so the later column values mean nothing.
            if (type != BillTypes::ShipmentLineType && type != BillTypes::ReturnLineType) {
                problems << QStringLiteral("收款单 %1 的明细单据类型无效：%2").arg(receipt, type);
                return;
            }
            // A NULL header code means no bill of that code has the line's type.
            if (q.value(4).isNull()) {
                problems << QStringLiteral("收款单 %1 的明细指向不存在的%2：%3").arg(receipt, type, bill);
                return;
            }
            // An unapproved bill is reported, and the customer check below still runs.
            if (!q.value(5).toBool())
                problems << QStringLiteral("收款单 %1 的明细指向未审核的单据：%2").arg(receipt, bill);
            const QString billCustomer = q.value(6).toString(), receiptCustomer = q.value(7).toString();
            // A NULL receipt customer means the receipt header is missing. checkOrphans reports
            // that case, so the customer comparison is skipped.
            if (!q.value(7).isNull() && billCustomer != receiptCustomer)
                problems << QStringLiteral("收款单 %1 第 %2 行收取其他客户的单据 %3：单据客户 %4，收款客户 %5")
                                .arg(receipt, QString::number(sh), bill, billCustomer, receiptCustomer);
        });
}

/** IsOver and IsFp follow GetedMoney / YsMoney and FpCode. */
void checkFlags(const Database &db, Problems &problems)
{
    // A bill counts as settled exactly when its received money reaches the amount receivable.
    forEachRow(db, QStringLiteral("SELECT BillCode FROM SXCH WHERE IsOver <> (GetedMoney >= YsMoney) ORDER BY BillCode"),
               [&](const QSqlQuery &q) {
                   problems << QStringLiteral("单据 %1 的结算状态与已收金额不符").arg(q.value(0).toString());
               });
    // An FpCode that is NULL, empty or only spaces counts as no invoice.
    forEachRow(db,
               QStringLiteral("SELECT BillCode FROM SXCH WHERE IsFp <> (COALESCE(TRIM(FpCode), '') <> '') ORDER BY BillCode"),
               [&](const QSqlQuery &q) {
                   problems << QStringLiteral("单据 %1 的开票状态与发票号码不符").arg(q.value(0).toString());
               });
}

// --- values the column types should have kept --------------------------------

/**
 * SQLite keeps whatever a statement gives it: a truth column may hold 2, a
 * day column "2024-02-30". PostgreSQL's types refuse these; there only what
 * its types allow but the program never writes is looked for.
 */
QString badTruth(const Database &db, const QString &column)
{
    // The PostgreSQL boolean type admits only true, false and NULL, so NULL is the only value left
    // to find there.
    if (db.engine() == Engine::SQLite)
        return QStringLiteral("(%1 IS NULL OR %1 NOT IN (0, 1))").arg(column);
    return QStringLiteral("%1 IS NULL").arg(column);
}

/**
 * A day from 1900-01-01 to 9999-12-31. SQLite's date() passes "2024-02-30"
 * through as it is; with a modifier it computes the day (2024-03-01), so a
 * real day is one that comes back unchanged.
 */
QString badDay(const Database &db, const QString &column)
{
    if (db.engine() == Engine::SQLite)
        return QStringLiteral("(%1 IS NULL OR date(%1, '+0 days') IS NOT %1 OR %1 < '1900-01-01')").arg(column);
    return QStringLiteral("(%1 IS NULL OR %1 < DATE '1900-01-01' OR %1 > DATE '9999-12-31')").arg(column);
}

QString badTimeStamp(const Database &db, const QString &column)
{
    if (db.engine() == Engine::SQLite)
        return QStringLiteral("(%1 IS NULL OR datetime(%1, '+0 seconds') IS NOT %1 OR %1 < '1900-01-01 00:00:00')")
            .arg(column);
    // The upper bound is exclusive at year 10000, so every moment of 9999-12-31 passes.
    return QStringLiteral("(%1 IS NULL OR %1 < TIMESTAMP '1900-01-01 00:00:00' OR %1 >= TIMESTAMP '10000-01-01 00:00:00')")
        .arg(column);
}

/** Every truth column of the account tables, named by the table's unique key. */
void checkTruthValues(const Database &db, Problems &problems)
{
    for (const Schema::Table &t : Schema::accountTables()) {
        const auto key =
            std::find_if(t.indexes.cbegin(), t.indexes.cend(), [](const Schema::Index &i) { return i.unique; });
        // A table without a unique index is skipped, because its rows have no column that could
        // name them. The key's first column names each row.
        if (key == t.indexes.cend())
            continue;
        const QString keyColumn = key->columns.first();
        for (const Schema::Column &c : t.columns) {
            if (c.type != Schema::Type::Boolean)
                continue;
            forEachRow(db,
                       QStringLiteral("SELECT %1, CAST(%2 AS TEXT) FROM %3 WHERE %4 ORDER BY %1")
                           .arg(keyColumn, c.name, t.name, badTruth(db, c.name)),
                       [&](const QSqlQuery &q) {
                           problems << QStringLiteral("数据表 %1 中 %2 的 %3 不是 0 或 1：%4")
                                           .arg(t.name, q.value(0).toString(), c.name, shown(q.value(1)));
                       });
        }
    }
}

void checkDates(const Database &db, Problems &problems)
{
    struct Column
    {
        QString name;
        QString label;
        bool day;
    };
    // day selects the date test; the other two columns are time stamps.
    const Column columns[] = {{QStringLiteral("dDate"), QStringLiteral("业务日期"), true},
                              {QStringLiteral("InputDate"), QStringLiteral("录入时间"), false},
                              {QStringLiteral("LastDate"), QStringLiteral("修改时间"), false}};
    for (const auto &[table, kind] : {std::pair{QStringLiteral("SXCH"), QStringLiteral("单据")},
                                      std::pair{QStringLiteral("SXSK"), QStringLiteral("收款单")}})
        for (const Column &c : columns)
            forEachRow(db,
                       QStringLiteral("SELECT BillCode, CAST(%1 AS TEXT) FROM %2 WHERE %3 ORDER BY BillCode")
                           .arg(c.name, table, c.day ? badDay(db, c.name) : badTimeStamp(db, c.name)),
                       [&, kind = kind](const QSqlQuery &q) {
                           problems << QStringLiteral("%1 %2 的%3无效：%4")
                                           .arg(kind, q.value(0).toString(), c.label, shown(q.value(1)));
                       });
}

// --- codes ---------------------------------------------------------------------

/** `BillType` is 1 or 2 and the code carries that kind's prefix; receipts carry theirs. */
void checkTypesAndCodes(const Database &db, Problems &problems)
{
    forEachRow(db, QStringLiteral("SELECT BillCode, BillType FROM SXCH ORDER BY BillCode"), [&](const QSqlQuery &q) {
        const QString code = q.value(0).toString();
        bool isNumber = false;
        // A NULL or non-numeric type leaves isNumber false and type 0. The prefix test below then
        // expects the shipment prefix.
        const int type = q.value(1).toInt(&isNumber);
        const bool known = isNumber && (type == int(BillKind::Shipment) || type == int(BillKind::Return));
        if (!known)
            problems << QStringLiteral("单据 %1 的单据类型无效：%2").arg(code, shown(q.value(1)));
        const QString own = type == int(BillKind::Return) ? Schema::ReturnPrefix : Schema::ShipmentPrefix;
        const QString other = type == int(BillKind::Return) ? Schema::ShipmentPrefix : Schema::ReturnPrefix;
        // A code with the prefix of its own type passes. With the other kind's prefix, only a
        // known type reports a mismatch; an unknown type has already been reported above.
        if (BillCodes::isWellFormed(code, own))
            return;
        if (!BillCodes::isWellFormed(code, other))
            problems << QStringLiteral("单据编号格式不正确：%1").arg(code);
        else if (known)
            problems << QStringLiteral("单据 %1 的编号前缀与单据类型 %2 不符").arg(code, QString::number(type));
    });
    forEachRow(db, QStringLiteral("SELECT BillCode FROM SXSK ORDER BY BillCode"), [&](const QSqlQuery &q) {
        const QString code = q.value(0).toString();
        if (!BillCodes::isWellFormed(code, Schema::ReceiptPrefix))
            problems << QStringLiteral("单据编号格式不正确：%1").arg(code);
    });
}

/** Counted by the codes themselves: the unique index may be gone. */
void checkDuplicateCodes(const Database &db, Problems &problems)
{
    for (const QString &t : {QStringLiteral("SXCH"), QStringLiteral("SXSK")})
        forEachRow(db,
                   QStringLiteral("SELECT BillCode, COUNT(*) FROM %1 GROUP BY BillCode HAVING COUNT(*) > 1 ORDER BY BillCode")
                       .arg(t),
                   [&](const QSqlQuery &q) {
                       problems << QStringLiteral("单据编号重复：%1（%2 次）").arg(q.value(0).toString(), q.value(1).toString());
                   });
}

} // namespace

QStringList checkAccountSet(const Database &db)
{
    QStringList problems;

    for (const Schema::Table &t : Schema::accountTables()) {
        if (!db.hasTable(t.name)) {
            problems << QStringLiteral("缺少数据表 %1").arg(t.name);
            continue;
        }
        const QStringList have = db.columnsOf(t.name);
        // Column names are compared case-insensitively.
        for (const Schema::Column &c : t.columns)
            if (!have.contains(c.name, Qt::CaseInsensitive))
                problems << QStringLiteral("数据表 %1 缺少字段 %2").arg(t.name, c.name);
    }
    // Every later section queries these tables and columns, so with any of them missing only the
    // missing items are reported.
    if (!problems.isEmpty())
        return problems;

    struct Section
    {
        QString what; // for "检查…时出错"
        void (*run)(const Database &, Problems &);
    };
    QList<Section> sections;
    if (db.engine() == Engine::SQLite)
        sections << Section{QStringLiteral("数据库完整性"), checkIntegrity}
                 << Section{QStringLiteral("外键"), checkForeignKeys};
    sections << Section{QStringLiteral("明细行的单据头"), checkOrphans}
             << Section{QStringLiteral("单据的明细行"), checkBillsWithoutLines}
             << Section{QStringLiteral("出库和退货明细"), checkSalesLines}
             << Section{QStringLiteral("本单应收"), checkReceivable}
             << Section{QStringLiteral("运费和优惠金额"), checkHeaderAmounts}
             << Section{QStringLiteral("收款明细"), checkReceiptLines}
             << Section{QStringLiteral("已收金额"), checkReceivedMoney}
             << Section{QStringLiteral("收款所付的单据"), checkPaidBills}
             << Section{QStringLiteral("结算和开票状态"), checkFlags}
             << Section{QStringLiteral("是否字段"), checkTruthValues}
             << Section{QStringLiteral("日期"), checkDates}
             << Section{QStringLiteral("单据类型和编号"), checkTypesAndCodes}
             << Section{QStringLiteral("单据编号重复"), checkDuplicateCodes};
    // A broken part of the book must not hide what the other checks would find.
    for (const Section &s : sections) {
        try {
            s.run(db, problems);
        } catch (const SalesError &e) {
            // The section's label says where the failure happened, and the problems found before
            // it are kept.
            problems << QStringLiteral("检查%1时出错：%2").arg(s.what, e.message());
        }
    }
    return problems;
}

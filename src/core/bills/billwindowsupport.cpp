/*
 * Deletes one stored line from an unapproved sales or receipt bill and rewrites the header's
 * stored totals from the remaining lines in the same transaction. It also looks up a partner's
 * contact columns by code or by name. Each delete follows the same order: lock and check the
 * header, delete the line, recount the rest, refuse to leave the bill without lines, then update
 * the header only while it is still unapproved. A throw before commit leaves the transaction
 * uncommitted.
 */
#include "billwindowsupport.h"

#include "app/error.h"
#include "billmessages.h"
#include "data/database.h"
#include "masterdata/storesupport.h"

#include <QSqlQuery>

namespace {

/** Throws unless the header exists and is unapproved; keeps it locked until commit. */
void requireEditable(const Database &db, const QString &sql, const QVariantMap &params)
{
    // Held until commit; SQLite's write transaction already holds the whole file.
    const QVariant approved = db.scalar(sql + db.dialect().rowLock(Dialect::RowLock::Update), params);
    // An invalid result means no header row matched, either because the bill is gone or, for
    // sales, because it has the other BillType. A valid false means the bill is unapproved.
    if (!approved.isValid())
        throw SalesError(BillMessages::NotFound);
    if (approved.toBool())
        throw SalesError(BillMessages::ApprovedCannotEdit);
}

// `column` is spliced into the SQL text, while the value is bound. Blank input returns nullopt
// without a query. ORDER BY CusCode LIMIT 1 picks the lowest code when several partners match.
std::optional<PartnerContact> partnerWhere(const Database &db, const QString &column, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.run(QStringLiteral("SELECT CusCode, CusName, CusAddr, CusMan, CusPhone FROM ZlCustom WHERE %1 = :v "
                                        "ORDER BY CusCode LIMIT 1")
                             .arg(column),
                         {{QStringLiteral("v"), v}});
    if (!q.next())
        return std::nullopt;
    PartnerContact c;
    c.CusCode = q.value(0).toString().trimmed();
    c.CusName = q.value(1).toString().trimmed();
    c.CusAddr = q.value(2).toString().trimmed();
    c.CusMan = q.value(3).toString().trimmed();
    c.CusPhone = q.value(4).toString().trimmed();
    return c;
}

}

namespace BillWindowSupport {

std::optional<SalesTotals> deleteSalesLine(const Database &db, BillKind kind, const QString &code, int sh,
                                           const QString &operMan)
{
    // Receipt lines live in SXSK_2 and are handled by deleteReceiptLine instead.
    if (kind == BillKind::Receipt)
        throw SalesError(QStringLiteral("收款单不是销售单据。"));
    const QString c = code.trimmed();
    // The kind is bound as its int value, 1 or 2, matching SXCH.BillType, so a return's code does
    // not pass the header check when shipment is asked for.
    const QVariantMap key{{QStringLiteral("c"), c}, {QStringLiteral("t"), int(kind)}};
    Transaction tx(db);
    requireEditable(db, QStringLiteral("SELECT IsSH FROM SXCH WHERE BillCode = :c AND BillType = :t"), key);
    // The line is matched by code and SH only. No deleted row means there is no such SH, and
    // returning before commit keeps nothing.
    if (db.write(QStringLiteral("DELETE FROM SXCH_2 WHERE BillCode = :c AND SH = :sh"),
                 {{QStringLiteral("c"), c}, {QStringLiteral("sh"), sh}})
        == 0)
        return std::nullopt;

    SalesTotals t;
    int left = 0;
    QSqlQuery l = db.run(QStringLiteral("SELECT SpQty, SpMoney FROM SXCH_2 WHERE BillCode = :c"), {{QStringLiteral("c"), c}});
    // Totals are recounted from the lines that remain rather than by subtracting the deleted line.
    // For example, with lines of SpQty 2 and 3 and SpMoney 10 and 30, deleting the second stores
    // BillQty 2 and BillMoney 10.
    while (l.next()) {
        t.BillQty += Money::fromDb(l.value(0));
        t.BillMoney += Money::fromDb(l.value(1));
        ++left;
    }
    // A stored bill keeps at least one line; the whole bill goes from its list.
    if (left == 0)
        throw SalesError(BillMessages::LastLineCannotDelete);
    // YsMoney takes the new BillMoney, bound a second time as ys2 for the IsOver test. IsOver
    // becomes true once the receivable no longer exceeds GetedMoney; for example, BillMoney 10
    // against GetedMoney 10 sets it.
    QVariantMap p = key;
    p.insert(QStringLiteral("qty"), t.BillQty.toDb());
    p.insert(QStringLiteral("amt"), t.BillMoney.toDb());
    p.insert(QStringLiteral("ys"), t.BillMoney.toDb());
    p.insert(QStringLiteral("ys2"), t.BillMoney.toDb());
    p.insert(QStringLiteral("op"), operMan.trimmed());
    p.insert(QStringLiteral("now"), StoreSupport::now(db));
    // IsSH = FALSE in the WHERE clause checks approval again at write time. Any count other than
    // one updated row throws before commit.
    if (db.write(QStringLiteral("UPDATE SXCH SET BillQty = :qty, BillMoney = :amt, YsMoney = :ys, "
                                "IsOver = (:ys2 <= GetedMoney), OperMan = :op, LastDate = :now "
                                "WHERE BillCode = :c AND BillType = :t AND IsSH = FALSE"),
                 p)
        != 1)
        throw SalesError(BillMessages::ApprovedCannotEdit);
    tx.commit();
    return t;
}

std::optional<Money> deleteReceiptLine(const Database &db, const QString &code, int sh, const QString &operMan)
{
    const QString c = code.trimmed();
    Transaction tx(db);
    // This is the same lock-and-check as the sales path, keyed by code alone because SXSK holds
    // only receipts.
    requireEditable(db, QStringLiteral("SELECT IsSH FROM SXSK WHERE BillCode = :c"), {{QStringLiteral("c"), c}});
    if (db.write(QStringLiteral("DELETE FROM SXSK_2 WHERE BillCode = :c AND SH = :sh"),
                 {{QStringLiteral("c"), c}, {QStringLiteral("sh"), sh}})
        == 0)
        return std::nullopt;

    Money total;
    int left = 0;
    QSqlQuery l = db.run(QStringLiteral("SELECT ThisGet FROM SXSK_2 WHERE BillCode = :c"), {{QStringLiteral("c"), c}});
    while (l.next()) {
        total += Money::fromDb(l.value(0));
        ++left;
    }
    if (left == 0)
        throw SalesError(BillMessages::LastLineCannotDelete);
    // A receipt's GetedMoney holds the sum of its lines' ThisGet, so it is rewritten to the
    // recounted total.
    if (db.write(QStringLiteral("UPDATE SXSK SET GetedMoney = :amt, OperMan = :op, LastDate = :now "
                                "WHERE BillCode = :c AND IsSH = FALSE"),
                 {{QStringLiteral("c"), c},
                  {QStringLiteral("amt"), total.toDb()},
                  {QStringLiteral("op"), operMan.trimmed()},
                  {QStringLiteral("now"), StoreSupport::now(db)}})
        != 1)
        throw SalesError(BillMessages::ApprovedCannotEdit);
    tx.commit();
    return total;
}

std::optional<PartnerContact> partnerByCode(const Database &db, const QString &code)
{
    return partnerWhere(db, QStringLiteral("CusCode"), code);
}

std::optional<PartnerContact> partnerByName(const Database &db, const QString &name)
{
    return partnerWhere(db, QStringLiteral("CusName"), name);
}

}

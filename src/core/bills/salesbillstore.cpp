/*
 * Reads and writes shipment or return bills of one kind: load turns an SXCH row and its SXCH_2
 * lines into a SalesBill, and every save first passes the bill through checked, which trims the
 * text, enforces lengths, ranges and line arithmetic and recomputes the header totals from the
 * lines. saveNew inserts the header under a freshly drawn code, then writeLines locks the products
 * and inserts the lines, all in one transaction; saveEdit replaces the header columns and every
 * line of an unapproved bill. Approval, unapproval and deletion are guarded statements whose row
 * count decides success, and when that count is not one, refuse reads the bill's current state to
 * pick the message. The statement cache and the code generator are kept for the store's lifetime
 * and shared by every call.
 */
#include "salesbillstore.h"

#include "app/error.h"
#include "billcalc.h"
#include "bulkcodes.h"
#include "billmessages.h"
#include "data/billcodes.h"
#include "data/database.h"
#include "data/statementcache.h"
#include "masterdata/storesupport.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// Header and line table names, also passed to the StoreSupport length checks and to code drawing.
const QString Header = QStringLiteral("SXCH");
const QString Lines = QStringLiteral("SXCH_2");

// The column order here is the order in which load reads values with its running index, so adding
// or moving a column means moving the matching read in load.
const QString HeaderColumns = QStringLiteral(
    "BillCode, BillType, dDate, SXMan, UnitCode, TheUnit, UnitAddr, UnitMan, UnitPhone, DBillCode, BillQty, "
    "BillMoney, YhMoney, YsMoney, GetedMoney, IsOver, IsSH, SHMan, IsFp, FpCode, MoneyType, ShType, WlUnit, WLMan, "
    "WLPhone, WLBillCode, WLMoney, SxNote, OperMan, InputDate, LastDate");

// Names in the same order as the values writeLines appends for each row.
const QStringList LineColumns = {QStringLiteral("BillCode"), QStringLiteral("SH"), QStringLiteral("SpCode"),
                                 QStringLiteral("SpName"), QStringLiteral("SpKg"), QStringLiteral("SpDW"),
                                 QStringLiteral("SpQty"), QStringLiteral("SpPrice"), QStringLiteral("JK"),
                                 QStringLiteral("JKPrice"), QStringLiteral("SpMoney"), QStringLiteral("SpNote")};

// Length check against a header column; label names the field in the error text.
void fits(const QString &column, const QString &value, const QString &label)
{
    StoreSupport::requireFits(Header, column, value, label);
}

}

// m_codes is built in the body, after m_sql exists, because BulkCodes is given the cache by
// reference.
SalesBillStore::SalesBillStore(const Database &db, BillKind kind)
    : m_db(db), m_sql(std::make_shared<StatementCache>(db)), m_kind(kind)
{
    // Only shipment and return are accepted, and the check comes before BulkCodes asks for a
    // receipt prefix.
    if (kind == BillKind::Receipt)
        throw SalesError(QStringLiteral("收款单不是销售单据。"));
    m_codes = std::make_shared<BulkCodes>(db, *m_sql, Header, BillTypes::prefix(kind));
}

// Reads the next code without reserving it, so the preview can differ from the code saveNew
// finally stores if another client saves first.
QString SalesBillStore::previewCode(const QDate &day) const
{
    return BillCodes::next(m_db, Header, QStringLiteral("BillCode"), BillTypes::prefix(m_kind), day);
}

// The kind filter makes a code that belongs to the other bill kind report false; the code is
// trimmed, as in load.
bool SalesBillStore::exists(const QString &code) const
{
    return m_db
        .scalar(QStringLiteral("SELECT 1 FROM SXCH WHERE BillCode = :c AND BillType = :t"),
                {{QStringLiteral("c"), code.trimmed()}, {QStringLiteral("t"), int(m_kind)}})
        .isValid();
}

std::optional<SalesBill> SalesBillStore::load(const QString &code) const
{
    // The code is trimmed before lookup, so padded input still finds the bill.
    QSqlQuery h = m_db.run(QStringLiteral("SELECT %1 FROM SXCH WHERE BillCode = :c AND BillType = :t").arg(HeaderColumns),
                           {{QStringLiteral("c"), code.trimmed()}, {QStringLiteral("t"), int(m_kind)}});
    if (!h.next())
        return std::nullopt;
    SalesBill b;
    // i is the column index shared by the three readers, and each call consumes one column, so the
    // reads below must follow HeaderColumns exactly.
    int i = 0;
    const auto text = [&] { return h.value(i++).toString().trimmed(); };
    const auto money = [&] { return Money::fromDb(h.value(i++)); };
    const auto truth = [&] { return h.value(i++).toBool(); };
    b.BillCode = text();
    // Any stored BillType other than 2 loads as a shipment; the query already restricts rows to
    // m_kind.
    b.BillType = h.value(i++).toInt() == 2 ? BillKind::Return : BillKind::Shipment;
    b.dDate = Dialect::readDate(h.value(i++));
    b.SXMan = text();
    b.UnitCode = text();
    b.TheUnit = text();
    b.UnitAddr = text();
    b.UnitMan = text();
    b.UnitPhone = text();
    b.DBillCode = text();
    b.BillQty = money();
    b.BillMoney = money();
    b.YhMoney = money();
    b.YsMoney = money();
    b.GetedMoney = money();
    b.IsOver = truth();
    b.IsSH = truth();
    b.SHMan = text();
    b.IsFp = truth();
    b.FpCode = text();
    b.MoneyType = text();
    b.ShType = text();
    b.WlUnit = text();
    b.WLMan = text();
    b.WLPhone = text();
    b.WLBillCode = text();
    b.WLMoney = money();
    b.SxNote = text();
    b.OperMan = text();
    b.InputDate = Dialect::readDateTime(h.value(i++));
    b.LastDate = Dialect::readDateTime(h.value(i++));

    // Lines are fetched by code alone and sorted by SH, which gives the ascending order load
    // promises.
    QSqlQuery l = m_db.run(QStringLiteral("SELECT SH, SpCode, SpName, SpKg, SpDW, SpQty, SpPrice, JK, JKPrice, SpMoney, "
                                          "SpNote FROM SXCH_2 WHERE BillCode = :c ORDER BY SH"),
                           {{QStringLiteral("c"), b.BillCode}});
    while (l.next()) {
        SalesBillLine line;
        line.SH = l.value(0).toInt();
        line.SpCode = l.value(1).toString().trimmed();
        line.SpName = l.value(2).toString().trimmed();
        line.SpKg = l.value(3).toString().trimmed();
        line.SpDW = l.value(4).toString().trimmed();
        line.SpQty = Money::fromDb(l.value(5));
        line.SpPrice = Money::fromDb(l.value(6));
        // A NULL discount reads as 1, meaning no discount; JK goes through a double because
        // writeLines stores it as one.
        line.JK = l.value(7).isNull() ? Money::fromInt(1) : Money::fromDouble(l.value(7).toDouble());
        line.JKPrice = Money::fromDb(l.value(8));
        line.SpMoney = Money::fromDb(l.value(9));
        line.SpNote = l.value(10).toString().trimmed();
        b.lines << line;
    }
    return b;
}

// Works on a copy: it forces BillType to the store's kind, trims each text field, validates the
// header and then the lines, and finally overwrites BillQty, BillMoney, YsMoney and IsFp with
// derived values, so totals supplied by the caller never reach the database.
SalesBill SalesBillStore::checked(const SalesBill &in) const
{
    SalesBill b = in;
    b.BillType = m_kind;
    for (QString *s : {&b.BillCode, &b.SXMan, &b.UnitCode, &b.TheUnit, &b.UnitAddr, &b.UnitMan, &b.UnitPhone,
                       &b.DBillCode, &b.FpCode, &b.MoneyType, &b.ShType, &b.WlUnit, &b.WLMan, &b.WLPhone,
                       &b.WLBillCode, &b.SxNote})
        *s = s->trimmed();
    // An invalid date gets its own message before the range test.
    if (!b.dDate.isValid())
        throw SalesError(BillMessages::InvalidDate);
    if (!BillMessages::dateInRange(b.dDate))
        throw SalesError(BillMessages::DateOutOfRange);
    StoreSupport::requireText(b.SXMan, BillMessages::NoHandler);
    // A return bill uses its own wording for a missing customer.
    StoreSupport::requireText(b.UnitCode,
                              m_kind == BillKind::Return ? BillMessages::NoReturnCustomer : BillMessages::NoCustomer);
    // Each field is measured after trimming, so the length check sees exactly what will be stored.
    fits(QStringLiteral("SXMan"), b.SXMan, QStringLiteral("经手人"));
    fits(QStringLiteral("UnitCode"), b.UnitCode, QStringLiteral("客户编码"));
    fits(QStringLiteral("TheUnit"), b.TheUnit, QStringLiteral("客户名称"));
    fits(QStringLiteral("UnitAddr"), b.UnitAddr, QStringLiteral("收货地址"));
    fits(QStringLiteral("UnitMan"), b.UnitMan, QStringLiteral("收货人"));
    fits(QStringLiteral("UnitPhone"), b.UnitPhone, QStringLiteral("联系电话"));
    fits(QStringLiteral("DBillCode"), b.DBillCode, QStringLiteral("订单号"));
    fits(QStringLiteral("FpCode"), b.FpCode, QStringLiteral("发票号码"));
    fits(QStringLiteral("MoneyType"), b.MoneyType, QStringLiteral("结算方式"));
    fits(QStringLiteral("ShType"), b.ShType, QStringLiteral("提货方式"));
    fits(QStringLiteral("WlUnit"), b.WlUnit, QStringLiteral("承运单位"));
    fits(QStringLiteral("WLMan"), b.WLMan, QStringLiteral("承运人"));
    fits(QStringLiteral("WLPhone"), b.WLPhone, QStringLiteral("承运电话"));
    fits(QStringLiteral("WLBillCode"), b.WLBillCode, QStringLiteral("货运单号"));
    fits(QStringLiteral("SxNote"), b.SxNote, QStringLiteral("摘要说明"));
    // Freight and allowance belong to no line, so they are bounded here by the same
    // BillCalc::Limit that applies to the line cells below.
    if (b.WLMoney.abs() > BillCalc::Limit || b.YhMoney.abs() > BillCalc::Limit)
        throw SalesError(QStringLiteral("运费或优惠金额超出了允许的范围。"));

    // A bill with no lines is refused with the same message as an incomplete line.
    if (b.lines.isEmpty())
        throw SalesError(BillMessages::SalesLinesIncomplete);
    // seen keeps SH unique within the bill: lines numbered 1, 2, 2 fail at the third with the
    // duplicate message.
    QSet<int> seen;
    for (SalesBillLine &l : b.lines) {
        for (QString *s : {&l.SpCode, &l.SpName, &l.SpKg, &l.SpDW, &l.SpNote})
            *s = s->trimmed();
        if (l.SpCode.isEmpty() || l.SpName.isEmpty())
            throw SalesError(BillMessages::SalesLinesIncomplete);
        // Zero and negative line numbers are refused.
        if (l.SH <= 0)
            throw SalesError(BillMessages::badLineNumber(l.SH));
        if (seen.contains(l.SH))
            throw SalesError(BillMessages::duplicateLineNumber(l.SH));
        seen.insert(l.SH);
        // Each numeric cell is range-checked before the arithmetic check, and its label names the
        // offending cell in the message.
        const struct { Money value; const char *column; } cells[] = {
            {l.SpQty, "数量"}, {l.SpPrice, "单价"}, {l.JK, "折扣"}, {l.JKPrice, "折后价"}, {l.SpMoney, "金额"}};
        for (const auto &c : cells)
            if (c.value.abs() > BillCalc::Limit)
                throw SalesError(BillMessages::outOfRange(l.SH, QString::fromUtf8(c.column)));
        // Each fault lineFault reports maps to its own message naming the line; None lets the line
        // through.
        switch (BillCalc::lineFault(l.SpQty, l.SpPrice, l.JK, l.JKPrice, l.SpMoney)) {
        case BillCalc::LineFault::None:
            break;
        case BillCalc::LineFault::DiscountedPrice:
            throw SalesError(BillMessages::discountedPriceMismatch(l.SH));
        case BillCalc::LineFault::Amount:
            throw SalesError(BillMessages::amountMismatch(l.SH));
        }
        // Prefix for every line-field label, so a length error names the row.
        const QString row = QStringLiteral("第%1行的").arg(l.SH);
        StoreSupport::requireFits(Lines, QStringLiteral("SpCode"), l.SpCode, row + QStringLiteral("货品编码"));
        StoreSupport::requireFits(Lines, QStringLiteral("SpName"), l.SpName, row + QStringLiteral("货品名称"));
        StoreSupport::requireFits(Lines, QStringLiteral("SpKg"), l.SpKg, row + QStringLiteral("规格型号"));
        StoreSupport::requireFits(Lines, QStringLiteral("SpDW"), l.SpDW, row + QStringLiteral("单位"));
        StoreSupport::requireFits(Lines, QStringLiteral("SpNote"), l.SpNote, row + QStringLiteral("备注"));
    }
    // salesTotals returns nothing when the sums leave the allowed range; otherwise its amount
    // becomes both BillMoney and YsMoney, so lines of 30.00 and 12.50 give 42.50 for each.
    const auto t = BillCalc::salesTotals(b.lines);
    if (!t)
        throw SalesError(BillMessages::TotalOutOfRange);
    b.BillQty = t->BillQty;
    b.BillMoney = t->BillMoney;
    b.YsMoney = t->BillMoney;
    // IsFp is derived from the trimmed invoice number and never taken from the caller.
    b.IsFp = !b.FpCode.isEmpty();
    // A return never carries an allowance, whatever the caller sent.
    if (m_kind == BillKind::Return)
        b.YhMoney = Money();
    return b;
}

QString SalesBillStore::saveNew(const SalesBill &bill, const SalesBillOptions &options, const QString &operMan,
                                const QDate &codeDay) const
{
    // Validation runs before the transaction opens, so a rejected bill opens no transaction.
    const SalesBill b = checked(bill);
    // Standalone path: BillCodes draws the code inside this transaction.
    return m_db.transact([&](const Transaction &) {
        return insertNew(b, options, operMan, codeDay, false);
    });
}

QString SalesBillStore::saveNew(const Transaction &, const SalesBill &bill, const SalesBillOptions &options,
                                const QString &operMan, const QDate &codeDay) const
{
    // Bulk path: it runs in the caller's transaction and draws codes through BulkCodes.
    return insertNew(checked(bill), options, operMan, codeDay, true);
}

QString SalesBillStore::insertNew(const SalesBill &b, const SalesBillOptions &options, const QString &operMan,
                                  const QDate &codeDay, bool bulk) const
{
    // A single timestamp fills both InputDate and LastDate.
    const QVariant now = StoreSupport::now(m_db);
    // Contact and carrier values are blanked unless their option is set; GetedMoney, IsSH, SHMan
    // and IsPrint are literals in the SQL, so a new bill always starts unreceived and unapproved.
    // :c is missing here on purpose, because every insert attempt sets it.
    QVariantMap p{
        {QStringLiteral("t"), int(m_kind)},
        {QStringLiteral("d"), m_db.dialect().dateValue(b.dDate)},
        {QStringLiteral("man"), b.SXMan},
        {QStringLiteral("uc"), b.UnitCode},
        {QStringLiteral("un"), b.TheUnit},
        {QStringLiteral("ua"), options.useContact ? b.UnitAddr : QString()},
        {QStringLiteral("um"), options.useContact ? b.UnitMan : QString()},
        {QStringLiteral("up"), options.useContact ? b.UnitPhone : QString()},
        {QStringLiteral("dbc"), b.DBillCode},
        {QStringLiteral("qty"), b.BillQty.toDb()},
        {QStringLiteral("amt"), b.BillMoney.toDb()},
        {QStringLiteral("yh"), b.YhMoney.toDb()},
        {QStringLiteral("ys"), b.YsMoney.toDb()},
        // Nothing is received on a new bill: it is settled only when it asks for nothing.
        {QStringLiteral("over"), b.YsMoney <= Money()},
        {QStringLiteral("fp"), b.IsFp},
        {QStringLiteral("fpc"), b.FpCode},
        {QStringLiteral("mt"), b.MoneyType},
        {QStringLiteral("st"), b.ShType},
        {QStringLiteral("wu"), options.useLogistics ? b.WlUnit : QString()},
        {QStringLiteral("wm"), options.useLogistics ? b.WLMan : QString()},
        {QStringLiteral("wp"), options.useLogistics ? b.WLPhone : QString()},
        {QStringLiteral("wb"), options.useLogistics ? b.WLBillCode : QString()},
        {QStringLiteral("wmo"), (options.useLogistics ? b.WLMoney : Money()).toDb()},
        {QStringLiteral("note"), b.SxNote},
        {QStringLiteral("op"), operMan.trimmed()},
        {QStringLiteral("now"), now},
    };
    const QString sql = QStringLiteral(
        "INSERT INTO SXCH (BillCode, BillType, dDate, SXMan, UnitCode, TheUnit, UnitAddr, UnitMan, UnitPhone, "
        "DBillCode, BillQty, BillMoney, YhMoney, YsMoney, GetedMoney, IsOver, IsSH, SHMan, IsFp, FpCode, MoneyType, "
        "ShType, WlUnit, WLMan, WLPhone, WLBillCode, WLMoney, SxNote, IsPrint, OperMan, InputDate, LastDate) VALUES "
        "(:c, :t, :d, :man, :uc, :un, :ua, :um, :up, :dbc, :qty, :amt, :yh, :ys, 0, :over, FALSE, '', :fp, :fpc, :mt, "
        ":st, :wu, :wm, :wp, :wb, :wmo, :note, FALSE, :op, :now, :now)");
    // Plain insert: a code that is already taken raises an error.
    const auto insertHeader = [&](const QString &c) {
        p.insert(QStringLiteral("c"), c);
        m_sql->write(sql, p);
    };
    // Conflict-tolerant insert: it returns false instead of failing when the code is taken, so
    // BulkCodes can draw again inside the caller's open transaction.
    const auto tryInsertHeader = [&](const QString &c) {
        p.insert(QStringLiteral("c"), c);
        return m_sql->write(sql + QStringLiteral(" ON CONFLICT (BillCode) DO NOTHING"), p) == 1;
    };
    // Both paths return the code that was finally inserted.
    const QString code = bulk ? m_codes->insert(codeDay, tryInsertHeader, insertHeader)
                              : BillCodes::insertWithNewCode(m_db, Header, QStringLiteral("BillCode"),
                                                             BillTypes::prefix(m_kind), insertHeader, codeDay,
                                                             BillCodes::DefaultAttempts, m_sql.get());
    // Lines are written only after the header row exists, because SXCH_2 references it.
    writeLines(code, b.lines);
    return code;
}

void SalesBillStore::writeLines(const QString &code, const QList<SalesBillLine> &lines) const
{
    // Product rows are locked before any line is inserted.
    lockProducts(lines);
    QList<QVariantList> rows;
    rows.reserve(lines.size());
    for (const SalesBillLine &l : lines)
        rows.append({code, l.SH, l.SpCode, l.SpName, l.SpKg, l.SpDW, l.SpQty.toDb(), l.SpPrice.toDb(), l.JK.toDouble(),
                     l.JKPrice.toDb(), l.SpMoney.toDb(), l.SpNote});
    m_sql->insertRows(Lines, LineColumns, rows);
}

void SalesBillStore::lockProducts(const QList<SalesBillLine> &lines) const
{
    // Where writers overlap (PostgreSQL), a product deleted by another client
    // while this bill is saved would lose the race unseen: the deletion cannot
    // see lines not yet committed. Holding the products' rows until commit
    // makes the deletion wait for this bill and then find its lines.
    const QString lock = m_db.dialect().rowLock(Dialect::RowLock::KeyShare);
    // An engine without a row-lock clause skips the lock entirely.
    if (lock.isEmpty())
        return;
    // Duplicate codes are dropped and the rest sorted, so two bills that share products take their
    // locks in the same order.
    QStringList codes;
    for (const SalesBillLine &l : lines)
        if (!codes.contains(l.SpCode))
            codes << l.SpCode;
    codes.sort();
    // One named placeholder for each distinct code: products B, A, B become A, B, bound as :p0 = A
    // and :p1 = B.
    QStringList marks;
    QVariantMap params;
    for (int i = 0; i < codes.size(); ++i) {
        marks << QStringLiteral(":p%1").arg(i);
        params.insert(QStringLiteral("p%1").arg(i), codes.at(i));
    }
    // The server runs the statement to its end, locking every row, before the driver returns.
    m_sql->run(QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE SpCode IN (%1) ORDER BY SpCode")
                   .arg(marks.join(QStringLiteral(", ")))
                   + lock,
               params)
        .finish();
}

void SalesBillStore::saveEdit(const SalesBill &bill, const SalesBillOptions &options, const QString &operMan) const
{
    const SalesBill b = checked(bill);
    // An edit needs the code of the stored bill, and checked does not require one.
    if (b.BillCode.isEmpty())
        throw SalesError(BillMessages::EmptyCode);
    // Columns that every edit writes; BillCode, GetedMoney, InputDate and the approval fields
    // never appear, so they keep their stored values.
    QStringList sets{QStringLiteral("dDate = :d"), QStringLiteral("SXMan = :man"), QStringLiteral("UnitCode = :uc"),
                     QStringLiteral("TheUnit = :un"), QStringLiteral("DBillCode = :dbc"), QStringLiteral("BillQty = :qty"),
                     QStringLiteral("BillMoney = :amt"), QStringLiteral("YsMoney = :ys"),
                     // Receipts may have paid part of it: settled against what is stored.
                     QStringLiteral("IsOver = (:ys2 <= GetedMoney)"), QStringLiteral("IsFp = :fp"),
                     QStringLiteral("FpCode = :fpc"), QStringLiteral("MoneyType = :mt"), QStringLiteral("ShType = :st"),
                     QStringLiteral("SxNote = :note"), QStringLiteral("OperMan = :op"), QStringLiteral("LastDate = :now")};
    // The receivable is bound twice under two names, once as the new YsMoney and once for the
    // IsOver comparison.
    QVariantMap p{
        {QStringLiteral("c"), b.BillCode},
        {QStringLiteral("t"), int(m_kind)},
        {QStringLiteral("d"), m_db.dialect().dateValue(b.dDate)},
        {QStringLiteral("man"), b.SXMan},
        {QStringLiteral("uc"), b.UnitCode},
        {QStringLiteral("un"), b.TheUnit},
        {QStringLiteral("dbc"), b.DBillCode},
        {QStringLiteral("qty"), b.BillQty.toDb()},
        {QStringLiteral("amt"), b.BillMoney.toDb()},
        {QStringLiteral("ys"), b.YsMoney.toDb()},
        {QStringLiteral("ys2"), b.YsMoney.toDb()},
        {QStringLiteral("fp"), b.IsFp},
        {QStringLiteral("fpc"), b.FpCode},
        {QStringLiteral("mt"), b.MoneyType},
        {QStringLiteral("st"), b.ShType},
        {QStringLiteral("note"), b.SxNote},
        {QStringLiteral("op"), operMan.trimmed()},
        {QStringLiteral("now"), StoreSupport::now(m_db)},
    };
    // Only shipments write YhMoney, which leaves a return's stored allowance as it is.
    if (m_kind == BillKind::Shipment) {
        sets << QStringLiteral("YhMoney = :yh");
        p.insert(QStringLiteral("yh"), b.YhMoney.toDb());
    }
    // Without the option these columns keep their stored values, unlike saveNew, which blanks
    // them.
    if (options.useContact) {
        sets << QStringLiteral("UnitAddr = :ua") << QStringLiteral("UnitMan = :um") << QStringLiteral("UnitPhone = :up");
        p.insert(QStringLiteral("ua"), b.UnitAddr);
        p.insert(QStringLiteral("um"), b.UnitMan);
        p.insert(QStringLiteral("up"), b.UnitPhone);
    }
    if (options.useLogistics) {
        sets << QStringLiteral("WlUnit = :wu") << QStringLiteral("WLMan = :wm") << QStringLiteral("WLPhone = :wp")
             << QStringLiteral("WLBillCode = :wb") << QStringLiteral("WLMoney = :wmo");
        p.insert(QStringLiteral("wu"), b.WlUnit);
        p.insert(QStringLiteral("wm"), b.WLMan);
        p.insert(QStringLiteral("wp"), b.WLPhone);
        p.insert(QStringLiteral("wb"), b.WLBillCode);
        p.insert(QStringLiteral("wmo"), b.WLMoney.toDb());
    }

    m_db.transact([&](const Transaction &) {
        // IsSH = FALSE in the WHERE clause makes the state check and the write one statement: an
        // approved, missing or other-kind bill updates no row.
        const int changed = m_sql->write(QStringLiteral("UPDATE SXCH SET %1 WHERE BillCode = :c AND BillType = :t AND IsSH = FALSE")
                                           .arg(sets.join(QStringLiteral(", "))),
                                       p);
        // refuse always throws, so the lines of a refused bill are never touched.
        if (changed != 1)
            refuse(b.BillCode, BillMessages::ApprovedCannotEdit, QString());
        // Every old line is deleted and the new set written, so removed or renumbered lines leave
        // nothing behind.
        m_sql->write(QStringLiteral("DELETE FROM SXCH_2 WHERE BillCode = :c"), {{QStringLiteral("c"), b.BillCode}});
        writeLines(b.BillCode, b.lines);
    });
}

void SalesBillStore::remove(const QString &code) const
{
    const QString c = code.trimmed();
    m_db.transact([&](const Transaction &) {
        // The receipt check runs inside the transaction, before the delete.
        if (hasReceiptLines(c))
            throw SalesError(BillMessages::ReceivedCannotDelete);
        // Guarded like saveEdit: only an unapproved bill of this kind is deleted.
        const int gone = m_db.write(QStringLiteral("DELETE FROM SXCH WHERE BillCode = :c AND BillType = :t AND IsSH = FALSE"),
                                    {{QStringLiteral("c"), c}, {QStringLiteral("t"), int(m_kind)}});
        if (gone != 1)
            refuse(c, BillMessages::ApprovedCannotDelete, QString());
        // The foreign key cascades already; said here too so no line can outlive its bill.
        m_db.run(QStringLiteral("DELETE FROM SXCH_2 WHERE BillCode = :c"), {{QStringLiteral("c"), c}});
    });
}

void SalesBillStore::approve(const QString &code, const QString &user) const
{
    m_db.transact([&](const Transaction &tx) {
        approve(tx, code, user);
    });
}

void SalesBillStore::approve(const Transaction &, const QString &code, const QString &user) const
{
    const QString c = code.trimmed();
    // A bill without lines asks for nothing and pays for nothing: it never takes effect.
    const int changed = m_sql->write(
        QStringLiteral("UPDATE SXCH SET IsSH = TRUE, SHMan = :u WHERE BillCode = :c AND BillType = :t AND IsSH = FALSE "
                       "AND EXISTS (SELECT 1 FROM SXCH_2 WHERE SXCH_2.BillCode = SXCH.BillCode)"),
        {{QStringLiteral("c"), c}, {QStringLiteral("t"), int(m_kind)}, {QStringLiteral("u"), user.trimmed()}});
    // One row means this call approved the bill; zero rows means it is already approved, missing,
    // of the other kind or without lines, and refuse tells these apart by reading IsSH.
    if (changed != 1)
        refuse(c, BillMessages::AlreadyApproved, BillMessages::NoLinesCannotApprove);
}

void SalesBillStore::unapprove(const QString &code, const QString &user) const
{
    const QString c = code.trimmed();
    m_db.transact([&](const Transaction &) {
        // The row lock comes first: a receipt saved meanwhile waits for it and then finds the bill unapproved.
        const int changed = m_db.write(
            QStringLiteral("UPDATE SXCH SET IsSH = FALSE, SHMan = :u WHERE BillCode = :c AND BillType = :t AND IsSH = TRUE"),
            {{QStringLiteral("c"), c}, {QStringLiteral("t"), int(m_kind)}, {QStringLiteral("u"), user.trimmed()}});
        // whenApproved is empty, so refuse reports NotFound if the bill reads as approved at that
        // point.
        if (changed != 1)
            refuse(c, QString(), BillMessages::AlreadyUnapproved);
        // The check runs after the update so that it also sees receipts saved while the row lock
        // was awaited; throwing here undoes the unapproval.
        if (hasReceiptLines(c))
            throw SalesError(BillMessages::ReceivedCannotUnapprove);
    });
}

bool SalesBillStore::hasReceiptLines(const QString &code) const
{
    // A receipt line naming the code counts whatever its receipt's approval state or line type.
    return m_db.scalar(QStringLiteral("SELECT 1 FROM SXSK_2 WHERE BusBillCode = :c LIMIT 1"),
                       {{QStringLiteral("c"), code.trimmed()}})
        .isValid();
}

void SalesBillStore::refuse(const QString &code, const QString &whenApproved, const QString &whenUnapproved) const
{
    // Runs only after a guarded write changed no row, to find out why.
    const QVariant approved = m_db.scalar(QStringLiteral("SELECT IsSH FROM SXCH WHERE BillCode = :c AND BillType = :t"),
                                          {{QStringLiteral("c"), code}, {QStringLiteral("t"), int(m_kind)}});
    // No row: no bill of this kind has the code.
    if (!approved.isValid())
        throw SalesError(BillMessages::NotFound);
    const QString message = approved.toBool() ? whenApproved : whenUnapproved;
    // An empty message for the current state falls back to NotFound.
    throw SalesError(message.isEmpty() ? BillMessages::NotFound : message);
}

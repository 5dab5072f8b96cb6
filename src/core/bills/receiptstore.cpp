/*
 * Stores receipts and carries out what their approval does to the bills they pay. Saving first
 * runs checked, which returns a trimmed copy with the total recomputed, and then runs inside a
 * transaction. insertNew and saveEdit lock the paid bills through requirePayable before they write
 * the header and then the lines. Approval and unapproval flip IsSH with a statement guarded by the
 * expected state, then applyLines adds or takes back each line's amount on SXCH. Every store step
 * shares the StatementCache m_sql, and m_codes draws codes for bulk loads through that same cache.
 */
#include "receiptstore.h"

#include "app/error.h"
#include "billcalc.h"
#include "bulkcodes.h"
#include "billmessages.h"
#include "data/billcodes.h"
#include "data/database.h"
#include "data/searchclause.h"
#include "data/statementcache.h"
#include "masterdata/storesupport.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

const QString Header = QStringLiteral("SXSK");
const QString Lines = QStringLiteral("SXSK_2");
// The column order must match the order of the values writeLines appends for each row.
const QStringList LineColumns = {QStringLiteral("BillCode"), QStringLiteral("SH"), QStringLiteral("BusBillCode"),
                                 QStringLiteral("BillType"), QStringLiteral("ThisGet"), QStringLiteral("GetNote")};

// Called after a guarded write changed no row, to pick the user's message by the receipt's current
// IsSH. A missing receipt gives NotFound, and so does an empty text for the state that was found.
[[noreturn]] void refuse(const Database &db, const QString &code, const QString &whenApproved,
                         const QString &whenUnapproved)
{
    // The scalar is invalid when no SXSK row has this code.
    const QVariant approved =
        db.scalar(QStringLiteral("SELECT IsSH FROM SXSK WHERE BillCode = :c"), {{QStringLiteral("c"), code}});
    if (!approved.isValid())
        throw SalesError(BillMessages::NotFound);
    const QString message = approved.toBool() ? whenApproved : whenUnapproved;
    throw SalesError(message.isEmpty() ? BillMessages::NotFound : message);
}

}

// m_codes is built from *m_sql, so m_sql must stay declared before m_codes in the class.
ReceiptStore::ReceiptStore(const Database &db)
    : m_db(db), m_sql(std::make_shared<StatementCache>(db)),
      m_codes(std::make_shared<BulkCodes>(db, *m_sql, Header, BillTypes::prefix(BillKind::Receipt)))
{
}

// Reads the next free code without reserving it, so two open entry windows can preview the same
// code.
QString ReceiptStore::previewCode(const QDate &day) const
{
    return BillCodes::next(m_db, Header, QStringLiteral("BillCode"), BillTypes::prefix(BillKind::Receipt), day);
}

bool ReceiptStore::exists(const QString &code) const
{
    return m_db.scalar(QStringLiteral("SELECT 1 FROM SXSK WHERE BillCode = :c"), {{QStringLiteral("c"), code.trimmed()}})
        .isValid();
}

std::optional<ReceiptBill> ReceiptStore::load(const QString &code) const
{
    // Header columns are read by position, so the value indices below follow this select list.
    QSqlQuery h = m_db.run(QStringLiteral("SELECT BillCode, dDate, SKMan, UnitCode, TheUnit, SKNote, GetedMoney, IsSH, "
                                          "SHMan, OperMan, InputDate, LastDate FROM SXSK WHERE BillCode = :c"),
                           {{QStringLiteral("c"), code.trimmed()}});
    if (!h.next())
        return std::nullopt;
    ReceiptBill r;
    r.BillCode = h.value(0).toString().trimmed();
    r.dDate = Dialect::readDate(h.value(1));
    r.SKMan = h.value(2).toString().trimmed();
    r.UnitCode = h.value(3).toString().trimmed();
    r.TheUnit = h.value(4).toString().trimmed();
    r.SKNote = h.value(5).toString().trimmed();
    r.GetedMoney = Money::fromDb(h.value(6));
    r.IsSH = h.value(7).toBool();
    r.SHMan = h.value(8).toString().trimmed();
    r.OperMan = h.value(9).toString().trimmed();
    r.InputDate = Dialect::readDateTime(h.value(10));
    r.LastDate = Dialect::readDateTime(h.value(11));

    // The LEFT JOIN keeps a line whose bill is gone; its b.* columns then come back NULL.
    QSqlQuery l = m_db.run(QStringLiteral("SELECT l.SH, l.BusBillCode, l.BillType, l.ThisGet, l.GetNote, b.BillType, "
                                          "b.BillMoney, b.GetedMoney FROM SXSK_2 l "
                                          "LEFT JOIN SXCH b ON b.BillCode = l.BusBillCode "
                                          "WHERE l.BillCode = :c ORDER BY l.SH"),
                           {{QStringLiteral("c"), r.BillCode}});
    while (l.next()) {
        ReceiptLine line;
        line.SH = l.value(0).toInt();
        line.BusBillCode = l.value(1).toString().trimmed();
        line.BillType = l.value(2).toString().trimmed();
        line.ThisGet = Money::fromDb(l.value(3));
        line.GetNote = l.value(4).toString().trimmed();
        const auto kind = BillTypes::kindOfReceiptLineType(line.BillType);
        // The join matches on BillCode only, so the bill counts as found only when its stored type
        // equals the kind the line's type text names. Otherwise the amounts stay zero and
        // billFound stays false.
        if (kind && !l.value(5).isNull() && l.value(5).toInt() == int(*kind)) {
            const int sign = BillTypes::receiptSign(*kind);
            line.billFound = true;
            // For a return, the sign negates the bill's amounts, so a BillMoney of 100.00 shows as
            // Receivable -100.00.
            line.Receivable = Money::fromUnits(sign * Money::fromDb(l.value(6)).units());
            line.Received = Money::fromUnits(sign * Money::fromDb(l.value(7)).units());
        }
        r.lines << line;
    }
    return r;
}

// Throws on the first rule broken, header rules before line rules, so the user sees one message at
// a time. The input's GetedMoney is ignored and replaced by the lines' total.
ReceiptBill ReceiptStore::checked(const ReceiptBill &in) const
{
    ReceiptBill r = in;
    for (QString *s : {&r.BillCode, &r.SKMan, &r.UnitCode, &r.TheUnit, &r.SKNote})
        *s = s->trimmed();
    if (!r.dDate.isValid())
        throw SalesError(BillMessages::InvalidDate);
    if (!BillMessages::dateInRange(r.dDate))
        throw SalesError(BillMessages::DateOutOfRange);
    StoreSupport::requireText(r.SKMan, BillMessages::NoHandler);
    StoreSupport::requireText(r.UnitCode, BillMessages::NoReceiptCustomer);
    StoreSupport::requireFits(Header, QStringLiteral("SKMan"), r.SKMan, QStringLiteral("经手人"));
    StoreSupport::requireFits(Header, QStringLiteral("UnitCode"), r.UnitCode, QStringLiteral("客户编码"));
    StoreSupport::requireFits(Header, QStringLiteral("TheUnit"), r.TheUnit, QStringLiteral("客户名称"));
    StoreSupport::requireFits(Header, QStringLiteral("SKNote"), r.SKNote, QStringLiteral("收款备注"));
    if (r.lines.isEmpty())
        throw SalesError(BillMessages::ReceiptLinesIncomplete);
    // seen enforces positive, unique SH values, and bills allows each paid bill only once. For
    // example, lines with SH 1, 2, 2 fail with duplicateLineNumber(2).
    QSet<int> seen;
    QSet<QString> bills;
    for (ReceiptLine &l : r.lines) {
        l.BusBillCode = l.BusBillCode.trimmed();
        l.BillType = l.BillType.trimmed();
        l.GetNote = l.GetNote.trimmed();
        if (l.BusBillCode.isEmpty())
            throw SalesError(BillMessages::ReceiptLinesIncomplete);
        if (!BillTypes::kindOfReceiptLineType(l.BillType))
            throw SalesError(BillMessages::badReceiptLineType(l.SH, l.BillType));
        if (l.SH <= 0)
            throw SalesError(BillMessages::badLineNumber(l.SH));
        if (seen.contains(l.SH))
            throw SalesError(BillMessages::duplicateLineNumber(l.SH));
        seen.insert(l.SH);
        if (bills.contains(l.BusBillCode))
            throw SalesError(BillMessages::duplicateReceiptBill(l.BusBillCode));
        bills.insert(l.BusBillCode);
        // Each line's amount is bounded here, but the sum of many in-range lines can still
        // overflow. receiptTotal reports that case by returning nullopt.
        if (l.ThisGet.abs() > BillCalc::Limit)
            throw SalesError(BillMessages::outOfRange(l.SH, QStringLiteral("收款金额")));
        StoreSupport::requireFits(Lines, QStringLiteral("BusBillCode"), l.BusBillCode,
                                  QStringLiteral("第%1行的业务单号").arg(l.SH));
        StoreSupport::requireFits(Lines, QStringLiteral("GetNote"), l.GetNote, QStringLiteral("第%1行的备注").arg(l.SH));
    }
    const auto total = BillCalc::receiptTotal(r.lines);
    if (!total)
        throw SalesError(BillMessages::ReceiptTotalOutOfRange);
    r.GetedMoney = *total;
    return r;
}

QString ReceiptStore::saveNew(const ReceiptBill &bill, const QString &operMan, const QDate &codeDay) const
{
    // Validation runs before the transaction opens, so a rejected bill never takes a lock.
    const ReceiptBill r = checked(bill);
    return m_db.transact([&](const Transaction &) {
        return insertNew(r, operMan, codeDay, false);
    });
}

QString ReceiptStore::saveNew(const Transaction &, const ReceiptBill &bill, const QString &operMan,
                              const QDate &codeDay) const
{
    // Runs in the caller's transaction, so any throw here rolls back the caller's whole batch.
    return insertNew(checked(bill), operMan, codeDay, true);
}

QString ReceiptStore::insertNew(const ReceiptBill &r, const QString &operMan, const QDate &codeDay, bool bulk) const
{
    // Runs before the header insert, so the paid bills are share-locked and confirmed before any
    // row is written.
    requirePayable(r.lines, r.UnitCode);
    // Both lambdas below share this map. Each attempt inserts its own "c", replacing the code from
    // a failed attempt.
    QVariantMap p{
        {QStringLiteral("d"), m_db.dialect().dateValue(r.dDate)},
        {QStringLiteral("man"), r.SKMan},
        {QStringLiteral("uc"), r.UnitCode},
        {QStringLiteral("un"), r.TheUnit},
        {QStringLiteral("note"), r.SKNote},
        {QStringLiteral("amt"), r.GetedMoney.toDb()},
        {QStringLiteral("op"), operMan.trimmed()},
        {QStringLiteral("now"), StoreSupport::now(m_db)},
    };
    // A new receipt always starts unapproved with an empty SHMan, and InputDate and LastDate both
    // get the same timestamp.
    const QString sql = QStringLiteral(
        "INSERT INTO SXSK (BillCode, dDate, SKMan, UnitCode, TheUnit, SKNote, GetedMoney, IsSH, SHMan, OperMan, "
        "InputDate, LastDate) VALUES (:c, :d, :man, :uc, :un, :note, :amt, FALSE, '', :op, :now, :now)");
    const auto insertHeader = [&](const QString &c) {
        p.insert(QStringLiteral("c"), c);
        m_sql->write(sql, p);
    };
    // ON CONFLICT DO NOTHING turns a taken code into zero rows written instead of an error, so the
    // bulk drawer can try another code without aborting the transaction. It returns true only when
    // the header row was actually inserted.
    const auto tryInsertHeader = [&](const QString &c) {
        p.insert(QStringLiteral("c"), c);
        return m_sql->write(sql + QStringLiteral(" ON CONFLICT (BillCode) DO NOTHING"), p) == 1;
    };
    const QString code = bulk ? m_codes->insert(codeDay, tryInsertHeader, insertHeader)
                              : BillCodes::insertWithNewCode(m_db, Header, QStringLiteral("BillCode"),
                                                             BillTypes::prefix(BillKind::Receipt), insertHeader, codeDay,
                                                             BillCodes::DefaultAttempts, m_sql.get());
    // Lines are written under the code actually drawn, which may differ from any previewed code.
    writeLines(code, r.lines);
    return code;
}

void ReceiptStore::writeLines(const QString &code, const QList<ReceiptLine> &lines) const
{
    QList<QVariantList> rows;
    rows.reserve(lines.size());
    for (const ReceiptLine &l : lines)
        rows.append({code, l.SH, l.BusBillCode, l.BillType, l.ThisGet.toDb(), l.GetNote});
    // One multi-row insert for all lines, with values in LineColumns order.
    m_sql->insertRows(Lines, LineColumns, rows);
}

void ReceiptStore::requirePayable(const QList<ReceiptLine> &lines, const QString &unitCode) const
{
    // The share lock lets other receipts read the same bill concurrently but blocks its approval
    // state from changing until this transaction ends.
    const QString sql = QStringLiteral("SELECT IsSH, UnitCode FROM SXCH WHERE BillCode = :c AND BillType = :t") + m_db.dialect().rowLock(Dialect::RowLock::Share);
    // Locked in the order approval updates them, so the two never wait for each other.
    QList<ReceiptLine> sorted = lines;
    // Locks are taken in ascending bill code, whatever order the user entered the lines.
    std::sort(sorted.begin(), sorted.end(),
              [](const ReceiptLine &a, const ReceiptLine &b) { return a.BusBillCode < b.BusBillCode; });
    for (const ReceiptLine &l : sorted) {
        // checked has already rejected unknown type texts, so the optional holds a kind here.
        const BillKind kind = *BillTypes::kindOfReceiptLineType(l.BillType);
        QSqlQuery &q = m_sql->run(sql, QVariantMap{{QStringLiteral("c"), l.BusBillCode}, {QStringLiteral("t"), int(kind)}});
        // A bill missing under this code and type counts as unapproved, so it gets the
        // billNotPayable message.
        const bool found = q.next();
        const bool approved = found && q.value(0).toBool();
        const QString owner = found ? q.value(1).toString().trimmed() : QString();
        // Releases the cached statement so the next loop pass can run it again.
        q.finish();
        if (!approved)
            throw SalesError(BillMessages::billNotPayable(l.BusBillCode));
        // Compared with the trimmed customer code; the read owner is trimmed too, so padding in
        // either column does not cause a false refusal.
        if (owner != unitCode.trimmed())
            throw SalesError(BillMessages::billOfOtherCustomer(l.BusBillCode));
    }
}

void ReceiptStore::saveEdit(const ReceiptBill &bill, const QString &operMan) const
{
    const ReceiptBill r = checked(bill);
    // checked allows an empty code because a new receipt has none; an edit needs one to find its
    // row.
    if (r.BillCode.isEmpty())
        throw SalesError(BillMessages::EmptyCode);
    m_db.transact([&](const Transaction &) {
        // The IsSH = FALSE condition makes the update itself refuse an approved receipt, with no
        // read before it.
        const int changed = m_db.write(
            QStringLiteral("UPDATE SXSK SET dDate = :d, SKMan = :man, UnitCode = :uc, TheUnit = :un, SKNote = :note, "
                           "GetedMoney = :amt, OperMan = :op, LastDate = :now WHERE BillCode = :c AND IsSH = FALSE"),
            {{QStringLiteral("c"), r.BillCode},
             {QStringLiteral("d"), m_db.dialect().dateValue(r.dDate)},
             {QStringLiteral("man"), r.SKMan},
             {QStringLiteral("uc"), r.UnitCode},
             {QStringLiteral("un"), r.TheUnit},
             {QStringLiteral("note"), r.SKNote},
             {QStringLiteral("amt"), r.GetedMoney.toDb()},
             {QStringLiteral("op"), operMan.trimmed()},
             {QStringLiteral("now"), StoreSupport::now(m_db)}});
        // An approved receipt gets ApprovedCannotEdit; a missing one gets NotFound.
        if (changed != 1)
            refuse(m_db, r.BillCode, BillMessages::ApprovedCannotEdit, QString());
        requirePayable(r.lines, r.UnitCode);
        // All old lines are replaced rather than merged, so lines removed in the grid disappear.
        m_sql->write(QStringLiteral("DELETE FROM SXSK_2 WHERE BillCode = :c"), {{QStringLiteral("c"), r.BillCode}});
        writeLines(r.BillCode, r.lines);
    });
}

void ReceiptStore::remove(const QString &code) const
{
    // The header is deleted first under the IsSH guard; its lines are removed only when that
    // header delete succeeded.
    const QString c = code.trimmed();
    m_db.transact([&](const Transaction &) {
        const int gone =
            m_db.write(QStringLiteral("DELETE FROM SXSK WHERE BillCode = :c AND IsSH = FALSE"), {{QStringLiteral("c"), c}});
        if (gone != 1)
            refuse(m_db, c, BillMessages::ApprovedReceiptCannotDelete, QString());
        m_db.run(QStringLiteral("DELETE FROM SXSK_2 WHERE BillCode = :c"), {{QStringLiteral("c"), c}});
    });
}

void ReceiptStore::approve(const QString &code, const QString &user) const
{
    m_db.transact([&](const Transaction &tx) {
        approve(tx, code, user);
    });
}

// The flip comes first: a receipt already approved throws in setApproved before any bill is
// touched.
void ReceiptStore::approve(const Transaction &, const QString &code, const QString &user) const
{
    const QString c = code.trimmed();
    setApproved(c, true, user);
    applyLines(c, +1);
}

// Mirrors approve with sign -1, so each bill loses exactly what approval added, using the lines as
// stored now.
void ReceiptStore::unapprove(const QString &code, const QString &user) const
{
    const QString c = code.trimmed();
    m_db.transact([&](const Transaction &) {
        setApproved(c, false, user);
        applyLines(c, -1);
    });
}

void ReceiptStore::setApproved(const QString &code, bool approved, const QString &user) const
{
    // The expected state is part of the statement: of two clients approving at
    // once, the second waits for the first and then changes no row.
    const Dialect &d = m_db.dialect();
    // Only the booleans are formatted into the text, as the dialect's literals; the code and user
    // stay bound parameters.
    const int changed = m_sql->write(QStringLiteral("UPDATE SXSK SET IsSH = %1, SHMan = :u WHERE BillCode = :c AND IsSH = %2")
                                       .arg(d.boolLiteral(approved), d.boolLiteral(!approved)),
                                   {{QStringLiteral("c"), code}, {QStringLiteral("u"), user.trimmed()}});
    // Approving an approved receipt gives AlreadyApproved and unapproving an unapproved one gives
    // AlreadyUnapproved. Any other mismatch, including a missing receipt, gives NotFound through
    // refuse.
    if (changed != 1)
        refuse(m_db, code, approved ? BillMessages::AlreadyApproved : QString(),
               approved ? QString() : BillMessages::AlreadyUnapproved);
}

void ReceiptStore::applyLines(const QString &code, int sign) const
{
    struct Line
    {
        QString bill;
        BillKind kind;
        Money amount;
    };
    // The customer is read from the stored header, so a line only settles bills of the receipt's
    // current customer.
    const QString customer = m_sql->scalar(QStringLiteral("SELECT UnitCode FROM SXSK WHERE BillCode = :c"),
                                           {{QStringLiteral("c"), code}})
                                 .toString()
                                 .trimmed();
    QList<Line> lines;
    {
        QSqlQuery &q = m_sql->run(
            QStringLiteral("SELECT BusBillCode, BillType, ThisGet FROM SXSK_2 WHERE BillCode = :c ORDER BY SH"),
            QVariantMap{{QStringLiteral("c"), code}});
        while (q.next()) {
            const auto kind = BillTypes::kindOfReceiptLineType(q.value(1).toString());
            if (!kind)
                continue; // a line of no known kind pays nothing
            lines << Line{q.value(0).toString().trimmed(), *kind, Money::fromDb(q.value(2))};
        }
        q.finish();
    }
    // An approval with no usable lines is refused, but an unapproval with none just changes no
    // bill.
    if (sign > 0 && lines.isEmpty())
        throw SalesError(BillMessages::NoLinesCannotApprove);
    // One order for every client: two receipts paying the same bills cannot wait for each other.
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.bill < b.bill; });
    for (const Line &l : lines) {
        // A shipment is paid by the line's amount; a return's refund grows by the negated (negative) amount.
        const Money delta = Money::fromUnits(sign * BillTypes::receiptSign(l.kind) * l.amount.units());
        // Only the receipt's own customer's bills, and never beyond what an amount may hold.
        const int changed = m_sql->write(
            QStringLiteral("UPDATE SXCH SET GetedMoney = GetedMoney + :d1, IsOver = (YsMoney <= GetedMoney + :d2) "
                           "WHERE BillCode = :c AND BillType = :t AND UnitCode = :u "
                           "AND GetedMoney + :d3 BETWEEN :lo AND :hi"),
            {{QStringLiteral("d1"), delta.toDb()},
             {QStringLiteral("d2"), delta.toDb()},
             {QStringLiteral("d3"), delta.toDb()},
             {QStringLiteral("lo"), (-BillCalc::Limit).toDb()},
             {QStringLiteral("hi"), BillCalc::Limit.toDb()},
             {QStringLiteral("c"), l.bill},
             {QStringLiteral("t"), int(l.kind)},
             {QStringLiteral("u"), customer}});
        if (changed == 1)
            continue;
        // The update changed no row, so this diagnoses why: the bill is missing, it belongs to
        // another customer, or the new total would leave the range. Every path throws, which
        // undoes the lines already applied together with the flip.
        const QVariant owner = m_sql->scalar(QStringLiteral("SELECT UnitCode FROM SXCH WHERE BillCode = :c AND BillType = :t"),
                                             {{QStringLiteral("c"), l.bill}, {QStringLiteral("t"), int(l.kind)}});
        if (!owner.isValid())
            throw SalesError(BillMessages::paidBillMissing(l.bill));
        if (owner.toString().trimmed() != customer)
            throw SalesError(BillMessages::billOfOtherCustomer(l.bill));
        throw SalesError(BillMessages::receivedOutOfRange(l.bill));
    }
}

std::optional<ReceiptLine> ReceiptStore::lineForBill(const QString &billCode) const
{
    const QString c = billCode.trimmed();
    // The kind comes from the code's prefix, so an unknown prefix returns nullopt without a query.
    const auto kind = BillTypes::kindOfCode(c);
    if (!kind)
        return std::nullopt;
    QSqlQuery q = m_db.run(QStringLiteral("SELECT BillCode, BillMoney, GetedMoney FROM SXCH WHERE BillCode = :c AND BillType = :t"),
                           {{QStringLiteral("c"), c}, {QStringLiteral("t"), int(*kind)}});
    if (!q.next())
        return std::nullopt;
    const int sign = BillTypes::receiptSign(*kind);
    ReceiptLine l;
    l.BusBillCode = q.value(0).toString().trimmed();
    l.BillType = BillTypes::receiptLineType(*kind);
    l.billFound = true;
    l.Receivable = Money::fromUnits(sign * Money::fromDb(q.value(1)).units());
    l.Received = Money::fromUnits(sign * Money::fromDb(q.value(2)).units());
    // The amount received now is prefilled with the whole open amount. For example, a shipment
    // with BillMoney 200.00 and GetedMoney 150.00 gives Receivable 200.00, Received 150.00 and
    // ThisGet 50.00.
    l.ThisGet = l.Outstanding();
    return l;
}

QList<OpenBill> ReceiptStore::openBills(const QString &unitCode) const
{
    QList<OpenBill> out;
    // A blank customer code returns an empty list without a query.
    if (SearchClause::matchesNoText(unitCode))
        return out;
    // BillMoney <> GetedMoney keeps over-received bills, whose open amount is negative. Only types
    // 1 and 2 are read, and the line below maps 2 to a return and anything else to a shipment.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT BillCode, BillType, dDate, UnitCode, TheUnit, SXMan, DBillCode, BillMoney, "
                                          "GetedMoney, SxNote FROM SXCH WHERE IsSH = TRUE AND BillType IN (1, 2) "
                                          "AND BillMoney <> GetedMoney AND UnitCode = :u ORDER BY dDate, BillCode"),
                           {{QStringLiteral("u"), unitCode.trimmed()}});
    while (q.next()) {
        OpenBill b;
        b.BillCode = q.value(0).toString().trimmed();
        b.kind = q.value(1).toInt() == 2 ? BillKind::Return : BillKind::Shipment;
        const int sign = BillTypes::receiptSign(b.kind);
        b.dDate = Dialect::readDate(q.value(2));
        b.UnitCode = q.value(3).toString().trimmed();
        b.TheUnit = q.value(4).toString().trimmed();
        b.SXMan = q.value(5).toString().trimmed();
        b.DBillCode = q.value(6).toString().trimmed();
        b.BillMoney = Money::fromUnits(sign * Money::fromDb(q.value(7)).units());
        b.GetedMoney = Money::fromUnits(sign * Money::fromDb(q.value(8)).units());
        b.SxNote = q.value(9).toString().trimmed();
        out << b;
    }
    return out;
}

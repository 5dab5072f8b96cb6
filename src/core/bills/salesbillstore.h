#pragma once

#include "billtypes.h"
#include "salesbill.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

class BulkCodes;
class Database;
class StatementCache;
class Transaction;

/**
 * Shipment bills or return bills (one store per kind): `SXCH` rows of the
 * store's `BillType` and their `SXCH_2` lines.
 *
 * The header's stored totals are always those of its stored lines: every save
 * computes BillQty, BillMoney and YsMoney from the lines it writes, in the same
 * transaction. `GetedMoney` belongs to receipt approval (ReceiptStore) and no
 * save touches it. An approved bill cannot be saved or deleted; approval and
 * unapproval check the expected state inside their own statement, so two
 * clients doing the same thing at once change the bill once.
 *
 * Failures throw SalesError with the text for the user (BillMessages, or the
 * driver's message for a database failure); nothing is changed then. A store
 * keeps prepared statements of its connection and must not outlive it.
 */
class SalesBillStore
{
public:
    /** `kind` is BillKind::Shipment or BillKind::Return; a receipt throws SalesError. */
    SalesBillStore(const Database &db, BillKind kind);

    BillKind kind() const { return m_kind; }

    /** The code a new bill shows before it is saved (`GetBillCode`); saving draws it again. */
    QString previewCode(const QDate &day = {}) const;

    bool exists(const QString &code) const;
    /** Header and every line (ascending SH); nullopt when no bill of this kind has the code. */
    std::optional<SalesBill> load(const QString &code) const;

    /**
     * Stores a new, unapproved bill under a code drawn inside the save
     * transaction (prefix, `codeDay` or today, next sequence; another client's
     * code taken meanwhile makes it draw again). Returns the stored code.
     * `bill.BillCode`, the totals, GetedMoney and the approval fields are
     * ignored: totals come from the lines, nothing is received yet. The
     * contact columns are written only with options.useContact, the carrier
     * columns only with options.useLogistics (else left empty).
     */
    QString saveNew(const SalesBill &bill, const SalesBillOptions &options, const QString &operMan,
                    const QDate &codeDay = {}) const;
    /**
     * The same inside the caller's open transaction, for bulk loads: the
     * greatest code of a day is read once and the store's later bills of that
     * day take the numbers after it; a code another client stored meanwhile
     * is refused by the unique key and that bill draws again.
     */
    QString saveNew(const Transaction &, const SalesBill &bill, const SalesBillOptions &options, const QString &operMan,
                    const QDate &codeDay = {}) const;

    /**
     * Rewrites the stored bill `bill.BillCode`: the header (except code,
     * creation time and GetedMoney; the contact and carrier columns only with
     * their option, else as stored) and all lines, replaced by `bill.lines`.
     * IsOver follows the stored GetedMoney. Refused for an approved bill.
     */
    void saveEdit(const SalesBill &bill, const SalesBillOptions &options, const QString &operMan) const;

    /** Deletes an unapproved bill with its lines; refused while a receipt line names it. */
    void remove(const QString &code) const;

    /** IsSH := true, SHMan := user; refused when already approved or gone. */
    void approve(const QString &code, const QString &user) const;
    /** The same inside the caller's open transaction. */
    void approve(const Transaction &, const QString &code, const QString &user) const;
    /** IsSH := false, SHMan := user; refused while any receipt line, approved or not, names the bill. */
    void unapprove(const QString &code, const QString &user) const;

    /** True when a receipt line (of any receipt, approved or not) names the bill (`CheckSXSKBill`). */
    bool hasReceiptLines(const QString &code) const;

private:
    /** Refuses a bill the checks of the window would refuse; returns it trimmed. */
    SalesBill checked(const SalesBill &bill) const;
    QString insertNew(const SalesBill &bill, const SalesBillOptions &options, const QString &operMan,
                      const QDate &codeDay, bool bulk) const;
    void writeLines(const QString &code, const QList<SalesBillLine> &lines) const;
    /** Holds the lines' product rows until the transaction ends (where writers overlap). */
    void lockProducts(const QList<SalesBillLine> &lines) const;
    /** After a guarded write found no row: NotFound when the bill is gone, else the message for its state. */
    [[noreturn]] void refuse(const QString &code, const QString &whenApproved, const QString &whenUnapproved) const;

    const Database &m_db;
    /** The write statements, prepared once per store: a bulk load runs them again and again. */
    std::shared_ptr<StatementCache> m_sql;
    std::shared_ptr<BulkCodes> m_codes;
    BillKind m_kind;
};

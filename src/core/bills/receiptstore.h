#pragma once

#include "receiptbill.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class BulkCodes;
class Database;
class StatementCache;
class Transaction;

/**
 * Receipts (`SXSK` and its lines `SXSK_2`) and what their approval does to
 * the bills they pay.
 *
 * Saving changes nothing outside the receipt; a receipt may only name
 * approved shipment and return bills of its own customer, each once, and
 * approval applies a line only to a bill of the receipt's customer (so a
 * receipt whose customer was changed cannot settle another's bill). Approval applies every
 * stored line to its bill in one transaction: a shipment's `GetedMoney`
 * rises by its line's amount, a return's (the refund) by its line's amount
 * negated (return lines carry negative amounts), and each bill's `IsOver`
 * follows. The receipt's own state is the
 * guard, checked by the statement that flips it, so approving the same
 * receipt twice (also from two clients at once) applies it once. A line whose
 * bill no longer exists fails the whole approval and changes nothing.
 * Unapproval is the mirror image.
 *
 * Failures throw SalesError with the text for the user. A store keeps
 * prepared statements of its connection and must not outlive it.
 */
class ReceiptStore
{
public:
    explicit ReceiptStore(const Database &db);

    /** The code a new receipt shows before it is saved; saving draws it again. */
    QString previewCode(const QDate &day = {}) const;

    bool exists(const QString &code) const;
    /**
     * Header and every line (ascending SH), each line with its bill's amounts
     * read now, signed as a receipt shows them. A line whose bill is gone is
     * kept, with billFound false.
     */
    std::optional<ReceiptBill> load(const QString &code) const;

    /** Stores a new, unapproved receipt under a freshly drawn code; GetedMoney is the lines' total. Returns the code. */
    QString saveNew(const ReceiptBill &bill, const QString &operMan, const QDate &codeDay = {}) const;
    /** The same inside the caller's open transaction, for bulk loads (codes as SalesBillStore's bulk save draws them). */
    QString saveNew(const Transaction &, const ReceiptBill &bill, const QString &operMan, const QDate &codeDay = {}) const;
    /** Rewrites an unapproved receipt: header and all lines. */
    void saveEdit(const ReceiptBill &bill, const QString &operMan) const;
    /** Deletes an unapproved receipt with its lines. */
    void remove(const QString &code) const;

    /** IsSH := true, SHMan := user, and every line applied to its bill; refused when already approved. */
    void approve(const QString &code, const QString &user) const;
    /** The same inside the caller's open transaction. */
    void approve(const Transaction &, const QString &code, const QString &user) const;
    /** IsSH := false, SHMan := user, and every line taken back from its bill; refused when not approved. */
    void unapprove(const QString &code, const QString &user) const;

    /**
     * The line a picked bill gives: its type text, amounts signed, and the
     * whole outstanding amount as the amount received now. nullopt for a code
     * that is neither "No." nor "TH." or for a bill that does not exist.
     */
    std::optional<ReceiptLine> lineForBill(const QString &billCode) const;

    /**
     * The customer's approved shipment and return bills whose amount differs
     * from what was received (an over-received bill stays, with a negative
     * open amount), returns negated; by date, then code.
     */
    QList<OpenBill> openBills(const QString &unitCode) const;

private:
    ReceiptBill checked(const ReceiptBill &bill) const;
    QString insertNew(const ReceiptBill &bill, const QString &operMan, const QDate &codeDay, bool bulk) const;
    void writeLines(const QString &code, const QList<ReceiptLine> &lines) const;
    /**
     * Each line's bill exists as its kind, is approved and belongs to the
     * receipt's customer; held so it cannot be unapproved meanwhile.
     */
    void requirePayable(const QList<ReceiptLine> &lines, const QString &unitCode) const;
    /** Adds `sign` × each stored line to its bill. */
    void applyLines(const QString &code, int sign) const;
    void setApproved(const QString &code, bool approved, const QString &user) const;

    const Database &m_db;
    /** The write statements, prepared once per store: a bulk load runs them again and again. */
    std::shared_ptr<StatementCache> m_sql;
    std::shared_ptr<BulkCodes> m_codes;
};

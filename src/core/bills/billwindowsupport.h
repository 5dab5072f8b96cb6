#pragma once

#include "app/money.h"
#include "billtypes.h"
#include "salesbill.h"

#include <QString>
#include <optional>

class Database;

/** A partner's contact columns, as a bill window copies them into its header. */
struct PartnerContact
{
    QString CusCode;
    QString CusName;
    QString CusAddr;
    QString CusMan;
    QString CusPhone;
};

/**
 * What the bill windows need from the database beyond the bill stores: the
 * immediate deletion of one stored line and the partner look-ups of the
 * header buttons.
 *
 * A line deleted from an opened bill is gone at once, so the header's stored
 * totals are rewritten from the remaining lines in the same transaction: the
 * header never disagrees with its lines, whether the window is saved
 * afterwards or not. Lines of an approved bill are never deleted.
 *
 * Failures throw SalesError with the text for the user; nothing is changed then.
 */
namespace BillWindowSupport {

/**
 * Deletes line `sh` of the unapproved shipment or return bill `code` and
 * stores BillQty, BillMoney, YsMoney and IsOver of the lines left.
 * Returns those totals; nullopt when the bill has no such line (nothing
 * written). Refused for an approved bill or one that is gone, and for the
 * bill's last line (BillMessages::LastLineCannotDelete): a stored bill
 * always has lines.
 */
std::optional<SalesTotals> deleteSalesLine(const Database &db, BillKind kind, const QString &code, int sh,
                                           const QString &operMan);

/**
 * Deletes line `sh` of the unapproved receipt `code` and stores the total of
 * the lines left as its GetedMoney, which it returns; nullopt when there is
 * no such line. The receipt's last line is refused as a bill's is.
 */
std::optional<Money> deleteReceiptLine(const Database &db, const QString &code, int sh, const QString &operMan);

/** The partner with this code (trimmed); nullopt when there is none. */
std::optional<PartnerContact> partnerByCode(const Database &db, const QString &code);
/** The partner with this name (trimmed), the lowest code among namesakes; nullopt when there is none. */
std::optional<PartnerContact> partnerByName(const Database &db, const QString &name);

}

/*
 * Provides the single `BillEvents` object. After a receipt's approval changes, `receiptApplied`
 * reloads that receipt and collects the trimmed bill codes on its lines. It then emits
 * `billsSettled`, so open lists can refresh those rows.
 */
#include "billevents.h"

#include "app/error.h"
#include "app/session.h"
#include "bills/receiptstore.h"

BillEvents &BillEvents::instance()
{
    static BillEvents events;
    return events;
}

void BillEvents::receiptApplied(const QString &receiptCode)
{
    QStringList bills;
    try {
        if (const auto receipt = ReceiptStore(Session::db()).load(receiptCode))
            for (const ReceiptLine &line : receipt->lines)
                bills << line.BusBillCode.trimmed();
    } catch (const SalesError &) {
        // The approval is stored; the lists show it at their next search.
        return;
    }
    // Nothing is emitted when the receipt cannot be found or has no lines.
    if (!bills.isEmpty())
        Q_EMIT instance().billsSettled(bills);
}

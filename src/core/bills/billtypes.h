#pragma once

#include <QString>
#include <optional>

struct AppContext;

/**
 * The three kinds of bill. Shipment and return bills share `SXCH`/`SXCH_2`
 * and are told apart by `SXCH.BillType` (the enum's value); receipts live in
 * `SXSK`/`SXSK_2`.
 */
enum class BillKind {
    Shipment = 1,
    Return = 2,
    Receipt = 3,
};

namespace BillTypes {

/** What a receipt line writes into `SXSK_2.BillType` for the bill it pays. */
inline const QString ShipmentLineType = QStringLiteral("销售出货单");
inline const QString ReturnLineType = QStringLiteral("销售退货单");

/** Code prefix: "No.", "TH." or "SK.". */
QString prefix(BillKind kind);
/** "SXCH" for shipment and return bills, "SXSK" for receipts. */
QString headerTable(BillKind kind);
QString lineTable(BillKind kind);
/** The kind's name in messages: "销售出库单", "销售退货单", "销售收款单". */
QString caption(BillKind kind);

/** A receipt line's type text for a shipment or return bill. */
QString receiptLineType(BillKind kind);
/** The bill kind a receipt line's (trimmed) type text names; nullopt for any other text. */
std::optional<BillKind> kindOfReceiptLineType(const QString &text);
/**
 * The kind of a bill by its code, as the receipt's picker decides it: the first
 * two characters in upper case, "NO" a shipment, "TH" a return; nullopt otherwise.
 */
std::optional<BillKind> kindOfCode(const QString &code);
/** +1 for a shipment, -1 for a return: how its amounts enter a receipt. */
int receiptSign(BillKind kind);

}

/**
 * The display patterns `PriceSet`, `CountSet`, `MoneySet` ("0.00" shows two
 * decimals). Bill lines are computed to what these patterns show, so that
 * what is stored is what was shown.
 */
struct NumberPatterns
{
    QString price = QStringLiteral("0.00");
    QString count = QStringLiteral("0.00");
    QString money = QStringLiteral("0.00");

    static NumberPatterns of(const AppContext &context);
    int priceDecimals() const;
    int countDecimals() const;
    int moneyDecimals() const;
};

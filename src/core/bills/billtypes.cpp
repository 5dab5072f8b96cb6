/*
 * Maps each BillKind to its code prefix, header and line tables, caption and receipt-line type
 * text. It reads a kind back from a receipt line's type text or from a bill code, and gives the
 * sign a kind's amount takes in a receipt. NumberPatterns takes the price, count and money display
 * patterns from the application context and caps their decimals at four.
 */
#include "billtypes.h"

#include "app/appcontext.h"
#include "app/numberformat.h"
#include "data/schema.h"

#include <algorithm>

namespace BillTypes {

QString prefix(BillKind kind)
{
    switch (kind) {
    case BillKind::Shipment: return Schema::ShipmentPrefix;
    case BillKind::Return: return Schema::ReturnPrefix;
    case BillKind::Receipt: return Schema::ReceiptPrefix;
    }
    return {};
}

QString headerTable(BillKind kind)
{
    // Shipment and Return both map to SXCH and SXCH_2, where BillType tells them apart.
    return kind == BillKind::Receipt ? QStringLiteral("SXSK") : QStringLiteral("SXCH");
}

QString lineTable(BillKind kind)
{
    return kind == BillKind::Receipt ? QStringLiteral("SXSK_2") : QStringLiteral("SXCH_2");
}

QString caption(BillKind kind)
{
    switch (kind) {
    case BillKind::Shipment: return QStringLiteral("销售出库单");
    case BillKind::Return: return QStringLiteral("销售退货单");
    case BillKind::Receipt: return QStringLiteral("销售收款单");
    }
    return {};
}

QString receiptLineType(BillKind kind)
{
    // Any kind other than Return, Receipt included, gives the shipment text.
    return kind == BillKind::Return ? ReturnLineType : ShipmentLineType;
}

std::optional<BillKind> kindOfReceiptLineType(const QString &text)
{
    const QString t = text.trimmed();
    if (t == ShipmentLineType)
        return BillKind::Shipment;
    if (t == ReturnLineType)
        return BillKind::Return;
    return std::nullopt;
}

std::optional<BillKind> kindOfCode(const QString &code)
{
    // Only the first two characters count, upper-cased: "No.x" gives "NO" and so Shipment, while
    // "SK.x" gives "SK" and so nullopt. A code shorter than two characters also ends in nullopt.
    const QString head = code.trimmed().left(2).toUpper();
    if (head == QLatin1String("NO"))
        return BillKind::Shipment;
    if (head == QLatin1String("TH"))
        return BillKind::Return;
    return std::nullopt;
}

int receiptSign(BillKind kind)
{
    // Receipt, like Shipment, gives +1.
    return kind == BillKind::Return ? -1 : 1;
}

}

// The braces fill price, count and money in declaration order.
NumberPatterns NumberPatterns::of(const AppContext &context)
{
    return {context.PriceSet, context.CountSet, context.MoneySet};
}

// Money keeps four decimals: a pattern showing more only pads with zeros.
int NumberPatterns::priceDecimals() const { return std::min(NumberFormat::decimalsOf(price), 4); }
// If decimalsOf reports 6 for a pattern, 4 is used; a pattern with 2 stays at 2.
int NumberPatterns::countDecimals() const { return std::min(NumberFormat::decimalsOf(count), 4); }
int NumberPatterns::moneyDecimals() const { return std::min(NumberFormat::decimalsOf(money), 4); }

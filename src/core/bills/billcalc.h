#pragma once

#include "app/money.h"
#include "billtypes.h"
#include "receiptbill.h"
#include "salesbill.h"

#include <QList>
#include <QString>
#include <optional>

/**
 * The recomputation of bill lines and totals, as the bill windows run it on
 * every click and key release in their grid.
 *
 * A shipment or return line's discounted price is unit price × discount,
 * rounded to the decimals the price pattern shows; its amount is quantity ×
 * that rounded price, rounded to the decimals the money pattern shows (with
 * "0.00" everywhere: 12.50 × 0.88 = 11.00, × 3 = 33.00; 9.99 × 0.95 = 9.4905
 * shown 9.49, × 7 = 66.43). Rounding is half away from zero. Totals add the
 * amounts and quantities as shown.
 */
namespace BillCalc {

/** The largest quantity, price or amount a bill accepts, in either sign. */
inline constexpr Money Limit = Money::fromInt(1'000'000'000'000LL);

/** True when a value (a line's or a total) lies in [-Limit, Limit]. */
bool withinLimit(Money m);

/** The totals of the lines; nullopt when a sum leaves [-Limit, Limit] (or 64 bits). */
std::optional<SalesTotals> salesTotals(const QList<SalesBillLine> &lines);
/** The amount a receipt's lines receive; nullopt when it leaves [-Limit, Limit] (or 64 bits). */
std::optional<Money> receiptTotal(const QList<ReceiptLine> &lines);

/** a × b rounded to four places; nullopt when the product leaves [-Limit, Limit]. */
std::optional<Money> times(Money a, Money b);

struct LineAmounts
{
    Money JKPrice;
    Money SpMoney;
};
/** The discounted price and amount of a line; nullopt when one of them leaves the limit. */
std::optional<LineAmounts> lineAmounts(Money quantity, Money price, Money discount, const NumberPatterns &patterns);

/** What is wrong with the arithmetic of a shipment or return line. */
enum class LineFault { None, DiscountedPrice, Amount };

/**
 * Checks a line as a window computes it: the discounted price is price ×
 * discount and the amount is quantity × discounted price, each rounded half
 * away from zero to some number of decimals from 0 to 4 (whatever price and
 * money patterns were in force when the line was entered).
 */
LineFault lineFault(Money quantity, Money price, Money discount, Money discountedPrice, Money amount);

/** The header texts after a recomputation, with the values they show. */
struct SalesTotalsText
{
    QString BillMoney; ///< "合计金额", money pattern
    QString BillQty;   ///< "合计数量", count pattern
    QString YsMoney;   ///< receivable: the amount total
    SalesTotals values;
};

/**
 * Recomputes the grid: every row with product code, quantity, unit price and
 * discount gets its discounted price and amount (texts that are not numbers
 * count as 0, as while typing); then the rows with product code, quantity,
 * unit price and amount are totalled.
 */
SalesTotalsText recomputeSales(QList<SalesLineText> &rows, const NumberPatterns &patterns);

struct ReceiptTotalText
{
    QString GetedMoney; ///< "本次收款", money pattern
    Money value;
};
/** The receipt's total: the amounts received now of the rows with bill code, type, outstanding and amount. */
ReceiptTotalText recomputeReceipt(const QList<ReceiptLineText> &rows, const NumberPatterns &patterns);

}

/** What a bill's check found: the field to put the focus on and the message. */
struct BillProblem
{
    enum class Field { None, Code, Date, Handler, Customer, Carrier, Lines };
    Field field = Field::None;
    /** The grid row (index into the rows checked) when a line is at fault; -1 otherwise. */
    int row = -1;
    QString message;

    bool ok() const { return field == Field::None; }
};

/**
 * The checks a bill window runs before saving (`CheckInput`), in its order:
 * code, handler, customer, carrier (when logistics is used), then the lines.
 * A line that holds a product (a bill code on a receipt) must be complete,
 * and its number cells must be numbers within BillCalc::Limit: "1.2.3" is
 * refused with a message naming the line number.
 */
namespace BillEntry {

/**
 * Shipment and return bills. On success the rows with a product become
 * `bill.lines` and the header totals (BillQty, BillMoney, YsMoney) are set
 * from them; on failure `bill` is left as it was.
 */
BillProblem checkSales(SalesBill &bill, const SalesBillOptions &options, const QList<SalesLineText> &rows);

/** Receipts. On success the rows with a bill become `bill.lines` and GetedMoney their total. */
BillProblem checkReceipt(ReceiptBill &bill, const QList<ReceiptLineText> &rows);

}

/*
 * Recomputes and checks bill arithmetic in two layers that share BillCalc::Limit. BillCalc does
 * the money arithmetic: exact 128-bit products rounded half away from zero and held to ±Limit,
 * line amounts derived as price × discount and then quantity × the rounded price, running totals
 * that clamp instead of failing while a grid is edited, and a tolerant check that accepts any
 * rounding from 0 to Money::Scale decimals. BillEntry turns grid texts into bill lines before
 * saving. It tests the header fields first and then each row in order, stops at the first problem,
 * and writes into the bill only when every check has passed.
 */
#include "billcalc.h"

#include "app/numberformat.h"
#include "billmessages.h"

#include <QSet>
#include <limits>

namespace BillCalc {

namespace {

// Texts that do not parse, such as an empty cell or "1.2.3", become zero, so a half-typed cell
// never stops a recomputation.
Money readOrZero(const QString &text)
{
    return Money::parse(text).value_or(Money());
}

bool filled(const QString &text)
{
    // A cell holding only spaces counts as unfilled.
    return !text.trimmed().isEmpty();
}

/** A running total on screen: kept at the end of the range instead of failing (saving refuses it anyway). */
Money addCapped(Money a, Money b)
{
    // Overflow is only possible when both signs agree, so b's sign gives the side: two large
    // positives stick at the int64 maximum and two large negatives at the minimum.
    std::int64_t r = 0;
    if (!__builtin_add_overflow(a.units(), b.units(), &r))
        return Money::fromUnits(r);
    return Money::fromUnits(b.isNegative() ? std::numeric_limits<std::int64_t>::min()
                                           : std::numeric_limits<std::int64_t>::max());
}

}

bool withinLimit(Money m)
{
    // Both ends are inclusive, so exactly ±Limit is accepted.
    return m.units() >= -Limit.units() && m.units() <= Limit.units();
}

std::optional<SalesTotals> salesTotals(const QList<SalesBillLine> &lines)
{
    // A 64-bit overflow surfaces as a SalesError from sumLines; catching it folds that case into
    // the same nullopt as a sum beyond Limit.
    try {
        const SalesTotals t = SalesBill::sumLines(lines);
        if (withinLimit(t.BillQty) && withinLimit(t.BillMoney))
            return t;
    } catch (const SalesError &) {
        // a sum beyond 64 bits
    }
    return std::nullopt;
}

std::optional<Money> receiptTotal(const QList<ReceiptLine> &lines)
{
    // As in salesTotals, an overflow throw and a total beyond Limit both give nullopt.
    try {
        const Money total = ReceiptBill::sumLines(lines);
        if (withinLimit(total))
            return total;
    } catch (const SalesError &) {
    }
    return std::nullopt;
}

std::optional<Money> times(Money a, Money b)
{
    // Two int64 unit counts multiply exactly in 128 bits, so nothing is lost before rounding.
    const __int128 p = static_cast<__int128>(a.units()) * b.units();
    const __int128 mag = p < 0 ? -p : p;
    // Rounding works on the magnitude and restores the sign afterwards, so halves go away from
    // zero: 0.0001 × 0.5 = 0.00005 becomes 0.0001, and -0.0001 × 0.5 becomes -0.0001.
    __int128 q = mag / Money::Unit;
    if ((mag % Money::Unit) * 2 >= Money::Unit)
        ++q;
    // The limit is tested after rounding, so the cast back to int64 below cannot lose bits.
    if (q > Limit.units())
        return std::nullopt;
    return Money::fromUnits(static_cast<std::int64_t>(p < 0 ? -q : q));
}

std::optional<LineAmounts> lineAmounts(Money quantity, Money price, Money discount, const NumberPatterns &patterns)
{
    const auto discounted = times(price, discount);
    if (!discounted)
        return std::nullopt;
    // The price is rounded before it is multiplied, so the amount follows the price the grid
    // shows: 2.35 × 0.9 = 2.115 shows 2.12 with two decimals, and 3 × 2.12 = 6.36, where the
    // unrounded 6.345 would have given 6.35.
    const Money jkPrice = discounted->rounded(patterns.priceDecimals());
    const auto amount = times(quantity, jkPrice);
    if (!amount)
        return std::nullopt;
    return LineAmounts{jkPrice, amount->rounded(patterns.moneyDecimals())};
}

LineFault lineFault(Money quantity, Money price, Money discount, Money discountedPrice, Money amount)
{
    // A stored value passes if rounding the exact product to any count of decimals from 0 to
    // Money::Scale yields it, because the patterns in force at entry are not known here. A product
    // beyond the limit never passes.
    const auto roundsTo = [](std::optional<Money> exact, Money stored) {
        if (!exact)
            return false;
        for (int d = 0; d <= Money::Scale; ++d)
            if (exact->rounded(d) == stored)
                return true;
        return false;
    };
    if (!roundsTo(times(price, discount), discountedPrice))
        return LineFault::DiscountedPrice;
    // The amount is tested against the stored discounted price, not a recomputed one: with 2.12
    // stored and quantity 3, an amount of 6.36 passes and 6.35 is reported as LineFault::Amount.
    if (!roundsTo(times(quantity, discountedPrice), amount))
        return LineFault::Amount;
    return LineFault::None;
}

SalesTotalsText recomputeSales(QList<SalesLineText> &rows, const NumberPatterns &patterns)
{
    SalesTotals t;
    for (SalesLineText &r : rows) {
        if (filled(r.SpCode) && filled(r.SpQty) && filled(r.SpPrice) && filled(r.JK)) {
            // Only rows with all four inputs are recomputed. A row missing the discount keeps the
            // amount it already shows, and the test below still totals it.
            const auto a = lineAmounts(readOrZero(r.SpQty), readOrZero(r.SpPrice), readOrZero(r.JK), patterns);
            // A product beyond the limit shows no amount: the check refuses the line by name.
            r.JKPrice = a ? NumberFormat::format(a->JKPrice, patterns.price) : QString();
            r.SpMoney = a ? NumberFormat::format(a->SpMoney, patterns.money) : QString();
        }
        // A row whose amount was just cleared for leaving the limit fails this test and adds
        // nothing.
        if (filled(r.SpCode) && filled(r.SpQty) && filled(r.SpPrice) && filled(r.SpMoney)) {
            // A value beyond the limit is refused by the check before saving; while typing it counts as 0,
            // so the running totals can never leave the range of an amount.
            const Money amount = readOrZero(r.SpMoney), qty = readOrZero(r.SpQty);
            t.BillMoney = addCapped(t.BillMoney, withinLimit(amount) ? amount : Money());
            t.BillQty = addCapped(t.BillQty, withinLimit(qty) ? qty : Money());
        }
    }
    SalesTotalsText out;
    out.values = t;
    out.BillMoney = NumberFormat::formatKeep(t.BillMoney, patterns.money);
    out.BillQty = NumberFormat::formatKeep(t.BillQty, patterns.count);
    // The receivable text is the amount total exactly as shown.
    out.YsMoney = out.BillMoney;
    return out;
}

ReceiptTotalText recomputeReceipt(const QList<ReceiptLineText> &rows, const NumberPatterns &patterns)
{
    Money total;
    for (const ReceiptLineText &r : rows)
        if (filled(r.BusBillCode) && filled(r.BillType) && filled(r.Outstanding) && filled(r.ThisGet)) {
            const Money amount = readOrZero(r.ThisGet);
            total = addCapped(total, withinLimit(amount) ? amount : Money());
        }
    return {NumberFormat::formatKeep(total, patterns.money), total};
}

}

namespace BillEntry {

namespace {

BillProblem problem(BillProblem::Field field, const QString &message, int row = -1)
{
    return {field, row, message};
}

/** One number cell of a line: parsed and within the limit, or the problem naming the line. */
std::optional<Money> number(const QString &text, int line, const QString &column, int row, BillProblem &out)
{
    // A failed parse and a value out of range give different messages, each naming the line number
    // and column. The caller stops at the first problem written into out.
    const auto value = Money::parse(text);
    if (!value) {
        out = problem(BillProblem::Field::Lines, BillMessages::notANumber(line, column, text), row);
        return std::nullopt;
    }
    if (value->abs() > BillCalc::Limit) {
        out = problem(BillProblem::Field::Lines, BillMessages::outOfRange(line, column), row);
        return std::nullopt;
    }
    return value;
}

bool lineNumberOk(int sh, int row, QSet<int> &seen, BillProblem &out)
{
    // Line numbers must be positive and unique within one bill. A number is recorded only after it
    // passes, so of two equal numbers the first is accepted and the second refused.
    if (sh <= 0) {
        out = problem(BillProblem::Field::Lines, BillMessages::badLineNumber(sh), row);
        return false;
    }
    if (seen.contains(sh)) {
        out = problem(BillProblem::Field::Lines, BillMessages::duplicateLineNumber(sh), row);
        return false;
    }
    seen.insert(sh);
    return true;
}

bool empty(const QString &text)
{
    return text.trimmed().isEmpty();
}

}

BillProblem checkSales(SalesBill &bill, const SalesBillOptions &options, const QList<SalesLineText> &rows)
{
    using F = BillProblem::Field;
    // Header fields are tested in a fixed order and only the first failure is returned, so the
    // window moves the focus to one field at a time.
    if (empty(bill.BillCode))
        return problem(F::Code, BillMessages::EmptyCode);
    if (!bill.dDate.isValid())
        return problem(F::Date, BillMessages::InvalidDate);
    if (empty(bill.SXMan))
        return problem(F::Handler, BillMessages::NoHandler);
    if (empty(bill.UnitCode))
        return problem(F::Customer,
                       bill.BillType == BillKind::Return ? BillMessages::NoReturnCustomer : BillMessages::NoCustomer);
    if (options.useLogistics && empty(bill.WlUnit))
        return problem(F::Carrier, BillMessages::NoCarrier);

    QList<SalesBillLine> lines;
    QSet<int> seen;
    BillProblem out;
    for (int i = 0; i < rows.size(); ++i) {
        const SalesLineText &r = rows.at(i);
        // Rows for which hasProduct() is false are skipped entirely, even when other cells hold
        // text.
        if (!r.hasProduct())
            continue;
        if (empty(r.SpName) || empty(r.SpQty) || empty(r.SpPrice) || empty(r.JK) || empty(r.JKPrice)
            || empty(r.SpMoney)) {
            // The recomputation leaves the amount empty when it would leave the limit: say so.
            const auto q = Money::parse(r.SpQty), p = Money::parse(r.SpPrice), d = Money::parse(r.JK);
            // When all three inputs parse yet lineAmounts fails, the empty amount came from the
            // limit, so that is reported instead of an incomplete line.
            if (q && p && d && !BillCalc::lineAmounts(*q, *p, *d, NumberPatterns{}))
                return problem(F::Lines, BillMessages::outOfRange(r.SH, QStringLiteral("金额")), i);
            return problem(F::Lines, BillMessages::SalesLinesIncomplete, i);
        }
        SalesBillLine l;
        l.SH = r.SH;
        l.SpCode = r.SpCode.trimmed();
        l.SpName = r.SpName.trimmed();
        l.SpKg = r.SpKg.trimmed();
        l.SpDW = r.SpDW.trimmed();
        l.SpNote = r.SpNote.trimmed();
        // Cells are parsed in column order and the first bad one is reported. The line number is
        // checked only after all five have parsed.
        const struct { const QString &text; QString column; Money *into; } cells[] = {
            {r.SpQty, QStringLiteral("数量"), &l.SpQty},
            {r.SpPrice, QStringLiteral("单价"), &l.SpPrice},
            {r.JK, QStringLiteral("折扣"), &l.JK},
            {r.JKPrice, QStringLiteral("折后价"), &l.JKPrice},
            {r.SpMoney, QStringLiteral("金额"), &l.SpMoney},
        };
        for (const auto &c : cells) {
            const auto v = number(c.text, r.SH, c.column, i, out);
            if (!v)
                return out;
            *c.into = *v;
        }
        if (!lineNumberOk(r.SH, i, seen, out))
            return out;
        lines << l;
    }
    // An empty grid, or one where no row has a product, is refused with no row index.
    if (lines.isEmpty())
        return problem(F::Lines, BillMessages::SalesLinesIncomplete);

    const auto t = BillCalc::salesTotals(lines);
    if (!t)
        return problem(F::Lines, BillMessages::TotalOutOfRange);
    // The bill is written only here, after every check, so a refused bill keeps its earlier lines
    // and totals.
    bill.lines = lines;
    bill.BillQty = t->BillQty;
    bill.BillMoney = t->BillMoney;
    bill.YsMoney = t->BillMoney;
    return {};
}

BillProblem checkReceipt(ReceiptBill &bill, const QList<ReceiptLineText> &rows)
{
    using F = BillProblem::Field;
    if (empty(bill.BillCode))
        return problem(F::Code, BillMessages::EmptyCode);
    if (!bill.dDate.isValid())
        return problem(F::Date, BillMessages::InvalidDate);
    if (empty(bill.SKMan))
        return problem(F::Handler, BillMessages::NoHandler);
    if (empty(bill.UnitCode))
        return problem(F::Customer, BillMessages::NoReceiptCustomer);

    QList<ReceiptLine> lines;
    QSet<int> seen;
    QSet<QString> bills;
    BillProblem out;
    for (int i = 0; i < rows.size(); ++i) {
        const ReceiptLineText &r = rows.at(i);
        if (!r.hasBill())
            continue;
        // Receivable, received and outstanding need only be present; only the amount received now
        // is parsed and checked against the limit.
        if (empty(r.BillType) || empty(r.Receivable) || empty(r.Received) || empty(r.Outstanding) || empty(r.ThisGet))
            return problem(F::Lines, BillMessages::ReceiptLinesIncomplete, i);
        if (!BillTypes::kindOfReceiptLineType(r.BillType))
            return problem(F::Lines, BillMessages::badReceiptLineType(r.SH, r.BillType), i);
        // The order of tests is amount, then line number, then repeated bill, so a line with
        // several faults reports the earliest of these.
        const auto amount = number(r.ThisGet, r.SH, QStringLiteral("收款金额"), i, out);
        if (!amount)
            return out;
        if (!lineNumberOk(r.SH, i, seen, out))
            return out;
        // Codes are compared after trimming, so "A1" and " A1 " count as the same bill.
        const QString code = r.BusBillCode.trimmed();
        if (bills.contains(code))
            return problem(F::Lines, BillMessages::duplicateReceiptBill(code), i);
        bills.insert(code);
        ReceiptLine l;
        l.SH = r.SH;
        l.BusBillCode = code;
        l.BillType = r.BillType.trimmed();
        l.ThisGet = *amount;
        l.GetNote = r.GetNote.trimmed();
        lines << l;
    }
    if (lines.isEmpty())
        return problem(F::Lines, BillMessages::ReceiptLinesIncomplete);

    // Lines that pass individually can still sum beyond the limit; that is reported for the whole
    // receipt.
    const auto total = BillCalc::receiptTotal(lines);
    if (!total)
        return problem(F::Lines, BillMessages::ReceiptTotalOutOfRange);
    bill.lines = lines;
    bill.GetedMoney = *total;
    return {};
}

}

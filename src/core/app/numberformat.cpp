/*
 * Formats stored and computed amounts as text according to the display patterns, whose only
 * meaning is the count of characters after the first ".". decimalsOf turns a pattern into a
 * decimal count capped at 8, and every formatter takes its width from it. formatKeep widens that
 * count with decimalsOfValue so that no stored digit is rounded away. formatDiscount ignores
 * patterns and writes the factor's own text.
 */
#include "numberformat.h"

#include <cmath>

namespace NumberFormat {

int decimalsOf(const QString &pattern)
{
    const int dot = pattern.indexOf(u'.');
    if (dot < 0)
        return 0;
    // Everything after the dot counts, whatever the characters are: "0.00" gives 4 - 1 - 1 = 2,
    // and "0." gives 0.
    return std::min<int>(pattern.size() - dot - 1, 8);
}

QString patternFor(int decimals)
{
    // Out-of-range input is clamped, so -3 gives "0." and 12 gives "0.00000000".
    return QStringLiteral("0.") + QString(std::clamp(decimals, 0, 8), u'0');
}

QString format(Money value, const QString &pattern)
{
    return value.toString(decimalsOf(pattern));
}

QString formatDouble(double value, const QString &pattern)
{
    const int n = decimalsOf(pattern);
    // NaN and infinity give an empty string rather than text such as "nan".
    if (!std::isfinite(value))
        return {};
    const double scale = std::pow(10.0, n);
    // Round through the shortest decimal text so that 2.675 rounds as typed.
    const double shortest = QString::number(value, 'g', 15).toDouble();
    const double r = std::round(shortest * scale) / scale; // std::round is half away from zero
    QString s = QString::number(r, 'f', n);
    // A small negative value can round to zero: -0.001 with two decimals gives "-0.00", and the
    // sign is dropped here so it shows as "0.00".
    if (s.startsWith(u'-') && s.mid(1).toDouble() == 0.0)
        s.remove(0, 1);
    return s;
}

int decimalsOfValue(Money value)
{
    int decimals = Money::Scale;
    std::int64_t units = value.units();
    // Strips trailing zero digits from the integer units, one decimal for each. With a Scale of 4,
    // units 25000 lose three zeros and leave 1 decimal. Zero units reach 0 decimals.
    while (decimals > 0 && units % 10 == 0) {
        units /= 10;
        --decimals;
    }
    return decimals;
}

QString formatKeep(Money value, const QString &pattern)
{
    // The wider of the two counts wins. With "0.00" and a value needing 4 decimals, 4 are shown.
    return value.toString(std::max(decimalsOf(pattern), decimalsOfValue(value)));
}

QString formatDiscount(Money factor)
{
    return factor.toPlainString();
}

QString formatDiscount(double factor)
{
    if (!std::isfinite(factor))
        return {};
    try {
        return formatDiscount(Money::fromDouble(factor));
    } catch (const SalesError &) {
        // Beyond any amount: a broken row, shown as the database holds it.
        return QString::number(factor, 'g', 15);
    }
}

}

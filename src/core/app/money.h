#pragma once

#include "error.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

/**
 * An exact decimal with four places, held as a count of ten-thousandths.
 *
 * Money, prices and quantities all use it, from the text a user typed to the
 * database column (stored as that integer count) and back, so no binary floating
 * point ever touches an amount.
 *
 * Arithmetic never wraps: a result beyond the 64-bit count throws SalesError
 * (Money::overflowMessage), so a hostile or corrupt value is reported instead
 * of turning into a plausible wrong amount.
 */
class Money
{
public:
    static constexpr int Scale = 4;
    static constexpr std::int64_t Unit = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(std::int64_t whole)
    {
        std::int64_t units = 0;
        if (__builtin_mul_overflow(whole, Unit, &units))
            overflow();
        return fromUnits(units);
    }

    /** The text of the SalesError that arithmetic beyond the range throws. */
    static QString overflowMessage();

    /**
     * Parses decimal text such as "12", "-3.5", "1,234.5678", "+.25".
     * Blanks around the text are ignored; a comma is allowed only as a
     * thousands separator before the point, in groups of three ("1,234.5";
     * "1,5" and "12,34.5" are refused). More than four decimals are rounded half
     * away from zero. Returns nullopt for anything else ("1.2.3", "abc", "", "1e3")
     * and for values beyond the range of the type.
     */
    static std::optional<Money> parse(const QString &text);

    /** Reads a database value: an integer count of ten-thousandths, or null as zero. */
    static Money fromDb(const QVariant &value);
    /** Rounds a double to the nearest ten-thousandth; throws SalesError for NaN, infinity or a value beyond the range. */
    static Money fromDouble(double value);

    constexpr std::int64_t units() const { return m_units; }
    QVariant toDb() const { return QVariant::fromValue<qlonglong>(m_units); }
    double toDouble() const { return double(m_units) / double(Unit); }

    /** Rounds to the given number of decimals (0..4), half away from zero. */
    Money rounded(int decimals) const;

    /** Text with exactly `decimals` places (0..8), rounded half away from zero, no grouping. */
    QString toString(int decimals = 2) const;
    /** The shortest text that gives this value back ("12.5", "-3", "0.0001"). */
    QString toPlainString() const;

    /** Product with another decimal, rounded half away from zero to four places; throws SalesError beyond the range. */
    Money multipliedBy(Money other) const;
    /**
     * Product with a double factor (the discount JK), rounded to four places;
     * throws SalesError for a factor that is not finite or a product beyond the range.
     */
    Money multipliedBy(double factor) const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr Money abs() const { return m_units < 0 ? -*this : *this; }

    constexpr Money operator-() const
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(std::int64_t(0), m_units, &r))
            overflow();
        return fromUnits(r);
    }
    constexpr Money operator+(Money o) const
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(m_units, o.m_units, &r))
            overflow();
        return fromUnits(r);
    }
    constexpr Money operator-(Money o) const
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(m_units, o.m_units, &r))
            overflow();
        return fromUnits(r);
    }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    [[noreturn]] static void overflow();

    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Money)

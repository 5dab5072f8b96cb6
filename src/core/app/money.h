#pragma once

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
 */
class Money
{
public:
    static constexpr int Scale = 4;
    static constexpr std::int64_t Unit = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(std::int64_t whole) { return fromUnits(whole * Unit); }

    /**
     * Parses decimal text such as "12", "-3.5", "1,234.5678", "+.25".
     * Blanks around the text are ignored; thousands separators are allowed
     * between digits before the point. More than four decimals are rounded half
     * away from zero. Returns nullopt for anything else ("1.2.3", "abc", "", "1e3")
     * and for values beyond the range of the type.
     */
    static std::optional<Money> parse(const QString &text);

    /** Reads a database value: an integer count of ten-thousandths, or null as zero. */
    static Money fromDb(const QVariant &value);
    /** Rounds a double to the nearest ten-thousandth; for values that are not amounts (JK * price). */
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

    /** Product with another decimal, rounded half away from zero to four places. */
    Money multipliedBy(Money other) const;
    /** Product with a double factor (the discount JK), rounded to four places. */
    Money multipliedBy(double factor) const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr Money abs() const { return fromUnits(m_units < 0 ? -m_units : m_units); }

    constexpr Money operator-() const { return fromUnits(-m_units); }
    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    Money &operator-=(Money o) { m_units -= o.m_units; return *this; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Money)

/*
 * Implements parsing, conversion, rounding and multiplication for the four-decimal fixed-point
 * count. Every rounding goes through divRound, which works in 128 bits so a product of two counts
 * cannot wrap before the range check. Every way out of range throws the same message, except
 * parse, which returns nullopt.
 */
#include "money.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t pow10(int n)
{
    std::int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Divides rounding half away from zero; a quotient beyond 64 bits is an overflow.
std::int64_t divRound(__int128 value, __int128 divisor)
{
    // Rounds the magnitude and then restores the sign, which gives rounding half away from zero.
    // So 12345 / 100 is 123, and -12350 / 100 is -124 because the remainder 50 doubled reaches
    // 100.
    const bool neg = (value < 0) != (divisor < 0);
    __int128 a = value < 0 ? -value : value;
    const __int128 d = divisor < 0 ? -divisor : divisor;
    __int128 q = a / d;
    if ((a % d) * 2 >= d)
        ++q;
    const __int128 r = neg ? -q : q;
    if (r > std::numeric_limits<std::int64_t>::max() || r < std::numeric_limits<std::int64_t>::min())
        throw SalesError(Money::overflowMessage());
    return static_cast<std::int64_t>(r);
}

} // namespace

QString Money::overflowMessage()
{
    return QStringLiteral("数值超出了允许的范围。");
}

void Money::overflow()
{
    throw SalesError(overflowMessage());
}

std::optional<Money> Money::parse(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;

    int i = 0;
    bool negative = false;
    if (s[i] == u'-' || s[i] == u'+') {
        negative = s[i] == u'-';
        ++i;
    }

    // Digits before the point; a comma only as a thousands separator, in groups of three.
    const int wholeStart = i;
    while (i < s.size() && ((s[i] >= u'0' && s[i] <= u'9') || s[i] == u','))
        ++i;
    const QStringView wholeText = QStringView(s).mid(wholeStart, i - wholeStart);
    if (wholeText.contains(u',')) {
        static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+$"));
        if (!grouped.match(wholeText.toString()).hasMatch())
            return std::nullopt;
    }
    __int128 whole = 0;
    int wholeDigits = 0;
    for (QChar c : wholeText) {
        if (c == u',')
            continue;
        whole = whole * 10 + (c.unicode() - u'0');
        // Checked after each digit, so the 128-bit value never grows more than one step past the
        // 64-bit range.
        if (whole > std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        ++wholeDigits;
    }

    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        for (; i < s.size(); ++i) {
            const QChar c = s[i];
            if (!(c >= u'0' && c <= u'9'))
                break;
            const int d = c.unicode() - u'0';
            // Only the first four decimals are kept; the fifth alone decides rounding, and later
            // digits are ignored. For 1,234.56785: whole is 1234, frac 5678, and the fifth digit
            // is 5, so the count is 12345678 plus 1.
            if (fracDigits < Scale) {
                frac = frac * 10 + d;
            } else if (fracDigits == Scale) {
                roundUp = d >= 5;
            }
            ++fracDigits;
        }
    }
    // Refuses leftover text, such as e3 in 1e3, and input with no digit at all, such as + or a
    // lone point.
    if (i != s.size() || (wholeDigits == 0 && fracDigits == 0))
        return std::nullopt;

    // Short fractions are padded, so .25 becomes 2500.
    for (int k = fracDigits; k < Scale; ++k)
        frac *= 10;
    __int128 units = whole * Unit + frac + (roundUp ? 1 : 0);
    if (units > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return fromUnits(static_cast<std::int64_t>(negative ? -units : units));
}

Money Money::fromDb(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    // An integer value is taken as the stored count of ten-thousandths.
    const qlonglong n = value.toLongLong(&ok);
    if (ok)
        return fromUnits(n);
    // A numeric column read as text ("12.3400"), e.g. from an expression.
    if (auto parsed = parse(value.toString()))
        return *parsed;
    return {};
}

Money Money::fromDouble(double value)
{
    const double scaled = value * double(Unit);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0)
        overflow();
    // llround rounds halves away from zero, like the rest of the type. 0.1 scales to slightly
    // above 1000 and gives 1000.
    return fromUnits(static_cast<std::int64_t>(std::llround(scaled)));
}

Money Money::rounded(int decimals) const
{
    if (decimals >= Scale)
        return *this;
    if (decimals < 0)
        decimals = 0;
    // For 1.2346 to two decimals: step is 100, divRound of 12346 gives 123, and times 100 that is
    // 12300, or 1.23. Multiplying back can overflow near the top of the range.
    const std::int64_t step = pow10(Scale - decimals);
    std::int64_t r = 0;
    if (__builtin_mul_overflow(divRound(m_units, step), step, &r))
        overflow();
    return fromUnits(r);
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 8);
    const int kept = std::min(decimals, Scale);
    const std::int64_t step = pow10(Scale - kept);
    // For 1.2345 with 2 decimals, 12345 / 100 rounds to 123; the integer part is 123 / 100 and the
    // fraction is 23. A negative value that rounds to 0 comes out with no minus sign.
    const std::int64_t scaled = divRound(m_units, step); // value * 10^kept
    const bool neg = scaled < 0;
    const unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(scaled)
                                     : static_cast<unsigned long long>(scaled);
    const unsigned long long div = static_cast<unsigned long long>(pow10(kept));
    QString out = QString::number(a / div);
    if (decimals > 0) {
        QString frac = kept > 0 ? QString::number(a % div).rightJustified(kept, u'0') : QString();
        // Places beyond the fourth are zeros, so 6 decimals of 1.2345 give 1.234500.
        frac += QString(decimals - kept, u'0');
        out += u'.' + frac;
    }
    if (neg)
        out.prepend(u'-');
    return out;
}

QString Money::toPlainString() const
{
    QString s = toString(Scale);
    // Stops at the point, because the text always has four decimals. So 12.5000 becomes 12.5 and
    // 3.0000 becomes 3.
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s == u"-0" ? QStringLiteral("0") : s;
}

Money Money::multipliedBy(Money other) const
{
    // The product of two counts has eight decimals, and dividing by Unit rounds it back to four.
    // For 2.5 times 1.25: 25000 times 12500 is 312500000, which gives 31250, or 3.125.
    return fromUnits(divRound(static_cast<__int128>(m_units) * other.m_units, Unit));
}

Money Money::multipliedBy(double factor) const
{
    // The factor is a user-typed ratio such as 0.85: take it to ten decimals so
    // that 0.85 multiplies as exactly 0.85 and not as its binary neighbour.
    if (!std::isfinite(factor) || std::fabs(factor) > 1e8)
        overflow();
    // With the factor at most 1e8, the scaled factor stays within 1e18, inside the 64-bit range of
    // llround. 0.85 becomes 8500000000, and 1.0 (count 10000) times it gives 8500.
    const __int128 f = static_cast<__int128>(std::llround(factor * 1e10));
    return fromUnits(divRound(static_cast<__int128>(m_units) * f, static_cast<__int128>(10000000000LL)));
}

/*
 * Qt Test cases for Money and NumberFormat. Money is a fixed-point amount held as a signed 64-bit
 * count of ten-thousandths, and NumberFormat renders it through display patterns. Each data-driven
 * pair fills a table in its _data slot, and the matching slot runs once per row, fetching columns
 * by name and type. The rows pin down several behaviours: parsing of signs, blanks and grouping,
 * rounding half away from zero at every stage, exact addition, products rounded back to four
 * places, and how many decimals a pattern implies. They also require that each overflowing or
 * non-finite operation throws a SalesError carrying Money::overflowMessage().
 */
#include "app/money.h"
#include "app/numberformat.h"

#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

using MoneyOp = std::function<Money()>;
// Operations are wrapped as callables so that overflowIsReported_data can store them in a table
// column; the metatype declaration lets QTest carry the std::function through QFETCH.
Q_DECLARE_METATYPE(MoneyOp)

class TstMoney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each slot ending in _data builds the table that its partner slot is run against, once per
    // row; arithmeticIsExact and the slots without a _data partner run once.
    void parse_data();
    void parse();
    void toString_data();
    void toString();
    void arithmeticIsExact();
    void multiply_data();
    void multiply();
    void patterns_data();
    void patterns();
    void shownValuesKeepTheirDecimals_data();
    void shownValuesKeepTheirDecimals();
    void discounts_data();
    void discounts();
    void overflowIsReported_data();
    void overflowIsReported();
};

// The units column is the expected count of ten-thousandths, so a whole unit is 10000: "12" gives
// 12 × 10000 = 120000 and "0.1" gives 1000.
void TstMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("units");

    QTest::newRow("integer") << "12" << true << 120000LL;
    QTest::newRow("decimal") << "0.1" << true << 1000LL;
    QTest::newRow("four places") << "1.2345" << true << 12345LL;
    // A fifth decimal is rounded at parse time: "1.23455" is 12345.5 units and becomes 12346,
    // while "1.23454" stays 12345.
    QTest::newRow("fifth place rounds up") << "1.23455" << true << 12346LL;
    QTest::newRow("fifth place rounds down") << "1.23454" << true << 12345LL;
    // Half is rounded away from zero for negatives too: -0.5 units becomes -1, not 0.
    QTest::newRow("negative half away from zero") << "-0.00005" << true << -1LL;
    QTest::newRow("blanks around") << "  7.5 " << true << 75000LL;
    QTest::newRow("plus sign") << "+3" << true << 30000LL;
    QTest::newRow("leading point") << ".25" << true << 2500LL;
    QTest::newRow("trailing point") << "5." << true << 50000LL;
    // Commas are accepted only as thousands separators: 1234567.8 × 10000 = 12345678000 units.
    QTest::newRow("grouping") << "1,234,567.8" << true << 12345678000LL;
    // Twelve whole digits with two decimals still fit: 9999999999999900 units is far below the
    // int64 limit of about 9.2e18.
    QTest::newRow("twelve digits") << "999999999999.99" << true << 9999999999999900LL;
    // For failing rows the units column is never compared, because parse() reads units only when
    // ok is true.
    QTest::newRow("two points") << "1.2.3" << false << 0LL;
    QTest::newRow("letters") << "abc" << false << 0LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("sign only") << "-" << false << 0LL;
    QTest::newRow("exponent") << "1e3" << false << 0LL;
    QTest::newRow("inner blank") << "1 000" << false << 0LL;
    QTest::newRow("dangling comma") << "1," << false << 0LL;
    QTest::newRow("one thousands group") << "1,234.5" << true << 12345000LL;
    QTest::newRow("negative grouped") << "-12,345" << true << -123450000LL;
    // A comma must be followed by exactly three digits, so a comma cannot stand in for the decimal
    // point, and groups of two or four are refused.
    QTest::newRow("comma as decimal point") << "1,5" << false << 0LL;
    QTest::newRow("group of two") << "12,34.5" << false << 0LL;
    QTest::newRow("group of four") << "1,2345" << false << 0LL;
    QTest::newRow("first group of four") << "1234,567" << false << 0LL;
    QTest::newRow("leading comma") << ",123" << false << 0LL;
    QTest::newRow("comma after point") << "1.234,5" << false << 0LL;
    // Twenty digits times 10000 do not fit in 64 bits; this must come back as no value rather than
    // as an exception, since parse() does not catch one.
    QTest::newRow("overflow") << "99999999999999999999" << false << 0LL;
}

void TstMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qlonglong, units);
    // The result behaves like an optional: has_value() must match ok, and units() is read only
    // when a value is present.
    const auto m = Money::parse(text);
    QCOMPARE(m.has_value(), ok);
    if (ok)
        QCOMPARE(qlonglong(m->units()), units);
}

// Each row parses its text and shows it with the given number of decimals, rounding half away from
// zero: "2.345" at two places gives "2.35" and "-2.345" gives "-2.35".
void TstMoney::toString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two places") << "1234.5" << 2 << "1234.50";
    QTest::newRow("half up") << "2.345" << 2 << "2.35";
    QTest::newRow("half away from zero negative") << "-2.345" << 2 << "-2.35";
    QTest::newRow("whole") << "2.5" << 0 << "3";
    QTest::newRow("whole negative") << "-2.5" << 0 << "-3";
    QTest::newRow("below half") << "0.4999" << 0 << "0";
    // A negative amount that rounds to zero is shown without a minus sign.
    QTest::newRow("negative rounds to zero") << "-0.004" << 2 << "0.00";
    // Asking for more decimals than are stored pads with zeros, up to eight here.
    QTest::newRow("eight places pad") << "1.2345" << 8 << "1.23450000";
    QTest::newRow("large") << "999999999999.99" << 2 << "999999999999.99";
}

void TstMoney::toString()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // The parse result is dereferenced without a check, so every row's text must be valid.
    QCOMPARE(Money::parse(text)->toString(decimals), expected);
}

// 0.1 + 0.2 equals 0.3 exactly because both sides are integer unit counts (1000 + 2000 = 3000),
// which a double sum would not give.
void TstMoney::arithmeticIsExact()
{
    const Money sum = *Money::parse(QStringLiteral("0.1")) + *Money::parse(QStringLiteral("0.2"));
    QCOMPARE(sum, *Money::parse(QStringLiteral("0.3")));
    // The thousand additions of 100 units each reach 100000 units only if the default Money starts
    // at zero.
    Money total;
    for (int i = 0; i < 1000; ++i)
        total += *Money::parse(QStringLiteral("0.01"));
    // toPlainString drops trailing zeros, so 100000 units print as "10" rather than "10.0000".
    QCOMPARE(total.toPlainString(), QStringLiteral("10"));
    // fromDb reads a database text value; trailing zeros in "12.3400" do not change the amount.
    QCOMPARE(Money::fromDb(QVariant(QStringLiteral("12.3400"))), *Money::parse(QStringLiteral("12.34")));
    // A null database value maps to the default Money.
    QCOMPARE(Money::fromDb(QVariant()), Money());
    QCOMPARE(Money::parse(QStringLiteral("-0.5"))->toPlainString(), QStringLiteral("-0.5"));
}

// Products are rounded back to four places: 0.3333 × 0.3333 = 0.11108889, which becomes 0.1111.
void TstMoney::multiply_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("product");
    QTest::newRow("qty times price") << "3" << "19.99" << "59.97";
    QTest::newRow("rounds to four places") << "0.3333" << "0.3333" << "0.1111";
    QTest::newRow("negative") << "-2" << "1.5" << "-3";
}

void TstMoney::multiply()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, product);
    // The Money overload of multipliedBy is used here; the double overload appears only in the
    // overflow rows.
    QCOMPARE(Money::parse(a)->multipliedBy(*Money::parse(b)).toPlainString(), product);
}

// Each row gives a pattern, a value, the text format() must produce, and the decimals the pattern
// implies, which is the number of zeros after the point, so "0." and "0" both give 0.
void TstMoney::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("decimals");
    // With no decimals 12.5 rounds half away from zero to "13".
    QTest::newRow("0. shows whole numbers") << "0." << "12.5" << "13" << 0;
    QTest::newRow("0.00") << "0.00" << "12.345" << "12.35" << 2;
    // -1.0005 at three places rounds away from zero to -1.001.
    QTest::newRow("0.000") << "0.000" << "-1.0005" << "-1.001" << 3;
    QTest::newRow("eight zeros") << "0.00000000" << "1" << "1.00000000" << 8;
    QTest::newRow("no point") << "0" << "7.7" << "8" << 0;
}

void TstMoney::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(int, decimals);
    // format() rounds to the pattern's decimals; decimalsOf must read those decimals back, and
    // patternFor(decimals) must build a pattern that decimalsOf reads as the same count.
    QCOMPARE(NumberFormat::format(*Money::parse(value), pattern), expected);
    QCOMPARE(NumberFormat::decimalsOf(pattern), decimals);
    QCOMPARE(NumberFormat::decimalsOf(NumberFormat::patternFor(decimals)), decimals);
}

// formatKeep pads to the pattern's decimals but never cuts stored digits: "2.5" under "0.00"
// becomes "2.50", while "9.4905" stays "9.4905".
void TstMoney::shownValuesKeepTheirDecimals_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole pattern, whole value") << "0." << "3" << "3";
    // Under a whole-number pattern 2.5 is shown as it is, not rounded to 3 as format() would do.
    QTest::newRow("whole pattern, half") << "0." << "2.5" << "2.5";
    QTest::newRow("whole pattern, four places") << "0." << "0.0001" << "0.0001";
    QTest::newRow("two places, fewer") << "0.00" << "2.5" << "2.50";
    QTest::newRow("two places, more") << "0.00" << "9.4905" << "9.4905";
    QTest::newRow("two places, three") << "0.00" << "26.805" << "26.805";
    QTest::newRow("negative") << "0.00" << "-0.125" << "-0.125";
    QTest::newRow("zero") << "0." << "0" << "0";
    // A pattern longer than the four stored places still pads: 1.5 becomes "1.500000".
    QTest::newRow("pattern beyond four places") << "0.000000" << "1.5" << "1.500000";
    QTest::newRow("no point") << "0" << "7.7" << "7.7";
}

void TstMoney::shownValuesKeepTheirDecimals()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    const Money m = *Money::parse(value);
    QCOMPARE(NumberFormat::formatKeep(m, pattern), shown);
    // What is shown reads back as the stored value.
    QCOMPARE(*Money::parse(shown), m);
}

// Discount factors arrive as doubles; the shown column is what formatDiscount prints, with
// trailing zeros dropped and empty text for NaN.
void TstMoney::discounts_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << 1.0 << "1";
    QTest::newRow("88 percent") << 0.88 << "0.88";
    QTest::newRow("90 percent") << 0.9 << "0.9";
    QTest::newRow("four places") << 0.8875 << "0.8875";
    // In binary 0.1 + 0.2 is 0.30000000000000004; the expected "0.3" requires rounding before
    // trailing zeros are dropped.
    QTest::newRow("binary neighbour") << 0.1 + 0.2 << "0.3";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("not a number") << std::nan("") << "";
}

void TstMoney::discounts()
{
    QFETCH(double, factor);
    QFETCH(QString, shown);
    QCOMPARE(NumberFormat::formatDiscount(factor), shown);
    // The Money overload must print the same text as the double overload; it is tried only for
    // finite factors because fromDouble throws on NaN, as an overflow row shows.
    if (std::isfinite(factor))
        QCOMPARE(NumberFormat::formatDiscount(Money::fromDouble(factor)), shown);
}

// Each row is an operation that must throw; max and min are the int64 extremes taken as raw units,
// and one is a single unit, 0.0001.
void TstMoney::overflowIsReported_data()
{
    QTest::addColumn<MoneyOp>("op");
    const Money max = Money::fromUnits(std::numeric_limits<std::int64_t>::max());
    const Money min = Money::fromUnits(std::numeric_limits<std::int64_t>::min());
    const Money one = Money::fromUnits(1);
    // max + one would need a value one past the int64 limit.
    QTest::newRow("sum") << MoneyOp([=] { return max + one; });
    QTest::newRow("difference") << MoneyOp([=] { return min - one; });
    QTest::newRow("running sum") << MoneyOp([=] {
        Money t = max;
        t += one;
        return t;
    });
    // In two's complement the int64 minimum has no positive counterpart, so negating it cannot be
    // represented.
    QTest::newRow("negation") << MoneyOp([=] { return -min; });
    // The test requires that this whole number, int64 max / 1000, overflows once fromInt turns it
    // into units.
    QTest::newRow("whole number") << MoneyOp([] { return Money::fromInt(std::numeric_limits<std::int64_t>::max() / 1000); });
    QTest::newRow("product") << MoneyOp([=] { return max.multipliedBy(Money::fromInt(2)); });
    // A double factor of 1.5 on the largest amount must be reported like an integer product.
    QTest::newRow("discount factor") << MoneyOp([=] { return max.multipliedBy(1.5); });
    // A NaN factor is reported with the same overflow message, not with a separate error.
    QTest::newRow("factor not finite") << MoneyOp([=] { return one.multipliedBy(std::nan("")); });
    // 1e300 has no 64-bit unit count; neither has NaN in the next row.
    QTest::newRow("double too large") << MoneyOp([] { return Money::fromDouble(1e300); });
    QTest::newRow("double not a number") << MoneyOp([] { return Money::fromDouble(std::nan("")); });
    // Rounding to whole numbers rounds up here: max ends in ...5807 units, and 0.5807 of a unit
    // rounds away from zero to a whole that lies past the int64 limit.
    QTest::newRow("rounding up past the end") << MoneyOp([=] { return max.rounded(0); });
}

// A returned value fails the row and prints the units that came back; a SalesError must carry
// exactly Money::overflowMessage(), and other exception types are not caught here.
void TstMoney::overflowIsReported()
{
    QFETCH(MoneyOp, op);
    try {
        const Money m = op();
        QFAIL(qPrintable(QStringLiteral("no error, got %1 units").arg(m.units())));
    } catch (const SalesError &e) {
        QCOMPARE(e.message(), Money::overflowMessage());
    }
}

// A Q_OBJECT class defined in a .cpp file needs its own moc output included at the end of that
// file.
QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"

#pragma once

#include "money.h"

#include <QString>

/**
 * The number display patterns `PriceSet`, `CountSet`, `MoneySet`: "0." followed
 * by n zeros shows n decimals; "0." alone shows a whole number.
 *
 * What the program shows or prints of a stored value goes through formatKeep
 * (amounts, prices, quantities) or formatDiscount (the discount factor), so a
 * screen, a printed note and an exported sheet never disagree about a value.
 */
namespace NumberFormat {

/** Number of decimals a pattern shows: the characters after its first "." (0 without a "."). */
int decimalsOf(const QString &pattern);
/** The pattern the settings dialog writes for n decimals ("0." + n zeros). */
QString patternFor(int decimals);
/** Formats with the pattern, rounding half away from zero. For computed results that the pattern rounds. */
QString format(Money value, const QString &pattern);
/** Formats a double with the pattern, half away from zero. */
QString formatDouble(double value, const QString &pattern);

/**
 * A stored value as shown and printed: the pattern's decimals, but all of the
 * value's own decimals when it has more, so nothing stored is hidden by
 * rounding ("0." shows 3 as "3" and 2.5 as "2.5"; "0.00" shows 2.5 as "2.50"
 * and 9.4905 as "9.4905").
 */
QString formatKeep(Money value, const QString &pattern);

/**
 * The discount factor as written on a bill: its shortest exact text to four
 * places ("0.88", "0.9", "1"). Never a quantity pattern: a pattern of whole
 * numbers would turn 0.88 into "1".
 */
QString formatDiscount(Money factor);
/** The same for a factor read as a double; empty for NaN and infinity. */
QString formatDiscount(double factor);

/** Decimals of the shortest exact text of the value (0 to 4). */
int decimalsOfValue(Money value);

}

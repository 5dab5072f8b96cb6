#pragma once

#include "money.h"

#include <QString>

/**
 * The number display patterns `PriceSet`, `CountSet`, `MoneySet`: "0." followed
 * by n zeros shows n decimals; "0." alone shows a whole number.
 */
namespace NumberFormat {

/** Number of decimals a pattern shows: the characters after its first "." (0 without a "."). */
int decimalsOf(const QString &pattern);
/** The pattern the settings dialog writes for n decimals ("0." + n zeros). */
QString patternFor(int decimals);
/** Formats with the pattern, rounding half away from zero. */
QString format(Money value, const QString &pattern);
/** Formats a double (the discount factor) with the pattern, half away from zero. */
QString formatDouble(double value, const QString &pattern);

}

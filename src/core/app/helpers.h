#pragma once

#include "money.h"

#include <QDate>
#include <QString>

/** Common text, date and SQL helpers shared by every window. */

/**
 * The amount in Chinese capital numerals: every digit of the two-decimal text
 * with its unit, zeros included, "负" in front of a negative amount. Amounts of
 * 10^12 and more get the units 万 and 亿 repeated in order (拾万亿 and so on).
 */
QString SmallToBig(Money amount);
/** The same for report expressions that carry a double. */
QString SmallToBig(double amount);

/**
 * The amount in capital numerals as written on Chinese payment documents,
 * rounded to fen: zeros merged into one 零 and left out at the end of a group,
 * 元 dropped before jiao and fen of a zero amount, "整" after whole yuan and
 * after jiao without fen, "负" in front of a negative amount ("壹仟零捌拾伍元陆角整",
 * "壹拾万零伍元整", "壹元零伍分", "零元整"). SmallToBig writes every position instead,
 * for stationery with a box per digit.
 */
QString MoneyInWords(Money amount);

/** True when the trimmed text is a valid date written yyyy-mm-dd. */
bool IsDateText(const QString &text);
/** Parses yyyy-mm-dd (trimmed); an invalid QDate otherwise. */
QDate dateFromText(const QString &text);
/** The last day of the date's month. */
QDate LastDayOfMonth(const QDate &date);

/** The upper-cased text before the first "WHERE"; the whole text unchanged without one. */
QString SqlBeforeWhere(const QString &sql);
/** The part before the first occurrence of `sep`; empty when it does not occur. */
QString TextBefore(const QString &text, const QString &sep);
/** The part after the first character of the first occurrence of `sep`; empty when it does not occur. */
QString TextAfter(const QString &text, const QString &sep);

/** The file version as four numbers joined by "."; empty for files other than this program's own. */
QString FileVersionText(const QString &filePath);
/** The first two numbers of FileVersionText joined by "." */
QString FileVersionShort(const QString &filePath);
/** The program's version, four numbers. */
QString programVersion();

/** The process-wide date and time text formats. */
inline constexpr const char *DateFormat = "yyyy-MM-dd";
inline constexpr const char *TimeFormat = "HH:mm:ss";
inline constexpr const char *DateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString dateText(const QDate &d);
QString dateTimeText(const QDateTime &dt);

#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Database;
class StatementCache;

/**
 * Bill codes: prefix + yyyymmdd + "-" + five-digit sequence, one above the
 * greatest code of that prefix and day.
 */
namespace BillCodes {

/** The greatest sequence of one prefix and day: five digits. */
inline constexpr int LastSequence = 99999;

/** How often insertWithNewCode draws before it gives up. */
inline constexpr int DefaultAttempts = 20;

/**
 * The next code for `day` (today when invalid); empty when any name is empty,
 * without a query. Table and column must be the program's own names.
 * Throws SalesError when the greatest code's sequence is not a number, and
 * with dayFullMessage when the day's last sequence is taken.
 * With `statements` (of the same connection) the query is prepared once.
 */
QString next(const Database &db, const QString &table, const QString &column, const QString &prefix,
             const QDate &day = {}, StatementCache *statements = nullptr);

/**
 * The save-time code service. Inside the caller's open write transaction it
 * draws the next code and calls `insert(code)` to write the header; when another
 * client stored that code first (unique key), it rolls back to a savepoint and
 * draws again, at most `attempts` times. Where the engine lets writers overlap
 * (PostgreSQL), clients drawing codes of the same table and day take turns
 * under a transaction lock, so the retry is only a fallback. Returns the
 * stored code.
 */
QString insertWithNewCode(const Database &db, const QString &table, const QString &column, const QString &prefix,
                          const std::function<void(const QString &code)> &insert, const QDate &day = {},
                          int attempts = DefaultAttempts, StatementCache *statements = nullptr);

/** The refusal when every sequence of a prefix and day (`stem`, e.g. "No.20240315") is taken. */
QString dayFullMessage(const QString &stem);

/** True when `code` has the form prefix + 8 date digits + "-" + 5 digits, with a real date. */
bool isWellFormed(const QString &code, const QString &prefix);

}

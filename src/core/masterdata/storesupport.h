#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class Database;
class DbError;

/** Small pieces the master-data stores share; not part of their interface. */
namespace StoreSupport {

/** The time stamp every audit column of one write gets. */
QVariant now(const Database &db);

/**
 * Throws SalesError "<label>太长，最多N个字。" when `value` is longer than the
 * schema's width of table.column. Checked here so both engines answer alike
 * (SQLite would store it, PostgreSQL fails with an English driver text).
 * A value holding a NUL character is refused the same way ("<label>含有空字符…"):
 * neither engine keeps it as typed.
 */
void requireFits(const QString &table, const QString &column, const QString &value, const QString &label);

/** Throws SalesError(message) when the trimmed value is empty. */
void requireText(const QString &value, const QString &message);

/** Rethrows a unique-key violation as SalesError(message); anything else unchanged. */
[[noreturn]] void rethrowDuplicate(const Database &db, const DbError &error, const QString &message);

bool exists(const Database &db, const QString &sql, const QVariantMap &params);

}

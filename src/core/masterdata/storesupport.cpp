/*
 * Holds helpers that the master-data stores share: one time stamp per write, text and length
 * checks that raise SalesError, mapping a unique-key DbError onto a store's own message, and a
 * row-existence test built on Database::scalar.
 */
#include "storesupport.h"

#include "app/error.h"
#include "data/database.h"
#include "data/schema.h"

namespace StoreSupport {

QVariant now(const Database &db)
{
    return db.dialect().dateTimeValue(QDateTime::currentDateTime());
}

void requireFits(const QString &table, const QString &column, const QString &value, const QString &label)
{
    // A NUL character is refused before the length test, whatever the width.
    if (value.contains(QChar(0)))
        throw SalesError(QStringLiteral("%1含有空字符（\\0），不能保存，请删除后再试。").arg(label));
    const Schema::Table *t = Schema::findTable(table);
    const Schema::Column *c = t ? t->column(column) : nullptr;
    // An unknown table or column, or a width of 0 or below, means no limit. The UTF-16 size can
    // never be smaller than the count of code points, so a value within the width passes without
    // conversion.
    if (!c || c->width <= 0 || value.size() <= c->width)
        return;
    // Both engines count characters, not UTF-16 units.
    if (value.toUcs4().size() > c->width)
        throw SalesError(QStringLiteral("%1太长，最多%2个字。").arg(label).arg(c->width));
}

void requireText(const QString &value, const QString &message)
{
    if (value.trimmed().isEmpty())
        throw SalesError(message);
}

void rethrowDuplicate(const Database &db, const DbError &error, const QString &message)
{
    // Only the dialect decides what counts as a unique violation; any other database error is
    // rethrown unchanged.
    if (db.dialect().isUniqueViolation(error.error()))
        throw SalesError(message);
    throw error;
}

bool exists(const Database &db, const QString &sql, const QVariantMap &params)
{
    // True when the query returns at least one row whose first column makes a valid QVariant; the
    // SQL has to select a non-NULL value, for example SELECT 1.
    return db.scalar(sql, params).isValid();
}

}

#pragma once

#include <QString>
#include <QStringList>

class Database;

/**
 * Whether a database is one of our account sets: every table of the schema
 * definition with every column. Opening an account set, and backup, restore
 * and compaction before they install a copy, all ask this one question.
 */
namespace SchemaCheck {

/** One text per missing table or column; empty when the database has them all. Throws SalesError. */
QStringList missing(const Database &db);

/**
 * Throws SalesError "文件“<label>”不是有效的账套文件。" (followed by the first
 * missing part) when something is missing.
 */
void verify(const Database &db, const QString &label);

/** The message for a file that is not an account set. */
QString notAccountSet(const QString &label);

}

#pragma once

#include <QString>
#include <QStringList>

class Database;

/**
 * Makes account sets and registers from the schema definition: the tables,
 * their keys and indexes, and the starting rows.
 */
namespace AccountSetFactory {

/** Names of the delivery-note templates a new account set lists in `ZlReport`. */
const QStringList &deliveryNoteTemplates();

/** Creates every account-set table and the starting rows, in one transaction. */
void createAccountSchema(const Database &db);
/**
 * Creates the non-unique indexes of the account-set tables that an account
 * set made by an older version lacks (the reports' indexes, for one). Tables
 * that are missing are left alone, and so are unique indexes, which existing
 * rows might break. An index that cannot be made (no right to, a busy server)
 * is skipped: the account set still opens, only slower to query. Returns the
 * names of the indexes made.
 */
QStringList ensureIndexes(const Database &db);
/** Creates the register tables, in one transaction. */
void createRegisterSchema(const Database &db);

/**
 * Writes a new SQLite account-set file at `path` (built beside it and renamed
 * into place, so a failure leaves no half-made file). Throws SalesError.
 */
void createSqliteAccountSet(const QString &path);
/** Writes a new SQLite register file; `defaultSetName` is registered when not empty. */
void createSqliteRegister(const QString &path, const QString &defaultSetName);

/** Creates data/zvSale.db when missing (it holds no books); returns its path when made, else empty. */
QString ensureTemplate(const QString &appPath);

/**
 * Creates what a first start needs under the program home when missing:
 * the template data/zvSale.db, the default account set and the register.
 * Returns the paths it created.
 */
QStringList ensureLocalDatabases(const QString &appPath);

inline const QString TemplateName = QStringLiteral("zvSale");
inline const QString DefaultSetName = QStringLiteral("默认账套");
inline const QString RegisterName = QStringLiteral("MultiDB");
inline const QString ServerRegisterName = QStringLiteral("MutilDB");

}

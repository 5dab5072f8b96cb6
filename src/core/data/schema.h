#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/**
 * The one definition of every table and column. The SQLite and the PostgreSQL
 * DDL are both generated from it (see Dialect::createTable).
 */
namespace Schema {

enum class Type {
    Text,      ///< varchar(width)
    Currency,  ///< exact decimal, stored as a 64-bit count of ten-thousandths
    Double,
    Integer,
    AutoInc,   ///< integer identity, primary key
    Boolean,
    Date,      ///< day only: "yyyy-mm-dd" text in SQLite, date in PostgreSQL
    DateTime,  ///< "yyyy-mm-dd hh:mm:ss" text in SQLite, timestamp(0) in PostgreSQL
};

struct Column {
    QString name;
    Type type = Type::Text;
    int width = 0;          ///< for Text
    QString defaultValue;   ///< SQL literal, empty for none
    bool notNull = false;
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct ForeignKey {
    QString column;
    QString refTable;
    QString refColumn;
    bool cascade = true;    ///< ON DELETE CASCADE ON UPDATE CASCADE
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Index> indexes;
    QList<ForeignKey> foreignKeys;

    const Column *column(const QString &name) const;
    QStringList columnNames() const;
};

/** The tables of an account set, in creation order (parents before children). */
const QList<Table> &accountTables();
/** The tables of the account-set register. */
const QList<Table> &registerTables();
/** A table of either list by name (case-insensitive); nullptr when unknown. */
const Table *findTable(const QString &name);

/** Bill code prefixes. */
inline const QString ShipmentPrefix = QStringLiteral("No.");
inline const QString ReturnPrefix = QStringLiteral("TH.");
inline const QString ReceiptPrefix = QStringLiteral("SK.");

} // namespace Schema

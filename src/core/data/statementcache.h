#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class Database;

/**
 * Statements of one connection, prepared on first use and run again with new
 * values. Preparing costs PostgreSQL two more round trips and a parse per
 * statement, which a bulk load of bills (the same few statements many
 * thousand times) would otherwise pay every time. Failures throw DbError with
 * the driver's text, like Database::run.
 *
 * The cache must not outlive the connection.
 */
class StatementCache
{
public:
    explicit StatementCache(const Database &db) : m_db(db) {}
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    /** Runs with named values (":name"); the result stays readable until the next run of the same text. */
    QSqlQuery &run(const QString &sql, const QVariantMap &params);
    /** Runs with values for the "?" placeholders in order. */
    QSqlQuery &run(const QString &sql, const QVariantList &values);
    /** Rows changed. */
    int write(const QString &sql, const QVariantMap &params);
    /** First column of the first row, or an invalid QVariant. */
    QVariant scalar(const QString &sql, const QVariantMap &params);
    /** Appends rows (values in the order of `columns`) with multi-row INSERTs. Table and columns are program text. */
    void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows);

private:
    QSqlQuery &prepared(const QString &sql);
    QSqlQuery &exec(QSqlQuery &q);

    const Database &m_db;
    QHash<QString, QSqlQuery> m_statements;
    quint64 m_generation = 0;
};

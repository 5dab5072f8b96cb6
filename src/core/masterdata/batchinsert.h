#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;
struct sqlite3_stmt;

/**
 * Appends many rows to one table through multi-row INSERT statements that are
 * prepared once and executed again and again. For bulk loads only: it checks
 * nothing itself, so the unique keys of the table are the last word (a
 * duplicate fails the statement). Run it inside the caller's transaction and
 * call finish() before committing; rows still pending when the object dies
 * are dropped.
 *
 * On SQLite the rows go one by one through one statement prepared on the
 * connection's own handle: with the engine in the same process that is as
 * fast as it gets, while the driver's binding of many placeholders by name
 * cost more than the insert itself. PostgreSQL gets multi-row statements,
 * one round trip for many rows.
 */
class BatchInsert
{
public:
    BatchInsert(const Database &db, QString table, QStringList columns);
    ~BatchInsert();
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    /** One row, its values in the order of the columns. Throws SalesError on a database failure. */
    void append(const QVariantList &values);
    /** Writes what is pending. */
    void finish();
    /** Rows written so far. */
    qint64 written() const { return m_written; }

private:
    QString statement(int rows) const;
    void execute(QSqlQuery &query, int rows);
    void appendSqlite(const QVariantList &values);

    const Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    QVariantList m_pending;
    int m_pendingRows = 0;
    qint64 m_written = 0;
    sqlite3_stmt *m_sqlite = nullptr;
};

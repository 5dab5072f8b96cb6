/*
 * Keeps one prepared QSqlQuery per SQL text for the connection in m_db and runs it again with
 * fresh bound values. Every public call goes through prepared, which empties the whole cache when
 * the database reports a new generation. The run methods then bind the values and pass the query
 * to exec, which turns a driver failure into the exception built by m_db.failure. write, scalar
 * and insertRows call finish on the query after use, while run leaves its result readable.
 */
#include "statementcache.h"

#include "data/database.h"

#include <QSqlError>
#include <algorithm>

QSqlQuery &StatementCache::prepared(const QString &sql)
{
    // The generation is read only after ensureConnected, so the comparison sees the connection the
    // statement will actually run on.
    m_db.ensureConnected();
    if (m_generation != m_db.generation()) {
        // Prepared on a connection that was closed since.
        m_statements.clear();
        m_generation = m_db.generation();
    }
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it.value();
    QSqlQuery q(m_db.handle());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        throw m_db.failure(q.lastError());
    return m_statements.insert(sql, q).value();
}

QSqlQuery &StatementCache::exec(QSqlQuery &q)
{
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        // The failed statement is released before the throw, so the cached query is not left
        // mid-run for its next use.
        q.finish();
        throw m_db.failure(e);
    }
    return q;
}

QSqlQuery &StatementCache::run(const QString &sql, const QVariantMap &params)
{
    Database::requireNoNul(params);
    QSqlQuery &q = prepared(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    return exec(q);
}

QSqlQuery &StatementCache::run(const QString &sql, const QVariantList &values)
{
    Database::requireNoNul(values);
    QSqlQuery &q = prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    return exec(q);
}

int StatementCache::write(const QString &sql, const QVariantMap &params)
{
    QSqlQuery &q = run(sql, params);
    const int rows = q.numRowsAffected();
    q.finish();
    return rows;
}

QVariant StatementCache::scalar(const QString &sql, const QVariantMap &params)
{
    QSqlQuery &q = run(sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    // SQLite keeps a read open on a statement that was not run to its end.
    q.finish();
    return v;
}

void StatementCache::insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    // Bills have a few lines; a long one goes in slices so each text is prepared once.
    constexpr int SliceRows = 50;
    QString one = QStringLiteral("(?");
    for (int i = 1; i < columns.size(); ++i)
        one += QStringLiteral(",?");
    one += u')';
    // Example: 120 rows give slices of 50, 50 and 20. The two 50-row texts are identical and share
    // one cached statement, and the 20-row text is prepared separately.
    for (qsizetype start = 0; start < rows.size(); start += SliceRows) {
        const qsizetype count = std::min<qsizetype>(SliceRows, rows.size() - start);
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u','));
        QVariantList values;
        values.reserve(count * columns.size());
        for (qsizetype r = 0; r < count; ++r) {
            if (r)
                sql += u',';
            sql += one;
            // Each row must hold exactly one value per column, or the placeholders and the values
            // no longer line up.
            values += rows.at(start + r);
        }
        QSqlQuery &q = run(sql, values);
        q.finish();
    }
}

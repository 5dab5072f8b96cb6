#include "batchinsert.h"

#include "data/database.h"

#include <QSqlError>
#include <algorithm>

namespace {

// Measured: fewer statements help PostgreSQL (one round trip each), while the
// SQLite driver maps every placeholder by name on each run, so very long
// statements cost it more. About a thousand placeholders suits both.
constexpr int PlaceholdersPerStatement = 1000;

}

BatchInsert::BatchInsert(const Database &db, QString table, QStringList columns)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)),
      m_rowsPerStatement(std::max<int>(1, PlaceholdersPerStatement / std::max<int>(1, m_columns.size()))),
      m_full(db.handle())
{
    m_pending.reserve(m_rowsPerStatement * m_columns.size());
}

QString BatchInsert::statement(int rows) const
{
    QString one = QStringLiteral("(?");
    for (int i = 1; i < m_columns.size(); ++i)
        one += QStringLiteral(",?");
    one += u')';
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_columns.join(u','));
    sql.reserve(sql.size() + rows * (one.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += u',';
        sql += one;
    }
    return sql;
}

void BatchInsert::append(const QVariantList &values)
{
    Q_ASSERT(values.size() == m_columns.size());
    m_pending += values;
    if (++m_pendingRows < m_rowsPerStatement)
        return;
    if (!m_fullPrepared) {
        if (!m_full.prepare(statement(m_rowsPerStatement)))
            throw DbError(m_full.lastError(), Database::errorText(m_full.lastError()));
        m_fullPrepared = true;
    }
    execute(m_full, m_pendingRows);
}

void BatchInsert::finish()
{
    if (m_pendingRows == 0)
        return;
    QSqlQuery tail(m_db.handle());
    if (!tail.prepare(statement(m_pendingRows)))
        throw DbError(tail.lastError(), Database::errorText(tail.lastError()));
    execute(tail, m_pendingRows);
}

void BatchInsert::execute(QSqlQuery &query, int rows)
{
    for (int i = 0; i < m_pending.size(); ++i)
        query.bindValue(i, m_pending.at(i));
    if (!query.exec())
        throw DbError(query.lastError(), Database::errorText(query.lastError()));
    m_written += rows;
    m_pending.clear();
    m_pendingRows = 0;
}

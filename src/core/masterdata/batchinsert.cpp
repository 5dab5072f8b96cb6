/*
 * Buffers rows for one table and writes them either with multi-row INSERT statements or, on
 * SQLite, by stepping one single-row statement prepared directly on the engine's handle. The
 * constructor picks the path. If the driver exposes a sqlite3*, it prepares statement(1), and
 * every append() binds and runs that statement at once. Otherwise append() collects values in
 * m_pending and runs the reused m_full query through execute() each time m_rowsPerStatement rows
 * have gathered. finish() writes any remainder with a statement sized to it, and m_written counts
 * the rows on either path.
 */
#include "batchinsert.h"

#include "data/database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Measured: fewer statements help PostgreSQL (one round trip each), while the
// SQLite driver maps every placeholder by name on each run, so very long
// statements cost it more. About a thousand placeholders suits both.
constexpr int PlaceholdersPerStatement = 1000;

}

// With 19 columns this gives 1000 / 19 = 52 rows per statement, which is 988 placeholders. A
// column count of zero is treated as one, so the division never fails.
BatchInsert::BatchInsert(const Database &db, QString table, QStringList columns)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)),
      m_rowsPerStatement(std::max<int>(1, PlaceholdersPerStatement / std::max<int>(1, m_columns.size()))),
      m_full(db.handle())
{
    if (db.engine() == Engine::SQLite) {
        const QVariant v = db.handle().driver()->handle();
        // Only a QSQLITE connection exposes its handle as a variant of type sqlite3*. Anything
        // else leaves m_sqlite null, and the multi-row path is used.
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
            sqlite3 *handle = *static_cast<sqlite3 *const *>(v.constData());
            const QByteArray sql = statement(1).toUtf8();
            // A failed prepare throws from the constructor, so the destructor never runs for this
            // object.
            if (handle && sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &m_sqlite, nullptr) != SQLITE_OK) {
                const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
                m_sqlite = nullptr;
                throw DbError(QSqlError(why, why, QSqlError::StatementError), why);
            }
        }
    }
    // Reserves room for one full statement's values, so collecting rows never reallocates.
    if (!m_sqlite)
        m_pending.reserve(m_rowsPerStatement * m_columns.size());
}

BatchInsert::~BatchInsert()
{
    if (m_sqlite)
        sqlite3_finalize(m_sqlite);
}

void BatchInsert::appendSqlite(const QVariantList &values)
{
    // Every column is rebound for every row, so no value from the previous row carries over.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        const int at = i + 1;
        int rc = SQLITE_OK;
        // As the driver binds: a null text or a null variant is NULL.
        switch (v.metaType().id()) {
        case QMetaType::QString: {
            const QString &text = *static_cast<const QString *>(v.constData());
            // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
            // text, which the default branch needs because its string is a temporary.
            rc = text.isNull() ? sqlite3_bind_null(m_sqlite, at)
                               : sqlite3_bind_text16(m_sqlite, at, text.utf16(), int(text.size() * sizeof(char16_t)),
                                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = v.isNull() ? sqlite3_bind_null(m_sqlite, at) : sqlite3_bind_int64(m_sqlite, at, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = v.isNull() ? sqlite3_bind_null(m_sqlite, at) : sqlite3_bind_double(m_sqlite, at, v.toDouble());
            break;
        // An invalid QVariant has no type and is bound as NULL.
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_sqlite, at);
            break;
        // Any other type, for example a QDateTime stamp, is bound as its QString text.
        default: {
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_sqlite, at);
            } else {
                const QString text = v.toString();
                rc = sqlite3_bind_text16(m_sqlite, at, text.utf16(), int(text.size() * sizeof(char16_t)),
                                         SQLITE_TRANSIENT);
            }
            break;
        }
        }
        if (rc != SQLITE_OK)
            break;
    }
    const int rc = sqlite3_step(m_sqlite);
    if (rc != SQLITE_DONE) {
        sqlite3 *handle = sqlite3_db_handle(m_sqlite);
        const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
        const QString code = QString::number(sqlite3_extended_errcode(handle));
        // The statement is reset before throwing, so it can run again on a later append().
        sqlite3_reset(m_sqlite);
        throw DbError(QSqlError(why, why, QSqlError::StatementError, code), why);
    }
    sqlite3_reset(m_sqlite);
    ++m_written;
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
    Database::requireNoNul(values);
    if (m_sqlite) {
        appendSqlite(values);
        return;
    }
    m_pending += values;
    // Example with 52 rows per statement: 120 appends run two full statements (104 rows) and leave
    // 16 rows for finish().
    if (++m_pendingRows < m_rowsPerStatement)
        return;
    // The full statement is prepared only when the first full batch is ready, so a load smaller
    // than one batch never prepares it.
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
    // The tail has its own row count, so it needs a statement of its own rather than m_full.
    QSqlQuery tail(m_db.handle());
    if (!tail.prepare(statement(m_pendingRows)))
        throw DbError(tail.lastError(), Database::errorText(tail.lastError()));
    execute(tail, m_pendingRows);
}

void BatchInsert::execute(QSqlQuery &query, int rows)
{
    // Positions run row by row and column by column, which matches the placeholder order that
    // statement() writes.
    for (int i = 0; i < m_pending.size(); ++i)
        query.bindValue(i, m_pending.at(i));
    if (!query.exec())
        throw DbError(query.lastError(), Database::errorText(query.lastError()));
    // The counters change only after a successful exec. On failure the rows stay pending and the
    // exception goes to the caller.
    m_written += rows;
    m_pending.clear();
    m_pendingRows = 0;
}

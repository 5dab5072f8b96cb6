/*
 * Runs free-form SQL for the maintenance tool: update scripts line by line on the open account
 * set, and queries whose results are read in batches on a second connection that the result model
 * owns. setQuery clears the model, runs the statement, takes over the connection and loads the
 * first batch; later batches come as a view asks through canFetchMore and fetchMore until the
 * cursor ends, when the query is finished. clear drops the query before its connection.
 */
#include "sqltool.h"

#include "data/database.h"

#include <QSqlError>
#include <QSqlRecord>

namespace SqlTool {

int runUpdates(const Database &db, const QString &text)
{
    const QStringList lines = text.split(u'\n');
    int done = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString command = lines[i].trimmed();
        if (command.isEmpty())
            continue;
        QSqlQuery q(db.handle());
        if (!q.exec(command))
            throw UpdateError(Database::errorText(q.lastError()), i + 1, done);
        ++done;
    }
    return done;
}

std::unique_ptr<Database> openSecondConnection(const Database &db)
{
    if (db.engine() == Engine::SQLite)
        return Database::openSqlite(db.target());
    // A PostgreSQL connection is rebuilt from the open handle's host, port, user and password, on
    // the same database.
    const QSqlDatabase h = db.handle();
    ServerParams p;
    p.host = h.hostName();
    p.port = h.port();
    p.user = h.userName();
    p.password = h.password();
    return Database::openPostgres(p, db.target());
}

}

SqlResultModel::SqlResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

SqlResultModel::~SqlResultModel()
{
    // The query is released explicitly before the connection it runs on is destroyed.
    m_query = QSqlQuery();
}

void SqlResultModel::clear()
{
    beginResetModel();
    m_query = QSqlQuery();
    m_con.reset();
    m_headers.clear();
    m_rows.clear();
    m_more = false;
    endResetModel();
}

void SqlResultModel::setQuery(std::unique_ptr<Database> connection, const QString &sql)
{
    // Clearing first means a failing statement leaves the model empty, and the unexecuted
    // connection is freed when this call exits.
    clear();
    QSqlQuery q(connection->handle());
    q.setForwardOnly(true);
    // HighPrecision keeps exact numeric values rather than rounding them to double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        throw SalesError(Database::errorText(q.lastError()));
    beginResetModel();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_headers << rec.fieldName(i);
    m_con = std::move(connection);
    m_query = q;
    // Only a SELECT has rows to page through; other statements leave the headers, if any, and no
    // rows.
    m_more = q.isSelect();
    endResetModel();
    if (m_more)
        fetchMore();
}

int SqlResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SqlResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant SqlResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size())
        return {};
    const QVariant &v = m_rows[index.row()][index.column()];
    if (role == Qt::DisplayRole)
        return v.isNull() ? QString() : v.toString();
    if (role == Qt::EditRole)
        return v;
    return {};
}

QVariant SqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_headers.size() ? m_headers[section] : QVariant();
    // Rows are labelled from 1.
    return section + 1;
}

bool SqlResultModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void SqlResultModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_more)
        return;
    QVector<QVector<QVariant>> batch;
    batch.reserve(BatchSize);
    const int columns = int(m_headers.size());
    while (batch.size() < BatchSize) {
        if (!m_query.next()) {
            m_more = false;
            break;
        }
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = m_query.value(c);
        batch.append(std::move(row));
    }
    if (!m_more)
        m_query.finish();
    if (batch.isEmpty())
        return;
    // E.g. 500 rows held and a batch of 200 inserts rows 500 to 699.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + batch.size() - 1));
    m_rows += batch;
    endInsertRows();
}

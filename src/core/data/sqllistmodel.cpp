/*
 * A read-only Qt table model over a ListQuery that loads rows a page at a time. setQuery and sort
 * read the first page and reset the model, and fetchMore appends later pages. When readsOnce() is
 * false, each page is a new query using keyset conditions built from the last row's order values
 * (positionCondition) or LIMIT/OFFSET. When it is true, one open result kept in m_open is stepped:
 * a raw sqlite3 statement on SQLite, a QSqlQuery otherwise. Values are normalized by column kind
 * when read and turned back by bindValue when they become parameters. Totals, single-row refresh
 * and lookup run extra queries over the same inner SQL, and m_busy blocks fetches while a reset or
 * insertion is under way.
 */
#include "sqllistmodel.h"

#include "app/numberformat.h"
#include "database.h"

#include <QBrush>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <sqlite3.h>

namespace {

// The field expressions in column order, so result values come back at the same indexes as the
// ListQuery columns.
QString fieldList(const ListQuery &query)
{
    QStringList fields;
    for (const ListColumn &c : query.columns())
        fields << c.field;
    return fields.join(QStringLiteral(", "));
}

/** The query's rows as a derived table, with an optional condition on the result's fields. */
QString overResult(const QString &select, const ListQuery &query, const QString &where)
{
    // Wrapping innerSql as the derived table q lets the added WHERE, ORDER BY and SUM refer to the
    // result's field names.
    QString sql = QStringLiteral("SELECT %1 FROM (%2) q").arg(select, query.innerSql());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

} // namespace

SqlListModel::SqlListModel(const Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db)
{
}

SqlListModel::~SqlListModel() = default;

void SqlListModel::setPageSize(int rows)
{
    // A page always has at least one row; zero or negative sizes become 1.
    m_pageSize = std::max(1, rows);
}

void SqlListModel::setNumberPatterns(const QString &price, const QString &count, const QString &money)
{
    m_pricePattern = price;
    m_countPattern = count;
    m_moneyPattern = money;
    // Only the display text depends on the patterns, so only DisplayRole is announced, and only
    // when rows exist.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// --- reading ---------------------------------------------------------------

QVariant SqlListModel::normalized(ColumnKind kind, const QVariant &raw) const
{
    return normalizedValue(kind, raw);
}

// Static so that sqliteValue can share the mapping. The results are Money for the money kinds and
// otherwise QDate, QDateTime, bool, qlonglong, double or QString, the types displayText and
// bindValue read. A null or invalid raw value stays an empty QVariant.
QVariant SqlListModel::normalizedValue(ColumnKind kind, const QVariant &raw)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (kind) {
    case ColumnKind::Money:
    case ColumnKind::Quantity:
    case ColumnKind::Price:
        // A value that is already Money is passed through unchanged.
        if (raw.metaType() == QMetaType::fromType<Money>())
            return raw;
        return QVariant::fromValue(Money::fromDb(raw));
    case ColumnKind::Date: {
        const QDate d = Dialect::readDate(raw);
        // An unreadable date or time stamp becomes null rather than an invalid value.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnKind::DateTime: {
        const QDateTime dt = Dialect::readDateTime(raw);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ColumnKind::Bool:
        // A text boolean is true only for 1, true or t, with case and spaces ignored; any other
        // text is false.
        if (raw.metaType().id() == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toLower();
            return QVariant(s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t"));
        }
        return QVariant(raw.toBool());
    case ColumnKind::Integer:
        return QVariant(raw.toLongLong());
    case ColumnKind::Discount:
        return QVariant(raw.toDouble());
    case ColumnKind::Text:
        break;
    }
    return QVariant(raw.toString());
}

// The reverse of normalizedValue: a model value becomes what the driver binds, and null stays
// null.
QVariant SqlListModel::bindValue(ColumnKind kind, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case ColumnKind::Money:
    case ColumnKind::Quantity:
    case ColumnKind::Price:
        return value.value<Money>().toDb();
    case ColumnKind::Date:
        return m_db.dialect().dateValue(value.toDate());
    case ColumnKind::DateTime:
        return m_db.dialect().dateTimeValue(value.toDateTime());
    case ColumnKind::Bool:
        // The PostgreSQL driver would send a number, which a boolean does not compare with.
        if (m_db.engine() == Engine::PostgreSQL)
            return QVariant(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        // On other engines truth is bound as the integer 1 or 0.
        return QVariant(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

// Reads result columns by position; they line up with the model's columns because the SELECT lists
// the fields in column order.
QVariantList SqlListModel::normalizedRow(const ListQuery &query, const QSqlQuery &q) const
{
    QVariantList row;
    row.reserve(query.columnCount());
    for (int c = 0; c < query.columnCount(); ++c)
        row << normalized(query.column(c).kind, q.value(c));
    return row;
}

// The cursor holds the bound forms of a row's order-column values in orderColumns order, which is
// how positionCondition reads them.
QVariantList SqlListModel::cursorOf(const ListQuery &query, const QVariantList &row) const
{
    QVariantList cursor;
    for (int c : query.orderColumns())
        cursor << bindValue(query.column(c).kind, row.at(c));
    return cursor;
}

// Builds a WHERE part that selects the rows after (or, with after false, before) the cursor in the
// query's order. When orderColumns is longer than keyColumns, its first entry is the sort column
// and the rest line up with the keys. An empty result means no such condition could be built.
QString SqlListModel::positionCondition(const ListQuery &query, const QVariantList &cursor, bool after,
                                        QVariantMap &params) const
{
    const QList<int> order = query.orderColumns();
    const QList<int> keys = query.keyColumns();
    const bool hasSort = order.size() > keys.size();
    // Descending order flips the direction: after in a descending list gives greater false, that
    // is <.
    const bool greater = after != (query.sortOrder() == Qt::DescendingOrder);

    // Every placeholder is used once: the drivers differ on repeated names.
    auto bind = [&params](const QVariant &v) {
        // Names are numbered from the map's current size, so each call adds a fresh name after any
        // already in params.
        const QString name = QStringLiteral("listPos%1").arg(params.size());
        params.insert(name, v);
        return u':' + name;
    };
    auto keyCompare = [&](const QString &op) -> QString {
        QStringList fields, values;
        for (int i = 0; i < keys.size(); ++i) {
            const QVariant v = cursor.at(hasSort ? i + 1 : i);
            fields << query.column(keys.at(i)).field;
            values << bind(v);
        }
        // A single key compares as a plain value; several compare as a row value (a,b) > (x,y),
        // which orders by a first and then by b.
        if (keys.size() == 1)
            return QStringLiteral("%1 %2 %3").arg(fields.first(), op, values.first());
        return QStringLiteral("(%1) %2 (%3)").arg(fields.join(u','), op, values.join(u','));
    };

    // A null key value cannot be compared. The empty answer makes readPage fall back to OFFSET and
    // refreshRow answer NotShown.
    for (int i = hasSort ? 1 : 0; i < cursor.size(); ++i)
        if (cursor.at(i).isNull())
            return {};

    const QString keyOp = greater ? QStringLiteral(">") : QStringLiteral("<");
    if (!hasSort)
        return keyCompare(keyOp);

    // Nulls sort first ascending and last descending, on both engines; a row
    // value comparison is false for a null sort value, which the null branches add.
    const QString s = query.column(order.first()).field;
    const QVariant v = cursor.first();
    // For a null sort value going forward, every non-null row qualifies, plus the null rows past
    // the key. Going backward, only null rows before the key qualify.
    if (v.isNull()) {
        if (greater)
            return QStringLiteral("%1 IS NOT NULL OR (%1 IS NULL AND %2)").arg(s, keyCompare(keyOp));
        return QStringLiteral("%1 IS NULL AND %2").arg(s, keyCompare(keyOp));
    }
    QStringList fields{s}, values{bind(v)};
    for (int i = 0; i < keys.size(); ++i) {
        fields << query.column(keys.at(i)).field;
        values << bind(cursor.at(i + 1));
    }
    const QString rowCompare = QStringLiteral("(%1) %2 (%3)").arg(fields.join(u','), keyOp, values.join(u','));
    // On the less-than side every row with a null sort value also qualifies, since nulls sort at
    // that end.
    return greater ? rowCompare : QStringLiteral("%1 IS NULL OR %2").arg(s, rowCompare);
}

// Equality on every key column of m_query. Each key value is normalized and then bound, so a value
// of another type compares as the column's kind. A missing key entry binds null, which no row
// equals.
QString SqlListModel::keyCondition(const QVariantList &key, QVariantMap &params) const
{
    const QList<int> keys = m_query.keyColumns();
    QStringList parts;
    for (int i = 0; i < keys.size(); ++i) {
        const ListColumn &c = m_query.column(keys.at(i));
        const QString name = QStringLiteral("listKey%1").arg(i);
        params.insert(name, bindValue(c.kind, normalized(c.kind, key.value(i))));
        parts << QStringLiteral("%1 = :%2").arg(c.field, name);
    }
    return parts.join(QStringLiteral(" AND "));
}

SqlListModel::OpenResult::~OpenResult()
{
    // Finalizes the raw SQLite statement when the last holder of the result lets it go.
    if (stmt)
        sqlite3_finalize(stmt);
}

namespace {

// The raw sqlite3 connection behind the Qt driver. It is null when the engine is not SQLite or the
// handle's type name does not match, and openResult then takes the Qt path.
sqlite3 *sqliteHandle(const Database &db)
{
    if (db.engine() != Engine::SQLite)
        return nullptr;
    const QVariant v = db.handle().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

[[noreturn]] void sqliteFailed(sqlite3 *db)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    // The connection's last message and extended error code become a DbError, with the code as the
    // native error code.
    const QSqlError e(text, text, QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db)));
    throw DbError(e, Database::errorText(e));
}

// Binds by name, skipping names the statement does not use, since the query's parameters may hold
// more than the SQL refers to.
void bindSqlite(sqlite3 *db, sqlite3_stmt *st, const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QByteArray name = (it.key().startsWith(u':') ? it.key() : u':' + it.key()).toUtf8();
        const int index = sqlite3_bind_parameter_index(st, name.constData());
        if (index == 0)
            continue;
        const QVariant &v = it.value();
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, index);
        } else {
            // Integral types and bool are bound as 64-bit integers; any type not listed is bound
            // as the UTF-8 text of toString().
            switch (v.metaType().id()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(st, index, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because the QByteArray ends with
                // this case.
                rc = sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            sqliteFailed(db);
    }
}

/** A column of the current row as the model keeps it (what normalizedValue makes of the driver's value). */
QVariant sqliteValue(sqlite3_stmt *st, int c, ColumnKind kind)
{
    // Reads by SQLite storage type; an integer in a money column goes straight to
    // Money::fromUnits. All other combinations go through normalizedValue, so the values match the
    // Qt path.
    const int type = sqlite3_column_type(st, c);
    if (type == SQLITE_NULL)
        return {};
    if (type == SQLITE_INTEGER) {
        const qint64 n = sqlite3_column_int64(st, c);
        switch (kind) {
        case ColumnKind::Money:
        case ColumnKind::Quantity:
        case ColumnKind::Price: return QVariant::fromValue(Money::fromUnits(n));
        case ColumnKind::Bool: return QVariant(n != 0);
        case ColumnKind::Integer: return QVariant(qlonglong(n));
        // A Discount stored as an integer still comes back as a double, as normalizedValue gives.
        case ColumnKind::Discount: return QVariant(double(n));
        default: return SqlListModel::normalizedValue(kind, QVariant(qlonglong(n)));
        }
    }
    if (type == SQLITE_FLOAT)
        return SqlListModel::normalizedValue(kind, QVariant(sqlite3_column_double(st, c)));
    if (type == SQLITE_BLOB)
        return SqlListModel::normalizedValue(
            kind, QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c))));
    // The text is read with its byte length, so embedded NUL characters are kept.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                           sqlite3_column_bytes(st, c));
    if (kind == ColumnKind::Text)
        return QVariant(text);
    return SqlListModel::normalizedValue(kind, QVariant(text));
}

} // namespace

// Prepares and binds once; nextRow then steps the result and readOpen cuts it into pages. A
// statement that fails to prepare throws DbError before any row is read.
std::shared_ptr<SqlListModel::OpenResult> SqlListModel::openResult(const ListQuery &query) const
{
    auto open = std::make_shared<OpenResult>();
    if (sqlite3 *db = sqliteHandle(m_db)) {
        const QByteArray sql = query.selectSql().toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &open->stmt, nullptr) != SQLITE_OK)
            sqliteFailed(db);
        bindSqlite(db, open->stmt, query.params());
        return open;
    }
    open->query = m_db.runOpen(query.selectSql(), query.params());
    return open;
}

// Returns false only at the real end. A SQLite step error or a QSqlQuery error at next() throws
// DbError, so a failed read is never taken for the end.
bool SqlListModel::nextRow(const ListQuery &query, OpenResult &open, QVariantList &row) const
{
    if (open.stmt) {
        const int rc = sqlite3_step(open.stmt);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            sqliteFailed(sqlite3_db_handle(open.stmt));
        row.clear();
        row.reserve(query.columnCount());
        for (int c = 0; c < query.columnCount(); ++c)
            row << sqliteValue(open.stmt, c, query.column(c).kind);
        return true;
    }
    if (!open.query.next()) {
        if (open.query.lastError().isValid())
            throw DbError(open.query.lastError(), Database::errorText(open.query.lastError()));
        return false;
    }
    row = normalizedRow(query, open.query);
    return true;
}

SqlListModel::Page SqlListModel::readOpen(const ListQuery &query, std::shared_ptr<OpenResult> open) const
{
    Page page;
    // Whole paging reads the entire result as one page; other paging stops at m_pageSize.
    const qsizetype limit = m_paging == Paging::Whole ? std::numeric_limits<qsizetype>::max() : m_pageSize;
    // The row read ahead for the previous page comes first, so no row is lost between pages.
    if (open->hasPending) {
        page.rows << std::move(open->pending);
        open->pending.clear();
        open->hasPending = false;
    }
    QVariantList row;
    while (page.rows.size() < limit && nextRow(query, *open, row))
        page.rows << std::move(row);
    // Reading one row past a full page is how the end is found. Example: a page size of 50 with
    // exactly 50 rows left reads 50 rows, the next step finds none, and atEnd is true.
    if (page.rows.size() == limit && nextRow(query, *open, row)) {
        open->pending = std::move(row);
        open->hasPending = true;
    }
    page.atEnd = !open->hasPending;
    // A result with rows still pending travels with the page, so a later readOpen call can go on
    // reading it.
    if (!page.atEnd)
        page.open = std::move(open); // else the result is let go of here (and SQLite of its snapshot)
    if (!page.rows.isEmpty())
        page.cursor = cursorOf(query, page.rows.last());
    return page;
}

SqlListModel::Page SqlListModel::readPage(const ListQuery &query, const QVariantList &cursor, qint64 offset) const
{
    // With readsOnce, a non-empty cursor only marks a later page: the open m_open is continued,
    // not rerun.
    if (readsOnce()) {
        if (!cursor.isEmpty())
            return readOpen(query, m_open); // fetchMore checks that the result is still open
        return readOpen(query, openResult(query));
    }

    QVariantMap params = query.params();
    QString where;
    bool useOffset = false;
    if (!cursor.isEmpty()) {
        if (m_paging == Paging::Keyset)
            where = positionCondition(query, cursor, true, params);
        // OFFSET is the fallback for paging other than Keyset, or when positionCondition gives
        // nothing because of nulls. The first page uses neither.
        useOffset = where.isEmpty();
    }
    QString sql = overResult(fieldList(query), query, where.isEmpty() ? QString() : u'(' + where + u')');
    // One row beyond the page is asked for, to learn whether more rows follow.
    sql += u' ' + query.orderBySql() + QStringLiteral(" LIMIT %1").arg(m_pageSize + 1);
    if (useOffset)
        sql += QStringLiteral(" OFFSET %1").arg(offset);

    Page page;
    QSqlQuery q = m_db.run(sql, params);
    while (q.next()) {
        if (page.rows.size() == m_pageSize) {
            page.atEnd = false; // the one row beyond the page says there is more
            break;
        }
        page.rows << normalizedRow(query, q);
    }
    if (!page.rows.isEmpty())
        page.cursor = cursorOf(query, page.rows.last());
    return page;
}

// m_busy stays true through the reset, so fetchMore requests from the reset signals do nothing;
// the rollback restores it on return. m_dbRowsRead counts the rows taken from the database and
// serves as the next OFFSET.
void SqlListModel::replaceRows(const ListQuery &query, Page page)
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    beginResetModel();
    m_query = query;
    m_rows = std::move(page.rows);
    m_cursor = std::move(page.cursor);
    m_atEnd = page.atEnd;
    m_dbRowsRead = m_rows.size();
    m_pagesRead = 1;
    m_open = std::move(page.open);
    endResetModel();
}

void SqlListModel::invalidateTotals()
{
    m_sums.reset();
    Q_EMIT totalsInvalidated();
}

void SqlListModel::setQuery(const ListQuery &query)
{
    // An invalid query empties the model. A failed read throws out of here before replaceRows,
    // leaving the old rows and query in place.
    if (!query.isValid()) {
        clear();
        return;
    }
    Page page = readPage(query, {}, 0);
    replaceRows(query, std::move(page));
    invalidateTotals();
}

void SqlListModel::reload()
{
    // Rereads from the first page, dropping any rows fetched beyond it.
    setQuery(m_query);
}

void SqlListModel::clear()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    beginResetModel();
    m_query = ListQuery();
    m_rows.clear();
    m_cursor.clear();
    m_atEnd = true;
    m_dbRowsRead = 0;
    m_pagesRead = 0;
    m_open.reset();
    endResetModel();
    invalidateTotals();
}

bool SqlListModel::canFetchMore(const QModelIndex &parent) const
{
    // False while m_busy is set, so a view cannot start a fetch inside a reset or an insertion.
    return !parent.isValid() && !m_atEnd && !m_busy;
}

void SqlListModel::fetchMore(const QModelIndex &parent)
{
    // Views and testers may ask again from inside the reset and insertion signals.
    if (parent.isValid() || m_atEnd || m_busy)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    Page page;
    try {
        // A readsOnce model can only continue its own open result; once that has been let go, no
        // further page can be read.
        if (readsOnce() && !m_open)
            throw SalesError(QStringLiteral("列表的查询结果已关闭，请刷新。"));
        page = readPage(m_query, m_cursor, m_dbRowsRead);
    } catch (const SalesError &e) {
        // Marking the end stops the view from retrying at once; the error is reported through
        // errorOccurred rather than thrown.
        m_atEnd = true; // a view would ask again at once
        m_open.reset();
        Q_EMIT errorOccurred(e.message());
        return;
    }
    ++m_pagesRead;
    m_atEnd = page.atEnd;
    // Keeping the page's result holds it open, or releases it when the page reached the end.
    if (readsOnce())
        m_open = std::move(page.open);
    if (page.rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(page.rows.size()) - 1);
    m_rows << page.rows;
    // m_dbRowsRead grows with each page, so the OFFSET fallback continues after the rows already
    // held.
    m_dbRowsRead += page.rows.size();
    m_cursor = std::move(page.cursor);
    endInsertRows();
}

void SqlListModel::sort(int column, Qt::SortOrder order)
{
    if (!m_query.isValid())
        return;
    ListQuery sorted = m_query;
    // setOrder refuses a column that cannot be sorted, and the list stays as it is.
    if (!sorted.setOrder(column, order))
        return;
    try {
        // On a failed read the error is reported and the old rows and order stay.
        replaceRows(sorted, readPage(sorted, {}, 0));
    } catch (const SalesError &e) {
        Q_EMIT errorOccurred(e.message());
    }
}

// --- model interface -------------------------------------------------------

int SqlListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SqlListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query.columnCount();
}

QString SqlListModel::displayText(int column, const QVariant &value) const
{
    // Out-of-range columns and null values give empty text, so a null amount shows blank.
    if (column < 0 || column >= m_query.columnCount() || !value.isValid() || value.isNull())
        return {};
    const ListColumn &c = m_query.column(column);
    switch (c.kind) {
    case ColumnKind::Money:
        return NumberFormat::formatKeep(value.value<Money>(), m_moneyPattern);
    case ColumnKind::Quantity:
        return NumberFormat::formatKeep(value.value<Money>(), m_countPattern);
    case ColumnKind::Price:
        return NumberFormat::formatKeep(value.value<Money>(), m_pricePattern);
    case ColumnKind::Date:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ColumnKind::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ColumnKind::Bool:
        return value.toBool() ? c.trueText : c.falseText;
    case ColumnKind::Integer:
        return QString::number(value.toLongLong());
    case ColumnKind::Discount:
        return NumberFormat::formatDiscount(value.toDouble());
    case ColumnKind::Text:
        break;
    }
    return value.toString();
}

QVariant SqlListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantList &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(column, row.at(column));
    case Qt::EditRole:
        return row.at(column);
    case Qt::TextAlignmentRole:
        // Number kinds are right-aligned; other columns keep the view's default alignment.
        if (isNumericKind(m_query.column(column).kind))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        // The first rule whose field is a column and whose test accepts the row's value decides.
        // An invalid colour in that rule gives no brush; later rules are not tried.
        for (const RowHighlight &rule : m_highlights) {
            const int c = m_query.columnIndex(rule.field);
            if (c < 0 || !rule.when || !rule.when(row.at(c)))
                continue;
            const QColor &color = role == Qt::ForegroundRole ? rule.foreground : rule.background;
            return color.isValid() ? QVariant(QBrush(color)) : QVariant();
        }
        return {};
    default:
        return {};
    }
}

QVariant SqlListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_query.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ListColumn &c = m_query.column(section);
    switch (role) {
    case Qt::DisplayRole:
        // The caption falls back to the field; UserRole gives the field itself for callers that
        // need the column's name.
        return c.title.isEmpty() ? c.field : c.title;
    case Qt::UserRole:
        return c.field;
    default:
        return {};
    }
}

Qt::ItemFlags SqlListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// The model's normalized value, found by field name; an unknown field or row gives an empty
// QVariant.
QVariant SqlListModel::value(int row, const QString &field) const
{
    const int c = m_query.columnIndex(field);
    if (c < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).at(c);
}

// --- totals ----------------------------------------------------------------

std::optional<Money> SqlListModel::columnSum(int column) const
{
    // Totals for all summable columns are computed together and cached in m_sums until
    // invalidateTotals.
    if (column < 0 || column >= m_query.columnCount() || !isSummableKind(m_query.column(column).kind))
        return std::nullopt;
    // A readsOnce model that holds the whole result adds up its rows; Integer values are turned
    // into Money with fromInt.
    if (!m_sums && readsOnce() && m_atEnd) {
        // Every row is read: the totals are theirs, without running the query again.
        QHash<int, Money> totals;
        for (int c = 0; c < m_query.columnCount(); ++c) {
            const ColumnKind kind = m_query.column(c).kind;
            if (!isSummableKind(kind))
                continue;
            Money total;
            for (const QVariantList &row : std::as_const(m_rows)) {
                const QVariant &v = row.at(c);
                if (v.isNull() || !v.isValid())
                    continue;
                total += kind == ColumnKind::Integer ? Money::fromInt(v.toLongLong()) : v.value<Money>();
            }
            totals.insert(c, total);
        }
        m_sums = totals;
    }
    // Otherwise one SUM query covers the whole result, not just the rows loaded. A SUM over no
    // rows is null and leaves the default-constructed Money.
    if (!m_sums) {
        QList<int> summed;
        QStringList sums;
        for (int c = 0; c < m_query.columnCount(); ++c) {
            if (isSummableKind(m_query.column(c).kind)) {
                summed << c;
                sums << QStringLiteral("SUM(%1)").arg(m_query.column(c).field);
            }
        }
        QSqlQuery q = m_db.run(overResult(sums.join(QStringLiteral(", ")), m_query, {}), m_query.params());
        QHash<int, Money> totals;
        const bool any = q.next();
        for (int i = 0; i < summed.size(); ++i) {
            const QVariant v = any ? q.value(i) : QVariant();
            Money total;
            if (!v.isNull()) {
                switch (m_query.column(summed.at(i)).kind) {
                case ColumnKind::Integer: total = Money::fromInt(v.toLongLong()); break;
                default: total = Money::fromDb(v); break;
                }
            }
            totals.insert(summed.at(i), total);
        }
        m_sums = totals;
    }
    return m_sums->value(column);
}

// A total is shown in its column's own pattern; kinds that have no sum give empty text.
QString SqlListModel::columnSumText(int column, Money total) const
{
    if (column < 0 || column >= m_query.columnCount())
        return {};
    switch (m_query.column(column).kind) {
    case ColumnKind::Money: return NumberFormat::formatKeep(total, m_moneyPattern);
    case ColumnKind::Quantity: return NumberFormat::formatKeep(total, m_countPattern);
    case ColumnKind::Price: return NumberFormat::formatKeep(total, m_pricePattern);
    case ColumnKind::Integer: return total.toPlainString();
    default: return {};
    }
}

// --- colouring -------------------------------------------------------------

void SqlListModel::addRowHighlight(const RowHighlight &rule)
{
    // Rules are tried in the order added; dataChanged repaints every row for both colour roles.
    m_highlights << rule;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole, Qt::BackgroundRole});
}

void SqlListModel::clearRowHighlights()
{
    m_highlights.clear();
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole, Qt::BackgroundRole});
}

void SqlListModel::highlightUnapproved(const QString &field)
{
    // Red text for rows whose field holds a false value; a null value is not marked, and no
    // background is set.
    addRowHighlight({field, [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toBool(); },
                     QColor(Qt::red), QColor()});
}

// --- single rows -----------------------------------------------------------

bool SqlListModel::sameKey(int row, const QVariantList &key) const
{
    // Compares held normalized values by QVariant equality, so the caller must normalize the key
    // first, as findRow and refreshRow do.
    const QList<int> keys = m_query.keyColumns();
    const QVariantList &r = m_rows.at(row);
    for (int i = 0; i < keys.size(); ++i)
        if (r.at(keys.at(i)) != key.value(i))
            return false;
    return true;
}

QVariantList SqlListModel::rowKey(int row) const
{
    QVariantList key;
    if (row < 0 || row >= m_rows.size())
        return key;
    for (int c : m_query.keyColumns())
        key << m_rows.at(row).at(c);
    return key;
}

// The held row index of the key. Further pages are read only when the database shows the key is
// somewhere in the result.
int SqlListModel::findRow(const QVariantList &key)
{
    if (!m_query.isValid())
        return -1;
    const QList<int> keys = m_query.keyColumns();
    QVariantList k;
    for (int i = 0; i < keys.size(); ++i)
        k << normalized(m_query.column(keys.at(i)).kind, key.value(i));

    auto scan = [&](int from) {
        for (int r = from; r < m_rows.size(); ++r)
            if (sameKey(r, k))
                return r;
        return -1;
    };
    int found = scan(0);
    if (found >= 0 || m_atEnd)
        return found;

    // Only read on when the rest of the result holds the key.
    QVariantMap params = m_query.params();
    const QString cond = keyCondition(k, params);
    // A LIMIT 1 existence test: a key outside the result gives -1 without fetching the remaining
    // pages.
    if (!m_db.run(overResult(QStringLiteral("1"), m_query, cond) + QStringLiteral(" LIMIT 1"), params).next())
        return -1;
    // Only each new page is scanned; a fetch error sets m_atEnd, which ends canFetchMore and so
    // the loop.
    while (found < 0 && canFetchMore()) {
        const int from = rowCount();
        fetchMore();
        found = scan(from);
    }
    return found;
}

// Brings one changed row in line with the database. A held row is reread and updated or removed. A
// new row is inserted where the order puts it. A row outside the result or beyond the pages read
// gives NotShown.
SqlListModel::RowChange SqlListModel::refreshRow(const QVariantList &key)
{
    if (!m_query.isValid())
        return RowChange::NotShown;
    const QList<int> keys = m_query.keyColumns();
    QVariantList k;
    for (int i = 0; i < keys.size(); ++i)
        k << normalized(m_query.column(keys.at(i)).kind, key.value(i));

    int row = -1;
    for (int r = 0; r < m_rows.size() && row < 0; ++r)
        if (sameKey(r, k))
            row = r;

    QVariantMap params;
    const QString cond = keyCondition(k, params);

    if (row >= 0) {
        // The row stays on the list even when it no longer matches the
        // filter; a grouped row only exists under the filter.
        ListQuery unfiltered = m_query;
        // Clearing the conditions lets an edited row stay listed even if it no longer matches the
        // filter; grouped queries keep their conditions.
        if (m_query.groupBy().trimmed().isEmpty())
            unfiltered.clearConditions();
        // The query's parameters are added next to the listKey names of the key condition.
        params.insert(unfiltered.params());
        QSqlQuery q = m_db.run(overResult(fieldList(unfiltered), unfiltered, cond), params);
        invalidateTotals();
        if (!q.next()) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            // Removing the row shifts the later ones, so m_dbRowsRead drops by one to keep the
            // next OFFSET right.
            --m_dbRowsRead;
            endRemoveRows();
            return RowChange::Removed;
        }
        m_rows[row] = normalizedRow(m_query, q);
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        return RowChange::Updated;
    }

    params.insert(m_query.params());
    QSqlQuery q = m_db.run(overResult(fieldList(m_query), m_query, cond), params);
    if (!q.next())
        return RowChange::NotShown;
    const QVariantList fresh = normalizedRow(m_query, q);
    invalidateTotals();

    // While pages remain, a row that sorts after the cursor is left for fetchMore. A cursor
    // holding nulls gives no test, and the row is then not shown.
    if (!m_atEnd) {
        // A row after the last one read comes with its page.
        QVariantMap p = params;
        const QString after = positionCondition(m_query, m_cursor, true, p);
        if (after.isEmpty())
            return RowChange::NotShown;
        if (m_db.run(overResult(QStringLiteral("1"), m_query, QStringLiteral("%1 AND (%2)").arg(cond, after)), p).next())
            return RowChange::NotShown;
    }

    QVariantMap p = m_query.params();
    // The insert position is the number of result rows that sort before the fresh row, clamped to
    // the held rows; with three rows before it, it goes at index 3. Without a position test,
    // because of a null key, it goes last.
    const QString before = positionCondition(m_query, cursorOf(m_query, fresh), false, p);
    qint64 position = m_rows.size();
    if (!before.isEmpty())
        position = m_db.scalar(overResult(QStringLiteral("COUNT(*)"), m_query, before), p).toLongLong();
    const int at = int(std::clamp<qint64>(position, 0, m_rows.size()));
    beginInsertRows({}, at, at);
    m_rows.insert(at, fresh);
    ++m_dbRowsRead;
    endInsertRows();
    return RowChange::Inserted;
}

// --- export ----------------------------------------------------------------

qint64 SqlListModel::streamRows(const std::function<bool(const QVariantList &row)> &row) const
{
    // Runs the full select without paging and hands each normalized row to the callback until it
    // returns false. The count includes the row that stopped it.
    if (!m_query.isValid() || !row)
        return 0;
    QSqlQuery q = m_db.run(m_query.selectSql(), m_query.params());
    qint64 n = 0;
    while (q.next()) {
        ++n;
        if (!row(normalizedRow(m_query, q)))
            break;
    }
    return n;
}

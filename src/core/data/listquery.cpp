/*
 * Builds the SQL text of a list from program-supplied columns, a FROM part, conditions and a sort
 * choice. The constructor checks field names and keys once. addCondition keeps a parameter name
 * from being bound to two different values, and params() merges the column values with every
 * condition's values for binding. innerSql() gives the filtered and grouped rows, orderBySql() the
 * order over result names, and selectSql() wraps the first in a subquery and appends the second.
 */
#include "listquery.h"

#include "app/error.h"

#include <QRegularExpression>

// The kind tests nest: every money kind is summable, and the summable kinds plus Discount are
// numeric.
bool isMoneyKind(ColumnKind kind)
{
    return kind == ColumnKind::Money || kind == ColumnKind::Quantity || kind == ColumnKind::Price;
}

bool isSummableKind(ColumnKind kind)
{
    return isMoneyKind(kind) || kind == ColumnKind::Integer;
}

bool isNumericKind(ColumnKind kind)
{
    return isSummableKind(kind) || kind == ColumnKind::Discount;
}

namespace {

bool isIdentifier(const QString &name)
{
    // Compiled once. It accepts ASCII letters, digits and '_', not starting with a digit, so a
    // field can be written into the SQL as it stands.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

ListQuery::ListQuery(QString from, QList<ListColumn> columns, QStringList keyFields)
    : m_from(std::move(from)), m_columns(std::move(columns))
{
    if (m_columns.isEmpty())
        throw SalesError(QStringLiteral("列表查询没有列。"));
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &f = m_columns.at(i).field;
        if (!isIdentifier(f))
            throw SalesError(QStringLiteral("列表列名“%1”无效。").arg(f));
        // Duplicates are compared without regard to case, as columnIndex() compares, so "Code" and
        // "code" cannot both be columns.
        for (int j = 0; j < i; ++j)
            if (m_columns.at(j).field.compare(f, Qt::CaseInsensitive) == 0)
                throw SalesError(QStringLiteral("列表列名“%1”重复。").arg(f));
    }
    if (keyFields.isEmpty())
        throw SalesError(QStringLiteral("列表查询没有关键列。"));
    for (const QString &k : keyFields) {
        const int c = columnIndex(k);
        if (c < 0)
            throw SalesError(QStringLiteral("关键列“%1”不在列表中。").arg(k));
        // The key is kept in the column's own spelling, so "billcode" given for column "BillCode"
        // is stored as "BillCode".
        m_keyFields << m_columns.at(c).field;
    }
}

int ListQuery::columnIndex(const QString &field) const
{
    // The name is trimmed before the lookup, so " BillCode " still finds the column.
    const QString f = field.trimmed();
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(f, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<int> ListQuery::keyColumns() const
{
    QList<int> out;
    for (const QString &k : m_keyFields)
        out << columnIndex(k);
    return out;
}

void ListQuery::addCondition(const ListCondition &condition)
{
    if (condition.isEmpty())
        return;
    const QVariantMap bound = params();
    // Only a name bound to a different value is a conflict. The same name with an equal value may
    // appear in several conditions, and values bound with bindColumnValue count as bound too.
    for (auto it = condition.params.cbegin(); it != condition.params.cend(); ++it) {
        const auto existing = bound.constFind(it.key());
        if (existing != bound.cend() && *existing != *it)
            throw SalesError(QStringLiteral("查询参数“%1”重复。").arg(it.key()));
    }
    m_conditions << condition;
}

void ListQuery::addConditions(const QList<ListCondition> &conditions)
{
    for (const ListCondition &c : conditions)
        addCondition(c);
}

void ListQuery::clearConditions()
{
    m_conditions.clear();
}

QVariantMap ListQuery::params() const
{
    // Column values go in first. A condition's value under the same name then replaces them, and
    // it can only be equal, because addCondition refuses unequal values.
    QVariantMap out = m_columnValues;
    for (const ListCondition &c : m_conditions)
        out.insert(c.params);
    return out;
}

bool ListQuery::setOrder(int column, Qt::SortOrder order)
{
    // -1 selects the key order; any other value must be a column index.
    if (column < -1 || column >= m_columns.size())
        return false;
    m_sortColumn = column;
    m_sortOrder = order;
    return true;
}

bool ListQuery::setOrder(const QString &field, Qt::SortOrder order)
{
    const int c = columnIndex(field);
    return c >= 0 && setOrder(c, order);
}

QString ListQuery::innerSql() const
{
    QStringList select;
    for (const ListColumn &c : m_columns)
        select << (c.expression.isEmpty() ? c.field : QStringLiteral("%1 AS %2").arg(c.expression, c.field));
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), m_from);
    QStringList where;
    for (const ListCondition &c : m_conditions)
        where << u'(' + c.sql.trimmed() + u')';
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_groupBy.trimmed().isEmpty())
        sql += QStringLiteral(" GROUP BY ") + m_groupBy.trimmed();
    return sql;
}

QList<int> ListQuery::orderColumns() const
{
    QList<int> out;
    const QList<int> keys = keyColumns();
    // The sort column is left out only when it is the sole key, so it is not listed twice. With
    // keys [0], sort 2 gives [2, 0] and sort 0 gives just [0].
    if (m_sortColumn >= 0 && !(keys.size() == 1 && keys.first() == m_sortColumn))
        out << m_sortColumn;
    out << keys;
    return out;
}

QString ListQuery::orderBySql() const
{
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    QStringList terms;
    for (int c : orderColumns())
        terms << m_columns.at(c).field + (desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    return QStringLiteral("ORDER BY ") + terms.join(QStringLiteral(", "));
}

QString ListQuery::selectSql() const
{
    QStringList fields;
    for (const ListColumn &c : m_columns)
        fields << c.field;
    // The outer query selects by field name over the alias q, so ORDER BY names result columns and
    // never repeats an expression, as in "SELECT BillCode, Total FROM (SELECT BillCode, (a-b) AS
    // Total FROM SXCH) q ORDER BY ...".
    return QStringLiteral("SELECT %1 FROM (%2) q %3").arg(fields.join(QStringLiteral(", ")), innerSql(), orderBySql());
}

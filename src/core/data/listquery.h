#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <Qt>
#include <optional>

class Dialect;

/** How a list column's values are read, shown, sorted and totalled. */
enum class ColumnKind {
    Text,
    Money,    ///< amount, shown with MoneySet
    Quantity, ///< shown with CountSet
    Price,    ///< shown with PriceSet
    Date,     ///< day column, shown yyyy-mm-dd
    DateTime, ///< time stamp, shown yyyy-mm-dd hh:mm:ss
    Bool,
    Integer,
    Discount, ///< the discount factor, a double: shown as written ("0.88", "1"), never totalled
};

/** True for the kinds held as Money (stored as ten-thousandths). */
bool isMoneyKind(ColumnKind kind);
/** True for the kinds a footer can total in the database. */
bool isSummableKind(ColumnKind kind);
/** True for the kinds that hold numbers: right-aligned in every grid. */
bool isNumericKind(ColumnKind kind);

/** One column of a list: where it comes from and how it is shown. */
struct ListColumn
{
    /** Name of the result column: sorting, searching, layouts and headers use it. A plain identifier. */
    QString field;
    QString title;
    ColumnKind kind = ColumnKind::Text;
    bool visible = true;
    /** SQL expression when it is not simply `field` ("a.TheUnit", "(YsMoney-GetedMoney)"). Program text only. */
    QString expression = {};
    /** What a Bool column shows. */
    QString trueText = QStringLiteral("是");
    QString falseText = QStringLiteral("否");

    QString sqlExpression() const { return expression.isEmpty() ? field : expression; }
};

/** A condition fragment with its bound values: "dDate BETWEEN :sBegin AND :sEnd" and the two dates. */
struct ListCondition
{
    QString sql;
    QVariantMap params;

    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};

/**
 * What a list shows: the select list, the FROM part, conditions with bound
 * values, and the order.
 *
 * The order is the user's column (by field, ascending or descending) followed
 * by the key columns in the same direction, so rows with equal values keep one
 * order and a descending sort is the exact reverse of the ascending one. Nulls
 * come first when ascending on both engines.
 *
 * Only program text ends up in the SQL: FROM, expressions and condition
 * fragments are constants of the program, field names must be identifiers,
 * a sort column must be one of the columns, and everything a user typed is a
 * bound value of a condition.
 */
class ListQuery
{
public:
    ListQuery() = default;
    /**
     * `from` is the text after FROM ("SXCH", "SXCH_2 a JOIN SXCH b ON ...").
     * `keyFields` name the columns that together identify a row (usually one);
     * they must not be null. Throws SalesError for a field that is not an
     * identifier, a duplicate field or a key that is not a column.
     */
    ListQuery(QString from, QList<ListColumn> columns, QStringList keyFields);

    bool isValid() const { return !m_columns.isEmpty(); }

    const QString &from() const { return m_from; }
    const QList<ListColumn> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    const ListColumn &column(int index) const { return m_columns.at(index); }
    /** Index of the column (field compared without regard to case), -1 when there is none. */
    int columnIndex(const QString &field) const;
    const QStringList &keyFields() const { return m_keyFields; }
    QList<int> keyColumns() const;

    /** A GROUP BY list (program text) for summary lists; conditions then filter rows before grouping. */
    void setGroupBy(const QString &groupBy) { m_groupBy = groupBy; }
    const QString &groupBy() const { return m_groupBy; }

    /** Adds a condition; throws SalesError when one of its parameter names is already bound to another value. */
    void addCondition(const ListCondition &condition);
    void addConditions(const QList<ListCondition> &conditions);
    void clearConditions();
    const QList<ListCondition> &conditions() const { return m_conditions; }
    /**
     * Binds a value that a column expression uses (`:name`), such as a setting the
     * rows are compared with. It belongs to the select list, so replacing the
     * conditions keeps it.
     */
    void bindColumnValue(const QString &name, const QVariant &value) { m_columnValues.insert(name, value); }
    /** Every bound value of the column expressions and the conditions. */
    QVariantMap params() const;

    /** Sorts by the column; -1 restores the key order. False (nothing changed) for a column that does not exist. */
    bool setOrder(int column, Qt::SortOrder order = Qt::AscendingOrder);
    bool setOrder(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    /** The sort column, -1 for the key order. */
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    /** "SELECT expr AS field, ... FROM ... [WHERE ...] [GROUP BY ...]": the rows, unordered. */
    QString innerSql() const;
    /** The whole result in list order: what an export or a report reads. */
    QString selectSql() const;
    /** "ORDER BY ..." over the result's field names. */
    QString orderBySql() const;

    /** The columns that decide the order: the sort column (if any) then the keys. */
    QList<int> orderColumns() const;

private:
    QString m_from;
    QList<ListColumn> m_columns;
    QStringList m_keyFields;
    QString m_groupBy;
    QList<ListCondition> m_conditions;
    QVariantMap m_columnValues;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

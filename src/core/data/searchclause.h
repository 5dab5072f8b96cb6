#pragma once

#include "listquery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Dialect;

/** The approval filter of a document list. */
enum class TBillState {
    bsComfir, ///< approved documents only
    bsCancel, ///< unapproved documents only
    bsAll,
};

/** The current query of a document list: date range, field filter, approval filter. */
struct TSearchObj
{
    QString FBeginDate; ///< yyyy-mm-dd
    QString FEndDate;   ///< yyyy-mm-dd
    QString FFieldName; ///< a column of the list, or empty
    QString FFieldValue;
    bool FLike = false; ///< match the value as a substring rather than exactly
    TBillState FBs = TBillState::bsAll;

    /** The first to the last day of today's month, no field filter, all documents. */
    static TSearchObj currentMonth(const QDate &today = QDate::currentDate());

    bool operator==(const TSearchObj &) const = default;
};

/** One entry of a search-field combo box. */
struct TFieldObj
{
    QString FEnName; ///< the column searched
    QString FChName; ///< the caption shown
};

/** Search input turned into conditions, or refused with the message for the user. */
struct SearchConditions
{
    QList<ListCondition> conditions;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

/**
 * The search rules of the list windows: the year and month lists, field
 * search, approval filter and date ranges. Every value the user typed becomes
 * a bound parameter; wildcards typed by the user match themselves.
 */
namespace SearchClause {

/** The warning for a date search with a text that is not a date. */
QString invalidDateMessage();

/** Items of `lsbYear`, in list order. */
QStringList yearItems();
/** Items of `lsbMonth`, in list order: "1月份" … "12月份", "全年", "上半年", "下半年". */
QStringList monthItems();
/** The month's item ("3月份"). */
QString monthItem(int month);

/**
 * A click on an item of the year or month list: sets FBeginDate and FEndDate.
 * "今年", "去年", "前年" count from today; the other items from the year of
 * the current FBeginDate (today's year when it is not a date). Returns false,
 * changing nothing, for a text that is no item.
 */
bool applyPeriodItem(TSearchObj &search, const QString &item, const QDate &today = QDate::currentDate());

/**
 * The conditions of a document list's search: the date range on `dateField`,
 * the field filter when both name and value are given (substring with FLike,
 * else exact), and the approval filter on `approvalField`. Fields are columns
 * of `query`. A begin or end that is not a date, or a field that is not a
 * column, refuses the search.
 */
SearchConditions documentSearch(const ListQuery &query, const Dialect &dialect, const TSearchObj &search,
                                 const QString &dateField = QStringLiteral("dDate"),
                                 const QString &approvalField = QStringLiteral("IsSH"));

/**
 * The field search of a master-data list. An empty value gives no condition
 * (every row). A date column matches the whole day of a typed yyyy-mm-dd date
 * (`exact` plays no part; a text that is not a date refuses the search with
 * invalidDateMessage()). Number columns match the typed number. Other columns
 * match the value exactly or, without `exact`, contain it, case ignored.
 */
SearchConditions fieldSearch(const ListQuery &query, const Dialect &dialect, const QString &field,
                             const QString &value, bool exact);

/**
 * True when no stored text can equal or contain `typed`: it holds a NUL
 * character, which every store refuses. Such a text is never bound (the
 * PostgreSQL driver would cut the statement at it, SQLite's LIKE the pattern).
 */
bool matchesNoText(const QString &typed);
/**
 * `expression = :param` with `value` trimmed (or as typed, `trim` false); for
 * a text no stored one can equal (matchesNoText) a condition no row meets.
 */
ListCondition textEquals(const QString &expression, const QString &param, const QString &value, bool trim = true);

/** `expression` (a day or time-stamp column of kind `kind`) from the first moment of `begin` to the end of `end`. */
ListCondition dateRange(const Dialect &dialect, const QString &expression, ColumnKind kind, const QDate &begin,
                        const QDate &end, const QString &paramPrefix = QStringLiteral("d"));
/** The approval filter on a truth column; empty for bsAll. */
ListCondition approvalCondition(const Dialect &dialect, const QString &expression, TBillState state);
/** `expression` is true / false. */
ListCondition boolCondition(const Dialect &dialect, const QString &expression, bool value);

} // namespace SearchClause

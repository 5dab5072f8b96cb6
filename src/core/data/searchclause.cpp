/*
 * Turns the list windows' search input into SQL conditions with bound parameters. documentSearch
 * and fieldSearch look up columns of a ListQuery and refuse unknown fields or bad input through
 * refused(). They hand each typed value to valueMatch, which picks the comparison from the
 * column's kind. Day ranges go through dateRange and truth tests through boolCondition. The year
 * and month list items become begin and end dates through applyPeriodItem and setRange. Parameter
 * names use fixed prefixes, "d" for the date range and "f" for the field, so the conditions of one
 * search do not share a name.
 */
#include "searchclause.h"

#include "app/helpers.h"
#include "app/money.h"
#include "dialect.h"

#include <QDateTime>

TSearchObj TSearchObj::currentMonth(const QDate &today)
{
    TSearchObj s;
    s.FBeginDate = dateText(QDate(today.year(), today.month(), 1));
    s.FEndDate = dateText(LastDayOfMonth(today));
    return s;
}

namespace SearchClause {

namespace {

const QString ThisYear = QStringLiteral("今年");
const QString LastYear = QStringLiteral("去年");
const QString YearBeforeLast = QStringLiteral("前年");
const QString PreviousYear = QStringLiteral("上一年");
const QString NextYear = QStringLiteral("下一年");
const QString WholeYear = QStringLiteral("全年");
const QString FirstHalf = QStringLiteral("上半年");
const QString SecondHalf = QStringLiteral("下半年");
const QString MonthSuffix = QStringLiteral("月份");

// A result with no conditions and the message set, so ok() is false; callers return it unchanged.
SearchConditions refused(const QString &message)
{
    SearchConditions r;
    r.error = message;
    return r;
}

QString unknownFieldMessage(const QString &field)
{
    return QStringLiteral("查询字段“%1”不存在。").arg(field.trimmed());
}

// The range runs from the first of firstMonth to the last day of lastMonth in one year. The year
// test also stops 10000, which QDate accepts, when NextYear is stepped past the end. On false the
// search is left untouched.
bool setRange(TSearchObj &s, int year, int firstMonth, int lastMonth)
{
    const QDate begin(year, firstMonth, 1);
    if (!begin.isValid() || year < 1 || year > 9999)
        return false;
    s.FBeginDate = dateText(begin);
    s.FEndDate = dateText(LastDayOfMonth(QDate(year, lastMonth, 1)));
    return true;
}

/** The condition for one typed value on one column; `param` names its bound value. */
SearchConditions valueMatch(const Dialect &dialect, const ListColumn &column, const QString &typed, bool exact,
                            const QString &param)
{
    // Every path binds the trimmed value. An input that cannot be parsed for the column's kind
    // refuses the whole search rather than matching nothing.
    const QString expr = column.sqlExpression();
    const QString value = typed.trimmed();
    const QString p = u':' + param;
    SearchConditions out;
    switch (column.kind) {
    case ColumnKind::Date:
    case ColumnKind::DateTime: {
        const QDate day = dateFromText(value);
        if (!day.isValid())
            return refused(invalidDateMessage());
        // A date matches its whole day: begin and end are the same day, and dateRange extends a
        // DateTime column to midnight of the next day.
        out.conditions << dateRange(dialect, expr, column.kind, day, day, param);
        return out;
    }
    case ColumnKind::Money:
    case ColumnKind::Quantity:
    case ColumnKind::Price: {
        const auto amount = Money::parse(value);
        if (!amount)
            return refused(QStringLiteral("查询内容“%1”不是数字。").arg(value));
        // The number is bound in its stored form (toDb), so it is compared in the same units the
        // column holds.
        out.conditions << ListCondition{expr + QStringLiteral(" = ") + p, {{param, amount->toDb()}}};
        return out;
    }
    case ColumnKind::Integer: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            return refused(QStringLiteral("查询内容“%1”不是整数。").arg(value));
        out.conditions << ListCondition{expr + QStringLiteral(" = ") + p, {{param, n}}};
        return out;
    }
    case ColumnKind::Discount: {
        const auto number = Money::parse(value);
        if (!number)
            return refused(QStringLiteral("查询内容“%1”不是数字。").arg(value));
        // Discount is compared as a double, not in stored Money units.
        out.conditions << ListCondition{expr + QStringLiteral(" = ") + p, {{param, number->toDouble()}}};
        return out;
    }
    case ColumnKind::Bool: {
        bool truth;
        // The column's own captions are accepted, as are 1/0 and true/false in any case. Anything
        // else refuses, naming both captions.
        if (value == column.trueText || value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            truth = true;
        else if (value == column.falseText || value == QLatin1String("0") || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            truth = false;
        else
            return refused(QStringLiteral("查询内容请输入“%1”或“%2”。").arg(column.trueText, column.falseText));
        out.conditions << boolCondition(dialect, expr, truth);
        return out;
    }
    case ColumnKind::Text:
        break;
    }
    // Text: exact compares the trimmed value; otherwise the dialect builds the contains test and
    // its bound pattern. Text with a NUL gives 1 = 0 and is never bound.
    if (exact)
        out.conditions << textEquals(expr, param, value);
    else if (matchesNoText(value))
        out.conditions << ListCondition{QStringLiteral("1 = 0"), {}};
    else {
        const auto [sql, bound] = dialect.containsText(expr, param, value);
        out.conditions << ListCondition{sql, {{param, bound}}};
    }
    return out;
}

} // namespace

QString invalidDateMessage()
{
    return QStringLiteral("日期非法，请重新输入。格式如：2011-01-01");
}

QStringList yearItems()
{
    return {PreviousYear, NextYear, YearBeforeLast, LastYear, ThisYear};
}

QStringList monthItems()
{
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << monthItem(m);
    items << WholeYear << FirstHalf << SecondHalf;
    return items;
}

QString monthItem(int month)
{
    return QString::number(month) + MonthSuffix;
}

bool applyPeriodItem(TSearchObj &search, const QString &item, const QDate &today)
{
    const QString it = item.trimmed();
    const QDate current = dateFromText(search.FBeginDate);
    // The non-relative items count from the year of FBeginDate. Example: with FBeginDate
    // 2020-03-01, PreviousYear sets 2019-01-01 to 2019-12-31, and a second click moves on to 2018.
    const int y = current.isValid() ? current.year() : today.year();

    if (it == ThisYear)
        return setRange(search, today.year(), 1, 12);
    if (it == LastYear)
        return setRange(search, today.year() - 1, 1, 12);
    if (it == YearBeforeLast)
        return setRange(search, today.year() - 2, 1, 12);
    if (it == PreviousYear)
        return setRange(search, y - 1, 1, 12);
    if (it == NextYear)
        return setRange(search, y + 1, 1, 12);
    if (it == WholeYear)
        return setRange(search, y, 1, 12);
    if (it == FirstHalf)
        return setRange(search, y, 1, 6);
    if (it == SecondHalf)
        return setRange(search, y, 7, 12);
    // Each month's text is built with monthItem for the comparison, so the third item covers the
    // first to the last day of March of year y.
    for (int m = 1; m <= 12; ++m)
        if (it == monthItem(m))
            return setRange(search, y, m, m);
    return false;
}

ListCondition dateRange(const Dialect &dialect, const QString &expression, ColumnKind kind, const QDate &begin,
                        const QDate &end, const QString &paramPrefix)
{
    // The parameter names are the prefix plus Begin and End: prefix d gives :dBegin and :dEnd.
    const QString b = paramPrefix + QStringLiteral("Begin");
    const QString e = paramPrefix + QStringLiteral("End");
    // The end is exclusive. For an end of 2024-01-31 the bound is 2024-02-01 00:00, so 23:59:59 on
    // the last day still matches.
    if (kind == ColumnKind::DateTime) {
        // A time stamp belongs to its day until midnight of the next.
        return {QStringLiteral("%1 >= :%2 AND %1 < :%3").arg(expression, b, e),
                {{b, dialect.dateTimeValue(QDateTime(begin, QTime(0, 0)))},
                 {e, dialect.dateTimeValue(QDateTime(end.addDays(1), QTime(0, 0)))}}};
    }
    // Day columns use the dialect's own range form, with both ends bound as dialect date values.
    return {dialect.dateRange(expression, u':' + b, u':' + e), {{b, dialect.dateValue(begin)}, {e, dialect.dateValue(end)}}};
}

bool matchesNoText(const QString &typed)
{
    return typed.contains(QChar(0));
}

ListCondition textEquals(const QString &expression, const QString &param, const QString &value, bool trim)
{
    if (matchesNoText(value))
        return {QStringLiteral("1 = 0"), {}};
    return {expression + QStringLiteral(" = :") + param, {{param, trim ? value.trimmed() : value}}};
}

ListCondition approvalCondition(const Dialect &dialect, const QString &expression, TBillState state)
{
    switch (state) {
    case TBillState::bsComfir:
        return boolCondition(dialect, expression, true);
    case TBillState::bsCancel:
        return boolCondition(dialect, expression, false);
    case TBillState::bsAll:
        break;
    }
    // bsAll gives a default ListCondition; documentSearch never asks for it.
    return {};
}

ListCondition boolCondition(const Dialect &dialect, const QString &expression, bool value)
{
    return {expression + QStringLiteral(" = ") + dialect.boolLiteral(value), {}};
}

SearchConditions documentSearch(const ListQuery &query, const Dialect &dialect, const TSearchObj &search,
                                const QString &dateField, const QString &approvalField)
{
    SearchConditions out;

    // The date column is checked before the dates are parsed, so an unknown date field is reported
    // ahead of a bad date.
    const int dateColumn = query.columnIndex(dateField);
    if (dateColumn < 0)
        return refused(unknownFieldMessage(dateField));
    const QDate begin = dateFromText(search.FBeginDate);
    const QDate end = dateFromText(search.FEndDate);
    if (!begin.isValid() || !end.isValid())
        return refused(invalidDateMessage());
    const ListColumn &dc = query.column(dateColumn);
    out.conditions << dateRange(dialect, dc.sqlExpression(), dc.kind, begin, end, QStringLiteral("d"));

    // Name and value must both be non-blank; either one alone is ignored, not refused. exact is
    // !FLike, so FLike false means an exact match.
    if (!search.FFieldName.trimmed().isEmpty() && !search.FFieldValue.trimmed().isEmpty()) {
        const int c = query.columnIndex(search.FFieldName);
        if (c < 0)
            return refused(unknownFieldMessage(search.FFieldName));
        const SearchConditions field =
            valueMatch(dialect, query.column(c), search.FFieldValue, !search.FLike, QStringLiteral("f"));
        // A refused field match is returned as it is, dropping the date condition already built.
        if (!field.ok())
            return field;
        out.conditions << field.conditions;
    }

    // The approval column is looked up only when a filter is chosen, so a list without it still
    // searches under bsAll.
    if (search.FBs != TBillState::bsAll) {
        const int c = query.columnIndex(approvalField);
        if (c < 0)
            return refused(unknownFieldMessage(approvalField));
        out.conditions << approvalCondition(dialect, query.column(c).sqlExpression(), search.FBs);
    }
    return out;
}

SearchConditions fieldSearch(const ListQuery &query, const Dialect &dialect, const QString &field,
                             const QString &value, bool exact)
{
    // A blank value returns before the field lookup, so an unknown field with an empty value is
    // not refused.
    if (value.trimmed().isEmpty())
        return {};
    const int c = query.columnIndex(field);
    if (c < 0)
        return refused(unknownFieldMessage(field));
    return valueMatch(dialect, query.column(c), value, exact, QStringLiteral("f"));
}

} // namespace SearchClause

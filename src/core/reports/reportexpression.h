#pragma once

#include "app/money.h"
#include "reportdata.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

/** A value of a report expression. */
struct ReportValue
{
    enum class Type { Null, Text, Number, Date, DateTime, Bool };

    Type type = Type::Null;
    QString text;
    Money number;
    ReportFieldFormat format = ReportFieldFormat::None;   ///< how a number shows
    QDateTime dateTime;                                   ///< Date keeps only dateTime.date()
    bool flag = false;

    static ReportValue fromVariant(const QVariant &value, ReportFieldFormat format = ReportFieldFormat::None);
    static ReportValue ofText(const QString &text);
    static ReportValue ofNumber(Money number, ReportFieldFormat format = ReportFieldFormat::None);

    bool isNull() const { return type == Type::Null; }
    /** The printed text: numbers by their format's pattern, dates yyyy-MM-dd, truth as 是/否. */
    QString toText(const ReportPatterns &patterns) const;
};

/** A name an expression refers to, for checking a template against its data. */
struct ReportNameRef
{
    enum class Kind { Variable, MasterField, DetailField };
    Kind kind = Kind::Variable;
    QString name;
    bool insideSum = false;
};

/** What an expression sees: variables and the two data sets. */
class ReportScope
{
public:
    virtual ~ReportScope() = default;
    virtual ReportValue variable(const QString &name) const = 0;
    virtual ReportValue masterField(const QString &name) const = 0;
    /** The field of "从表" row `row`; `row` is a valid index. */
    virtual ReportValue detailField(const QString &name, int row) const = 0;
    virtual ReportFieldFormat detailFormat(const QString &name) const = 0;
    virtual const ReportPatterns &patterns() const = 0;
};

/** Where an expression is evaluated: the current "从表" row and the rows SUM() covers. */
struct ReportPosition
{
    int row = -1;       ///< -1 outside a detail row, and in padding rows
    int sumBegin = 0;   ///< first row SUM() covers
    int sumEnd = 0;     ///< one past the last
};

struct ReportExprNode;

/**
 * One expression: `主表.BillCode`, `SUM(从表.金额) - 主表.YhMoney`, `SmallToBig(...)`.
 * Numbers are exact decimals (Money); evaluation errors throw SalesError.
 */
class ReportExpression
{
public:
    ReportExpression() = default;
    /** Parses; on a syntax error returns an invalid expression and sets `error`. */
    static ReportExpression parse(const QString &source, QString *error);

    bool isValid() const { return m_root != nullptr; }
    ReportValue evaluate(const ReportScope &scope, const ReportPosition &pos) const;
    QList<ReportNameRef> names() const;

private:
    std::shared_ptr<const ReportExprNode> m_root;
    friend class ReportText;
};

/** The text of a text object: literal text with expressions in [brackets]; "[[" is a literal "[". */
class ReportText
{
public:
    ReportText() = default;
    static ReportText parse(const QString &source, QString *error);

    QString evaluate(const ReportScope &scope, const ReportPosition &pos) const;
    QList<ReportNameRef> names() const;

private:
    struct Part
    {
        QString literal;
        ReportExpression expression;   ///< invalid for a literal part
    };
    QList<Part> m_parts;
};

/** The functions expressions may call, for help texts and the designer. */
namespace ReportFunctions {
QStringList names();
}

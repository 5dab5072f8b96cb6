#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct AppContext;

/**
 * How a numeric field shows when a template prints it without a format
 * function. A pattern never hides decimals the value has (NumberFormat::formatKeep).
 */
enum class ReportFieldFormat {
    None,      ///< shortest exact text ("12.5")
    Price,     ///< `PriceSet`
    Quantity,  ///< `CountSet`
    Money,     ///< `MoneySet`
    Discount,  ///< the discount factor as written ("0.88", "1")
};

/** One column of a data set: the key of its values in a row and the captions it also answers to. */
struct ReportField
{
    QString name;
    QStringList aliases;
    ReportFieldFormat format = ReportFieldFormat::None;
};

/** The three number display patterns of the application context. */
struct ReportPatterns
{
    QString price = QStringLiteral("0.00");
    QString count = QStringLiteral("0.00");
    QString money = QStringLiteral("0.00");

    static ReportPatterns of(const AppContext &ctx);
};

/**
 * What a template is filled from: the "主表" record, the "从表" rows and the
 * variables. Row values are keyed by field name and may hold QString, Money,
 * int, double, bool, QDate or QDateTime; a missing or null value prints empty.
 *
 * Field names are matched without regard to case, captions exactly. The engine
 * adds the variables `RecordCount` (rows of "从表"), `Page`, `Pages`, `Line` and
 * `PrintDate` itself; a variable of the same name here is ignored.
 */
struct ReportData
{
    QList<ReportField> masterFields;
    QVariantMap master;                 ///< the current record of "主表"
    QList<ReportField> detailFields;
    QList<QVariantMap> detail;          ///< every row of "从表"
    QVariantMap variables;              ///< `SumRow`, `CompanyName`...
    ReportPatterns patterns;
};

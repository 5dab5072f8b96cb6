#pragma once

#include "schema.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class Engine { SQLite, PostgreSQL };

/**
 * What differs between the two engines; everything else is written once.
 * Values are always bound: the dialect only shapes SQL text around placeholders.
 */
class Dialect
{
public:
    virtual ~Dialect() = default;

    static const Dialect &forEngine(Engine engine);

    virtual Engine engine() const = 0;
    virtual QString name() const = 0;

    /** A column's DDL: name, type, and its identity, NOT NULL and default clauses. */
    QString columnDefinition(const Schema::Column &column) const;
    /** The engine's type for a column (with the identity clause for AutoInc). */
    virtual QString typeName(const Schema::Column &column) const = 0;
    /** CREATE TABLE, then its CREATE INDEX statements. */
    QStringList createTable(const Schema::Table &table) const;

    /** The statement that opens a write transaction (SQLite takes the write lock up front). */
    virtual QString beginWrite() const = 0;

    /** A date bound for a day column (text in SQLite, date in PostgreSQL). */
    virtual QVariant dateValue(const QDate &date) const = 0;
    /** A time stamp bound for a date-time column. */
    virtual QVariant dateTimeValue(const QDateTime &dt) const = 0;
    /** Reads a day column. */
    static QDate readDate(const QVariant &value);
    static QDateTime readDateTime(const QVariant &value);

    /** "column BETWEEN :pBegin AND :pEnd" for a day column; bind the two with dateValue(). */
    QString dateRange(const QString &column, const QString &beginParam, const QString &endParam) const;
    /** Text key "yyyy-mm" of a day column. */
    virtual QString monthKey(const QString &column) const = 0;
    /** Text key "yyyy" of a day column. */
    virtual QString yearKey(const QString &column) const = 0;
    /** A truth literal usable in conditions and inserts on both engines. */
    QString boolLiteral(bool value) const { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

    /** A case-insensitive LIKE on `column` against a bound pattern; the pattern escapes with "\". */
    virtual QString likeCondition(const QString &column, const QString &param) const = 0;
    /**
     * A case-insensitive "contains" of the user's text on `column`: the
     * condition, naming ":param", and the value to bind to it. Normally
     * likeCondition() with likeContains(); SQLite refuses a LIKE pattern of
     * more than 50,000 bytes, so there a longer text is looked for with
     * instr() on lower-cased texts, which is the same rule (SQLite folds
     * ASCII letters only, in LIKE as in lower()).
     */
    virtual std::pair<QString, QVariant> containsText(const QString &column, const QString &param,
                                                      const QString &userText) const;
    /** Pattern matching the user's text literally: %, _ and \ are escaped. */
    static QString likeContains(const QString &userText);
    static QString likeStartsWith(const QString &userText);

    /**
     * INSERT ... ON CONFLICT (keys) DO UPDATE SET others = excluded.others,
     * with named placeholders ":column".
     */
    QString upsert(const QString &table, const QStringList &keyColumns, const QStringList &columns) const;

    /** True when the error is a unique-key violation. */
    virtual bool isUniqueViolation(const QSqlError &error) const = 0;
    /**
     * A statement taking a lock named by the bound 64-bit ":k" until the
     * transaction ends, so writers that would race for the same next value
     * take turns; empty where a write transaction already excludes other
     * writers (SQLite's BEGIN IMMEDIATE).
     */
    virtual QString transactionLock() const = 0;

    enum class RowLock { KeyShare, Share, Update };
    /**
     * The clause a SELECT ends with to hold the rows it reads until the
     * transaction ends (" FOR KEY SHARE", " FOR SHARE", " FOR UPDATE"); empty
     * where a write transaction already excludes other writers (SQLite).
     */
    virtual QString rowLock(RowLock strength) const = 0;
};

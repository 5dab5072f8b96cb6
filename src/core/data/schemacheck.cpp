/*
 * Checks a database against the account-set schema. missing compares the live column names of each
 * table with the schema's columns, and verify turns the first gap into a SalesError built on
 * notAccountSet.
 */
#include "schemacheck.h"

#include "app/error.h"
#include "database.h"
#include "schema.h"

namespace SchemaCheck {

QStringList missing(const Database &db)
{
    QStringList out;
    for (const Schema::Table &t : Schema::accountTables()) {
        const QStringList have = db.columnsOf(t.name);
        // An empty column list counts as the table being absent, so its columns are not listed one
        // by one.
        if (have.isEmpty()) {
            out << QStringLiteral("缺少数据表 %1").arg(t.name);
            continue;
        }
        for (const Schema::Column &c : t.columns)
            if (!have.contains(c.name, Qt::CaseInsensitive))
                out << QStringLiteral("数据表 %1 缺少字段 %2").arg(t.name, c.name);
    }
    return out;
}

QString notAccountSet(const QString &label)
{
    return QStringLiteral("文件“%1”不是有效的账套文件。").arg(label);
}

void verify(const Database &db, const QString &label)
{
    const QStringList gaps = missing(db);
    if (!gaps.isEmpty())
        throw SalesError(notAccountSet(label) + QStringLiteral("（") + gaps.first() + QStringLiteral("）"));
}

}

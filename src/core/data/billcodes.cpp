#include "billcodes.h"

#include "app/error.h"
#include "database.h"
#include "schema.h"
#include "statementcache.h"

#include <QRegularExpression>
#include <QThread>

namespace BillCodes {

namespace {

/** FNV-1a over the UTF-8 text: the same number in every process, unlike qHash. */
qint64 lockKey(const QString &text)
{
    quint64 h = 14695981039346656037ULL;
    for (const char c : text.toUtf8()) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    return qint64(h);
}

/** Runs a one-value query through the statement cache when there is one. */
QVariant scalarOn(const Database &db, StatementCache *statements, const QString &sql, const QVariantMap &params)
{
    return statements ? statements->scalar(sql, params) : db.scalar(sql, params);
}

/** Prefix and day of every code drawn for `day` (today when invalid). */
QString stemOf(const QString &prefix, const QDate &day)
{
    return prefix + (day.isValid() ? day : QDate::currentDate()).toString(QStringLiteral("yyyyMMdd"));
}

void checkNames(const QString &table, const QString &column)
{
    const Schema::Table *t = Schema::findTable(table);
    if (!t || !t->column(column))
        throw SalesError(QStringLiteral("未知的数据表或字段：%1.%2").arg(table, column));
}
}

QString next(const Database &db, const QString &table, const QString &column, const QString &prefix, const QDate &day,
             StatementCache *statements)
{
    const QString t = table.trimmed(), c = column.trimmed(), p = prefix.trimmed();
    if (t.isEmpty() || c.isEmpty() || p.isEmpty())
        return {};
    checkNames(t, c);
    const QString stem = stemOf(p, day);
    // The range lets both engines answer from the code's index (a LIKE cannot
    // under PostgreSQL's usual collations); the LIKE keeps the exact rule.
    const QString sql =
        QStringLiteral("SELECT MAX(%1) AS MAXNO FROM %2 WHERE %1 >= :lo AND %1 <= :hi AND %1 LIKE :stem ESCAPE '\\'")
            .arg(c, t);
    const QVariantMap params{{QStringLiteral("lo"), stem + QStringLiteral("-00000")},
                             {QStringLiteral("hi"), stem + QStringLiteral("-99999")},
                             {QStringLiteral("stem"), Dialect::likeStartsWith(stem)}};
    const QVariant maxNo = scalarOn(db, statements, sql, params);
    const QString greatest = maxNo.toString().trimmed();
    if (greatest.isEmpty())
        return stem + QStringLiteral("-00001");
    bool ok = false;
    const int seq = greatest.mid(stem.size() + 1, 5).toInt(&ok);
    if (!ok)
        throw SalesError(QStringLiteral("单据编号“%1”的序号不是数字，无法生成新的单据编号。").arg(greatest));
    if (seq >= LastSequence)
        throw SalesError(dayFullMessage(stem));
    return stem + u'-' + QString::number(seq + 1).rightJustified(5, u'0');
}

QString insertWithNewCode(const Database &db, const QString &table, const QString &column, const QString &prefix,
                          const std::function<void(const QString &)> &insert, const QDate &day, int attempts,
                          StatementCache *statements)
{
    // Clients drawing codes of the same table and day take turns until their
    // transactions end; without that they would all read the same greatest
    // code, and all but one would wait for the winner only to draw again.
    // The day is fixed once, so the lock and every draw agree across midnight.
    const QDate codeDay = day.isValid() ? day : QDate::currentDate();
    const QString lock = db.dialect().transactionLock();
    if (!lock.isEmpty())
        scalarOn(db, statements, lock,
                 {{QStringLiteral("k"), lockKey(table.trimmed() + u'|' + stemOf(prefix.trimmed(), codeDay))}});
    for (int attempt = 1;; ++attempt) {
        const QString code = next(db, table, column, prefix, codeDay, statements);
        if (code.isEmpty())
            throw SalesError(QStringLiteral("单据编号的前缀不能为空。"));
        Savepoint sp(db, QStringLiteral("bill_code"));
        try {
            insert(code);
            sp.release();
            return code;
        } catch (const DbError &e) {
            sp.rollback();
            if (!db.dialect().isUniqueViolation(e.error()) || attempt >= attempts)
                throw;
            // Another client took this code a moment ago: draw again.
            QThread::usleep(1000u * unsigned(attempt));
        }
    }
}

QString dayFullMessage(const QString &stem)
{
    return QStringLiteral("单据编号 %1-%2 已经用过，这一天不能再建立这种单据（每种单据每天最多 %2 张）。")
        .arg(stem)
        .arg(LastSequence);
}

bool isWellFormed(const QString &code, const QString &prefix)
{
    static const QRegularExpression re(QStringLiteral("^(.{3})(\\d{8})-(\\d{5})$"));
    const auto m = re.match(code);
    if (!m.hasMatch() || m.captured(1) != prefix)
        return false;
    return QDate::fromString(m.captured(2), QStringLiteral("yyyyMMdd")).isValid();
}

}

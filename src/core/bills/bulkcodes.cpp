/*
 * Hands out consecutive bill codes of the form prefix, yyyyMMdd, "-" and a five-digit sequence for
 * a run of inserts. It remembers per day the last sequence it stored, so only the first bill of a
 * day reads the table. A taken code or an unreadable maximum falls back to
 * BillCodes::insertWithNewCode, and the code that call stores resets the remembered sequence.
 */
#include "bulkcodes.h"

#include "data/billcodes.h"
#include "data/database.h"
#include "data/statementcache.h"

namespace {

using BillCodes::LastSequence;

QString withSequence(const QString &stem, int sequence)
{
    // Sequence 7 gives stem + "-00007"; sequence 0 gives the lowest code of the day, used as the
    // range's lower bound.
    return stem + u'-' + QString::number(sequence).rightJustified(5, u'0');
}

}

BulkCodes::BulkCodes(const Database &db, StatementCache &statements, QString table, QString prefix)
    : m_db(db), m_sql(statements), m_table(std::move(table)), m_prefix(std::move(prefix))
{
}

int BulkCodes::greatestSequence(const QString &stem)
{
    // Every code of the day lies between these two; the table name is the program's own.
    const QVariant greatest = m_sql.scalar(
        QStringLiteral("SELECT MAX(BillCode) FROM %1 WHERE BillCode >= :lo AND BillCode <= :hi").arg(m_table),
        {{QStringLiteral("lo"), withSequence(stem, 0)}, {QStringLiteral("hi"), withSequence(stem, LastSequence)}});
    const QString code = greatest.toString().trimmed();
    if (code.isEmpty())
        return 0;
    bool ok = false;
    const int sequence = code.mid(stem.size() + 1).toInt(&ok);
    // A code in the range whose tail is not a number, or whose length is not the stem plus six
    // ("-" and five digits), gives -1, which sends insert straight to insertWithNewCode.
    return ok && code.size() == stem.size() + 6 ? sequence : -1;
}

QString BulkCodes::insert(const QDate &day, const std::function<bool(const QString &)> &tryInsert,
                          const std::function<void(const QString &)> &insert)
{
    // The cache is keyed by the resolved day, so an invalid date and today share one entry.
    const QDate d = day.isValid() ? day : QDate::currentDate();
    const QString stem = m_prefix + d.toString(QStringLiteral("yyyyMMdd"));
    auto last = m_last.constFind(d);
    const int sequence = last != m_last.cend() ? *last : greatestSequence(stem);
    // The next number is tried only below LastSequence. A refused tryInsert leaves the cached
    // value as it was and falls through to the drawing path.
    if (sequence >= 0 && sequence < LastSequence) {
        const QString code = withSequence(stem, sequence + 1);
        if (tryInsert(code)) {
            m_last.insert(d, sequence + 1);
            return code;
        }
    }
    const QString code = BillCodes::insertWithNewCode(m_db, m_table, QStringLiteral("BillCode"), m_prefix, insert, d,
                                                      BillCodes::DefaultAttempts, &m_sql);
    bool ok = false;
    // The sequence is read back from whatever code was stored. If it does not parse, the day's
    // entry is dropped and the next call reads the table again.
    const int stored = code.mid(stem.size() + 1).toInt(&ok);
    if (ok)
        m_last.insert(d, stored);
    else
        m_last.remove(d);
    return code;
}

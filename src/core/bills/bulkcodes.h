#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>

class Database;
class StatementCache;

/**
 * Codes for many bills of one prefix saved in a row (bulk loads).
 *
 * Drawing a code one bill at a time reads the greatest code of the day
 * again for every bill; PostgreSQL cannot take the prefix LIKE of that read
 * through the index under a non-C collation, so a large book pays a scan of
 * the whole table per bill. Here the greatest code of a day is read once,
 * through a range on the index, and later bills of that day take the next
 * number after the last one stored. The unique key stays the judge: the
 * header goes in with "ON CONFLICT DO NOTHING", and a code that another
 * client stored meanwhile makes that bill go through
 * BillCodes::insertWithNewCode, which draws again; the run goes on from the
 * code it stored.
 */
class BulkCodes
{
public:
    BulkCodes(const Database &db, StatementCache &statements, QString table, QString prefix);

    /**
     * Inside the caller's open transaction: writes the header under the next
     * code of `day` (today when invalid) and returns the code stored.
     * `tryInsert(code)` writes it unless the code is taken (false then);
     * `insert(code)` writes it or throws, for BillCodes::insertWithNewCode.
     */
    QString insert(const QDate &day, const std::function<bool(const QString &code)> &tryInsert,
                   const std::function<void(const QString &code)> &insert);

private:
    /** The greatest sequence number stored for the day; 0 for none, -1 when it cannot be read as a number. */
    int greatestSequence(const QString &stem);

    const Database &m_db;
    StatementCache &m_sql;
    QString m_table;
    QString m_prefix;
    QHash<QDate, int> m_last;
};

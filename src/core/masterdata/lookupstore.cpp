/*
 * Maps each LookupKind to its table and column through a fixed catalogue and runs the list
 * operations on that column. Table and column names are spliced into the SQL text from the
 * catalogue, while the names users enter are always bound as parameters. Each write runs inside
 * Database::transact, and rename calls contains and add from within its own transaction. Names are
 * trimmed before they are compared or written.
 */
#include "lookupstore.h"

#include "app/error.h"
#include "data/database.h"
#include "storesupport.h"

#include <QList>
#include <QSqlQuery>
#include <algorithm>

using namespace StoreSupport;

namespace {

// Entries are in enum order: the entry at index k belongs to kind k + 1, which info() relies on.
const QList<LookupInfo> &catalogue()
{
    static const QList<LookupInfo> list{
        {LookupKind::SpColor, QStringLiteral("ZlSpColor"), QStringLiteral("SpColor"), QStringLiteral("商品颜色管理"),
         QStringLiteral("新增商品颜色"), QStringLiteral("输入新的商品颜色")},
        {LookupKind::SpPinPai, QStringLiteral("ZlSpPinPai"), QStringLiteral("SpPinPai"), QStringLiteral("商品品牌管理"),
         QStringLiteral("新增商品品牌"), QStringLiteral("输入新的商品品牌")},
        {LookupKind::SpKg, QStringLiteral("ZlKg"), QStringLiteral("SpKg"), QStringLiteral("商品规格管理"),
         QStringLiteral("新增商品规格"), QStringLiteral("输入新的商品规格")},
        {LookupKind::InOutType, QStringLiteral("ZlInOutType"), QStringLiteral("ClassName"),
         QStringLiteral("出入库类型管理"), QStringLiteral("新增出入库类型"), QStringLiteral("输入新的出入库类型")},
        {LookupKind::DW, QStringLiteral("ZlDW"), QStringLiteral("DWName"), QStringLiteral("计量单位管理"),
         QStringLiteral("计量单位"), QStringLiteral("输入新的计量单位")},
        {LookupKind::MoneyType, QStringLiteral("ZLMoneyType"), QStringLiteral("MoneyType"), QStringLiteral("结算方式管理"),
         QStringLiteral("结算方式"), QStringLiteral("输入新的结算方式")},
        {LookupKind::ShType, QStringLiteral("ZlShType"), QStringLiteral("ShType"), QStringLiteral("提货方式管理"),
         QStringLiteral("提货方式"), QStringLiteral("输入新的提货方式")},
    };
    return list;
}

} // namespace

LookupStore::LookupStore(const Database &db, LookupKind kind)
    : m_db(db), m_kind(kind)
{
}

const LookupInfo &LookupStore::info(LookupKind kind)
{
    // SpColor (1) reads index 0 and ShType (7) index 6.
    return catalogue().at(int(kind) - 1);
}

std::optional<LookupKind> LookupStore::kindFromNumber(int number)
{
    // The catalogue holds 7 entries, so only 1 to 7 convert.
    if (number < 1 || number > catalogue().size())
        return std::nullopt;
    return LookupKind(number);
}

QStringList LookupStore::names() const
{
    const LookupInfo &i = info();
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM %2").arg(i.column, i.table));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    // Sorted here so both engines list in the same order, whatever their collation.
    std::sort(out.begin(), out.end());
    return out;
}

bool LookupStore::contains(const QString &name) const
{
    const LookupInfo &i = info();
    // The name is trimmed, so " Red " finds a stored "Red".
    return exists(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2=:n").arg(i.table, i.column),
                  {{QStringLiteral("n"), name.trimmed()}});
}

bool LookupStore::add(const QString &name) const
{
    return m_db.transact([&](const Transaction &) {
        const LookupInfo &i = info();
        const QString n = name.trimmed();
        // A blank name returns false before anything is checked or written.
        if (n.isEmpty())
            return false;
        // requireFits checks the trimmed name against the column before the insert is tried.
        requireFits(i.table, i.column, n, QStringLiteral("名称"));
        // ON CONFLICT keeps a second client adding the same name at the same moment from failing.
        return m_db.write(QStringLiteral("INSERT INTO %1 (%2) VALUES (:n) ON CONFLICT (%2) DO NOTHING").arg(i.table, i.column),
                          {{QStringLiteral("n"), n}}) > 0;
    });
}

bool LookupStore::rename(const QString &oldName, const QString &newName) const
{
    return m_db.transact([&](const Transaction &) {
        const LookupInfo &i = info();
        const QString from = oldName.trimmed();
        const QString to = newName.trimmed();
        // Compared after trimming: renaming "Red" to " Red " changes nothing and returns false.
        if (to.isEmpty() || to == from)
            return false;
        // When the old name is gone, the new one is added; if it is already listed, add returns
        // false rather than throwing Duplicate.
        if (!contains(from))
            return add(to);
        // Covers the common case up front; the catch below turns a duplicate that appears between
        // this test and the update into the same message.
        if (contains(to))
            throw SalesError(LookupMessages::Duplicate.arg(to));
        requireFits(i.table, i.column, to, QStringLiteral("名称"));
        try {
            return m_db.write(QStringLiteral("UPDATE %1 SET %2=:to WHERE %2=:from").arg(i.table, i.column),
                              {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}}) > 0;
        } catch (const DbError &e) {
            rethrowDuplicate(m_db, e, LookupMessages::Duplicate.arg(to));
        }
    });
}

bool LookupStore::remove(const QString &name) const
{
    return m_db.transact([&](const Transaction &) {
        const LookupInfo &i = info();
        // Returns false when no row had the name.
        return m_db.write(QStringLiteral("DELETE FROM %1 WHERE %2=:n").arg(i.table, i.column),
                          {{QStringLiteral("n"), name.trimmed()}}) > 0;
    });
}

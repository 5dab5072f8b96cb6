/*
 * Reads and edits the product class tree in ZlSpClass, where each row points to its parent through
 * ParentID. Id 0 stands for the root: it is accepted as a parent without a row, left out of
 * subtreeIds, and cannot be renamed, deleted or given a sibling. Each write runs in
 * Database::transact, and addSibling calls addChild with the parent it loads. The tests that must
 * hold when other clients write at the same time sit in the SQL statements themselves, while the
 * queries that follow a refusal only choose the message. displayText and idFromText turn an id and
 * name into a text such as "12)Drinks" and back.
 */
#include "productclassstore.h"

#include "app/error.h"
#include "data/database.h"
#include "storesupport.h"

#include <QSqlQuery>

using namespace StoreSupport;

QList<ZlSpClass> ProductClassStore::all() const
{
    // Rows come flat in MainID order; callers build the tree from ParentID.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT MainID, ParentID, ClsName FROM ZlSpClass ORDER BY MainID"));
    QList<ZlSpClass> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return out;
}

std::optional<ZlSpClass> ProductClassStore::load(int id) const
{
    QSqlQuery q = m_db.run(QStringLiteral("SELECT MainID, ParentID, ClsName FROM ZlSpClass WHERE MainID=:id"),
                           {{QStringLiteral("id"), id}});
    // An unknown id gives nullopt.
    if (!q.next())
        return std::nullopt;
    return ZlSpClass{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()};
}

QList<int> ProductClassStore::subtreeIds(int id) const
{
    // The seed row is the id itself, whether or not it exists, and UNION drops rows already found,
    // so a ParentID cycle cannot repeat forever. Example: class 3 with children 5 and 7, and 9
    // under 7, gives [3, 5, 7, 9]; id 0 gives every class.
    QSqlQuery q = m_db.run(QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT CAST(:id AS INTEGER) "
                                          "UNION SELECT c.MainID FROM ZlSpClass c JOIN sub ON c.ParentID = sub.id) "
                                          "SELECT id FROM sub WHERE id <> 0 ORDER BY id"),
                           {{QStringLiteral("id"), id}});
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

int ProductClassStore::addChild(int parentId, const QString &name, const QString &operMan) const
{
    return m_db.transact([&](const Transaction &) {
        const QString n = name.trimmed();
        // A blank name returns 0 and writes nothing; 0 cannot be a new id since it is the root.
        if (n.isEmpty())
            return 0;
        requireFits(QStringLiteral("ZlSpClass"), QStringLiteral("ClsName"), n, QStringLiteral("分类名称"));
        // The same stamp fills InputDate and LastModDate, so a new class shows equal times.
        const QVariant stamp = now(m_db);
        // The parent test and the insert are one statement, so a parent deleted meanwhile cannot gain a child.
        QSqlQuery q = m_db.run(QStringLiteral("INSERT INTO ZlSpClass (ParentID, ClsName, OperMan, InputDate, LastModDate) "
                                              "SELECT CAST(:parent AS INTEGER), :name, :oper, :input, :mod "
                                              "WHERE CAST(:parent2 AS INTEGER) = 0 "
                                              "OR EXISTS (SELECT 1 FROM ZlSpClass WHERE MainID = :parent3) "
                                              "RETURNING MainID"),
                               {{QStringLiteral("parent"), parentId},
                                {QStringLiteral("parent2"), parentId},
                                {QStringLiteral("parent3"), parentId},
                                {QStringLiteral("name"), n},
                                {QStringLiteral("oper"), operMan.trimmed()},
                                {QStringLiteral("input"), stamp},
                                {QStringLiteral("mod"), stamp}});
        // No returned row means the WHERE failed: the parent is neither 0 nor an existing class.
        if (!q.next())
            throw SalesError(ProductClassMessages::NotFound);
        return q.value(0).toInt();
    });
}

int ProductClassStore::addSibling(int classId, const QString &name, const QString &operMan) const
{
    return m_db.transact([&](const Transaction &) {
        if (classId == 0)
            throw SalesError(ProductClassMessages::SiblingOfRoot);
        const std::optional<ZlSpClass> c = load(classId);
        if (!c)
            throw SalesError(ProductClassMessages::NotFound);
        // The new class takes the same ParentID; for a top-level class that is 0, which addChild
        // accepts without a lookup.
        return addChild(c->ParentID, name, operMan);
    });
}

bool ProductClassStore::rename(int id, const QString &name, const QString &operMan) const
{
    return m_db.transact([&](const Transaction &) {
        if (id == 0)
            throw SalesError(ProductClassMessages::RenameRoot);
        const std::optional<ZlSpClass> c = load(id);
        if (!c)
            throw SalesError(ProductClassMessages::NotFound);
        const QString n = name.trimmed();
        // A blank name or one equal to the current name after trimming returns false, leaving
        // LastModDate untouched.
        if (n.isEmpty() || n == c->ClsName.trimmed())
            return false;
        requireFits(QStringLiteral("ZlSpClass"), QStringLiteral("ClsName"), n, QStringLiteral("分类名称"));
        m_db.run(QStringLiteral("UPDATE ZlSpClass SET ClsName=:n, OperMan=:oper, LastModDate=:mod WHERE MainID=:id"),
                 {{QStringLiteral("n"), n},
                  {QStringLiteral("oper"), operMan.trimmed()},
                  {QStringLiteral("mod"), now(m_db)},
                  {QStringLiteral("id"), id}});
        return true;
    });
}

void ProductClassStore::remove(int id) const
{
    m_db.transact([&](const Transaction &) {
        if (id == 0)
            throw SalesError(ProductClassMessages::DeleteRoot);
        // Guarded in the statement itself; the checks below only pick the message.
        const int n = m_db.write(QStringLiteral("DELETE FROM ZlSpClass WHERE MainID=:id "
                                                "AND NOT EXISTS (SELECT 1 FROM ZlSpClass c WHERE c.ParentID = ZlSpClass.MainID) "
                                                "AND NOT EXISTS (SELECT 1 FROM ZlSpInfo p WHERE p.SpClass = ZlSpClass.MainID)"),
                                 {{QStringLiteral("id"), id}});
        if (n > 0)
            return;
        // Nothing was deleted, so each cause is tested in turn: children first, then products,
        // otherwise the id does not exist.
        const QVariantMap p{{QStringLiteral("id"), id}};
        if (exists(m_db, QStringLiteral("SELECT 1 FROM ZlSpClass WHERE ParentID=:id"), p))
            throw SalesError(ProductClassMessages::HasChildren);
        if (exists(m_db, QStringLiteral("SELECT 1 FROM ZlSpInfo WHERE SpClass=:id"), p))
            throw SalesError(ProductClassMessages::HasProducts);
        throw SalesError(ProductClassMessages::NotFound);
    });
}

QString ProductClassStore::displayText(int id, const QString &name)
{
    // For example, 12 and "Drinks" give "12)Drinks".
    return QString::number(id) + u')' + name;
}

int ProductClassStore::idFromText(const QString &text)
{
    const int pos = text.indexOf(u')');
    // No ')' (pos -1) or a ')' in first place gives 0, which is also the root id.
    if (pos <= 0)
        return 0;
    bool ok = false;
    // The digits before ')' are trimmed, so " 12 )Drinks" gives 12, while "ab)x" does not parse
    // and gives 0.
    const int id = text.left(pos).trimmed().toInt(&ok);
    return ok ? id : 0;
}

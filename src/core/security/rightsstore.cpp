/*
 * Reads an operator's rows from ZlUserModule through bound queries and turns each row into a
 * ModuleRight.
 */
#include "rightsstore.h"

#include "data/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kColumns = QStringLiteral("MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop");

// Relies on the select order in kColumns: value(0) to value(5) map to MainKey through CanPop, and
// the two names are trimmed.
QList<ModuleRight> readRights(QSqlQuery &q)
{
    QList<ModuleRight> rights;
    while (q.next())
        rights.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed(),
                       q.value(3).toString().trimmed(), q.value(4).toInt(), q.value(5).toInt()});
    return rights;
}

}

QList<ModuleRight> RightsStore::menuRights(const QString &userCode) const
{
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM ZlUserModule WHERE UserCode=:sCode AND IfForm=:bForm "
                                          "ORDER BY MainKey")
                               .arg(kColumns),
                           {{QStringLiteral("sCode"), userCode.trimmed()}, {QStringLiteral("bForm"), 1}});
    return readRights(q);
}

QList<ModuleRight> RightsStore::childRights(const QString &userCode, const QString &parentName) const
{
    // The inner select finds the keys of this operator's own rows with that name, in any letter
    // case, so children are matched only to the operator's own parent rows. The same trimmed code
    // is bound twice, once for each named placeholder.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM ZlUserModule WHERE UserCode=:sCode AND UpKey IN "
                                          "(SELECT MainKey FROM ZlUserModule WHERE UserCode=:sParentCode "
                                          "AND LOWER(ModuleEnName)=LOWER(:sParent)) ORDER BY MainKey")
                               .arg(kColumns),
                           {{QStringLiteral("sCode"), userCode.trimmed()},
                            {QStringLiteral("sParentCode"), userCode.trimmed()},
                            {QStringLiteral("sParent"), parentName.trimmed()}});
    return readRights(q);
}

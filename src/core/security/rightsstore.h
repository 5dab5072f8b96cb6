#pragma once

#include <QList>
#include <QString>

class Database;

/** One row of an operator's rights (`ZlUserModule`). */
struct ModuleRight
{
    int MainKey = 0;
    int UpKey = 0;
    QString ModuleEnName;
    QString ModuleChName;
    int IfForm = 0;
    int CanPop = 0;   ///< 1 granted; anything else (NULL reads as 0) is not
};

/**
 * Reads an operator's rights. Codes and names are bound, never pasted into the
 * statement, so a code with a quote in it is just another code. Rows come in
 * `MainKey` order, so "the last matching row" means the same on every engine.
 */
class RightsStore
{
public:
    explicit RightsStore(const Database &db) : m_db(db) {}

    /** The operator's main-menu rights (`IfForm` 1). */
    QList<ModuleRight> menuRights(const QString &userCode) const;
    /**
     * The operator's rights whose parent is the operator's right named
     * `parentName` (compared without regard to case).
     */
    QList<ModuleRight> childRights(const QString &userCode, const QString &parentName) const;

private:
    const Database &m_db;
};

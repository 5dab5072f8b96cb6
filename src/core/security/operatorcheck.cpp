/*
 * Checks the operator tables for broken rules in three groups of queries. Each group runs inside
 * guarded, so a SalesError becomes one line in the result and the following groups still run. The
 * first group walks every operator for the admin row and for hashes. The second groups codes by
 * lower case. The third joins the rights rows against the function catalogue and the operator
 * table. Lines a group added before it failed stay in the list next to its error line.
 */
#include "operatorcheck.h"

#include "app/error.h"
#include "data/database.h"
#include "operatorstore.h"
#include "passwordhash.h"

#include <QSqlQuery>
#include <QVariant>

#include <functional>

QStringList checkOperators(const Database &db)
{
    QStringList problems;
    // Only SalesError is caught; any other exception reaches the caller.
    const auto guarded = [&](const QString &what, const std::function<void()> &check) {
        try {
            check();
        } catch (const SalesError &e) {
            problems << QStringLiteral("检查%1时出错：%2").arg(what, e.message());
        }
    };
    guarded(QStringLiteral("操作员"), [&] {
        QSqlQuery q = db.run(QStringLiteral("SELECT UserCode, UseState, UserPassWord, UserDaan FROM ZlUserInfo ORDER BY UserCode"));
        bool admin = false;
        while (q.next()) {
            const QString code = q.value(0).toString().trimmed();
            // An exact match after trimming, so a row coded in another letter case does not count
            // as the built-in one here.
            if (code == OperatorStore::AdminCode) {
                admin = true;
                // toInt reads a NULL state as 0, so a NULL state is also reported as disabled.
                if (q.value(1).toInt() != 1)
                    problems << QStringLiteral("操作员 admin 被停用。");
            }
            // Trimmed before isHash, as check() trims the stored value before verifying it.
            if (!PasswordHash::isHash(q.value(2).toString().trimmed()))
                problems << QStringLiteral("操作员 %1 的密码不是加盐散列。").arg(code);
            const QString answer = q.value(3).toString().trimmed();
            // A blank answer is allowed: hashAnswer stores blank for a blank answer, and that
            // means no recovery.
            if (!answer.isEmpty() && !PasswordHash::isHash(answer))
                problems << QStringLiteral("操作员 %1 的提示答案不是加盐散列。").arg(code);
        }
        if (!admin)
            problems << QStringLiteral("缺少内置的管理员 admin。");
    });
    guarded(QStringLiteral("操作员编码"), [&] {
        // Grouping by lower case reports "abc" and "ABC" as one line with count 2, naming the
        // lower-case form.
        QSqlQuery q = db.run(QStringLiteral("SELECT LOWER(UserCode), COUNT(*) FROM ZlUserInfo GROUP BY LOWER(UserCode) "
                                            "HAVING COUNT(*) > 1"));
        while (q.next())
            problems << QStringLiteral("操作员编码 %1 仅大小写不同，重复 %2 次。").arg(q.value(0).toString()).arg(q.value(1).toInt());
    });
    guarded(QStringLiteral("操作员权限"), [&] {
        // A rights row is reported when the LEFT JOIN finds no catalogue entry for its MainKey, or
        // when its UpKey differs from the catalogue's.
        QSqlQuery q = db.run(QStringLiteral(
            "SELECT m.UserCode, m.MainKey FROM ZlUserModule m LEFT JOIN ZlFunModule f ON f.MainKey = m.MainKey "
            "WHERE f.MainKey IS NULL OR f.UpKey <> m.UpKey ORDER BY m.UserCode, m.MainKey"));
        while (q.next())
            problems << QStringLiteral("操作员 %1 的权限 %2 与功能目录不符。").arg(q.value(0).toString().trimmed()).arg(q.value(1).toInt());
        // Rights rows whose code has no operator. DISTINCT gives one line per missing code.
        QSqlQuery orphans = db.run(QStringLiteral(
            "SELECT DISTINCT m.UserCode FROM ZlUserModule m LEFT JOIN ZlUserInfo u ON u.UserCode = m.UserCode "
            "WHERE u.UserCode IS NULL"));
        while (orphans.next())
            problems << QStringLiteral("权限行属于不存在的操作员 %1。").arg(orphans.value(0).toString().trimmed());
    });
    return problems;
}

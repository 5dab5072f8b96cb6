/*
 * Reads ZlUserInfo for the login dialog and checks a login attempt against the stored state and
 * password hash. Each method trims its input before binding it and trims the text read back, so
 * padded columns and typed blanks compare equal. check() runs its tests in the order of the
 * Outcome enumerators and stops at the first failure. message() maps each outcome to the dialog's
 * text.
 */
#include "loginstore.h"

#include "data/database.h"
#include "passwordhash.h"

#include <QSqlQuery>
#include <QVariant>

QStringList LoginStore::userNames() const
{
    // Ordered by code, the same order findByName uses to break ties.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT UserName FROM ZlUserInfo ORDER BY UserCode"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

std::optional<LoginUser> LoginStore::findByCode(const QString &code) const
{
    // The trimmed code is bound; no row gives nullopt.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo WHERE UserCode=:sCode"),
                           {{QStringLiteral("sCode"), code.trimmed()}});
    if (!q.next())
        return std::nullopt;
    return LoginUser{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

std::optional<LoginUser> LoginStore::findByName(const QString &name) const
{
    // Two users may share a name: the lowest code wins, the same one every time.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT UserCode, UserName FROM ZlUserInfo WHERE UserName=:sName "
                                          "ORDER BY UserCode LIMIT 1"),
                           {{QStringLiteral("sName"), name.trimmed()}});
    if (!q.next())
        return std::nullopt;
    return LoginUser{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

LoginStore::Outcome LoginStore::check(const QString &code, const QString &name, const QString &password) const
{
    // A blank code or name is refused before any query, code first.
    if (code.trimmed().isEmpty())
        return Outcome::EmptyCode;
    if (name.trimmed().isEmpty())
        return Outcome::EmptyName;

    QSqlQuery q = m_db.run(QStringLiteral("SELECT UseState, UserPassWord FROM ZlUserInfo WHERE UserCode=:sCode LIMIT 1"),
                           {{QStringLiteral("sCode"), code.trimmed()}});
    if (!q.next())
        return Outcome::UnknownCode;
    const QVariant state = q.value(0);
    const QVariant stored = q.value(1);
    // A state of 0 gives Disabled. A NULL state is not reported as disabled, but the next test
    // still stops it.
    if (!state.isNull() && state.toInt() == 0)
        return Outcome::Disabled;
    // Any state other than 1 (including NULL) is not "in use".
    if (state.isNull() || state.toInt() != 1 || stored.isNull())
        return Outcome::WrongPassword;
    // Reached only with state 1 and a stored value. Both sides are trimmed, matching what
    // hashPassword stored.
    return PasswordHash::verify(password.trimmed(), stored.toString().trimmed()) ? Outcome::Ok : Outcome::WrongPassword;
}

QString LoginStore::hashPassword(const QString &typed)
{
    // Hashing the trimmed text lets check(), which trims the typed password, verify against the
    // same text.
    return PasswordHash::hash(typed.trimmed());
}

QString LoginStore::message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok:
        return {};
    case Outcome::EmptyCode:
        return QStringLiteral("请键入用户编码。");
    case Outcome::EmptyName:
        return QStringLiteral("用户名称不能为空。");
    case Outcome::UnknownCode:
        return QStringLiteral("此用户编码不存在。");
    case Outcome::Disabled:
        return QStringLiteral("该用户已经被停用，请您联系管理员开通用户。");
    case Outcome::WrongPassword:
        return QStringLiteral("登陆失败，验证用户和密码错误，请重新输入您的密码。");
    }
    return {};
}

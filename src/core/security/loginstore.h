#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Database;

/** An operator as the login offers it: code and name, both trimmed. */
struct LoginUser
{
    QString UserCode;
    QString UserName;
};

/**
 * The login's reads of `ZlUserInfo`, and the form an operator password is
 * stored in. Codes are matched exactly; the password is checked against the
 * stored salted hash. Blanks around a password never count, like those around
 * any text typed into the program: they are trimmed before a password is
 * hashed and before one is checked. Case and blanks inside count.
 */
class LoginStore
{
public:
    /** Why a login attempt failed, in the order the checks run. */
    enum class Outcome { Ok, EmptyCode, EmptyName, UnknownCode, Disabled, WrongPassword };

    explicit LoginStore(const Database &db) : m_db(db) {}

    /** Every operator's name, disabled ones included, for the name list. */
    QStringList userNames() const;
    /** The operator with this code (trimmed), if any. */
    std::optional<LoginUser> findByCode(const QString &code) const;
    /** The first operator with this name (trimmed), if any. */
    std::optional<LoginUser> findByName(const QString &name) const;

    /**
     * Runs the login checks. `code`, `name` and `password` are trimmed. Only a
     * user in use (`UseState` 1) whose stored hash verifies logs in; a missing
     * (NULL) or non-hash password never does. Throws SalesError on a database
     * failure.
     */
    Outcome check(const QString &code, const QString &name, const QString &password) const;

    /** What `UserPassWord` holds for a password given as `typed`: every place that sets one stores this. */
    static QString hashPassword(const QString &typed);

    /** The text the login dialog shows for a failed outcome (empty for Ok). */
    static QString message(Outcome outcome);

private:
    const Database &m_db;
};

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
 * The login's reads of `ZlUserInfo`. Codes are matched exactly; the password is
 * checked against the stored salted hash, so case and every blank count.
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
     * Runs the login checks. `code` and `name` are trimmed; `password` is compared
     * exactly as typed. Only a user in use (`UseState` 1) whose stored hash
     * verifies logs in; a missing (NULL) or non-hash password never does.
     * Throws SalesError on a database failure.
     */
    Outcome check(const QString &code, const QString &name, const QString &password) const;

    /** The text the login dialog shows for a failed outcome (empty for Ok). */
    static QString message(Outcome outcome);

private:
    const Database &m_db;
};

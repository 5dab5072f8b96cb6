#pragma once

#include <QString>

class AttemptGuard;
class Database;
struct AppContext;

/**
 * An operator's own credentials: the password change, the reminder question
 * change and the recovery of a forgotten password. Each returns an Outcome and
 * changes nothing unless it is Ok; the message for it comes from message().
 * Database failures throw SalesError with the driver's text.
 *
 * Passwords and answers are stored only as salted hashes; answers are compared
 * trimmed and without regard to letter case, questions as stored. Recovery
 * never shows a password: a right answer lets the operator set a new one.
 * Wrong answers (and wrong passwords in the question change) are counted per
 * code in an AttemptGuard, which makes further attempts wait.
 */
class CredentialStore
{
public:
    enum class Outcome {
        Ok,
        NoUser,             ///< no operator in the context
        WrongOldPassword,
        NewPasswordsDiffer,
        PasswordTooLong,    ///< longer than the login's password box takes
        WrongCredentials,   ///< question change: password, question or answer wrong
        BlankCode,
        BlankQuestion,
        BlankAnswer,
        RecoveryFailed,     ///< recovery: no such operator, or question or answer wrong
        MustWait,           ///< too many wrong answers: see AttemptGuard::secondsToWait
    };

    explicit CredentialStore(const Database &db) : m_db(db) {}

    /**
     * Changes the logged-in operator's password. The old password must be
     * the one the context holds (typed at login, or set by the last change);
     * on success the context holds the new one, so the screen lock and the
     * next change expect it.
     */
    Outcome changeOwnPassword(AppContext &ctx, const QString &oldPassword, const QString &newPassword,
                              const QString &newAgain) const;

    /**
     * Changes the reminder question and answer of `code` once its password,
     * stored question and answer are right. Blank new values are stored as
     * blank (no recovery then).
     */
    Outcome changeQuestion(AttemptGuard &guard, const QString &code, const QString &password,
                           const QString &oldQuestion, const QString &oldAnswer, const QString &newQuestion,
                           const QString &newAnswer) const;

    /** Checks code, question and answer (each blank refused first) without changing anything. */
    Outcome verifyRecovery(AttemptGuard &guard, const QString &code, const QString &question,
                           const QString &answer) const;
    /**
     * Recovery: with the right code, question and answer, the operator's
     * password becomes `newPassword` (typed twice).
     */
    Outcome recover(AttemptGuard &guard, const QString &code, const QString &question, const QString &answer,
                    const QString &newPassword, const QString &newAgain) const;

    static QString message(Outcome outcome);

private:
    Outcome checkAnswer(AttemptGuard &guard, const QString &code, const QString &question, const QString &answer,
                        const QString *password) const;

    const Database &m_db;
};

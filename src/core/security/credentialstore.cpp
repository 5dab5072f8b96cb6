/*
 * Carries out an operator's own credential changes and the recovery of a forgotten password, all
 * over ZlUserInfo. changeQuestion, verifyRecovery and recover first refuse blank or mismatched
 * input locally, and only then call checkAnswer. checkAnswer consults the AttemptGuard, reads the
 * stored question, answer hash and password hash, and records the failure or success in the guard.
 * An UPDATE runs only after checkAnswer returns Ok. changeOwnPassword instead compares with the
 * password held in the AppContext and never touches a guard.
 */
#include "credentialstore.h"

#include "app/appcontext.h"
#include "attemptguard.h"
#include "data/database.h"
#include "loginstore.h"
#include "operatorstore.h"
#include "passwordhash.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The login's password box takes at most this many characters: a longer one could never be typed again.
bool fitsLogin(const QString &password)
{
    // Blanks around the password do not count toward the width, since hashPassword also hashes the
    // trimmed text.
    return password.trimmed().size() <= OperatorStore::PasswordWidth;
}

}

CredentialStore::Outcome CredentialStore::changeOwnPassword(AppContext &ctx, const QString &oldPassword,
                                                           const QString &newPassword, const QString &newAgain) const
{
    // The code comes from the logged-in context. An empty one is reported as NoUser before
    // anything is compared.
    const QString code = ctx.UserCode.trimmed();
    if (code.isEmpty())
        return Outcome::NoUser;
    // Compared with the plain text kept in the context, not with the stored hash, so no database
    // read is needed and no attempt is counted.
    if (oldPassword.trimmed() != ctx.UserPassWord.trimmed())
        return Outcome::WrongOldPassword;
    if (newPassword.trimmed() != newAgain.trimmed())
        return Outcome::NewPasswordsDiffer;
    // The width is checked only once both entries agree, so mismatched entries report
    // NewPasswordsDiffer first.
    if (!fitsLogin(newPassword))
        return Outcome::PasswordTooLong;
    // Any result other than 1 is reported as NoUser, for example when the row no longer exists. In
    // that case the context keeps the old password.
    if (m_db.write(QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:sPwd WHERE UserCode=:sCode"),
                   {{QStringLiteral("sPwd"), LoginStore::hashPassword(newPassword)}, {QStringLiteral("sCode"), code}})
        != 1)
        return Outcome::NoUser;
    // The context is updated only after the row changed, so the context and the stored hash stay
    // in step.
    ctx.UserPassWord = newPassword.trimmed();
    return Outcome::Ok;
}

CredentialStore::Outcome CredentialStore::checkAnswer(AttemptGuard &guard, const QString &code,
                                                     const QString &question, const QString &answer,
                                                     const QString *password) const
{
    // A waiting code is refused before the database is read and without calling failed(). Attempts
    // made during the wait therefore neither lengthen it nor reveal whether the answer is right.
    if (guard.secondsToWait(code) > 0)
        return Outcome::MustWait;
    QSqlQuery q = m_db.run(QStringLiteral("SELECT UserWenTi, UserDaan, UserPassWord FROM ZlUserInfo WHERE UserCode=:sCode"),
                           {{QStringLiteral("sCode"), code.trimmed()}});
    // An unknown code leaves this false, so it is counted under that code just like a wrong
    // answer. The outcome does not tell the two cases apart.
    bool right = false;
    if (q.next()) {
        // The question is compared trimmed and case-sensitive. answerMatches trims and case-folds
        // the typed answer before verifying it against the stored hash.
        right = q.value(0).toString().trimmed() == question.trimmed()
                && OperatorStore::answerMatches(answer, q.value(1).toString());
        // Only the question change passes a password. It is verified against the stored hash only
        // when the question and answer already matched.
        if (right && password)
            right = PasswordHash::verify(password->trimmed(), q.value(2).toString().trimmed());
    }
    if (!right) {
        guard.failed(code);
        // The presence of a password decides the text: WrongCredentials for the question change,
        // RecoveryFailed for recovery.
        return password ? Outcome::WrongCredentials : Outcome::RecoveryFailed;
    }
    guard.succeeded(code);
    return Outcome::Ok;
}

CredentialStore::Outcome CredentialStore::changeQuestion(AttemptGuard &guard, const QString &code,
                                                        const QString &password, const QString &oldQuestion,
                                                        const QString &oldAnswer, const QString &newQuestion,
                                                        const QString &newAnswer) const
{
    // Refused before checkAnswer, so an empty code never reaches the guard or the database.
    if (code.trimmed().isEmpty())
        return Outcome::NoUser;
    const Outcome checked = checkAnswer(guard, code, oldQuestion, oldAnswer, &password);
    if (checked != Outcome::Ok)
        return checked;
    // The new question is trimmed and cut to QuestionWidth. The new answer is cut to AnswerWidth
    // before hashAnswer trims and folds it. A blank answer stores an empty value, which
    // answerMatches never accepts, so recovery ends.
    m_db.write(QStringLiteral("UPDATE ZlUserInfo SET UserWenTi=:sWenTi, UserDaan=:sDaan WHERE UserCode=:sCode"),
               {{QStringLiteral("sWenTi"), newQuestion.trimmed().left(OperatorStore::QuestionWidth)},
                {QStringLiteral("sDaan"), OperatorStore::hashAnswer(newAnswer.left(OperatorStore::AnswerWidth))},
                {QStringLiteral("sCode"), code.trimmed()}});
    return Outcome::Ok;
}

CredentialStore::Outcome CredentialStore::verifyRecovery(AttemptGuard &guard, const QString &code,
                                                        const QString &question, const QString &answer) const
{
    // The three blank checks run before checkAnswer, so a blank field never counts as a wrong
    // answer.
    if (code.trimmed().isEmpty())
        return Outcome::BlankCode;
    if (question.trimmed().isEmpty())
        return Outcome::BlankQuestion;
    if (answer.trimmed().isEmpty())
        return Outcome::BlankAnswer;
    // A null password selects the recovery path: only the question and answer are checked, and a
    // failure returns RecoveryFailed.
    return checkAnswer(guard, code, question, answer, nullptr);
}

CredentialStore::Outcome CredentialStore::recover(AttemptGuard &guard, const QString &code, const QString &question,
                                                 const QString &answer, const QString &newPassword,
                                                 const QString &newAgain) const
{
    if (code.trimmed().isEmpty())
        return Outcome::BlankCode;
    if (question.trimmed().isEmpty())
        return Outcome::BlankQuestion;
    if (answer.trimmed().isEmpty())
        return Outcome::BlankAnswer;
    // The new password's match and width are checked before checkAnswer, so a typing mistake in it
    // costs no counted attempt.
    if (newPassword.trimmed() != newAgain.trimmed())
        return Outcome::NewPasswordsDiffer;
    if (!fitsLogin(newPassword))
        return Outcome::PasswordTooLong;
    const Outcome checked = checkAnswer(guard, code, question, answer, nullptr);
    if (checked != Outcome::Ok)
        return checked;
    m_db.write(QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:sPwd WHERE UserCode=:sCode"),
               {{QStringLiteral("sPwd"), LoginStore::hashPassword(newPassword)},
                {QStringLiteral("sCode"), code.trimmed()}});
    return Outcome::Ok;
}

QString CredentialStore::message(Outcome outcome)
{
    // MustWait has no text here because its text depends on the seconds to wait, which
    // AttemptGuard::waitMessage takes.
    switch (outcome) {
    case Outcome::Ok:
        return {};
    case Outcome::NoUser:
        return QStringLiteral("当前用户不能为空。");
    case Outcome::WrongOldPassword:
        return QStringLiteral("旧密码不正确。");
    case Outcome::NewPasswordsDiffer:
        return QStringLiteral("两次输入的新密码不一致，请重新输入。");
    case Outcome::PasswordTooLong:
        return QStringLiteral("密码不能超过%1个字符。").arg(OperatorStore::PasswordWidth);
    case Outcome::WrongCredentials:
        return QStringLiteral("密码或密码提示问题错误，请重新输入。");
    case Outcome::BlankCode:
        return QStringLiteral("请输入用户编码。");
    case Outcome::BlankQuestion:
        return QStringLiteral("请输入密码提示问题。");
    case Outcome::BlankAnswer:
        return QStringLiteral("请输入密码提示答案。");
    case Outcome::RecoveryFailed:
        return QStringLiteral("密码找回失败，请正确填入您的信息。");
    case Outcome::MustWait:
        return {};
    }
    // Reached only for a value that is none of the enumerators.
    return {};
}

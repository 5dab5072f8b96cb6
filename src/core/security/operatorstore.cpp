/*
 * Manages operators in ZlUserInfo and their rights in ZlUserModule. edit, remove and saveRights
 * first ask refusal(), which judges by the logged-in code given at construction. add and edit run
 * validate() on the typed input. A refusal or problem is thrown as OperatorRefused carrying the
 * text to show. add and remove change both tables inside one Transaction that commits only at the
 * end. Passwords go through LoginStore::hashPassword and answers through hashAnswer, so login and
 * recovery verify against the same normalised text.
 */
#include "operatorstore.h"

#include "data/database.h"
#include "data/statementcache.h"
#include "loginstore.h"
#include "passwordhash.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

using Field = OperatorProblem::Field;

// Only ASCII letters and digits are accepted. A Unicode test would also let through Chinese
// characters and full-width digits.
bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Returns true for empty text.
bool allOf(const QString &text, bool (*accept)(QChar))
{
    for (QChar c : text)
        if (!accept(c))
            return false;
    return true;
}

// The column order must match the SELECTs in operators() and find(): code, name, state, note. A
// NULL state reads as 0.
OperatorRow readRow(const QSqlQuery &q)
{
    const QVariant state = q.value(2);
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), state.isNull() ? 0 : state.toInt(),
            q.value(3).toString().trimmed()};
}

}

// Built on the first call and returned by reference; the list lives for the rest of the program.
const QStringList &presetQuestions()
{
    static const QStringList questions = {
        QStringLiteral("我最爱的人是谁"),     QStringLiteral("我爸爸的名字是什么"), QStringLiteral("我妈妈的名字是什么"),
        QStringLiteral("我的家乡在那里"),     QStringLiteral("我的生日是多少"),     QStringLiteral("我小学的名字是什么"),
        QStringLiteral("我大学的名字是什么"), QStringLiteral("我配偶的名字是什么"), QStringLiteral("我的小学老师是谁"),
        QStringLiteral("我的中学老师是谁"),
    };
    return questions;
}

OperatorStore::OperatorStore(const Database &db, QString currentOperator)
    : m_db(db)
    , m_current(std::move(currentOperator))
{
}

bool OperatorStore::isAdministrator() const
{
    // An exact comparison, unlike isAdminRow and isCurrent, which ignore letter case.
    return m_current.trimmed() == AdminCode;
}

bool OperatorStore::isAdminRow(const QString &code)
{
    return code.trimmed().compare(AdminCode, Qt::CaseInsensitive) == 0;
}

bool OperatorStore::isCurrent(const QString &code) const
{
    // An empty current operator matches no code, so no row counts as the operator's own.
    return !m_current.trimmed().isEmpty() && code.trimmed().compare(m_current.trimmed(), Qt::CaseInsensitive) == 0;
}

bool OperatorStore::isCodeChar(QChar c)
{
    return isAsciiLetterOrDigit(c);
}

bool OperatorStore::isPasswordChar(QChar c)
{
    // ASCII letters and digits plus the four marks ! . _ and ~.
    return isAsciiLetterOrDigit(c) || c == u'!' || c == u'.' || c == u'_' || c == u'~';
}

// Returns the text to show, or empty when the action is allowed. The order of the tests decides
// which text wins. For example, a non-administrator deleting the admin row gets NotAdminDelete,
// not AdminNoDelete.
QString OperatorStore::refusal(Action action, const QString &selectedCode) const
{
    const bool admin = isAdministrator();
    const bool adminRow = isAdminRow(selectedCode);
    const bool self = isCurrent(selectedCode);
    switch (action) {
    case Action::TickAll:
    case Action::ClearAll:
        // The administrator may use these buttons, and so may an operator on their own row. After
        // that, the admin row is refused to everyone.
        if (!admin && !self)
            return OperatorMessages::NotAdminChange;
        if (adminRow)
            return action == Action::TickAll ? OperatorMessages::AdminHasAll : OperatorMessages::AdminNoClear;
        return {};
    case Action::SaveRights:
        // The admin row is tested first, so even the administrator cannot save its rights.
        if (adminRow)
            return OperatorMessages::AdminNoRights;
        if (!admin && !self)
            return OperatorMessages::NotAdminSave;
        return {};
    case Action::Edit:
        if (!admin && !self)
            return OperatorMessages::NotAdminEdit;
        return {};
    case Action::Delete:
        // Only the administrator may delete, never the admin row and never the operator now logged
        // in.
        if (!admin)
            return OperatorMessages::NotAdminDelete;
        if (adminRow)
            return OperatorMessages::AdminNoDelete;
        if (self)
            return OperatorMessages::InUse;
        return {};
    }
    return {};
}

void OperatorStore::refuse(Action action, const QString &code) const
{
    // Turns a non-empty refusal into an OperatorRefused exception, so callers stop before touching
    // the database.
    const QString why = refusal(action, code);
    if (!why.isEmpty())
        throw OperatorRefused(why);
}

QList<OperatorRow> OperatorStore::operators() const
{
    // Ordered by code; readRow trims each text column.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT UserCode, UserName, UseState, UserNote FROM ZlUserInfo ORDER BY UserCode"));
    QList<OperatorRow> rows;
    while (q.next())
        rows << readRow(q);
    return rows;
}

std::optional<OperatorRow> OperatorStore::find(const QString &code) const
{
    QSqlQuery q = m_db.run(QStringLiteral("SELECT UserCode, UserName, UseState, UserNote FROM ZlUserInfo WHERE UserCode=:sCode"),
                           {{QStringLiteral("sCode"), code.trimmed()}});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

QString OperatorStore::question(const QString &code) const
{
    // Returns the stored question trimmed; the code is trimmed before binding.
    return m_db.scalar(QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE UserCode=:sCode"),
                       {{QStringLiteral("sCode"), code.trimmed()}})
        .toString()
        .trimmed();
}

QString OperatorStore::normalisedAnswer(const QString &answer)
{
    // For example, " Beijing " and "BEIJING" give the same text, both for hashing and for
    // verifying.
    return answer.trimmed().toCaseFolded();
}

QString OperatorStore::hashAnswer(const QString &answer)
{
    const QString a = normalisedAnswer(answer);
    // A blank answer stores an empty value rather than a hash of nothing. Since answerMatches
    // refuses an empty typed answer, recovery is then impossible.
    return a.isEmpty() ? QString() : PasswordHash::hash(a);
}

bool OperatorStore::answerMatches(const QString &answer, const QString &stored)
{
    const QString a = normalisedAnswer(answer);
    // An empty typed answer fails before verify runs.
    return !a.isEmpty() && PasswordHash::verify(a, stored.trimmed());
}

// Returns only the first problem, in the fixed order below, with the field it concerns.
std::optional<OperatorProblem> OperatorStore::validate(const OperatorInput &in, Mode mode) const
{
    const QString code = in.UserCode.trimmed();
    const QString name = in.UserName.trimmed();
    // No engine keeps a NUL character as typed: refused in every field, as the other stores do.
    const std::pair<Field, const QString *> texts[] = {{Field::Code, &in.UserCode},      {Field::Name, &in.UserName},
                                                       {Field::Question, &in.UserWenTi}, {Field::Answer, &in.UserDaan},
                                                       {Field::Password, &in.Password},  {Field::PasswordAgain, &in.PasswordAgain},
                                                       {Field::Note, &in.UserNote}};
    // Tested on the raw text before any trimming, so a NUL in any field is reported first.
    for (const auto &[field, text] : texts)
        if (text->contains(QChar(0)))
            return OperatorProblem{field, OperatorMessages::NulCharacter};
    if (code.isEmpty())
        return OperatorProblem{Field::Code, QStringLiteral("用户编码不能为空。")};
    // Only ASCII passes the character test, so the width counts characters one for one.
    if (!allOf(code, &OperatorStore::isCodeChar) || code.size() > CodeWidth)
        return OperatorProblem{Field::Code, OperatorMessages::IllegalCode};
    if (name.isEmpty())
        return OperatorProblem{Field::Name, QStringLiteral("用户名称不能为空。")};
    if (name.size() > NameWidth)
        return OperatorProblem{Field::Name, QStringLiteral("用户名称不能超过%1个字符。").arg(NameWidth)};
    // Required only when adding. When editing, a blank question or answer keeps the stored one, as
    // edit() shows.
    if (mode == Mode::Add) {
        if (in.UserWenTi.trimmed().isEmpty())
            return OperatorProblem{Field::Question, QStringLiteral("请输入密码提示问题，用于找回密码。")};
        if (in.UserDaan.trimmed().isEmpty())
            return OperatorProblem{Field::Answer, QStringLiteral("请输入密码提示问题的回答，用于找回客码。")};
    }
    if (in.UserWenTi.trimmed().size() > QuestionWidth)
        return OperatorProblem{Field::Question, QStringLiteral("密码提示问题不能超过%1个字符。").arg(QuestionWidth)};
    if (in.UserDaan.trimmed().size() > AnswerWidth)
        return OperatorProblem{Field::Answer, QStringLiteral("问题答案不能超过%1个字符。").arg(AnswerWidth)};
    const QString pwd = in.Password.trimmed();
    const QString pwd2 = in.PasswordAgain.trimmed();
    // allOf accepts empty text, so a blank password gets past these tests. When editing, edit()
    // treats it as "keep the stored one".
    if (!allOf(pwd, &OperatorStore::isPasswordChar) || pwd.size() > PasswordWidth)
        return OperatorProblem{Field::Password, OperatorMessages::IllegalPassword};
    if (!allOf(pwd2, &OperatorStore::isPasswordChar) || pwd2.size() > PasswordWidth)
        return OperatorProblem{Field::PasswordAgain, OperatorMessages::IllegalPassword};
    if (pwd != pwd2)
        return OperatorProblem{Field::PasswordAgain, QStringLiteral("两次输入的用户密码不一致，请重新输入。")};
    // Only 0 or 1 is accepted.
    if (in.UseState != 0 && in.UseState != 1)
        return OperatorProblem{Field::State, QStringLiteral("请选择该用户的状态。")};
    // Applies to editing too: the admin row, in any letter case, cannot be disabled.
    if (in.UseState == 0 && isAdminRow(code))
        return OperatorProblem{Field::State, QStringLiteral("系统内置帐号，不能停用。")};
    if (in.UserNote.trimmed().size() > NoteWidth)
        return OperatorProblem{Field::Note, QStringLiteral("用户描述不能超过%1个字符。").arg(NoteWidth)};
    // On add, a code equal to an existing one ignoring case is refused, for example "Abc" when
    // "abc" exists. The admin code in any case, or the admin name, is refused as well.
    if (mode == Mode::Add) {
        // Codes that differ only in letter case would be one operator to every rule that compares them.
        if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo WHERE LOWER(UserCode)=LOWER(:sCode)"),
                        {{QStringLiteral("sCode"), code}})
                .toInt()
            > 0)
            return OperatorProblem{Field::Code, QStringLiteral("系统已存在相同的用户编码，请重新输入。")};
        if (isAdminRow(code) || name == AdminName)
            return OperatorProblem{Field::Code, QStringLiteral("该用户为系统内置帐户，不能添加，请重新输入。")};
    }
    return std::nullopt;
}

void OperatorStore::add(const OperatorInput &input)
{
    // validate() is the only gate for add; refusal() is not consulted.
    if (const auto problem = validate(input, Mode::Add))
        throw OperatorRefused(problem->message);
    const QString code = input.UserCode.trimmed();
    // The operator row and its rights rows share one Transaction, committed only after both
    // inserts.
    Transaction tx(m_db);
    m_db.run(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, "
                            "UserDaan) VALUES (:sCode, :sName, :sPwd, :sNote, :iState, :sWenTi, :sDaan)"),
             {{QStringLiteral("sCode"), code},
              {QStringLiteral("sName"), input.UserName.trimmed()},
              {QStringLiteral("sPwd"), LoginStore::hashPassword(input.Password)},
              {QStringLiteral("sNote"), input.UserNote.trimmed()},
              {QStringLiteral("iState"), input.UseState},
              {QStringLiteral("sWenTi"), input.UserWenTi.trimmed()},
              {QStringLiteral("sDaan"), hashAnswer(input.UserDaan)}});
    // A new operator starts without any right.
    m_db.run(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
                            "CanPop) SELECT :sUserCode, MainKey, UpKey, TRIM(ModuleEnName), TRIM(ModuleChName), IfForm, 0 "
                            "FROM ZlFunModule"),
             {{QStringLiteral("sUserCode"), code}});
    tx.commit();
}

void OperatorStore::edit(const OperatorInput &input)
{
    const QString code = input.UserCode.trimmed();
    // The permission test runs before validation, so a refused operator sees the permission text
    // rather than a field problem.
    refuse(Action::Edit, code);
    if (const auto problem = validate(input, Mode::Edit))
        throw OperatorRefused(problem->message);
    // An unknown code is refused before any update runs.
    if (!find(code))
        throw OperatorRefused(OperatorMessages::NoSuchUser);

    // The statement grows only by the boxes that were filled in. The WHERE clause is added last,
    // after every SET.
    QString sql = QStringLiteral("UPDATE ZlUserInfo SET UserName=:sName, UseState=:iState, UserNote=:sNote");
    QVariantMap params{{QStringLiteral("sCode"), code},
                       {QStringLiteral("sName"), input.UserName.trimmed()},
                       {QStringLiteral("iState"), input.UseState},
                       {QStringLiteral("sNote"), input.UserNote.trimmed()}};
    // Blank boxes keep what is stored: the dialog never shows a stored password or answer.
    if (!input.Password.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserPassWord=:sPwd");
        params.insert(QStringLiteral("sPwd"), LoginStore::hashPassword(input.Password));
    }
    if (!input.UserWenTi.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserWenTi=:sWenTi");
        params.insert(QStringLiteral("sWenTi"), input.UserWenTi.trimmed());
    }
    if (!input.UserDaan.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserDaan=:sDaan");
        params.insert(QStringLiteral("sDaan"), hashAnswer(input.UserDaan));
    }
    m_db.write(sql + QStringLiteral(" WHERE UserCode=:sCode"), params);
}

void OperatorStore::remove(const QString &code)
{
    const QString c = code.trimmed();
    // The permission test runs before the Transaction is opened.
    refuse(Action::Delete, c);
    Transaction tx(m_db);
    // The rights rows are deleted first. If the operator row then does not delete exactly one row,
    // the throw comes before commit, so neither deletion is committed.
    m_db.run(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode=:sUserCode"), {{QStringLiteral("sUserCode"), c}});
    if (m_db.write(QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode=:sUserCode"), {{QStringLiteral("sUserCode"), c}})
        != 1)
        throw OperatorRefused(OperatorMessages::NoSuchUser);
    tx.commit();
}

QList<ModuleRight> OperatorStore::rights(const QString &code) const
{
    // Ordered by parent key and then by key.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop "
                                          "FROM ZlUserModule WHERE UserCode=:sCode ORDER BY UpKey, MainKey"),
                           {{QStringLiteral("sCode"), code.trimmed()}});
    QList<ModuleRight> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed(),
                     q.value(3).toString().trimmed(), q.value(4).toInt(), q.value(5).toInt()});
    return rows;
}

void OperatorStore::saveRights(const QString &code, const QList<QPair<int, bool>> &granted)
{
    const QString c = code.trimmed();
    // Each pair in granted holds a MainKey and whether that right is ticked.
    refuse(Action::SaveRights, c);
    Transaction tx(m_db);
    // One statement prepared once for the whole tree.
    StatementCache statements(m_db);
    // Each pair must change exactly one row. A key this operator lacks changes 0 rows and aborts
    // the whole save before commit.
    for (const auto &[mainKey, on] : granted) {
        const int changed = statements.write(QStringLiteral("UPDATE ZlUserModule SET CanPop=:iCanPop "
                                                            "WHERE MainKey=:iMainKey AND UserCode=:sUserCode"),
                                             {{QStringLiteral("iCanPop"), on ? 1 : 0},
                                              {QStringLiteral("iMainKey"), mainKey},
                                              {QStringLiteral("sUserCode"), c}});
        // The tree was read for another operator, or the rows changed meanwhile: write nothing.
        if (changed != 1)
            throw SalesError(QStringLiteral("操作员 %1 没有编号为 %2 的权限。").arg(c).arg(mainKey));
    }
    tx.commit();
}

// Needs no old password or answer and does not consult refusal(). It checks only the characters
// and width, then requires exactly one updated row.
void OperatorStore::resetPassword(const QString &code, const QString &password)
{
    const QString pwd = password.trimmed();
    if (!allOf(pwd, &OperatorStore::isPasswordChar) || pwd.size() > PasswordWidth)
        throw OperatorRefused(OperatorMessages::IllegalPassword);
    if (m_db.write(QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:sPwd WHERE UserCode=:sCode"),
                   {{QStringLiteral("sPwd"), LoginStore::hashPassword(pwd)}, {QStringLiteral("sCode"), code.trimmed()}})
        != 1)
        throw OperatorRefused(OperatorMessages::NoSuchUser);
}

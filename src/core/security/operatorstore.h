#pragma once

#include "app/error.h"
#include "rightsstore.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

/** An operator as the management window lists it: no password, no answer. */
struct OperatorRow
{
    QString UserCode;
    QString UserName;
    int UseState = 1;
    QString UserNote;
};

/** What the operator dialog hands over for a new or changed operator. */
struct OperatorInput
{
    QString UserCode;
    QString UserName;
    QString Password;        ///< first password box
    QString PasswordAgain;   ///< second password box
    int UseState = 1;        ///< 1 in use, 0 disabled, -1 nothing chosen
    QString UserNote;
    QString UserWenTi;       ///< reminder question
    QString UserDaan;        ///< its answer (stored only as a hash)
};

/** The first fault found in an operator's input: which field, and the message. */
struct OperatorProblem
{
    enum class Field { Code, Name, Question, Answer, Password, PasswordAgain, State, Note };
    Field field;
    QString message;
};

/** A change that the rules of operator management refuse; the text is the one the window shows. */
class OperatorRefused : public SalesError
{
public:
    using SalesError::SalesError;
};

/**
 * Operators (`ZlUserInfo`) and their rights (`ZlUserModule`), as the logged-in
 * operator may change them. The store is made with that operator's code and
 * refuses, with the window's own message (OperatorRefused), whatever the window
 * would refuse: only "admin" manages other operators; the built-in "admin" row
 * (any letter case) is never deleted, disabled or given rights; nobody deletes
 * the operator in use. The window asks `refusal()` first to show the message
 * without trying.
 *
 * Passwords and reminder answers are stored only as salted hashes (answers
 * trimmed and case-folded first, so they compare without regard to case); no
 * read here returns either. Every write of more than one statement is one
 * transaction: an operator and its copy of the catalogue come together, a
 * deletion takes its rights rows with it, and a rights save either writes every
 * node or nothing. Database failures throw SalesError with the driver's text.
 */
class OperatorStore
{
public:
    enum class Action { TickAll, ClearAll, SaveRights, Edit, Delete };
    enum class Mode { Add, Edit };

    OperatorStore(const Database &db, QString currentOperator);

    /** The built-in administrator's code and name. */
    static inline const QString AdminCode = QStringLiteral("admin");
    static inline const QString AdminName = QStringLiteral("超级管理员");

    /** The logged-in operator is the administrator: its code, trimmed, is exactly "admin". */
    bool isAdministrator() const;
    /** The row of the built-in administrator: "admin" in any letter case. */
    static bool isAdminRow(const QString &code);
    /** The row of the logged-in operator (codes equal without regard to case). */
    bool isCurrent(const QString &code) const;

    /** Why `action` on the operator `selectedCode` is refused; empty when it may go ahead. */
    QString refusal(Action action, const QString &selectedCode) const;

    /** Every operator, by code. */
    QList<OperatorRow> operators() const;
    std::optional<OperatorRow> find(const QString &code) const;
    /** The stored reminder question of an operator (trimmed); empty when none or no such operator. */
    QString question(const QString &code) const;

    /**
     * The first fault of `input` in the order the dialog checks them: code
     * blank or not letters and digits (at most 10), name blank or too long,
     * (adding) question and answer blank, passwords with characters other than
     * letters, digits and "!._~" or longer than 20, the two passwords differ,
     * no state, the administrator disabled, (adding) the code taken, the
     * built-in code or name. Reads the database for the code check.
     */
    std::optional<OperatorProblem> validate(const OperatorInput &input, Mode mode) const;

    /**
     * Adds the operator with a copy of the whole catalogue (`ZlFunModule`),
     * every right denied, in one transaction. Throws OperatorRefused for an
     * input fault, SalesError for a database failure.
     */
    void add(const OperatorInput &input);
    /**
     * Changes name, state and description; the password only when the first
     * box is not blank, the question and answer only when not blank.
     */
    void edit(const OperatorInput &input);
    /** Deletes the operator and its rights rows in one transaction. */
    void remove(const QString &code);

    /** The operator's rights, parents before children (`UpKey`, then `MainKey`). */
    QList<ModuleRight> rights(const QString &code) const;
    /**
     * Writes `CanPop` of each (MainKey, granted) pair for the operator, all or
     * nothing: a key the operator has no row for refuses the whole save.
     */
    void saveRights(const QString &code, const QList<QPair<int, bool>> &granted);

    /**
     * Sets an operator's password without the old one: the owner's way back in
     * (the command line needs the home folder). Throws when there is no such operator.
     */
    void resetPassword(const QString &code, const QString &password);

    /** Characters the code box and the password boxes accept. */
    static bool isCodeChar(QChar c);
    static bool isPasswordChar(QChar c);

    static constexpr int CodeWidth = 10;
    static constexpr int NameWidth = 20;
    static constexpr int PasswordWidth = 20;
    static constexpr int NoteWidth = 255;
    static constexpr int QuestionWidth = 50;
    static constexpr int AnswerWidth = 50;

    /** The form an answer is hashed and compared in: trimmed, case-folded. */
    static QString normalisedAnswer(const QString &answer);
    /** What `UserDaan` holds for an answer: its hash, or empty for a blank answer. */
    static QString hashAnswer(const QString &answer);
    /** Whether `answer` matches the stored `UserDaan`; a blank stored answer never does. */
    static bool answerMatches(const QString &answer, const QString &stored);

private:
    void refuse(Action action, const QString &code) const;

    const Database &m_db;
    QString m_current;
};

/** The preset reminder questions, in the order the lists offer them. */
const QStringList &presetQuestions();

/** Messages of operator management. */
namespace OperatorMessages {
inline const QString NotAdminChange = QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。");
inline const QString AdminHasAll = QStringLiteral("当前选中的为系统操作员，已捅有全权，不需再执行此操作。");
inline const QString AdminNoClear = QStringLiteral("系经内置的管理员帐号，不能修改权限。");
inline const QString AdminNoRights = QStringLiteral("当前选中的为系统管理员，不能更改权限。");
inline const QString NotAdminSave = QStringLiteral("您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。");
inline const QString NotAdminEdit = QStringLiteral("您不是系统管理员，不能修改其它操作员信息。");
inline const QString NotAdminDelete = QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。");
inline const QString AdminNoDelete = QStringLiteral("系统内置的管理员帐号不能删除。");
inline const QString InUse = QStringLiteral("该操作员目前正在使用中。不能删除。");
inline const QString IllegalCode = QStringLiteral("非法的用户编号。");
inline const QString IllegalPassword = QStringLiteral("非法的密码字符。");
inline const QString NoSuchUser = QStringLiteral("没有此用户信息。");
inline const QString NulCharacter = QStringLiteral("输入的内容含有空字符（\\0），请删除后再试。");
}

#pragma once

#include "masterstate.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

/** An employee row (`ZlEmployee`); bills store EmpName, not the code. */
struct ZlEmployee
{
    QString EmpCode;
    QString EmpName;
    QString EmpSex = QStringLiteral("男性");
    QString EmpPhone;
    QString EmpAddr;
    QDate EmpInDate;
    QString EmpNote;
    QString EmpState = MasterState::Employed;
    bool IfDefault = false;   ///< read only; the default handler lives in the settings file
    QString OperMan;
    QDateTime InputDate;
    QDateTime LastModDate;
};

/** The texts the employee operations answer with. */
namespace EmployeeMessages {
inline const QString EmptyCode = QStringLiteral("工号不能为空。");
inline const QString EmptyName = QStringLiteral("姓名不能为空。");
inline const QString EmptySex = QStringLiteral("请选择性别。");
inline const QString EmptyState = QStringLiteral("请选择职员状态。");
inline const QString BadSex = QStringLiteral("性别只能是“男性”、“女性”或“未知”。");
inline const QString BadState = QStringLiteral("职员状态只能是“在职”或“离职”。");
inline const QString DuplicateCode = QStringLiteral("系统已存在相同的工号。");
inline const QString InUse = QStringLiteral("该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。");
inline const QString NotFound = QStringLiteral("该人事资料已不存在，可能已被删除。");
}

/**
 * Employees. Texts are trimmed; every write stamps OperMan and the time. The
 * number is the key and never changes. Whether an employee is in use goes by
 * name, because bills store the handler's name.
 */
class EmployeeStore
{
public:
    explicit EmployeeStore(const Database &db) : m_db(db) {}

    /** "男性", "女性", "未知". */
    static const QStringList &sexes();

    std::optional<ZlEmployee> load(const QString &code) const;

    /** A new employee: number, name, sex and state required, no number that exists. */
    void insert(const ZlEmployee &employee, const QString &operMan) const;
    /** Changes the employee with this number (not the creation time). Bills keep the name they were saved with. */
    void update(const ZlEmployee &employee, const QString &operMan) const;

    /** True when a shipment or return bill or a receipt names the employee's name as handler. */
    bool isInUse(const QString &code) const;
    /** Deletes an unused employee; one named on a bill is refused with EmployeeMessages::InUse. */
    void remove(const QString &code) const;
    /** Deletes an unused employee or sets one named on a bill to "离职". Opens its own transaction. */
    RemoveOutcome removeOrRetire(const QString &code, const QString &operMan) const;
    /** Sets EmpState ("在职" or "离职"). */
    void setState(const QString &code, const QString &state, const QString &operMan) const;

private:
    void check(const ZlEmployee &e) const;
    const Database &m_db;
};

/*
 * Reads and writes employee rows in ZlEmployee. Every write (insert, update, remove,
 * removeOrRetire, setState) runs inside m_db.transact, works on trimmed text, and stamps OperMan
 * and the modification time from now(db). insert and update first pass the row through check;
 * insert also copies the modification time into InputDate. remove refuses an employee whose name
 * appears as SXMan in SXCH or SKMan in SXSK, and removeOrRetire turns exactly that refusal into
 * setting the state to MasterState::Left.
 */
#include "employeestore.h"

#include "data/database.h"
#include "storesupport.h"

#include <QSqlQuery>

using namespace StoreSupport;

namespace {

const QString Table = QStringLiteral("ZlEmployee");
// The order here is the order fromRow reads by index; the INSERT lists its own columns and leaves
// out IfDefault, which update never sets either.
const QString Columns = QStringLiteral("EmpCode, EmpName, EmpSex, EmpPhone, EmpAddr, EmpInDate, EmpNote, EmpState, "
                                       "IfDefault, OperMan, InputDate, LastModDate");

// Reads purely by position, so a column added to Columns must be added here at the same index.
ZlEmployee fromRow(const QSqlQuery &q)
{
    ZlEmployee e;
    e.EmpCode = q.value(0).toString();
    e.EmpName = q.value(1).toString();
    e.EmpSex = q.value(2).toString();
    e.EmpPhone = q.value(3).toString();
    e.EmpAddr = q.value(4).toString();
    e.EmpInDate = Dialect::readDate(q.value(5));
    e.EmpNote = q.value(6).toString();
    e.EmpState = q.value(7).toString();
    e.IfDefault = q.value(8).toBool();
    e.OperMan = q.value(9).toString();
    e.InputDate = Dialect::readDateTime(q.value(10));
    e.LastModDate = Dialect::readDateTime(q.value(11));
    return e;
}

// Takes its argument by value and trims the seven free-text fields of the copy; dates, IfDefault
// and OperMan are left as given (OperMan is trimmed in params instead).
ZlEmployee trimmed(ZlEmployee e)
{
    for (QString *s : {&e.EmpCode, &e.EmpName, &e.EmpSex, &e.EmpPhone, &e.EmpAddr, &e.EmpNote, &e.EmpState})
        *s = s->trimmed();
    return e;
}

// Expects already trimmed text: an empty state gives EmptyState, anything other than Employed or
// Left gives BadState.
void requireState(const QString &state)
{
    requireText(state, EmployeeMessages::EmptyState);
    if (state != MasterState::Employed && state != MasterState::Left)
        throw SalesError(EmployeeMessages::BadState);
}

// The named values shared by insert and update; now(db) is taken once here, so insert's copy of
// "mod" into "input" makes InputDate and LastModDate equal on a new row.
QVariantMap params(const Database &db, const ZlEmployee &e, const QString &operMan)
{
    return {{QStringLiteral("code"), e.EmpCode},
            {QStringLiteral("name"), e.EmpName},
            {QStringLiteral("sex"), e.EmpSex},
            {QStringLiteral("phone"), e.EmpPhone},
            {QStringLiteral("addr"), e.EmpAddr},
            {QStringLiteral("indate"), db.dialect().dateValue(e.EmpInDate)},
            {QStringLiteral("note"), e.EmpNote},
            {QStringLiteral("state"), e.EmpState},
            {QStringLiteral("oper"), operMan.trimmed()},
            {QStringLiteral("mod"), now(db)}};
}

} // namespace

const QStringList &EmployeeStore::sexes()
{
    static const QStringList list{QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")};
    return list;
}

std::optional<ZlEmployee> EmployeeStore::load(const QString &code) const
{
    // A code that trims to nothing matches no row and gives std::nullopt.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM ZlEmployee WHERE EmpCode=:c").arg(Columns),
                           {{QStringLiteral("c"), code.trimmed()}});
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

// Required texts are tested first, then the fixed lists for sex and state, then column widths; sex
// and state get no width test because only listed values can pass.
void EmployeeStore::check(const ZlEmployee &e) const
{
    requireText(e.EmpCode, EmployeeMessages::EmptyCode);
    requireText(e.EmpName, EmployeeMessages::EmptyName);
    requireText(e.EmpSex, EmployeeMessages::EmptySex);
    if (!sexes().contains(e.EmpSex))
        throw SalesError(EmployeeMessages::BadSex);
    requireState(e.EmpState);
    requireFits(Table, QStringLiteral("EmpCode"), e.EmpCode, QStringLiteral("职员工号"));
    requireFits(Table, QStringLiteral("EmpName"), e.EmpName, QStringLiteral("职员姓名"));
    requireFits(Table, QStringLiteral("EmpPhone"), e.EmpPhone, QStringLiteral("联系电话"));
    requireFits(Table, QStringLiteral("EmpAddr"), e.EmpAddr, QStringLiteral("联系地址"));
    requireFits(Table, QStringLiteral("EmpNote"), e.EmpNote, QStringLiteral("备注说明"));
}

void EmployeeStore::insert(const ZlEmployee &employee, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        const ZlEmployee e = trimmed(employee);
        check(e);
        // Tested before the insert so the usual duplicate yields DuplicateCode directly; a DbError
        // from the INSERT itself is still passed to rethrowDuplicate with the same message.
        if (exists(m_db, QStringLiteral("SELECT 1 FROM ZlEmployee WHERE EmpCode=:c"), {{QStringLiteral("c"), e.EmpCode}}))
            throw SalesError(EmployeeMessages::DuplicateCode);
        QVariantMap p = params(m_db, e, operMan);
        p.insert(QStringLiteral("input"), p.value(QStringLiteral("mod")));
        try {
            m_db.run(QStringLiteral("INSERT INTO ZlEmployee (EmpCode, EmpName, EmpSex, EmpPhone, EmpAddr, EmpInDate, "
                                    "EmpNote, EmpState, OperMan, InputDate, LastModDate) VALUES (:code, :name, :sex, "
                                    ":phone, :addr, :indate, :note, :state, :oper, :input, :mod)"),
                     p);
        } catch (const DbError &err) {
            rethrowDuplicate(m_db, err, EmployeeMessages::DuplicateCode);
        }
    });
}

void EmployeeStore::update(const ZlEmployee &employee, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        const ZlEmployee e = trimmed(employee);
        check(e);
        // EmpCode is only the key in WHERE and is never changed; InputDate and IfDefault are not
        // written. No matching row leaves n at 0, reported as NotFound.
        const int n = m_db.write(QStringLiteral("UPDATE ZlEmployee SET EmpName=:name, EmpSex=:sex, EmpPhone=:phone, "
                                                "EmpAddr=:addr, EmpInDate=:indate, EmpNote=:note, EmpState=:state, "
                                                "OperMan=:oper, LastModDate=:mod WHERE EmpCode=:code"),
                                 params(m_db, e, operMan));
        if (n == 0)
            throw SalesError(EmployeeMessages::NotFound);
    });
}

bool EmployeeStore::isInUse(const QString &code) const
{
    // Matches by name, so an employee whose own code was never used still counts as in use when
    // another employee with the same name is named on a bill or receipt.
    return exists(m_db,
                  QStringLiteral("SELECT 1 FROM ZlEmployee e WHERE e.EmpCode=:c AND ("
                                 "EXISTS (SELECT 1 FROM SXCH WHERE SXCH.SXMan = e.EmpName) "
                                 "OR EXISTS (SELECT 1 FROM SXSK WHERE SXSK.SKMan = e.EmpName))"),
                  {{QStringLiteral("c"), code.trimmed()}});
}

void EmployeeStore::remove(const QString &code) const
{
    m_db.transact([&](const Transaction &) {
        // By name, as bills store it; receipts count too, their handler would otherwise vanish.
        const int n = m_db.write(QStringLiteral("DELETE FROM ZlEmployee WHERE EmpCode=:c "
                                                "AND NOT EXISTS (SELECT 1 FROM SXCH WHERE SXCH.SXMan = ZlEmployee.EmpName) "
                                                "AND NOT EXISTS (SELECT 1 FROM SXSK WHERE SXSK.SKMan = ZlEmployee.EmpName)"),
                                 {{QStringLiteral("c"), code.trimmed()}});
        // A deleted row means the employee existed and was unused.
        if (n > 0)
            return;
        // No row was deleted: the row either still exists, so a bill or receipt names it (InUse),
        // or it is gone (NotFound). The load runs inside the same transaction.
        if (load(code))
            throw SalesError(EmployeeMessages::InUse);
        throw SalesError(EmployeeMessages::NotFound);
    });
}

// Example: an employee named on a shipment bill makes remove throw InUse, so the state is set to
// "离职" and Retired is returned; NotFound and every other error leave through the throw unchanged.
RemoveOutcome EmployeeStore::removeOrRetire(const QString &code, const QString &operMan) const
{
    return m_db.transact([&](const Transaction &) {
        RemoveOutcome outcome = RemoveOutcome::Deleted;
        try {
            remove(code);
        } catch (const SalesError &e) {
            // The refusal is recognised by its message text, so InUse must stay the exact text
            // remove throws.
            if (e.message() != EmployeeMessages::InUse)
                throw;
            setState(code, MasterState::Left, operMan);
            outcome = RemoveOutcome::Retired;
        }
        return outcome;
    });
}

void EmployeeStore::setState(const QString &code, const QString &state, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        // The state is trimmed both for the test and for the stored value, so " 在职 " is stored as
        // "在职".
        requireState(state.trimmed());
        const int n = m_db.write(QStringLiteral("UPDATE ZlEmployee SET EmpState=:s, OperMan=:oper, LastModDate=:mod "
                                                "WHERE EmpCode=:c"),
                                 {{QStringLiteral("s"), state.trimmed()},
                                  {QStringLiteral("oper"), operMan.trimmed()},
                                  {QStringLiteral("mod"), now(m_db)},
                                  {QStringLiteral("c"), code.trimmed()}});
        if (n == 0)
            throw SalesError(EmployeeMessages::NotFound);
    });
}

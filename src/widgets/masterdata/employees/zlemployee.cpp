/*
 * Lists employees for management and keeps the list's default-handler marking in step with
 * Session::ctx().DefaultEmp. m_defaultShown holds the trimmed default that the base query was last
 * built for. RefreshRecord, showEvent and the add and edit actions compare it with the session
 * value, and they rebuild the query from ListSupport::employeeList only when the two differ.
 * Editing runs TfrmEditEmployee through runEditor, and deletion goes through deleteCurrent with an
 * EmployeeStore check for use.
 */
#include "zlemployee.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "data/sqllistmodel.h"
#include "editemployee.h"
#include "masterdata/employeestore.h"
#include "masterdata/listframe/listgrid.h"
#include "masterdata/listsupport.h"

namespace {

const QString NoEmployee = QStringLiteral("当前没有员工记录。");

}

TfrmZlEmployee::TfrmZlEmployee(QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlEmployee"));
    setWindowTitle(QStringLiteral("员工资料管理"));
    setRightsKey(QStringLiteral("mmEmp"));
    // Recorded before the first query is set, so the first RefreshRecord or show finds no change
    // and does not rebuild the query again.
    m_defaultShown = Session::ctx().DefaultEmp.trimmed();
    setBaseQuery(ListSupport::employeeList(m_defaultShown));
}

void TfrmZlEmployee::RefreshRecord(const QList<ListCondition> &AWhere)
{
    const QString defaultEmp = Session::ctx().DefaultEmp.trimmed();
    // Only the base query is swapped here; the base RefreshRecord below then reads the list with
    // it and with AWhere.
    if (defaultEmp != m_defaultShown) {
        m_defaultShown = defaultEmp;
        setBaseQuery(ListSupport::employeeList(defaultEmp));
    }
    TfrmBaseBaseInfoLeftManager::RefreshRecord(AWhere);
}

void TfrmZlEmployee::showEvent(QShowEvent *event)
{
    TfrmBaseBaseInfoLeftManager::showEvent(event);
    // Coming back to the tab after a bill's editor named another default.
    followDefaultHandler();
}

void TfrmZlEmployee::followDefaultHandler()
{
    const QString defaultEmp = Session::ctx().DefaultEmp.trimmed();
    SqlListModel *model = mainDataSet();
    // An invalid query means the list has not been read yet, so nothing is read here;
    // RefreshRecord rebuilds the base query when the list is first read.
    if (defaultEmp == m_defaultShown || !model->query().isValid())
        return;
    m_defaultShown = defaultEmp;
    setBaseQuery(ListSupport::employeeList(defaultEmp));

    // The new base query takes over the grid's current search conditions and sort order, so the
    // only change the user sees is the default marking.
    ListQuery query = baseQuery();
    query.addConditions(model->query().conditions());
    query.setOrder(model->query().sortColumn(), model->query().sortOrder());
    const int row = currentRow();
    // The row's key is kept rather than its index, because the reread can place the same employee
    // on another row.
    const QVariantList key = row >= 0 ? model->rowKey(row) : QVariantList();
    // With no current cell the column is -1, which is clamped to 0.
    const int column = qMax(0, DBGrid->currentIndex().column());
    try {
        model->setQuery(query);
    } catch (const SalesError &e) {
        ShowErrorBox(readFailedPrefix() + e.message());
        return;
    }
    // If the selected employee is still listed, the cursor returns to it in the same column. If
    // that employee is gone, or no row was selected, the first row is chosen. An empty list
    // selects nothing.
    const int found = key.isEmpty() ? -1 : model->findRow(key);
    if (found >= 0)
        DBGrid->setCurrentIndex(model->index(found, column));
    else if (model->rowCount() > 0)
        DBGrid->setCurrentIndex(model->index(0, column));
}

void TfrmZlEmployee::AddRecord()
{
    runEditor([this] {
        TfrmEditEmployee editor(this, mainDataSet());
        editor.AddRecord();
    });
    // The editor's default box may have changed Session::ctx().DefaultEmp, so the marking is
    // checked again once the editor has closed.
    followDefaultHandler();
}

void TfrmZlEmployee::EditRecord()
{
    if (isListEmpty()) {
        ShowWarnBox(NoEmployee);
        return;
    }
    const QString code = currentKey();
    if (code.isEmpty())
        return;
    runEditor([this, code] {
        TfrmEditEmployee editor(this, mainDataSet());
        editor.EditRecord(code);
    });
    followDefaultHandler();
}

void TfrmZlEmployee::ViewRecord()
{
    if (isListEmpty()) {
        ShowWarnBox(QStringLiteral("当前没有职员记录。"));
        return;
    }
    const QString code = currentKey();
    if (code.isEmpty())
        return;
    runEditor([this, code] {
        TfrmEditEmployee editor(this, mainDataSet());
        editor.ViewRecord(code);
    });
}

void TfrmZlEmployee::DelRecord()
{
    // In use goes by name: bills keep the handler's name, not the number.
    const EmployeeStore store(Session::db());
    // store is captured by reference and lives only until this method returns, so both lambdas are
    // usable only within this call.
    deleteCurrent({NoEmployee, QStringLiteral("是否真的要删除该人事资料。"), EmployeeMessages::InUse},
                  [&store](const QString &code) { return store.isInUse(code); },
                  [&store](const QString &code) { store.remove(code); });
}

void TfrmZlEmployee::FillFieldList()
{
    AddField(QStringLiteral("工号"), QStringLiteral("EmpCode"));
    AddField(QStringLiteral("姓名"), QStringLiteral("EmpName"));
    AddField(QStringLiteral("性别"), QStringLiteral("EmpSex"));
    AddField(QStringLiteral("联系电话"), QStringLiteral("EmpPhone"));
    AddField(QStringLiteral("联系地址"), QStringLiteral("EmpAddr"));
    AddField(QStringLiteral("入职日期"), QStringLiteral("EmpInDate"));
    AddField(QStringLiteral("职员状态"), QStringLiteral("EmpState"));
}

#include "zlemployee.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "editemployee.h"
#include "masterdata/employeestore.h"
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
    setBaseQuery(ListSupport::employeeList());
}

void TfrmZlEmployee::AddRecord()
{
    runEditor([this] {
        TfrmEditEmployee editor(this, mainDataSet());
        editor.AddRecord();
    });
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

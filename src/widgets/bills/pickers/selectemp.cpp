/*
 * Employee picker: the shared picker set up for the employee source. A program-initiated show
 * loads all staff, a search loads its own query through the same loadList, and a chosen row hands
 * back the trimmed employee name. Load failures appear in an error box. Closing drops the rows
 * after the base has saved the column layout.
 */
#include "selectemp.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "bills/pickerqueries.h"
#include "data/sqllistmodel.h"
#include "masterdata/addrecord.h"

#include <QShowEvent>

TfrmSelectEmp::TfrmSelectEmp(QWidget *parent)
    : PickerDialog({.source = &PickerQueries::employees(),
                    .name = QStringLiteral("frmSelectEmp"),
                    .caption = QStringLiteral("员工选择"),
                    .hint = QStringLiteral("双击可选中经手人信息"),
                    .emptyGridText = QStringLiteral("暂无数据"),
                    .nothingToChoose = QStringLiteral("没有经手人信息。"),
                    .keyEditName = QStringLiteral("edtCustom"),
                    .addCaption = QStringLiteral("增加员工"),
                    .closeCaption = QStringLiteral("返回(&C)"),
                    .addBeforeClose = true,
                    .addMenuItem = QStringLiteral("mmEmp"),
                    .connectFailed = QStringLiteral("连接数据源失败，请重试。")},
                   parent)
{
}

void TfrmSelectEmp::showEvent(QShowEvent *event)
{
    PickerDialog::showEvent(event);
    if (!event->spontaneous())
        loadList();
}

void TfrmSelectEmp::loadList(const ListQuery *query)
{
    try {
        // A null pointer means the full list, which is what show events and reloadAfterAdd use.
        setListQuery(query ? *query : source().list());
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

void TfrmSelectEmp::takeRow(int row)
{
    FstrEmpCode = model()->value(row, QStringLiteral("EmpName")).toString().trimmed();
}

void TfrmSelectEmp::addRecord()
{
    AddEmp(this);
}

void TfrmSelectEmp::done(int result)
{
    PickerDialog::done(result);
    // Done after the base so that its layout save still sees the columns.
    closeList();
}

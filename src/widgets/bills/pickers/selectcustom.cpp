/*
 * Partner picker: the shared picker set up for the partner source. It loads the full list whenever
 * the program shows the window and hands back the chosen row's code and name. The full list and
 * search results both go through setListQuery, and load failures appear in an error box. Closing
 * drops the rows, so the next showing starts fresh.
 */
#include "selectcustom.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "bills/pickerqueries.h"
#include "data/sqllistmodel.h"
#include "masterdata/addrecord.h"

#include <QMouseEvent>
#include <QShowEvent>

TfrmSelectCustom::TfrmSelectCustom(QWidget *parent)
    : PickerDialog({.source = &PickerQueries::partners(),
                    .name = QStringLiteral("frmSelectCustom"),
                    .caption = QStringLiteral("往来单位选择"),
                    .hint = QStringLiteral("双击可选中往来单位信息"),
                    .emptyGridText = QStringLiteral("暂无数据显示"),
                    .nothingToChoose = QStringLiteral("没有往来单位信息。"),
                    .keyEditName = QStringLiteral("edtCustom"),
                    .addCaption = QStringLiteral("新增(&A)"),
                    .closeCaption = QStringLiteral("返回(&C)"),
                    .addBeforeClose = true,
                    .addMenuItem = QStringLiteral("mmCustom"),
                    .connectFailed = QStringLiteral("连接数据源失败，请重试。")},
                   parent)
{
}

void TfrmSelectCustom::showEvent(QShowEvent *event)
{
    PickerDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // only program-initiated shows reload, so restoring keeps a search's rows.
    if (!event->spontaneous())
        loadList();
}

void TfrmSelectCustom::loadList()
{
    try {
        setListQuery(source().list());
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("获取往来单位资料失败，请重试。") + e.message());
    }
}

void TfrmSelectCustom::showSearch(const ListQuery &query)
{
    try {
        setListQuery(query);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

void TfrmSelectCustom::takeRow(int row)
{
    // For example, code " 0012 " and name "East Store " give "0012)East Store".
    FstrCusCode = model()->value(row, QStringLiteral("CusCode")).toString().trimmed() + u')'
        + model()->value(row, QStringLiteral("CusName")).toString().trimmed();
}

void TfrmSelectCustom::addRecord()
{
    AddCus(this);
}

void TfrmSelectCustom::mouseDoubleClickEvent(QMouseEvent *event)
{
    PickerDialog::mouseDoubleClickEvent(event);
    // A left double click that reaches the dialog itself also chooses the current row.
    if (event->button() == Qt::LeftButton)
        choose();
}

void TfrmSelectCustom::done(int result)
{
    PickerDialog::done(result);
    // closeList runs after the base's done, so the layout save there still sees the columns.
    closeList();
}

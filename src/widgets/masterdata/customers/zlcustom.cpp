/*
 * Customer list window built on the left-manager base. The constructor sets its rights key, list
 * query, footer totals and an import action. Add, edit and view each build a TfrmEditCustom with
 * mainDataSet() inside runEditor, so a save refreshes its row in this list. Deletion hands the
 * customer store's checks to deleteCurrent.
 */
#include "zlcustom.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "editcustom.h"
#include "masterdata/import/exceltocustom.h"
#include "masterdata/import/importbutton.h"
#include "masterdata/customerstore.h"
#include "masterdata/listsupport.h"

namespace {

const QString NoRecord = QStringLiteral("当前没有客户记录。");

}

TfrmZlCustom::TfrmZlCustom(QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlCustom"));
    setWindowTitle(QStringLiteral("客户资料管理"));
    setRightsKey(QStringLiteral("mmCustom"));
    setBaseQuery(ListSupport::customerList());
    setFooterFields(QStringLiteral("YsMoney,YfMoney"));
    // The import dialog is in its own block so it is destroyed before RefreshRecord reloads the
    // list.
    ShowImportButton(btnPrint, [this] {
        {
            TfrmExcelToCustom dialog(this);
            dialog.exec();
        }
        RefreshRecord({});
    });
}

void TfrmZlCustom::AddRecord()
{
    runEditor([this] {
        TfrmEditCustom editor(this, mainDataSet());
        editor.AddRecord();
    });
}

void TfrmZlCustom::EditRecord()
{
    // An empty list gets a warning; an empty current key just returns.
    if (isListEmpty()) {
        ShowWarnBox(QStringLiteral("当前没有客户资料记录。"));
        return;
    }
    const QString code = currentKey();
    if (code.isEmpty())
        return;
    // The code is captured by value, since the lambda is run by runEditor.
    runEditor([this, code] {
        TfrmEditCustom editor(this, mainDataSet());
        editor.EditRecord(code);
    });
}

void TfrmZlCustom::ViewRecord()
{
    if (isListEmpty()) {
        ShowWarnBox(NoRecord);
        return;
    }
    const QString code = currentKey();
    if (code.isEmpty())
        return;
    runEditor([this, code] {
        TfrmEditCustom editor(this, mainDataSet());
        editor.ViewRecord(code);
    });
}

void TfrmZlCustom::DelRecord()
{
    // The store lives only for this call, so the lambdas that capture it by reference are valid
    // only while deleteCurrent runs.
    const CustomerStore store(Session::db());
    // The in-use check and the removal are passed as separate callbacks, with
    // CustomerMessages::InUse as the third message.
    deleteCurrent({NoRecord, QStringLiteral("是否真的要删除当前选中的客户信息。"), CustomerMessages::InUse},
                  [&store](const QString &code) { return store.isInUse(code); },
                  [&store](const QString &code) { store.remove(code); });
}

void TfrmZlCustom::FillFieldList()
{
    // Each entry pairs a caption with a ZlCustom field name, the same names collect fills in the
    // editor.
    AddField(QStringLiteral("编码"), QStringLiteral("CusCode"));
    AddField(QStringLiteral("客户名称"), QStringLiteral("CusName"));
    AddField(QStringLiteral("负责人"), QStringLiteral("CusMan"));
    AddField(QStringLiteral("联系地址"), QStringLiteral("CusAddr"));
    AddField(QStringLiteral("联系电话"), QStringLiteral("CusPhone"));
    AddField(QStringLiteral("电子邮箱"), QStringLiteral("CusEmail"));
    AddField(QStringLiteral("单位网址"), QStringLiteral("CusUrl"));
    AddField(QStringLiteral("传真号码"), QStringLiteral("CusFax"));
    AddField(QStringLiteral("开户行"), QStringLiteral("CusBank"));
    AddField(QStringLiteral("帐号"), QStringLiteral("CusAccNo"));
    AddField(QStringLiteral("税号"), QStringLiteral("CusTaxNo"));
    AddField(QStringLiteral("状态"), QStringLiteral("CusState"));
}

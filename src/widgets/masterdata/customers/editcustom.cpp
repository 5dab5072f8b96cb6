/*
 * Builds the customer form on the base editor's field grid and moves data between it and
 * CustomerStore. AddRecord, EditRecord and ViewRecord call the base version, load the record where
 * needed and open the window modally, each with a different field focused. CheckInput guards the
 * save. SaveNewRecord and SaveEditedRecord gather the fields into a ZlCustom, write it through
 * writeRecord and, on success, refresh the caller's list row.
 */
#include "editcustom.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "masterdata/customerstore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmEditCustom::TfrmEditCustom(QWidget *parent, SqlListModel *list)
    : TfrmBaseBaseInfoInput(parent, list)
{
    lblCode->setText(QStringLiteral("编码\\编号"));
    // A copy of the label's palette with a red text colour is given back to the code label.
    QPalette red = lblCode->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblCode->setPalette(red);

    QGridLayout *grid = fieldGrid();
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(200);
        return e;
    };
    // Two columns of label and edit; the code shares the first row with the name.
    const auto place = [&](QLineEdit *e, const QString &caption, int row, int col, bool required = false) {
        QLabel *l = makeLabel(caption, required);
        l->setBuddy(e);
        // Label and edit take grid columns col*2 and col*2+1, so col 1 means columns 2 and 3. Row
        // 0, column 0 is left free for the code.
        grid->addWidget(l, row, col * 2);
        grid->addWidget(e, row, col * 2 + 1);
    };
    edtCode->setMinimumWidth(200);
    // Only the name among these edits is marked as required.
    place(edtName = edit("edtName"), QStringLiteral("名称"), 0, 1, true);
    place(edtMan = edit("edtMan"), QStringLiteral("联系人"), 1, 0);
    place(edtPhone = edit("edtPhone"), QStringLiteral("电话"), 1, 1);
    place(edtFax = edit("edtFax"), QStringLiteral("传真"), 2, 0);
    place(edtEmail = edit("edtEmail"), QStringLiteral("电子邮箱"), 2, 1);
    place(edtAddr = edit("edtAddr"), QStringLiteral("联系地址"), 3, 0);
    place(edtUrl = edit("edtUrl"), QStringLiteral("企业网址"), 3, 1);
    place(edtBank = edit("edtBank"), QStringLiteral("开户行"), 4, 0);
    place(edtAcc = edit("edtAcc"), QStringLiteral("帐号"), 4, 1);
    place(edtTax = edit("edtTax"), QStringLiteral("税号"), 5, 0);

    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    // "In use" is index 0, the state a new customer starts with.
    cbbState->addItems({MasterState::InUse, MasterState::Disabled});
    cbbState->setCurrentIndex(0);
    QLabel *stateLabel = makeLabel(QStringLiteral("使用状态 "), true);
    stateLabel->setBuddy(cbbState);
    // The state sits in the second column pair of row 5, beside the tax number.
    grid->addWidget(stateLabel, 5, 2);
    grid->addWidget(cbbState, 5, 3);

    edtRemark = edit("edtRemark");
    QLabel *remarkLabel = makeLabel(QStringLiteral("备注"));
    remarkLabel->setBuddy(edtRemark);
    grid->addWidget(remarkLabel, 6, 0);
    // The remark spans the three grid columns to the right of its label.
    grid->addWidget(edtRemark, 6, 1, 1, 3);
}

void TfrmEditCustom::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    showModal(edtCode);
}

void TfrmEditCustom::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    // When loading fails, the reason has already been shown and the window is not opened.
    if (loadRecord(ACode))
        showModal(edtName);
}

void TfrmEditCustom::ViewRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    if (loadRecord(ACode))
        showModal(btnClose);
}

bool TfrmEditCustom::loadRecord(const QString &code)
{
    std::optional<ZlCustom> c;
    try {
        c = CustomerStore(Session::db()).load(code);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    if (!c) {
        ShowWarnBox(CustomerMessages::NotFound);
        return false;
    }
    edtCode->setText(c->CusCode);
    edtName->setText(c->CusName);
    edtMan->setText(c->CusMan);
    edtPhone->setText(c->CusPhone);
    edtFax->setText(c->CusFax);
    edtAddr->setText(c->CusAddr);
    edtEmail->setText(c->CusEmail);
    edtUrl->setText(c->CusUrl);
    edtBank->setText(c->CusBank);
    edtAcc->setText(c->CusAccNo);
    edtTax->setText(c->CusTaxNo);
    edtRemark->setText(c->CusNote);
    // An unknown stored state makes findText return -1 and leaves the box blank, so CheckInput
    // then refuses the save with EmptyState.
    cbbState->setCurrentIndex(cbbState->findText(c->CusState.trimmed()));
    return true;
}

bool TfrmEditCustom::CheckInput()
{
    // Checks run in this order, and the first failure focuses its field through refuse and stops
    // the save.
    if (edtCode->text().trimmed().isEmpty())
        return refuse(CustomerMessages::EmptyCode, edtCode);
    if (edtName->text().trimmed().isEmpty())
        return refuse(CustomerMessages::EmptyName, edtName);
    if (cbbState->currentText().trimmed().isEmpty())
        return refuse(CustomerMessages::EmptyState, cbbState);
    // The code is checked for a duplicate only when adding.
    if (FOpt == otAdd && Session::dm().HaveValue(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), edtCode->text()))
        return refuse(CustomerMessages::DuplicateCode, edtCode);
    // Saving a customer as disabled asks first; No cancels the save without a message.
    if (cbbState->currentText().trimmed() == MasterState::Disabled
        && !AskYesNo(QStringLiteral("是否要停用该客户信息？停用后在业务单据中将不能使用本信息，继续吗？")))
        return false;
    return true;
}

ZlCustom TfrmEditCustom::collect() const
{
    ZlCustom c;
    // Texts are taken as typed, without trimming.
    c.CusCode = edtCode->text();
    c.CusName = edtName->text();
    c.CusMan = edtMan->text();
    c.CusPhone = edtPhone->text();
    c.CusFax = edtFax->text();
    c.CusAddr = edtAddr->text();
    c.CusEmail = edtEmail->text();
    c.CusUrl = edtUrl->text();
    c.CusBank = edtBank->text();
    c.CusAccNo = edtAcc->text();
    c.CusTaxNo = edtTax->text();
    c.CusNote = edtRemark->text();
    c.CusState = cbbState->currentText();
    return c;
}

bool TfrmEditCustom::SaveNewRecord()
{
    const ZlCustom c = collect();
    // The insert passes CustomerMessages::DuplicateCode to writeRecord as a second argument, which
    // the edit save does not.
    if (!writeRecord([&] { CustomerStore(Session::db()).insert(c, Session::ctx().UserName); },
                     CustomerMessages::DuplicateCode))
        return false;
    // The list row is refreshed only after a successful write.
    refreshListRow(c.CusCode);
    return true;
}

bool TfrmEditCustom::SaveEditedRecord()
{
    const ZlCustom c = collect();
    if (!writeRecord([&] { CustomerStore(Session::db()).update(c, Session::ctx().UserName); }))
        return false;
    refreshListRow(c.CusCode);
    return true;
}

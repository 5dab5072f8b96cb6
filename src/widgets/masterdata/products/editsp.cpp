/*
 * Adds the product fields and pick buttons to the base editor's grid, then loads, checks and saves
 * a ZlSpInfo through ProductStore. The base class drives the flow: AddRecord, EditRecord or
 * ViewRecord prepare it and open it modally, CheckInput validates, and SaveNewRecord or
 * SaveEditedRecord build the record with collect and write it through writeRecord. After a
 * successful save the list row for the code is refreshed. Model, unit and class get their text
 * from the lookup lists and the class dialog.
 */
#include "editsp.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/money.h"
#include "app/session.h"
#include "editspclass.h"
#include "masterdata/editframe/group.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace {

/** An edit with its pick button beside it, as one cell of the grid. */
QWidget *withButton(QWidget *parent, QLineEdit *edit, QToolButton *button)
{
    // The edit and its button are reparented into one cell widget, so the grid treats them as a
    // single field with no margins.
    auto *cell = new QWidget(parent);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    edit->setParent(cell);
    button->setParent(cell);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return cell;
}

}

TfrmEditSp::TfrmEditSp(QWidget *parent, SqlListModel *list)
    : TfrmBaseBaseInfoInput(parent, list)
{
    lblCode->setText(QStringLiteral("货品编码"));
    // The code caption is drawn in red through its palette's WindowText colour.
    QPalette red = lblCode->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblCode->setPalette(red);
    edtCode->setMinimumWidth(200);

    QGridLayout *grid = fieldGrid();
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(200);
        return e;
    };
    const auto pickButton = [this](const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("…"));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    // Each logical column takes two grid columns, caption then field. Example: col 1 puts the
    // caption in grid column 2 and the field in grid column 3.
    const auto place = [&](QWidget *w, QWidget *buddy, const QString &caption, int row, int col, bool required = false) {
        QLabel *l = makeLabel(caption, required);
        l->setBuddy(buddy);
        grid->addWidget(l, row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
    };

    edtName = edit("edtName");
    edtSn = edit("edtSn");
    edtKg = edit("edtKg");
    cbbCls = edit("cbbCls");
    // The class text is set only by the class dialog, so it always comes from a pick.
    cbbCls->setReadOnly(true);
    edtDW = edit("edtDW");
    edtOutPrice = edit("edtOutPrice");
    // Digits and points only, typed or pasted; whether the text is a number is CheckInput's business.
    edtOutPrice->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edtOutPrice));
    edtRemark = edit("edtRemark");
    btnKg = pickButton("btnKg");
    btnDW = pickButton("btnDW");
    btnCls = pickButton("btnCls");
    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({MasterState::Disabled, MasterState::InUse});
    // Index 1 is MasterState::InUse, the second item added, so a new product starts in use.
    cbbState->setCurrentIndex(1);

    place(edtName, edtName, QStringLiteral("货品名称"), 0, 1, true);
    place(edtSn, edtSn, QStringLiteral("条形码"), 1, 0);
    place(withButton(this, edtKg, btnKg), edtKg, QStringLiteral("规格型号"), 1, 1);
    place(withButton(this, cbbCls, btnCls), cbbCls, QStringLiteral("所属分类"), 2, 0, true);
    place(withButton(this, edtDW, btnDW), edtDW, QStringLiteral("计量单位"), 2, 1);
    place(edtOutPrice, edtOutPrice, QStringLiteral("销售价格"), 3, 0, true);
    place(cbbState, cbbState, QStringLiteral("使用状态 "), 3, 1, true);
    QLabel *remarkLabel = makeLabel(QStringLiteral("备注说明"));
    remarkLabel->setBuddy(edtRemark);
    grid->addWidget(remarkLabel, 4, 0);
    // The remark spans grid columns 1 to 3, the width of the rest of the row.
    grid->addWidget(edtRemark, 4, 1, 1, 3);

    // These three fields are passed to keepOnClear, which is how the header's promise of values
    // carried to the next new product is met.
    for (QLineEdit *e : {edtKg, cbbCls, edtDW})
        keepOnClear(e);

    connect(btnKg, &QToolButton::clicked, this, &TfrmEditSp::edtKgButtonClick);
    connect(btnDW, &QToolButton::clicked, this, &TfrmEditSp::edtDWButtonClick);
    connect(btnCls, &QToolButton::clicked, this, &TfrmEditSp::cbbClsButtonClick);
}

void TfrmEditSp::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    // A new product starts with the focus on the code.
    showModal(edtCode);
}

void TfrmEditSp::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    // The dialog opens only if the record was found and read; otherwise the message from
    // loadRecord is all the user sees.
    if (loadRecord(ACode))
        showModal(edtName);
}

void TfrmEditSp::ViewRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    if (loadRecord(ACode))
        showModal(btnClose);
}

bool TfrmEditSp::loadRecord(const QString &code)
{
    try {
        // Returns false after a message box when the code is unknown or the store throws, so the
        // caller shows nothing.
        const std::optional<ZlSpInfo> p = ProductStore(Session::db()).load(code);
        if (!p) {
            ShowWarnBox(ProductMessages::NotFound);
            return false;
        }
        edtCode->setText(p->SpCode.trimmed());
        edtName->setText(p->SpName.trimmed());
        edtSn->setText(p->SpSn.trimmed());
        edtKg->setText(p->SpKg.trimmed());
        edtDW->setText(p->SpDw.trimmed());
        const std::optional<ZlSpClass> cls = ProductClassStore(Session::db()).load(p->SpClass);
        // A class deleted outside the program leaves the field empty: saving then asks for one.
        cbbCls->setText(cls ? ProductClassStore::displayText(cls->MainID, cls->ClsName.trimmed()) : QString());
        edtOutPrice->setText(p->SpOutPrice.toPlainString());
        // A state text not in the combo makes findText return -1 and leaves the combo empty, which
        // CheckInput then refuses.
        cbbState->setCurrentIndex(cbbState->findText(p->SpState.trimmed()));
        edtRemark->setText(p->SpNote.trimmed());
        return true;
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
}

// The checks run in order and stop at the first failure, which refuse reports with the field
// concerned in hand.
bool TfrmEditSp::CheckInput()
{
    if (edtCode->text().trimmed().isEmpty())
        return refuse(ProductMessages::EmptyCode, edtCode);
    if (edtName->text().trimmed().isEmpty())
        return refuse(ProductMessages::EmptyName, edtName);
    if (cbbCls->text().trimmed().isEmpty())
        return refuse(ProductMessages::EmptyClass, cbbCls);
    if (cbbState->currentText().trimmed().isEmpty())
        return refuse(ProductMessages::EmptyState, cbbState);
    // An empty price is stored as "0" rather than refused.
    if (edtOutPrice->text().trimmed().isEmpty())
        edtOutPrice->setText(QStringLiteral("0"));
    // Refused here, with the field in hand, rather than as a conversion error while writing.
    if (!Money::parse(edtOutPrice->text()))
        return refuse(ProductEditorMessages::BadPrice, edtOutPrice);
    // The duplicate check runs only when adding; an edit keeps its own code.
    if (FOpt == otAdd && Session::dm().HaveValue(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), edtCode->text()))
        return refuse(ProductMessages::DuplicateCode, edtCode);
    // Choosing the disabled state needs a yes; a no cancels the save without an error.
    if (cbbState->currentText().trimmed() == MasterState::Disabled
        && !AskYesNo(QStringLiteral("是否真的要停用该货品资料？停用后将不能在业务单据中使用本货品资料，继续吗？")))
        return false;
    return true;
}

ZlSpInfo TfrmEditSp::collect() const
{
    ZlSpInfo p;
    p.SpCode = edtCode->text();
    p.SpName = edtName->text();
    p.SpSn = edtSn->text();
    p.SpKg = edtKg->text();
    // The class id is read back out of the dialog's class text by ProductClassStore::idFromText.
    p.SpClass = ProductClassStore::idFromText(cbbCls->text());
    p.SpDw = edtDW->text();
    // value_or only covers an unparsed price; CheckInput has already refused one.
    p.SpOutPrice = Money::parse(edtOutPrice->text()).value_or(Money());
    p.SpNote = edtRemark->text();
    p.SpState = cbbState->currentText();
    return p;
}

bool TfrmEditSp::SaveNewRecord()
{
    const ZlSpInfo p = collect();
    // The insert passes DuplicateCode to writeRecord, so that message goes with a failed insert.
    if (!writeRecord([&] { ProductStore(Session::db()).insert(p, Session::ctx().UserName); },
                     ProductMessages::DuplicateCode))
        return false;
    // The list row is refreshed only after the write succeeded.
    refreshListRow(p.SpCode);
    return true;
}

bool TfrmEditSp::SaveEditedRecord()
{
    const ZlSpInfo p = collect();
    if (!writeRecord([&] { ProductStore(Session::db()).update(p, Session::ctx().UserName); }))
        return false;
    refreshListRow(p.SpCode);
    return true;
}

void TfrmEditSp::edtKgButtonClick()
{
    // The model field follows the list even when nothing was picked: closing it clears the field.
    edtKg->setText(TfrmGroup::pick(int(LookupKind::SpKg), this));
}

void TfrmEditSp::edtDWButtonClick()
{
    const QString unit = TfrmGroup::pick(int(LookupKind::DW), this);
    // Unlike the model field, an empty pick keeps the current unit.
    if (!unit.isEmpty())
        edtDW->setText(unit);
}

void TfrmEditSp::cbbClsButtonClick()
{
    const QString cls = TfrmEditSpClass::pick(this);
    // A dialog closed without a pick returns empty text and leaves the class unchanged.
    if (!cls.isEmpty())
        cbbCls->setText(cls);
}

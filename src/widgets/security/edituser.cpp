/*
 * Builds the add-or-edit operator dialog and saves it through OperatorStore. prepareAdd or
 * prepareEdit must run first: they set the mode, fill or clear the fields and mark the form clean,
 * and btnSaveClick refuses without them. Saving gathers the fields into an OperatorInput and lets
 * the store validate it, moving focus to the field a problem names. It then adds or edits, showing
 * refusals as warnings and database errors as errors. An event filter keeps the state list to
 * chosen items, and key filters on the code and password boxes are bound to the store's character
 * checks.
 */
#include "edituser.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "security/operatorstore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

/** The state list takes no typed keys: only choosing from the list changes it. */
class StateFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Swallows every key press except Tab, Backtab, Return, Enter, Escape, F4, Up and Down, so
    // typing a letter cannot jump to an item; returning true stops the event before the combo box
    // sees it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter
                && key != Qt::Key_Escape && key != Qt::Key_F4 && key != Qt::Key_Down && key != Qt::Key_Up)
                return true;
        }
        // All other events, and the allowed keys, go on to the combo box as usual.
        return QObject::eventFilter(watched, event);
    }
};

}

TfrmEditUser::TfrmEditUser(QWidget *parent)
    : TfrmGuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowTitle(QStringLiteral("新增用户"));

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // Each box is capped at the store's width constant for that field, so the store does not
    // receive over-long input from typing.
    edtCode->setMaxLength(OperatorStore::CodeWidth);
    new KeyFilter(edtCode, &OperatorStore::isCodeChar, OperatorMessages::IllegalCode);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(OperatorStore::NameWidth);
    edtPwd1 = makePasswordEdit(this, QStringLiteral("edtPwd1"), OperatorStore::PasswordWidth);
    edtPwd2 = makePasswordEdit(this, QStringLiteral("edtPwd2"), OperatorStore::PasswordWidth);
    new KeyFilter(edtPwd1, &OperatorStore::isPasswordChar, OperatorMessages::IllegalPassword);
    new KeyFilter(edtPwd2, &OperatorStore::isPasswordChar, OperatorMessages::IllegalPassword);
    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("使用"), QStringLiteral("停用")});
    // The filter is parented to the combo box, so it is deleted along with it.
    cbbState->installEventFilter(new StateFilter(cbbState));
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    // Tab moves focus instead of inserting a tab, so the form's tab order runs through the note
    // box.
    mmNote->setTabChangesFocus(true);
    mmNote->setFixedHeight(60);
    cbbWen = makeQuestionBox(this, QStringLiteral("cbbWen"));
    edtTi = new QLineEdit(this);
    edtTi->setObjectName(QStringLiteral("edtTi"));
    edtTi->setMaxLength(OperatorStore::AnswerWidth);
    Label4 = new QLabel(QStringLiteral("提示：提示问题、问题答案用于找回密码"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QPalette red = Label4->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label4->setPalette(red);

    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {btnSave, btnExit})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户编码 "), edtCode);
    form->addRow(QStringLiteral("用户名称 "), edtName);
    form->addRow(QStringLiteral("登陆密码 "), edtPwd1);
    form->addRow(QStringLiteral("验证密码 "), edtPwd2);
    form->addRow(QStringLiteral("使用状态 "), cbbState);
    form->addRow(QStringLiteral("用户描述 "), mmNote);
    form->addRow(QStringLiteral("提示问题 "), cbbWen);
    form->addRow(QStringLiteral("问题答案"), edtTi);
    // Each pointer is cast to QWidget* so the braced list has a single element type.
    for (QWidget *w : {static_cast<QWidget *>(edtCode), static_cast<QWidget *>(edtName), static_cast<QWidget *>(cbbWen)})
        w->setMinimumWidth(260);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Label4);
    layout->addLayout(buttons);
    // The fixed-size constraint makes the dialog take the layout's size hint and stops the user
    // from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSave, &QPushButton::clicked, this, &TfrmEditUser::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmEditUser::reject);
}

void TfrmEditUser::prepareAdd()
{
    // Setting both the operation type and the mode flag is what lets btnSaveClick proceed.
    FOpType = otAdd;
    m_modeSet = true;
    setWindowTitle(QStringLiteral("新增用户"));
    for (QLineEdit *e : {edtCode, edtName, edtPwd1, edtPwd2, edtTi})
        e->clear();
    mmNote->clear();
    // Clearing both the selected index and the edit text leaves the question box fully empty.
    cbbWen->setCurrentIndex(-1);
    cbbWen->setEditText(QString());
    cbbState->setCurrentIndex(0);
    edtCode->setReadOnly(false);
    edtCode->setFocus();
    // Called last, so the cleared fields count as the starting state rather than as edits.
    markClean();
}

void TfrmEditUser::AddUser()
{
    prepareAdd();
    exec();
}

bool TfrmEditUser::prepareEdit(const QString &code)
{
    FOpType = otEdit;
    m_modeSet = true;
    setWindowTitle(QStringLiteral("修改用户"));
    // In edit mode the code identifies the row being changed, so it cannot be edited.
    makeReadOnly(edtCode);
    std::optional<OperatorRow> row;
    try {
        // The store is opened for the signed-in operator's code, the same way btnSaveClick opens
        // it.
        row = OperatorStore(Session::db(), Session::ctx().UserCode).find(code);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    // An empty optional means no operator has that code; the dialog is not shown.
    if (!row) {
        ShowWarnBox(OperatorMessages::NoSuchUser);
        return false;
    }
    edtCode->setText(row->UserCode);
    edtName->setText(row->UserName);
    // The stored password is a hash and stays where it is: blank boxes keep it.
    edtPwd1->clear();
    edtPwd2->clear();
    edtPwd1->setPlaceholderText(QStringLiteral("不修改请留空"));
    mmNote->setPlainText(row->UserNote);
    // A stored UseState of 1 selects item 0; any other value selects item 1.
    cbbState->setCurrentIndex(row->UseState == 1 ? 0 : 1);
    // The question and answer are not loaded, so they start blank in edit mode.
    cbbWen->setCurrentIndex(-1);
    cbbWen->setEditText(QString());
    edtTi->clear();
    edtName->setFocus();
    markClean();
    return true;
}

bool TfrmEditUser::EditUser(const QString &code)
{
    if (!prepareEdit(code))
        return false;
    exec();
    return true;
}

// field is the int form of OperatorProblem::Field. The two list fields also open their popup, and
// the second password box selects its text so the user can retype it.
void TfrmEditUser::focusField(int field)
{
    using Field = OperatorProblem::Field;
    switch (Field(field)) {
    case Field::Code:
        edtCode->setFocus();
        break;
    case Field::Name:
        edtName->setFocus();
        break;
    case Field::Question:
        cbbWen->setFocus();
        cbbWen->showPopup();
        break;
    case Field::Answer:
        edtTi->setFocus();
        break;
    case Field::Password:
        edtPwd1->setFocus();
        break;
    case Field::PasswordAgain:
        edtPwd2->setFocus();
        edtPwd2->selectAll();
        break;
    case Field::State:
        cbbState->setFocus();
        cbbState->showPopup();
        break;
    case Field::Note:
        mmNote->setFocus();
        break;
    }
}

void TfrmEditUser::btnSaveClick()
{
    // Guards against a save before prepareAdd or prepareEdit has run.
    if (!m_modeSet) {
        ShowWarnBox(QStringLiteral("不处于新增或修改状态。"));
        return;
    }
    OperatorInput in;
    in.UserCode = edtCode->text();
    in.UserName = edtName->text();
    in.Password = edtPwd1->text();
    in.PasswordAgain = edtPwd2->text();
    // Item 0 maps to 1, item 1 maps to 0, and no selection is passed on as -1.
    in.UseState = cbbState->currentIndex() == 0 ? 1 : cbbState->currentIndex() == 1 ? 0 : -1;
    in.UserNote = mmNote->toPlainText();
    in.UserWenTi = cbbWen->currentText();
    in.UserDaan = edtTi->text();
    const bool adding = FOpType == otAdd;
    OperatorStore store(Session::db(), Session::ctx().UserCode);
    try {
        // Validation runs before any write; a problem stops the save and moves focus to its field.
        if (const auto problem = store.validate(in, adding ? OperatorStore::Mode::Add : OperatorStore::Mode::Edit)) {
            ShowWarnBox(problem->message);
            focusField(int(problem->field));
            return;
        }
        if (adding)
            store.add(in);
        else
            store.edit(in);
    } catch (const OperatorRefused &e) {
        ShowWarnBox(e.message());
        return;
    } catch (const SalesError &e) {
        ShowErrorBox((adding ? QStringLiteral("添加用户失败，请关闭该窗口重试。")
                             : QStringLiteral("修改用户失败，请关闭该窗口重试"))
                     + u'\n' + e.message());
        return;
    }
    // Set only after the store accepted the add or edit.
    m_saved = true;
    // The operator who changed its own name works on under it.
    AppContext &ctx = Session::ctx();
    // Only an edit of the signed-in operator's own code updates the session name, using the
    // trimmed new name.
    if (!adding && store.isCurrent(in.UserCode))
        ctx.UserName = in.UserName.trimmed();
    ShowInfoBox(adding ? QStringLiteral("添加用户成功，请返回用户帐户管理界面赋予该用户权限。")
                       : QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    // Runs last, after the success message has been dismissed.
    closeSaved();
}

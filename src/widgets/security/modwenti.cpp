/*
 * Lets the logged-in operator replace its password reminder question and answer, after giving its
 * password and the old question and answer. The constructor shows code and name joined by ')' in a
 * read-only box. It pre-fills the old question from the operator record when that record can be
 * read. btnYesClick takes the code back out of that text and hands the password and the old and
 * new question and answer to CredentialStore::changeQuestion with an AttemptGuard. The dialog then
 * maps the outcome to a message.
 */
#include "modwenti.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "security/attemptguard.h"
#include "security/credentialstore.h"
#include "security/operatorstore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModWenTi::TfrmModWenTi(QWidget *parent)
    : TfrmGuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmModWenTi"));
    setWindowTitle(QStringLiteral("修改当前操作员的密码提示问题"));

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    makeReadOnly(edtCode);
    edtPassword = makePasswordEdit(this, QStringLiteral("edtPassword"));
    cbbOldWenTi = makeQuestionBox(this, QStringLiteral("cbbOldWenTi"));
    edtOldDaan = new QLineEdit(this);
    edtOldDaan->setObjectName(QStringLiteral("edtOldDaan"));
    edtOldDaan->setMaxLength(OperatorStore::AnswerWidth);
    cbbNewWenTi = makeQuestionBox(this, QStringLiteral("cbbNewWenTi"));
    edtNewDaan = new QLineEdit(this);
    edtNewDaan->setObjectName(QStringLiteral("edtNewDaan"));
    edtNewDaan->setMaxLength(OperatorStore::AnswerWidth);
    btnYes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnYes, btnCancel})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("当前操作员"), edtCode);
    form->addRow(QStringLiteral("操作员密码"), edtPassword);
    form->addRow(QStringLiteral("旧的密码问题"), cbbOldWenTi);
    form->addRow(QStringLiteral("旧的密码答案"), edtOldDaan);
    form->addRow(QStringLiteral("新的密码问题 "), cbbNewWenTi);
    form->addRow(QStringLiteral("新的密码答案"), edtNewDaan);
    cbbOldWenTi->setMinimumWidth(260);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnYes, &QPushButton::clicked, this, &TfrmModWenTi::btnYesClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmModWenTi::reject);

    const AppContext &ctx = Session::ctx();
    // When no operator is logged in, the box stays empty, and btnYesClick refuses to go on.
    if (!ctx.UserCode.trimmed().isEmpty())
        edtCode->setText(ctx.UserCode + u')' + ctx.UserName);
    try {
        cbbOldWenTi->setEditText(OperatorStore(Session::db(), ctx.UserCode).question(ctx.UserCode));
    } catch (const SalesError &) {
        // The old question is only a help; it can be typed.
    }
    edtPassword->setFocus();
    markClean();
}

void TfrmModWenTi::btnYesClick()
{
    // The code is the text before the first ')'. For example, "A01)Name" gives "A01". Text without
    // ')' is taken whole.
    const QString code = edtCode->text().section(u')', 0, 0).trimmed();
    // Both checks are needed. They catch an empty box and also text starting with ')', whose part
    // before it is blank.
    if (edtCode->text().trimmed().isEmpty() || code.isEmpty()) {
        ShowWarnBox(QStringLiteral("当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"));
        return;
    }
    using Outcome = CredentialStore::Outcome;
    // Keyed by application path and account set, like the guard in password recovery. After
    // MustWait, it reports how long this code must wait.
    AttemptGuard guard(Session::ctx().AppPath, Session::ctx().AccountSet);
    Outcome outcome;
    try {
        // The question texts are the combos' current text, so a typed question counts as well as a
        // chosen one.
        outcome = CredentialStore(Session::db())
                      .changeQuestion(guard, code, edtPassword->text(), cbbOldWenTi->currentText(), edtOldDaan->text(),
                                      cbbNewWenTi->currentText(), edtNewDaan->text());
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    if (outcome == Outcome::MustWait) {
        ShowWarnBox(AttemptGuard::waitMessage(guard.secondsToWait(code)));
        return;
    }
    if (outcome != Outcome::Ok) {
        ShowWarnBox(CredentialStore::message(outcome));
        // Every other failure sends the focus back to the password box with its text selected,
        // whichever field was wrong.
        edtPassword->setFocus();
        edtPassword->selectAll();
        return;
    }
    ShowInfoBox(QStringLiteral("新的密码提示问题修改成功，请您记住新的内容。"));
    closeSaved();
}

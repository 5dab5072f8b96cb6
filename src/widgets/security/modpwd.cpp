/*
 * Lets the logged-in operator change its own password. The constructor shows the session's code
 * and name in two read-only boxes, with three password boxes under them for the old, new and
 * confirmed password. btnSaveClick passes the session context and the three raw texts to
 * CredentialStore::changeOwnPassword, which runs the checks and stores the result. The dialog only
 * maps the outcome to a message and a field to focus.
 */
#include "modpwd.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "security/credentialstore.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModPWD::TfrmModPWD(QWidget *parent)
    : TfrmGuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));

    edtCurUser = new QLineEdit(this);
    edtCurUser->setObjectName(QStringLiteral("edtCurUser"));
    makeReadOnly(edtCurUser);
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    makeReadOnly(edtUserName);
    edtOldPWD = makePasswordEdit(this, QStringLiteral("edtOldPWD"));
    edtNewPWD = makePasswordEdit(this, QStringLiteral("edtNewPWD"));
    edtNewPWD2 = makePasswordEdit(this, QStringLiteral("edtNewPWD2"));
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnSave, btnClose})
        b->setAutoDefault(false);

    auto *user = new QHBoxLayout;
    user->addWidget(edtCurUser);
    user->addWidget(edtUserName);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("当前用户"), user);
    form->addRow(QStringLiteral("旧密码"), edtOldPWD);
    form->addRow(QStringLiteral("新密码"), edtNewPWD);
    form->addRow(QStringLiteral("确认新密码"), edtNewPWD2);
    edtOldPWD->setMinimumWidth(240);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSave, &QPushButton::clicked, this, &TfrmModPWD::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmModPWD::reject);

    // The boxes are filled from the session once, at construction, so they show the operator who
    // was logged in when the dialog was created.
    edtCurUser->setText(Session::ctx().UserCode);
    edtUserName->setText(Session::ctx().UserName);
    edtOldPWD->setFocus();
    markClean();
}

void TfrmModPWD::btnSaveClick()
{
    using Outcome = CredentialStore::Outcome;
    Outcome outcome;
    try {
        // The texts are passed untrimmed, so blanks in any password count.
        outcome = CredentialStore(Session::db())
                      .changeOwnPassword(Session::ctx(), edtOldPWD->text(), edtNewPWD->text(), edtNewPWD2->text());
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("修改失败，错误信息：") + e.message());
        return;
    }
    // A wrong old password and differing new passwords select the box to retype. A password that
    // is too long only focuses the new password. Any other failure just shows its message.
    if (outcome != Outcome::Ok) {
        ShowWarnBox(CredentialStore::message(outcome));
        if (outcome == Outcome::WrongOldPassword) {
            edtOldPWD->setFocus();
            edtOldPWD->selectAll();
        } else if (outcome == Outcome::NewPasswordsDiffer) {
            edtNewPWD2->setFocus();
            edtNewPWD2->selectAll();
        } else if (outcome == Outcome::PasswordTooLong) {
            edtNewPWD->setFocus();
        }
        return;
    }
    ShowInfoBox(QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
    closeSaved();
}

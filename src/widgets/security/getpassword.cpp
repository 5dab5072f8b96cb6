/*
 * Lets an operator who forgot its password set a new one by answering its reminder question. The
 * constructor builds the form and installs an event filter on three boxes. With the filter, Enter
 * in the code box moves to the answer box, Enter in the answer box moves to the new password, and
 * Enter in the confirmation box submits. Leaving the code box fills the question from the operator
 * record through fillQuestion. btnYesClick passes all five texts and an AttemptGuard to
 * CredentialStore::recover, then turns the outcome into a message and a focused field.
 */
#include "getpassword.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "security/attemptguard.h"
#include "security/credentialstore.h"
#include "security/operatorstore.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGetPassWord::TfrmGetPassWord(QWidget *parent)
    : TfrmGuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmGetPassWord"));
    setWindowTitle(QStringLiteral("找回密码"));

    edtUserCode = new QLineEdit(this);
    edtUserCode->setObjectName(QStringLiteral("edtUserCode"));
    edtUserCode->setMaxLength(OperatorStore::CodeWidth);
    edtWen = new QLineEdit(this);
    edtWen->setObjectName(QStringLiteral("edtWen"));
    edtWen->setMaxLength(OperatorStore::QuestionWidth);
    edtTi = new QLineEdit(this);
    edtTi->setObjectName(QStringLiteral("edtTi"));
    edtTi->setMaxLength(OperatorStore::AnswerWidth);
    edtNewPWD = makePasswordEdit(this, QStringLiteral("edtNewPWD"));
    edtNewPWD2 = makePasswordEdit(this, QStringLiteral("edtNewPWD2"));
    btnYes = new QPushButton(QStringLiteral("提交(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Without auto-default, a focused button does not become the default, so Enter in a line edit
    // never clicks one of them; the event filter alone decides what Enter does.
    for (QPushButton *b : {btnYes, btnClose})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户编码"), edtUserCode);
    form->addRow(QStringLiteral("密码提示问题"), edtWen);
    form->addRow(QStringLiteral("密码提示答案"), edtTi);
    form->addRow(QStringLiteral("新密码"), edtNewPWD);
    form->addRow(QStringLiteral("确认新密码"), edtNewPWD2);
    edtWen->setMinimumWidth(260);
    auto *note = new QLabel(QStringLiteral("回答正确后将设置为新密码。"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    edtUserCode->installEventFilter(this);
    edtTi->installEventFilter(this);
    edtNewPWD2->installEventFilter(this);
    connect(btnYes, &QPushButton::clicked, this, &TfrmGetPassWord::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmGetPassWord::reject);
    edtUserCode->setFocus();
    markClean();
}

// Returning true swallows the key, so neither the line edit nor the dialog's own Enter handling
// sees it. Every other event goes on to the base class filter, as does Enter in a box without a
// filter.
bool TfrmGetPassWord::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtUserCode) {
                // Moving on: the question comes with the code.
                fillQuestion();
                // Moving the focus away raises FocusOut on the code box, so after Enter the
                // question lookup runs a second time.
                edtTi->setFocus();
                return true;
            }
            if (watched == edtTi) {
                edtNewPWD->setFocus();
                return true;
            }
            if (watched == edtNewPWD2) {
                btnYesClick();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && watched == edtUserCode) {
        fillQuestion();
    }
    return TfrmGuardedDialog::eventFilter(watched, event);
}

// A blank code leaves the question box untouched. An unknown code also leaves it as it is, so a
// question the user typed by hand stays. A database error shows its message and the dialog stays
// open.
void TfrmGetPassWord::fillQuestion()
{
    const QString code = edtUserCode->text().trimmed();
    if (code.isEmpty())
        return;
    try {
        OperatorStore store(Session::db(), QString());
        if (store.find(code))
            edtWen->setText(store.question(code));
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

// The guard is built on each click, from the application path and the account set. recover uses it
// to count wrong answers. After MustWait, secondsToWait for this same code gives the time shown.
void TfrmGetPassWord::btnYesClick()
{
    using Outcome = CredentialStore::Outcome;
    // Only the code is trimmed. The question, the answer and both passwords go to recover exactly
    // as typed.
    const QString code = edtUserCode->text().trimmed();
    AttemptGuard guard(Session::ctx().AppPath, Session::ctx().AccountSet);
    Outcome outcome;
    try {
        outcome = CredentialStore(Session::db())
                      .recover(guard, code, edtWen->text(), edtTi->text(), edtNewPWD->text(), edtNewPWD2->text());
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("找回失败：") + e.message());
        return;
    }
    switch (outcome) {
    case Outcome::Ok:
        break;
    case Outcome::MustWait:
        ShowWarnBox(AttemptGuard::waitMessage(guard.secondsToWait(code)));
        return;
    case Outcome::BlankCode:
        ShowWarnBox(CredentialStore::message(outcome));
        edtUserCode->setFocus();
        return;
    case Outcome::BlankQuestion:
        ShowWarnBox(CredentialStore::message(outcome));
        edtWen->setFocus();
        return;
    // A blank answer and a wrong answer both return to the answer box with its text selected, so
    // the next typing replaces it.
    case Outcome::BlankAnswer:
    case Outcome::RecoveryFailed:
        ShowWarnBox(CredentialStore::message(outcome));
        edtTi->setFocus();
        edtTi->selectAll();
        return;
    // Any other failure outcome shows its message and focuses and selects the confirmation box.
    default:
        ShowWarnBox(CredentialStore::message(outcome));
        edtNewPWD2->setFocus();
        edtNewPWD2->selectAll();
        return;
    }
    // Reached only for Ok, because every other case returns.
    ShowInfoBox(QStringLiteral("恭喜您！密码已重新设置，请使用新密码登陆。"));
    closeSaved();
}

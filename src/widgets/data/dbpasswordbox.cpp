/*
 * Text input box for an account set's password; ask() runs it modally and hands back the text only
 * when the user confirms with OK.
 */
#include "dbpasswordbox.h"

TfrmDBPassword::TfrmDBPassword(const QString &prompt, QWidget *parent)
    : QInputDialog(parent)
{
    setObjectName(QStringLiteral("frmDBPassword"));
    setWindowTitle(QStringLiteral("账套密码"));
    setInputMode(QInputDialog::TextInput);
    setTextEchoMode(QLineEdit::Normal);
    setLabelText(prompt);
    setOkButtonText(QStringLiteral("确定"));
    setCancelButtonText(QStringLiteral("取消"));
}

bool TfrmDBPassword::ask(QWidget *parent, const QString &prompt, QString *value)
{
    TfrmDBPassword box(prompt, parent);
    // On cancel `value` is left untouched.
    if (box.exec() != QDialog::Accepted)
        return false;
    *value = box.textValue();
    return true;
}

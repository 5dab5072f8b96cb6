#pragma once

#include "securitywidgets.h"

class QLineEdit;
class QPushButton;

/**
 * TfrmGetPassWord "找回密码": an operator who forgot its password gives its
 * code, the reminder question (filled in from the code) and the answer, and
 * sets a new password typed twice. No password is ever shown. Wrong answers
 * are counted per code; after five the next attempt must wait.
 */
class TfrmGetPassWord : public TfrmGuardedDialog
{
    Q_OBJECT
public:
    explicit TfrmGetPassWord(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillQuestion();
    void btnYesClick();

    QLineEdit *edtUserCode = nullptr;
    QLineEdit *edtWen = nullptr;
    QLineEdit *edtTi = nullptr;
    QLineEdit *edtNewPWD = nullptr;
    QLineEdit *edtNewPWD2 = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnClose = nullptr;
};

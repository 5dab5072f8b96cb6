#pragma once

#include "securitywidgets.h"

class QLineEdit;
class QPushButton;

/**
 * TfrmModPWD "修改当前用户密码": the logged-in operator changes its own
 * password. The old password is the one the program holds since the login
 * (or since the last change here); after a change the program holds the new
 * one, so the screen lock takes it.
 */
class TfrmModPWD : public TfrmGuardedDialog
{
    Q_OBJECT
public:
    explicit TfrmModPWD(QWidget *parent = nullptr);

private:
    void btnSaveClick();

    QLineEdit *edtCurUser = nullptr;
    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtOldPWD = nullptr;
    QLineEdit *edtNewPWD = nullptr;
    QLineEdit *edtNewPWD2 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
};

#pragma once

#include "securitywidgets.h"

class QComboBox;
class QLineEdit;
class QPushButton;

/**
 * TfrmModWenTi "修改当前操作员的密码提示问题": the logged-in operator sets a
 * new reminder question and answer after giving its password and the old
 * question and answer. Wrong attempts are counted (AttemptGuard).
 */
class TfrmModWenTi : public TfrmGuardedDialog
{
    Q_OBJECT
public:
    explicit TfrmModWenTi(QWidget *parent = nullptr);

private:
    void btnYesClick();

    QLineEdit *edtCode = nullptr;
    QLineEdit *edtPassword = nullptr;
    QComboBox *cbbOldWenTi = nullptr;
    QLineEdit *edtOldDaan = nullptr;
    QComboBox *cbbNewWenTi = nullptr;
    QLineEdit *edtNewDaan = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnCancel = nullptr;
};

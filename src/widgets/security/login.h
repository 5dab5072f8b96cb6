#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

/**
 * TfrmLogin: decides who works in this run. The operator is chosen by name, the
 * password is checked against `ZlUserInfo`, and on success the operator's code,
 * name and typed password go into the application context and the code into
 * `LastLoginUser` of the settings file. Start-up reads `CanLogin()` afterwards.
 *
 * Not a TfrmBase: Enter has its own meaning here (next box, or log in).
 */
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    /** True only after a successful login in this dialog. */
    bool CanLogin() const { return m_canLogin; }

Q_SIGNALS:
    /** "找回密码" was clicked: the owner opens the password recovery dialog modally. */
    void recoverPasswordRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void fillNames();
    void lookUpCode();
    void chooseName(const QString &name);
    void setNameText(const QString &name);
    void btnLoginClick();
    void BitBtn2Click();
    void rememberUser(const QString &code);
    void warn(const QString &text);

    QComboBox *cbbName = nullptr;
    QLineEdit *edtCode = nullptr;
    QLineEdit *edtPassWord = nullptr;
    QPushButton *btnLogin = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *bitbtn1 = nullptr;
    QLabel *Label1 = nullptr;

    bool m_canLogin = false;
    bool m_updating = false;   // the program, not the user, is changing the name box
};

#pragma once

#include "app/formbase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

/**
 * TfrmSysSet "系统设置": company data (table ZlCompany), the decimals of prices,
 * quantities and amounts, a few program options and the mail server of the
 * feedback mail (SysSet.ini). Each page is
 * loaded when it is shown and "保存" stores only the visible page; saved values
 * replace the running copies in the application context at once.
 *
 * Modal, created for one use: `TfrmSysSet dlg(mainWindow); dlg.exec();`
 */
class TfrmSysSet : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSysSet(QWidget *parent = nullptr);

    /** Shows the mail page (the feedback mail sends through its server). */
    void showMailPage();

protected:
    void FormCreate() override;

private:
    void buildCompanyPage();
    void buildFloatPage();
    void buildSystemPage();
    void buildMailPage();

    /** Loads the visible page from its store; unsaved edits on it are dropped. */
    void MainPageChange();
    void btnSaveClick();
    /** Refills the input-method list from the desktop each time it drops down. */
    void cbbIMEDropDown();

    void loadCompany();
    void loadFloat();
    void loadSystem();
    void loadMail();
    void saveCompany();
    void saveFloat();
    void saveSystem();
    void saveMail();

    QTabWidget *m_MainPage = nullptr;
    QWidget *m_tbCompany = nullptr;
    QWidget *m_tbFloat = nullptr;
    QWidget *m_tbSysSet = nullptr;
    QWidget *m_tbMail = nullptr;

    QLineEdit *m_edtName = nullptr;
    QLineEdit *m_edtAddr = nullptr;
    QLineEdit *m_edtMan = nullptr;
    QLineEdit *m_edtPhone = nullptr;
    QLineEdit *m_edtFax = nullptr;
    QLineEdit *m_edtEmail = nullptr;
    QLineEdit *m_edtYB = nullptr;
    QLineEdit *m_edtURL = nullptr;
    QLineEdit *m_edtNote = nullptr;

    QComboBox *m_cbbPrice = nullptr;
    QComboBox *m_cbbCnt = nullptr;
    QComboBox *m_cbbMoney = nullptr;

    QComboBox *m_cbbFontSize = nullptr;
    QComboBox *m_cbbIME = nullptr;
    QCheckBox *m_btnOutTip = nullptr;
    QCheckBox *m_btnUpUser = nullptr;
    QCheckBox *m_btnAutoBackup = nullptr;

    QLineEdit *m_edtMailServer = nullptr;
    QLineEdit *m_edtMailPort = nullptr;
    QComboBox *m_cbbMailSecurity = nullptr;
    QLineEdit *m_edtMailUser = nullptr;
    QLineEdit *m_edtMailPassword = nullptr;
    QLineEdit *m_edtMailFrom = nullptr;
    QLineEdit *m_edtMailTo = nullptr;
    bool m_mailPasswordStored = false;

    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnClose = nullptr;
};

#pragma once

#include "app/formbase.h"

class AccountSetStore;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/** TfrmAddDB: creates a stand-alone account set from the template and registers it. */
class TfrmAddDB : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmAddDB(AccountSetStore &store, QWidget *parent = nullptr);

private:
    void create();
    void refuseName(const QString &message);

    AccountSetStore &m_store;
    QLineEdit *m_edtName;
    QLineEdit *m_edtPWD;
    QPlainTextEdit *m_mmNote;
    QPushButton *m_btnYes;
    QPushButton *m_btnClose;
};

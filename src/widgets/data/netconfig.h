#pragma once

#include "app/formbase.h"

class QLineEdit;
class QRadioButton;
class QPushButton;

/**
 * TfrmNetConfig: the network edition's server settings (section `Servercfg`
 * of the settings file). Never connects; saved values count from the next start.
 */
class TfrmNetConfig : public TfrmBase
{
    Q_OBJECT
public:
    /** `appPath` is the program home, ending in "/". */
    explicit TfrmNetConfig(const QString &appPath, QWidget *parent = nullptr);

    /** Shows the dialog modally and frees it (the hook after a failed server connection). */
    static void showModal(const QString &appPath, QWidget *parent = nullptr);

    QString settingsPath() const { return m_settingsPath; }

private:
    void loadSettings();
    void save();

    QString m_appPath;
    QString m_settingsPath;
    QRadioButton *m_btnLocal;
    QRadioButton *m_btnNet;
    QLineEdit *m_edtIP;
    QLineEdit *m_edtPort;
    QLineEdit *m_edtName;
    QLineEdit *m_edtPwd;
    QPushButton *m_btnYes;
    QPushButton *m_btnNo;
};

#pragma once

#include "securitywidgets.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/**
 * TfrmSendMail "Zanvo软件科技邮件发送程序": a feedback message to the maker,
 * sent through the mail server of the settings ([Mail] of SysSet.ini). Until
 * that is set the dialog says so and offers the mail settings instead of
 * failing at the send. The transfer runs off the interface thread while the
 * dialog waits; a failed send keeps the dialog open with everything typed.
 */
class TfrmSendMail : public TfrmGuardedDialog
{
    Q_OBJECT
public:
    explicit TfrmSendMail(QWidget *parent = nullptr);

    /** Opens the mail settings; by default the settings dialog on its mail page. */
    void setSettingsOpener(std::function<void(QWidget *)> opener) { m_openSettings = std::move(opener); }
    /** Whether the mail settings were complete when last read. */
    bool isConfigured() const { return m_configured; }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QString unsavedQuestion() const override { return QStringLiteral("留言尚未发送，确定要关闭吗？"); }

private:
    void readSettings();
    void openSettings();
    void BitBtn1Click();

    QLineEdit *edtEmail = nullptr;
    QLineEdit *edtIM = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtDown = nullptr;
    QLineEdit *edtFax = nullptr;
    QLineEdit *edtSoft = nullptr;
    QPlainTextEdit *mmText = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lblMailNotSet = nullptr;
    QPushButton *btnMailSet = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

    std::function<void(QWidget *)> m_openSettings;
    bool m_configured = false;
    bool m_sending = false;
};

/*
 * Builds a fixed-size modal dialog that edits the Servercfg section of SysSet.ini in the program
 * home: a choice between this machine and another server, the server name or IP, the port, the
 * database user and the password. The constructor lays out the widgets, fills them through
 * loadSettings and only then wires the radio buttons. save checks the trimmed fields, loads the
 * file again, converts the password through the data module, and writes all five keys before
 * accepting. Any failure shows why and keeps the dialog open.
 */
#include "netconfig.h"

#include "app/inifile.h"
#include "app/messagebox.h"
#include "app/error.h"
#include "data/datamodule.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Section name shared by every key read and written below.
const QString kServercfg = QStringLiteral("Servercfg");
// Put in the server field when local login is chosen; also the ServerIP default when the key is
// absent.
const QString kLocalHost = QStringLiteral("127.0.0.1");
const QString kDefaultPort = QStringLiteral("5432");
const QString kDefaultUser = QStringLiteral("postgres");
}

// m_settingsPath is appPath with SysSet.ini appended directly, so appPath has to end in a
// separator.
TfrmNetConfig::TfrmNetConfig(const QString &appPath, QWidget *parent)
    : TfrmBase(parent), m_appPath(appPath), m_settingsPath(appPath + QStringLiteral("SysSet.ini"))
{
    setObjectName(QStringLiteral("frmNetConfig"));
    setWindowTitle(QStringLiteral("服务器配置程序"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(384, 347);

    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(QStringLiteral("服务器配置信息"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("客户端登陆到服务器必须要正确配置此信息。"), this));

    auto *server = new QGroupBox(QStringLiteral("登陆服务器"), this);
    auto *serverForm = new QFormLayout(server);
    m_btnLocal = new QRadioButton(QStringLiteral("登陆到本机"), server);
    m_btnLocal->setObjectName(QStringLiteral("btnLocal"));
    m_btnNet = new QRadioButton(QStringLiteral("登陆到其它服务器"), server);
    m_btnNet->setObjectName(QStringLiteral("btnNet"));
    auto *modes = new QHBoxLayout;
    modes->addWidget(m_btnLocal);
    modes->addWidget(m_btnNet);
    modes->addStretch();
    serverForm->addRow(QStringLiteral("登陆方式："), modes);
    m_edtIP = new QLineEdit(server);
    m_edtIP->setObjectName(QStringLiteral("edtIP"));
    serverForm->addRow(QStringLiteral("服务器名或IP："), m_edtIP);
    m_edtPort = new QLineEdit(server);
    m_edtPort->setObjectName(QStringLiteral("edtPort"));
    // The validator lets only digit strings through, the empty one included. Values such as 0 or
    // 99999 pass it, so save checks the 1 to 65535 range itself.
    m_edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edtPort));
    serverForm->addRow(QStringLiteral("服务器端口号："), m_edtPort);
    layout->addWidget(server);

    auto *login = new QGroupBox(QStringLiteral("登陆数据库"), this);
    auto *loginForm = new QFormLayout(login);
    m_edtName = new QLineEdit(login);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    loginForm->addRow(QStringLiteral("数据库用户名："), m_edtName);
    m_edtPwd = new QLineEdit(login);
    m_edtPwd->setObjectName(QStringLiteral("edtPwd"));
    m_edtPwd->setEchoMode(QLineEdit::Password);
    loginForm->addRow(QStringLiteral("用户密码："), m_edtPwd);
    layout->addWidget(login);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnYes = new QPushButton(QStringLiteral("保存(&Y)"), this);
    m_btnYes->setObjectName(QStringLiteral("btnYes"));
    m_btnYes->setAutoDefault(false);
    m_btnNo = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_btnNo->setObjectName(QStringLiteral("btnNo"));
    m_btnNo->setAutoDefault(false);
    buttons->addWidget(m_btnYes);
    buttons->addWidget(m_btnNo);
    layout->addLayout(buttons);

    loadSettings();

    // Connected after loading, so the stored server name is not overwritten.
    connect(m_btnLocal, &QRadioButton::toggled, this, [this](bool on) {
        // Choosing local fills in 127.0.0.1. Choosing another server clears the field, so the user
        // must type a name before save will accept.
        if (on)
            m_edtIP->setText(kLocalHost);
    });
    connect(m_btnNet, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_edtIP->clear();
    });
    connect(m_btnYes, &QPushButton::clicked, this, &TfrmNetConfig::save);
    connect(m_btnNo, &QPushButton::clicked, this, &TfrmNetConfig::reject);
}

// The dialog lives on the stack and is destroyed when exec returns. exec's result is not needed
// because save writes the file itself.
void TfrmNetConfig::showModal(const QString &appPath, QWidget *parent)
{
    TfrmNetConfig dialog(appPath, parent);
    dialog.exec();
}

void TfrmNetConfig::loadSettings()
{
    IniFile ini(m_settingsPath);
    ini.load(); // an unreadable file shows the defaults
    // LinkFlag 1, which is also the default when the key is absent, selects local; any other value
    // selects another server. The two buttons share a parent, so checking one unchecks the other.
    if (ini.readInteger(kServercfg, QStringLiteral("LinkFlag"), 1) == 1)
        m_btnLocal->setChecked(true);
    else
        m_btnNet->setChecked(true);
    // The stored ServerIP is shown as saved, even when local is chosen.
    m_edtIP->setText(ini.readString(kServercfg, QStringLiteral("ServerIP"), kLocalHost));
    m_edtPort->setText(ini.readString(kServercfg, QStringLiteral("ServerPort"), kDefaultPort));
    m_edtName->setText(ini.readString(kServercfg, QStringLiteral("LoginNetName"), kDefaultUser));
    try {
        // PWD holds the form produced by Tdm::serverPasswordToStore, and storedServerPassword
        // turns it back into the text shown. A missing key reads as the default empty string.
        m_edtPwd->setText(Tdm::storedServerPassword(m_appPath, ini.readString(kServercfg, QStringLiteral("PWD"))));
    } catch (const SalesError &) {
        m_edtPwd->clear(); // the key is gone: the password has to be typed again
    }
}

void TfrmNetConfig::save()
{
    // The trimmed values are both checked and written, so surrounding spaces never reach the file.
    const QString ip = m_edtIP->text().trimmed();
    const QString port = m_edtPort->text().trimmed();
    const QString user = m_edtName->text().trimmed();
    if (ip.isEmpty()) {
        ShowWarnBox(QStringLiteral("服务器名或IP地址不能为空。"));
        m_edtIP->setFocus();
        return;
    }
    if (port.isEmpty()) {
        ShowWarnBox(QStringLiteral("请输入服务器端口号。"));
        m_edtPort->setFocus();
        return;
    }
    bool ok = false;
    // For example, "70000" parses with ok set but fails the range test. The empty case has already
    // returned above.
    const int portNumber = port.toInt(&ok);
    if (!ok || portNumber < 1 || portNumber > 65535) {
        // Saved as it is, the next start could not connect at all.
        ShowWarnBox(QStringLiteral("服务器端口号应在 1 到 65535 之间，请重新输入。"));
        m_edtPort->setFocus();
        m_edtPort->selectAll();
        return;
    }
    if (user.isEmpty()) {
        ShowWarnBox(QStringLiteral("数据库用户名不能为空。默认为：") + kDefaultUser);
        m_edtName->setFocus();
        return;
    }

    // Unlike in loadSettings, a load failure here aborts the save instead of falling back to
    // defaults.
    IniFile ini(m_settingsPath);
    if (!ini.load()) {
        ShowErrorBox(ini.errorString() + QStringLiteral("\n服务器配置信息没有保存。"));
        return;
    }
    QString storedPassword;
    // The password is converted before any key is written, so a conversion error returns with
    // nothing changed and nothing saved.
    try {
        storedPassword = Tdm::serverPasswordToStore(m_appPath, m_edtPwd->text());
    } catch (const SalesError &e) {
        ShowErrorBox(e.message() + QStringLiteral("\n服务器配置信息没有保存。"));
        return;
    }
    // 1 for local and 2 for another server, matching the test in loadSettings.
    ini.writeInteger(kServercfg, QStringLiteral("LinkFlag"), m_btnLocal->isChecked() ? 1 : 2);
    ini.writeString(kServercfg, QStringLiteral("ServerIP"), ip);
    ini.writeString(kServercfg, QStringLiteral("ServerPort"), port);
    ini.writeString(kServercfg, QStringLiteral("LoginNetName"), user);
    ini.writeString(kServercfg, QStringLiteral("PWD"), storedPassword);
    if (!ini.save()) {
        ShowErrorBox(ini.errorString() + QStringLiteral("\n服务器配置信息没有保存。"));
        return;
    }
    // The message tells the user the new values apply only after a restart.
    ShowInfoBox(QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    accept();
}

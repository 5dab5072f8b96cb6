#pragma once

#include <QString>

/** Values of the edition flags `MultiDB` and `DBType`. */
namespace Edition {
constexpr int Off = 326;     ///< single account set / stand-alone file
constexpr int On = 929;      ///< choice of account sets / network server
}

/**
 * The process-wide values loaded after connecting (`Tdm::InitVar`) or set at
 * login. Windows read these instead of going back to the file or the database.
 */
struct AppContext
{
    QString AppPath;          ///< program home, always ending in "/"
    QString HelpFile;
    QString AccountSet = QStringLiteral("默认账套");
    int DBType = Edition::Off;
    int MultiDB = Edition::Off;

    QString UserCode;
    QString UserName;
    QString UserPassWord;     ///< as typed at login, for the screen lock

    QString CompanyName, CompanyAddr, CompanyPhone, CompanyFax, CompanyMan, CompanyEmail;

    QString PriceSet = QStringLiteral("0.00");
    QString CountSet = QStringLiteral("0.00");
    QString MoneySet = QStringLiteral("0.00");
    int FontSize = 8;
    QString ImeName;
    QString DefaultEmp;
    int OutIfTip = 0;
    int IfLogin = 0;
    int AutoBackup = 0;
    int FirstRun = 0;
    int HelpTip = 0;
    QString LastLoginUser = QStringLiteral("admin");
    QString AutoDir;
    int LinkFlag = 1;
    QString ServerBackupDir;

    QString settingsPath() const { return AppPath + QStringLiteral("SysSet.ini"); }
    bool isNetwork() const { return DBType == Edition::On; }
};

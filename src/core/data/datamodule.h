#pragma once

#include "app/appcontext.h"
#include "database.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

/**
 * The data module: owns the account-set connection `ADOCon` (and, in the network
 * edition, the register connection `ADOMutilCon`), loads the application context
 * and offers the small services many windows share. No widgets: the few places
 * where it must show something go through `Hooks`, which the widget layer fills.
 */
class Tdm
{
public:
    struct Hooks
    {
        std::function<void(const QString &text, const QString &title)> showError;
        std::function<void()> showNetConfig;   ///< server settings dialog after a failed server connection
        std::function<void()> busyShow;        ///< the "reading from the database" banner
        std::function<void()> busyHide;
    };

    explicit Tdm(AppContext &context);
    ~Tdm();

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    AppContext &context() { return m_ctx; }

    /**
     * Connects by `DBType` and runs `InitVar`. On a failure it shows the error
     * (and, in the network edition, the server settings), requests termination
     * and returns false.
     */
    bool DataModuleCreate();
    bool terminationRequested() const { return m_terminate; }
    QString lastError() const { return m_lastError; }

    void ConnToAccess();
    void ConnToMSSQL2000();
    void ConnToMutil();
    void InitVar();

    /** The open account set; throws SalesError when not connected. */
    const Database &ADOCon() const;
    const Database *ADOMutilCon() const { return m_mutilCon.get(); }
    bool isConnected() const { return m_con != nullptr; }
    void closeConnections();
    /**
     * Lets go of the account-set file for a restore or compaction while the
     * connection object (which windows hold) stays; reopenAccountSet() opens
     * the file again (then the new one) and reloads the context. Throws SalesError.
     */
    void releaseAccountSet();
    void reopenAccountSet();
    /** Takes an already open account-set connection (tests, tools that open it themselves). */
    void adoptConnection(std::unique_ptr<Database> con) { m_con = std::move(con); }

    /** Path of the SQLite account-set file of `AccountSet`. */
    QString accountSetFile() const;
    /** Server settings from `Servercfg`, read now. */
    ServerParams serverParams() const;
    /**
     * The server password of `Servercfg/PWD` as stored: scrambled with the
     * home's key (HomeSecret), or as typed in a file written before. Throws
     * SalesError when a scrambled password cannot be read back.
     */
    static QString storedServerPassword(const QString &appPath, const QString &stored);
    /** What `Servercfg/PWD` holds for `password`. */
    static QString serverPasswordToStore(const QString &appPath, const QString &password);

    // Services.
    QString GetBillCode(const QString &ATableName, const QString &AFieldName, const QString &ABillCodeHeader,
                        const QDate &day = {}) const;
    bool HaveValue(const QString &ATableName, const QString &AFieldName, const QString &AFieldValue) const;
    QString GetSpField(const QString &SpCode, const QString &SpField) const;
    bool CheckEmp() const;
    bool CheckSp() const;
    bool CheckCus() const;
    QString GetDefaultEmp() const;
    QString GetIME() const;

private:
    bool fail(const QString &message, bool network);

    AppContext &m_ctx;
    Hooks m_hooks;
    std::unique_ptr<Database> m_con;
    std::unique_ptr<Database> m_mutilCon;
    bool m_terminate = false;
    QString m_lastError;
};

/** Texts of the connection failures. */
namespace ConnectionMessages {
QString missingFile();
inline const QString AccessFailed = QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！");
inline const QString ServerFailed = QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。");
inline const QString RegisterFailed = QStringLiteral("连接到远程的账套管理文件失败，请正确配置服务器信息。");
}

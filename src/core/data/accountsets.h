#pragma once

#include "database.h"

#include <QList>
#include <QString>
#include <memory>

/** One row of the account-set register `MultiDBTable`. */
struct AccountSetEntry
{
    QString name;      ///< `DBName`
    QString created;   ///< `DBData`, as stored ("yyyy-mm-dd hh:mm:ss")
    QString note;      ///< `DBNote`
};

/**
 * The account-set register: the list of account sets with their passwords, and
 * the stand-alone operations that keep the `data` folder and the register in
 * step (create, delete, change password).
 *
 * Stand-alone, the register is the file data/MultiDB.db and each account set a
 * copy of the template data/zvSale.db. Networked, the register is the server
 * database "MutilDB" and each account set a database of its own, prepared by
 * the server command of salesledger-cli.
 *
 * Passwords are stored as PasswordHash hashes; a plain password left in an old
 * register still compares exactly.
 */
class AccountSetStore
{
public:
    /** Why a name cannot be used for a new account set. */
    enum class NameCheck {
        Ok,
        Empty,          ///< nothing but blanks
        Template,       ///< the template's own file name
        Reserved,       ///< the register's file name
        Invalid,        ///< not a file name on Linux and Windows alike
        FileExists,     ///< data/<name>.db exists (letter case ignored)
        Registered,     ///< a register row with the name exists (letter case ignored)
    };

    enum class RemoveResult {
        Removed,
        WrongPassword,  ///< no row with that name and password
        FileMissing,
        FileNotRemoved, ///< the file could not be taken away; file and row are kept
    };

    /** Opens data/MultiDB.db under `appPath`. Throws SalesError with the text the chooser shows. */
    static std::unique_ptr<AccountSetStore> openLocal(const QString &appPath);
    /** Opens the server register "MutilDB". Throws SalesError with the driver's text. */
    static std::unique_ptr<AccountSetStore> openServer(const ServerParams &server);

    /**
     * A store over an open register. `dataDir` (ending in "/") holds the
     * account-set files; empty for a server register.
     */
    AccountSetStore(std::unique_ptr<Database> registerDb, QString dataDir);
    ~AccountSetStore();

    const Database &db() const { return *m_db; }
    bool hasFiles() const { return !m_dataDir.isEmpty(); }
    QString dataDir() const { return m_dataDir; }
    /** data/<trimmed name>.db */
    QString fileOf(const QString &name) const;
    bool fileExists(const QString &name) const;

    /** The register rows, oldest first. Throws SalesError. */
    QList<AccountSetEntry> list() const;
    bool isRegistered(const QString &name) const;

    /** Checks a name for a new stand-alone account set, in the order the create dialog reports. */
    NameCheck checkNewName(const QString &name) const;
    /** The warning for a refused name. */
    static QString nameCheckMessage(NameCheck check);
    /** The file-name rules alone (no look at the data folder or the register). */
    static bool isValidFileName(const QString &name);

    /**
     * Creates a stand-alone account set: copies the template to data/<name>.db
     * and registers it, all or nothing. An empty password stands for
     * DefaultPassword. Throws SalesError (a refused name, a failed copy or a
     * failed insert); nothing is left behind on failure.
     */
    void create(const QString &name, const QString &password, const QString &note);
    /** Inserts the register row alone (server account sets). Throws SalesError. */
    void registerAccountSet(const QString &name, const QString &password, const QString &note);

    /** True when the register holds the name with this password. */
    bool checkPassword(const QString &name, const QString &password) const;
    /**
     * Deletes the account-set file and its register row together; when either
     * cannot go, both stay. Throws SalesError on a database error.
     */
    RemoveResult remove(const QString &name, const QString &password);
    /**
     * Finishes what a crash interrupted, from the work files it left in the
     * data folder: a creation whose register row was committed gets its file
     * (otherwise the work copy is removed, or the row too when the copy is
     * unusable); a deletion whose row is still there gets its file back, one
     * whose row is gone loses the parked file. Returns a notice per account
     * set it changed. Throws SalesError on a register error.
     */
    QStringList recoverInterrupted();
    /** Sets a new password when the old one matches; false otherwise. Throws SalesError. */
    bool changePassword(const QString &name, const QString &oldPassword, const QString &newPassword);

    /** The password of a new account set created without one. */
    static const QString DefaultPassword;

    // Server side.
    static bool serverDatabaseExists(const Database &maintenance, const QString &name);
    /** CREATE DATABASE; true when made, false when someone else made it first. Throws SalesError. */
    static bool createServerDatabase(const Database &maintenance, const QString &name);
    static void dropServerDatabase(const Database &maintenance, const QString &name);
    /**
     * Makes the register database "MutilDB" and its tables when missing.
     * Safe when another client does the same at the same moment. Returns what it
     * made, for the command's report. Throws SalesError.
     */
    struct ServerRegisterSetup
    {
        bool createdDatabase = false;
        bool createdTables = false;
    };
    static ServerRegisterSetup ensureServerRegister(const ServerParams &server,
                                                    const QString &maintenanceDb = QStringLiteral("postgres"));
    /** The file-name rules plus what a server database name needs. */
    static bool isValidServerName(const QString &name);

private:
    bool passwordMatches(const QString &name, const QString &password) const;

    std::unique_ptr<Database> m_db;
    QString m_dataDir;
};

/** Texts of the register's connection failures, as the chooser shows them. */
namespace AccountSetMessages {
QString registerMissing();
QString creationCompleted(const QString &name);
QString creationUndone(const QString &name);
QString deletionCompleted(const QString &name);
QString deletionUndone(const QString &name);
inline const QString ConnectFailed = QStringLiteral("连接失败：");
}

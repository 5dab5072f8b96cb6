#pragma once

#include "app/error.h"
#include "dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

/** A failed statement: the driver's message, with the error for callers that inspect it. */
class DbError : public SalesError
{
public:
    explicit DbError(const QSqlError &error, const QString &text) : SalesError(text), m_error(error) {}
    const QSqlError &error() const { return m_error; }

private:
    QSqlError m_error;
};

/** Where a PostgreSQL database lives; `Servercfg` of the settings file, or a test server. */
struct ServerParams
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user = QStringLiteral("postgres");
    QString password;

    /** Parses a libpq "key=value ..." string (host, port, user, password, dbname). */
    static ServerParams fromConnInfo(const QString &connInfo, QString *dbName = nullptr);
};

/**
 * One open connection: a Qt SQL connection with its dialect. Every query goes
 * through prepare-and-bind; failures throw SalesError carrying the driver's text.
 */
class Database
{
public:
    /** The text a user reads for a driver error: the database's own message, else the driver's. */
    static QString errorText(const QSqlError &error);

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /**
     * Opens an SQLite file (which must exist) with WAL, foreign keys on and a busy
     * timeout. Throws SalesError with the driver's message when the file is not a
     * readable database. `check` runs before anything is written to the file
     * and may throw to refuse it.
     */
    static std::unique_ptr<Database> openSqlite(const QString &path,
                                                const std::function<void(const Database &)> &check = {});
    /** Creates the file when missing. */
    static std::unique_ptr<Database> createSqlite(const QString &path);
    static std::unique_ptr<Database> openPostgres(const ServerParams &server, const QString &dbName,
                                                  int connectTimeoutSeconds = 10);

    Engine engine() const { return m_dialect->engine(); }
    const Dialect &dialect() const { return *m_dialect; }
    QSqlDatabase handle() const { return QSqlDatabase::database(m_name, false); }
    const QString &connectionName() const { return m_name; }
    /** The file (SQLite) or database name (PostgreSQL). */
    const QString &target() const { return m_target; }

    /** Prepares, binds each ":name" of `params`, executes; throws SalesError on failure. */
    QSqlQuery run(const QString &sql, const QVariantMap &params = {}) const;
    /** Runs a statement without parameters (DDL, PRAGMA). */
    void execute(const QString &sql) const;
    /** First column of the first row, or an invalid QVariant when there is no row. */
    QVariant scalar(const QString &sql, const QVariantMap &params = {}) const;
    /** Number of rows a write changed. */
    int write(const QString &sql, const QVariantMap &params = {}) const;

    /**
     * Runs a transaction-control statement (BEGIN, COMMIT, SAVEPOINT ...). On
     * SQLite each text is prepared once per connection: a bill save runs four
     * of them, and parsing them again each time cost more than the inserts' binding.
     */
    void control(const QString &sql) const;

    bool hasTable(const QString &table) const;
    QStringList columnsOf(const QString &table) const;

    void close();
    /**
     * Closes the connection but keeps this object (and its name) for
     * resume(): the account set's file can then be replaced while every
     * window that holds this Database keeps a valid reference. Open queries
     * end.
     */
    void suspend();
    /** Opens the suspended connection again, with the settings it was opened with. Throws SalesError. */
    void resume();

private:
    Database(QString name, Engine engine, QString target);
    static std::unique_ptr<Database> connectSqlite(const QString &path,
                                                   const std::function<void(const Database &)> &check);
    void configureSqlite() const;
    QString m_name;
    QString m_target;
    const Dialect *m_dialect;
    mutable QHash<QString, QSqlQuery> m_control;
};

/**
 * A write transaction that rolls back unless committed. On SQLite it starts
 * with BEGIN IMMEDIATE so two writers queue instead of failing half-way.
 */
class Transaction
{
public:
    explicit Transaction(const Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();

private:
    const Database &m_db;
    bool m_open = false;
};

/** A savepoint inside a transaction, released or rolled back to. */
class Savepoint
{
public:
    Savepoint(const Database &db, QString name);
    ~Savepoint();
    void release();
    void rollback();

private:
    const Database &m_db;
    QString m_name;
    bool m_open = false;
};

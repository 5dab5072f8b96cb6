#pragma once

#include "app/error.h"
#include "dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <type_traits>

/** A failed statement: the driver's message, with the error for callers that inspect it. */
class DbError : public SalesError
{
public:
    enum class Cause {
        Statement,       ///< the statement itself failed
        ConnectionLost,  ///< the server went away; nothing of an open transaction was kept
        CommitUncertain, ///< the server went away during COMMIT: the work may or may not be kept
    };
    explicit DbError(const QSqlError &error, const QString &text, Cause cause = Cause::Statement)
        : SalesError(text), m_error(error), m_cause(cause)
    {
    }
    const QSqlError &error() const { return m_error; }
    Cause cause() const { return m_cause; }
    bool connectionLost() const { return m_cause != Cause::Statement; }

private:
    QSqlError m_error;
    Cause m_cause;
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
class Transaction;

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
    /**
     * Like run(), for a result read a little at a time while other statements
     * run on the connection: SQLite steps through it as it is read;
     * PostgreSQL's driver receives the whole result first, since the next
     * statement would drop a result still streaming in.
     */
    QSqlQuery runOpen(const QString &sql, const QVariantMap &params = {}) const;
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

    /** What a user reads when the server went away: one sentence instead of the driver's text. */
    static const QString ConnectionLostMessage;
    /** The same when it went away while a transaction was being committed. */
    static const QString CommitUncertainMessage;

    /**
     * What a user reads when a value holds a NUL character. Neither engine
     * keeps such a text as typed (the PostgreSQL driver cuts the statement
     * at it, SQLite's text functions stop there), so no statement is run with one.
     */
    static const QString NulCharacterMessage;
    /** Throws SalesError(NulCharacterMessage), before the driver sees them, when a text value holds a NUL. */
    static void requireNoNul(const QVariantMap &params);
    static void requireNoNul(const QVariantList &values);

    /** True when the error means the connection to the server is gone (PostgreSQL). */
    static bool isConnectionLoss(const QSqlError &error);
    /**
     * The error a failed statement throws: the driver's text, or the lost-connection
     * message, after which the next statement outside a transaction connects again.
     */
    DbError failure(const QSqlError &error) const;
    /** Connects again when a lost connection was seen and no transaction is open. */
    void ensureConnected() const;
    /** Closes and opens the connection with the same parameters; throws DbError when the server is still away. */
    void reconnect() const;
    /** Counts the reconnections: statements prepared before a change belong to a closed connection. */
    quint64 generation() const { return m_generation; }
    /** True inside a Transaction. */
    bool inTransaction() const { return m_txDepth > 0; }

    /**
     * Runs `work` in a write transaction and commits it. A serialization
     * failure or deadlock (PostgreSQL 40001, 40P01), or a connection lost
     * before COMMIT (the server dropped the whole transaction), runs it again
     * on a fresh transaction, up to `attempts` times in all; anything else,
     * and a loss during COMMIT, is thrown at once. `work` must do nothing but
     * database work, since it may run more than once. Inside a transaction
     * already open, `work` simply runs as part of it (once; the outer one is
     * what runs again).
     */
    template<class Work>
    auto transact(Work &&work, int attempts = 3) const;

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
    QSqlQuery runWith(const QString &sql, const QVariantMap &params, bool forwardOnly) const;
    static std::unique_ptr<Database> connectSqlite(const QString &path,
                                                   const std::function<void(const Database &)> &check);
    friend class Transaction;
    void configureSqlite() const;
    mutable QString m_name;
    mutable QStringList m_retired; ///< connections given up after a loss, removed when this one closes
    QString m_target;
    const Dialect *m_dialect;
    mutable QHash<QString, QSqlQuery> m_control;
    mutable int m_txDepth = 0;
    mutable const Transaction *m_current = nullptr; ///< the open transaction, for work that joins it
    mutable bool m_broken = false;
    mutable quint64 m_generation = 0;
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
    void close();

    const Database &m_db;
    bool m_open = false;
};

namespace DatabaseRetry {
/** True for a failure worth running the whole transaction again for. */
bool retryable(const DbError &error);
/** Waits a little longer after each attempt. */
void pause(int attempt);
}

template<class Work>
auto Database::transact(Work &&work, int attempts) const
{
    if (m_current)
        return work(*m_current);
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(*this);
            if constexpr (std::is_void_v<decltype(work(tx))>) {
                work(tx);
                tx.commit();
                return;
            } else {
                auto result = work(tx);
                tx.commit();
                return result;
            }
        } catch (const DbError &e) {
            if (attempt >= attempts || !DatabaseRetry::retryable(e))
                throw;
            DatabaseRetry::pause(attempt);
        }
    }
}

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

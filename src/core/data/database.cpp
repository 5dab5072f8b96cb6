/*
 * Wraps one named QSqlDatabase connection, either to a SQLite file or to a PostgreSQL server: it
 * opens with each engine's settings, runs statements with bound parameters, turns driver errors
 * into DbError and connects again after a lost server connection. Transaction and Savepoint send
 * their statements through control(), which on SQLite keeps one prepared query per statement text.
 * m_txDepth, kept by Transaction, decides whether a read may be repeated and whether a
 * reconnection may happen. Each reconnection changes the connection name; the old names wait in
 * m_retired until close() removes them.
 */
#include "database.h"

#include "app/error.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {

// QSqlDatabase registers connections by name; the atomic counter keeps names unique even when
// several threads open connections.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("salesledger-%1").arg(counter.fetchAndAddRelaxed(1));
}


} // namespace

// Prefers the server's own text, then the driver's, then the combined text.
QString Database::errorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty())
        t = d;
    return t.isEmpty() ? e.text() : t;
}

// Parts are split on blanks, so no value may hold a space; parts without "=" or starting with it
// are skipped, and a port that is not a number becomes 0.
ServerParams ServerParams::fromConnInfo(const QString &connInfo, QString *dbName)
{
    ServerParams p;
    const QStringList parts = connInfo.split(u' ', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int eq = part.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString k = part.left(eq).trimmed().toLower();
        const QString v = part.mid(eq + 1).trimmed();
        if (k == QLatin1String("host") || k == QLatin1String("hostaddr"))
            p.host = v;
        else if (k == QLatin1String("port"))
            p.port = v.toInt();
        else if (k == QLatin1String("user"))
            p.user = v;
        else if (k == QLatin1String("password"))
            p.password = v;
        else if (k == QLatin1String("dbname") && dbName)
            *dbName = v;
    }
    return p;
}

Database::Database(QString name, Engine engine, QString target)
    : m_name(std::move(name)), m_target(std::move(target)), m_dialect(&Dialect::forEngine(engine))
{
}

Database::~Database()
{
    close();
}

// An empty name means already closed, so a second call does nothing. Cached queries go first, and
// the scoped handle copy ends before removeDatabase, which Qt wants with no handle still in use.
void Database::close()
{
    if (m_name.isEmpty())
        return;
    m_control.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    for (const QString &old : std::as_const(m_retired))
        QSqlDatabase::removeDatabase(old);
    m_retired.clear();
}

std::unique_ptr<Database> Database::createSqlite(const QString &path)
{
    return connectSqlite(path, {});
}

// If any step throws, the unique_ptr destroys the Database, whose close() removes the connection
// just added.
std::unique_ptr<Database> Database::connectSqlite(const QString &path, const std::function<void(const Database &)> &check)
{
    const QString name = nextConnectionName();
    std::unique_ptr<Database> d(new Database(name, Engine::SQLite, path));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // SQLite waits up to 30 seconds for a lock held by another connection before it reports the
    // file busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open())
        throw SalesError(Database::errorText(db.lastError()));
    // Reads only: a file that is not ours is left exactly as it was.
    d->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (check)
        check(*d);
    d->configureSqlite();
    return d;
}

void Database::configureSqlite() const
{
    execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    // FULL: a commit is on the disk before it returns, so a bill reported
    // saved survives a power cut (NORMAL may lose the last commits in WAL mode).
    execute(QStringLiteral("PRAGMA synchronous=FULL"));
}

// The connection is closed but stays registered, so resume() can open it again with the same
// settings.
void Database::suspend()
{
    m_control.clear();
    QSqlDatabase db = handle();
    if (db.isOpen())
        db.close();
}

void Database::resume()
{
    QSqlDatabase db = handle();
    if (db.isOpen())
        return;
    // The same size test as openSqlite, for a file replaced while suspended.
    if (engine() == Engine::SQLite && QFileInfo(m_target).size() < 512)
        throw SalesError(QStringLiteral("file is not a database"));
    if (!db.open())
        throw SalesError(Database::errorText(db.lastError()));
    if (engine() == Engine::SQLite) {
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        configureSqlite();
    } else {
        // This setting belongs to the session, so it is set again on every new session.
        execute(QStringLiteral("SET client_min_messages TO warning"));
    }
}

std::unique_ptr<Database> Database::openSqlite(const QString &path, const std::function<void(const Database &)> &check)
{
    if (!QFileInfo(path).isFile())
        throw SalesError(QStringLiteral("unable to open database file"));
    // Setting up WAL would turn an empty file into a database: no database is
    // that small. The file is not opened here: closing any descriptor of a
    // database releases the locks this process's connections hold on it, so
    // a foreign file's header is left to SQLite's first read (which refuses
    // it before anything is written).
    if (QFileInfo(path).size() < 512)
        throw SalesError(QStringLiteral("file is not a database"));
    return connectSqlite(path, check);
}

std::unique_ptr<Database> Database::openPostgres(const ServerParams &server, const QString &dbName,
                                                 int connectTimeoutSeconds)
{
    const QString name = nextConnectionName();
    std::unique_ptr<Database> d(new Database(name, Engine::PostgreSQL, dbName));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(dbName);
    // connect_timeout bounds how long open() waits for an unreachable server.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=salesledger").arg(connectTimeoutSeconds));
    if (!db.open())
        throw SalesError(Database::errorText(db.lastError()));
    d->execute(QStringLiteral("SET client_min_messages TO warning"));
    return d;
}

QSqlQuery Database::run(const QString &sql, const QVariantMap &params) const
{
    return runWith(sql, params, true);
}

QSqlQuery Database::runOpen(const QString &sql, const QVariantMap &params) const
{
    return runWith(sql, params, engine() == Engine::SQLite);
}

QSqlQuery Database::runWith(const QString &sql, const QVariantMap &params, bool forwardOnly) const
{
    // The NUL test comes before any connection work, so such input fails the same way on both
    // engines.
    requireNoNul(params);
    ensureConnected();
    // A read outside a transaction may simply be asked again after a reconnection.
    const bool mayRepeat = m_txDepth == 0 && sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(handle());
        q.setForwardOnly(forwardOnly);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QSqlError e;
        if (q.prepare(sql)) {
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), it.value());
            if (q.exec())
                return q;
        }
        e = q.lastError();
        // failure() also marks a PostgreSQL connection as broken, which the reconnect below and
        // later calls rely on.
        const DbError error = failure(e);
        if (attempt == 0 && mayRepeat && error.connectionLost()) {
            reconnect();
            continue;
        }
        throw error;
    }
}

// Plain text without parameters or the NUL test, and never repeated.
void Database::execute(const QString &sql) const
{
    ensureConnected();
    QSqlQuery q(handle());
    if (!q.exec(sql))
        throw failure(q.lastError());
}

void Database::control(const QString &sql) const
{
    if (engine() != Engine::SQLite) {
        execute(sql);
        return;
    }
    // Each distinct text is prepared once, so every savepoint name gets its own cached query.
    auto it = m_control.find(sql);
    if (it == m_control.end()) {
        QSqlQuery q(handle());
        if (!q.prepare(sql))
            throw DbError(q.lastError(), Database::errorText(q.lastError()));
        it = m_control.insert(sql, q);
    }
    const bool ok = it->exec();
    const QSqlError e = ok ? QSqlError() : it->lastError();
    // finish() releases the statement after each run, so a cached query does not stay active
    // between uses.
    it->finish();
    if (!ok)
        throw DbError(e, Database::errorText(e));
}

const QString Database::ConnectionLostMessage =
    QStringLiteral("与数据库服务器的连接已经断开，请确认服务器已经启动、网络畅通后再试一次。");
const QString Database::NulCharacterMessage =
    QStringLiteral("输入的内容含有空字符（\\0），不能保存或查询，请删除后再试。");

namespace {
bool holdsNul(const QVariant &v)
{
    // Only text values are tested; byte arrays may hold zero bytes.
    return v.typeId() == QMetaType::QString && v.toString().contains(QChar(0));
}
}

void Database::requireNoNul(const QVariantMap &params)
{
    for (const QVariant &v : params)
        if (holdsNul(v))
            throw SalesError(NulCharacterMessage);
}

void Database::requireNoNul(const QVariantList &values)
{
    for (const QVariant &v : values)
        if (holdsNul(v))
            throw SalesError(NulCharacterMessage);
}

const QString Database::CommitUncertainMessage =
    QStringLiteral("保存时与数据库服务器的连接断开了，不能确定是否已经保存。请刷新列表查看后再决定是否重新保存。");

bool Database::isConnectionLoss(const QSqlError &error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // Class 08 (connection exception) and 57P01..57P03 (the server shut down or restarts).
    const QString code = error.nativeErrorCode();
    // SQLSTATE class 08 and 57P01..57P03 are PostgreSQL's codes for a lost or shut-down
    // connection.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return true;
    // libpq reports a dead socket without a state code.
    const QString text = error.databaseText() + u' ' + error.driverText();
    // The texts are matched only when there is no state code, so a server error that merely
    // mentions these words is not taken for a loss.
    return code.isEmpty()
        && (text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("connection to server"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive));
}

DbError Database::failure(const QSqlError &error) const
{
    // A handle found closed counts as lost too; SQLite errors never mark the connection broken.
    if (engine() == Engine::PostgreSQL && (isConnectionLoss(error) || !handle().isOpen())) {
        m_broken = true;
        return DbError(error, ConnectionLostMessage, DbError::Cause::ConnectionLost);
    }
    return DbError(error, Database::errorText(error));
}

void Database::ensureConnected() const
{
    // Inside a transaction nothing reconnects, so the statements of one transaction never run
    // silently on two sessions.
    if (m_broken && m_txDepth == 0)
        reconnect();
}

void Database::reconnect() const
{
    // A fresh connection under a new name: statements prepared on the old one
    // stay with its closed driver, so dropping them later sends nothing to the
    // new session (a failed DEALLOCATE there would spoil its transaction).
    m_control.clear();
    const QString old = m_name;
    QSqlDatabase::database(old, false).close();
    const QString fresh = nextConnectionName();
    QSqlDatabase db = QSqlDatabase::cloneDatabase(old, fresh);
    m_retired << old;
    m_name = fresh;
    // m_generation counts the reconnections.
    ++m_generation;
    // If opening fails, m_broken stays set and m_name is already the fresh registered name, so the
    // next ensureConnected clones from it and tries again.
    if (!db.open())
        throw DbError(db.lastError(), ConnectionLostMessage, DbError::Cause::ConnectionLost);
    m_broken = false;
    QSqlQuery q(db);
    // The result is not checked; a failure here does not undo the reconnection.
    q.exec(QStringLiteral("SET client_min_messages TO warning"));
}

namespace DatabaseRetry {

bool retryable(const DbError &error)
{
    const QString code = error.error().nativeErrorCode();
    // 40001 and 40P01 are PostgreSQL's serialization failure and deadlock, which succeed when the
    // whole transaction is run again.
    if (code == QLatin1String("40001") || code == QLatin1String("40P01"))
        return true;
    return error.cause() == DbError::Cause::ConnectionLost;
}

void pause(int attempt)
{
    // Grows with the square of the attempt: 40, 160, 360 ms for attempts 1, 2, 3.
    QThread::msleep(quint64(40 * attempt * attempt));
}

}

QVariant Database::scalar(const QString &sql, const QVariantMap &params) const
{
    QSqlQuery q = run(sql, params);
    // No row gives an invalid QVariant, which hasTable reads as "no such table".
    return q.next() ? q.value(0) : QVariant();
}

int Database::write(const QString &sql, const QVariantMap &params) const
{
    return run(sql, params).numRowsAffected();
}

bool Database::hasTable(const QString &table) const
{
    // The name is compared case-insensitively on both engines.
    if (engine() == Engine::SQLite)
        return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(:t)"),
                      {{QStringLiteral("t"), table}}).isValid();
    return scalar(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema=current_schema() "
                                 "AND lower(table_name)=lower(:t)"),
                  {{QStringLiteral("t"), table}}).isValid();
}

QStringList Database::columnsOf(const QString &table) const
{
    QStringList out;
    if (engine() == Engine::SQLite) {
        // Table names come from the program's own constants.
        QSqlQuery q = run(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next())
            out << q.value(1).toString();
    } else {
        QSqlQuery q = run(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                         "table_schema=current_schema() AND lower(table_name)=lower(:t) "
                                         "ORDER BY ordinal_position"),
                          {{QStringLiteral("t"), table}});
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

Transaction::Transaction(const Database &db)
    : m_db(db)
{
    // Only the outermost transaction may reconnect before it begins.
    if (m_db.m_txDepth == 0)
        m_db.ensureConnected();
    try {
        m_db.control(m_db.dialect().beginWrite());
    } catch (const DbError &e) {
        // Nothing was begun: a connection found dead here is opened again and asked once more.
        if (!e.connectionLost() || m_db.m_txDepth > 0)
            throw;
        // After the reconnection the begin is asked once more; a second failure is thrown.
        m_db.reconnect();
        m_db.control(m_db.dialect().beginWrite());
    }
    m_open = true;
    ++m_db.m_txDepth;
    // m_current points to the first transaction opened and is cleared when that one closes.
    if (!m_db.m_current)
        m_db.m_current = this;
}

Transaction::~Transaction()
{
    // An uncommitted transaction is rolled back on destruction; errors are swallowed since a
    // destructor must not throw.
    if (m_open) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::close()
{
    // m_open makes close() safe to call more than once, so depth is lowered only once.
    if (m_open) {
        m_open = false;
        --m_db.m_txDepth;
        if (m_db.m_current == this)
            m_db.m_current = nullptr;
    }
}

void Transaction::commit()
{
    try {
        m_db.control(QStringLiteral("COMMIT"));
    } catch (const DbError &e) {
        close();
        // The connection dropped during COMMIT, so the server may or may not have committed; the
        // caller gets CommitUncertain instead of a plain loss.
        if (e.connectionLost())
            throw DbError(e.error(), Database::CommitUncertainMessage, DbError::Cause::CommitUncertain);
        throw;
    }
    close();
}

void Transaction::rollback()
{
    // Closing first lowers the depth even when the ROLLBACK below throws.
    close();
    // After a lost connection the server has dropped the transaction already.
    if (m_db.m_broken)
        return;
    m_db.control(QStringLiteral("ROLLBACK"));
}

Savepoint::Savepoint(const Database &db, QString name)
    : m_db(db), m_name(std::move(name))
{
    // The name is pasted into the SQL text, so it must be a plain identifier.
    m_db.control(QStringLiteral("SAVEPOINT ") + m_name);
    m_open = true;
}

Savepoint::~Savepoint()
{
    if (m_open) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Savepoint::release()
{
    m_db.control(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    m_open = false;
}

void Savepoint::rollback()
{
    // m_open is cleared first, so a throw below is not followed by a second rollback in the
    // destructor.
    m_open = false;
    m_db.control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    // ROLLBACK TO keeps the savepoint defined, so it is released as well.
    m_db.control(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

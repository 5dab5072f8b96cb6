/*
 * Chooses the engine from the environment and makes, reconnects to and removes throw-away
 * databases on it. TestDb creates either a uniquely named PostgreSQL database on the test server
 * or an SQLite file in a kept temporary folder, then lays down the requested schema. Its
 * destructor closes its connection before dropping the database or deleting the folder.
 */
#include "testdb.h"

#include "data/accountsetfactory.h"
#include "masterdata/demodata.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

Engine engineUnderTest()
{
    return qEnvironmentVariable("SALESLEDGER_TEST_ENGINE") == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
}

QString engineName()
{
    return engineUnderTest() == Engine::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite");
}

QString testServerConnInfo()
{
    return qEnvironmentVariable("SALESLEDGER_TEST_PG");
}

ServerParams testServer()
{
    return ServerParams::fromConnInfo(testServerConnInfo());
}

QString createPgDatabase(const QString &prefix)
{
    // Sixteen hex digits of a new UUID keep names apart, as in sltest_ followed by those digits.
    const QString name = prefix + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(16);
    auto admin = Database::openPostgres(testServer(), QStringLiteral("postgres"));
    // The name is quoted so it keeps its case. template0 is used so that the UTF8 encoding is
    // accepted whatever the template's encoding.
    admin->execute(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(name));
    return name;
}

void dropPgDatabase(const QString &name)
{
    try {
        auto admin = Database::openPostgres(testServer(), QStringLiteral("postgres"));
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    } catch (const SalesError &e) {
        qWarning("could not drop %s: %s", qPrintable(name), e.what());
    }
}

TestDb::TestDb(Kind kind)
{
    if (engineUnderTest() == Engine::PostgreSQL) {
        m_target = createPgDatabase();
        m_db = Database::openPostgres(testServer(), m_target);
    } else {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/salesledger-db-XXXXXX"));
        // Kept after the local QTemporaryDir goes out of scope; the destructor removes the folder.
        dir.setAutoRemove(false);
        m_tempDir = dir.path();
        m_target = m_tempDir + QStringLiteral("/test.db");
        m_db = Database::createSqlite(m_target);
    }
    if (kind == Kind::AccountSet)
        AccountSetFactory::createAccountSchema(*m_db);
    else if (kind == Kind::Register)
        AccountSetFactory::createRegisterSchema(*m_db);
}

TestDb::~TestDb()
{
    // The connection closes first, before the database is dropped or its file deleted.
    m_db.reset();
    if (engineUnderTest() == Engine::PostgreSQL)
        dropPgDatabase(m_target);
    else if (!m_tempDir.isEmpty())
        QDir(m_tempDir).removeRecursively();
}

std::unique_ptr<Database> TestDb::connect() const
{
    if (engineUnderTest() == Engine::PostgreSQL)
        return Database::openPostgres(testServer(), m_target);
    return Database::openSqlite(m_target);
}

void fillSmallDemoBook(const Database &db)
{
    DemoOptions m;
    m.products = 40;
    m.customers = 8;
    DemoData::fillMasterData(db, m);
    BillDemoOptions o;
    o.bills = 120;
    o.days = 30;
    o.returnPercent = 25;
    DemoData::fillBills(db, o);
}

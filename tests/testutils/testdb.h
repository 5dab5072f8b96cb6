#pragma once

#include "data/database.h"

#include <QString>
#include <memory>

/** The engine this run of a test is for (SALESLEDGER_TEST_ENGINE: sqlite or pg). */
Engine engineUnderTest();
QString engineName();
/** The PostgreSQL server for tests (SALESLEDGER_TEST_PG, a libpq key=value string); empty when none. */
QString testServerConnInfo();
ServerParams testServer();

/**
 * A throw-away account set on the engine under test: an SQLite file in a
 * temporary folder, or a fresh PostgreSQL database dropped afterwards.
 * Call SL_REQUIRE_ENGINE() first in a test so a missing server skips cleanly.
 */
class TestDb
{
public:
    enum class Kind { AccountSet, Register, Empty };
    explicit TestDb(Kind kind = Kind::AccountSet);
    ~TestDb();

    const Database &db() const { return *m_db; }
    /** Another connection to the same database. */
    std::unique_ptr<Database> connect() const;
    /** SQLite file path, or PostgreSQL database name. */
    QString target() const { return m_target; }

private:
    std::unique_ptr<Database> m_db;
    QString m_target;
    QString m_tempDir;
};

/** Demo master data and 120 bills with their receipts over 30 days, a quarter of them returns. */
void fillSmallDemoBook(const Database &db);

/** Creates and drops PostgreSQL databases on the test server. */
QString createPgDatabase(const QString &prefix = QStringLiteral("sltest"));
void dropPgDatabase(const QString &name);

#define SL_REQUIRE_ENGINE()                                                                         \
    do {                                                                                            \
        if (engineUnderTest() == Engine::PostgreSQL && testServerConnInfo().isEmpty())               \
            QSKIP("SALESLEDGER_TEST_PG is not set: no PostgreSQL server for this run");              \
    } while (false)

#pragma once

#include "app/appcontext.h"
#include "data/datamodule.h"
#include "testdb.h"
#include "testhome.h"

#include <memory>

/**
 * A started program without windows: a fresh home with its databases, a data
 * module connected to an account set on the engine under test (after InitVar),
 * and the Session installed. The user fields are those of admin.
 */
class TestSession
{
public:
    TestSession();
    /** A session on an account set of the caller's own (a private server's database named `accountSet`). */
    TestSession(std::unique_ptr<Database> account, const QString &accountSet);
    ~TestSession();

    TestHome &home() { return m_home; }
    AppContext &ctx() { return m_ctx; }
    Tdm &dm() { return *m_dm; }
    const Database &db() { return m_dm->ADOCon(); }
    /** Logs in as this user (context fields only). */
    void setUser(const QString &code, const QString &name, const QString &password = {});
    /** Stores employee E01 张三 and makes him this computer's default handler. */
    void addDefaultHandler();
    /** Opens the account set again on the engine under test after a case closed the connection. */
    void reconnect();

private:
    TestHome m_home;
    AppContext m_ctx;
    std::unique_ptr<TestDb> m_pgAccount;
    std::unique_ptr<Tdm> m_dm;

    void start(std::unique_ptr<Database> account);
};

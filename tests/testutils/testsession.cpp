/*
 * Starts a program session without windows for tests. Each constructor fills the context, then
 * start() seeds the home, opens the local databases and builds the data module. It connects the
 * module to a given connection or to the engine under test, runs InitVar, logs in as admin and
 * installs the session. The destructor undoes this in reverse.
 */
#include "testsession.h"

#include "app/inputmethods.h"
#include "app/programhome.h"
#include "app/session.h"
#include "data/accountsetfactory.h"
#include "masterdata/employeestore.h"

#include <QtTest>

TestSession::TestSession()
{
    if (engineUnderTest() == Engine::PostgreSQL) {
        m_pgAccount = std::make_unique<TestDb>();
        m_ctx.AccountSet = m_pgAccount->target();
    }
    start(nullptr);
}

TestSession::TestSession(std::unique_ptr<Database> account, const QString &accountSet)
{
    m_ctx.AccountSet = accountSet;
    start(std::move(account));
}

void TestSession::start(std::unique_ptr<Database> account)
{
    // Input methods are reported as none, so tests do not depend on those installed on the
    // machine.
    InputMethods::setProvider([] { return QStringList(); });
    m_ctx.AppPath = m_home.path();
    ProgramHome::seedDefaults(m_ctx.AppPath);
    AccountSetFactory::ensureLocalDatabases(m_ctx.AppPath);
    m_dm = std::make_unique<Tdm>(m_ctx);
    if (account)
        m_dm->adoptConnection(std::move(account));
    else
        reconnect();
    m_dm->InitVar();
    setUser(QStringLiteral("admin"), QStringLiteral("超级管理员"));
    Session::install(&m_ctx, m_dm.get());
}

TestSession::~TestSession()
{
    // The session is uninstalled before the data module goes, and the PostgreSQL database is
    // dropped only after the module has released its connection.
    Session::uninstall();
    m_dm.reset();
    m_pgAccount.reset();
    InputMethods::setProvider({});
}

void TestSession::reconnect()
{
    // The data module itself only opens SQLite files; a PostgreSQL account set is the test server's.
    if (m_pgAccount)
        m_dm->adoptConnection(m_pgAccount->connect());
    else
        m_dm->ConnToAccess();
}

void TestSession::setUser(const QString &code, const QString &name, const QString &password)
{
    m_ctx.UserCode = code;
    m_ctx.UserName = name;
    m_ctx.UserPassWord = password;
}

void TestSession::addDefaultHandler()
{
    ZlEmployee e;
    e.EmpCode = QStringLiteral("E01");
    e.EmpName = QStringLiteral("张三");
    e.EmpInDate = QDate(2020, 1, 1);
    EmployeeStore(db()).insert(e, QStringLiteral("超级管理员"));
    m_ctx.DefaultEmp = e.EmpName;
}

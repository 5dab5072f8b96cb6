/*
 * Times whole-process starts of the program against child processes that do only the engine work
 * such a start needs. startup and startupPg launch children by case name through runChild and pass
 * them their arguments as strings; childApp, childRaw, childPgRaw and childNoop are entry points
 * that take those arguments as ChildArgs and report through their exit code and stderr. startup
 * makes one cold run on a fresh home, checks that it left a settings file and the default account
 * set, then takes medians of warm runs, raw runs and bare launches. startupPg prepares the server
 * databases and writes the server settings into the home before it starts any child.
 */
#include "startupcases.h"

#include "pgscratch.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/inifile.h"
#include "app/programhome.h"
#include "app/startup.h"
#include "data/accountsetfactory.h"
#include "data/datamodule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <sqlite3.h>

namespace StartupCases {

namespace {

// Number of runs each median takes in startup; the single cold run comes on top of these.
constexpr int kRuns = 11;
// Number of runs each median takes in startupPg, for both the warm and the raw timings.
constexpr int kPgRuns = 9;
// Same text as the literal childRaw prepares, so the local and the server raw children read the
// same table.
const QString kInitVarRead = QStringLiteral("SELECT * FROM ZlCompany");
// Read on the register database, before the account-set read, by childPgRaw.
const QString kRegisterRead = QStringLiteral("SELECT web003 FROM OtherInfo");

// Loads the home's SysSet.ini, writes the edition type and the server connection fields, and saves
// it; a failed load or save throws BenchError with the file's error text.
void writeServerSettings(const QString &home, const ServerParams &server)
{
    IniFile ini(home + QStringLiteral("SysSet.ini"));
    if (!ini.load())
        throw BenchError(ini.errorString());
    ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), Edition::On);
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), server.host);
    ini.writeInteger(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), server.port);
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), server.user);
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), server.password);
    if (!ini.save())
        throw BenchError(ini.errorString());
}

/** Runs `sql` on an open Qt connection and touches every value, as InitVar does. */
bool readAll(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // Forward-only, so the driver need not keep earlier rows for seeking back.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        // The error text goes to stderr and false is returned; childPgRaw turns that into exit
        // code 1.
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return false;
    }
    // Each value is converted to a string so it is really fetched; the result is thrown away.
    while (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            (void)q.value(i).toString();
    return true;
}

} // namespace

void startup(const BenchEnv &env)
{
    const QString home = env.freshHome(QStringLiteral("startup"));
    const auto app = [&] { runChild(env, QStringLiteral("startup-app"), {home}); };

    // The cold run must come first: it is the one that creates the settings and account set, and
    // every later run finds them in place.
    const double cold = elapsedMs(app);
    // The raw child opens the default set file, so without these files nothing would be comparable
    // and the case stops here.
    if (!QFileInfo::exists(home + QStringLiteral("SysSet.ini")) || !QFileInfo::exists(defaultSetFile(home)))
        throw BenchError(QStringLiteral("the first start left no settings file or account set in %1").arg(home));
    const double warm = medianMs(kRuns, app);
    const double raw = medianMs(kRuns, [&] { runChild(env, QStringLiteral("startup-raw"), {defaultSetFile(home)}); });
    // exec_ms is the bare cost of launching this executable, to weigh against the warm and raw
    // timings.
    const double exec = medianMs(kRuns, [&] { runChild(env, QStringLiteral("noop"), {}); });

    // ratio_warm relates the warm median to the raw median; cold_ms is reported on its own.
    printResult(QStringLiteral("startup"), {{QStringLiteral("cold_ms"), cold},
                                            {QStringLiteral("warm_ms"), warm},
                                            {QStringLiteral("raw_ms"), raw},
                                            {QStringLiteral("exec_ms"), exec},
                                            {QStringLiteral("ratio_warm"), ratio(warm, raw)}});
}

void startupPg(const BenchEnv &env)
{
    // Without server parameters the case prints as skipped instead of failing.
    if (!env.pg) {
        printSkip(QStringLiteral("startup_pg"), QStringLiteral("no server"));
        return;
    }
    const ServerParams &server = *env.pg;
    PgScratch scratch(server);

    const QString account = scratch.createAccountSet(QStringLiteral("slbench"));
    const QString reg = AccountSetFactory::ServerRegisterName;
    // The register schema is created only when createIfMissing returns true; an existing register
    // database without OtherInfo makes the case throw instead of changing it.
    if (scratch.createIfMissing(reg)) {
        AccountSetFactory::createRegisterSchema(*Database::openPostgres(server, reg));
    } else if (!Database::openPostgres(server, reg)->hasTable(QStringLiteral("OtherInfo"))) {
        throw BenchError(QStringLiteral("database %1 on the server has no register tables; left as it is").arg(reg));
    }

    const QString home = env.freshHome(QStringLiteral("startup_pg"));
    // Written before any run, so that the cold start also finds the server settings.
    writeServerSettings(home, server);
    // The account-set chooser would pick it; the child takes it as an argument instead.
    const auto app = [&] { runChild(env, QStringLiteral("startup-app"), {home, account}); };
    const double cold = elapsedMs(app);
    const double warm = medianMs(kPgRuns, app);

    // The password goes the way libpq reads it itself, not through the command line.
    QProcessEnvironment rawEnv = QProcessEnvironment::systemEnvironment();
    // With an empty password, PGPASSWORD stays as the parent environment has it.
    if (!server.password.isEmpty())
        rawEnv.insert(QStringLiteral("PGPASSWORD"), server.password);
    // Order HOST PORT USER ACCOUNT, as childPgRaw reads args.text(0) to args.text(3).
    const QStringList rawArgs = {server.host, QString::number(server.port), server.user, account};
    const double raw = medianMs(kPgRuns, [&] { runChild(env, QStringLiteral("startup-pg-raw"), rawArgs, rawEnv); });

    printResult(QStringLiteral("startup_pg"), {{QStringLiteral("cold_ms"), cold},
                                               {QStringLiteral("warm_ms"), warm},
                                               {QStringLiteral("raw_ms"), raw},
                                               {QStringLiteral("ratio_warm"), ratio(warm, raw)}});
}

// Returns 2 when the home is missing or empty, 1 when seeding or the data module fails, and
// otherwise DataModuleCreate's result as 0 or 1.
int childApp(ChildArgs args)
{
    // Without a home the program would fall back to the folder of this executable.
    if (args.count() < 1 || !*args.raw(0))
        return 2;
    // The application object exists before any Qt settings or SQL code runs.
    QCoreApplication app(args.argc, args.argv);
    QCoreApplication::setApplicationName(QStringLiteral("salesledger"));
    Startup::applyProcessFormats();

    AppContext ctx;
    ctx.AppPath = ProgramHome::resolve(args.text(0));
    try {
        ProgramHome::seedDefaults(ctx.AppPath);
        // Seeding and the local databases are set up here, so a cold run creates what a first
        // start creates.
        AccountSetFactory::ensureLocalDatabases(ctx.AppPath);
    } catch (const SalesError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Startup::readEditionFlags(ctx);
    // An account argument replaces whatever account set readEditionFlags left in the context.
    if (args.count() > 1)
        ctx.AccountSet = args.text(1);

    Tdm dm(ctx);
    // Only the first hook is set, and it sends the message text to stderr; the other three stay
    // empty.
    dm.setHooks({[](const QString &text, const QString &) { std::fprintf(stderr, "%s\n", qPrintable(text)); },
                 {}, {}, {}});
    return dm.DataModuleCreate() ? 0 : 1;
}

int childRaw(ChildArgs args)
{
    sqlite3 *db = nullptr;
    // Read-write without create, so a missing file fails to open instead of producing an empty
    // database.
    if (sqlite3_open_v2(args.raw(0), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A null handle means sqlite could not allocate one; sqlite3_close accepts null.
        std::fprintf(stderr, "%s\n", db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT * FROM ZlCompany", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        // Each column is fetched as text, as readAll converts each value to a string.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                (void)sqlite3_column_text(st, i);
    }
    // Success only when stepping reached SQLITE_DONE; a failed prepare leaves rc at its error
    // code.
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok ? 0 : 1;
}

// Returns 2 with fewer than four arguments, and 1 on the first connection or read that fails.
int childPgRaw(ChildArgs args)
{
    if (args.count() < 4)
        return 2;
    QCoreApplication app(args.argc, args.argv);
    // The same two connections and reads as the network start: register, then account set.
    const QList<QPair<QString, QString>> steps = {{AccountSetFactory::ServerRegisterName, kRegisterRead},
                                                  {args.text(3), kInitVarRead}};
    int n = 0;
    for (const auto &[dbName, sql] : steps) {
        // Each step gets its own connection name, raw0 then raw1, so the second addDatabase does
        // not replace the first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("raw%1").arg(n++));
        db.setHostName(args.text(0));
        db.setPort(args.text(1).toInt());
        // No password is set here: libpq takes it from the PGPASSWORD that startupPg put into the
        // environment.
        db.setUserName(args.text(2));
        db.setDatabaseName(dbName);
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        if (!readAll(db, sql))
            return 1;
    }
    return 0;
}

// Exits at once, so its time is only the launch and teardown of the process.
int childNoop(ChildArgs)
{
    return 0;
}

}

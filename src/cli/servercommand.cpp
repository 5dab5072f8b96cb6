/*
 * Sets up a PostgreSQL server for the network edition in steps that must each succeed before the
 * next. It parses the options, checks the account name, and loads the settings file when
 * --write-settings is given. It then makes sure the register database and tables exist, refuses an
 * account that already exists as a database or a registration, creates its database, builds its
 * schema and registers it. A failure after the database was created drops it again. Settings are
 * written last, so the file changes only once the server work is complete.
 */
#include "servercommand.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/inifile.h"
#include "data/accountsetfactory.h"
#include "data/accountsets.h"
#include "data/database.h"
#include "data/datamodule.h"

#include <QDir>

namespace Cli {

namespace {

// The parsed command line; connInfo and account are required, while password and note may stay
// empty.
struct Options
{
    QString connInfo;
    QString account;
    QString password;
    QString note;
    bool writeSettings = false;
};

/** Parses the options; returns an error text for a bad command line. */
QString parse(const QStringList &args, Options &o)
{
    // havePg and haveAccount record whether the option appeared, and the checks below also reject
    // blank values. A repeated option keeps its last value.
    bool havePg = false, haveAccount = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // --write-settings is the one option that takes no value.
        if (a == QLatin1String("--write-settings")) {
            o.writeSettings = true;
            continue;
        }
        QString *target = nullptr;
        if (a == QLatin1String("--pg")) {
            target = &o.connInfo;
            havePg = true;
        } else if (a == QLatin1String("--account")) {
            target = &o.account;
            haveAccount = true;
        } else if (a == QLatin1String("--password")) {
            target = &o.password;
        } else if (a == QLatin1String("--note")) {
            target = &o.note;
        } else {
            return QStringLiteral("unknown option: %1").arg(a);
        }
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(a);
        *target = args[++i];
    }
    if (!havePg || o.connInfo.trimmed().isEmpty())
        return QStringLiteral("--pg CONNINFO is required");
    if (!haveAccount || o.account.trimmed().isEmpty())
        return QStringLiteral("--account NAME is required");
    // Only the account name is trimmed; the password and note are kept as typed.
    o.account = o.account.trimmed();
    return {};
}

bool isLocalHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

}

int serverInit(const QString &appPath, const QStringList &args, Io io)
{
    Options o;
    if (const QString problem = parse(args, o); !problem.isEmpty()) {
        io.err << problem << '\n'
               << "usage: salesledger-cli [--home DIR] server-init --pg CONNINFO --account NAME "
                  "[--password P] [--note TEXT] [--write-settings]"
               << Qt::endl;
        return 2;
    }
    // Checked before contacting the server, since the account name becomes a database name there.
    if (!AccountSetStore::isValidServerName(o.account)) {
        io.err << QStringLiteral("账套名称“%1”不能用作服务器上的数据库名称（不能含有 \\ / : * ? \" < > | 等字符，"
                                 "不超过 63 个字节，也不能是 postgres、template0、template1 或 %2）。")
                      .arg(o.account, AccountSetFactory::ServerRegisterName)
               << Qt::endl;
        return 1;
    }
    QString maintenanceDb;
    // fromConnInfo reports the database named in the connection string through maintenanceDb.
    // Without one, the postgres database is used to create and drop account databases.
    const ServerParams server = ServerParams::fromConnInfo(o.connInfo, &maintenanceDb);
    if (maintenanceDb.isEmpty())
        maintenanceDb = QStringLiteral("postgres");

    // Read the settings file first, so a file we could not update stops us before the server changes.
    AppContext ctx;
    ctx.AppPath = appPath;
    IniFile ini(ctx.settingsPath());
    if (o.writeSettings && !ini.load()) {
        io.err << ini.errorString() << Qt::endl;
        return 1;
    }

    // Progress lines go to standard output. Before each error, the output is flushed so these
    // lines keep their order with standard error.
    io.out << "server: " << server.host << ':' << server.port << " user " << server.user << '\n';
    try {
        // Creates the register database and its tables when missing, and reports which of the two
        // it made.
        const auto made = AccountSetStore::ensureServerRegister(server, maintenanceDb);
        io.out << "register database " << AccountSetFactory::ServerRegisterName << ": "
               << (made.createdDatabase ? "created" : "exists") << '\n';
        io.out << "register tables: " << (made.createdTables ? "created" : "exist") << '\n';
    } catch (const SalesError &e) {
        io.out.flush();
        io.err << QStringLiteral("无法准备账套管理数据库 %1：").arg(AccountSetFactory::ServerRegisterName)
               << e.message() << Qt::endl;
        return 1;
    }

    std::unique_ptr<Database> maintenance;
    std::unique_ptr<AccountSetStore> store;
    try {
        maintenance = Database::openPostgres(server, maintenanceDb);
        store = AccountSetStore::openServer(server);
        // Both the server's databases and the register are checked, so an account left behind in
        // either one is not set up again.
        const bool exists = AccountSetStore::serverDatabaseExists(*maintenance, o.account);
        if (exists || store->isRegistered(o.account)) {
            io.out.flush();
            io.err << (exists ? QStringLiteral("服务器上已有数据库“%1”，不能再建立这个账套。").arg(o.account)
                              : QStringLiteral("账套“%1”已登记在 %2 中，不能再建立这个账套。")
                                    .arg(o.account, AccountSetFactory::ServerRegisterName))
                   << Qt::endl;
            return 1;
        }
        // A false result means the database appeared after the check above, so it is reported as
        // already existing.
        if (!AccountSetStore::createServerDatabase(*maintenance, o.account)) {
            io.out.flush();
            io.err << QStringLiteral("服务器上已有数据库“%1”，不能再建立这个账套。").arg(o.account) << Qt::endl;
            return 1;
        }
    } catch (const SalesError &e) {
        io.out.flush();
        io.err << QStringLiteral("无法建立账套数据库“%1”：").arg(o.account) << e.message() << Qt::endl;
        return 1;
    }

    // From here on the new database is ours: a later failure takes it away again.
    try {
        {
            // The account connection lives only in this block, so it is closed before
            // registration. On a throw it is also closed before the catch drops the database,
            // which PostgreSQL refuses while connections to it are open.
            auto account = Database::openPostgres(server, o.account);
            AccountSetFactory::createAccountSchema(*account);
        }
        io.out << "account set database " << o.account << ": created\n";
        store->registerAccountSet(o.account, o.password, o.note);
        io.out << "account set " << o.account << ": registered in MultiDBTable";
        // When the given password is blank, the output names AccountSetStore::DefaultPassword as
        // the account's password.
        if (o.password.trimmed().isEmpty())
            io.out << " (password " << AccountSetStore::DefaultPassword << ')';
        io.out << '\n';
    } catch (const SalesError &e) {
        io.out.flush();
        io.err << QStringLiteral("无法建立账套“%1”：").arg(o.account) << e.message() << Qt::endl;
        try {
            // A failed drop is reported as well, and the exit code is 1 either way.
            AccountSetStore::dropServerDatabase(*maintenance, o.account);
        } catch (const SalesError &dropError) {
            io.err << QStringLiteral("无法删除未建成的数据库“%1”：").arg(o.account) << dropError.message() << Qt::endl;
        }
        return 1;
    }

    if (o.writeSettings) {
        // mkpath makes sure the home folder exists before the file is saved.
        QDir().mkpath(appPath);
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), Edition::On);
        ini.writeInteger(QStringLiteral("Servercfg"), QStringLiteral("LinkFlag"), isLocalHost(server.host) ? 1 : 2);
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), server.host);
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(server.port));
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), server.user);
        try {
            // serverPasswordToStore turns the server password into the form kept under PWD and may
            // throw; by then the database and registration made above remain.
            ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"),
                            Tdm::serverPasswordToStore(appPath, server.password));
        } catch (const SalesError &e) {
            io.out.flush();
            io.err << e.message() << Qt::endl;
            return 1;
        }
        // If saving fails, the database and registration created above still remain.
        if (!ini.save()) {
            io.out.flush();
            io.err << ini.errorString() << Qt::endl;
            return 1;
        }
        io.out << "settings: " << ctx.settingsPath() << " (DBType=929, Servercfg)\n";
    }
    io.out.flush();
    return 0;
}

}

/*
 * Implements the command-line tool's commands. Each one builds an AppContext on the given home and
 * opens a Tdm through openDataModule, the way a start does up to the login, then works on that
 * database. openDataModule prepares or creates the home, prints its notices, reads the edition
 * flags, applies any account choice and creates the data module; its messages and those of the
 * data module go to io.err. Results go to io.out, and the exit code is 0 on success, 1 on failure
 * or, for check, found violations, and 2 on a usage error.
 */
#include "commands.h"
#include "printcommand.h"
#include "reportcommand.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/startup.h"
#include "bills/accountcheck.h"
#include "data/homesetup.h"
#include "data/datamodule.h"
#include "masterdata/demodata.h"

#include <QFileInfo>

namespace Cli {

namespace {

// Returns the argument after name, or an empty string when name is absent or is the last argument;
// for example, --bills 5 gives "5".
QString optionValue(const QStringList &args, const QString &name)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

}

// Create makes what a first start makes, Prepare prepares the home as an ordinary start does; when
// created is non-null it receives the home setup's list. Returns false on a SalesError from the
// setup, else DataModuleCreate's result.
bool openDataModule(AppContext &ctx, Tdm &dm, const QString &account, Io io, HomeMode mode, QStringList *created)
{
    try {
        const HomeSetup::Result home =
            mode == HomeMode::Create ? HomeSetup::create(ctx.AppPath) : HomeSetup::prepare(ctx.AppPath);
        for (const QString &notice : home.notices)
            io.err << notice << Qt::endl;
        if (created)
            *created = home.created;
    } catch (const SalesError &e) {
        io.err << e.message() << Qt::endl;
        return false;
    }
    Startup::readEditionFlags(ctx);
    // A blank account keeps the set readEditionFlags chose; otherwise the trimmed name replaces
    // it.
    if (!account.trimmed().isEmpty())
        ctx.AccountSet = account.trimmed();
    // Data-module messages are written to io.err; the other three hooks stay empty.
    dm.setHooks({[io](const QString &text, const QString &) { io.err << text << Qt::endl; }, {}, {}, {}});
    return dm.DataModuleCreate();
}

namespace {

/** What a start does up to the login, for the account set named by --account. */
bool openDataModule(AppContext &ctx, Tdm &dm, const QStringList &args, Io io)
{
    // Takes the account from --account and always uses Prepare, with no created list.
    return Cli::openDataModule(ctx, dm, optionValue(args, QStringLiteral("--account")), io, HomeMode::Prepare, nullptr);
}

}

// Prints the tool's own commands followed by the print and report usage, and returns 2 as a usage
// error.
int usage(Io io)
{
    io.err << "usage: salesledger-cli [--home DIR] COMMAND [options]\n"
              "\n"
              "commands:\n"
              "  init                 create what a first start creates and print where\n"
              "  info [--account N]   print the application context after loading the settings\n"
              "  check [--account N]  verify an account set; prints OK or each violation\n"
              "  demo [--products N] [--customers N] [--bills N] [--lines-per-bill N] [--years N]\n"
              "       [--return-percent N] [--account N]\n"
              "                       fill an empty account set with demo master data; with --bills\n"
              "                       add N shipment and return bills with their receipts (after the\n"
              "                       master data when the account set has none yet), dated over the\n"
              "                       last two years (--years), shipments with N lines each\n"
              "  server-init --pg CONNINFO --account NAME [--password P] [--note TEXT] [--write-settings]\n"
              "                       prepare a PostgreSQL server for the network edition: the register\n"
              "                       database MutilDB, the account-set database NAME, its register row;\n"
              "                       --write-settings points this home's SysSet.ini at the server\n"
           << printUsage() << reportUsage() << Qt::flush;
    return 2;
}

int init(const QString &appPath, Io io)
{
    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    QStringList created;
    // Whether the settings file existed is taken before opening, because opening may create it; a
    // new settings file is then listed as created.
    const bool settingsExisted = QFileInfo::exists(ctx.settingsPath());
    if (!openDataModule(ctx, dm, QString(), io, HomeMode::Create, &created))
        return 1;
    if (!settingsExisted)
        created << ctx.settingsPath();
    io.out << "home: " << ctx.AppPath << '\n';
    io.out << "settings: " << ctx.settingsPath() << '\n';
    io.out << "account set: " << dm.accountSetFile() << '\n';
    for (const QString &f : created)
        io.out << "created: " << f << '\n';
    io.out.flush();
    return 0;
}

// Prints each context field as "name: value" after the data module has loaded the settings; flags
// and sizes print as integers.
int info(const QString &appPath, const QStringList &args, Io io)
{
    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    if (!openDataModule(ctx, dm, args, io))
        return 1;
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("AppPath"), ctx.AppPath},
        {QStringLiteral("HelpFile"), ctx.HelpFile},
        {QStringLiteral("AccountSet"), ctx.AccountSet},
        {QStringLiteral("DBType"), QString::number(ctx.DBType)},
        {QStringLiteral("MultiDB"), QString::number(ctx.MultiDB)},
        {QStringLiteral("CompanyName"), ctx.CompanyName},
        {QStringLiteral("CompanyAddr"), ctx.CompanyAddr},
        {QStringLiteral("CompanyPhone"), ctx.CompanyPhone},
        {QStringLiteral("CompanyFax"), ctx.CompanyFax},
        {QStringLiteral("CompanyMan"), ctx.CompanyMan},
        {QStringLiteral("CompanyEmail"), ctx.CompanyEmail},
        {QStringLiteral("PriceSet"), ctx.PriceSet},
        {QStringLiteral("CountSet"), ctx.CountSet},
        {QStringLiteral("MoneySet"), ctx.MoneySet},
        {QStringLiteral("FontSize"), QString::number(ctx.FontSize)},
        {QStringLiteral("ImeName"), ctx.ImeName},
        {QStringLiteral("DefaultEmp"), ctx.DefaultEmp},
        {QStringLiteral("OutIfTip"), QString::number(ctx.OutIfTip)},
        {QStringLiteral("IfLogin"), QString::number(ctx.IfLogin)},
        {QStringLiteral("AutoBackup"), QString::number(ctx.AutoBackup)},
        {QStringLiteral("FirstRun"), QString::number(ctx.FirstRun)},
        {QStringLiteral("HelpTip"), QString::number(ctx.HelpTip)},
        {QStringLiteral("LastLoginUser"), ctx.LastLoginUser},
        {QStringLiteral("AutoDir"), ctx.AutoDir},
        {QStringLiteral("LinkFlag"), QString::number(ctx.LinkFlag)},
        {QStringLiteral("ServerBackupDir"), ctx.ServerBackupDir},
    };
    for (const auto &r : rows)
        io.out << r.first << ": " << r.second << '\n';
    io.out.flush();
    return 0;
}

int check(const QString &appPath, const QStringList &args, Io io)
{
    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    if (!openDataModule(ctx, dm, args, io))
        return 1;
    // Exit 0 only when checkAccountSet returns nothing; each violation prints on its own line and
    // gives exit 1, as a thrown SalesError does.
    QStringList problems;
    try {
        problems = checkAccountSet(dm.ADOCon());
    } catch (const SalesError &e) {
        io.err << e.message() << Qt::endl;
        return 1;
    }
    if (problems.isEmpty()) {
        io.out << "OK" << Qt::endl;
        return 0;
    }
    for (const QString &p : problems)
        io.out << p << '\n';
    io.out.flush();
    return 1;
}

int demo(const QString &appPath, const QStringList &args, Io io)
{
    DemoOptions o;
    // Stays -1 unless --bills is given; -1 means master data only.
    int bills = -1;
    // Sets out to def when name is absent. Given without a value, it is an error, as is a
    // non-integer, negative or over ten million. Example: "--bills --years 3" reads "--years" as
    // the value and fails with "not a count".
    const auto count = [&](const QString &name, int def, int *out) {
        const QString v = optionValue(args, name);
        if (v.isEmpty()) {
            *out = def;
            if (!args.contains(name))
                return true;
            io.err << name << ": needs a count" << Qt::endl;
            return false;
        }
        bool ok = false;
        *out = v.toInt(&ok);
        if (!ok || *out < 0 || *out > 10'000'000) {
            io.err << name << ": not a count: " << v << Qt::endl;
            return false;
        }
        return true;
    };
    if (!count(QStringLiteral("--products"), o.products, &o.products)
        || !count(QStringLiteral("--customers"), o.customers, &o.customers)
        || !count(QStringLiteral("--bills"), -1, &bills))
        return 2;
    BillDemoOptions b;
    int years = 0;
    if (!count(QStringLiteral("--lines-per-bill"), 0, &b.linesPerBill)
        || !count(QStringLiteral("--years"), 0, &years)
        || !count(QStringLiteral("--return-percent"), b.returnPercent, &b.returnPercent))
        return 2;
    // All three are capped at 100; an explicit --years must also be at least 1, while an absent
    // one leaves years at 0 and days at its default.
    if (b.linesPerBill > 100 || years > 100 || b.returnPercent > 100
        || (args.contains(QStringLiteral("--years")) && years < 1)) {
        io.err << "demo: --lines-per-bill goes up to 100, --years from 1 to 100, --return-percent up to 100"
               << Qt::endl;
        return 2;
    }
    if (years > 0)
        b.days = int(b.today.addYears(-years).daysTo(b.today));
    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    if (!openDataModule(ctx, dm, args, io))
        return 1;
    try {
        const Database &db = dm.ADOCon();
        // Master data is filled when --bills is absent, or when bills are wanted and the set has
        // none yet; a set that has master data only gets bills.
        if (bills < 0 || !DemoData::hasMasterData(db)) {
            const DemoSummary s = DemoData::fillMasterData(db, o);
            io.out << "classes: " << s.classes << '\n'
                   << "products: " << s.products << '\n'
                   << "customers: " << s.customers << '\n'
                   << "employees: " << s.employees << '\n'
                   << "elapsed_ms: " << s.elapsedMs << Qt::endl;
        }
        if (bills >= 0) {
            b.bills = bills;
            b.operMan = o.operMan;
            // Taken from the context that openDataModule filled, so this must come after opening.
            b.patterns = NumberPatterns::of(ctx);
            const BillDemoSummary s = DemoData::fillBills(db, b);
            io.out << "shipment bills: " << s.shipments << '\n'
                   << "return bills: " << s.returns << '\n'
                   << "bill lines: " << s.lines << '\n'
                   << "approved bills: " << s.approved << '\n'
                   << "receipts: " << s.receipts << '\n'
                   << "approved receipts: " << s.receiptsApproved << '\n'
                   << "bills_ms: " << s.billsMs << '\n'
                   << "receipts_ms: " << s.receiptsMs << '\n'
                   << "bills_elapsed_ms: " << s.elapsedMs << Qt::endl;
        }
    } catch (const SalesError &e) {
        io.err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

}

/*
 * Entry point of the benchmark, which either runs one child mode or runs the chosen cases in turn.
 * With "--child MODE" it hands argc and argv to the matching kChildModes function before any Qt
 * application exists. Otherwise it parses --pg and case names, creates a temporary root that lives
 * until main returns, fills a BenchEnv and calls each selected case. A case that throws prints an
 * ERROR line and the rest still run; the exit code is 1 if any case failed and 2 for bad usage.
 */
#include "bench.h"
#include "billcases.h"
#include "listcases.h"
#include "reportcases.h"
#include "startupcases.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {

// name is matched exactly against command-line words, and about is the text shown in the usage
// list.
struct BenchCase
{
    const char *name;
    void (*run)(const BenchEnv &);
    const char *about;
};

// A new case: a function taking BenchEnv that ends in printResult or printSkip, and a row here.
const BenchCase kCases[] = {
    {"startup", StartupCases::startup, "process start to connected data module, stand-alone edition"},
    {"startup_pg", StartupCases::startupPg, "the same for the network edition (needs --pg)"},
    {"list-open-products", ListCases::listOpenProducts, "product list from its menu command, 100,000 products"},
    {"list-open-customers", ListCases::listOpenCustomers, "customer list from its menu command, 100,000 customers"},
    {"save-bills", BillCases::saveBills, "10,000 shipment bills of 10 lines through the store, one transaction each"},
    {"list-open-bills", BillCases::listOpenBills, "shipment list from its menu command, 100,000 bills this month"},
    {"pg-concurrent-save", BillCases::pgConcurrentSave, "8 client processes saving bills for 20 s (needs --pg)"},
    {"reports", ReportCases::reports, "the ten sales reports on 100,000 bills of 10 lines over three years"},
};

struct ChildMode
{
    const char *name;
    int (*run)(ChildArgs);
};

// Modes the cases start this executable in: "--child MODE ARGS...".
const ChildMode kChildModes[] = {
    {"startup-app", StartupCases::childApp},
    {"startup-raw", StartupCases::childRaw},
    {"startup-pg-raw", StartupCases::childPgRaw},
    {"noop", StartupCases::childNoop},
    {"list-open", ListCases::childListOpen},
    {"pg-save-client", BillCases::childPgSaveClient},
};

// Exact, case-sensitive match on the table name; returns null when no case has that name.
const BenchCase *findCase(const QString &name)
{
    for (const BenchCase &c : kCases)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

int usage(QTextStream &err)
{
    // Always returns 2, the bad-usage exit code; --help prints the same text but exits with 0.
    err << "usage: salesledger-bench [--pg CONNINFO] [CASE...]\n"
           "  --pg CONNINFO  PostgreSQL server for the cases that need one,\n"
           "                 e.g. \"host=127.0.0.1 port=5432 user=postgres\"\n"
           "cases (all when none are named):\n";
    for (const BenchCase &c : kCases)
        err << "  " << QString::fromLatin1(c.name).leftJustified(20) << ' ' << c.about << '\n';
    err.flush();
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Child modes decide themselves whether and when to build Qt objects.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        // Needs the mode name after --child; an unmatched mode exits with 2.
        for (const ChildMode &m : kChildModes)
            if (std::strcmp(argv[2], m.name) == 0)
                return m.run(ChildArgs{argc, argv});
        std::fprintf(stderr, "unknown child mode: %s\n", argv[2]);
        return 2;
    }

    QCoreApplication app(argc, argv);
    QTextStream err(stderr);

    QString connInfo;
    bool haveServer = false;
    QList<const BenchCase *> selected;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // The server can be given as "--pg CONNINFO" or as "--pg=CONNINFO"; a later one replaces
        // an earlier one.
        if (a == QLatin1String("--pg")) {
            if (i + 1 >= args.size()) {
                err << "--pg needs a connection string\n";
                return usage(err);
            }
            connInfo = args[++i];
            haveServer = true;
        } else if (a.startsWith(QLatin1String("--pg="))) {
            connInfo = a.mid(5);
            haveServer = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage(err);
            return 0;
        } else if (const BenchCase *c = findCase(a)) {
            // A case named twice runs once, at the place where it was first named.
            if (!selected.contains(c))
                selected << c;
        } else {
            err << "unknown case: " << a << '\n';
            return usage(err);
        }
    }
    // When no case is named, every case runs in table order.
    if (selected.isEmpty())
        for (const BenchCase &c : kCases)
            selected << &c;

    // The XXXXXX becomes a unique suffix. The folder and everything the cases seed under it are
    // removed when root goes out of scope at the end of main.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/salesledger-bench-XXXXXX"));
    if (!root.isValid()) {
        err << "cannot create a temporary folder: " << root.errorString() << '\n';
        return 1;
    }
    BenchEnv env;
    env.self = QCoreApplication::applicationFilePath();
    env.tempRoot = root.path();
    // Without --pg, env.pg stays unset; the reports case, for one, then prints skip lines.
    if (haveServer)
        env.pg = ServerParams::fromConnInfo(connInfo);

    int failed = 0;
    for (const BenchCase *c : selected) {
        try {
            c->run(env);
        } catch (const std::exception &e) {
            // The error goes to stdout with the case name, so it sits among the result lines.
            QTextStream(stdout) << "ERROR " << c->name << ' ' << QString::fromUtf8(e.what()) << Qt::endl;
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

/*
 * Entry point of the command-line program. It builds the application with Cli::makeApplication and
 * strips --home from the arguments. Help and version are answered before any home is resolved. For
 * any other command, it passes the remaining arguments to the matching Cli function, whose return
 * value becomes the exit code. A missing or unknown command prints the usage text and exits with
 * ExitUsage.
 */
#include "app/programhome.h"
#include "app/startup.h"
#include "commands.h"
#include "maintenancecommand.h"
#include "importcommand.h"
#include "printcommand.h"
#include "reportcommand.h"
#include "servercommand.h"
#include "usercommand.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    // This must run before QCoreApplication::arguments() is used, because that call reads the
    // application object. makeApplication looks at the raw argv to choose the application type.
    const auto app = Cli::makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("salesledger"));
    Startup::applyProcessFormats();

    QTextStream out(stdout);
    QTextStream err(stderr);
    const Cli::Io io{out, err};

    // Arguments after removing --home DIR.
    QStringList args = QCoreApplication::arguments().mid(1);
    // The home is taken from the full argument list, before the loop below strips --home.
    const QString homeArg = ProgramHome::homeArgument(QCoreApplication::arguments());
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home")) {
            // Removes "--home" and its value, or only "--home" when it is the last argument. Only
            // the first --home or --home= is removed.
            args.remove(i, std::min<qsizetype>(2, args.size() - i));
            break;
        }
        if (args[i].startsWith(QLatin1String("--home="))) {
            args.removeAt(i);
            break;
        }
    }
    if (args.isEmpty())
        return Cli::usage(io);
    // Only the first argument is tested, so "info --help" reaches info as one of its own options.
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
        || args.first() == QLatin1String("help"))
        return Cli::help(out, Cli::ExitOk);
    if (args.first() == QLatin1String("--version")) {
        out << Cli::versionText() << Qt::endl;
        return Cli::ExitOk;
    }
    // The home is resolved only for real commands, so help and version work without a usable home.
    const QString appPath = ProgramHome::resolve(homeArg);
    // takeFirst leaves just the command's own arguments for the function called below.
    const QString command = args.takeFirst();
    if (command == QLatin1String("init"))
        return Cli::init(appPath, io);
    if (command == QLatin1String("info"))
        return Cli::info(appPath, args, io);
    if (command == QLatin1String("check"))
        return Cli::check(appPath, args, io);
    if (command == QLatin1String("demo"))
        return Cli::demo(appPath, args, io);
    if (command == QLatin1String("print"))
        return Cli::print(appPath, args, io);
    if (command == QLatin1String("report"))
        return Cli::report(appPath, args, io);
    if (command == QLatin1String("backup"))
        return Cli::backup(appPath, args, io);
    if (command == QLatin1String("restore"))
        return Cli::restore(appPath, args, io);
    if (command == QLatin1String("compact"))
        return Cli::compact(appPath, args, io);
    if (command == QLatin1String("user"))
        return Cli::user(appPath, args, io);
    if (command == QLatin1String("import"))
        return Cli::importData(appPath, args, io);
    if (command == QLatin1String("server-init"))
        return Cli::serverInit(appPath, args, io);
    err << "unknown command: " << command << '\n';
    return Cli::usage(io);
}

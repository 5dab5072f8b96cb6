#pragma once

#include <QStringList>
#include <QTextStream>

class Tdm;
struct AppContext;

/** The commands of salesledger-cli. Each returns the process exit code. */
namespace Cli {

struct Io
{
    QTextStream &out;
    QTextStream &err;
};

/**
 * The exit codes every command keeps to (listed in the usage text):
 * scripts tell a mistyped command from a failed check or an unreachable book.
 */
enum ExitCode {
    ExitOk = 0,
    ExitFailed = 1,      ///< the command ran and failed: a refused input, a file not written
    ExitUsage = 2,       ///< unknown command or option, a missing or malformed argument
    ExitCheckFailed = 3, ///< `check` found violations
    ExitDatabase = 4,    ///< the home, the account set or the database could not be opened or read
};

/** "salesledger-cli 1.0.0". */
QString versionText();

enum class HomeMode { Prepare, Create };

/**
 * What a start does up to the login: the home (prepared, or created as
 * `init` does), the settings' edition flags, `account` when not empty, the
 * connection and InitVar. Messages go to io.err; false when the program
 * would end there.
 */
bool openDataModule(AppContext &ctx, Tdm &dm, const QString &account, Io io, HomeMode mode,
                    QStringList *created = nullptr);

int init(const QString &appPath, Io io);
int info(const QString &appPath, const QStringList &args, Io io);
int check(const QString &appPath, const QStringList &args, Io io);
int demo(const QString &appPath, const QStringList &args, Io io);
/** The usage text on standard error; returns ExitUsage. */
int usage(Io io);
/** The usage text with the exit codes on `to`; returns `exitCode`. */
int help(QTextStream &to, int exitCode);

}

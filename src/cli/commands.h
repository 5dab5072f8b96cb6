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
int usage(Io io);

}

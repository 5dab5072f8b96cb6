#pragma once

#include <QStringList>
#include <QTextStream>

/** The commands of salesledger-cli. Each returns the process exit code. */
namespace Cli {

struct Io
{
    QTextStream &out;
    QTextStream &err;
};

int init(const QString &appPath, Io io);
int info(const QString &appPath, const QStringList &args, Io io);
int check(const QString &appPath, const QStringList &args, Io io);
int demo(const QString &appPath, const QStringList &args, Io io);
int usage(Io io);

}

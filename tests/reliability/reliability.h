#pragma once

#include <QString>
#include <QStringList>

class QProcess;

/** What every case gets: the run's size, where the programs are, the server. */
struct ReliabilityEnv
{
    bool shortRun = false;  ///< a few iterations, for CI
    QString self;           ///< this executable, for child processes
    QString binDir;         ///< where salesledger-cli is
    QString pgConnInfo;     ///< empty: the server cases are skipped
    quint32 seed = 20261213;
};

/** Prints "RESULT <name> key=value ..." and returns whether every counted fault is zero. */
bool reportResult(const QString &name, const QList<QPair<QString, qint64>> &counts, const QStringList &faultKeys);

/**
 * Starts the crash-save writer (saving, approving and settling bills in `book`
 * until killed) and waits until it is at work; false, and why, when it did not start.
 */
bool startWriter(const ReliabilityEnv &env, QProcess &writer, const QString &book, quint32 seed, const char *caseName);

/** A new home made by `salesledger-cli init`; false (and why, on stderr under the case's name) when it failed. */
bool initHome(const ReliabilityEnv &env, const QString &home, const char *caseName);

/** Runs salesledger-cli with `args` and `input` on its standard input; returns its exit code, its output in `out`. */
int runCli(const ReliabilityEnv &env, const QStringList &args, QString *out = nullptr, const QByteArray &input = {});

namespace CrashSave {
int run(const ReliabilityEnv &env);
int child(const QStringList &args);
}

namespace PgRace {
int run(const ReliabilityEnv &env);
int child(const QStringList &args);
}

namespace Injection { int run(const ReliabilityEnv &env); }

namespace NoPlaintext {
int run(const ReliabilityEnv &env);
}

namespace BackupLoad {
int run(const ReliabilityEnv &env);
}

namespace FuzzInputs {
int run(const ReliabilityEnv &env);
int child(const QStringList &args);
}

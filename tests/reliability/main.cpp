// Reliability cases: each drives the program's own stores and tools through
// faults a shop meets (a killed process, racing clients, hostile input) and
// prints one "RESULT <case> ..." line with its counts. Exit status 1 when a
// case counted a fault, 2 for a usage error.

#include "reliability.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {

// One named reliability case: its run function returns nonzero when it counted a fault, and its
// about text is printed only by usage.
struct Case
{
    const char *name;
    int (*run)(const ReliabilityEnv &);
    const char *about;
};

// Cases run in this order, whatever order the command line names them in.
const Case kCases[] = {
    {"crash-save", CrashSave::run, "kill -9 a writer while it saves, approves and settles; then check the book"},
    {"pg-race", PgRace::run, "clients racing on shared bills on the server (needs --pg or SALESLEDGER_TEST_PG)"},
    {"backup-under-load", BackupLoad::run, "backups taken while a writer saves, each restored into a home of its own and checked"},
    {"fuzz-inputs", FuzzInputs::run, "every reader of outside data fed mutated copies of the seeds; no crash, no hang"},
    {"injection", Injection::run, "hostile text through every search, filter, editor and import, on both engines"},
    {"no-plaintext", NoPlaintext::run, "typed passwords and answers never stand in a file of the home or a backup"},
};

// Prints the usage line and each case with its description to standard error, then returns 2 so
// callers can hand it back as the exit status.
int usage()
{
    std::fprintf(stderr, "usage: salesledger-reliability [--short] [--pg CONNINFO] [--seed N] [CASE...]\n");
    for (const Case &c : kCases)
        std::fprintf(stderr, "  %-12s %s\n", c.name, c.about);
    return 2;
}

}

// Builds one "RESULT name key=value ..." line from the counts in their given order. It flushes the
// line at once so it survives if the process dies later. Returns false when any count named in
// faultKeys is nonzero; for example, found=0 and refused=2, both fault keys, gives false.
bool reportResult(const QString &name, const QList<QPair<QString, qint64>> &counts, const QStringList &faultKeys)
{
    QString line = QStringLiteral("RESULT ") + name;
    bool clean = true;
    for (const auto &[key, value] : counts) {
        line += QStringLiteral(" %1=%2").arg(key).arg(value);
        if (faultKeys.contains(key) && value != 0)
            clean = false;
    }
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    return clean;
}

// Feeds input on standard input, then closes it so the tool reading to the end does not wait
// forever.
int runCli(const ReliabilityEnv &env, const QStringList &args, QString *out, const QByteArray &input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QDir(env.binDir).filePath(QStringLiteral("salesledger-cli")), args);
    p.write(input);
    p.closeWriteChannel();
    // Waits up to two minutes; a tool that hangs is killed, and both a hang and a crash come back
    // as -1.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // Standard output comes first, then standard error, not interleaved as written.
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Starts this same binary in crash-writer child mode; the child's first output, within 30 seconds,
// is taken as the sign that it is running.
bool startWriter(const ReliabilityEnv &env, QProcess &writer, const QString &book, quint32 seed, const char *caseName)
{
    writer.start(env.self, {QStringLiteral("--child"), QStringLiteral("crash-writer"), book, QString::number(seed)});
    if (writer.waitForReadyRead(30000))
        return true;
    std::fprintf(stderr, "%s: the writer did not start: %s\n", caseName,
                 qPrintable(QString::fromUtf8(writer.readAllStandardError())));
    return false;
}

bool initHome(const ReliabilityEnv &env, const QString &home, const char *caseName)
{
    QString out;
    if (runCli(env, {QStringLiteral("--home"), home, QStringLiteral("init")}, &out) == 0)
        return true;
    std::fprintf(stderr, "%s: init failed: %s\n", caseName, qPrintable(out));
    return false;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Child modes are dispatched before any option parsing, and the arguments after the mode reach
    // the child function as they stand; an unknown mode gives status 2.
    if (args.size() >= 2 && args[0] == QLatin1String("--child")) {
        const QString mode = args[1];
        const QStringList rest = args.mid(2);
        if (mode == QLatin1String("crash-writer"))
            return CrashSave::child(rest);
        if (mode == QLatin1String("fuzz-worker"))
            return FuzzInputs::child(rest);
        if (mode == QLatin1String("pg-client"))
            return PgRace::child(rest);
        return usage();
    }
    ReliabilityEnv env;
    env.self = app.applicationFilePath();
    env.binDir = qEnvironmentVariable("SALESLEDGER_BIN_DIR", app.applicationDirPath());
    env.pgConnInfo = qEnvironmentVariable("SALESLEDGER_TEST_PG");
    QStringList names;
    // If --pg or --seed is the last argument, it falls through to the "--" branch and gives usage;
    // a non-numeric seed becomes 0.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--short"))
            env.shortRun = true;
        else if (a == QLatin1String("--pg") && i + 1 < args.size())
            env.pgConnInfo = args[++i];
        else if (a == QLatin1String("--seed") && i + 1 < args.size())
            env.seed = args[++i].toUInt();
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            names << a;
    }
    int status = 0;
    // Keeps a copy of the names so that matched names can be struck from names; whatever is left
    // is unknown. Unknown names are reported only after the chosen cases have run, and they turn
    // the status into 2.
    const QStringList chosen = names;
    for (const Case &c : kCases) {
        if (!chosen.isEmpty() && !chosen.contains(QLatin1String(c.name)))
            continue;
        // removeAll also drops repeats, so a case named twice runs once.
        names.removeAll(QLatin1String(c.name));
        if (c.run(env) != 0)
            status = 1;
    }
    if (!names.isEmpty()) {
        std::fprintf(stderr, "unknown case: %s\n", qPrintable(names.join(u' ')));
        return usage();
    }
    return status;
}

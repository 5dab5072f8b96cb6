/*
 * Shared helpers for the benchmark cases: per-case folders under the temporary root, timing of a
 * callable, starting this executable in a child mode and failing on its errors, and the RESULT and
 * SKIP lines on stdout.
 */
#include "bench.h"

#include "app/programhome.h"
#include "data/accountsetfactory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <vector>

QString BenchEnv::freshHome(const QString &name) const
{
    const QString path = tempRoot + u'/' + name + u'/';
    // Whatever an earlier run left in the folder is removed first, so the case starts from an
    // empty folder.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        throw BenchError(QStringLiteral("cannot create %1").arg(path));
    return path;
}

QString BenchEnv::seededHome(const QString &name) const
{
    const QString home = freshHome(name);
    // Defaults are written before the local databases are ensured in the same home.
    ProgramHome::seedDefaults(home);
    AccountSetFactory::ensureLocalDatabases(home);
    return home;
}

QString defaultSetFile(const QString &home)
{
    return home + QStringLiteral("data/") + AccountSetFactory::DefaultSetName + QStringLiteral(".db");
}

double elapsedMs(const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    return double(t.nsecsElapsed()) / 1e6;
}

double medianMs(int runs, const std::function<void()> &step)
{
    std::vector<double> times;
    // A run count below 1 is treated as 1, so there is at least one time to take the median of.
    times.reserve(std::max(runs, 1));
    for (int i = 0; i < std::max(runs, 1); ++i)
        times.push_back(elapsedMs(step));
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // Four sorted times 1, 2, 5, 9 give (2 + 5) / 2 = 3.5; an odd count gives the middle one.
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

QByteArray runChild(const BenchEnv &env, const QString &mode, const QStringList &args,
              const QProcessEnvironment &environment)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList all = QStringList{QStringLiteral("--child"), mode} + args;
    p.start(env.self, all);
    if (!p.waitForStarted(10000))
        throw BenchError(QStringLiteral("child %1 did not start: %2").arg(mode, p.errorString()));
    // A child still running after 60 s is killed and given 5 s to exit before the error is thrown.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        throw BenchError(QStringLiteral("child %1 did not finish within 60 s").arg(mode));
    }
    // A crash or a nonzero exit throws with the child's trimmed stderr.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw BenchError(QStringLiteral("child %1 failed (exit %2): %3")
                             .arg(mode)
                             .arg(p.exitCode())
                             .arg(QString::fromUtf8(p.readAllStandardError()).trimmed()));
    return p.readAllStandardOutput();
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void printResult(const QString &caseName, std::initializer_list<Field> fields)
{
    QTextStream out(stdout);
    out << "RESULT " << caseName;
    for (const Field &f : fields) {
        // Keys starting with "ratio", such as ratio_cpu, get two decimals: 1.234 prints as 1.23,
        // while 1234.56 under another key prints as 1234.6.
        const int decimals = f.first.startsWith(QLatin1String("ratio")) ? 2 : 1;
        out << ' ' << f.first << '=' << QString::number(f.second, 'f', decimals);
    }
    out << Qt::endl;
}

void printSkip(const QString &caseName, const QString &why)
{
    QTextStream(stdout) << "SKIP " << caseName << ' ' << why << Qt::endl;
}

// fuzz-inputs: every reader of outside data (workbooks, text sheets, report
// templates, settings and list-layout files, typed amounts and days) is fed
// mutated copies of the committed seeds, made with a fixed random seed. The
// inputs run in batches in a worker process, so a reader that kills its
// process (a crash, or a fault AddressSanitizer or UBSan finds) is counted and
// its input kept, and the rest of the batch goes on in a new worker. A worker
// silent for too long on one input is a hang. A reader must read an input or
// refuse it with its own message; an exception it does not promise, or a
// result that does not survive being written and read again, is counted too.

#include "fuzz.h"
#include "reliability.h"

#include "app/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <exception>

namespace FuzzInputs {

namespace {

constexpr int BatchSize = 250;
// Longer than the readers' own limits (the .xls reader gives up on its FreeXL
// worker after 120 s of silence), and than AddressSanitizer needs to report a
// fault in such a worker, which can take a minute on a Debug build.
constexpr int InputTimeoutMs = 180000;
const QString Manifest = QStringLiteral("manifest.txt");

struct Input
{
    QString reader;
    QString file; // name inside the batch folder
};

QString seedsFolder()
{
    return qEnvironmentVariable("SALESLEDGER_FUZZ_SEEDS", QStringLiteral(SALESLEDGER_FUZZ_SEEDS));
}

QList<Fuzz::Seed> loadSeeds(const Fuzz::Reader &reader)
{
    QList<Fuzz::Seed> seeds;
    for (const QString &dir : reader.seedDirs) {
        const QDir d(QDir(seedsFolder()).filePath(dir));
        for (const QString &name : d.entryList(QDir::Files, QDir::Name)) {
            QFile f(d.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                seeds.append({dir + u'/' + name, f.readAll()});
        }
    }
    return seeds;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/** One line of the worker's report: "done <n> <kind> <detail>". */
struct Counts
{
    qint64 inputs = 0, read = 0, refused = 0, thrown = 0, inconsistent = 0, crashes = 0, hangs = 0;
};

class Runner
{
public:
    Runner(const ReliabilityEnv &env, QString faultFolder) : m_env(env), m_faultFolder(std::move(faultFolder)) {}

    /** Runs the inputs of a batch folder, a new worker after each one that died. */
    void runBatch(const QString &folder, const QList<Input> &inputs)
    {
        int from = 0;
        while (from < inputs.size()) {
            const int stoppedAt = runWorker(folder, inputs, from);
            if (stoppedAt < 0)
                return;
            from = stoppedAt + 1;
        }
    }

    QHash<QString, Counts> byReader;
    Counts total;

private:
    /** -1 when the worker finished the batch, else the index of the input it died or hung on. */
    int runWorker(const QString &folder, const QList<Input> &inputs, int from)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!asan.contains(QLatin1String("detect_leaks")))
            asan += QLatin1String(asan.isEmpty() ? "detect_leaks=0" : ":detect_leaks=0");
        environment.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        p.setProcessEnvironment(environment);
        p.start(m_env.self, {QStringLiteral("--child"), QStringLiteral("fuzz-worker"), folder, QStringLiteral("--from"),
                             QString::number(from)});
        if (!p.waitForStarted()) {
            std::fprintf(stderr, "fuzz-inputs: cannot start the worker: %s\n", qPrintable(p.errorString()));
            ++total.crashes;
            return -1;
        }
        int current = -1;
        int lastDone = -1;
        bool finished = false;
        bool hung = false;
        QByteArray pending;
        QElapsedTimer quiet;
        quiet.start();
        auto takeLines = [&] {
            pending += p.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(nl));
                pending.remove(0, nl + 1);
                quiet.restart();
                const QStringList words = line.split(u' ');
                if (words.value(0) == u"start") {
                    current = words.value(1).toInt();
                } else if (words.value(0) == u"done" && words.size() >= 3) {
                    lastDone = words[1].toInt();
                    record(folder, inputs, lastDone, words[2], line.section(u' ', 3));
                    current = -1;
                } else if (words.value(0) == u"finished") {
                    finished = true;
                }
            }
        };
        for (;;) {
            p.waitForReadyRead(500);
            takeLines();
            if (p.state() == QProcess::NotRunning) {
                p.waitForFinished();
                takeLines(); // what it wrote just before it ended
                break;
            }
            if (quiet.elapsed() > InputTimeoutMs) {
                hung = true;
                p.kill();
                p.waitForFinished();
                break;
            }
        }
        const QByteArray log = p.readAllStandardError();
        const bool clean = finished && !hung && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (clean)
            return -1;
        if (current < 0) {
            // Died or stuck between inputs (at start or at exit): no input to blame. The batch goes
            // on after the last input reported, unless this worker reported none.
            ++(hung ? total.hangs : total.crashes);
            keep(folder, {}, hung ? QStringLiteral("worker-hang") : QStringLiteral("worker-crash"), log);
            std::fprintf(stderr, "fuzz-inputs: a worker %s outside any input\n%s\n", hung ? "hung" : "died",
                         log.constData());
            return lastDone >= from ? lastDone : -1;
        }
        const Input &input = inputs[current];
        Counts &c = byReader[input.reader];
        ++c.inputs;
        ++total.inputs;
        if (hung) {
            ++c.hangs;
            ++total.hangs;
        } else {
            ++c.crashes;
            ++total.crashes;
        }
        const QString kept = keep(folder, input, hung ? QStringLiteral("hang") : QStringLiteral("crash"), log);
        std::fprintf(stderr, "fuzz-inputs: %s %s on %s, kept as %s\n%s\n", qPrintable(input.reader),
                     hung ? "hung" : "crashed", qPrintable(input.file), qPrintable(kept), log.right(4000).constData());
        return current;
    }

    void record(const QString &folder, const QList<Input> &inputs, int index, const QString &kind, const QString &detail)
    {
        if (index < 0 || index >= inputs.size())
            return;
        const Input &input = inputs[index];
        Counts &c = byReader[input.reader];
        ++c.inputs;
        ++total.inputs;
        if (kind == u"read") {
            ++c.read;
            ++total.read;
        } else if (kind == u"refused") {
            ++c.refused;
            ++total.refused;
        } else {
            const bool thrown = kind == u"thrown";
            ++(thrown ? c.thrown : c.inconsistent);
            ++(thrown ? total.thrown : total.inconsistent);
            const QString kept = keep(folder, input, kind, detail.toUtf8());
            std::fprintf(stderr, "fuzz-inputs: %s %s on %s (%s), kept as %s\n", qPrintable(input.reader), qPrintable(kind),
                         qPrintable(input.file), qPrintable(detail), qPrintable(kept));
        }
    }

    /** Copies the input into the fault folder, with the worker's log and a manifest line to replay it. */
    QString keep(const QString &folder, const Input &input, const QString &what, const QByteArray &log)
    {
        QDir().mkpath(m_faultFolder);
        if (!m_announced) {
            std::printf("fuzz-inputs: inputs that broke a reader are kept in %s\n"
                        "  replay: salesledger-reliability --child fuzz-worker %s\n",
                        qPrintable(m_faultFolder), qPrintable(m_faultFolder));
            std::fflush(stdout);
            m_announced = true;
        }
        const QString stem = input.file.isEmpty() ? what + QString::number(++m_workerFaults)
                                                  : input.reader + u'-' + what + u'-' + input.file;
        if (!input.file.isEmpty()) {
            QFile::remove(QDir(m_faultFolder).filePath(stem));
            QFile::copy(QDir(folder).filePath(input.file), QDir(m_faultFolder).filePath(stem));
            QFile manifest(QDir(m_faultFolder).filePath(Manifest));
            if (manifest.open(QIODevice::Append))
                manifest.write((input.reader + u'\t' + stem + u'\n').toUtf8());
        }
        writeFile(QDir(m_faultFolder).filePath(stem + QStringLiteral(".log")), log);
        return QDir(m_faultFolder).filePath(stem);
    }

    const ReliabilityEnv &m_env;
    QString m_faultFolder;
    bool m_announced = false;
    int m_workerFaults = 0;
};

QString suffixOf(const QString &seedName)
{
    const QString suffix = QFileInfo(seedName).suffix();
    return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}

} // namespace

int run(const ReliabilityEnv &env)
{
    QElapsedTimer clock;
    clock.start();
    const int perReader = env.shortRun ? 50 : 2000;
    QList<QPair<const Fuzz::Reader *, QList<Fuzz::Seed>>> plan;
    for (const Fuzz::Reader &r : Fuzz::readers()) {
        QList<Fuzz::Seed> seeds = loadSeeds(r);
        if (seeds.isEmpty()) {
            std::fprintf(stderr, "fuzz-inputs: no seeds for %s under %s\n", qPrintable(r.name), qPrintable(seedsFolder()));
            return 1;
        }
        plan.append({&r, seeds});
    }

    QTemporaryDir work;
    work.setAutoRemove(!qEnvironmentVariableIsSet("SALESLEDGER_FUZZ_KEEP_BATCHES"));
    if (!work.autoRemove())
        std::fprintf(stderr, "fuzz-inputs: the batches stay in %s\n", qPrintable(work.path()));
    const QString faultFolder = QDir(QDir::tempPath()).filePath(QStringLiteral("salesledger-fuzz-%1").arg(env.seed));
    QDir(faultFolder).removeRecursively();
    Runner runner(env, faultFolder);
    Fuzz::Mutator mutator(env.seed, work.filePath(QStringLiteral("scratch.zip")));

    // The inputs of each reader in turn, cut into batches; the seeds themselves go first.
    QList<Input> batch;
    int batchNo = 0;
    QString folder;
    auto flush = [&] {
        if (!batch.isEmpty()) {
            QFile manifest(QDir(folder).filePath(Manifest));
            if (manifest.open(QIODevice::WriteOnly)) {
                for (const Input &in : std::as_const(batch))
                    manifest.write((in.reader + u'\t' + in.file + u'\n').toUtf8());
            }
            manifest.close();
            runner.runBatch(folder, batch);
            if (!qEnvironmentVariableIsSet("SALESLEDGER_FUZZ_KEEP_BATCHES"))
                QDir(folder).removeRecursively();
        }
        batch.clear();
        folder.clear();
    };
    int number = 0;
    for (const auto &[reader, seeds] : std::as_const(plan)) {
        for (int i = 0; i < perReader; ++i) {
            if (folder.isEmpty()) {
                folder = work.filePath(QStringLiteral("batch%1").arg(++batchNo));
                QDir().mkpath(folder);
            }
            const int which = i % int(seeds.size());
            const QByteArray bytes = i < seeds.size() ? seeds[which].bytes : mutator.mutate(seeds, which);
            const QString name = QStringLiteral("%1.%2").arg(++number, 6, 10, QLatin1Char('0')).arg(suffixOf(seeds[which].name));
            writeFile(QDir(folder).filePath(name), bytes);
            batch.append({reader->name, name});
            if (batch.size() >= BatchSize)
                flush();
        }
    }
    flush();

    for (const Fuzz::Reader &r : Fuzz::readers()) {
        const Counts &c = runner.byReader.value(r.name);
        std::fprintf(stderr, "fuzz-inputs: %-10s inputs=%lld read=%lld refused=%lld thrown=%lld inconsistent=%lld crashes=%lld hangs=%lld\n",
                     qPrintable(r.name), c.inputs, c.read, c.refused, c.thrown, c.inconsistent, c.crashes, c.hangs);
    }
    const Counts &t = runner.total;
    const qint64 expected = qint64(perReader) * plan.size();
    const bool ok = reportResult(QStringLiteral("fuzz-inputs"),
                                 {{QStringLiteral("inputs"), t.inputs},
                                  {QStringLiteral("readers"), plan.size()},
                                  {QStringLiteral("crashes"), t.crashes},
                                  {QStringLiteral("hangs"), t.hangs},
                                  {QStringLiteral("thrown"), t.thrown},
                                  {QStringLiteral("inconsistent"), t.inconsistent},
                                  {QStringLiteral("unreported"), expected - t.inputs},
                                  {QStringLiteral("read"), t.read},
                                  {QStringLiteral("refused"), t.refused},
                                  {QStringLiteral("seconds"), clock.elapsed() / 1000}},
                                 {QStringLiteral("crashes"), QStringLiteral("hangs"), QStringLiteral("thrown"),
                                  QStringLiteral("inconsistent"), QStringLiteral("unreported")});
    return ok ? 0 : 1;
}

int child(const QStringList &args)
{
    // fuzz-worker FOLDER [--from N]: the inputs of FOLDER/manifest.txt from the Nth on.
    // fuzz-worker --write-seeds FOLDER: writes the seeds with the program's own writers.
    if (args.size() == 2 && args[0] == u"--write-seeds")
        return Fuzz::writeSeeds(args[1]) ? 0 : 1;
    if (args.isEmpty())
        return 2;
    const QString folder = args[0];
    const int from = args.size() >= 3 && args[1] == u"--from" ? args[2].toInt() : 0;
    QFile manifest(QDir(folder).filePath(Manifest));
    if (!manifest.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no %s in %s\n", qPrintable(Manifest), qPrintable(folder));
        return 2;
    }
    const QStringList lines = QString::fromUtf8(manifest.readAll()).split(u'\n', Qt::SkipEmptyParts);
    Fuzz::Scratch scratch;
    for (int i = from; i < lines.size(); ++i) {
        const QString readerName = lines[i].section(u'\t', 0, 0);
        const QString file = QDir(folder).filePath(lines[i].section(u'\t', 1));
        const Fuzz::Reader *reader = Fuzz::reader(readerName);
        std::printf("start %d\n", i);
        std::fflush(stdout);
        Fuzz::Verdict v;
        if (!reader) {
            v = {Fuzz::Verdict::Inconsistent, QStringLiteral("no reader named %1").arg(readerName)};
        } else {
            try {
                v = reader->read(file, scratch);
            } catch (const SalesError &e) {
                v = {Fuzz::Verdict::Thrown, QStringLiteral("SalesError: ") + e.message()};
            } catch (const std::exception &e) {
                v = {Fuzz::Verdict::Thrown, QString::fromLocal8Bit(e.what())};
            } catch (...) {
                v = {Fuzz::Verdict::Thrown, QStringLiteral("an exception of unknown type")};
            }
        }
        static const char *const kinds[] = {"read", "refused", "thrown", "inconsistent"};
        QString detail = v.detail;
        detail.replace(u'\n', u' ').replace(u'\r', u' ');
        std::printf("done %d %s %s\n", i, kinds[v.kind], detail.left(300).toUtf8().constData());
        std::fflush(stdout);
    }
    std::printf("finished\n");
    std::fflush(stdout);
    return 0;
}

}

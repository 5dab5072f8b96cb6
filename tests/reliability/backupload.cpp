// backup-under-load: backups are taken with `salesledger-cli backup` while a
// writer keeps saving, approving and settling bills in the same book; every
// backup is then restored into a home of its own and must pass the check
// there, with at least the bills the writer had finished before it began.

#include "reliability.h"

#include "data/database.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace BackupLoad {

namespace {

// Opens its own connection to the book at `book` on each call and counts the rows of SXCH, which
// the messages in this file call bills. A book that cannot be opened or read surfaces as a
// SalesError.
qint64 billCount(const QString &book)
{
    return Database::openSqlite(book)->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toLongLong();
}

}

int run(const ReliabilityEnv &env)
{
    // A short run takes 3 backups and a full run takes 20.
    const int backups = env.shortRun ? 3 : 20;
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("shop"));
    if (!initHome(env, home, "backup-under-load"))
        return 1;
    QString out;
    const QString book = QDir(home).filePath(QStringLiteral("data/默认账套.db"));
    // Everything random here comes from env.seed, so the same seed repeats the same pauses and the
    // same writer seed.
    QRandomGenerator rnd(env.seed);
    QProcess writer;
    if (!startWriter(env, writer, book, rnd.generate(), "backup-under-load"))
        return 1;
    qint64 taken = 0, failed = 0, restoredOk = 0, checkErrors = 0, writerStopped = 0, missingBills = 0;
    QList<QPair<QString, qint64>> copies; // backup file, bills in the book just before it began
    for (int i = 0; i < backups; ++i) {
        // bounded(300) yields 0 to 299, so the pause lies between 100 and 399 ms. This lets each
        // backup land at a different point in the writer's work.
        QThread::msleep(100 + rnd.bounded(300));
        // Once the writer has died, later backups would not be taken under load, so the loop
        // stops. The stop is counted as writer_stopped.
        if (writer.state() != QProcess::Running) {
            ++writerStopped;
            std::fprintf(stderr, "backup-under-load: the writer stopped: %s\n",
                         qPrintable(QString::fromUtf8(writer.readAllStandardError())));
            break;
        }
        // If the count cannot be read, before stays 0. The missing-bills test for that backup then
        // passes trivially.
        qint64 before = 0;
        try {
            before = billCount(book);
        } catch (const SalesError &e) {
            std::fprintf(stderr, "backup-under-load: reading the book: %s\n", e.what());
        }
        // Zero-padded to two digits, so i = 3 gives backups/b03.db.
        const QString target = dir.filePath(QStringLiteral("backups/b%1.db").arg(i, 2, 10, QLatin1Char('0')));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A failed backup is not added to copies, so it is never restored.
        if (runCli(env, {QStringLiteral("--home"), home, QStringLiteral("backup"), QStringLiteral("--to"), target}, &out) != 0) {
            ++failed;
            std::fprintf(stderr, "backup-under-load: backup %d: %s\n", i, qPrintable(out));
            continue;
        }
        ++taken;
        copies.append({target, before});
    }
    // The writer is killed and awaited before the final count, so that count no longer moves.
    writer.kill();
    writer.waitForFinished();
    qint64 writerBills = 0;
    try {
        writerBills = billCount(book);
    } catch (const SalesError &e) {
        std::fprintf(stderr, "backup-under-load: reading the book: %s\n", e.what());
    }

    for (int i = 0; i < copies.size(); ++i) {
        const auto &[file, before] = copies[i];
        // Each copy gets a fresh home, restored0, restored1 and so on, so one restore cannot see
        // another.
        const QString scratch = dir.filePath(QStringLiteral("restored%1").arg(i));
        const QStringList base{QStringLiteral("--home"), scratch};
        // If init or restore fails, the copy counts in none of check_errors, missing_bills or
        // restored_ok. It shows up only in not_restored.
        if (runCli(env, base + QStringList{QStringLiteral("init")}, &out) != 0
            || runCli(env, base + QStringList{QStringLiteral("restore"), file}, &out) != 0) {
            std::fprintf(stderr, "backup-under-load: restoring %s: %s\n", qPrintable(file), qPrintable(out));
            continue;
        }
        if (runCli(env, base + QStringList{QStringLiteral("check")}, &out) != 0) {
            ++checkErrors;
            std::fprintf(stderr, "backup-under-load: check of %s: %s\n", qPrintable(file), qPrintable(out));
            continue;
        }
        // A backup holds at least what was committed before it began.
        const qint64 held = billCount(QDir(scratch).filePath(QStringLiteral("data/默认账套.db")));
        if (held < before) {
            ++missingBills;
            std::fprintf(stderr, "backup-under-load: %s holds %lld bills, the book had %lld before it\n",
                         qPrintable(file), held, before);
            continue;
        }
        ++restoredOk;
    }
    // With no bills written, the backups captured no concurrent work, so the run is flagged
    // through writer_stopped.
    if (writerBills == 0) {
        std::fprintf(stderr, "backup-under-load: the writer saved nothing: nothing was tested\n");
        ++writerStopped;
    }
    // not_restored is the set of backups whose init or restore failed. For example, 20 taken, 17
    // restored ok, 1 check error and 1 missing gives 1.
    return reportResult(QStringLiteral("backup-under-load"),
                        {{QStringLiteral("backups"), taken},
                         {QStringLiteral("restored_ok"), restoredOk},
                         {QStringLiteral("writer_bills"), writerBills},
                         {QStringLiteral("failed"), failed},
                         {QStringLiteral("check_errors"), checkErrors},
                         {QStringLiteral("missing_bills"), missingBills},
                         {QStringLiteral("writer_stopped"), writerStopped},
                         {QStringLiteral("not_restored"), taken - restoredOk - checkErrors - missingBills}},
                        {QStringLiteral("failed"), QStringLiteral("check_errors"), QStringLiteral("missing_bills"),
                         QStringLiteral("writer_stopped"), QStringLiteral("not_restored")})
        ? 0
        : 1;
}

}

/*
 * Benchmarks the program's SQLite backup of a large book while a second process keeps saving bills
 * into it, and compares it with the sqlite3 shell's .backup of the same file. backup() fills a
 * seeded home through fillBook and starts this executable again in the backup-writer child mode.
 * It times Maintenance::backupSqlite, then creates a stop file to end the child and reads its
 * report from stdout. The copy is then restored into a fresh home and checked with the CLI.
 * childWriter is the child side: it saves bills in a loop until the stop file appears or ten
 * minutes pass.
 */
#include "backupcases.h"
#include "billcases.h"

#include "app/error.h"
#include "bills/billtypes.h"
#include "bills/salesbillstore.h"
#include "data/database.h"
#include "maintenance/backups.h"
#include "masterdata/demodata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

namespace BackupCases {

namespace {

// 100,000 bills of 10 lines give the 1,000,000 lines of the case; fillBook's inner loop runs whole
// batches of kBatch, so kBills has to be a multiple of kBatch or it saves past kBills.
constexpr int kBills = 100000;
constexpr int kLines = 10;
constexpr int kBatch = 1000;

/** Bill `i` of the book: 200 a day from the first of January 2024. */
SalesBill bill(int i, int lines)
{
    // Bill 450 gives 450 / 200 = 2, so it is dated 3 January 2024; bills 0 to 199 all fall on 1
    // January.
    return BillCases::benchBill(i, lines, QDate(2024, 1, 1).addDays(i / 200));
}

/** The book of the case: demo master data and 100,000 bills of ten lines, saved through the store. */
void fillBook(const QString &file)
{
    const auto db = Database::openSqlite(file);
    DemoData::fillMasterData(*db);
    const SalesBillStore store(*db, BillKind::Shipment);
    for (int i = 0; i < kBills; i += kBatch) {
        // One transaction per 1,000 bills: 100 commits fill the book instead of 100,000.
        Transaction tx(*db);
        for (int k = i; k < i + kBatch; ++k)
            store.saveNew(tx, bill(k, kLines), {}, QStringLiteral("bench"), bill(k, 0).dDate);
        tx.commit();
    }
    // Folds the write-ahead log back into the database file and empties it, so the timed copies
    // start from the filled file alone.
    db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QString cliPath()
{
    // The CLI is expected next to this benchmark executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/salesledger-cli");
}

}

void backup(const BenchEnv &env)
{
    // Without the shell there is no baseline, so the case prints a SKIP line and returns before
    // building anything.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        printSkip(QStringLiteral("backup"), QStringLiteral("the sqlite3 shell is not installed"));
        return;
    }
    const QString home = env.seededHome(QStringLiteral("backupbook"));
    const QString file = defaultSetFile(home);
    fillBook(file);
    // The returned folder ends in "/", so the stop file and both copies are plain names appended
    // to it.
    const QString out = env.freshHome(QStringLiteral("backups"));

    // The writer saves bills the whole time our backup runs.
    const QString stop = out + QStringLiteral("stop");
    QProcess writer;
    // The book file and the stop path are the child's two arguments, read by childWriter as
    // text(0) and text(1).
    writer.start(env.self, {QStringLiteral("--child"), QStringLiteral("backup-writer"), file, stop});
    if (!writer.waitForStarted())
        throw BenchError(QStringLiteral("the writer did not start"));
    // Half a second lets the writer open the database and start saving before the backup begins.
    QThread::msleep(500);
    QString ours;
    QElapsedTimer clock;
    double copiedAt = 0;
    // Records, once, the elapsed milliseconds at the first progress step whose text contains the
    // check marker; everything before it counts as copying. If no such step is reported, copiedAt
    // stays 0.
    const Maintenance::Progress progress = [&](const QString &step, int) {
        if (copiedAt == 0 && step.contains(QStringLiteral("检查")))
            copiedAt = double(clock.nsecsElapsed()) / 1e6;
    };
    // The clock starts just before elapsedMs, so copiedAt and oursMs measure from the same moment.
    clock.start();
    const double oursMs =
        elapsedMs([&] { ours = Maintenance::backupSqlite(file, out + QStringLiteral("ours.db"), progress); });
    // The file is opened only to create it; its existence is the writer's signal to stop.
    QFile(stop).open(QIODevice::WriteOnly);
    // The writer gets two minutes to notice the file and exit; a timeout or a nonzero exit throws
    // with its stderr.
    if (!writer.waitForFinished(120000) || writer.exitCode() != 0)
        throw BenchError(QStringLiteral("writer: ") + QString::fromLocal8Bit(writer.readAllStandardError()));
    // The writer prints "count longest total" separated by single spaces; value() yields an empty
    // string, hence 0, for a missing field.
    const QStringList report = QString::fromLatin1(writer.readAllStandardOutput()).split(u' ');
    const double bills = report.value(0).toDouble();
    const double maxSaveMs = report.value(1).toDouble();
    const double writerMs = report.value(2).toDouble();

    // The engine's own copy of the same file (the shell's .backup restarts from the
    // beginning whenever another process commits, so it runs once the writer is done).
    const QString raw = out + QStringLiteral("raw.db");
    const double rawMs = elapsedMs([&] {
        QProcess p;
        // The shell opens the file and runs its second argument as a command, then exits.
        p.start(sqlite3, {file, QStringLiteral(".backup '%1'").arg(raw)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            throw BenchError(QStringLiteral("sqlite3 .backup: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    });

    // The copy, restored as the account set of a home of its own, passes the check.
    const QString restoreHome = env.seededHome(QStringLiteral("restored"));
    // The backup replaces the default account set of the new home.
    Maintenance::restoreSqlite(defaultSetFile(restoreHome), ours, {});
    QProcess check;
    check.start(cliPath(), {QStringLiteral("--home"), restoreHome, QStringLiteral("check")});
    // The check passes only if the CLI exits normally with code 0 within 30 minutes; a failure
    // prints up to 2,000 bytes of each stream to stderr, and the case still reports with
    // restored_ok=0.
    const bool checked = check.waitForFinished(1800000) && check.exitStatus() == QProcess::NormalExit
                         && check.exitCode() == 0;
    if (!checked)
        std::fprintf(stderr, "check of the restored copy: %s%s\n", check.readAllStandardOutput().left(2000).constData(),
                     check.readAllStandardError().left(2000).constData());

    // writer_bills_per_s divides the writer's count by its own running time: 3,000 bills in 6,000
    // ms give 500; a zero time gives 0.
    printResult(QStringLiteral("backup"), {{QStringLiteral("seconds"), oursMs / 1000.0},
                                           {QStringLiteral("raw_seconds"), rawMs / 1000.0},
                                           {QStringLiteral("ratio"), ratio(oursMs, rawMs)},
                                           {QStringLiteral("writer_bills_per_s"), writerMs > 0 ? bills * 1000.0 / writerMs : 0},
                                           {QStringLiteral("restored_ok"), checked ? 1.0 : 0.0}});
    // Where the time goes: the snapshot copy, then integrity_check and the schema check of the copy.
    printResult(QStringLiteral("backup-steps"), {{QStringLiteral("copy_seconds"), copiedAt / 1000.0},
                                                 {QStringLiteral("check_seconds"), (oursMs - copiedAt) / 1000.0},
                                                 {QStringLiteral("copy_ratio"), ratio(copiedAt, rawMs)}});
    // bytes is the size of the file whose path backupSqlite returned.
    printResult(QStringLiteral("backup-writer"), {{QStringLiteral("bills"), bills},
                                                  {QStringLiteral("max_save_ms"), maxSaveMs},
                                                  {QStringLiteral("bytes"), double(QFileInfo(ours).size())}});
}

// Returns 2 when fewer than two arguments follow the mode, 1 on a SalesError, 0 otherwise.
int childWriter(ChildArgs args)
{
    if (args.count() < 2)
        return 2;
    // The Qt application object is created only after the argument count is checked, from the
    // process's own argc and argv.
    QCoreApplication app(args.argc, args.argv);
    const QString file = args.text(0);
    const QString stop = args.text(1);
    try {
        const auto db = Database::openSqlite(file);
        const SalesBillStore store(*db, BillKind::Shipment);
        // Every writer bill is saved under today's date.
        const QDate day = QDate::currentDate();
        QElapsedTimer total;
        total.start();
        qint64 longest = 0;
        int saved = 0;
        // Stops at the stop file or after 600,000 ms, whichever comes first; the file is looked
        // for once per bill.
        while (!QFileInfo::exists(stop) && total.elapsed() < 600000) {
            QElapsedTimer one;
            one.start();
            // Indexes continue after the book's kBills, with 3 lines each.
            store.saveNew(bill(kBills + saved, 3), {}, QStringLiteral("writer"), day);
            // longest is the slowest single save, in milliseconds.
            longest = std::max(longest, one.elapsed());
            ++saved;
        }
        // No trailing newline; backup() splits this line on single spaces.
        std::printf("%d %lld %lld", saved, static_cast<long long>(longest), static_cast<long long>(total.elapsed()));
    } catch (const SalesError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}

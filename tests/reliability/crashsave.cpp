// crash-save: a writer saving, approving and settling bills is killed with
// SIGKILL at random moments; after every kill the book must open, pass the
// engine's integrity check and every rule of the check, and hold no bill
// without its lines.

#include "reliability.h"
#include "workload.h"

#include "bills/accountcheck.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "data/database.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace CrashSave {

// This is the writer process. args[0] is the book and args[1] is the seed; with fewer than two
// arguments it returns 2. The loop has no exit, so the process ends when it is killed or when a
// SalesError makes it return 1.
int child(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    // A seed that is not a number becomes 0.
    QRandomGenerator rnd(args[1].toUInt());
    try {
        const auto db = Database::openSqlite(args[0]);
        const SalesBillStore bills(*db, BillKind::Shipment);
        const SalesBillStore returns(*db, BillKind::Return);
        const ReceiptStore receipts(*db);
        const QString user = QStringLiteral("writer");
        // Flushed right away because stdout goes to a pipe, which would otherwise hold the line in
        // its buffer.
        std::printf("ready\n");
        std::fflush(stdout);
        const QDate day(2026, 12, 1);
        // Bill days cycle over 20 days from the fixed day. For example, i = 23 gives the day three
        // days later.
        for (int i = 0;; ++i) {
            // The customer is 1 to 20, and one bill in eight is a return.
            const int customer = 1 + int(rnd.bounded(20));
            const bool isReturn = rnd.bounded(8) == 0;
            const SalesBillStore &store = isReturn ? returns : bills;
            const QString code = store.saveNew(Workload::bill(rnd, isReturn ? BillKind::Return : BillKind::Shipment,
                                                              customer, day.addDays(i % 20)),
                                               {}, user, day);
            std::printf("saved %s\n", qPrintable(code));
            // One saved bill in five is deleted as a draft before approval.
            if (rnd.bounded(5) == 0) {
                store.remove(code); // a draft thrown away
                std::printf("deleted %s\n", qPrintable(code));
                continue;
            }
            store.approve(code, user);
            // Returns are approved but never settled.
            if (isReturn)
                continue;
            const Money due = bills.load(code)->YsMoney;
            // Half the time the whole due amount is settled. Otherwise the settlement is
            // Money::fromInt(1), which leaves the bill part-settled.
            const Money part = rnd.bounded(2) == 0 ? due : Money::fromInt(1);
            const QString sk = receipts.saveNew(Workload::receipt(Workload::customerCode(customer), code, part, day),
                                                user, day);
            receipts.approve(sk, user);
            // One receipt in four is unapproved again, so kills can also land in the middle of a
            // reversal.
            if (rnd.bounded(4) == 0)
                receipts.unapprove(sk, user);
            std::printf("settled %s\n", qPrintable(code));
            std::fflush(stdout);
        }
    } catch (const SalesError &e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
        return 1;
    }
}

int run(const ReliabilityEnv &env)
{
    // A short run kills the writer 8 times and a full run 100 times.
    const int kills = env.shortRun ? 8 : 100;
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("shop"));
    if (!initHome(env, home, "crash-save"))
        return 1;
    QString out;
    const QString book = QDir(home).filePath(QStringLiteral("data/默认账套.db"));
    QRandomGenerator rnd(env.seed);
    qint64 integrityErrors = 0, checkErrors = 0, partialBills = 0, cliErrors = 0, killed = 0;
    for (int i = 0; i < kills; ++i) {
        // Each round starts a new writer on the same book, so any damage left by one kill carries
        // into the next round.
        QProcess writer;
        if (!startWriter(env, writer, book, rnd.generate(), "crash-save"))
            return 1;
        // Anywhere from the first statement to a few dozen bills later.
        QThread::msleep(5 + rnd.bounded(400));
        // The kill gives the writer no chance to close the database. Waiting for it to finish
        // ensures the process is gone before the book is opened.
        writer.kill(); // SIGKILL
        writer.waitForFinished();
        ++killed;
        try {
            const auto db = Database::openSqlite(book);
            // SQLite returns the single value "ok" only when it finds no problem.
            const QString integrity = db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
            if (integrity != QLatin1String("ok")) {
                ++integrityErrors;
                std::fprintf(stderr, "crash-save: run %d: integrity: %s\n", i, qPrintable(integrity));
            }
            // Each returned string is one broken rule and adds one to checkErrors.
            const QStringList faults = checkAccountSet(*db);
            checkErrors += faults.size();
            for (const QString &f : faults)
                std::fprintf(stderr, "crash-save: run %d: %s\n", i, qPrintable(f));
            // Counts the SXCH headers that have no SXCH_2 row with the same BillCode, plus the
            // SXSK headers that have no SXSK_2 row. For example, 2 plus 1 adds 3, summed across
            // all kills.
            partialBills += db->scalar(QStringLiteral(
                                           "SELECT (SELECT COUNT(*) FROM SXCH h WHERE NOT EXISTS "
                                           "(SELECT 1 FROM SXCH_2 l WHERE l.BillCode = h.BillCode)) + "
                                           "(SELECT COUNT(*) FROM SXSK r WHERE NOT EXISTS "
                                           "(SELECT 1 FROM SXSK_2 l WHERE l.BillCode = r.BillCode))"))
                                .toLongLong();
        } catch (const SalesError &e) {
            // A book that will not open is counted as an integrity error.
            ++integrityErrors;
            std::fprintf(stderr, "crash-save: run %d: the book does not open: %s\n", i, e.what());
        }
        // The command-line check opens the book the way a user's next start does.
        if (!env.shortRun || i == kills - 1) {
            // A short run runs the command-line check only after the last kill; a full run runs it
            // after every kill.
            if (runCli(env, {QStringLiteral("--home"), home, QStringLiteral("check")}, &out) != 0) {
                ++cliErrors;
                std::fprintf(stderr, "crash-save: run %d: salesledger-cli check: %s\n", i, qPrintable(out));
            }
        }
    }
    qint64 bills = 0;
    try {
        // If the final count cannot be read, bills stays 0.
        bills = Database::openSqlite(book)->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toLongLong();
    } catch (const SalesError &) {
    }
    // Zero bills means no kill ever interrupted saved work, so this is counted among the check
    // errors.
    if (bills == 0) {
        std::fprintf(stderr, "crash-save: the writer never got a bill saved: nothing was tested\n");
        ++checkErrors;
    }
    // Command-line check failures are reported together with the rule faults under check_errors.
    return reportResult(QStringLiteral("crash-save"),
                        {{QStringLiteral("kills"), killed},
                         {QStringLiteral("bills_kept"), bills},
                         {QStringLiteral("integrity_errors"), integrityErrors},
                         {QStringLiteral("check_errors"), checkErrors + cliErrors},
                         {QStringLiteral("partial_bills"), partialBills}},
                        {QStringLiteral("integrity_errors"), QStringLiteral("check_errors"),
                         QStringLiteral("partial_bills")})
        ? 0
        : 1;
}

}

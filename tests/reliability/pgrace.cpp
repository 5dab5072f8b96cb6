// pg-race: client processes race on the server for the same bills: saving
// bills, paying shared bills with receipts and taking the approval back,
// throwing drafts away. Afterwards every bill a client saw saved is there
// once, no receipt is applied twice, and no deadlock or serialization
// failure reached a client.

#include "reliability.h"
#include "workload.h"

#include "bills/accountcheck.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "data/accountsetfactory.h"
#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <cstdio>

namespace PgRace {

namespace {

// Customer numbers run from 1 to this count, so while several clients save at once many bills
// share a customer, and receipts race for the same open bills.
constexpr int Customers = 5;

// Matches a message by the PostgreSQL words or SQLSTATE codes for a deadlock (40P01) or a
// serialization failure (40001). child() reports such an error as race-failure and any other store
// error as refused.
bool isRaceFailure(const QString &message)
{
    return message.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("could not serialize"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("40P01")) || message.contains(QLatin1String("40001"));
}

/** One random row of a query, or an empty list. */
QVariantList pick(const Database &db, const QString &sql, QRandomGenerator &rnd)
{
    // Reads every row into memory, then picks one index with rnd.bounded(n), which gives 0 to n-1:
    // three rows give index 0, 1 or 2. With no rows the result is an empty list, and callers check
    // for that before indexing it.
    QSqlQuery q = db.run(sql);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < q.record().count(); ++c)
            row << q.value(c);
        rows << row;
    }
    return rows.isEmpty() ? QVariantList() : rows.at(int(rnd.bounded(quint32(rows.size()))));
}

}

// Expects, in order, the connection string, database name, run length in seconds, client number,
// random seed and start time in epoch milliseconds; fewer arguments end with code 2. Each step
// prints one line that run() reads back from standard output: saved, receipt, deleted,
// race-failure or refused, followed by a code or a message.
int child(const QStringList &args)
{
    if (args.size() < 6)
        return 2;
    const ServerParams server = ServerParams::fromConnInfo(args[0]);
    const QString dbName = args[1];
    const int seconds = args[2].toInt();
    const QString user = QStringLiteral("client%1").arg(args[3]);
    QRandomGenerator rnd(args[4].toUInt());
    const qint64 startAt = args[5].toLongLong();
    try {
        const auto db = Database::openPostgres(server, dbName);
        const SalesBillStore bills(*db, BillKind::Shipment);
        const ReceiptStore receipts(*db);
        const QDate day(2026, 12, 1);
        // Sleeps until the shared start time so all clients begin together. A client that comes up
        // late begins at once and still stops at the same end time.
        if (const qint64 wait = startAt - QDateTime::currentMSecsSinceEpoch(); wait > 0)
            QThread::msleep(quint64(wait));
        const qint64 end = startAt + qint64(seconds) * 1000;
        while (QDateTime::currentMSecsSinceEpoch() < end) {
            // Values 0 to 3 save and approve a bill (four in ten). Values 4 to 6 pay an open bill,
            // 7 and 8 take back a receipt's approval, and 9 saves and deletes a draft.
            const quint32 op = rnd.bounded(10);
            try {
                if (op < 4) {
                    const int customer = 1 + int(rnd.bounded(Customers));
                    const QString code =
                        bills.saveNew(Workload::bill(rnd, BillKind::Shipment, customer, day), {}, user, day);
                    // Printed before the approval, so the bill counts as saved even when the
                    // approval is refused afterwards.
                    std::printf("saved %s\n", qPrintable(code));
                    bills.approve(code, user);
                } else if (op < 7) {
                    // Open bills are approved shipments whose receivable differs from the money
                    // received. The receipt pays a random 1 to 30 of one of them.
                    const QVariantList open = pick(*db,
                                                   QStringLiteral("SELECT BillCode, UnitCode FROM SXCH WHERE "
                                                                  "BillType = 1 AND IsSH = TRUE AND YsMoney <> GetedMoney"),
                                                   rnd);
                    if (open.isEmpty())
                        continue;
                    const QString sk = receipts.saveNew(Workload::receipt(open[1].toString(), open[0].toString(),
                                                                          Money::fromInt(1 + int(rnd.bounded(30))), day),
                                                        user, day);
                    std::printf("receipt %s\n", qPrintable(sk));
                    receipts.approve(sk, user);
                } else if (op < 9) {
                    const QVariantList sk =
                        pick(*db, QStringLiteral("SELECT BillCode FROM SXSK WHERE IsSH = TRUE"), rnd);
                    if (!sk.isEmpty())
                        receipts.unapprove(sk[0].toString(), user);
                } else {
                    // The draft always goes to customer 1, so its deletion races with saves on
                    // that customer. run() subtracts each deleted line from the saved count of
                    // that code.
                    const QString code = bills.saveNew(Workload::bill(rnd, BillKind::Shipment, 1, day), {}, user, day);
                    std::printf("saved %s\n", qPrintable(code));
                    bills.remove(code);
                    std::printf("deleted %s\n", qPrintable(code));
                }
            } catch (const SalesError &e) {
                // simplified() folds the message onto one line, so run(), which splits the output
                // at line breaks, sees exactly one entry per error.
                std::printf("%s %s\n", isRaceFailure(e.message()) ? "race-failure" : "refused",
                            qPrintable(e.message().simplified()));
            }
            // Flushed after each step so that lines already written reach the parent even if the
            // client ends abnormally.
            std::fflush(stdout);
        }
    } catch (const SalesError &e) {
        // Errors outside the step loop, such as failing to connect, end the client with code 1,
        // which run() counts as a client error.
        std::fprintf(stderr, "client: %s\n", e.what());
        return 1;
    }
    return 0;
}

int run(const ReliabilityEnv &env)
{
    if (env.pgConnInfo.isEmpty()) {
        std::printf("RESULT pg-race skipped=1 reason=no_server\n");
        return 0;
    }
    const int clients = env.shortRun ? 4 : 8;
    const int seconds = env.shortRun ? 6 : 60;
    const ServerParams server = ServerParams::fromConnInfo(env.pgConnInfo);
    // A random eight-digit hex suffix, for example slrel_0000beef for 0xbeef, so that runs against
    // one server do not collide.
    const QString dbName = QStringLiteral("slrel_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    {
        const auto admin = Database::openPostgres(server, QStringLiteral("postgres"));
        admin->execute(QStringLiteral("CREATE DATABASE ") + dbName);
    }
    // Drops the database whenever run() leaves, by any path and exceptions included. Errors while
    // dropping are swallowed so they cannot replace the case's result.
    struct Drop {
        ServerParams server;
        QString name;
        ~Drop()
        {
            try {
                Database::openPostgres(server, QStringLiteral("postgres"))
                    ->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            } catch (const SalesError &) {
            }
        }
    } drop{server, dbName};
    AccountSetFactory::createAccountSchema(*Database::openPostgres(server, dbName));

    // Set 1.5 seconds ahead so every process can start and connect before the first step.
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1500;
    // Each client's seed comes from this generator, so one env.seed gives the same client seeds on
    // every run.
    QRandomGenerator rnd(env.seed);
    QList<QProcess *> procs;
    for (int c = 0; c < clients; ++c) {
        auto *p = new QProcess;
        p->start(env.self, {QStringLiteral("--child"), QStringLiteral("pg-client"), env.pgConnInfo, dbName,
                            QString::number(seconds), QString::number(c), QString::number(rnd.generate()),
                            QString::number(startAt)});
        procs << p;
    }
    QHash<QString, int> saved;
    QHash<QString, int> deleted; // a deleted draft's code may be given again
    qint64 raceFailures = 0, refusals = 0, receiptsMade = 0, clientErrors = 0;
    for (QProcess *p : procs) {
        // Clients are waited for one after another, each for up to its run length plus two
        // minutes. Its output is read only after it has ended.
        p->waitForFinished(qint64(seconds + 120) * 1000);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            ++clientErrors;
            std::fprintf(stderr, "pg-race: a client failed: %s\n", qPrintable(QString::fromUtf8(p->readAllStandardError())));
        }
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QString word = line.section(u' ', 0, 0);
            const QString rest = line.section(u' ', 1);
            if (word == QLatin1String("saved"))
                saved[rest] += 1;
            else if (word == QLatin1String("deleted"))
                deleted[rest] += 1;
            else if (word == QLatin1String("receipt"))
                ++receiptsMade;
            else if (word == QLatin1String("race-failure")) {
                ++raceFailures;
                std::fprintf(stderr, "pg-race: %s\n", qPrintable(rest));
            } else if (word == QLatin1String("refused"))
                ++refusals;
        }
        delete p;
    }
    const auto db = Database::openPostgres(server, dbName);
    QSet<QString> inBook;
    QSqlQuery q = db->run(QStringLiteral("SELECT BillCode FROM SXCH"));
    qint64 rows = 0;
    while (q.next()) {
        // Codes are trimmed so they compare equal to the codes the clients printed.
        inBook.insert(q.value(0).toString().trimmed());
        ++rows;
    }
    // Rows beyond the number of distinct codes are duplicates in the table itself. For the printed
    // codes: a code saved twice and deleted once is live once and fine, while one saved twice and
    // never deleted is live twice and adds one duplicate. A live code absent from the table counts
    // as lost.
    qint64 duplicates = rows - inBook.size(), lost = 0;
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        const int live = it.value() - deleted.value(it.key());
        if (live > 1)
            duplicates += live - 1; // two bills alive under one code
        if (live >= 1 && !inBook.contains(it.key()))
            ++lost;
    }
    // The check compares every bill's received money with the approved receipt lines paying it.
    const QStringList faults = checkAccountSet(*db);
    for (const QString &f : faults)
        std::fprintf(stderr, "pg-race: %s\n", qPrintable(f));
    // Only the listed fault keys must be zero for exit code 0. Refusals and the counts of work
    // done are reported but never fail the case.
    return reportResult(QStringLiteral("pg-race"),
                        {{QStringLiteral("clients"), clients},
                         {QStringLiteral("seconds"), seconds},
                         {QStringLiteral("bills"), qint64(saved.size())},
                         {QStringLiteral("receipts"), receiptsMade},
                         {QStringLiteral("refused"), refusals},
                         {QStringLiteral("duplicates"), duplicates},
                         {QStringLiteral("lost"), lost},
                         {QStringLiteral("double_applied"), qint64(faults.size())},
                         {QStringLiteral("deadlocks_unrecovered"), raceFailures},
                         {QStringLiteral("client_errors"), clientErrors}},
                        {QStringLiteral("duplicates"), QStringLiteral("lost"), QStringLiteral("double_applied"),
                         QStringLiteral("deadlocks_unrecovered"), QStringLiteral("client_errors")})
        ? 0
        : 1;
}

}

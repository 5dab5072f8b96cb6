/*
 * Runs several bill_worker processes against one test database at the same time and checks what
 * they leave behind. savingClientsKeepEveryBill has save and bulk workers create bills on one day;
 * it expects every printed code to be stored, numbered 1..N without a gap, with two lines per bill
 * and a clean account check. approvingClientsApplyOnce has four workers approve, then unapprove,
 * the same receipt from a shared start time. It expects exactly one worker to apply each round,
 * the others refused with exit code 3, and the bill's received money to follow.
 */
#include "bills/billmessages.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "bills/accountcheck.h"
#include "testdb.h"

#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Outcome of one worker process: its exit code and its stdout split into non-empty lines.
struct Worker
{
    // Stays -1 when the process did not finish in time or did not exit normally.
    int exitCode = -1;
    QStringList lines;
};

/** Runs the workers at once and waits for all of them. */
QList<Worker> runWorkers(const TestDb &t, const QList<QStringList> &jobs)
{
    QList<QProcess *> procs;
    for (const QStringList &job : jobs) {
        // Owned by this function: each process is deleted once its output has been read.
        auto *p = new QProcess;
        p->setProgram(qEnvironmentVariable("SALESLEDGER_TEST_BIN_DIR") + QStringLiteral("/bill_worker"));
        // Each worker gets the engine name and the database target first, then its job words.
        p->setArguments(QStringList{engineName(), t.target()} + job);
        procs << p;
    }
    for (QProcess *p : procs)
        p->start();
    QList<Worker> out;
    for (QProcess *p : procs) {
        Worker w;
        // A timeout after three minutes or a crash leaves exitCode at -1, which the tests then
        // reject.
        if (p->waitForFinished(180000) && p->exitStatus() == QProcess::NormalExit)
            w.exitCode = p->exitCode();
        w.lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QByteArray err = p->readAllStandardError();
        // Stderr is only logged; the exit code decides whether a worker passed.
        if (!err.isEmpty())
            qWarning("worker: %s", err.constData());
        out << w;
        delete p;
    }
    return out;
}

// Gives a start time in epoch milliseconds, 1.5 s from now, which every worker of a round receives
// as an argument.
QString startAt()
{
    // Late enough for every worker to have connected: they then collide.
    return QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
}

}

class TstBillConcurrency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SL_REQUIRE_ENGINE(); }
    void savingClientsKeepEveryBill();
    void approvingClientsApplyOnce();
};

void TstBillConcurrency::savingClientsKeepEveryBill()
{
    TestDb t;
    // Enough clients on one day that a save which only retried after losing
    // the race for a code would now and then run out of attempts.
    const int each = 50;
    const QString n = QString::number(each);
    // Six save workers and two bulk workers, 50 bills each: 8 × 50 = 400 codes in total.
    const QList<Worker> workers = runWorkers(t, {{"save", n}, {"save", n}, {"save", n}, {"save", n},
                                                 {"save", n}, {"save", n}, {"bulk", n}, {"bulk", n}});
    QStringList printed;
    for (const Worker &w : workers) {
        QCOMPARE(w.exitCode, 0);
        QCOMPARE(w.lines.size(), each);
        printed += w.lines;
    }
    const int total = int(workers.size()) * each;
    QCOMPARE(QSet<QString>(printed.cbegin(), printed.cend()).size(), total);

    // What was printed is what is stored: numbers 1..N of the day, none lost, each with both lines.
    QStringList stored;
    QSqlQuery q = t.db().run(QStringLiteral("SELECT BillCode FROM SXCH ORDER BY BillCode"));
    while (q.next())
        stored << q.value(0).toString();
    QStringList expected;
    for (int i = 1; i <= total; ++i)
        expected << QStringLiteral("No.20160315-%1").arg(i, 5, 10, QLatin1Char('0'));
    // Workers finish in no fixed order, so the printed codes are sorted before they are compared
    // with the 1..N list.
    printed.sort();
    QCOMPARE(stored, expected);
    QCOMPARE(printed, expected);
    // Every saved bill has two lines, so SXCH_2 holds 2 × 400 = 800 rows.
    QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH_2")).toInt(), 2 * total);
    // An empty list from checkAccountSet means it reported no problems.
    QVERIFY(checkAccountSet(t.db()).isEmpty());
}

void TstBillConcurrency::approvingClientsApplyOnce()
{
    TestDb t;
    const Database &db = t.db();
    const SalesBillStore bills(db, BillKind::Shipment);
    SalesBill b;
    b.dDate = QDate(2016, 3, 15);
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = QStringLiteral("KH001");
    SalesBillLine l;
    l.SH = 1;
    l.SpCode = QStringLiteral("SP1");
    l.SpName = QStringLiteral("大米");
    l.SpQty = Money::fromInt(1);
    l.SpPrice = l.JKPrice = l.SpMoney = Money::fromInt(100);
    b.lines << l;
    // Sets up one approved shipment of 100 and a receipt of 100 against it; the receipt stays
    // unapproved, so the first round has something to approve.
    const QString bill = bills.saveNew(b, {}, QStringLiteral("op"));
    bills.approve(bill, QStringLiteral("op"));
    ReceiptBill r;
    r.dDate = QDate(2016, 3, 16);
    r.SKMan = QStringLiteral("李四");
    r.UnitCode = QStringLiteral("KH001");
    r.lines << ReceiptLine{1, bill, BillTypes::ShipmentLineType, Money::fromInt(100), {}};
    const ReceiptStore receipts(db);
    const QString receipt = receipts.saveNew(r, QStringLiteral("op"));

    // Reads the received money stored on the shipment bill, which the rounds below expect to
    // follow the receipt's approval.
    const auto geted = [&] {
        return Money::fromDb(db.scalar(QStringLiteral("SELECT GetedMoney FROM SXCH WHERE BillCode = :c"),
                                       {{QStringLiteral("c"), bill}}));
    };
    for (const QString &mode : {QStringLiteral("approve"), QStringLiteral("unapprove")}) {
        // Each round gets a fresh start time, shared by all four workers so they try at the same
        // moment.
        const QString at = startAt();
        const QList<Worker> workers = runWorkers(t, {{mode, receipt, at}, {mode, receipt, at}, {mode, receipt, at},
                                                     {mode, receipt, at}});
        int applied = 0;
        for (const Worker &w : workers) {
            // Exit code 0 means this worker applied the change; 3 means it was refused, and then
            // its single output line must name the refusal.
            QVERIFY2(w.exitCode == 0 || w.exitCode == 3, qPrintable(w.lines.join(u'\n')));
            if (w.exitCode == 0) {
                ++applied;
            } else {
                const QString refusal = mode == QLatin1String("approve") ? BillMessages::AlreadyApproved
                                                                          : BillMessages::AlreadyUnapproved;
                QCOMPARE(w.lines, QStringList{QStringLiteral("refused: ") + refusal});
            }
        }
        QCOMPARE(applied, 1);
        // After approving, the bill shows 100 received, and after unapproving it is back to zero,
        // so a second application in either direction would show up here.
        QCOMPARE(geted(), mode == QLatin1String("approve") ? Money::fromInt(100) : Money());
    }
    QVERIFY(checkAccountSet(db).isEmpty());
}

QTEST_GUILESS_MAIN(TstBillConcurrency)
#include "tst_billconcurrency.moc"

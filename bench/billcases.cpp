/*
 * Three bill benchmarks and the child one of them starts. saveBills writes the same 10,000 bills
 * through SalesBillStore and through RawSaver, a hand-written SQLite C API loop over RawDb, in
 * alternating turns, and compares wall and thread CPU time. listOpenBills fills a book with demo
 * bills in the current month and hands two reference queries to ListCases::listOpen.
 * pgConcurrentSave starts kClients copies of this executable in the pg-save-client mode against
 * one PostgreSQL account set, then compares the codes they report with the codes stored to count
 * duplicates, lost bills and failed saves. benchBill builds the bills used here and by the backup
 * case.
 */
#include "billcases.h"

#include "listcases.h"
#include "pgscratch.h"

#include "app/error.h"
#include "bills/billtypes.h"
#include "bills/salesbillstore.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "masterdata/demodata.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace BillCases {

namespace {

constexpr int kSaveBills = 10000;
constexpr int kSaveLines = 10;
// Save bill i falls on kFirstDay plus i / 100 days: bill 250 is dated 3 January 2024, and the
// 10,000 bills span 100 days.
constexpr int kBillsPerDay = 100;
constexpr int kListBills = 100000;
constexpr int kClients = 8;
// Each PostgreSQL client saves for this many seconds from the shared start moment.
constexpr int kClientSeconds = 20;

const QDate kFirstDay(2024, 1, 1);


QDate saveDay(int i)
{
    return kFirstDay.addDays(i / kBillsPerDay);
}

/** A fresh account-set file copied from the empty template of a seeded home. */
QString freshAccountSet(const BenchEnv &env, const QString &name)
{
    const QString home = env.seededHome(name);
    // The new set is named after the case and sits beside the default set in the home's data
    // folder; QFile::copy fails if that name already exists.
    const QString file = home + QStringLiteral("data/") + name + QStringLiteral(".db");
    if (!QFile::copy(home + QStringLiteral("data/") + AccountSetFactory::TemplateName + QStringLiteral(".db"), file))
        throw BenchError(QStringLiteral("cannot copy the empty account set to %1").arg(file));
    return file;
}

// Owns one SQLite connection and every statement prepared on it; the destructor finalizes the
// statements before closing, which sqlite3_close needs. Copying is deleted, since two copies would
// close the same handle.
class RawDb
{
public:
    explicit RawDb(const QString &file)
    {
        // Opened read-write without create, so the file must already exist; freshAccountSet makes
        // it.
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail(QStringLiteral("open"));
    }
    ~RawDb()
    {
        for (sqlite3_stmt *st : m_statements)
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql));
    }
    // The statement is kept in m_statements, so callers hold borrowed pointers that stay valid
    // while this RawDb lives.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql));
        m_statements.push_back(st);
        return st;
    }
    // Only statements that yield no rows fit here: any result but SQLITE_DONE, SQLITE_ROW
    // included, throws. The reset after success lets the same statement run again; its bindings
    // stay until rebound.
    void step(sqlite3_stmt *st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_sql(st)));
        sqlite3_reset(st);
    }
    // The message includes the connection's last error text.
    [[noreturn]] void fail(const QString &what)
    {
        throw BenchError(QStringLiteral("sqlite3: %1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary QByteArray from toUtf8() may go
// away after the call.
void bindText(sqlite3_stmt *st, int index, const QByteArray &text)
{
    sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

/**
 * The same rows the store writes, by hand: the program's pragmas, one
 * transaction per bill, statements prepared once, codes made up front.
 */
class RawSaver
{
public:
    explicit RawSaver(const QString &file) : m_db(file)
    {
        m_db.exec("PRAGMA journal_mode=WAL");
        m_db.exec("PRAGMA foreign_keys=ON");
        m_db.exec("PRAGMA synchronous=FULL");
        // ?7 fills both BillMoney and YsMoney, ?9 both InputDate and LastDate; BillType is fixed
        // at 1 and the other columns are constants.
        m_header = m_db.prepare(
            "INSERT INTO SXCH (BillCode, BillType, dDate, SXMan, UnitCode, TheUnit, UnitAddr, UnitMan, UnitPhone, "
            "DBillCode, BillQty, BillMoney, YhMoney, YsMoney, GetedMoney, IsOver, IsSH, SHMan, IsFp, FpCode, MoneyType, "
            "ShType, WlUnit, WLMan, WLPhone, WLBillCode, WLMoney, SxNote, IsPrint, OperMan, InputDate, LastDate) VALUES "
            "(?1, 1, ?2, ?3, ?4, ?5, '', '', '', '', ?6, ?7, 0, ?7, 0, 0, 0, '', 0, '', '', '', '', '', '', '', 0, ?8, 0, "
            "'bench', ?9, ?9)");
        m_line = m_db.prepare(
            "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDW, SpQty, SpPrice, JK, JKPrice, SpMoney, SpNote) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        // BEGIN and COMMIT are prepared too, so each bill's transaction runs through step() alone.
        m_begin = m_db.prepare("BEGIN IMMEDIATE");
        m_commit = m_db.prepare("COMMIT");
    }

    // Codes are made here, not read from the database: the prefix, the date as yyyyMMdd, a dash
    // and a per-day sequence padded to five digits, restarting at 1 when the date changes. The
    // third bill of 2 January 2024 ends in 20240102-00003. Codes stay distinct only while bills
    // arrive in date order, since a date seen earlier restarts at 1.
    void save(const SalesBill &b)
    {
        if (b.dDate != m_day) {
            m_day = b.dDate;
            m_seq = 0;
        }
        const QByteArray code = m_prefix + m_day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + '-'
                                + QByteArray::number(++m_seq).rightJustified(5, '0');
        // Header quantity and amount are the sums over the bill's lines.
        Money qty, amount;
        for (const SalesBillLine &l : b.lines) {
            qty += l.SpQty;
            amount += l.SpMoney;
        }
        // BEGIN IMMEDIATE takes the write lock before the first insert.
        m_db.step(m_begin);
        bindText(m_header, 1, code);
        bindText(m_header, 2, m_day.toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
        bindText(m_header, 3, b.SXMan.toUtf8());
        bindText(m_header, 4, b.UnitCode.toUtf8());
        bindText(m_header, 5, b.TheUnit.toUtf8());
        sqlite3_bind_int64(m_header, 6, qty.toDb().toLongLong());
        sqlite3_bind_int64(m_header, 7, amount.toDb().toLongLong());
        bindText(m_header, 8, b.SxNote.toUtf8());
        // Both time stamps are the moment of this save.
        bindText(m_header, 9, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
        m_db.step(m_header);
        for (const SalesBillLine &l : b.lines) {
            bindText(m_line, 1, code);
            sqlite3_bind_int(m_line, 2, l.SH);
            bindText(m_line, 3, l.SpCode.toUtf8());
            bindText(m_line, 4, l.SpName.toUtf8());
            bindText(m_line, 5, l.SpKg.toUtf8());
            bindText(m_line, 6, l.SpDW.toUtf8());
            sqlite3_bind_int64(m_line, 7, l.SpQty.toDb().toLongLong());
            sqlite3_bind_int64(m_line, 8, l.SpPrice.toDb().toLongLong());
            // JK is bound as a double; the other money columns go in as the integers toDb() gives.
            sqlite3_bind_double(m_line, 9, l.JK.toDouble());
            sqlite3_bind_int64(m_line, 10, l.JKPrice.toDb().toLongLong());
            sqlite3_bind_int64(m_line, 11, l.SpMoney.toDb().toLongLong());
            bindText(m_line, 12, l.SpNote.toUtf8());
            m_db.step(m_line);
        }
        m_db.step(m_commit);
    }

private:
    RawDb m_db;
    sqlite3_stmt *m_header = nullptr;
    sqlite3_stmt *m_line = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    const QByteArray m_prefix = BillTypes::prefix(BillKind::Shipment).toUtf8();
    // A default QDate is null and differs from any bill date, so the first bill resets the
    // sequence.
    QDate m_day;
    int m_seq = 0;
};

qint64 count(const Database &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

} // namespace

/** Bill `i` of the save case: ten lines, whole prices so the amounts need no rounding. */
SalesBill benchBill(int i, int lines, const QDate &day)
{
    SalesBill b;
    b.BillType = BillKind::Shipment;
    b.dDate = day;
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = QStringLiteral("KH%1").arg(i % 500 + 1, 5, 10, QLatin1Char('0'));
    b.TheUnit = QStringLiteral("客户%1").arg(i % 500 + 1);
    b.SxNote = QStringLiteral("批量录入");
    for (int sh = 1; sh <= lines; ++sh) {
        SalesBillLine l;
        l.SH = sh;
        l.SpCode = QStringLiteral("SP%1").arg((i * 7 + sh) % 3000 + 1, 6, 10, QLatin1Char('0'));
        l.SpName = QStringLiteral("商品%1").arg((i * 7 + sh) % 3000 + 1);
        l.SpKg = QStringLiteral("500g");
        l.SpDW = QStringLiteral("袋");
        const int qty = 1 + (i + sh) % 9;
        const int price = 3 + (i * 3 + sh) % 40;
        l.SpQty = Money::fromInt(qty);
        l.SpPrice = Money::fromInt(price);
        // The second price column repeats the sale price.
        l.JKPrice = l.SpPrice;
        // Quantity runs 1 to 9 and price 3 to 42, so a line's money is at most 378.
        l.SpMoney = Money::fromInt(qty * price);
        b.lines << l;
    }
    return b;
}

void saveBills(const BenchEnv &env)
{
    // All bills are built before any timing starts.
    QList<SalesBill> bills;
    bills.reserve(kSaveBills);
    for (int i = 0; i < kSaveBills; ++i)
        bills << benchBill(i, kSaveLines, saveDay(i));

    const QString oursFile = freshAccountSet(env, QStringLiteral("save-ours"));
    const QString rawFile = freshAccountSet(env, QStringLiteral("save-raw"));

    // Both write in turns of 500 bills, taking turns at going first, so the
    // disk's ups and downs (checkpoints, other writers) fall on both alike.
    constexpr int Turn = 500;
    double oursMs = 0, rawMs = 0, oursCpu = 0, rawCpu = 0;
    {
        const auto db = Database::openSqlite(oursFile);
        const SalesBillStore store(*db, BillKind::Shipment);
        // The store and the raw saver stay open together for the whole case, each on its own file.
        RawSaver rawSaver(rawFile);
        // Adds one call's wall time and this thread's CPU time to the given totals; CPU time
        // leaves out time spent waiting.
        const auto timed = [](const std::function<void()> &f, double &wall, double &cpu) {
            timespec a{}, b{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
            wall += elapsedMs(f);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
            // Seconds difference times 1,000 plus nanoseconds difference divided by 1,000,000; a
            // negative nanosecond part is balanced by the seconds part.
            cpu += (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
        };
        for (int start = 0; start < kSaveBills; start += Turn) {
            const auto ours = [&] {
                // std::min bounds the last turn at kSaveBills.
                for (int i = start; i < std::min(kSaveBills, start + Turn); ++i)
                    store.saveNew(bills.at(i), {}, QStringLiteral("bench"), bills.at(i).dDate);
            };
            const auto raw = [&] {
                for (int i = start; i < std::min(kSaveBills, start + Turn); ++i)
                    rawSaver.save(bills.at(i));
            };
            // Even turns run the store first, odd turns the raw loop.
            if ((start / Turn) % 2 == 0) {
                timed(ours, oursMs, oursCpu);
                timed(raw, rawMs, rawCpu);
            } else {
                timed(raw, rawMs, rawCpu);
                timed(ours, oursMs, oursCpu);
            }
        }
        // The store's file must hold exactly 10,000 headers and 100,000 lines, or the case throws.
        const qint64 stored = count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH"));
        const qint64 lines = count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH_2"));
        if (stored != kSaveBills || lines != qint64(kSaveBills) * kSaveLines)
            throw BenchError(QStringLiteral("save-bills stored %1 bills and %2 lines").arg(stored).arg(lines));
    }
    {
        // Only the raw file's line count is checked.
        const auto db = Database::openSqlite(rawFile);
        if (count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH_2")) != qint64(kSaveBills) * kSaveLines)
            throw BenchError(QStringLiteral("the raw loop did not store every line"));
    }
    // 10,000 bills in 20,000 ms give 500 bills per second.
    const double ours = kSaveBills / (oursMs / 1000.0);
    const double raw = kSaveBills / (rawMs / 1000.0);
    // ratio is store throughput over raw, above 1 when the store is faster; ratio_cpu is raw CPU
    // over store CPU, above 1 when the store used less.
    printResult(QStringLiteral("save-bills"), {{QStringLiteral("bills_per_s"), ours},
                                               {QStringLiteral("raw_bills_per_s"), raw},
                                               {QStringLiteral("ratio"), ratio(ours, raw)},
                                               {QStringLiteral("ratio_cpu"), ratio(rawCpu, oursCpu)}});
}

void listOpenBills(const BenchEnv &env)
{
    const QString home = env.seededHome(QStringLiteral("billbook"));
    const QString file = defaultSetFile(home);
    // Every bill in the month the list opens on: the list shows all of them.
    const QDate today = QDate::currentDate();
    // monthEnd is the last day of the current month.
    const QDate monthEnd(today.year(), today.month(), today.daysInMonth());
    {
        const auto db = Database::openSqlite(file);
        DemoData::fillMasterData(*db);
        // The demo bills get the month's last day as today and the month's length in days, with
        // returnPercent 0.
        BillDemoOptions o;
        o.bills = kListBills;
        o.returnPercent = 0;
        o.today = monthEnd;
        o.days = today.daysInMonth();
        DemoData::fillBills(*db, o);
        // Empties the write-ahead log into the file before the list is opened.
        db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const QByteArray from = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray to = monthEnd.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    // Shipment type 1 between the month's first and last day, ordered by code; the case gets the
    // first 200 rows and the full set as its two reference queries.
    const QByteArray where = "FROM SXCH WHERE BillType = 1 AND dDate >= '" + from + "' AND dDate <= '" + to
                             + "' ORDER BY BillCode";
    ListCases::listOpen(env, {QStringLiteral("list-open-bills"), home, QStringLiteral("mmSXCH"),
                              QStringLiteral("DBGridMain"), kListBills, "SELECT * " + where + " LIMIT 200",
                              "SELECT * " + where});
}

void pgConcurrentSave(const BenchEnv &env)
{
    // Without --pg the case prints SKIP and returns.
    if (!env.pg) {
        printSkip(QStringLiteral("pg-concurrent-save"), QStringLiteral("no server"));
        return;
    }
    const ServerParams &server = *env.pg;
    PgScratch scratch(server);
    const QString account = scratch.createAccountSet(QStringLiteral("slbench_save"));
    const auto db = Database::openPostgres(server, account);

    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The port goes through one arg() call, user and password through a single two-argument arg()
    // call.
    e.insert(QStringLiteral("SALESLEDGER_BENCH_PG"),
             QStringLiteral("host=%1 port=%2 user=%3 password=%4")
                 .arg(server.host)
                 .arg(server.port)
                 .arg(server.user, server.password));
    // Every client starts at the same moment, after all have connected.
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 2000;
    // Codes go to files: a pipe nobody reads would stall a client that writes thousands of them.
    const QString dir = env.freshHome(QStringLiteral("pg-save"));
    // Client c writes codes to client(c + 1).txt, so client 0 writes client1.txt, and its stderr
    // to the same name with ".err" appended.
    const auto codesFile = [&](int c) { return dir + QStringLiteral("client%1.txt").arg(c + 1); };
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int c = 0; c < kClients; ++c) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(e);
        p->setStandardOutputFile(codesFile(c));
        p->setStandardErrorFile(codesFile(c) + QStringLiteral(".err"));
        // Account, seconds, start moment and a client number from 1 to kClients: the four
        // arguments childPgSaveClient reads.
        p->start(env.self, {QStringLiteral("--child"), QStringLiteral("pg-save-client"), account,
                            QString::number(kClientSeconds), QString::number(startAt), QString::number(c + 1)});
        clients.push_back(std::move(p));
    }
    QStringList reported;
    int failures = 0;
    QString firstFailure;
    // Clients are waited for in order; each wait allows 80 s, well past the 20 s of saving.
    for (int c = 0; c < kClients; ++c) {
        QProcess *p = clients[size_t(c)].get();
        if (!p->waitForFinished((kClientSeconds + 60) * 1000)) {
            p->kill();
            p->waitForFinished(5000);
            throw BenchError(QStringLiteral("a save client did not finish"));
        }
        QFile errors(codesFile(c) + QStringLiteral(".err"));
        const QByteArray errorText = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
        // A client that crashes or exits nonzero ends the case with its stderr; single failed
        // saves do not, and are counted from their "failed: " lines instead.
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            throw BenchError(QStringLiteral("a save client failed: %1").arg(QString::fromUtf8(errorText).trimmed()));
        QFile out(codesFile(c));
        if (!out.open(QIODevice::ReadOnly))
            throw BenchError(QStringLiteral("cannot read %1").arg(out.fileName()));
        // Blank lines are skipped; each other line is one reported code.
        for (const QByteArray &line : out.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                reported << QString::fromUtf8(line.trimmed());
        // Every "failed: " occurrence counts as one failure.
        failures += int(errorText.count("failed: "));
        if (firstFailure.isEmpty() && errorText.contains("failed: "))
            firstFailure = QString::fromUtf8(errorText.mid(errorText.indexOf("failed: ")).split('\n').first());
    }
    // duplicates is reported minus distinct: 10 codes with 2 repeated once each give 2.
    const QSet<QString> distinct(reported.cbegin(), reported.cend());
    QSet<QString> stored;
    QSqlQuery q = db->run(QStringLiteral("SELECT BillCode FROM SXCH"));
    while (q.next())
        stored.insert(q.value(0).toString());
    qint64 lost = 0;
    // A reported code with no stored row counts as lost.
    for (const QString &code : distinct)
        if (!stored.contains(code))
            ++lost;
    // A bill stored without its lines would be lost too.
    lost += count(*db, QStringLiteral("SELECT COUNT(*) FROM SXCH h WHERE NOT EXISTS "
                                      "(SELECT 1 FROM SXCH_2 l WHERE l.BillCode = h.BillCode)"));
    // bills is the number of distinct codes found in SXCH.
    printResult(QStringLiteral("pg-concurrent-save"), {{QStringLiteral("clients"), double(kClients)},
                                                       {QStringLiteral("seconds"), double(kClientSeconds)},
                                                       {QStringLiteral("bills"), double(stored.size())},
                                                       {QStringLiteral("duplicates"), double(reported.size() - distinct.size())},
                                                       {QStringLiteral("lost"), double(lost)},
                                                       {QStringLiteral("failed"), double(failures)}});
    if (!firstFailure.isEmpty())
        QTextStream(stderr) << "pg-concurrent-save: " << firstFailure << '\n';
}

// Returns 2 with fewer than four arguments, 1 if opening the connection or store throws, 0
// otherwise; single failed saves go to stderr and the loop goes on.
int childPgSaveClient(ChildArgs args)
{
    if (args.count() < 4)
        return 2;
    QCoreApplication app(args.argc, args.argv);
    const QString account = args.text(0);
    const int seconds = args.text(1).toInt();
    const qint64 startAt = args.text(2).toLongLong();
    const int client = args.text(3).toInt();
    try {
        const auto db = Database::openPostgres(
            ServerParams::fromConnInfo(QString::fromLocal8Bit(qgetenv("SALESLEDGER_BENCH_PG"))), account);
        const SalesBillStore store(*db, BillKind::Shipment);
        const QDate day = QDate::currentDate();
        // Sleeps until the shared start moment; a client that starts late begins at once.
        const qint64 wait = startAt - QDateTime::currentMSecsSinceEpoch();
        if (wait > 0)
            QThread::msleep(quint64(wait));
        // The end is fixed from startAt, not from when this client woke, so all clients stop at
        // the same moment.
        const qint64 end = startAt + qint64(seconds) * 1000;
        for (int i = 0; QDateTime::currentMSecsSinceEpoch() < end; ++i) {
            try {
                // Index client * 100000 + i keeps clients apart while each saves fewer than
                // 100,000 bills: client 2's fifth bill is benchBill(200004).
                const QString code = store.saveNew(benchBill(client * 100000 + i, 3, day), {},
                                                   QStringLiteral("client%1").arg(client), day);
                std::printf("%s\n", qPrintable(code));
            } catch (const SalesError &e) {
                std::fprintf(stderr, "failed: %s\n", e.what());
            }
        }
    } catch (const SalesError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // stdout is a file here and fully buffered; the flush pushes the last codes out before the
    // client returns.
    std::fflush(stdout);
    return 0;
}

}

/*
 * Times the sales reports on a book of 100,000 shipments of ten lines over three years, each
 * against a raw engine running the same statement. reports() builds or reuses the SQLite book and
 * runs measure() for every report definition with rawSqliteMs. With a --pg server it also copies
 * the bill tables to a server book and repeats two reports with rawPgMs. measure() derives a
 * one-month query and a whole-period query, reads each through SqlListModel in readReport,
 * alternates the raw runs and prints medians. SALESLEDGER_BENCH_BOOKS keeps both books between
 * runs, and SALESLEDGER_BENCH_REPORT narrows the run to one form.
 */
#include "reportcases.h"

#include "pgscratch.h"

#include "app/error.h"
#include "app/startup.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/sqllistmodel.h"
#include "data/statementcache.h"
#include "masterdata/demodata.h"
#include "reports/salesreports.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace ReportCases {

namespace {

using SalesReports::ReportId;

constexpr int kShipments = 100000;
constexpr int kLines = 10;
constexpr int kReturns = 5000;
constexpr int kYears = 3;
// Each report is read five times, and the median is the third of the sorted times.
constexpr int kRuns = 5;
// Fixed name of the server book kept between runs; PgScratch never records it, so it is never
// dropped.
const QString kPgBookName = QStringLiteral("slbench_reports_book");

QString booksFolder()
{
    // An empty result, when the variable is unset, means books are not kept.
    return qEnvironmentVariable("SALESLEDGER_BENCH_BOOKS");
}

// Reads the VmRSS line as kB and divides by 1024; returns 0 when /proc is unreadable.
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

/** The demo generator's book: master data, 100,000 shipments of ten lines, then some returns. */
void fillBook(const Database &db)
{
    const QDate today = QDate::currentDate();
    // Bills end on the last day of the current month, so the latest month that measure() picks is
    // a whole calendar month.
    const QDate end(today.year(), today.month(), today.daysInMonth());
    DemoData::fillMasterData(db);
    BillDemoOptions o;
    o.bills = kShipments;
    o.returnPercent = 0;
    o.linesPerBill = kLines;
    o.today = end;
    // The number of days from three years before end up to end, e.g. 1095, or 1096 with a leap day
    // in between.
    o.days = int(end.addYears(-kYears).daysTo(end));
    o.batch = 2000;
    DemoData::fillBills(db, o);
    BillDemoOptions r = o;
    r.bills = kReturns;
    // A second pass adds 5,000 bills with returnPercent 100 and a different seed, after the
    // shipments.
    r.returnPercent = 100;
    r.linesPerBill = 0;
    r.seed = o.seed + 1;
    DemoData::fillBills(db, r);
}

/** The SQLite book: kept in SALESLEDGER_BENCH_BOOKS when set, else made under the temporary root. */
QString sqliteBook(const BenchEnv &env)
{
    const QString folder = booksFolder();
    QString file;
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        file = QDir(folder).filePath(QStringLiteral("reports-book.db"));
        // A kept book is reused as it is; only the indexes it lacks are added.
        if (QFileInfo::exists(file)) {
            // What opening an older account set does: the indexes it lacks.
            AccountSetFactory::ensureIndexes(*Database::openSqlite(file));
            return file;
        }
    }
    const QString home = env.seededHome(QStringLiteral("reportbook"));
    const QString made = defaultSetFile(home);
    {
        const auto db = Database::openSqlite(made);
        fillBook(*db);
        // ANALYZE gives the planner statistics. The TRUNCATE checkpoint moves the write-ahead log
        // into the main file, so copying that file alone carries every row.
        db->execute(QStringLiteral("ANALYZE"));
        db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // Without a books folder, the book stays in the seeded home and is removed with the temporary
    // root.
    if (file.isEmpty())
        return made;
    if (!QFile::copy(made, file))
        throw BenchError(QStringLiteral("cannot keep the book as %1").arg(file));
    return file;
}

/** The period the book covers: its first and last bill days. */
std::pair<QDate, QDate> bookSpan(const Database &db)
{
    // The earliest and latest days in SXCH set both the month and the whole span that measure()
    // uses.
    QSqlQuery q = db.run(QStringLiteral("SELECT MIN(dDate), MAX(dDate) FROM SXCH"));
    if (!q.next())
        throw BenchError(QStringLiteral("the book holds no bills"));
    return {Dialect::readDate(q.value(0)), Dialect::readDate(q.value(1))};
}

// --- the raw engines -------------------------------------------------------

/** The statement with its ":name" placeholders numbered for libpq ($1...) or kept for sqlite3, and the values in order. */
struct RawStatement
{
    QByteArray sql;
    QList<QByteArray> values; ///< text of each value, in placeholder order
    QList<bool> isNull;
};

// Rewrites ':name' placeholders left to right. For example, "d >= :from AND d <= :to" becomes "d
// >= $1 AND d <= $2" for libpq or "d >= ? AND d <= ?" for sqlite3. A name used twice gets two
// slots and two values, and a name missing from params yields a null value.
RawStatement rawStatement(const ListQuery &query, bool numbered)
{
    const QVariantMap params = query.params();
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString sql = query.selectSql();
    RawStatement out;
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        const QVariant v = params.value(m.captured(1));
        result += sql.mid(last, m.capturedStart() - last);
        result += numbered ? QStringLiteral("$%1").arg(out.values.size() + 1) : QStringLiteral("?");
        last = m.capturedEnd();
        out.isNull << v.isNull();
        // Dates go as yyyy-MM-dd text; every other value goes as its QVariant text.
        if (v.metaType().id() == QMetaType::QDate)
            out.values << v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        else
            out.values << v.toString().toUtf8();
    }
    result += sql.mid(last);
    out.sql = result.toUtf8();
    return out;
}

/** Steps through the statement with sqlite3, touching every column as text. */
double rawSqliteMs(const QString &file, const ListQuery &query)
{
    const RawStatement s = rawStatement(query, false);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw BenchError(QStringLiteral("sqlite3 cannot open %1").arg(file));
    // Timed from prepare to finalize, so opening the file is outside the figure.
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, s.sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw BenchError(why);
    }
    // Parameters bind by position starting at 1, and SQLITE_TRANSIENT has sqlite3 keep its own
    // copy of each value.
    for (int i = 0; i < s.values.size(); ++i)
        sqlite3_bind_text(st, i + 1, s.values.at(i).constData(), int(s.values.at(i).size()), SQLITE_TRANSIENT);
    const int columns = sqlite3_column_count(st);
    qint64 bytes = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
    sqlite3_finalize(st);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    // The database is closed before an unfinished step is reported.
    if (rc != SQLITE_DONE)
        throw BenchError(QStringLiteral("sqlite3 stopped with %1").arg(rc));
    return ms;
}

/** Runs the statement with libpq on an open connection, touching every value. */
double rawPgMs(PGconn *conn, const ListQuery &query)
{
    const RawStatement s = rawStatement(query, true);
    std::vector<const char *> values;
    // A null parameter is passed as a null pointer, which libpq sends as SQL NULL.
    for (int i = 0; i < s.values.size(); ++i)
        values.push_back(s.isNull.at(i) ? nullptr : s.values.at(i).constData());
    QElapsedTimer t;
    t.start();
    // Requests text results (format 0) with parameter types left to the server. The time spans
    // sending, executing and receiving the whole result set, then walking every value.
    PGresult *r = PQexecParams(conn, s.sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        throw BenchError(why);
    }
    qint64 bytes = 0;
    const int rows = PQntuples(r), columns = PQnfields(r);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < columns; ++c)
            bytes += PQgetlength(r, i, c) + (PQgetvalue(r, i, c) ? 1 : 0);
    PQclear(r);
    return double(t.nsecsElapsed()) / 1e6;
}

// --- the program's side ----------------------------------------------------

struct Run
{
    double ms = 0;
    int rows = 0;
};

/** The report's grid model: its paging, the first page and the footer; with `toEnd` every page. */
Run readReport(const Database &db, ReportId id, const ListQuery &query, bool toEnd)
{
    // The timer spans building the model, paging and the first query. With toEnd it also covers
    // every later page, and in every case the footer sums and the formatting.
    QElapsedTimer t;
    t.start();
    SqlListModel model(db);
    model.setPaging(SalesReports::paging(id));
    model.setNumberPatterns(QStringLiteral("0.00"), QStringLiteral("0."), QStringLiteral("0.00"));
    model.setQuery(query);
    // Without toEnd only the first page is loaded, which is what first_paint_ms reports.
    if (toEnd)
        while (model.canFetchMore())
            model.fetchMore();
    // The footer as the window shows it: the summed columns.
    Money check;
    for (int c = 0; c < model.columnCount(); ++c)
        if (const auto sum = model.columnSum(c))
            check += *sum;
    // A view formats the rows on its screen only.
    const int shown = std::min(model.rowCount(), 40);
    qint64 chars = 0;
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    // rowCount is read after fetching, so with toEnd it is the report's full row count.
    return {double(t.nsecsElapsed()) / 1e6, model.rowCount()};
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count the upper middle value is taken; an empty list gives 0.
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

bool isLineReport(ReportId id)
{
    // The two detail reports list bill lines, so measure() keeps them to one month even for the
    // full read.
    return id == ReportId::SXCHDetail || id == ReportId::SXTHDetail;
}

void measure(const QString &caseName, const Database &db, ReportId id, const std::pair<QDate, QDate> &span,
             const std::function<double(const ListQuery &)> &raw)
{
    const QDate last = span.second;
    // month is the calendar month of the last bill day, with every approval state.
    SalesReports::Conditions month = SalesReports::defaults(id, last);
    month.from = QDate(last.year(), last.month(), 1);
    month.to = QDate(last.year(), last.month(), last.daysInMonth());
    month.approval = SalesReports::Approval::All;
    SalesReports::Conditions whole = month;
    if (!isLineReport(id)) {
        whole.from = span.first;
        whole.to = span.second;
    }
    const ListQuery firstQuery = SalesReports::query(id, db.dialect(), month);
    const ListQuery fullQuery = SalesReports::query(id, db.dialect(), whole);

    QList<double> first, full, rawTimes;
    int rows = 0;
    double rss = 0;
    // With kRuns = 5, the raw engine runs before the program in runs 0, 2 and 4 and after it in
    // runs 1 and 3, five raw times in all.
    for (int i = 0; i < kRuns; ++i) {
        // Taking turns at going first, so the caches favour neither.
        if (i % 2 == 0)
            rawTimes << raw(fullQuery);
        first << readReport(db, id, firstQuery, false).ms;
        const Run r = readReport(db, id, fullQuery, true);
        full << r.ms;
        // Only the last run's row count is kept, and rss is the highest reading across the runs.
        rows = r.rows;
        rss = std::max(rss, rssMb());
        if (i % 2 == 1)
            rawTimes << raw(fullQuery);
    }
    // A report that reads no rows fails the case.
    if (rows == 0)
        throw BenchError(QStringLiteral("%1 read no rows").arg(caseName));
    const double fullMs = median(full), rawMs = median(rawTimes);
    printResult(caseName, {{QStringLiteral("first_paint_ms"), median(first)},
                           {QStringLiteral("full_ms"), fullMs},
                           {QStringLiteral("raw_ms"), rawMs},
                           {QStringLiteral("ratio"), ratio(fullMs, rawMs)},
                           {QStringLiteral("rss_mb"), rss}});
}

/**
 * The SQLite book's bills copied to the server as they are: the demo
 * generator saving a million lines through the stores on the server takes
 * the better part of an hour, and the reports read the bill tables only.
 */
void copyBills(const Database &from, const Database &to)
{
    // Both bill tables are copied, each in its own transaction.
    for (const QString &name : {QStringLiteral("SXCH"), QStringLiteral("SXCH_2")}) {
        const Schema::Table *table = Schema::findTable(name);
        QList<const Schema::Column *> columns;
        QStringList names;
        // AutoInc columns are left out, so the server assigns its own values.
        for (const Schema::Column &c : table->columns)
            if (c.type != Schema::Type::AutoInc) {
                columns << &c;
                names << c.name;
            }
        Transaction tx(to);
        StatementCache cache(to);
        // The column list comes from the schema, so the read from SQLite and the insert on the
        // server use the same columns in the same order.
        QSqlQuery q = from.run(QStringLiteral("SELECT %1 FROM %2").arg(names.join(u','), name));
        QList<QVariantList> batch;
        const auto flush = [&] {
            cache.insertRows(name, names, batch);
            batch.clear();
        };
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                if (v.isNull()) {
                    row << v;
                    continue;
                }
                // Each value becomes a typed QVariant by its schema type, so the server gets
                // dates, booleans and numbers rather than SQLite's stored form. Null values pass
                // unchanged.
                switch (columns.at(i)->type) {
                case Schema::Type::Date: row << QVariant(Dialect::readDate(v)); break;
                case Schema::Type::DateTime: row << QVariant(Dialect::readDateTime(v)); break;
                case Schema::Type::Boolean: row << QVariant(v.toLongLong() != 0); break;
                case Schema::Type::Currency:
                case Schema::Type::Integer: row << QVariant(v.toLongLong()); break;
                case Schema::Type::Double: row << QVariant(v.toDouble()); break;
                default: row << QVariant(v.toString()); break;
                }
            }
            batch << row;
            // Rows go to the server in batches of 2,000, and the remainder is flushed after the
            // loop.
            if (batch.size() == 2000)
                flush();
        }
        if (!batch.isEmpty())
            flush();
        tx.commit();
    }
}

/** The book on the server: a database kept under a fixed name when books are kept, else a scratch one. */
QString pgBook(const ServerParams &server, PgScratch &scratch, const QString &sqliteFile)
{
    const bool keep = !booksFolder().isEmpty();
    // A kept server book is reused only if SXCH exists and holds rows; anything else under that
    // name stops the case.
    if (keep && scratch.exists(kPgBookName)) {
        const auto db = Database::openPostgres(server, kPgBookName);
        if (db->hasTable(QStringLiteral("SXCH")) && db->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toLongLong() > 0)
            return kPgBookName;
        throw BenchError(QStringLiteral("database %1 on the server is not a finished book; drop it").arg(kPgBookName));
    }
    QString name;
    // The kept book is created directly rather than through scratch, so it survives the run. A
    // scratch account set is dropped when scratch is destroyed.
    if (keep) {
        const auto admin = Database::openPostgres(server, QStringLiteral("postgres"));
        admin->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(kPgBookName));
        name = kPgBookName;
        AccountSetFactory::createAccountSchema(*Database::openPostgres(server, name));
    } else {
        name = scratch.createAccountSet(QStringLiteral("slbench_reports"));
    }
    const auto db = Database::openPostgres(server, name);
    copyBills(*Database::openSqlite(sqliteFile), *db);
    // ANALYZE after the copy gives the server's planner fresh statistics.
    db->execute(QStringLiteral("ANALYZE"));
    return name;
}

} // namespace

void reports(const BenchEnv &env)
{
    // What the program does at start: the process formats (and the time zone read once).
    Startup::applyProcessFormats();
    const QString file = sqliteBook(env);
    {
        const auto db = Database::openSqlite(file);
        const auto span = bookSpan(*db);
        // When this is set, only the report whose formName matches it, ignoring case, is measured.
        const QString only = qEnvironmentVariable("SALESLEDGER_BENCH_REPORT");
        for (const SalesReports::Definition &d : SalesReports::all())
            if (only.isEmpty() || only.compare(d.formName, Qt::CaseInsensitive) == 0)
            measure(QStringLiteral("report-") + d.formName, *db, d.id, span,
                    [&file](const ListQuery &q) { return rawSqliteMs(file, q); });
    }

    // Without a server, the two PostgreSQL results are printed as skipped.
    if (!env.pg) {
        printSkip(QStringLiteral("report-frmMonthSale-pg"), QStringLiteral("no --pg server"));
        printSkip(QStringLiteral("report-frmYsSum-pg"), QStringLiteral("no --pg server"));
        return;
    }
    PgScratch scratch(*env.pg);
    const QString name = pgBook(*env.pg, scratch, file);
    const auto db = Database::openPostgres(*env.pg, name);
    // The password is left out of the connection string; libpq reads it from PGPASSWORD, which is
    // set just below when a password is given.
    const QByteArray connInfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(env.pg->host)
                                    .arg(env.pg->port)
                                    .arg(env.pg->user, name)
                                    .toUtf8();
    if (!env.pg->password.isEmpty())
        qputenv("PGPASSWORD", env.pg->password.toUtf8());
    PGconn *conn = PQconnectdb(connInfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        throw BenchError(QStringLiteral("libpq: ") + why);
    }
    // The raw connection is finished on the error path as well before the exception is rethrown.
    try {
        const auto span = bookSpan(*db);
        // Only the MonthSale and YsSum reports are measured on the server.
        for (ReportId id : {ReportId::MonthSale, ReportId::YsSum})
            measure(QStringLiteral("report-") + SalesReports::definition(id).formName + QStringLiteral("-pg"), *db, id,
                    span, [conn](const ListQuery &q) { return rawPgMs(conn, q); });
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    PQfinish(conn);
}

}

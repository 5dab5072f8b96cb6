/*
 * Benchmarks importing 100,000 product rows from a workbook. importProducts writes the workbook
 * with libxlsxwriter, adds an import class to two seeded homes, runs the import in a child process
 * started as import-products, then inserts the same rows into the second home straight through the
 * SQLite C API. childImport opens the workbook, maps its columns by title, times ImportService's
 * check and then its run, and prints check ms, import ms, peak memory, rows imported and import
 * CPU ms on one line. rowAt derives each row from its index, so the workbook and the raw insert
 * hold the same data.
 */
#include "importcases.h"

#include "app/error.h"
#include "app/money.h"
#include "data/database.h"
#include "data/workbookreader.h"
#include "masterdata/importservice.h"
#include "masterdata/productclassstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <xlsxwriter.h>

namespace ImportCases {

namespace {

constexpr int kRows = 100000;

/** CPU time of this process so far, in milliseconds: the machine's other load does not count. */
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds times 1,000 plus nanoseconds divided by 1,000,000.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Row
{
    // Each field is held as UTF-8 bytes, ready for both libxlsxwriter and SQLite.
    QByteArray code, sn, name, kg, dw, note;
    QByteArray price; // as the sheet holds it
};

Row rowAt(int i)
{
    Row r;
    // Row 42 gets code IMP000042 and barcode 6900000000042.
    r.code = QStringLiteral("IMP%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
    r.sn = QByteArray::number(6900000000000LL + i);
    r.name = QStringLiteral("导入商品%1号").arg(i).toUtf8();
    // i = 9 gives 250 + 1*50 = 300 and 6 + 9 = 15.
    r.kg = QStringLiteral("%1ml×%2").arg(250 + (i % 8) * 50).arg(6 + i % 19).toUtf8();
    r.dw = (i % 3 == 0 ? QStringLiteral("箱") : i % 3 == 1 ? QStringLiteral("瓶") : QStringLiteral("件")).toUtf8();
    // Every fifth row has a note; the others stay empty.
    r.note = i % 5 == 0 ? QStringLiteral("促销").toUtf8() : QByteArray();
    // Price text is i % 1000, a dot, then i % 100 in two digits: i = 1234 gives 234.34, i = 7
    // gives 7.07.
    r.price = QByteArray::number(i % 1000) + '.' + QByteArray::number(i % 100).rightJustified(2, '0');
    return r;
}

/** The workbook a shop would bring: titles as in the template, shared strings, numbers as numbers. */
void writeWorkbook(const QString &file)
{
    // encodeName turns the path into the file system's encoding for the C library.
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    if (!book)
        throw BenchError(QStringLiteral("cannot write %1").arg(file));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "商品资料");
    const char *titles[] = {"货品编码", "货品条码", "货品名称", "规格型号", "计量单位", "送货单价", "备注"};
    // Seven titles fill row 0; data rows run from 1 to kRows.
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
    for (int i = 0; i < kRows; ++i) {
        const Row r = rowAt(i);
        const lxw_row_t row = lxw_row_t(i + 1);
        worksheet_write_string(sheet, row, 0, r.code.constData(), nullptr);
        worksheet_write_string(sheet, row, 1, r.sn.constData(), nullptr);
        worksheet_write_string(sheet, row, 2, r.name.constData(), nullptr);
        worksheet_write_string(sheet, row, 3, r.kg.constData(), nullptr);
        worksheet_write_string(sheet, row, 4, r.dw.constData(), nullptr);
        // The price goes in as a number cell, so the reader sees a double rather than the text.
        worksheet_write_number(sheet, row, 5, r.price.toDouble(), nullptr);
        // Rows without a note leave that cell blank.
        if (!r.note.isEmpty())
            worksheet_write_string(sheet, row, 6, r.note.constData(), nullptr);
    }
    // workbook_close writes the file and frees the book; write errors show up here.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw BenchError(QStringLiteral("cannot write %1").arg(file));
}

/** The same rows through SQLite's C API: one prepared insert, one transaction. Wall and CPU time. */
std::pair<double, double> rawInsertMs(const QString &dbFile, int classId)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw BenchError(QStringLiteral("sqlite3 cannot open %1").arg(dbFile));
    // Write-ahead logging, as the program uses; the result is not checked.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    const QByteArray oper = QStringLiteral("超级管理员").toUtf8();
    const QByteArray state = QStringLiteral("启用").toUtf8();
    // Timing starts after the open and covers preparing, binding, stepping and the commit.
    QElapsedTimer t;
    t.start();
    const double cpuStart = cpuMs();
    // All 100,000 rows go into one transaction.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    const char *sql = "INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpKg, SpDw, SpClass, SpOutPrice, SpCount, SpState, "
                      "SpNote, SpPinPai, SpColor, OperMan, InputDate, LastModDate) "
                      "VALUES (?,?,?,?,?,?,?,0,?,?,'','',?,?,?)";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw BenchError(why);
    }
    for (int i = 0; i < kRows; ++i) {
        const Row r = rowAt(i);
        sqlite3_bind_text(st, 1, r.code.constData(), int(r.code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r.name.constData(), int(r.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, r.sn.constData(), int(r.sn.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, r.kg.constData(), int(r.kg.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, r.dw.constData(), int(r.dw.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, classId);
        // Money units parsed from the same text the sheet's number came from.
        sqlite3_bind_int64(st, 7, Money::parse(QString::fromLatin1(r.price))->units());
        // SQLITE_STATIC for buffers that outlive the loop, SQLITE_TRANSIENT for the per-row copies
        // that go away each iteration.
        sqlite3_bind_text(st, 8, state.constData(), int(state.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 9, r.note.constData(), int(r.note.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 10, oper.constData(), int(oper.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 11, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 12, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            sqlite3_close(db);
            throw BenchError(why);
        }
        // Reset lets the one statement run again for the next row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpuStart;
    sqlite3_close(db);
    return {ms, cpu};
}

// Reads VmHWM, the peak resident size, from Linux's /proc/self/status; the value is in kB, so
// "VmHWM:   204800 kB" gives 200 MB. Returns 0 when the file or line is missing.
double peakRssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace

void importProducts(const BenchEnv &env)
{
    const QString home = env.seededHome(QStringLiteral("import"));
    const QString workbook = home + QStringLiteral("products.xlsx");
    writeWorkbook(workbook);

    // The import class id comes from the first home; the child is told to file rows under it.
    int classId = 0;
    {
        const auto db = Database::openSqlite(defaultSetFile(home));
        classId = ProductClassStore(*db).addChild(0, QStringLiteral("导入"), QStringLiteral("超级管理员"));
    }
    const QString rawHome = env.seededHome(QStringLiteral("import-raw"));
    {
        const auto db = Database::openSqlite(defaultSetFile(rawHome));
        // The raw home gets its class by the same call on an identically seeded set; its id is not
        // kept, and rawInsertMs binds the first home's classId.
        ProductClassStore(*db).addChild(0, QStringLiteral("导入"), QStringLiteral("超级管理员"));
    }

    // In a process of its own, so its peak memory is the import's.
    const QList<QByteArray> out = runChild(env, QStringLiteral("import-products"),
                                           {defaultSetFile(home), workbook, QString::number(classId)})
                                      .trimmed()
                                      .split(' ');
    // Five fields are expected, in childImport's printf order.
    if (out.size() < 5)
        throw BenchError(QStringLiteral("the import child printed nothing usable"));
    const double checkMs = out[0].toDouble();
    const double importMs = out[1].toDouble();
    const double rssMb = out[2].toDouble();
    // A row count other than kRows ends the case.
    if (out[3].toInt() != kRows)
        throw BenchError(QStringLiteral("the import wrote %1 rows, not %2").arg(QString::fromLatin1(out[3])).arg(kRows));
    const double importCpu = out[4].toDouble();
    // The raw insert runs after the child, in this process, on the second home.
    const auto [rawMs, rawCpu] = rawInsertMs(defaultSetFile(rawHome), classId);
    // ratio is import time over raw time, above 1 when the import is slower; ratio_cpu compares
    // CPU time the same way.
    printResult(QStringLiteral("import-products"), {{QStringLiteral("rows"), double(kRows)},
                                                    {QStringLiteral("check_ms"), checkMs},
                                                    {QStringLiteral("import_ms"), importMs},
                                                    {QStringLiteral("raw_ms"), rawMs},
                                                    {QStringLiteral("ratio"), ratio(importMs, rawMs)},
                                                    {QStringLiteral("rss_mb"), rssMb},
                                                    {QStringLiteral("ratio_cpu"), ratio(importCpu, rawCpu)}});
}

// Arguments are the set file, the workbook and the class id. Returns 1 on a SalesError (a failed
// open, missing titles, a failing check or a run that imported nothing) and 0 after printing the
// results.
int childImport(ChildArgs args)
{
    QCoreApplication app(args.argc, args.argv);
    try {
        const auto db = Database::openSqlite(args.text(0));
        WorkbookReader reader;
        if (!reader.open(args.text(1)))
            throw SalesError(reader.errorString());
        // Titles come from the first sheet, sheet 0.
        const auto titles = reader.columnTitles(0);
        if (!titles)
            throw SalesError(reader.errorString());
        ImportOptions options;
        // The header row decides which column feeds which product field.
        options.columns = ImportService::mapByTitles(ImportTarget::Products, *titles);
        options.classId = args.text(2).toInt();
        const ImportService service(*db, ImportTarget::Products);

        QElapsedTimer t;
        t.start();
        // The check is timed on its own; a check with errors stops before anything is written.
        const ImportReport checked = service.check(reader, 0, options);
        const double checkMs = double(t.nsecsElapsed()) / 1e6;
        if (!checked.ok())
            throw SalesError(checked.lines().join(u'\n'));
        // The whole import as a user waits for it: its own check, then the write.
        t.restart();
        // CPU time covers the run only.
        const double cpuStart = cpuMs();
        const ImportReport done = service.run(reader, 0, options, QStringLiteral("超级管理员"));
        const double importMs = double(t.nsecsElapsed()) / 1e6;
        const double importCpu = cpuMs() - cpuStart;
        if (!done.imported)
            throw SalesError(done.lines().join(u'\n'));
        // Check ms, import ms, peak memory in MB, rows imported and import CPU ms,
        // space-separated, as importProducts splits them.
        std::printf("%.3f %.3f %.1f %lld %.3f\n", checkMs, importMs, peakRssMb(), (long long)done.rows, importCpu);
    } catch (const SalesError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

}

/*
 * Measures how long the program takes to open a big master-data list from its menu command and
 * fetch it to the end, next to sqlite3 reading the same rows. listOpen starts this executable
 * three times in list-open child mode through runOnce. Each child, in childListOpen, shows the
 * main window offscreen, waits for the grid's first paint with rows through PaintWatch, fetches
 * every page and prints five numbers. The parent takes medians, checks the row count, times rawMs
 * on firstSql and fullSql, and prints one result line. bookHome builds the book once, and both
 * list cases share it.
 */
#include "listcases.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/inputmethods.h"
#include "app/programhome.h"
#include "app/session.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "masterdata/demodata.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTableView>
#include <QTextStream>
#include <cstdio>
#include <sqlite3.h>

namespace ListCases {

namespace {

// Rows of products and of customers in the book, and the exact count each list must reach after
// fetching to the end.
constexpr int kBookRows = 100000;
// Child runs per case; with three runs, index kRuns / 2 = 1 of the sorted runs is the median.
constexpr int kRuns = 3;

/** The 100,000-product, 100,000-customer book, made once per bench run. */
QString bookHome(const BenchEnv &env)
{
    // Cached for the whole process, so listOpenProducts and listOpenCustomers share one seeded
    // home and the 200,000 master rows are generated only once.
    static QString home;
    if (!home.isEmpty())
        return home;
    const QString dir = env.seededHome(QStringLiteral("bigbook"));
    const auto db = Database::openSqlite(defaultSetFile(dir));
    DemoOptions o;
    o.products = kBookRows;
    o.customers = kBookRows;
    DemoData::fillMasterData(*db, o);
    home = dir;
    return home;
}

// Resident memory of this process in MB, taken from the VmRSS line; e.g. "VmRSS:   51200 kB" gives
// 51200 / 1024 = 50.0. Returns 0 when /proc cannot be read or the line is absent.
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

/** Wall time of the raw engine stepping through `sql`, touching every column. */
double rawMs(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw BenchError(QStringLiteral("sqlite3 cannot open %1").arg(file));
    // The clock starts after the file is opened, so it covers prepare, every step and finalize but
    // not the open.
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw BenchError(why);
    }
    const int columns = sqlite3_column_count(st);
    qint64 bytes = 0; // keeps the reads from being optimised away
    // Asking for each column's text makes sqlite3 convert numeric values to text as well, so that
    // conversion is inside the time.
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
    sqlite3_finalize(st);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

/** Notes the moment the grid's viewport first paints while its model holds rows. */
class PaintWatch : public QObject
{
public:
    // The filter sits on the viewport, which receives the paint events, not on the table widget
    // itself.
    explicit PaintWatch(QTableView *grid) : m_grid(grid) { grid->viewport()->installEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A paint while the model is unset or still empty does not count, so the flag marks rows
        // actually drawn.
        if (event->type() == QEvent::Paint && watched == m_grid->viewport() && m_grid->model()
            && m_grid->model()->rowCount() > 0)
            m_painted = true;
        // The event is never consumed, so painting goes on unchanged.
        return false;
    }

private:
    QTableView *m_grid;
    bool m_painted = false;
};

// One child's five printed figures; rows is parsed as a double like the rest and compared with the
// int row count.
struct ChildResult
{
    double firstMs = 0;
    double fullMs = 0;
    double rssFirst = 0;
    double rssFull = 0;
    double rows = 0;
};

ChildResult runOnce(const BenchEnv &env, const ListOpenCase &c)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child build and paint windows without a display.
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList out =
        QString::fromUtf8(runChild(env, QStringLiteral("list-open"), {c.home, c.menuItem, c.gridName}, e))
            .trimmed()
            .split(QLatin1Char(' '));
    // The child must print exactly five space-separated fields; any other output, such as an error
    // line, fails the case.
    if (out.size() != 5)
        throw BenchError(QStringLiteral("list-open child printed %1").arg(out.join(QLatin1Char(' '))));
    return {out[0].toDouble(), out[1].toDouble(), out[2].toDouble(), out[3].toDouble(), out[4].toDouble()};
}

} // namespace

void listOpen(const BenchEnv &env, const ListOpenCase &c)
{
    QList<ChildResult> runs;
    for (int i = 0; i < kRuns; ++i)
        runs << runOnce(env, c);
    // The first-paint and full-fetch medians are picked independently, so they can come from
    // different runs. rss_mb follows the first-paint median run and rss_full_mb follows the
    // full-fetch one.
    std::sort(runs.begin(), runs.end(), [](const ChildResult &a, const ChildResult &b) { return a.firstMs < b.firstMs; });
    const ChildResult first = runs.at(kRuns / 2);
    std::sort(runs.begin(), runs.end(), [](const ChildResult &a, const ChildResult &b) { return a.fullMs < b.fullMs; });
    const ChildResult full = runs.at(kRuns / 2);
    // Only the full-fetch median run's row count is checked against the expected total.
    if (full.rows != c.rows)
        throw BenchError(QStringLiteral("%1 read %2 rows, not %3").arg(c.caseName).arg(full.rows).arg(c.rows));
    const QString file = defaultSetFile(c.home);
    const double rawFirst = medianMs(5, [&] { rawMs(file, c.firstSql.constData()); });
    const double rawFull = medianMs(3, [&] { rawMs(file, c.fullSql.constData()); });
    printResult(c.caseName, {{QStringLiteral("first_paint_ms"), first.firstMs},
                             {QStringLiteral("full_fetch_ms"), full.fullMs},
                             {QStringLiteral("rss_mb"), first.rssFirst},
                             {QStringLiteral("rss_full_mb"), full.rssFull},
                             {QStringLiteral("raw_first_ms"), rawFirst},
                             {QStringLiteral("raw_full_ms"), rawFull},
                             {QStringLiteral("ratio_full"), ratio(full.fullMs, rawFull)}});
}

void listOpenProducts(const BenchEnv &env)
{
    listOpen(env, {QStringLiteral("list-open-products"), bookHome(env), QStringLiteral("mmSpInfo"),
                   QStringLiteral("DBGrid"), kBookRows, "SELECT * FROM ZlSpInfo ORDER BY SpCode LIMIT 200",
                   "SELECT * FROM ZlSpInfo ORDER BY SpCode"});
}

void listOpenCustomers(const BenchEnv &env)
{
    listOpen(env, {QStringLiteral("list-open-customers"), bookHome(env), QStringLiteral("mmCustom"),
                   QStringLiteral("DBGrid"), kBookRows, "SELECT * FROM ZlCustom ORDER BY CusCode LIMIT 200",
                   "SELECT * FROM ZlCustom ORDER BY CusCode"});
}

int childListOpen(ChildArgs args)
{
    QApplication app(args.argc, args.argv);
    // Set before any window is built, with a provider that returns an empty list.
    InputMethods::setProvider([] { return QStringList(); });
    AppContext ctx;
    ctx.AppPath = args.text(0);
    const QString menuItem = args.text(1);
    const QString gridName = args.text(2);
    Tdm dm(ctx);
    // A SalesError while connecting or initialising ends the child with exit code 1 and its
    // message on stderr.
    try {
        dm.ConnToAccess();
        dm.InitVar();
    } catch (const SalesError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    // The session runs as the admin user directly, without going through a login.
    ctx.UserCode = QStringLiteral("admin");
    ctx.UserName = QStringLiteral("超级管理员");
    Session::install(&ctx, &dm);

    int code = 0;
    {
        // The scope destroys the main window and its pages before Session::uninstall runs.
        TfrmMain main;
        Session::setMainWindow(&main);
        Application::registerWindows(main);
        main.resize(1280, 800);
        main.show();
        // Lets the main window finish showing before the clock starts, so the first-paint time
        // covers only opening the list.
        QApplication::processEvents();

        QElapsedTimer t;
        // Timing starts before the menu command, so firstMs includes building the page, running
        // its query and the first paint with rows.
        t.start();
        QWidget *page = main.ShowMPIForm(menuItem);
        auto *grid = page ? page->findChild<QTableView *>(gridName) : nullptr;
        if (!grid) {
            std::fprintf(stderr, "no list grid opened for %s\n", qPrintable(menuItem));
            code = 1;
        } else {
            PaintWatch watch(grid);
            // Pumps events in 5 ms slices until a paint with rows is seen. After 30 s it stops
            // waiting, and the elapsed time is printed as it is.
            while (!watch.painted() && t.elapsed() < 30000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            const double firstMs = double(t.nsecsElapsed()) / 1e6;
            const double rssFirst = rssMb();

            // Scroll to the end the way a view does: fetch page after page.
            QAbstractItemModel *model = grid->model();
            QElapsedTimer f;
            f.start();
            // An invalid parent index asks the flat model for more top-level rows; this repeats
            // until the model reports none left.
            while (model->canFetchMore({}))
                model->fetchMore({});
            grid->scrollToBottom();
            // The final processEvents lets the scrolled view repaint inside the full-fetch time.
            QApplication::processEvents();
            const double fullMs = double(f.nsecsElapsed()) / 1e6;
            std::printf("%.3f %.3f %.1f %.1f %d\n", firstMs, fullMs, rssFirst, rssMb(), model->rowCount());
        }
        // Pages are closed and the session's main window is cleared while main still exists.
        main.closeAllPages();
        Session::setMainWindow(nullptr);
    }
    Session::uninstall();
    return code;
}

}

/*
 * Runs the command-line program against a demo account and checks its sales report exports against
 * what the report core itself yields. initTestCase creates the home with init and demo, picks a
 * customer with open bills of two bill types, and gives one of that customer's bills a name
 * containing a comma and quotes. The statement tests export CSV, XLSX and PDF and compare each
 * with coreRows, which runs the same report query through SqlListModel and reads back the shown
 * texts. conditionsReachTheQuery checks that command-line filters limit the exported rows.
 * refusals checks exit code 2, the error message, and that no output file is created or
 * overwritten.
 */
#include "app/money.h"
#include "app/numberformat.h"
#include "data/database.h"
#include "data/sqllistmodel.h"
#include "data/xlsxreader.h"
#include "reports/salesreports.h"
#include "testhome.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

using namespace SalesReports;

namespace {

// Passed as --from; the core side uses the same day, QDate(2000, 1, 1), so both cover the same
// bills.
const QString kFrom = QStringLiteral("2000-01-01");

QString accountFile(const TestHome &home)
{
    // The account database that init and demo create under the test home; the tests read it
    // directly to build the expected rows.
    return home.file(QStringLiteral("data/默认账套.db"));
}

/** RFC 4180: fields split on commas outside quotes, doubled quotes inside them. */
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    // Walks the text one character at a time, tracking whether it is inside quotes. For example,
    // the field "甲,""乙""公司" becomes 甲,"乙"公司.
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote to the field and skips the second one;
            // a single quote ends the quoted part.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no trailing CR LF. After a trailing CR LF both field and row are
    // empty, so no empty row is added, and a final row made of one empty field is dropped the same
    // way.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

QString pdfText(const QString &path)
{
    QProcess p;
    // The "-" argument makes pdftotext write the text to standard output instead of to a file.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Removes all whitespace, including the ideographic space U+3000, so texts split across lines
    // or padded in cells can still be found with contains.
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
    return QString::fromUtf8(p.readAllStandardOutput()).remove(blanks);
}

/** The statement as the core gives it: the visible columns' shown texts, row by row. */
QList<QStringList> coreRows(const QString &file, ReportId id, const Conditions &c)
{
    const auto db = Database::openSqlite(file);
    SqlListModel model(*db);
    // Shown texts depend on these patterns, so the comparison with the exported files holds only
    // while they match what the command-line program uses.
    model.setNumberPatterns(QStringLiteral("0.00"), QStringLiteral("0."), QStringLiteral("0.00"));
    model.setPaging(paging(id));
    model.setQuery(query(id, db->dialect(), c));
    // Fetches every page, so the rows cover the whole report and not just the first page that
    // paging loads.
    while (model.canFetchMore())
        model.fetchMore();
    QList<QStringList> rows;
    QStringList titles;
    // Only visible columns are taken, and the first row holds their titles, in the same shape as a
    // CSV file with a header.
    for (int col = 0; col < model.columnCount(); ++col)
        if (model.listColumn(col).visible)
            titles << model.listColumn(col).title;
    rows << titles;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int col = 0; col < model.columnCount(); ++col)
            if (model.listColumn(col).visible)
                row << model.data(model.index(r, col)).toString();
        rows << row;
    }
    return rows;
}

Money columnTotal(const QList<QStringList> &rows, const QString &title)
{
    // If the title is missing, indexOf gives -1 and value returns empty strings. Any cell that
    // Money::parse rejects counts as zero, so a missing column totals zero.
    const int c = int(rows.value(0).indexOf(title));
    Money t;
    for (int r = 1; r < rows.size(); ++r)
        t += Money::parse(rows[r].value(c)).value_or(Money());
    return t;
}

}

class TstSalesReportCli : public QObject
{
    Q_OBJECT

    TestHome m_home;
    QString m_customer; ///< a customer with open bills, one of them a return

private Q_SLOTS:
    void initTestCase()
    {
        // pdfText needs pdftotext, so its absence fails the whole test case at the start instead
        // of inside the PDF test.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is missing: scripts/deps.sh installs poppler-utils");
        CliResult r = runCli(m_home, {QStringLiteral("init")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = runCli(m_home, {QStringLiteral("demo"), QStringLiteral("--products"), QStringLiteral("30"),
                            QStringLiteral("--customers"), QStringLiteral("5"), QStringLiteral("--bills"),
                            QStringLiteral("200"), QStringLiteral("--return-percent"), QStringLiteral("20")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const auto db = Database::openSqlite(accountFile(m_home));
        // The ordering picks the customer with the most such bills, so the statement has several
        // rows; the later check core.size() > 2 relies on this.
        QSqlQuery q = db->run(QStringLiteral(
            "SELECT UnitCode FROM SXCH WHERE IsSH = TRUE AND YsMoney <> GetedMoney GROUP BY UnitCode "
            "HAVING COUNT(DISTINCT BillType) = 2 ORDER BY COUNT(*) DESC"));
        // Fails if the demo data produced no customer that has both bill types open.
        QVERIFY(q.next());
        m_customer = q.value(0).toString();
        // A name that CSV has to quote.
        db->run(QStringLiteral("UPDATE SXCH SET TheUnit = :n WHERE BillCode = (SELECT MIN(BillCode) FROM SXCH WHERE "
                               "UnitCode = :c AND IsSH = TRUE AND YsMoney <> GetedMoney)"),
                {{QStringLiteral("n"), QStringLiteral("甲,\"乙\"公司")}, {QStringLiteral("c"), m_customer}});
    }

    void statementAsCsvEqualsTheCore()
    {
        const QString out = m_home.file(QStringLiteral("s.csv"));
        // The report name is spelled in lower case here and in mixed case in the next test; both
        // runs must exit with 0.
        const CliResult r = runCli(m_home, {QStringLiteral("report"), QStringLiteral("frmysgetcount"),
                                            QStringLiteral("--customer"), m_customer, QStringLiteral("--from"), kFrom,
                                            QStringLiteral("--csv"), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Checks the raw bytes before parsing: the name must be quoted and its inner quotes
        // doubled.
        QVERIFY(bytes.contains("\"甲,\"\"乙\"\"公司\""));
        const QList<QStringList> csv = parseCsv(bytes);

        Conditions c = defaults(ReportId::YsGetCount, QDate::currentDate());
        c.from = QDate(2000, 1, 1);
        c.filters.insert(Filter::Customer, m_customer + QStringLiteral(")"));
        const QList<QStringList> core = coreRows(accountFile(m_home), ReportId::YsGetCount, c);
        // The title row plus at least two data rows, so the comparison covers more than one bill.
        QVERIFY(core.size() > 2);
        // Every title and every shown cell must match the core, so the CSV export adds no columns,
        // drops none and formats nothing differently.
        QCOMPARE(csv, core);
        QCOMPARE(csv.first().first(), QStringLiteral("单据编号"));
        QVERIFY(!csv.first().contains(QStringLiteral("客户地址"))); // hidden in the window
        // The customer was chosen for having open bills, so the balance column must sum above
        // zero.
        QVERIFY(columnTotal(csv, QStringLiteral("应收/退余额")) > Money());
        // The program's output reports the number of data rows, which is the core's size minus its
        // title row.
        QVERIFY(r.out.contains(QStringLiteral("rows: %1").arg(core.size() - 1)));
    }

    void statementAsWorkbookAndPdf()
    {
        Conditions c = defaults(ReportId::YsGetCount, QDate::currentDate());
        c.from = QDate(2000, 1, 1);
        c.filters.insert(Filter::Customer, m_customer + QStringLiteral(")"));
        const QList<QStringList> core = coreRows(accountFile(m_home), ReportId::YsGetCount, c);

        const QString book = m_home.file(QStringLiteral("s.xlsx"));
        CliResult r = runCli(m_home, {QStringLiteral("report"), QStringLiteral("frmYsGetCount"), QStringLiteral("--customer"),
                                      m_customer, QStringLiteral("--from"), kFrom, QStringLiteral("--xlsx"), book});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        XlsxReader reader;
        QVERIFY2(reader.open(book), qPrintable(reader.errorString()));
        // The workbook must hold exactly one sheet, named after the statement.
        QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("应收客户账款对账单")});
        const auto sheet = reader.readSheet(0);
        QVERIFY(sheet);
        // Row counts include the title row on both sides, and after the title row only the first
        // column of each row is compared.
        QCOMPARE(sheet->size(), core.size());
        QCOMPARE(sheet->first(), core.first());
        for (int i = 1; i < core.size(); ++i)
            QCOMPARE(sheet->at(i).first(), core.at(i).first());

        const QString pdf = m_home.file(QStringLiteral("s.pdf"));
        r = runCli(m_home, {QStringLiteral("report"), QStringLiteral("frmYsGetCount"), QStringLiteral("--customer"),
                            m_customer, QStringLiteral("--from"), kFrom, QStringLiteral("--pdf"), pdf});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The PDF is checked as text only: each row's first cell and the formatted balance total
        // must appear somewhere in it.
        const QString text = pdfText(pdf);
        for (int i = 1; i < core.size(); ++i)
            QVERIFY2(text.contains(core.at(i).first()), qPrintable(core.at(i).first()));
        // Formatted with the pattern "0.00" to match the printed total; the formatted text must
        // contain no whitespace, because pdfText removed all whitespace from the PDF text.
        const QString total = NumberFormat::formatKeep(columnTotal(core, QStringLiteral("应收/退余额")), QStringLiteral("0.00"));
        QVERIFY2(text.contains(total), qPrintable(total));
    }

    void conditionsReachTheQuery_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("column");   // a column title
        QTest::addColumn<QStringList>("allowed"); // the only texts that column may show; empty: no rows at all
        QTest::newRow("unknown customer") << QStringList{QStringLiteral("frmYsGetCount"), QStringLiteral("--customer"),
                                                         QStringLiteral("NOSUCH")}
                                          << QStringLiteral("客户编码") << QStringList{};
        QTest::newRow("unapproved lines") << QStringList{QStringLiteral("frmSXCHDetail"), QStringLiteral("--status"),
                                                         QStringLiteral("unapproved")}
                                          << QStringLiteral("审核状态") << QStringList{QStringLiteral("未审核")};
        QTest::newRow("handler") << QStringList{QStringLiteral("frmDaySale"), QStringLiteral("--handler"),
                                                QStringLiteral("nobody")}
                                 << QStringLiteral("日期") << QStringList{};
    }
    void conditionsReachTheQuery()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, column);
        QFETCH(QStringList, allowed);
        // The output file is named after the data tag, so each row writes a file of its own.
        const QString out = m_home.file(QStringLiteral("c-%1.csv").arg(QTest::currentDataTag()));
        const CliResult r = runCli(m_home, QStringList{QStringLiteral("report")} + args
                                               + QStringList{QStringLiteral("--from"), kFrom, QStringLiteral("--csv"), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = parseCsv(f.readAll());
        QVERIFY(!rows.isEmpty());
        // Fails when the export lacks the column, instead of comparing every row against an index
        // of -1.
        const int c = int(rows.first().indexOf(column));
        QVERIFY(c >= 0);
        // An empty allowed list demands a header-only file; a non-empty list demands at least one
        // data row.
        QCOMPARE(rows.size() > 1, !allowed.isEmpty());
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY2(allowed.contains(rows[i].value(c)), qPrintable(rows[i].join(u',')));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Kept relative here; refusals turns it into a path under the home before running.
        const QString out = QStringLiteral("refused.csv");
        QTest::newRow("unknown report") << QStringList{QStringLiteral("frmNothing"), QStringLiteral("--csv"), out}
                                        << QStringLiteral("unknown report");
        QTest::newRow("bad date") << QStringList{QStringLiteral("frmDaySale"), QStringLiteral("--from"),
                                                 QStringLiteral("2026-02-30"), QStringLiteral("--csv"), out}
                                  << QStringLiteral("--from wants a date");
        QTest::newRow("end before start") << QStringList{QStringLiteral("frmDaySale"), QStringLiteral("--from"),
                                                         QStringLiteral("2026-03-02"), QStringLiteral("--to"),
                                                         QStringLiteral("2026-03-01"), QStringLiteral("--csv"), out}
                                          << QStringLiteral("lies before");
        QTest::newRow("status on the ledger") << QStringList{QStringLiteral("frmYsSum"), QStringLiteral("--status"),
                                                             QStringLiteral("all"), QStringLiteral("--csv"), out}
                                              << QStringLiteral("has no --status");
        QTest::newRow("bad status") << QStringList{QStringLiteral("frmKhSum"), QStringLiteral("--status"),
                                                   QStringLiteral("some"), QStringLiteral("--csv"), out}
                                    << QStringLiteral("--status wants");
        QTest::newRow("product on the day report") << QStringList{QStringLiteral("frmDaySale"), QStringLiteral("--product"),
                                                                  QStringLiteral("SP1"), QStringLiteral("--csv"), out}
                                                   << QStringLiteral("has no --product");
        QTest::newRow("customer on the handler summary")
            << QStringList{QStringLiteral("frmEmpSum"), QStringLiteral("--customer"), QStringLiteral("KH1"),
                           QStringLiteral("--csv"), out}
            << QStringLiteral("has no --customer");
        QTest::newRow("no output") << QStringList{QStringLiteral("frmDaySale")} << QStringLiteral("give one of");
        QTest::newRow("two outputs") << QStringList{QStringLiteral("frmDaySale"), QStringLiteral("--csv"), out,
                                                    QStringLiteral("--pdf"), QStringLiteral("x.pdf")}
                                     << QStringLiteral("give one of");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("frmDaySale"), QStringLiteral("--month"),
                                                       QStringLiteral("3"), QStringLiteral("--csv"), out}
                                        << QStringLiteral("unknown option");
        QTest::newRow("existing file") << QStringList{QStringLiteral("frmDaySale"), QStringLiteral("--csv"),
                                                      QStringLiteral("existing.csv")}
                                       << QStringLiteral("exists already");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // Relative names: the test makes them absolute under the home.
        for (int i = 1; i < args.size(); ++i)
            if (args[i].endsWith(QLatin1String(".csv")) || args[i].endsWith(QLatin1String(".pdf")))
                args[i] = m_home.file(args[i]);
        // Rewritten before every row, so the "existing file" case has a file to refuse and every
        // row can check that its content survives.
        m_home.writeFile(QStringLiteral("existing.csv"), "keep me");
        const CliResult r = runCli(m_home, QStringList{QStringLiteral("report")} + args);
        // Every refusal must exit with code 2 and name its reason in the error output.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // No refusal may leave an output file behind, not even an empty one.
        QVERIFY(!QFileInfo::exists(m_home.file(QStringLiteral("refused.csv"))));
        QVERIFY(!QFileInfo::exists(m_home.file(QStringLiteral("x.pdf"))));
        QCOMPARE(m_home.readFile(QStringLiteral("existing.csv")), QByteArray("keep me"));
    }
};

// QTEST_GUILESS_MAIN is enough here because the test runs the program and reads files without
// creating any widgets.
QTEST_GUILESS_MAIN(TstSalesReportCli)
#include "tst_salesreportcli.moc"

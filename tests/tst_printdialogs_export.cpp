/*
 * Checks the export layer on a hand-built bill. ReportExport::headers and rows flatten master and
 * detail fields into one table, and writeCsv and writeXlsx write that table to disk. XlsxReader
 * reads the workbook back so the tests can check cell kinds and exact amounts. The bill helper
 * builds the shared sample: text that needs quoting, a note with a line break, and both a tiny and
 * a large negative amount. A last test points both writers at a folder that does not exist and
 * expects SalesError with no file left behind.
 */
#include "app/error.h"
#include "app/money.h"
#include "data/xlsxreader.h"
#include "reports/reportexport.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a field whose first alias becomes its column header; with no alias the header is the bare
// name, as IsSH and SH show in tableOfABill.
ReportField field(const char *name, QStringList aliases = {})
{
    return ReportField{QString::fromLatin1(name), std::move(aliases)};
}

/** A bill: header fields and two lines, with text that CSV must quote. */
ReportData bill(int lines)
{
    ReportData d;
    d.masterFields = {field("BillCode", {QStringLiteral("单据编号")}), field("dDate", {QStringLiteral("业务日期")}),
                      field("TheUnit", {QStringLiteral("客户名称")}), field("IsSH")};
    d.master = {{QStringLiteral("BillCode"), QStringLiteral("No.20240506-00001")},
                {QStringLiteral("dDate"), QDate(2024, 5, 6)},
                {QStringLiteral("TheUnit"), QStringLiteral("华南\"五金\",建材")},
                {QStringLiteral("IsSH"), true}};
    d.detailFields = {field("SpCode", {QStringLiteral("商品编码")}), field("SpNote", {QStringLiteral("备注")}),
                      field("SpMoney", {QStringLiteral("金额")}), field("SH")};
    for (int i = 0; i < lines; ++i)
        d.detail << QVariantMap{{QStringLiteral("spcode"), QStringLiteral("SP%1").arg(i + 1)}, // any case
                                {QStringLiteral("SpNote"), i == 0 ? QStringLiteral("两行\n备注") : QString()},
                                {QStringLiteral("SpMoney"), QVariant::fromValue(*Money::parse(i == 0 ? QStringLiteral("0.0001") : QStringLiteral("-1234567.5")))},
                                {QStringLiteral("SH"), i + 1}};
    return d;
}

}

class TstPrintDialogsExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tableOfABill_data();
    void tableOfABill();
    void csvQuotesAndKeepsAmountsExact();
    void xlsxHoldsNumbersAndTexts();
    void unwritablePathThrows();
};

void TstPrintDialogsExport::tableOfABill_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    // With two lines each row repeats the master values; with none, one row still carries the
    // master values beside blank detail cells.
    QTest::newRow("two lines: header repeated on each") << 2 << 2;
    QTest::newRow("no lines: the header alone") << 0 << 1;
}

void TstPrintDialogsExport::tableOfABill()
{
    QFETCH(int, lines);
    QFETCH(int, rows);
    const ReportData d = bill(lines);
    // Master columns come first, then detail columns, each under its first alias or, failing that,
    // its name.
    QCOMPARE(ReportExport::headers(d), (QStringList{"单据编号", "业务日期", "客户名称", "IsSH", "商品编码", "备注", "金额", "SH"}));
    const QList<QVariantList> table = ReportExport::rows(d);
    QCOMPARE(table.size(), rows);
    for (int r = 0; r < rows; ++r) {
        QCOMPARE(table[r].size(), 8);
        QCOMPARE(table[r][0].toString(), QStringLiteral("No.20240506-00001"));
        // Column 4 is the first detail column, SpCode, found here although the line stores it
        // under a lower-case key; with no lines it is empty.
        QCOMPARE(table[r][4].toString(), lines ? QStringLiteral("SP%1").arg(r + 1) : QString());
    }

    // A report window's data: the same rows as master and detail are written once.
    ReportData report;
    report.detailFields = d.detailFields;
    // With master fields equal to detail fields, headers gives one set of four columns and rows
    // gives one row per detail line, so zero lines give zero rows, unlike the one-row bill case
    // above.
    report.masterFields = d.detailFields;
    report.detail = d.detail;
    // master stays empty when there are no lines, since there is no first row to copy.
    if (!report.detail.isEmpty())
        report.master = report.detail.first();
    QCOMPARE(ReportExport::headers(report), (QStringList{"商品编码", "备注", "金额", "SH"}));
    QCOMPARE(ReportExport::rows(report).size(), lines);
}

void TstPrintDialogsExport::csvQuotesAndKeepsAmountsExact()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    ReportExport::writeCsv(bill(2), path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file must begin with three fixed bytes, which are skipped before the text is compared.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Every cell is quoted, inner quotes are doubled, the newline stays inside its quotes and rows
    // end in CRLF; the date is ISO, the boolean prints as the text shown, and money keeps every
    // digit (0.0001, -1234567.5).
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             QStringLiteral("\"单据编号\",\"业务日期\",\"客户名称\",\"IsSH\",\"商品编码\",\"备注\",\"金额\",\"SH\"\r\n"
                            "\"No.20240506-00001\",\"2024-05-06\",\"华南\"\"五金\"\",建材\",\"是\",\"SP1\",\"两行\n备注\",\"0.0001\",\"1\"\r\n"
                            "\"No.20240506-00001\",\"2024-05-06\",\"华南\"\"五金\"\",建材\",\"是\",\"SP2\",\"\",\"-1234567.5\",\"2\"\r\n"));
}

void TstPrintDialogsExport::xlsxHoldsNumbersAndTexts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    ReportExport::writeXlsx(bill(2), path);
    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    // Reads the first sheet as rows of cells: the header row and two bill lines make three.
    const auto cells = reader.readCells(0);
    QVERIFY(cells);
    QCOMPARE(cells->size(), 3);
    QCOMPARE(cells->at(0).at(4).text, QStringLiteral("商品编码"));
    QCOMPARE(cells->at(1).at(2).text, QStringLiteral("华南\"五金\",建材"));
    // Amounts are stored as numbers, not text, yet their text keeps the exact decimal value; SH is
    // a number as well.
    QCOMPARE(cells->at(2).at(6).kind, XlsxCell::Kind::Number);
    QCOMPARE(cells->at(2).at(6).text, QStringLiteral("-1234567.5"));
    QCOMPARE(cells->at(1).at(6).text, QStringLiteral("0.0001"));
    QCOMPARE(cells->at(2).at(7).kind, XlsxCell::Kind::Number);
}

void TstPrintDialogsExport::unwritablePathThrows()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/a"));
    // Both writers must throw when the folder is missing, and the CSV writer must not leave a
    // partial file.
    QVERIFY_THROWS_EXCEPTION(SalesError, ReportExport::writeCsv(bill(1), missing + QStringLiteral(".csv")));
    QVERIFY_THROWS_EXCEPTION(SalesError, ReportExport::writeXlsx(bill(1), missing + QStringLiteral(".xlsx")));
    QVERIFY(!QFile::exists(missing + QStringLiteral(".csv")));
}

QTEST_GUILESS_MAIN(TstPrintDialogsExport)
#include "tst_printdialogs_export.moc"

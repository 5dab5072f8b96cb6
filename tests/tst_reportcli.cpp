/*
 * Runs the command-line print command in a fresh TestHome and checks its exit code, standard
 * output, error text and the files it writes. prepareHome runs init, then inserts bills straight
 * into the default account set's SQLite file. pdftotext turns each written PDF back into text with
 * all blanks removed, so the checks can match runs of digits. The tests cover default and named
 * templates, multi-page PNG output, how each delivery note writes the total in words, and each
 * refusal. A refusal must leave no output and no file.
 */
#include "app/helpers.h"
#include "data/database.h"
#include "reports/reportmessages.h"
#include "testhome.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

using Result = CliResult;

// Result holds the exit code and both output streams of one run against home.
Result cli(const TestHome &home, const QStringList &args)
{
    return runCli(home, args);
}

QString pdfText(const QString &path)
{
    QProcess p;
    // With "-" as its output, pdftotext writes the text to standard output; the wait is capped at
    // 30 seconds.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Whitespace and the ideographic space U+3000 are stripped, since pdftotext spaces words by
    // its own guess.
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
    return QString::fromUtf8(p.readAllStandardOutput()).remove(blanks);
}

/** A home with its default account set, holding a shipment, a return and a receipt. */
void prepareHome(const TestHome &home, bool withBills = true)
{
    // init must succeed before anything is inserted; on failure its error text is shown.
    const Result init = cli(home, {QStringLiteral("init")});
    QVERIFY2(init.code == 0, qPrintable(init.err));
    if (!withBills)
        return;
    // After init the account set is a SQLite file under data; bills go in as raw rows, bypassing
    // the stores.
    auto db = Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
    // Each bill gets one line of quantity 10000 whose price, discount price and amount all equal
    // the bill amount; amounts are stored in ten-thousandths, so 1234500 prints as 123.45 and
    // 99000 as 9.9.
    const auto bill = [&](const QString &code, int type, const QDate &day, qint64 amount) {
        db->run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, TheUnit, BillMoney, YsMoney) "
                               "VALUES (:c, :t, :d, '华南五金建材有限公司', :m, :m)"),
                {{QStringLiteral("c"), code}, {QStringLiteral("t"), type},
                 {QStringLiteral("d"), db->dialect().dateValue(day)}, {QStringLiteral("m"), amount}});
        db->run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, JKPrice, SpMoney) "
                               "VALUES (:c, 1, 'SP001', '不锈钢合页', 10000, :m, :m, :m)"),
                {{QStringLiteral("c"), code}, {QStringLiteral("m"), amount}});
    };
    // Two shipments on different days and one return; the later-dated shipment is the one print
    // picks when no bill is given.
    bill(QStringLiteral("No.20240315-00001"), 1, QDate(2024, 3, 15), 1234500);
    bill(QStringLiteral("No.20240316-00001"), 1, QDate(2024, 3, 16), 99000);
    bill(QStringLiteral("TH.20240316-00001"), 2, QDate(2024, 3, 16), 330000);
    // One receipt of 500000, which is 50.00, paid against the first shipment.
    db->run(QStringLiteral("INSERT INTO SXSK (BillCode, dDate, TheUnit, GetedMoney) "
                           "VALUES ('SK.20240320-00001', :d, '华南五金建材有限公司', 500000)"),
            {{QStringLiteral("d"), db->dialect().dateValue(QDate(2024, 3, 20))}});
    db->run(QStringLiteral("INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) "
                           "VALUES ('SK.20240320-00001', 1, 'No.20240315-00001', '销售出货单', 500000)"));
}

}

class TstReportCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void printsBillsToPdf();
    void printsPagesAsImages();
    void deliveryNotesShowHowAmountsFollow_data();
    void deliveryNotesShowHowAmountsFollow();
    void refusals_data();
    void refusals();
};

void TstReportCli::initTestCase()
{
    // Every test reads its PDFs through pdftotext, so the whole case fails at once without it.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing: scripts/deps.sh installs poppler-utils");
}

void TstReportCli::printsBillsToPdf()
{
    TestHome home;
    prepareHome(home);
    const QString pdf = home.file(QStringLiteral("单据.pdf"));

    // Without --bill: the newest shipment, through the first delivery note of ZlReport.
    Result r = cli(home, {QStringLiteral("print"), QStringLiteral("btSXCH"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Output is three lines: the chosen bill, the page count and the path written.
    QCOMPARE(r.out, QStringLiteral("bill: No.20240316-00001\npages: 1\nwritten: %1\n").arg(pdf));
    // The A4 half-sheet template file must be present in the home's Reports folder after this
    // print.
    QVERIFY(QFileInfo::exists(home.file(QStringLiteral("Reports/送货单A4半张.report"))));
    QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("No.20240316-00001")), qPrintable(text));
    // The 9.9 total of the newest shipment must appear written out in words.
    QVERIFY(text.contains(MoneyInWords(*Money::parse(QStringLiteral("9.9")))));

    // The kind name matches in any case, and --bill and --template select a given bill and
    // template; the three-part form prints its copy label and the 123.45 total.
    r = cli(home, {QStringLiteral("print"), QStringLiteral("btsxch"), QStringLiteral("--bill"), QStringLiteral("No.20240315-00001"),
                   QStringLiteral("--template"), QStringLiteral("送货单241三联"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("No.20240315-00001")));
    QVERIFY(text.contains(QStringLiteral("白联：存根")));
    QVERIFY(text.contains(QStringLiteral("123.45")));

    // A numeric kind is accepted too; here 11 prints the return bill.
    r = cli(home, {QStringLiteral("print"), QStringLiteral("11"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("TH.20240316-00001")));

    // The receipt kind prints the SXSK bill, with its 50.00 written in words.
    r = cli(home, {QStringLiteral("print"), QStringLiteral("btSXSK"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("SK.20240320-00001")));
    QVERIFY(text.contains(MoneyInWords(Money::fromInt(50))));
}

void TstReportCli::printsPagesAsImages()
{
    TestHome home;
    prepareHome(home);
    auto db = Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
    for (int sh = 2; sh <= 25; ++sh)
        db->run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName) VALUES ('No.20240316-00001', :sh, 'SP001', 'x')"),
                {{QStringLiteral("sh"), sh}});
    // Closes this connection before the CLI process opens the same file.
    db.reset();
    const QString png = home.file(QStringLiteral("页.png"));
    const Result r = cli(home, {QStringLiteral("print"), QStringLiteral("btSXCH"), QStringLiteral("--png"), png,
                                QStringLiteral("--dpi"), QStringLiteral("50")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("pages: 3\n")), qPrintable(r.out));
    // The first page keeps the given name and later pages get -2 and -3 before the extension; 413
    // × 292 pixels is 210 × 148.5 mm at 50 dpi, as 210 / 25.4 × 50 ≈ 413 and 148.5 / 25.4 × 50 ≈
    // 292.
    for (const QString &f : {png, home.file(QStringLiteral("页-2.png")), home.file(QStringLiteral("页-3.png"))}) {
        QVERIFY2(r.out.contains(QStringLiteral("written: ") + f), qPrintable(r.out));
        // A4 half sheet at 50 dpi.
        QCOMPARE(QImage(f).size(), QSize(413, 292));
    }
}

void TstReportCli::deliveryNotesShowHowAmountsFollow_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("words");
    // 127.00 is the total of the bill the test function inserts.
    const Money total = Money::fromInt(127);
    // Plain paper writes the amount as bookkeepers do; the boxed stationery every position.
    QTest::newRow("A4 half sheet") << QStringLiteral("送货单A4半张") << MoneyInWords(total);
    QTest::newRow("241 mm three-part") << QStringLiteral("送货单241三联") << SmallToBig(total);
    QTest::newRow("shipment bill") << QStringLiteral("销售出货") << MoneyInWords(total);
}

void TstReportCli::deliveryNotesShowHowAmountsFollow()
{
    QFETCH(QString, templateName);
    QFETCH(QString, words);
    TestHome home;
    // Starts without the sample bills, so only the bill below exists.
    prepareHome(home, false);
    {
        // Quantities show as whole numbers in a new home ("0."), yet 2.5 was delivered.
        auto db = Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
        // BillQty 105000 is 10.5 in ten-thousandths (2.5 + 7 + 1), and 1270000 is 127.00.
        db->run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, TheUnit, BillQty, BillMoney, YsMoney) "
                               "VALUES ('No.20240315-00007', 1, :d, '华南五金建材有限公司', 105000, 1270000, 1270000)"),
                {{QStringLiteral("d"), db->dialect().dateValue(QDate(2024, 3, 15))}});
        // jk is stored as a plain fraction, while the other numbers are in ten-thousandths, so
        // 25000 is 2.5 and 268000 is 26.80.
        struct Line
        {
            int sh;
            qint64 qty, price;
            double jk;
            qint64 jkPrice, amount;
        };
        // 2.5 × 26.80 = 67.00; 7 × 9.70 at 0.88 = 7 × 8.54 = 59.78; 1 × 0.22: 127.00 in all.
        for (const Line &l : {Line{1, 25000, 268000, 1.0, 268000, 670000}, Line{2, 70000, 97000, 0.88, 85400, 597800},
                              Line{3, 10000, 2200, 1.0, 2200, 2200}})
            db->run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpDW, SpQty, SpPrice, JK, JKPrice, SpMoney) "
                                   "VALUES ('No.20240315-00007', :sh, :code, '不锈钢合页', '个', :q, :p, :jk, :jp, :m)"),
                    {{QStringLiteral("sh"), l.sh}, {QStringLiteral("code"), QStringLiteral("SP%1").arg(l.sh)},
                     {QStringLiteral("q"), l.qty}, {QStringLiteral("p"), l.price}, {QStringLiteral("jk"), l.jk},
                     {QStringLiteral("jp"), l.jkPrice}, {QStringLiteral("m"), l.amount}});
    }
    const QString pdf = home.file(QStringLiteral("送货单.pdf"));
    const Result r = cli(home, {QStringLiteral("print"), QStringLiteral("btSXCH"), QStringLiteral("--bill"),
                                QStringLiteral("No.20240315-00007"), QStringLiteral("--template"), templateName,
                                QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString text = pdfText(pdf);
    // Unit, quantity, unit price, discount, discounted price and amount side by side:
    // quantity × discounted price = amount can be checked on the paper.
    QVERIFY2(text.contains(QStringLiteral("个2.526.80126.8067.00")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("个79.700.888.5459.78")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("个10.2210.220.22")), qPrintable(text));
    // The page subtotal row shows the total quantity 10.5 and the total amount 127.00.
    QVERIFY2(text.contains(QStringLiteral("本页小计10.5127.00")), qPrintable(text));
    // words is the written form of 127.00 that the data row pairs with this template.
    QVERIFY2(text.contains(words), qPrintable(text));
}

void TstReportCli::refusals_data()
{
    QTest::addColumn<bool>("withBills");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString out = QStringLiteral("OUT");   // a file in the test's home
    // Usage errors exit with 2 and an English message; failures found while printing exit with 1
    // and the message shown to users.
    QTest::newRow("no kind") << true << QStringList{QStringLiteral("--pdf"), out} << 2 << "the print kind is missing";
    QTest::newRow("unknown kind") << true << QStringList{QStringLiteral("btXYZ"), QStringLiteral("--pdf"), out} << 2
                                  << "unknown print kind: btXYZ";
    QTest::newRow("no output") << true << QStringList{QStringLiteral("btSXCH")} << 2 << "give one of --pdf FILE, --png FILE and --printer NAME";
    QTest::newRow("two outputs") << true
                                 << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--pdf"), out, QStringLiteral("--png"),
                                                QStringLiteral("x.png")}
                                 << 2 << "give one of --pdf FILE, --png FILE and --printer NAME";
    QTest::newRow("unknown option") << true << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--frob"), QStringLiteral("2")}
                                    << 2 << "unknown option: --frob";
    QTest::newRow("copies without a printer") << true
                                              << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--pdf"), out,
                                                             QStringLiteral("--copies"), QStringLiteral("2")}
                                              << 2 << "--copies goes with --printer";
    // --copies must lie from 1 to 99, so 100 is refused.
    QTest::newRow("copies out of range") << true
                                         << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--printer"), QStringLiteral("P"),
                                                        QStringLiteral("--copies"), QStringLiteral("100")}
                                         << 2 << "--copies wants a number from 1 to 99";
    QTest::newRow("unprinted without a day") << true
                                             << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--unprinted"),
                                                            QStringLiteral("--printer"), QStringLiteral("P")}
                                             << 2 << "--unprinted needs --date DAY";
    QTest::newRow("unprinted to a file") << true
                                         << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--unprinted"), QStringLiteral("--date"),
                                                        QStringLiteral("2026-12-01"), QStringLiteral("--pdf"), out}
                                         << 2 << "--unprinted prints on paper";
    QTest::newRow("bill and unprinted") << true
                                        << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--bill"), QStringLiteral("No.1"),
                                                       QStringLiteral("--unprinted"), QStringLiteral("--date"),
                                                       QStringLiteral("2026-12-01"), QStringLiteral("--printer"), QStringLiteral("P")}
                                        << 2 << "give --bill CODE or --unprinted, not both";
    QTest::newRow("no such printer") << true
                                     << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--printer"), QStringLiteral("没有这台打印机")}
                                     << 1 << "打印机“没有这台打印机”不存在。";
    // --dpi must lie from 10 to 1200, so 9000 is refused.
    QTest::newRow("bad dpi") << true
                             << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--png"), QStringLiteral("x.png"),
                                            QStringLiteral("--dpi"), QStringLiteral("9000")}
                             << 2 << "--dpi wants a number from 10 to 1200";
    // btKhSum is refused with status 1 because the command prints only bill kinds.
    QTest::newRow("report kind") << true << QStringList{QStringLiteral("btKhSum"), QStringLiteral("--pdf"), out} << 1
                                 << "命令行只打印单据";
    QTest::newRow("no such bill") << true
                                  << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--bill"), QStringLiteral("No.1"),
                                                 QStringLiteral("--pdf"), out}
                                  << 1 << ReportMessages::BillNotFound;
    QTest::newRow("no such template") << true
                                      << QStringList{QStringLiteral("btSXCH"), QStringLiteral("--template"), QStringLiteral("没有"),
                                                     QStringLiteral("--pdf"), out}
                                      << 1 << ReportMessages::MissingFile;
    // Without the sample bills there is no return that could be picked as the newest.
    QTest::newRow("no bills yet") << false << QStringList{QStringLiteral("btSXTH"), QStringLiteral("--pdf"), out} << 1
                                  << "账套中还没有销售退货单。";
}

void TstReportCli::refusals()
{
    QFETCH(bool, withBills);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    TestHome home;
    prepareHome(home, withBills);
    const QString out = home.file(QStringLiteral("out.pdf"));
    // Each OUT argument is replaced by out.pdf in this home, so the final check can show that
    // nothing was written there.
    args.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), out);
    const Result r = cli(home, QStringList{QStringLiteral("print")} + args);
    QCOMPARE(r.code, code);
    // err need only contain the message; out must stay empty, and no file may appear.
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_GUILESS_MAIN(TstReportCli)
#include "tst_reportcli.moc"

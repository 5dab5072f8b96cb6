/*
 * Qt Test cases for the report engine. They build small templates and sample data in code, or load
 * the default templates, then run ReportEngine::check and ReportEngine::layout and compare the
 * texts and rectangles of the laid-out pages. The helpers at the top make text objects, bands, a
 * 100 x 100 mm fixture, and data whose row amounts all differ, so any sum shows a row that was
 * dropped or counted twice. Later cases pass the laid-out document to ReportPainter and inspect
 * the PNG images and PDF files it writes. The PDFs are read back with the poppler tools pdftotext,
 * pdffonts and pdfinfo. main selects the offscreen platform when none is set, so fonts work
 * without a display.
 */
#include "app/appcontext.h"
#include "app/error.h"
#include "app/helpers.h"
#include "reports/printdata.h"
#include "reports/reportengine.h"
#include "reports/reportpainter.h"
#include "reports/reporttemplates.h"
#include "reports/templateformat.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Parses a literal amount; the text must parse, since the result of Money::parse is dereferenced
// without a check.
Money money(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Builds a text object at (x, y) with size w x h; value is the template text, with its bracketed
// expressions still unevaluated.
ReportObject textObject(double x, double y, double w, double h, const QString &value)
{
    ReportObject o;
    o.type = ReportObjectType::Text;
    o.rect = QRectF(x, y, w, h);
    o.value = value;
    return o;
}

// Builds a band of the given type and height that holds the given objects.
ReportBand bandOf(ReportBandType type, double height, QList<ReportObject> objects)
{
    ReportBand b;
    b.type = type;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

/**
 * A 100 x 100 mm page without margins: header 5, title 10, master 5, headings 5,
 * detail rows of 5 (SumRow of them a page), page total 5, total 5, summary 5,
 * footer 5. Ten rows, the page total and the closing bands just fit.
 */
ReportTemplate fixture()
{
    ReportTemplate t;
    t.name = QStringLiteral("fixture");
    t.paperSize = QSizeF(100, 100);
    // The three detail cells sit at x 0, 10 and 60; the layout tests tell line numbers from names
    // by these left edges.
    ReportBand detail = bandOf(ReportBandType::Detail, 5,
                               {textObject(0, 0, 10, 5, QStringLiteral("[Line]")),
                                textObject(10, 0, 50, 5, QStringLiteral("[从表.SpName]")),
                                textObject(60, 0, 40, 5, QStringLiteral("[从表.SpMoney]"))});
    // Naming the SumRow variable as the detail rows gives each page exactly that many row slots;
    // data() sets SumRow to 10, so the page adds up to 5 + 10 + 5 + 5 + 50 + 5 + 5 + 5 + 5 = 95
    // mm.
    detail.rows = QStringLiteral("SumRow");
    // PageTotal sums SpMoney by field name and Total sums it by its caption, so both lookups are
    // exercised; Summary spells the grand total out with SmallToBig.
    t.bands = {
        bandOf(ReportBandType::PageHeader, 5, {textObject(0, 0, 100, 5, QStringLiteral("页眉"))}),
        bandOf(ReportBandType::Title, 10, {textObject(0, 0, 100, 10, QStringLiteral("[CompanyName]"))}),
        bandOf(ReportBandType::Master, 5, {textObject(0, 0, 100, 5, QStringLiteral("单号[主表.BillCode]"))}),
        bandOf(ReportBandType::ColumnHeader, 5, {textObject(0, 0, 100, 5, QStringLiteral("名称"))}),
        detail,
        bandOf(ReportBandType::PageTotal, 5, {textObject(0, 0, 100, 5, QStringLiteral("小计[SUM(从表.SpMoney)]"))}),
        bandOf(ReportBandType::Total, 5, {textObject(0, 0, 100, 5, QStringLiteral("合计[SUM(从表.金额)]"))}),
        bandOf(ReportBandType::Summary, 5, {textObject(0, 0, 100, 5, QStringLiteral("[SmallToBig(SUM(从表.SpMoney))]"))}),
        bandOf(ReportBandType::PageFooter, 5, {textObject(0, 0, 100, 5, QStringLiteral("[Page]/[Pages]"))}),
    };
    return t;
}

/** `lines` detail rows; row i costs i + 1 yuan and 0.01 more, so every row shows in the sums. */
ReportData data(int lines)
{
    ReportData d;
    // Each field has a name, its captions and a number format; expressions may name a field by
    // either, and the format picks the pattern that applies. Empty has a format but no value in
    // master, so it reads as null.
    d.masterFields = {{QStringLiteral("BillCode"), {QStringLiteral("单据编号")}, ReportFieldFormat::None},
                      {QStringLiteral("TheUnit"), {QStringLiteral("客户名称")}, ReportFieldFormat::None},
                      {QStringLiteral("BillMoney"), {QStringLiteral("合计金额")}, ReportFieldFormat::Money},
                      {QStringLiteral("BillQty"), {}, ReportFieldFormat::Quantity},
                      {QStringLiteral("SpPrice"), {}, ReportFieldFormat::Price},
                      {QStringLiteral("YhMoney"), {}, ReportFieldFormat::Money},
                      {QStringLiteral("NoGet"), {QStringLiteral("应收/退余额")}, ReportFieldFormat::Money},
                      {QStringLiteral("dDate"), {}, ReportFieldFormat::None},
                      {QStringLiteral("InputDate"), {}, ReportFieldFormat::None},
                      {QStringLiteral("IsSH"), {}, ReportFieldFormat::None},
                      {QStringLiteral("JK"), {}, ReportFieldFormat::None},
                      {QStringLiteral("Empty"), {}, ReportFieldFormat::Money}};
    d.master = {{QStringLiteral("BillCode"), QStringLiteral("No.20240315-00001")},
                {QStringLiteral("TheUnit"), QStringLiteral("华南五金")},
                {QStringLiteral("BillMoney"), QVariant::fromValue(money("1234.5"))},
                {QStringLiteral("BillQty"), QVariant::fromValue(money("3"))},
                {QStringLiteral("SpPrice"), QVariant::fromValue(money("9.49"))},
                {QStringLiteral("YhMoney"), QVariant::fromValue(money("0.5"))},
                {QStringLiteral("NoGet"), QVariant::fromValue(money("-80"))},
                {QStringLiteral("dDate"), QDate(2024, 3, 5)},
                {QStringLiteral("InputDate"), QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))},
                {QStringLiteral("IsSH"), true},
                {QStringLiteral("JK"), 0.95}};
    d.detailFields = {{QStringLiteral("SpName"), {QStringLiteral("商品名称")}, ReportFieldFormat::None},
                      {QStringLiteral("SpMoney"), {QStringLiteral("金额")}, ReportFieldFormat::Money}};
    // Row i holds SpMoney of (i + 1) * 10000 + 100 units. For three rows that is 1.01 + 2.01 +
    // 3.01 = 6.03, the sum the expression tests expect.
    for (int i = 0; i < lines; ++i)
        d.detail << QVariantMap{{QStringLiteral("SpName"), QStringLiteral("货品%1").arg(i + 1)},
                                {QStringLiteral("SpMoney"), QVariant::fromValue(Money::fromUnits((i + 1) * 10000 + 100))}};
    // SumRow is the per-page row count read by the fixture detail band; CompanyName feeds the
    // fixture title.
    d.variables = {{QStringLiteral("SumRow"), 10}, {QStringLiteral("CompanyName"), QStringLiteral("好运来五金")}};
    return d;
}

/** Sum of rows [begin, end) of data(): as the engine must add them. */
QString sumOf(int begin, int end)
{
    // Adds the same unit values as data() with Money, so expected totals carry no floating-point
    // error; sumOf(0, 10) is 55 + 10 * 0.01 = 55.10.
    Money m;
    for (int i = begin; i < end; ++i)
        m += Money::fromUnits((i + 1) * 10000 + 100);
    return m.toString(2);
}

/** A template whose summary band holds one text: what `value` prints. */
QString printed(const QString &value, const ReportData &d = data(3))
{
    // A 200 x 100 mm sheet with a single 10 mm summary band, so any one-line value lands on the
    // first page.
    ReportTemplate t;
    t.paperSize = QSizeF(200, 100);
    t.bands = {bandOf(ReportBandType::Summary, 10, {textObject(0, 0, 200, 10, value)})};
    // The print date is fixed at 2024-03-20 so PrintDate has a known text; the second option stays
    // empty, since no image files are needed here.
    const ReportDocument doc = ReportEngine::layout(t, d, {QDate(2024, 3, 20), {}});
    // value(0) yields an empty string when the summary prints nothing.
    return doc.pages.first().texts(ReportBandType::Summary).value(0);
}

QString layoutError(const ReportTemplate &t, const ReportData &d)
{
    // Returns the message of a SalesError thrown by layout, or an empty string when layout
    // succeeds; other exceptions pass through.
    try {
        ReportEngine::layout(t, d);
    } catch (const SalesError &e) {
        return e.message();
    }
    return {};
}

QString findTool(const char *name)
{
    // QStandardPaths::findExecutable searches PATH and returns an empty string when the tool is
    // not found.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

/** Text without blanks: how far apart pdftotext puts words is its own guess. */
QString squeeze(QString text)
{
    // Matches runs of whitespace and of U+3000, the ideographic space used in CJK text.
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
    return text.remove(blanks);
}

/** The text of one page (1-based) of a PDF, or of all pages for 0. */
QString pdfText(const QString &path, int page = 0)
{
    QStringList args;
    // -f and -l set the first and last page to the same number; without them pdftotext extracts
    // every page.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    QProcess p;
    // The trailing "-" makes pdftotext write to standard output instead of to a file.
    p.start(findTool("pdftotext"), args << path << QStringLiteral("-"));
    // Waits up to 30 seconds; the output is then squeezed, so comparisons ignore spacing.
    p.waitForFinished(30000);
    return squeeze(QString::fromUtf8(p.readAllStandardOutput()));
}

// Sets *kind to the bill type whose template name equals name and returns name unchanged; names
// that match no kind get btSXCH.
QString kindOfTemplate(const QString &name, TBillType *kind)
{
    for (TBillType k : PrintKinds::all())
        if (PrintKinds::templateName(k) == name) {
            *kind = k;
            return name;
        }
    *kind = btSXCH;   // the delivery notes
    return name;
}

}

// Each private slot is a test case run by QTest; a slot ending in _data supplies the rows for the
// slot of the same name.
class TstReportEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void expressions_data();
    void expressions();
    void numberPatterns();
    void evaluationErrors_data();
    void evaluationErrors();
    void unknownNames_data();
    void unknownNames();
    void padsAndBreaksBySumRow_data();
    void padsAndBreaksBySumRow();
    void breaksByHeight();
    void totalsMoveToAPageOfTheirOwn();
    void repeatedTitleAndOffset();
    void stretchedRowsGrowWithTheirText();
    void everyDefaultTemplateRendersItsKind();
    void tableCellsLineUpWithTheColumns();
    void cellTextsKeepClearOfTheirBorders();
    void deliveryNoteAsPdf();
    void pagesAsImages();
    void imagesFromFileAndTemplate();
    void pdfSheetSizes_data();
    void pdfSheetSizes();

private:
    // Path of pdftotext, found in initTestCase.
    QString m_pdftotext;
};

void TstReportEngine::initTestCase()
{
    // Fails the whole run up front when pdftotext is not on PATH.
    m_pdftotext = findTool("pdftotext");
    QVERIFY2(!m_pdftotext.isEmpty(), "pdftotext is missing: scripts/deps.sh installs poppler-utils");
}

void TstReportEngine::expressions_data()
{
    // value is the template text placed in the summary band; text is what the engine must print
    // for it against data(3), with the price pattern set to 0.000.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("literal only") << "送货单" << "送货单";
    QTest::newRow("field by name") << "单号：[主表.BillCode]" << "单号：No.20240315-00001";
    QTest::newRow("field in any case") << "[主表.billcode]" << "No.20240315-00001";
    QTest::newRow("field by caption") << "[主表.客户名称]" << "华南五金";
    // Quotes let a caption that contains a slash serve as a field name.
    QTest::newRow("quoted caption") << "[主表.\"应收/退余额\"]" << "-80.00";
    QTest::newRow("money pattern") << "[主表.BillMoney]" << "1234.50";
    QTest::newRow("unformatted double") << "[主表.JK]" << "0.95";
    QTest::newRow("date") << "[主表.dDate]" << "2024-03-05";
    QTest::newRow("time stamp") << "[主表.InputDate]" << "2024-03-05 08:09:10";
    QTest::newRow("truth") << "[主表.IsSH]" << "是";
    // The angle brackets are literal, so an empty middle shows that the null Money field prints
    // nothing.
    QTest::newRow("null field") << "<[主表.Empty]>" << "<>";
    QTest::newRow("capital amount") << "[SmallToBig(主表.BillMoney)]" << "壹仟贰佰叁拾肆元伍角零分";
    // The expected text is built by SmallToBig itself from 6.03, the sum of the three rows.
    QTest::newRow("capital of a sum") << "[SmallToBig(SUM(从表.金额))]" << SmallToBig(money("6.03"));
    QTest::newRow("sum of all rows") << "[SUM(从表.SpMoney)]" << "6.03";
    QTest::newRow("sum of an expression") << "[SUM(从表.SpMoney * 2)]" << "12.06";
    QTest::newRow("exact decimals") << "[0.1 + 0.2]" << "0.3";
    // 1234.50 - 0.50 = 1234.00 keeps the money pattern, while the product in the next row, 3 *
    // 9.49 = 28.47, prints with no pattern.
    QTest::newRow("difference keeps the pattern") << "[主表.BillMoney - 主表.YhMoney]" << "1234.00";
    QTest::newRow("product is plain") << "[主表.BillQty * 主表.SpPrice]" << "28.47";
    // Division yields four decimals, rounded: 10 / 3 gives 3.3333 and 2 / -3 gives -0.6667.
    QTest::newRow("division to four places") << "[10 / 3]" << "3.3333";
    QTest::newRow("division rounds") << "[2 / -3]" << "-0.6667";
    QTest::newRow("precedence") << "[2 + 3 * (4 - 1)]" << "11";
    QTest::newRow("negation") << "[-主表.BillMoney]" << "-1234.50";
    QTest::newRow("round") << "[Round(10 / 3, 2)]" << "3.33";
    // Halves round away from zero: -2.345 to two places is -2.35.
    QTest::newRow("round half away") << "[Round(-2.345, 2)]" << "-2.35";
    QTest::newRow("format money") << "[FormatMoney(2.5)]" << "2.50";
    QTest::newRow("format price") << "[FormatPrice(主表.BillQty)]" << "3.000";
    QTest::newRow("format pattern") << "[Format(2.5, '0.0000')]" << "2.5000";
    // A pattern sets the minimum decimals, so 2.555 under '0.0' keeps all three; only Round
    // removes digits, and 2.555 rounded to one place is 2.6, shown as 2.60.
    QTest::newRow("format keeps decimals") << "[Format(2.555, '0.0')]" << "2.555";
    QTest::newRow("format quantity keeps decimals") << "[FormatQty(2.555)]" << "2.555";
    QTest::newRow("round drops decimals") << "[FormatQty(Round(2.555, 1))]" << "2.60";
    QTest::newRow("money in words") << "[MoneyInWords(主表.BillMoney)]" << "壹仟贰佰叁拾肆元伍角整";
    QTest::newRow("money in words of a sum") << "[moneyinwords(SUM(从表.金额))]" << "陆元零叁分";
    QTest::newRow("format date") << "[FormatDate(主表.dDate, 'yyyy年M月d日')]" << "2024年3月5日";
    QTest::newRow("format date text") << "[FormatDate('2024-12-01', 'MM/dd')]" << "12/01";
    QTest::newRow("condition") << "[IIF(主表.IsSH, '已审核', '未审核')]" << "已审核";
    QTest::newRow("comparison") << "[IIF(主表.NoGet < 0, '应退', '应收')]" << "应退";
    QTest::newRow("text comparison") << "[IIF(主表.TheUnit = '华南五金', 1, 2)]" << "1";
    // RecordCount is 3 for data(3); & joins texts and numbers alike.
    QTest::newRow("concatenation") << "[主表.TheUnit & '（' & RecordCount & '行）']" << "华南五金（3行）";
    QTest::newRow("plus joins text") << "['No.' + 5]" << "No.5";
    QTest::newRow("arithmetic on empty") << "<[主表.Empty * 2]>" << "<>";
    QTest::newRow("variables") << "[CompanyName][SumRow]" << "好运来五金10";
    // Page and Pages are both 1 because the output has one page; PrintDate comes from the date
    // passed in printed().
    QTest::newRow("engine variables") << "[RecordCount] [Page]/[Pages] [PrintDate]" << "3 1/1 2024-03-20";
    QTest::newRow("function names in any case") << "[smalltobig(1)][sum(从表.SpMoney)]" << "壹元零角零分6.03";
    // A doubled opening bracket prints one literal bracket; the expression [1] that follows prints
    // 1, and the lone closing bracket stays as text.
    QTest::newRow("escaped bracket") << "[[注] [1]]" << "[注] 1]";
    // Inside single quotes, a doubled quote stands for one quote.
    QTest::newRow("quotes in strings") << "['it''s']" << "it's";
}

void TstReportEngine::expressions()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    ReportData d = data(3);
    // FormatPrice of 3 must give 3.000, so the price pattern is set for every row of the table.
    d.patterns.price = QStringLiteral("0.000");
    QCOMPARE(printed(value, d), text);
}

void TstReportEngine::numberPatterns()
{
    ReportData d = data(3);
    // The outputs fix the order of the three patterns: price '0.0', quantity '0.', money '0.000'.
    // So 1234.5 prints as 1234.500 and the quantity 3 with no decimals.
    d.patterns = {QStringLiteral("0.0"), QStringLiteral("0."), QStringLiteral("0.000")};
    // A pattern sets the decimals shown at least: 9.49 keeps both under "0.0".
    QCOMPARE(printed(QStringLiteral("[主表.BillMoney]|[主表.SpPrice]|[主表.BillQty]"), d), QStringLiteral("1234.500|9.49|3"));
    // With 2.5, the quantity pattern '0.' still shows the one decimal the value has.
    d.master.insert(QStringLiteral("BillQty"), QVariant::fromValue(money("2.5")));
    QCOMPARE(printed(QStringLiteral("[主表.BillQty]|[FormatQty(主表.BillQty)]"), d), QStringLiteral("2.5|2.5"));
    // The money pattern '0.000' applies to sums too: 6.03 prints as 6.030.
    QCOMPARE(printed(QStringLiteral("[SUM(从表.SpMoney)]"), d), QStringLiteral("6.030"));
    // Amounts stay exact however many rows add up: 0.01 a thousand times.
    d.detail.clear();
    for (int i = 0; i < 1000; ++i)
        d.detail << QVariantMap{{QStringLiteral("SpMoney"), QVariant::fromValue(money("0.0001"))}};
    d.patterns.money = QStringLiteral("0.0000");
    // 1000 rows of 0.0001 add up to exactly 0.1, printed with the four decimals of the new money
    // pattern.
    QCOMPARE(printed(QStringLiteral("[SUM(从表.SpMoney)]"), d), QStringLiteral("0.1000"));
}

void TstReportEngine::evaluationErrors_data()
{
    // value is the failing text; message is a fragment the error must contain after the fixed
    // prefix.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("division by zero") << "[主表.BillMoney / 0]" << "除数为零";
    QTest::newRow("words in a sum") << "[SUM(从表.SpName)]" << "SUM 需要数字，得到文本“货品1”";
    QTest::newRow("text times number") << "[主表.TheUnit * 2]" << "运算需要数字";
    QTest::newRow("capital of text") << "[SmallToBig(主表.TheUnit)]" << "SmallToBig 需要数字";
    QTest::newRow("words of text") << "[MoneyInWords(主表.TheUnit)]" << "MoneyInWords 需要数字";
    QTest::newRow("date of a number") << "[FormatDate(主表.BillMoney, 'yyyy')]" << "FormatDate 需要日期";
    QTest::newRow("overflow") << "[922337203685477 * 922337203685477]" << "数值超出范围";
}

void TstReportEngine::evaluationErrors()
{
    QFETCH(QString, value);
    QFETCH(QString, message);
    // The template name and sourceLine 12 must both appear in the prefix of the error.
    ReportTemplate t;
    t.name = QStringLiteral("出错");
    t.paperSize = QSizeF(200, 100);
    ReportObject o = textObject(0, 0, 200, 10, value);
    o.sourceLine = 12;
    t.bands = {bandOf(ReportBandType::Summary, 10, {o})};
    // The SUM message quotes the first detail name that data(3) gives.
    const QString error = layoutError(t, data(3));
    // The message starts with the report name, the source line and the expression text, then gives
    // the cause.
    QVERIFY2(error.startsWith(QStringLiteral("报表“出错”第 12 行：表达式“%1”出错：").arg(value)), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TstReportEngine::unknownNames_data()
{
    // band is a ReportBandType stored as an int; problem is the text check must report after the
    // line prefix.
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    const int summary = int(ReportBandType::Summary);
    const int detail = int(ReportBandType::Detail);
    QTest::newRow("master field") << summary << "[主表.Nope]" << "主表中没有字段“Nope”";
    QTest::newRow("caption of the other set") << summary << "[主表.金额]" << "主表中没有字段“金额”";
    QTest::newRow("detail field") << detail << "[从表.BillCode]" << "从表中没有字段“BillCode”";
    QTest::newRow("caption is exact") << detail << "[从表.商品名]" << "从表中没有字段“商品名”";
    QTest::newRow("variable") << summary << "[CompanyTel]" << "未知的变量“CompanyTel”";
    // Detail fields are allowed only in the detail band or inside SUM; Line is refused even inside
    // SUM in the detail band.
    QTest::newRow("detail outside its band") << summary << "[从表.SpName]" << "从表字段“SpName”只能用在明细带区或 SUM() 中";
    QTest::newRow("line outside its band") << summary << "[Line]" << "变量 Line 只能用在明细带区";
    QTest::newRow("line inside a sum") << detail << "[SUM(Line)]" << "变量 Line 只能用在明细带区";
}

void TstReportEngine::unknownNames()
{
    QFETCH(int, band);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    ReportTemplate t;
    t.name = QStringLiteral("名字");
    t.paperSize = QSizeF(200, 100);
    ReportObject o = textObject(0, 0, 200, 10, value);
    o.sourceLine = 7;
    t.bands = {bandOf(ReportBandType(band), 10, {o})};
    // check returns one entry per problem, prefixed with its source line; exactly one is expected
    // here.
    const QStringList problems = ReportEngine::check(t, data(3));
    QCOMPARE(problems, QStringList{QStringLiteral("第 7 行：") + problem});
    // Nothing is laid out: the whole report is refused with the same text.
    const QString error = layoutError(t, data(3));
    // layout throws instead, with the report name in front of the same problem text.
    QCOMPARE(error, QStringLiteral("报表“名字”不能输出：第 7 行：") + problem);

    // A picture that is not there is found before anything is drawn.
    ReportObject image;
    image.type = ReportObjectType::Image;
    image.rect = QRectF(0, 0, 10, 10);
    image.imageFile = QStringLiteral("没有.png");
    image.sourceLine = 9;
    t.bands = {bandOf(ReportBandType::Summary, 10, {image})};
    QTemporaryDir dir;
    // The second option is the directory that image files are resolved against; the missing file
    // is reported with its full path.
    const QStringList missing = ReportEngine::check(t, data(3), {QDate::currentDate(), dir.path()});
    QCOMPARE(missing, QStringList{QStringLiteral("第 9 行：图片文件“%1/没有.png”不存在").arg(dir.path())});
}

void TstReportEngine::padsAndBreaksBySumRow_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    // lines is the number of data rows and pages the expected page count at ten slots a page: 43
    // rows need five pages, while 40 fill four, with the closing bands fitting under the tenth
    // row.
    QTest::newRow("no lines") << 0 << 1;
    QTest::newRow("three lines") << 3 << 1;
    QTest::newRow("a full page") << 10 << 1;
    QTest::newRow("one line over") << 11 << 2;
    QTest::newRow("forty lines") << 40 << 4;
    QTest::newRow("forty-three lines") << 43 << 5;
}

void TstReportEngine::padsAndBreaksBySumRow()
{
    QFETCH(int, lines);
    QFETCH(int, pages);
    const ReportDocument doc = ReportEngine::layout(fixture(), data(lines));
    QCOMPARE(doc.pages.size(), pages);
    QCOMPARE(doc.pageSize, QSizeF(100, 100));
    int nextRow = 0;
    for (int p = 0; p < pages; ++p) {
        const ReportPage &page = doc.pages[p];
        const bool last = p == pages - 1;
        // Every page holds SumRow line slots: the rows, then numbered empty ones.
        QCOMPARE(page.detailRows(), 10);
        QStringList numbers, names;
        for (const ReportItem &item : page.items) {
            if (item.band != ReportBandType::Detail)
                continue;
            // Line numbers sit at x 0 and names at x 10; the money cell at x 60 is ignored here.
            if (item.rect.left() == 0)
                numbers << item.text;
            else if (item.rect.left() == 10)
                names << item.text;
        }
        for (int slot = 0; slot < 10; ++slot) {
            // Line keeps counting through empty padding slots and across pages: the first slot of
            // page 2 is 11.
            QCOMPARE(numbers[slot], QString::number(p * 10 + slot + 1));
            const int row = p * 10 + slot;
            // Slots past the last data row print an empty name.
            QCOMPARE(names[slot], row < lines ? QStringLiteral("货品%1").arg(row + 1) : QString());
        }
        // pageEnd bounds this page's rows, so its page total covers rows [nextRow, pageEnd).
        const int pageEnd = std::min(lines, nextRow + 10);
        QCOMPARE(page.texts(ReportBandType::ColumnHeader), QStringList{QStringLiteral("名称")});
        QCOMPARE(page.texts(ReportBandType::PageTotal), QStringList{QStringLiteral("小计") + sumOf(nextRow, pageEnd)});
        // Total appears only on the last page, carrying the grand total of all rows.
        QCOMPARE(page.texts(ReportBandType::Total),
                 last ? QStringList{QStringLiteral("合计") + sumOf(0, lines)} : QStringList());
        QCOMPARE(page.texts(ReportBandType::Summary).size(), last ? 1 : 0);
        // The title prints only on the first page, because repeat is not set in the fixture.
        QCOMPARE(page.texts(ReportBandType::Title).size(), p == 0 ? 1 : 0);
        QCOMPARE(page.texts(ReportBandType::PageFooter), QStringList{QStringLiteral("%1/%2").arg(p + 1).arg(pages)});
        nextRow = pageEnd;
    }
    const QString words = doc.pages.last().texts(ReportBandType::Summary).value(0);
    // The summary spells out the same grand total; with zero lines sumOf gives 0.00.
    QCOMPARE(words, SmallToBig(*Money::parse(sumOf(0, lines))));
}

void TstReportEngine::breaksByHeight()
{
    ReportTemplate t = fixture();
    // Without the SumRow setting, pages break by height and no padding slots are added.
    t.band(ReportBandType::Detail)->rows.clear();
    const int lines = 100;
    const ReportDocument doc = ReportEngine::layout(t, data(lines));
    QVERIFY(doc.pages.size() > 5);
    QStringList names;
    Money pageTotals;
    for (const ReportPage &page : doc.pages) {
        // The footer takes the last 5 mm of the 100 mm page, so every other item must end by 95
        // mm; the extra 0.001 allows for rounding.
        for (const ReportItem &item : page.items) {
            // Nothing runs into the page footer.
            if (item.band != ReportBandType::PageFooter)
                QVERIFY2(item.rect.bottom() <= 95.001, qPrintable(item.text));
            if (item.band == ReportBandType::Detail && item.rect.left() == 10)
                names << item.text;
        }
        // mid(2) drops the two-character label before the amount; all page totals added together
        // must give the grand total.
        pageTotals += *Money::parse(page.texts(ReportBandType::PageTotal).value(0).mid(2));
        QCOMPARE(page.texts(ReportBandType::ColumnHeader).size(), 1);
    }
    // Every row once, in order, and no padding without SumRow.
    QCOMPARE(names.size(), lines);
    for (int i = 0; i < lines; ++i)
        QCOMPARE(names[i], QStringLiteral("货品%1").arg(i + 1));
    QCOMPARE(pageTotals.toString(2), sumOf(0, lines));
    // The first page has the title and master, later pages only the headings: two more rows fit.
    QCOMPARE(doc.pages[0].detailRows(), 13);
    QCOMPARE(doc.pages[1].detailRows(), 16);
}

void TstReportEngine::totalsMoveToAPageOfTheirOwn()
{
    ReportTemplate t = fixture();
    // A 30 mm summary makes the closing bands too tall for a page of ten rows, which would need 95
    // + 25 = 120 mm.
    t.band(ReportBandType::Summary)->height = 30;
    t.band(ReportBandType::Summary)->objects[0].rect.setHeight(30);
    // The changed template must still validate, so the page break is what gets tested.
    QVERIFY(TemplateFormat::validate(t).isEmpty());
    const ReportDocument doc = ReportEngine::layout(t, data(10));
    QCOMPARE(doc.pages.size(), 2);
    QCOMPARE(doc.pages[0].detailRows(), 10);
    QCOMPARE(doc.pages[0].texts(ReportBandType::PageTotal), QStringList{QStringLiteral("小计") + sumOf(0, 10)});
    QVERIFY(doc.pages[0].texts(ReportBandType::Total).isEmpty());
    const ReportPage &closing = doc.pages[1];
    // The closing page carries no rows, headings or page total, only the closing bands and the
    // footer.
    QCOMPARE(closing.detailRows(), 0);
    QVERIFY(closing.texts(ReportBandType::ColumnHeader).isEmpty());
    QVERIFY(closing.texts(ReportBandType::PageTotal).isEmpty());
    QCOMPARE(closing.texts(ReportBandType::Total), QStringList{QStringLiteral("合计") + sumOf(0, 10)});
    QCOMPARE(closing.texts(ReportBandType::PageFooter), QStringList{QStringLiteral("2/2")});

    // With fewer rows the padding gives way so that the totals stay on the page.
    const ReportDocument short3 = ReportEngine::layout(t, data(3));
    QCOMPARE(short3.pages.size(), 1);
    // With three rows the padding shrinks: 100 - 5 - 10 - 5 - 5 - 5 page total - 5 total - 30
    // summary - 5 footer leaves 30 mm, six slots.
    QCOMPARE(short3.pages[0].detailRows(), 6);
}

void TstReportEngine::repeatedTitleAndOffset()
{
    ReportTemplate t = fixture();
    // repeat makes the title and master print on every page, not just the first.
    t.band(ReportBandType::Title)->repeat = true;
    t.band(ReportBandType::Master)->repeat = true;
    const ReportDocument plain = ReportEngine::layout(t, data(25));
    QCOMPARE(plain.pages.size(), 3);
    for (const ReportPage &page : plain.pages) {
        QCOMPARE(page.texts(ReportBandType::Title), QStringList{QStringLiteral("好运来五金")});
        QCOMPARE(page.texts(ReportBandType::Master), QStringList{QStringLiteral("单号No.20240315-00001")});
    }

    // A left margin of 2 and a top margin of 3 are balanced by a larger 102 x 103 sheet, so the
    // area inside stays 100 x 100 and each page gets the same rows.
    t.margins = QMarginsF(2, 3, 0, 0);
    t.offset = QPointF(1.5, -2);
    t.paperSize = QSizeF(102, 103);
    const ReportDocument shifted = ReportEngine::layout(t, data(25));
    QCOMPARE(shifted.pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(shifted.pages[p].items.size(), plain.pages[p].items.size());
        // Every item moves by margin plus offset: x 2 + 1.5 = 3.5, y 3 - 2 = 1.
        for (int i = 0; i < plain.pages[p].items.size(); ++i)
            QCOMPARE(shifted.pages[p].items[i].rect, plain.pages[p].items[i].rect.translated(3.5, 1));
    }
}

void TstReportEngine::stretchedRowsGrowWithTheirText()
{
    ReportTemplate t = fixture();
    t.fontSize = 8;   // one line fits the 5 mm row
    ReportBand &detail = *t.band(ReportBandType::Detail);
    detail.rows.clear();
    // stretch lets a detail row grow to fit a wrapped cell; rows is cleared so no padding slots
    // are added.
    detail.stretch = true;
    detail.objects[1].wrap = true;
    ReportData d = data(3);
    // Only the second row gets a name long enough to wrap over several lines.
    d.detail[1].insert(QStringLiteral("SpName"), QStringLiteral("特别长的货品名称").repeated(6));
    const ReportDocument doc = ReportEngine::layout(t, d);
    QList<QRectF> names;
    for (const ReportItem &item : doc.pages[0].items)
        if (item.band == ReportBandType::Detail && item.rect.left() == 10)
            names << item.rect;
    QCOMPARE(names.size(), 3);
    QCOMPARE(names[0].height(), 5.0);
    // The short rows keep the band height of 5; the long one grows past two band heights.
    QVERIFY(names[1].height() > 10);
    // The next row starts where the grown one ends.
    QCOMPARE(names[2].top(), names[1].bottom());
    // Finds the grown row's name item by its rectangle.
    const ReportItem *grown = nullptr;
    for (const ReportItem &item : doc.pages[0].items)
        if (item.band == ReportBandType::Detail && item.rect == names[1])
            grown = &item;
    QVERIFY(grown->lines.size() > 1);
    // Wrapping splits the name without dropping characters, so the joined lines give it back
    // whole.
    QCOMPARE(grown->lines.join(QString()), d.detail[1].value(QStringLiteral("SpName")).toString());
    // The lines fit the grown rect after 0.5 mm of padding above and below; 1e-6 absorbs rounding.
    QVERIFY(grown->lines.size() * grown->lineHeight <= grown->rect.height() - 2 * 0.5 + 1e-6);
}

void TstReportEngine::everyDefaultTemplateRendersItsKind()
{
    // Every bill type must have a default template named after it; any other default name must
    // begin with the delivery-note name and is laid out with btSXCH sample data.
    const QStringList names = ReportTemplates::defaultNames();
    QStringList kinds;
    for (TBillType k : PrintKinds::all()) {
        QVERIFY2(names.contains(PrintKinds::templateName(k)), qPrintable(PrintKinds::templateName(k)));
        kinds << PrintKinds::templateName(k);
    }
    AppContext ctx;
    for (const QString &name : names) {
        TBillType kind;
        kindOfTemplate(name, &kind);
        if (!kinds.contains(name))
            QVERIFY2(name.startsWith(QStringLiteral("送货单")), qPrintable(name));
        const ReportTemplate t = TemplateFormat::read(ReportTemplates::defaultText(name), name);
        // 0, 3 and 25 rows cover an empty table, a short one and one that spans pages.
        for (int rows : {0, 3, 25}) {
            const ReportData d = PrintData::sample(kind, rows, ctx);
            const QStringList problems = ReportEngine::check(t, d);
            // check must find no problem in a default template before layout runs.
            QVERIFY2(problems.isEmpty(), qPrintable(name + u'：' + problems.join(u'\n')));
            const ReportDocument doc = ReportEngine::layout(t, d);
            QVERIFY(!doc.pages.isEmpty());
            const QString company = d.variables.value(QStringLiteral("CompanyName")).toString();
            QVERIFY2(doc.pages.first().texts(ReportBandType::Title).contains(company), qPrintable(name));
            QSet<int> printedRows;
            for (const ReportPage &page : doc.pages)
                for (const ReportItem &item : page.items) {
                    // No item may reach past the page edges, allowing 0.001 for rounding.
                    QVERIFY2(item.rect.right() <= doc.pageSize.width() + 0.001, qPrintable(name));
                    QVERIFY2(item.rect.bottom() <= doc.pageSize.height() + 0.001, qPrintable(name));
                    // Only items with a row index of 0 or more are counted; the number of distinct
                    // indices must equal the sample rows.
                    if (item.band == ReportBandType::Detail && item.row >= 0)
                        printedRows.insert(item.row);
                }
            QCOMPARE(printedRows.size(), rows);
        }
    }
}

void TstReportEngine::tableCellsLineUpWithTheColumns()
{
    for (const QString &name : ReportTemplates::defaultNames()) {
        const ReportTemplate t = TemplateFormat::read(ReportTemplates::defaultText(name), name);
        const ReportBand *header = t.band(ReportBandType::ColumnHeader);
        if (!header)
            continue;
        QList<double> edges;
        // The left and right edges of every bordered text in the headings form the column grid.
        for (const ReportObject &o : header->objects)
            if (o.type == ReportObjectType::Text && o.borders != ReportBorder::None)
                edges << o.rect.left() << o.rect.right();
        const auto onEdge = [&edges](double x) {
            // A position within 0.01 mm of a heading edge counts as lying on it.
            return std::any_of(edges.begin(), edges.end(), [x](double e) { return qAbs(e - x) < 0.01; });
        };
        // Cells under the headings, the totals and the row of the amount in words included.
        for (ReportBandType type : {ReportBandType::Detail, ReportBandType::PageTotal, ReportBandType::Total}) {
            const ReportBand *band = t.band(type);
            if (!band)
                continue;
            for (const ReportObject &o : band->objects) {
                // Unbordered texts may sit anywhere; bordered ones must start and end on column
                // edges.
                if (o.type != ReportObjectType::Text || o.borders == ReportBorder::None)
                    continue;
                const QString where = QStringLiteral("%1 第 %2 行：%3").arg(name).arg(o.sourceLine).arg(o.value);
                QVERIFY2(onEdge(o.rect.left()), qPrintable(where));
                QVERIFY2(onEdge(o.rect.right()), qPrintable(where));
            }
        }
    }
}

void TstReportEngine::cellTextsKeepClearOfTheirBorders()
{
    AppContext ctx;
    for (const QString &name : ReportTemplates::defaultNames()) {
        TBillType kind;
        kindOfTemplate(name, &kind);
        const ReportTemplate t = TemplateFormat::read(ReportTemplates::defaultText(name), name);
        // Five sample rows; below, bill code fields, matched by name in any case, and BusBillCode
        // get a long code, so the widest cell text is what gets checked.
        ReportData d = PrintData::sample(kind, 5, ctx);
        // The longest texts a real book gives these cells.
        for (QVariantMap &row : d.detail)
            for (auto it = row.begin(); it != row.end(); ++it)
                if (it.key().compare(QLatin1String("BillCode"), Qt::CaseInsensitive) == 0
                    || it.key() == QLatin1String("BusBillCode"))
                    it.value() = QStringLiteral("No.20241231-00001");
        const ReportDocument doc = ReportEngine::layout(t, d);
        for (const ReportItem &item : doc.pages.first().items) {
            // Headings and texts without borders are skipped, and only the first page is checked.
            if (item.type != ReportObjectType::Text || item.borders == 0 || item.band == ReportBandType::ColumnHeader)
                continue;
            // Non-empty texts whose hAlign is not 1 must keep at least 1.2 mm of padding from the
            // border.
            const QString where = QStringLiteral("%1：“%2”").arg(name, item.text);
            // Text set against a side keeps a margin from its rule.
            if (item.hAlign != 1 && !item.text.isEmpty())
                QVERIFY2(item.padding >= 1.2, qPrintable(where));
            // Each wrapped line is measured in this font and converted to millimetres by
            // UnitsPerMm; it must fit the cell width less the padding on both sides.
            const QFontMetricsF fm(ReportResolution::font(item.font));
            for (const QString &line : item.lines)
                QVERIFY2(fm.horizontalAdvance(line) / ReportResolution::UnitsPerMm <= item.rect.width() - 2 * item.padding,
                         qPrintable(where));
        }
    }
}

void TstReportEngine::deliveryNoteAsPdf()
{
    AppContext ctx;
    const ReportTemplate t = TemplateFormat::read(ReportTemplates::defaultText(QStringLiteral("送货单A4半张")),
                                                  QStringLiteral("送货单A4半张"));
    // 40 sample delivery-note rows on the half-A4 template must lay out as four pages.
    const ReportData d = PrintData::sample(btSXCH, 40, ctx);
    const ReportDocument doc = ReportEngine::layout(t, d);
    QCOMPARE(doc.pages.size(), 4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("送货单.pdf"));
    ReportPainter::writePdf(doc, path);

    Money total;
    // The grand total is added up from the sample rows themselves.
    for (const QVariantMap &row : d.detail)
        total += row.value(QStringLiteral("SpMoney")).value<Money>();
    for (int p = 1; p <= 4; ++p) {
        // Every page repeats the company, customer, headings, page subtotal label and page
        // counter; the amount in words and its label appear only on page 4.
        const QString text = pdfText(path, p);
        QVERIFY2(text.contains(QStringLiteral("广州市好运来五金贸易有限公司")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("华南五金建材有限公司")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("商品名称")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("本页小计")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("第%1页/共4页").arg(p)), qPrintable(text));
        QCOMPARE(text.contains(MoneyInWords(total)), p == 4);
        QCOMPARE(text.contains(QStringLiteral("金额大写")), p == 4);
    }
    // A line of the third page with its amount in the money pattern.
    const QVariantMap &row = d.detail[24];
    const QString page3 = pdfText(path, 3);
    QVERIFY(page3.contains(squeeze(row.value(QStringLiteral("SpName")).toString())));
    QVERIFY(page3.contains(row.value(QStringLiteral("SpMoney")).value<Money>().toString(2)));
    QVERIFY(pdfText(path, 4).contains(total.toString(2)));

    // The font travels with the file.
    QProcess fonts;
    fonts.start(findTool("pdffonts"), {path});
    fonts.waitForFinished(30000);
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    // pdffonts lists the fonts the file uses, and the WenQuanYi font must be among them.
    QVERIFY2(list.contains(QStringLiteral("WenQuanYi")), qPrintable(list));
    // The first two lines of pdffonts output are column headings; every font row after them must
    // contain a " yes " column.
    for (const QString &line : list.split(u'\n').mid(2, -1))
        if (!line.trimmed().isEmpty())
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
}

void TstReportEngine::pagesAsImages()
{
    const ReportDocument doc = ReportEngine::layout(fixture(), data(11));
    QCOMPARE(doc.pages.size(), 2);
    // 254 dpi is 10 dots a millimetre, so the 100 mm page is 1000 x 1000 pixels.
    const QImage image = ReportPainter::pageImage(doc, 0, 254);   // 10 dots a millimetre
    QCOMPARE(image.size(), QSize(1000, 1000));
    // The title text is drawn inside its band (y 5..15 mm) and nothing above the header.
    const auto inked = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++n;
        return n;
    };
    // The title band lies at 5 to 15 mm, pixel rows 50 to 150, below the 5 mm header.
    QVERIFY(inked(0, 50, 1000, 150) > 100);
    QCOMPARE(inked(0, 0, 1000, 2), 0);

    QTemporaryDir dir;
    // At 96 dpi, 100 mm is 100 * 96 / 25.4 = 377.95, rounded to 378 pixels; the second page gets
    // -2 before the suffix.
    const QStringList files = ReportPainter::writeImages(doc, dir.filePath(QStringLiteral("单据.png")), 96);
    QCOMPARE(files, (QStringList{dir.filePath(QStringLiteral("单据.png")), dir.filePath(QStringLiteral("单据-2.png"))}));
    for (const QString &f : files)
        QCOMPARE(QImage(f).size(), QSize(378, 378));
    // An unsupported suffix and a missing directory both throw SalesError, and the directory is
    // not created.
    QVERIFY_THROWS_EXCEPTION(SalesError, ReportPainter::writeImages(doc, dir.filePath(QStringLiteral("x.gif")), 96));
    QVERIFY_THROWS_EXCEPTION(SalesError, ReportPainter::writeImages(doc, dir.filePath(QStringLiteral("none/x.png")), 96));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
}

void TstReportEngine::imagesFromFileAndTemplate()
{
    QTemporaryDir dir;
    QImage stamp(40, 20, QImage::Format_RGB32);
    stamp.fill(Qt::red);
    QVERIFY(stamp.save(dir.filePath(QStringLiteral("印章.png"))));
    QImage logo(10, 10, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");

    ReportObject fromFile;
    fromFile.type = ReportObjectType::Image;
    fromFile.rect = QRectF(10, 10, 40, 40);   // a 2:1 picture kept in shape: 40 x 20, centred
    fromFile.imageFile = QStringLiteral("印章.png");
    ReportObject embedded;
    embedded.type = ReportObjectType::Image;
    embedded.rect = QRectF(60, 10, 30, 20);
    // The embedded picture comes from PNG bytes in imageData rather than from a file.
    embedded.imageData = png;
    // With keepAspect false, the picture is stretched over its whole box.
    embedded.keepAspect = false;
    ReportTemplate t;
    t.paperSize = QSizeF(100, 60);
    t.bands = {bandOf(ReportBandType::Summary, 60, {fromFile, embedded})};
    // The stamp file is found through the directory passed as the second option.
    const ReportDocument doc = ReportEngine::layout(t, data(0), {QDate::currentDate(), dir.path()});
    const QImage page = ReportPainter::pageImage(doc, 0, 254);
    // At 10 dots a millimetre, (300, 300) is 30 mm, 30 mm, inside the stamp drawn at y 20 to 40
    // mm; (300, 150), at 15 mm, is above it.
    QCOMPARE(page.pixelColor(300, 300), QColor(Qt::red));
    QCOMPARE(page.pixelColor(300, 150), QColor(Qt::white));   // above the kept-in-shape picture
    // The stretched logo fills 60 to 90 mm across and 10 to 30 mm down; (950, 450) lies outside
    // both pictures.
    QCOMPARE(page.pixelColor(610, 110), QColor(Qt::blue));
    QCOMPARE(page.pixelColor(880, 280), QColor(Qt::blue));     // stretched over the whole box
    QCOMPARE(page.pixelColor(950, 450), QColor(Qt::white));
}

void TstReportEngine::pdfSheetSizes_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSizeF>("points");
    // paper names a standard sheet, or is empty for a custom size in mm; points is the expected
    // PDF page size, mm * 72 / 25.4, so 210 mm gives 595.28 pt.
    QTest::newRow("A4 half sheet") << QString() << QSizeF(210, 148.5) << false << QSizeF(595.28, 420.94);
    QTest::newRow("241 continuous, half") << QString() << QSizeF(241, 139.7) << false << QSizeF(683.15, 396);
    QTest::newRow("241 continuous, third") << QString() << QSizeF(241, 93.1) << false << QSizeF(683.15, 263.91);
    // With landscape, A4 given as 210 x 297 comes out 297 wide: 841.89 x 595.28 pt.
    QTest::newRow("A4 across") << QStringLiteral("A4") << QSizeF(210, 297) << true << QSizeF(841.89, 595.28);
    QTest::newRow("A5") << QStringLiteral("A5") << QSizeF(148, 210) << false << QSizeF(419.53, 595.28);
}

void TstReportEngine::pdfSheetSizes()
{
    QFETCH(QString, paper);
    QFETCH(QSizeF, size);
    QFETCH(bool, landscape);
    QFETCH(QSizeF, points);
    ReportTemplate t = fixture();
    t.paper = paper;
    t.paperSize = size;
    t.landscape = landscape;
    // Rows are cleared, so 40 rows break by height over several pages, and each page is checked.
    t.band(ReportBandType::Detail)->rows.clear();
    const ReportDocument doc = ReportEngine::layout(t, data(40));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    ReportPainter::writePdf(doc, path);
    QProcess info;
    // -f 1 -l 99 makes pdfinfo print the size of each page up to page 99.
    info.start(findTool("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), path});
    info.waitForFinished(30000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // Matches lines such as "Page 1 size: 595.28 x 420.94 pts" and captures the width and height.
    static const QRegularExpression re(QStringLiteral("Page +(\\d+) size: +([\\d.]+) x ([\\d.]+) pts"));
    int pages = 0;
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // Half a point of tolerance covers the rounding in pdfinfo output.
        QVERIFY2(qAbs(m.captured(2).toDouble() - points.width()) < 0.5, qPrintable(out));
        QVERIFY2(qAbs(m.captured(3).toDouble() - points.height()) < 0.5, qPrintable(out));
        ++pages;
    }
    // Every page of the document must appear in the PDF at the expected size.
    QCOMPARE(pages, doc.pages.size());
    QVERIFY(pages > 1);
}

int main(int argc, char **argv)
{
    // Fonts need a GUI application; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QGuiApplication must exist before the test object measures fonts or paints.
    QGuiApplication app(argc, argv);
    TstReportEngine t;
    // QTEST_SET_MAIN_SOURCE_PATH records the source directory for QFINDTESTDATA before qExec runs
    // the slots.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reportengine.moc"

/*
 * Tests the text format for report templates: reading, writing, validation and the error messages
 * the reader gives. The helpers build inputs. readError turns a read into a message string,
 * tinyPng makes real PNG bytes, and everything builds a template with every band kind and every
 * object kind, with attributes set away from their defaults. The test slots check that the shipped
 * default templates are already in written form, that a full template survives bytes and files,
 * and that loose spelling is rewritten to one canonical text. They also check that each malformed
 * input in a table gives a message with the expected prefix and fragment, and that cut or
 * scrambled copies of a default template either read to a valid template or throw SalesError.
 */
#include "app/error.h"
#include "reports/reporttemplates.h"
#include "reports/templateformat.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

namespace {

/** A header that reads, for cases about what follows it. */
const QByteArray Head = "[report]\nformat = 1\npaper = A4\nmargins = 10 10 10 10\n";

// Returns the SalesError message when reading fails, or an empty string when the text is accepted.
// Other exception types are not caught and escape to the test framework. The name passed here,
// "case.report", is the one malformed expects in the message prefix.
QString readError(const QByteArray &text)
{
    try {
        TemplateFormat::read(text, QStringLiteral("case.report"));
    } catch (const SalesError &e) {
        return e.message();
    }
    return {};
}

// Encodes a 4 by 3 red image as PNG in memory, so the embedded-data path gets bytes a decoder can
// read. The round-trip test compares read-back data with a second call, so two calls must give
// identical bytes.
QByteArray tinyPng()
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

/** Every band and object kind with every attribute away from its default. */
ReportTemplate everything()
{
    ReportTemplate t;
    // Leading and trailing spaces, a double quote and a backslash force the writer to quote and
    // escape the name; the description below does the same for a newline and a tab.
    t.name = QStringLiteral("  全部 \"功能\" \\ ");
    t.description = QStringLiteral("第一行\n第二行\t制表");
    t.paper = QStringLiteral("A5");
    // paperSize is set together with the paper name A5 (148 by 210).
    t.paperSize = QSizeF(148, 210);
    t.landscape = true;
    t.margins = QMarginsF(5.25, 6, 7.5, 8);
    // The offset has a negative component, so negative numbers must survive the write and the
    // read.
    t.offset = QPointF(-1.5, 2.25);
    t.family = QStringLiteral("Noto Serif CJK SC");
    t.fontSize = 10.5;
    // Adds one band for each type that ReportBands::all() returns, each 5 high. Only Title and
    // Master repeat, and only Detail gets a rows expression and stretch.
    for (ReportBandType type : ReportBands::all()) {
        ReportBand b;
        b.type = type;
        b.height = 5;
        if (type == ReportBandType::Title || type == ReportBandType::Master)
            b.repeat = true;
        if (type == ReportBandType::Detail) {
            b.rows = QStringLiteral("SumRow + 2");
            b.stretch = true;
        }
        t.bands << b;
    }
    ReportObject text;
    text.type = ReportObjectType::Text;
    text.rect = QRectF(1.5, 0.25, 50, 4.5);
    // The value has padding spaces, a quoted field name containing a slash, a SUM over the detail
    // set and a doubled opening bracket, so the expression syntax is checked both ways.
    text.value = QStringLiteral(" [主表.\"应收/退余额\"] 合计：[SUM(从表.金额)] [[注] ");
    text.family = QStringLiteral("WenQuanYi Micro Hei Mono");
    text.fontSize = 12;
    text.bold = text.italic = text.underline = true;
    text.hAlign = 2;
    text.vAlign = 2;
    text.wrap = true;
    // Two border flags are combined, so the writer must list more than one side.
    text.borders = ReportBorder::Left | ReportBorder::Bottom;
    text.lineWidth = 0.35;
    text.padding = 1.25;
    text.color = QStringLiteral("#102030");
    text.fill = QStringLiteral("#eeeeee");
    ReportObject line;
    line.type = ReportObjectType::Line;
    // A horizontal line at y 4.9 stays inside the band's height of 5; the range checks in
    // malformed reject lines that leave their band.
    line.from = QPointF(0, 4.9);
    line.to = QPointF(100, 4.9);
    line.lineWidth = 0.5;
    line.lineStyle = ReportLineStyle::Dash;
    line.color = QStringLiteral("#ff0000");
    ReportObject rect;
    rect.type = ReportObjectType::Rect;
    rect.rect = QRectF(60, 1, 30, 3);
    rect.lineStyle = ReportLineStyle::Dot;
    rect.fill = QStringLiteral("#00ff00");
    ReportObject logo;
    logo.type = ReportObjectType::Image;
    logo.rect = QRectF(100, 0, 20, 5);
    logo.imageData = tinyPng();
    // keepAspect is switched off so that a value away from the default must be written out.
    logo.keepAspect = false;
    ReportObject stamp;
    stamp.type = ReportObjectType::Image;
    stamp.rect = QRectF(120, 0, 10, 5);
    // This image is given by a non-ASCII file name, not embedded, so both image sources are
    // covered.
    stamp.imageFile = QStringLiteral("印章.png");
    // The Master band gets all five objects in this order; index 3 is the embedded logo checked
    // after the round trip. Detail reuses the same text object.
    t.band(ReportBandType::Master)->objects = {text, line, rect, logo, stamp};
    t.band(ReportBandType::Detail)->objects = {text};
    return t;
}

}

class TstReportFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultTemplatesAreCanonical();
    void everyFeatureSurvivesTheRoundTrip();
    void looseSpellingIsNormalised();
    void malformed_data();
    void malformed();
    void damagedFilesNeverCrash();
};

// Expects exactly 16 default templates, so adding or removing one means changing this count. Each
// one must read with its own name and write back to the same bytes. Comparing as QString makes a
// failure show readable text.
void TstReportFormat::defaultTemplatesAreCanonical()
{
    const QStringList names = ReportTemplates::defaultNames();
    QCOMPARE(names.size(), 16);
    for (const QString &name : names) {
        const QByteArray text = ReportTemplates::defaultText(name);
        const ReportTemplate t = TemplateFormat::read(text, name);
        QCOMPARE(t.name, name);
        // The files are what the writer makes, so a template saved unchanged keeps its bytes.
        QCOMPARE(QString::fromUtf8(TemplateFormat::write(t)), QString::fromUtf8(text));
    }
}

void TstReportFormat::everyFeatureSurvivesTheRoundTrip()
{
    const ReportTemplate t = everything();
    // On failure, the validation messages are joined with newlines so that every problem shows up.
    QVERIFY2(TemplateFormat::validate(t).isEmpty(), qPrintable(TemplateFormat::validate(t).join(u'\n')));
    const QByteArray first = TemplateFormat::write(t);
    const ReportTemplate back = TemplateFormat::read(first, QStringLiteral("everything"));
    // The whole-template equality comes first. The field checks that follow show which part
    // differs if it fails.
    QVERIFY(back == t);
    QCOMPARE(back.band(ReportBandType::Master)->objects[0].value, t.band(ReportBandType::Master)->objects[0].value);
    QCOMPARE(back.name, t.name);
    QCOMPARE(back.description, t.description);
    QCOMPARE(back.band(ReportBandType::Master)->objects[3].imageData, tinyPng());
    // Writing what was read gives the first bytes again, so the output of write is stable.
    QCOMPARE(TemplateFormat::write(back), first);

    // Through a file as well.
    QTemporaryDir dir;
    // QTemporaryDir removes its directory when it goes out of scope, so the file does not outlive
    // the test.
    const QString path = dir.filePath(QStringLiteral("t.report"));
    TemplateFormat::writeFile(path, t);
    QVERIFY(TemplateFormat::readFile(path) == t);
}

void TstReportFormat::looseSpellingIsNormalised()
{
    // Hand-written input with a UTF-8 byte order mark, ';' and '#' comment lines, CRLF endings,
    // upper-case names, extra spaces in a section header, comma-separated margins, an upper-case X
    // in the paper size, trailing zeros, bands in a non-standard order and a "none" among the
    // borders.
    const QByteArray loose = "\xEF\xBB\xBF; written by hand\r\n"
                             "[REPORT]\r\n"
                             "Format = 1\r\n"
                             "PAPER = 241 X 139.70\r\n"
                             "Margins = 12, 6, 12, 6\r\n"
                             "\r\n"
                             "# the table\r\n"
                             "[Band  Detail]\r\n"
                             "height = 6.000\r\n"
                             "rows = SumRow\r\n"
                             "[band title]\r\n"
                             "height=10\r\n"
                             "[TEXT]\r\n"
                             "rect = 0,0,  100 , 10\r\n"
                             "value = \"  带空格  \"\r\n"
                             "align = CENTER\r\n"
                             "border = top  left none\r\n"
                             "color = #AABBCC\r\n";
    const ReportTemplate t = TemplateFormat::read(loose, QStringLiteral("loose"));
    // The canonical text drops comments, writes the defaults orientation and fontsize, puts the
    // title band before the detail band, and adds the vertical part "middle" to align. It orders
    // borders as left then top, lower-cases the colour, and trims 139.70 to 139.7 and 6.000 to 6.
    const QByteArray canonical = "[report]\n"
                                 "format = 1\n"
                                 "paper = 241 x 139.7\n"
                                 "orientation = portrait\n"
                                 "margins = 12 6 12 6\n"
                                 "fontsize = 10\n"
                                 "\n"
                                 "[band title]\n"
                                 "height = 10\n"
                                 "\n"
                                 "[text]\n"
                                 "rect = 0 0 100 10\n"
                                 "value = \"  带空格  \"\n"
                                 "align = center middle\n"
                                 "border = left top\n"
                                 "color = #aabbcc\n"
                                 "\n"
                                 "[band detail]\n"
                                 "height = 6\n"
                                 "rows = SumRow\n";
    QCOMPARE(QString::fromUtf8(TemplateFormat::write(t)), QString::fromUtf8(canonical));
    // Reading the canonical text and writing it again gives the same bytes, so canonical form is a
    // fixed point.
    QCOMPARE(TemplateFormat::write(TemplateFormat::read(canonical, QStringLiteral("again"))), canonical);
}

void TstReportFormat::malformed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray band = Head + "[band summary]\nheight = 20\n";
    const QByteArray text = band + "[text]\nrect = 0 0 50 5\n";

    QTest::newRow("empty") << QByteArray() << "第 1 行：文件必须以 [report] 节开始";
    QTest::newRow("not utf-8") << QByteArray("[report]\nname = \xB9\xFA\n") << "不是有效的 UTF-8 文本";
    // The explicit length 12 keeps the three NUL bytes, which the constructor that takes only a C
    // string would stop at.
    QTest::newRow("binary") << QByteArray("[report]\n\0\0\0", 12) << "含有空字符";
    QTest::newRow("band first") << QByteArray("[band title]\nheight = 5\n") << "第 1 行：文件必须以 [report] 节开始";
    QTest::newRow("no format") << QByteArray("[report]\npaper = A4\n") << "第 1 行：[report] 节缺少“format”";
    QTest::newRow("format not first") << QByteArray("[report]\npaper = A4\nformat = 1\n")
                                      << "第 2 行：[report] 节的第一个键必须是 format";
    QTest::newRow("newer format") << QByteArray("[report]\nformat = 2\npaper = A4\n")
                                  << "第 2 行：模板格式版本 2 高于本程序支持的版本 1";
    QTest::newRow("no paper") << QByteArray("[report]\nformat = 1\n") << "[report] 节缺少“paper”";
    QTest::newRow("unknown paper") << QByteArray("[report]\nformat = 1\npaper = A9\n") << "第 3 行：paper 应为纸张名称";
    // A width of 5 is below the allowed range of 10 to 3000.
    QTest::newRow("tiny paper") << QByteArray("[report]\nformat = 1\npaper = 5 x 100\n") << "超出范围 10 ~ 3000";
    QTest::newRow("orientation") << Head + "orientation = sideways\n" << "第 5 行：orientation 应为 portrait 或 landscape";
    // The first and third margin values add up to 205, which leaves almost nothing of an A4 page.
    QTest::newRow("margins eat the page") << QByteArray("[report]\nformat = 1\npaper = A4\nmargins = 100 10 105 10\n")
                                          << "页边距过大";
    QTest::newRow("two reports") << Head + "[report]\n" << "第 5 行：[report] 节只能有一个";
    QTest::newRow("unknown section") << Head + "[chart]\n" << "第 5 行：未知的节“[chart]”";
    QTest::newRow("unclosed section") << Head + "[band title\n" << "第 5 行：节名缺少“]”";
    QTest::newRow("unknown band") << Head + "[band middle]\nheight = 5\n" << "第 5 行：未知的带区类型“middle”";
    QTest::newRow("object before band") << Head + "[text]\nrect = 0 0 5 5\n"
                                        << "第 5 行：[text] 必须放在某个 [band ...] 节之后";
    QTest::newRow("band twice") << band + "[band summary]\nheight = 5\n" << "第 7 行：[band summary] 重复";
    QTest::newRow("band without height") << Head + "[band title]\n" << "第 5 行：[band title] 节缺少“height”";
    QTest::newRow("rows outside detail") << band + "rows = 5\n" << "第 7 行：[band summary] 节中没有“rows”这个键";
    QTest::newRow("not key value") << Head + "just words\n" << "第 5 行：应为“键 = 值”的形式";
    QTest::newRow("odd key") << Head + "font size = 9\n" << "第 5 行：键名“font size”无效";
    QTest::newRow("unknown key") << text + "colour = #000000\n" << "第 9 行：[text] 节中没有“colour”这个键";
    QTest::newRow("duplicate key") << text + "rect = 1 1 5 5\n" << "第 9 行：键“rect”重复（第 8 行已有）";
    QTest::newRow("no rect") << band + "[text]\nvalue = x\n" << "第 7 行：[text] 节缺少“rect”";
    QTest::newRow("word for number") << band + "[text]\nrect = 0 0 abc 5\n" << "第 8 行：“rect”不是数：abc";
    QTest::newRow("three numbers") << band + "[text]\nrect = 0 0 5\n" << "第 8 行：“rect”应为 4 个数";
    QTest::newRow("exponent") << band + "[text]\nrect = 0 0 1e3 5\n" << "“rect”不是数：1e3";
    QTest::newRow("negative size") << band + "[text]\nrect = 0 0 -5 5\n" << "“rect”的值 -5 超出范围";
    QTest::newRow("zero size") << band + "[text]\nrect = 0 0 0 5\n" << "第 7 行：对象的宽和高必须大于零";
    // An x of 150 plus a width of 50 reaches 200, past the 190 that A4's 210 leaves once two 10 mm
    // margins are taken off.
    QTest::newRow("wider than page") << band + "[text]\nrect = 150 0 50 5\n" << "第 7 行：对象超出[band summary]的范围";
    // A y of 18 plus a height of 5 reaches 23, below the 20 mm summary band.
    QTest::newRow("below its band") << band + "[text]\nrect = 0 18 50 5\n" << "第 7 行：对象超出[band summary]的范围";
    QTest::newRow("line off band") << band + "[line]\nfrom = 0 0\nto = 0 25\n" << "第 7 行：直线超出[band summary]的范围";
    QTest::newRow("dot for line") << band + "[line]\nfrom = 3 3\nto = 3 3\n" << "第 7 行：直线的起点与终点相同";
    QTest::newRow("flag") << text + "wrap = maybe\n" << "第 9 行：“wrap”应为 yes 或 no";
    QTest::newRow("align") << text + "align = middle left\n" << "第 9 行：align 的水平方向应为 left、center 或 right";
    QTest::newRow("border") << text + "border = around\n" << "不认识“around”";
    QTest::newRow("font style") << text + "fontstyle = heavy\n" << "不认识“heavy”";
    QTest::newRow("font size") << text + "fontsize = 0\n" << "“fontsize”的值 0 超出范围 1 ~ 200";
    QTest::newRow("colour") << text + "color = red\n" << "第 9 行：“color”应为 #rrggbb 形式的颜色";
    QTest::newRow("line style") << band + "[line]\nfrom = 0 0\nto = 5 0\nstyle = wavy\n" << "“style”应为 solid、dash 或 dot";
    QTest::newRow("open quote") << text + "value = \"abc\n" << "第 9 行：引号没有结束";
    QTest::newRow("after quote") << text + "value = \"abc\" def\n" << "第 9 行：引号后面有多余的内容";
    QTest::newRow("bad escape") << text + "value = \"a\\qb\"\n" << "第 9 行：引号内不认识的转义“\\q”";
    QTest::newRow("unclosed bracket") << text + "value = 单号：[主表.BillCode\n" << "第 7 行：文本“单号：[主表.BillCode”有误：";
    QTest::newRow("unknown function") << text + "value = [Total(从表.金额)]\n" << "的函数“Total”不存在";
    QTest::newRow("function arity") << text + "value = [SmallToBig(1, 2)]\n" << "函数 SmallToBig 需要 1 个参数，实际为 2 个";
    QTest::newRow("unknown data set") << text + "value = [表三.金额]\n" << "的数据集“表三”不存在，只能是“主表”或“从表”";
    QTest::newRow("nested sum") << text + "value = [SUM(SUM(从表.金额))]\n" << "SUM 不能嵌套";
    QTest::newRow("dangling operator") << text + "value = [1 +]\n" << "出现意外的字符“]”";
    QTest::newRow("nothing inside") << text + "value = []\n" << "出现意外的字符“]”";
    QTest::newRow("open at the end") << text + "value = 合计[\n" << "缺少表达式";
    QTest::newRow("two numbers") << text + "value = [1 2]\n" << "缺少“]”";
    // 200 levels of parentheses around a single number trip the nesting limit before any length
    // limit.
    QTest::newRow("runaway nesting") << text + "value = [" + QByteArray(200, '(') + "1" + QByteArray(200, ')') + "]\n"
                                     << "嵌套过深";
    // Each '+' becomes "+1", so the expression is "1" followed by 3000 copies of "+1", which is
    // 6001 characters.
    QTest::newRow("runaway length") << text + "value = [1" + QByteArray(3000, '+').replace("+", "+1") + "]\n"
                                    << "表达式过长";
    QTest::newRow("rows use a field") << Head + "[band detail]\nheight = 6\nrows = 主表.BillQty\n"
                                      << "第 5 行：rows 只能使用变量，不能使用字段“BillQty”";
    QTest::newRow("rows syntax") << Head + "[band detail]\nheight = 6\nrows = SumRow +\n" << "第 5 行：rows：表达式“SumRow +”有误";
    QTest::newRow("image without source") << band + "[image]\nrect = 0 0 5 5\n" << "第 7 行：[image] 节需要 file 或 data 二者之一";
    QTest::newRow("image with both") << band + "[image]\nrect = 0 0 5 5\nfile = a.png\ndata = AAAA\n" << "二者之一";
    QTest::newRow("not base64") << band + "[image]\nrect = 0 0 5 5\ndata = 这不是\n" << "第 9 行：data 不是有效的 base64 内容";
    QTest::newRow("not a picture") << band + "[image]\nrect = 0 0 5 5\ndata = aGVsbG8gd29ybGQh\n"
                                   << "第 7 行：内嵌的图片数据无法识别";
    // The printable height of 277 is A4's 297 less the two 10 mm margins in Head.
    QTest::newRow("band too high") << Head + "[band title]\nheight = 300\n" << "[band title] 的高度应大于零且不超过可打印高度 277 毫米";
    // The title's 200 plus the detail's 80 gives 280, which is 3 over 277.
    QTest::newRow("bands add up too high")
        << Head + "[band title]\nheight = 200\n[band detail]\nheight = 80\n"
        << "页眉、标题、主表、列标题、一行明细、本页小计与页脚的高度之和 280 毫米超出可打印高度 277 毫米";
    // The master band repeats, so it counts toward the closing total: 100 plus 100 plus 80 gives
    // 280.
    QTest::newRow("closing too high")
        << Head + "[band master]\nheight = 100\nrepeat = yes\n[band total]\nheight = 100\n[band summary]\nheight = 80\n"
        << "页眉、重复的标题与主表、合计、汇总与页脚的高度之和 280 毫米";
}

// Every message must begin with the prefix that names the template passed by readError, then
// contain the fragment from the row.
void TstReportFormat::malformed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const QString error = readError(text);
    QVERIFY2(!error.isEmpty(), "the broken template was accepted");
    QVERIFY2(error.startsWith(QStringLiteral("报表模板“case.report”有误：")), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TstReportFormat::damagedFilesNeverCrash()
{
    // Cut and scrambled copies of a real template either read to a sound template
    // or give a message; nothing else may happen.
    const QByteArray good = ReportTemplates::defaultText(QStringLiteral("送货单A4半张"));
    QVERIFY(!good.isEmpty());
    // A fixed seed makes the same damaged set on every run, so a failure can be repeated.
    QRandomGenerator rng(20240601);
    QList<QByteArray> damaged;
    // Prefixes are cut every 37 bytes, starting with the empty one.
    for (int cut = 0; cut < good.size(); cut += 37)
        damaged << good.left(cut);
    // The noise has section, key and quote syntax, digits, letters and high bytes, so
    // substitutions can break the structure, the numbers or the UTF-8 decoding.
    const QByteArray noise = "[]=\"\\\n #;-.0123456789abcxyz\xE4\xB8\xAD\xFF";
    for (int i = 0; i < 400; ++i) {
        QByteArray d = good;
        // Each copy gets 1 to 6 single-byte substitutions, and the positions may repeat.
        const int edits = 1 + int(rng.bounded(6));
        for (int e = 0; e < edits; ++e)
            d[int(rng.bounded(d.size()))] = noise[int(rng.bounded(noise.size()))];
        damaged << d;
    }
    int accepted = 0;
    for (const QByteArray &d : std::as_const(damaged)) {
        try {
            const ReportTemplate t = TemplateFormat::read(d, QStringLiteral("damaged"));
            // Whatever is accepted is sound and writes back to itself.
            QVERIFY(TemplateFormat::validate(t).isEmpty());
            QVERIFY(TemplateFormat::read(TemplateFormat::write(t), QStringLiteral("again")) == t);
            ++accepted;
        } catch (const SalesError &e) {
            // A rejected copy must throw SalesError with the prefix for the name "damaged"; any
            // other exception type escapes and fails the test.
            QVERIFY(e.message().startsWith(QStringLiteral("报表模板“damaged”有误：")));
        }
    }
    // Most cuts end inside a section, which the reader must refuse or accept whole.
    QVERIFY(accepted < damaged.size());
}

QTEST_GUILESS_MAIN(TstReportFormat)
#include "tst_reportformat.moc"

/*
 * Table-driven checks for the app's formatting and text helpers: money amounts written as Chinese
 * capital numerals in two styles, the last day of a month, date-text validation, cutting text
 * around a marker or a WHERE keyword, and reading a file's version text. Each *_data slot declares
 * named columns and rows, and QtTest feeds them row by row to the slot of the same name without
 * the suffix, where QFETCH reads them back by type and name.
 */
#include "app/helpers.h"

#include <QtTest>

class TstHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void smallToBig_data();
    void smallToBig();
    void moneyInWords_data();
    void moneyInWords();
    void lastDayOfMonth_data();
    void lastDayOfMonth();
    void isDateText_data();
    void isDateText();
    void textHelpers();
    void versions();
};

// SmallToBig writes every place from the highest digit down to fen, each with its unit, so zero
// digits are never dropped or merged.
void TstHelpers::smallToBig_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("1234.56") << "1234.56" << "壹仟贰佰叁拾肆元伍角陆分";
    // 1005.3 gives 壹仟, then 零佰 and 零拾 for the two zero digits, 伍元, 叁角, and a written 零分 where the
    // input has no fen digit.
    QTest::newRow("zeros kept") << "1005.3" << "壹仟零佰零拾伍元叁角零分";
    QTest::newRow("zero") << "0" << "零元零角零分";
    QTest::newRow("negative") << "-12.5" << "负壹拾贰元伍角零分";
    QTest::newRow("cents only") << "0.07" << "零元零角柒分";
    // Ten digits: the 亿 group holds only 壹拾, and every lower place is still spelled out as 零 with
    // its unit.
    QTest::newRow("one billion") << "1000000000" << "壹拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分";
    // Amounts are rounded to whole fen first: 0.006 becomes 0.01, one fen.
    QTest::newRow("rounds up") << "0.006" << "零元零角壹分";
    // The sign prefix 负 stays even when the amount rounds to zero; MoneyInWords drops it in that
    // case.
    QTest::newRow("negative rounds to zero") << "-0.001" << "负零元零角零分";
    // An exact half fen rounds away from zero, so 0.005 becomes one fen.
    QTest::newRow("half away from zero") << "0.005" << "零元零角壹分";
    QTest::newRow("twelve digits")
        << "999999999999.99" << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    // Thirteen digits: the place above 仟亿 comes out as 壹万 written ahead of 亿, and every lower
    // place is still spelled out.
    QTest::newRow("beyond twelve digits") << "1000000000000" << "壹万零仟零佰零拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分";
}

void TstHelpers::smallToBig()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    // Each row is checked twice, once through Money and once as a double, so both overloads must
    // agree, including on the rounding rows. The result of Money::parse is dereferenced without a
    // check, so every amount here has to parse.
    QCOMPARE(SmallToBig(*Money::parse(amount)), words);
    // Report expressions pass doubles.
    QCOMPARE(SmallToBig(amount.toDouble()), words);
}

void TstHelpers::moneyInWords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    // Whole yuan and jiao without fen close with 整.
    QTest::newRow("fifty") << "50" << "伍拾元整";
    // The leading one is written out: 10 gives 壹拾, not a bare 拾.
    QTest::newRow("ten keeps its one") << "10" << "壹拾元整";
    QTest::newRow("zero") << "0" << "零元整";
    QTest::newRow("jiao without fen") << "1085.6" << "壹仟零捌拾伍元陆角整";
    QTest::newRow("jiao and fen") << "1234.56" << "壹仟贰佰叁拾肆元伍角陆分";
    // A zero jiao between yuan and fen becomes one 零, and the amount ends in 分 with no 整.
    QTest::newRow("fen without jiao") << "1.05" << "壹元零伍分";
    QTest::newRow("jiao only") << "0.6" << "陆角整";
    QTest::newRow("fen only") << "0.05" << "伍分";
    QTest::newRow("jiao and fen only") << "0.56" << "伍角陆分";
    // The yuan group ends in a zero, so no 零 is written before 元.
    QTest::newRow("yuan place zero before jiao") << "1680.32" << "壹仟陆佰捌拾元叁角贰分";
    // The jiao is zero but the fen is not: 零贰分 follows 元.
    QTest::newRow("yuan place zero, fen only") << "16409.02" << "壹万陆仟肆佰零玖元零贰分";
    // Zeros inside a group merge into one 零; zeros ending a group are left out.
    QTest::newRow("zeros in a group") << "6007.14" << "陆仟零柒元壹角肆分";
    QTest::newRow("zero between digits") << "1409.5" << "壹仟肆佰零玖元伍角整";
    QTest::newRow("ten thousand") << "10000" << "壹万元整";
    // The zeros running from below 万 down into the yuan group merge into a single 零 after 万.
    QTest::newRow("zeros across wan") << "100005" << "壹拾万零伍元整";
    QTest::newRow("wan group ends in zeros") << "107000.53" << "壹拾万柒仟元伍角叁分";
    QTest::newRow("low group starts with zeros") << "10000500" << "壹仟万零伍佰元整";
    QTest::newRow("zero inside the wan group") << "10010000" << "壹仟零壹万元整";
    QTest::newRow("yi") << "100000000" << "壹亿元整";
    // A wan group that is all zeros writes neither 万 nor more than one 零.
    QTest::newRow("empty wan group") << "100000005" << "壹亿零伍元整";
    QTest::newRow("wan group after yi starts with zeros") << "100050000" << "壹亿零伍万元整";
    QTest::newRow("hundreds of wan after yi") << "105000000" << "壹亿零伍佰万元整";
    QTest::newRow("thousands of wan after yi") << "110000000" << "壹亿壹仟万元整";
    QTest::newRow("every group") << "1010101010.1" << "壹拾亿壹仟零壹拾万壹仟零壹拾元壹角整";
    QTest::newRow("one billion") << "1000000000" << "壹拾亿元整";
    QTest::newRow("twelve digits") << "999999999999.99" << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    // 10^12 reads 壹万亿, with the empty lower groups left out entirely.
    QTest::newRow("beyond twelve digits") << "1000000000000" << "壹万亿元整";
    // Rounded to fen, half away from zero, before anything is written.
    QTest::newRow("rounds to a fen") << "0.005" << "壹分";
    // 0.095 rounds to 0.10, so the result becomes whole jiao and closes with 整.
    QTest::newRow("rounds up into jiao") << "0.095" << "壹角整";
    QTest::newRow("negative") << "-12.5" << "负壹拾贰元伍角整";
    QTest::newRow("negative fen") << "-0.05" << "负伍分";
    // Unlike SmallToBig, an amount that rounds to zero loses its sign and reads 零元整.
    QTest::newRow("negative rounds to zero") << "-0.001" << "零元整";
}

void TstHelpers::moneyInWords()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    // As above, each amount must parse, since the parsed value is dereferenced unchecked.
    QCOMPARE(MoneyInWords(*Money::parse(amount)), words);
}

void TstHelpers::lastDayOfMonth_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("last");
    // 2016 is a leap year, so February runs to the 29th; 2015 is not.
    QTest::newRow("leap February") << QDate(2016, 2, 10) << QDate(2016, 2, 29);
    // A date already on the last day of its month maps to itself.
    QTest::newRow("plain February") << QDate(2015, 2, 28) << QDate(2015, 2, 28);
    QTest::newRow("December") << QDate(2016, 12, 1) << QDate(2016, 12, 31);
    QTest::newRow("April") << QDate(2016, 4, 30) << QDate(2016, 4, 30);
}

void TstHelpers::lastDayOfMonth()
{
    QFETCH(QDate, day);
    QFETCH(QDate, last);
    QCOMPARE(LastDayOfMonth(day), last);
}

void TstHelpers::isDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("iso") << "2016-03-15" << true;
    // Blanks around the text and one-digit months and days are accepted.
    QTest::newRow("blanks") << " 2016-3-5 " << true;
    QTest::newRow("leap day") << "2016-02-29" << true;
    // Text in the right pattern is refused when it is not a real calendar day.
    QTest::newRow("no leap day") << "2015-02-29" << false;
    QTest::newRow("month 13") << "2016-13-01" << false;
    // Only '-' is accepted as a separator.
    QTest::newRow("slashes") << "2016/03/15" << false;
    QTest::newRow("text") << "yesterday" << false;
    QTest::newRow("empty") << "" << false;
}

void TstHelpers::isDateText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsDateText(text), valid);
}

void TstHelpers::textHelpers()
{
    // With a WHERE present, the result is the text before it upper-cased, keeping the space in
    // front of the keyword.
    QCOMPARE(SqlBeforeWhere(QStringLiteral("select * from ZlSpInfo where SpCode='a'")),
             QStringLiteral("SELECT * FROM ZLSPINFO "));
    // Without a WHERE, the text comes back unchanged, not upper-cased.
    QCOMPARE(SqlBeforeWhere(QStringLiteral("select * from ZlSpInfo")), QStringLiteral("select * from ZlSpInfo"));
    QCOMPARE(TextBefore(QStringLiteral("C001)张三商行"), QStringLiteral(")")), QStringLiteral("C001"));
    // When the marker is absent, TextBefore and TextAfter both return a null QString rather than
    // the whole text.
    QCOMPARE(TextBefore(QStringLiteral("abc"), QStringLiteral(")")), QString());
    QCOMPARE(TextAfter(QStringLiteral("C001)张三商行"), QStringLiteral(")")), QStringLiteral("张三商行"));
    // TextAfter cuts at the first marker and keeps any later ones in the rest.
    QCOMPARE(TextAfter(QStringLiteral("C001)张三)商行"), QStringLiteral(")")), QStringLiteral("张三)商行"));
    QCOMPARE(TextAfter(QStringLiteral("abc"), QStringLiteral(")")), QString());
}

void TstHelpers::versions()
{
    // The test binary's own version text must have exactly four dot-separated parts.
    const QString v = FileVersionText(QCoreApplication::applicationFilePath());
    QCOMPARE(v.split(u'.').size(), 4);
    QCOMPARE(FileVersionShort(QCoreApplication::applicationFilePath()), v.section(u'.', 0, 1));
    // A plain file with no version information gives empty text.
    QVERIFY(FileVersionText(QStringLiteral("/etc/hostname")).isEmpty());
}

QTEST_GUILESS_MAIN(TstHelpers)
#include "tst_helpers.moc"

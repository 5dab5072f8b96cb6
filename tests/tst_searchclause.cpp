/*
 * Tests SearchClause in three parts: period items that move a TSearchObj's begin and end dates,
 * the free field search over a ListQuery, and the bill search that joins a date range, a field
 * filter and an approval state. The period tests need no database and check the returned flag and
 * the dates it leaves behind. The database tests build a fresh TestDb per data row and insert
 * fixed rows. Each asks SearchClause for SearchConditions and checks its error text; when there is
 * none, they add the conditions to the ListQuery and compare the first column of the rows it
 * selects, in order.
 */
#include "data/listquery.h"
#include "data/searchclause.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Parses text in the "yyyy-MM-dd HH:mm:ss" form and turns it into the dialect's date-time value,
// so the inserted time stamps are stored the way the engine under test keeps them.
QVariant stamp(const Database &db, const QString &text)
{
    return db.dialect().dateTimeValue(QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

/** Products whose names carry quotes and wildcards. */
void insertProducts(const Database &db)
{
    // The row layout for ZlSpInfo. The row stored with 125000 is the one the "12.50" price search
    // expects, so prices are held as the amount times 10,000.
    struct P { const char *code; const char *name; qint64 price; const char *input; };
    // The rows come in pairs built for the search rules. A001 at 00:00:00 and A002 at 23:59:59
    // cover all of 2016-03-15, while A003 and A004 sit one second outside it. A004's "500" and
    // A006's "axb" would match if "%" and "_" acted as wildcards. A008 and A009 differ only in
    // case.
    const P rows[] = {
        {"A001", "螺丝刀", 125000, "2016-03-15 00:00:00"},
        {"A002", "O'Neil 扳手", 99900, "2016-03-15 23:59:59"},
        {"A003", "50% 折扣品", 100, "2016-03-16 00:00:00"},
        {"A004", "500 折扣品", 100, "2016-03-14 23:59:59"},
        {"A005", "a_b 线", 0, "2016-03-14 10:00:00"},
        {"A006", "axb 线", 0, "2016-03-14 10:00:00"},
        {"A007", "back\\slash", 0, "2016-03-14 10:00:00"},
        {"A008", "Hammer", 0, "2016-03-14 10:00:00"},
        {"A009", "hammer", 0, "2016-03-14 10:00:00"},
    };
    // Every value goes in as a named parameter, so the quote, the percent sign and the backslash
    // reach the table unchanged.
    for (const P &p : rows)
        db.run(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpOutPrice, InputDate) VALUES (:c, :n, :p, :i)"),
               {{QStringLiteral("c"), QString::fromUtf8(p.code)},
                {QStringLiteral("n"), QString::fromUtf8(p.name)},
                {QStringLiteral("p"), p.price},
                {QStringLiteral("i"), stamp(db, QString::fromLatin1(p.input))}});
}

// A list over ZlSpInfo. The Price and DateTime kinds decide how fieldSearch reads a typed value
// for those columns: as a number or as a date.
ListQuery productQuery()
{
    return ListQuery(QStringLiteral("ZlSpInfo"),
                     {{.field = QStringLiteral("SpCode"), .title = QStringLiteral("货品编码")},
                      {.field = QStringLiteral("SpName"), .title = QStringLiteral("货品名称")},
                      {.field = QStringLiteral("SpOutPrice"), .title = QStringLiteral("售价"), .kind = ColumnKind::Price},
                      {.field = QStringLiteral("InputDate"), .title = QStringLiteral("录入日期"), .kind = ColumnKind::DateTime}},
                     {QStringLiteral("SpCode")});
}

/** Bills of both kinds around March 2016, for the document search. */
void insertBills(const Database &db)
{
    // The row layout for SXCH. The type is stored as BillType, and approved is stored in IsSH.
    struct B { const char *code; int type; const char *day; bool approved; const char *unit; };
    // B01 falls on the leap day, B02 and B04 on March's first and last days, and B05 on the day
    // after March. T01 is the only type 2 bill. "甲公司分店" contains "甲公司", so a contains search and
    // an exact search return different bills.
    const B rows[] = {
        {"B01", 1, "2016-02-29", true, "甲公司"},
        {"B02", 1, "2016-03-01", false, "甲公司分店"},
        {"B03", 1, "2016-03-15", true, "乙公司"},
        {"B04", 1, "2016-03-31", false, "甲公司"},
        {"B05", 1, "2016-04-01", true, "甲公司"},
        {"T01", 2, "2016-03-10", false, "甲公司"},
    };
    // Dates go through the dialect's dateValue, which keeps day-only values in the engine's own
    // form.
    for (const B &b : rows)
        db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, IsSH, TheUnit) VALUES (:c, :t, :d, :s, :u)"),
               {{QStringLiteral("c"), QString::fromLatin1(b.code)},
                {QStringLiteral("t"), b.type},
                {QStringLiteral("d"), db.dialect().dateValue(QDate::fromString(QString::fromLatin1(b.day), Qt::ISODate))},
                {QStringLiteral("s"), b.approved},
                {QStringLiteral("u"), QString::fromUtf8(b.unit)}});
}

// A bill list in which TheUnit is plain text, dDate is a Date column and IsSH is a Bool column.
ListQuery shipmentQuery()
{
    return ListQuery(QStringLiteral("SXCH"),
                {{.field = QStringLiteral("BillCode"), .title = QStringLiteral("单据编码")},
                 {.field = QStringLiteral("dDate"), .title = QStringLiteral("送货日期"), .kind = ColumnKind::Date},
                 {.field = QStringLiteral("TheUnit"), .title = QStringLiteral("客户名称")},
                 {.field = QStringLiteral("IsSH"), .title = QStringLiteral("审核状态"), .kind = ColumnKind::Bool}},
                {QStringLiteral("BillCode")});
}

// Runs the query's SQL with its bound parameters and collects column 0 of each row as a string, in
// row order. Callers compare whole lists, so both order and duplicates count.
QStringList keysOf(const Database &db, const ListQuery &query)
{
    QStringList keys;
    QSqlQuery q = db.run(query.selectSql(), query.params());
    while (q.next())
        keys << q.value(0).toString();
    return keys;
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data supplies the rows for the test
// of the same name, which reads them with QFETCH.
class TstSearchClause : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init before every test function, so the SL_REQUIRE_ENGINE check comes first in
    // each one.
    void init() { SL_REQUIRE_ENGINE(); }
    void periodItems_data();
    void periodItems();
    void everyListItemGivesAWholeRange();
    void currentMonth();
    void fieldSearch_data();
    void fieldSearch();
    void longTextContains_data();
    void longTextContains();
    void documentSearch_data();
    void documentSearch();
    void lastYearThenMarchFindsLastYearsMarch();
};

// Each row gives today's date, the range's begin date before the items are applied, the items
// applied in turn, and the dates expected at the end. "上一年" and "下一年" step the range's own year,
// while "今年", "去年" and "前年" count from today.
void TstSearchClause::periodItems_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("expectedBegin");
    QTest::addColumn<QString>("expectedEnd");

    // Today is fixed at 2016-05-10, so "今年", "去年" and "前年" give 2016, 2015 and 2014 whatever the
    // begin date is.
    const QDate may2016(2016, 5, 10);
    QTest::newRow("今年") << may2016 << "2012-03-01" << QStringList{"今年"} << "2016-01-01" << "2016-12-31";
    QTest::newRow("去年") << may2016 << "2012-03-01" << QStringList{"去年"} << "2015-01-01" << "2015-12-31";
    QTest::newRow("前年") << may2016 << "2012-03-01" << QStringList{"前年"} << "2014-01-01" << "2014-12-31";
    QTest::newRow("上一年 steps the range's year") << may2016 << "2012-07-01" << QStringList{"上一年"} << "2011-01-01"
                                                 << "2011-12-31";
    // Traced: the range starts in 2016, the first "下一年" moves it to 2017 and the second to 2018,
    // then "6月份" selects 2018-06-01 to 2018-06-30.
    QTest::newRow("下一年 twice, then 6月份") << may2016 << "2016-03-01" << QStringList{"下一年", "下一年", "6月份"}
                                          << "2018-06-01" << "2018-06-30";
    QTest::newRow("去年, then 3月份") << may2016 << "2016-05-01" << QStringList{"去年", "3月份"} << "2015-03-01"
                                  << "2015-03-31";
    QTest::newRow("month takes the range's year") << may2016 << "2012-01-01" << QStringList{"3月份"} << "2012-03-01"
                                                  << "2012-03-31";
    QTest::newRow("1月份") << may2016 << "2016-05-01" << QStringList{"1月份"} << "2016-01-01" << "2016-01-31";
    QTest::newRow("2月份, leap year") << may2016 << "2016-05-01" << QStringList{"2月份"} << "2016-02-01" << "2016-02-29";
    QTest::newRow("2月份, common year") << may2016 << "2015-05-01" << QStringList{"2月份"} << "2015-02-01"
                                    << "2015-02-28";
    // These two rows check the Gregorian century rule: 2000 is divisible by 400 and has Feb 29,
    // while 2100 is divisible by 100 but not 400 and does not.
    QTest::newRow("2月份, 2000 is leap") << may2016 << "2000-05-01" << QStringList{"2月份"} << "2000-02-01"
                                      << "2000-02-29";
    QTest::newRow("2月份, 2100 is not") << may2016 << "2100-05-01" << QStringList{"2月份"} << "2100-02-01"
                                     << "2100-02-28";
    QTest::newRow("4月份 has 30 days") << may2016 << "2016-05-01" << QStringList{"4月份"} << "2016-04-01" << "2016-04-30";
    QTest::newRow("12月份") << may2016 << "2016-05-01" << QStringList{"12月份"} << "2016-12-01" << "2016-12-31";
    QTest::newRow("全年") << may2016 << "2013-08-01" << QStringList{"全年"} << "2013-01-01" << "2013-12-31";
    QTest::newRow("上半年") << may2016 << "2013-08-01" << QStringList{"上半年"} << "2013-01-01" << "2013-06-30";
    QTest::newRow("下半年") << may2016 << "2013-02-01" << QStringList{"下半年"} << "2013-07-01" << "2013-12-31";
    // With no begin date, a month item takes the year from today.
    QTest::newRow("no begin date: today's year") << may2016 << "" << QStringList{"3月份"} << "2016-03-01"
                                                 << "2016-03-31";
    // An unrecognized item returns false and leaves both dates as they were, including the fixed
    // end date that periodItems sets.
    QTest::newRow("unknown item changes nothing") << may2016 << "2012-03-01" << QStringList{"13月份"} << "2012-03-01"
                                                  << "2012-03-31";
}

void TstSearchClause::periodItems()
{
    QFETCH(QDate, today);
    QFETCH(QString, begin);
    QFETCH(QStringList, items);
    QFETCH(QString, expectedBegin);
    QFETCH(QString, expectedEnd);

    // The field name, value and approval state are set away from their defaults, so an item that
    // reset them would fail the checks at the end.
    TSearchObj s;
    s.FBeginDate = begin;
    // The end date is fixed whenever a begin date is given, so the unknown-item row can show it is
    // unchanged. An empty begin date leaves the end date empty too.
    s.FEndDate = begin.isEmpty() ? QString() : QStringLiteral("2012-03-31");
    s.FFieldName = QStringLiteral("TheUnit");
    s.FFieldValue = QStringLiteral("甲");
    s.FBs = TBillState::bsCancel;
    // Every item must return true, except in the row that uses "13月份".
    const bool known = !items.contains(QStringLiteral("13月份"));
    for (const QString &item : items)
        QCOMPARE(SearchClause::applyPeriodItem(s, item, today), known);
    QCOMPARE(s.FBeginDate, expectedBegin);
    QCOMPARE(s.FEndDate, expectedEnd);
    // The other filters stay as they were.
    QCOMPARE(s.FFieldValue, QStringLiteral("甲"));
    QCOMPARE(s.FBs, TBillState::bsCancel);
}

// Applies every listed year and month item to a fresh current-month range and checks that each one
// gives whole calendar months.
void TstSearchClause::everyListItemGivesAWholeRange()
{
    const QStringList years = SearchClause::yearItems();
    // The order of the year items is part of the contract. The test also fixes the number of month
    // items at exactly 15.
    QCOMPARE(years, (QStringList{"上一年", "下一年", "前年", "去年", "今年"}));
    const QStringList months = SearchClause::monthItems();
    QCOMPARE(months.size(), 15);
    for (const QString &item : years + months) {
        // A fresh object for each item keeps the items from building on one another.
        TSearchObj s = TSearchObj::currentMonth(QDate(2016, 5, 10));
        QVERIFY2(SearchClause::applyPeriodItem(s, item, QDate(2016, 5, 10)), qPrintable(item));
        const QDate b = QDate::fromString(s.FBeginDate, Qt::ISODate);
        const QDate e = QDate::fromString(s.FEndDate, Qt::ISODate);
        QVERIFY2(b.isValid() && e.isValid() && b.day() == 1 && b <= e, qPrintable(item));
        // The day after the end being the 1st means the end is the last day of its month. Together
        // with begin.day() == 1, the range covers whole months.
        QCOMPARE(e.addDays(1).day(), 1); // ends on a month's last day
    }
}

void TstSearchClause::currentMonth()
{
    // For February 2016 the default range is the 1st to the 29th. The field filter is empty, the
    // search is exact and every approval state is included.
    const TSearchObj s = TSearchObj::currentMonth(QDate(2016, 2, 10));
    QCOMPARE(s.FBeginDate, QStringLiteral("2016-02-01"));
    QCOMPARE(s.FEndDate, QStringLiteral("2016-02-29"));
    QVERIFY(s.FFieldName.isEmpty() && s.FFieldValue.isEmpty());
    QCOMPARE(s.FLike, false);
    QCOMPARE(s.FBs, TBillState::bsAll);
    QCOMPARE(SearchClause::monthItem(2), QStringLiteral("2月份"));
    QVERIFY(SearchClause::monthItems().contains(SearchClause::monthItem(12)));
}

void TstSearchClause::fieldSearch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    // All nine codes, in the order expected when the value is blank after trimming.
    const QStringList all{"A001", "A002", "A003", "A004", "A005", "A006", "A007", "A008", "A009"};
    QTest::newRow("substring") << "SpName" << "扳手" << false << QStringList{"A002"} << "";
    QTest::newRow("exact wants the whole value") << "SpName" << "扳手" << true << QStringList{} << "";
    QTest::newRow("exact whole value with a quote") << "SpName" << "O'Neil 扳手" << true << QStringList{"A002"} << "";
    QTest::newRow("quote in a substring") << "SpName" << "O'Neil" << false << QStringList{"A002"} << "";
    // "50%" finds A003 but not A004's "500", and "%" alone finds only A003, so the percent sign is
    // matched as itself. The underscore rows below test "_" the same way against A006's "axb".
    QTest::newRow("percent matches itself") << "SpName" << "50%" << false << QStringList{"A003"} << "";
    QTest::newRow("percent alone") << "SpName" << "%" << false << QStringList{"A003"} << "";
    QTest::newRow("underscore matches itself") << "SpName" << "a_b" << false << QStringList{"A005"} << "";
    QTest::newRow("underscore alone") << "SpName" << "_" << false << QStringList{"A005"} << "";
    // The C++ literal is k\s, which appears in A007's "back\slash".
    QTest::newRow("backslash matches itself") << "SpName" << "k\\s" << false << QStringList{"A007"} << "";
    // A substring search ignores case and finds both hammers. An exact search keeps case and finds
    // only A008.
    QTest::newRow("substring ignores case") << "SpName" << "HAMMER" << false << QStringList{"A008", "A009"} << "";
    QTest::newRow("exact keeps case") << "SpName" << "Hammer" << true << QStringList{"A008"} << "";
    QTest::newRow("value trimmed") << "SpName" << "  扳手 " << false << QStringList{"A002"} << "";
    // No store keeps a NUL. SQLite's LIKE stopped at it ("%丝刀" found "螺丝刀"), the server's driver cut the statement.
    QTest::newRow("NUL in a substring matches nothing") << "SpName" << QString(QStringLiteral("丝刀") + QChar(0) + QStringLiteral("x")) << false
                                                        << QStringList{} << "";
    QTest::newRow("NUL in an exact value matches nothing") << "SpName" << QString(QStringLiteral("螺丝刀") + QChar(0))
                                                           << true << QStringList{} << "";
    // SQLite refuses a LIKE pattern of more than 50,000 bytes.
    QTest::newRow("text longer than a LIKE pattern may be") << "SpName" << QString(60000, u'x') << false
                                                            << QStringList{} << "";
    // A value that is blank after trimming adds no filter, even when exact is requested.
    QTest::newRow("empty value lists all") << "SpName" << "   " << true << all << "";
    // The field name is matched against the list's columns without regard to case.
    QTest::newRow("field compared without case") << "spname" << "螺丝" << false << QStringList{"A001"} << "";
    // A date alone on a DateTime column covers the whole day. A001 and A002 are found, while A004
    // (one second before the day) and A003 (one second after it) are not.
    QTest::newRow("time stamp: the whole day") << "InputDate" << "2016-03-15" << false << QStringList{"A001", "A002"}
                                               << "";
    // A single-digit month is accepted, and exact is ignored for time stamps.
    QTest::newRow("time stamp: exact plays no part") << "InputDate" << "2016-3-16" << true << QStringList{"A003"} << "";
    // Both a month of 13 and a date written with slashes return the same invalidDateMessage.
    QTest::newRow("month 13 is no date") << "InputDate" << "2011-13-01" << false << QStringList{}
                                         << SearchClause::invalidDateMessage();
    QTest::newRow("text is no date") << "InputDate" << "2011/01/01" << false << QStringList{}
                                     << SearchClause::invalidDateMessage();
    QTest::newRow("price by amount") << "SpOutPrice" << "12.50" << false << QStringList{"A001"} << "";
    QTest::newRow("price needs a number") << "SpOutPrice" << "12元" << false << QStringList{}
                                          << "查询内容“12元”不是数字。";
    // A field name that is not one of the list's columns is rejected with a message that names it,
    // so the text never reaches the SQL.
    QTest::newRow("only the list's columns") << "SpName; DROP TABLE ZlSpInfo" << "x" << false << QStringList{}
                                             << "查询字段“SpName; DROP TABLE ZlSpInfo”不存在。";
}

void TstSearchClause::fieldSearch()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);

    TestDb t;
    insertProducts(t.db());
    ListQuery query = productQuery();
    const SearchConditions found = SearchClause::fieldSearch(query, t.db().dialect(), field, value, exact);
    QCOMPARE(found.error, error);
    // On an error, the conditions must be empty, and the query is not run.
    if (!found.ok()) {
        QVERIFY(found.conditions.isEmpty());
        return;
    }
    query.addConditions(found.conditions);
    QCOMPARE(keysOf(t.db(), query), expected);
}

void TstSearchClause::longTextContains_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    // 30,000 three-byte characters make about 90,000 UTF-8 bytes, well past the 50,000-byte LIKE
    // limit noted above. The rows still expect the needle to be found. The tail mixes ASCII
    // letters, wildcards, a backslash and a quote.
    const QString needle = QString(30000, u'长') + QStringLiteral("Ab%_\\'");
    // toUpper changes only the tail's "b" to "B", so the row checks that ASCII case is ignored
    // over a very long needle.
    QTest::newRow("found, ASCII case ignored") << QString(QStringLiteral("前") + needle.toUpper() + QStringLiteral("后")) << needle << true;
    // The same text with "XY" where the needle has "%_". A wildcard match would find it, but a
    // literal match must not.
    QTest::newRow("wildcards match themselves") << QString(QStringLiteral("前") + QString(30000, u'长') + QStringLiteral("AbXY\\'后"))
                                                << needle << false;
    QTest::newRow("not there") << QString(40000, u'短') << needle << false;
    // A short value, to check the ordinary path alongside the long one.
    QTest::newRow("short text still found") << QStringLiteral("甲Ab%_乙") << QStringLiteral("ab%_") << true;
}

void TstSearchClause::longTextContains()
{
    // Stored texts are limited by their columns, so the rule is tried on a bound value.
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    TestDb t;
    // The "table" is a subquery that casts the bound :hay to a long VARCHAR. This gives exactly
    // one row with one column, Hay, so the row comes back only if the condition matches.
    const ListQuery query(QStringLiteral("(SELECT CAST(:hay AS VARCHAR(100000)) AS Hay) h"),
                          {{.field = QStringLiteral("Hay"), .title = QStringLiteral("内容")}}, {QStringLiteral("Hay")});
    ListQuery q = query;
    q.bindColumnValue(QStringLiteral("hay"), stored);
    const SearchConditions found = SearchClause::fieldSearch(q, t.db().dialect(), QStringLiteral("Hay"), typed, false);
    QVERIFY2(found.ok(), qPrintable(found.error));
    q.addConditions(found.conditions);
    QSqlQuery r = t.db().run(q.selectSql(), q.params());
    // QTEST compares whether a row came back with the data row's "found" value.
    QTEST(r.next(), "found");
}

void TstSearchClause::documentSearch_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("like");
    // The approval state is carried as an int in the data and cast back to TBillState in
    // documentSearch.
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    const int all = int(TBillState::bsAll);
    const int approved = int(TBillState::bsComfir);
    const int unapproved = int(TBillState::bsCancel);
    // B02 on the 1st and B04 on the 31st are included, while B01 and B05 just outside are not. T01
    // is left out by the BillType = 1 condition that documentSearch adds.
    QTest::newRow("month: first and last day included")
        << "2016-03-01" << "2016-03-31" << "" << "" << false << all << QStringList{"B02", "B03", "B04"} << "";
    QTest::newRow("leap February") << "2016-02-01" << "2016-02-29" << "" << "" << false << all << QStringList{"B01"}
                                   << "";
    QTest::newRow("approved only") << "2016-03-01" << "2016-03-31" << "" << "" << false << approved
                                   << QStringList{"B03"} << "";
    QTest::newRow("unapproved only") << "2016-03-01" << "2016-03-31" << "" << "" << false << unapproved
                                     << QStringList{"B02", "B04"} << "";
    // With like set, "甲公司" also matches B02's "甲公司分店". Without it, only B04's exact value matches.
    QTest::newRow("customer contains") << "2016-03-01" << "2016-03-31" << "TheUnit" << "甲公司" << true << all
                                       << QStringList{"B02", "B04"} << "";
    QTest::newRow("customer exact") << "2016-03-01" << "2016-03-31" << "TheUnit" << "甲公司" << false << all
                                    << QStringList{"B04"} << "";
    // Between January and June, B01 and B05 are the approved bills whose unit contains "甲". B03 is
    // approved too, but its unit does not contain it.
    QTest::newRow("field and approval together") << "2016-01-01" << "2016-06-30" << "TheUnit" << "甲" << true
                                                 << approved << QStringList{"B01", "B05"} << "";
    QTest::newRow("wildcard is literal") << "2016-01-01" << "2016-12-31" << "TheUnit" << "%" << true << all
                                         << QStringList{} << "";
    // The field filter applies only when there is both a field name and a non-blank value. Missing
    // either one leaves the date range alone.
    QTest::newRow("no field name: no field filter") << "2016-03-01" << "2016-03-31" << "" << "甲" << true << all
                                                    << QStringList{"B02", "B03", "B04"} << "";
    QTest::newRow("no value: no field filter") << "2016-03-01" << "2016-03-31" << "TheUnit" << " " << false << all
                                               << QStringList{"B02", "B03", "B04"} << "";
    // 2016-02-30 does not exist, so the begin date is refused.
    QTest::newRow("begin is no date") << "2016-02-30" << "2016-03-31" << "" << "" << false << all << QStringList{}
                                      << SearchClause::invalidDateMessage();
    QTest::newRow("unknown field") << "2016-03-01" << "2016-03-31" << "TheUnit'--" << "甲" << true << all
                                   << QStringList{} << "查询字段“TheUnit'--”不存在。";
}

void TstSearchClause::documentSearch()
{
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, like);
    QFETCH(int, state);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);

    TestDb t;
    insertBills(t.db());
    const Dialect &d = t.db().dialect();
    ListQuery query = shipmentQuery();
    TSearchObj s;
    s.FBeginDate = begin;
    s.FEndDate = end;
    s.FFieldName = field;
    s.FFieldValue = value;
    s.FLike = like;
    s.FBs = TBillState(state);
    const SearchConditions found = SearchClause::documentSearch(query, d, s);
    QCOMPARE(found.error, error);
    if (!found.ok())
        return;
    query.addConditions(found.conditions);
    // Restricts the results to type 1 bills after the search conditions, so T01 stays out. This
    // condition has no parameters.
    query.addCondition({QStringLiteral("BillType = 1"), {}});
    QCOMPARE(keysOf(t.db(), query), expected);
}

// Checks that a month item chosen after "去年" keeps last year rather than today's year.
void TstSearchClause::lastYearThenMarchFindsLastYearsMarch()
{
    TestDb t;
    insertBills(t.db());
    TSearchObj s = TSearchObj::currentMonth(QDate(2017, 5, 10));
    // Today is 2017-05-10, so "去年" moves the range into 2016.
    QVERIFY(SearchClause::applyPeriodItem(s, QStringLiteral("去年"), QDate(2017, 5, 10)));
    // "3月份" takes the range's year, giving 2016-03-01 to 2016-03-31.
    QVERIFY(SearchClause::applyPeriodItem(s, QStringLiteral("3月份"), QDate(2017, 5, 10)));
    ListQuery query = shipmentQuery();
    const SearchConditions found = SearchClause::documentSearch(query, t.db().dialect(), s);
    QVERIFY(found.ok());
    query.addConditions(found.conditions);
    // No BillType condition is added here, so type 2 bill T01 (2016-03-10) is found along with
    // March's three type 1 bills.
    QCOMPARE(keysOf(t.db(), query), (QStringList{"B02", "B03", "B04", "T01"}));
}

// Generates a main that runs the tests under a QCoreApplication. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstSearchClause)
#include "tst_searchclause.moc"

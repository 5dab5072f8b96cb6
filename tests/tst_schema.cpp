/*
 * Checks the schema a new database is built with: every declared table and column exists, the rows
 * a fresh account set starts with, the menu-and-control shape of the rights catalogue, cascading
 * deletes from bill headers to their lines, unique codes, exact money and date round trips, and
 * matching DDL from both SQL dialects. Each test builds its own TestDb, so nothing carries from
 * one test to the next, and init calls SL_REQUIRE_ENGINE before every test. The helpers at the top
 * insert minimal bill headers and lines, and turn a thrown SalesError into a boolean so that
 * refused inserts can be asserted.
 */
#include "app/money.h"
#include "data/accountsetfactory.h"
#include "data/schema.h"
#include "security/passwordhash.h"
#include "security/rightscatalogue.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Inserts a bill header with BillType 1 dated 2016-03-15. The date goes through the dialect so
// each engine gets its own date value, and the amount goes through Money::toDb. Money::parse is
// dereferenced unchecked, so money must be a parseable amount.
void insertBill(const Database &db, const QString &code, const QString &money = QStringLiteral("0"))
{
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, BillMoney) VALUES (:c, 1, :d, :m)"),
           {{QStringLiteral("c"), code},
            {QStringLiteral("d"), db.dialect().dateValue(QDate(2016, 3, 15))},
            {QStringLiteral("m"), Money::parse(money)->toDb()}});
}

// Inserts line sh of bill code for product P1 with quantity 10000. It creates no header, so the
// line only stands if a SXCH row with that code exists.
void insertLine(const Database &db, const QString &code, int sh)
{
    db.run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty) VALUES (:c, :sh, 'P1', 10000)"),
           {{QStringLiteral("c"), code}, {QStringLiteral("sh"), sh}});
}

// Returns true only when f throws SalesError. A normal return gives false, and any other exception
// passes on to the caller.
bool fails(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SalesError &) {
        return true;
    }
    return false;
}

}

// Qt Test runs init before every other private slot, each of which checks one property of the
// schema.
class TstSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SL_REQUIRE_ENGINE(); }
    void everyTableAndColumnExists();
    void registerTables();
    void startingRows();
    void rightsCatalogueIsATree();
    void noLineOutlivesItsHeader();
    void uniqueCodes_data();
    void uniqueCodes();
    void moneyIsExactAfterRoundTrip();
    void datesKeepTheDay();
    void ddlIsGeneratedForBothEngines();
};

// The column count must equal the declared one, so an extra column in the database fails as well
// as a missing one. Names are matched case-insensitively because an engine may report them in
// another case.
void TstSchema::everyTableAndColumnExists()
{
    TestDb t;
    for (const Schema::Table &table : Schema::accountTables()) {
        QVERIFY2(t.db().hasTable(table.name), qPrintable(table.name));
        const QStringList have = t.db().columnsOf(table.name);
        QCOMPARE(have.size(), table.columns.size());
        for (const Schema::Column &c : table.columns)
            QVERIFY2(have.contains(c.name, Qt::CaseInsensitive), qPrintable(table.name + u'.' + c.name));
    }
}

// A register database holds only the register tables; the SXCH check confirms that account tables
// are not created there.
void TstSchema::registerTables()
{
    TestDb t(TestDb::Kind::Register);
    for (const Schema::Table &table : Schema::registerTables()) {
        QVERIFY(t.db().hasTable(table.name));
        QCOMPARE(t.db().columnsOf(table.name).size(), table.columns.size());
    }
    QVERIFY(!t.db().hasTable(QStringLiteral("SXCH")));
}

// Checks the seeded rows: exactly one admin user, whose stored password is a hash that verifies
// the empty string and whose UseState is 1; one ZlFunModule row per rights catalogue entry; one
// ZlReport row per delivery-note template; and at least three rows in each lookup table.
void TstSchema::startingRows()
{
    TestDb t;
    QSqlQuery q = t.db().run(QStringLiteral("SELECT UserName, UserPassWord, UseState FROM ZlUserInfo WHERE UserCode='admin'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("超级管理员"));
    const QString stored = q.value(1).toString();
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(PasswordHash::verify(QString(), stored));
    // A single space must not verify, so the empty password is matched exactly rather than after
    // trimming.
    QVERIFY(!PasswordHash::verify(QStringLiteral(" "), stored));
    QCOMPARE(q.value(2).toInt(), 1);
    QVERIFY(!q.next());

    QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZlFunModule")).toInt(), int(rightsCatalogue().size()));
    QStringList reports;
    QSqlQuery r = t.db().run(QStringLiteral("SELECT ReportName FROM ZlReport ORDER BY ReportName"));
    while (r.next())
        reports << r.value(0).toString();
    // The template list is sorted so that the comparison does not depend on the order the factory
    // returns the names in.
    QStringList expected = AccountSetFactory::deliveryNoteTemplates();
    expected.sort();
    QCOMPARE(reports, expected);
    for (const QString &lookup : {QStringLiteral("ZlDW"), QStringLiteral("ZLMoneyType"), QStringLiteral("ZlShType")})
        QVERIFY2(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(lookup)).toInt() >= 3, qPrintable(lookup));
}

// Reads ZlFunModule as a two-level tree. Rows with IfForm 1 are menus and must sit at the root
// (UpKey 0). Every other row is a control whose UpKey must be some menu's MainKey. Every row needs
// a non-empty ModuleChName.
void TstSchema::rightsCatalogueIsATree()
{
    TestDb t;
    QHash<int, QString> menus;
    QSqlQuery q = t.db().run(QStringLiteral("SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm FROM ZlFunModule"));
    QList<std::tuple<int, int, QString>> controls;
    while (q.next()) {
        QVERIFY(!q.value(3).toString().isEmpty());
        if (q.value(4).toInt() == 1) {
            QCOMPARE(q.value(1).toInt(), 0);
            menus.insert(q.value(0).toInt(), q.value(2).toString());
        } else {
            controls.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
        }
    }
    // Each of these menu names must be present among the menu rows.
    for (const char *item : {"mmSysSet", "mmOperMan", "mmCustom", "mmEmp", "mmSpInfo", "mmSXCH", "mmSXTH", "mmSXSK",
                             "mmYs", "mmspsum", "N65", "mmOut"})
        QVERIFY2(menus.values().contains(QString::fromLatin1(item)), item);
    // gated collects the menus that own at least one control. It must equal exactly these seven,
    // so a control under any other menu, or one of these menus without controls, fails.
    QSet<QString> gated;
    for (const auto &[key, up, name] : controls) {
        QVERIFY2(menus.contains(up), qPrintable(name));
        gated.insert(menus.value(up));
    }
    QCOMPARE(gated, QSet<QString>({QStringLiteral("mmEmp"), QStringLiteral("mmCustom"), QStringLiteral("mmSpInfo"),
                                   QStringLiteral("mmSXCH"), QStringLiteral("mmSXTH"), QStringLiteral("mmSXSK"),
                                   QStringLiteral("mmOperMan")}));
    // At least one control named btnNoSh must hang under the mmSXCH menu.
    QVERIFY(std::any_of(controls.cbegin(), controls.cend(), [&](const auto &c) {
        return menus.value(std::get<1>(c)) == QLatin1String("mmSXCH") && std::get<2>(c) == QLatin1String("btnNoSh");
    }));
}

// Checks the links from line tables to their headers. A line for an unknown bill code is refused,
// and so is a second line with an SH already used. Deleting a header removes its lines, for both
// SXCH/SXCH_2 and SXSK/SXSK_2.
void TstSchema::noLineOutlivesItsHeader()
{
    TestDb t;
    const Database &db = t.db();
    insertBill(db, QStringLiteral("No.20160315-00001"));
    insertLine(db, QStringLiteral("No.20160315-00001"), 1);
    insertLine(db, QStringLiteral("No.20160315-00001"), 2);
    QVERIFY(fails([&] { insertLine(db, QStringLiteral("No.20160315-00099"), 1); }));
    QVERIFY(fails([&] { insertLine(db, QStringLiteral("No.20160315-00001"), 2); })); // line number taken

    // Only the header is deleted, so the count of zero shows that both of its lines went with it.
    db.run(QStringLiteral("DELETE FROM SXCH WHERE BillCode=:c"), {{QStringLiteral("c"), QStringLiteral("No.20160315-00001")}});
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH_2")).toInt(), 0);

    db.run(QStringLiteral("INSERT INTO SXSK (BillCode, dDate) VALUES ('SK.20160315-00001', :d)"),
           {{QStringLiteral("d"), db.dialect().dateValue(QDate(2016, 3, 15))}});
    db.run(QStringLiteral("INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, ThisGet) VALUES ('SK.20160315-00001', 1, 'x', 5)"));
    // This delete has no WHERE and removes every receipt header; its line must go with it.
    db.run(QStringLiteral("DELETE FROM SXSK"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK_2")).toInt(), 0);
}

// Each row is one insert that the test runs twice. The column it fills must be unique; the unit
// lookup's DWName counts as such a code.
void TstSchema::uniqueCodes_data()
{
    QTest::addColumn<QString>("insert");
    QTest::newRow("bill code") << "INSERT INTO SXCH (BillCode) VALUES ('No.1')";
    QTest::newRow("receipt code") << "INSERT INTO SXSK (BillCode) VALUES ('SK.1')";
    QTest::newRow("product code") << "INSERT INTO ZlSpInfo (SpCode) VALUES ('P1')";
    QTest::newRow("customer code") << "INSERT INTO ZlCustom (CusCode) VALUES ('C1')";
    QTest::newRow("employee code") << "INSERT INTO ZlEmployee (EmpCode) VALUES ('E1')";
    QTest::newRow("user code") << "INSERT INTO ZlUserInfo (UserCode) VALUES ('u1')";
    QTest::newRow("unit") << "INSERT INTO ZlDW (DWName) VALUES ('打')";
}

// The first insert must succeed. The second must throw DbError, and the dialect must recognise it
// as a unique violation; any other database error fails with the driver's message.
void TstSchema::uniqueCodes()
{
    QFETCH(QString, insert);
    TestDb t;
    t.db().execute(insert);
    try {
        t.db().execute(insert);
        QFAIL("a second row with the same code was stored");
    } catch (const DbError &e) {
        QVERIFY2(t.db().dialect().isUniqueViolation(e.error()), e.what());
    }
}

// GetedMoney is 0.1 + 0.2 computed in Money, and YsMoney is a separately parsed 0.3. In binary
// floating point these two differ, so the equality in the WHERE clause, the comparison with :v and
// the zero difference hold only if amounts are kept exact.
void TstSchema::moneyIsExactAfterRoundTrip()
{
    TestDb t;
    const Database &db = t.db();
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillMoney, YhMoney, YsMoney, GetedMoney) VALUES ('No.1', :a, :b, :s, :g)"),
           {{QStringLiteral("a"), Money::parse(QStringLiteral("0.1"))->toDb()},
            {QStringLiteral("b"), Money::parse(QStringLiteral("0.2"))->toDb()},
            {QStringLiteral("s"), Money::parse(QStringLiteral("0.3"))->toDb()},
            {QStringLiteral("g"), (*Money::parse(QStringLiteral("0.1")) + *Money::parse(QStringLiteral("0.2"))).toDb()}});
    // The arithmetic runs in SQL. The GROUP BY over the single row lets SUM sit beside the plain
    // expressions, and the bound :v makes the engine itself compare 0.1 + 0.2 with 0.3.
    QSqlQuery q = db.run(QStringLiteral("SELECT BillMoney + YhMoney, YsMoney - GetedMoney, SUM(BillMoney + YhMoney) FROM SXCH "
                                        "WHERE YsMoney = GetedMoney AND BillMoney + YhMoney = :v GROUP BY BillMoney, YhMoney, YsMoney, GetedMoney"),
                         {{QStringLiteral("v"), Money::parse(QStringLiteral("0.3"))->toDb()}});
    QVERIFY(q.next());
    QCOMPARE(Money::fromDb(q.value(0)), *Money::parse(QStringLiteral("0.3")));
    QVERIFY(Money::fromDb(q.value(1)).isZero());
    QCOMPARE(Money::fromDb(q.value(2)), *Money::parse(QStringLiteral("0.3"))); // SUM comes back as numeric on PostgreSQL
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE YsMoney <> GetedMoney")).toInt(), 0);
}

// Stores a date and a date-time and reads them back through the dialect's readers. monthKey must
// give "2016-03" and yearKey "2016". A dateRange with the same day at both ends must still find
// the row, so the range includes its end day.
void TstSchema::datesKeepTheDay()
{
    TestDb t;
    const Database &db = t.db();
    insertBill(db, QStringLiteral("No.20160315-00001"));
    db.run(QStringLiteral("UPDATE SXCH SET InputDate=:t"),
           {{QStringLiteral("t"), db.dialect().dateTimeValue(QDateTime(QDate(2016, 3, 15), QTime(9, 5, 7)))}});
    QSqlQuery q = db.run(QStringLiteral("SELECT dDate, InputDate, %1, %2 FROM SXCH WHERE %3")
                             .arg(db.dialect().monthKey(QStringLiteral("dDate")), db.dialect().yearKey(QStringLiteral("dDate")),
                                  db.dialect().dateRange(QStringLiteral("dDate"), QStringLiteral(":b"), QStringLiteral(":e"))),
                         {{QStringLiteral("b"), db.dialect().dateValue(QDate(2016, 3, 15))},
                          {QStringLiteral("e"), db.dialect().dateValue(QDate(2016, 3, 15))}});
    QVERIFY(q.next());
    QCOMPARE(Dialect::readDate(q.value(0)), QDate(2016, 3, 15));
    QCOMPARE(Dialect::readDateTime(q.value(1)), QDateTime(QDate(2016, 3, 15), QTime(9, 5, 7)));
    QCOMPARE(q.value(2).toString(), QStringLiteral("2016-03"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("2016"));
}

void TstSchema::ddlIsGeneratedForBothEngines()
{
    // Both dialects describe the same tables with the same columns.
    for (const Schema::Table &table : Schema::accountTables()) {
        const QStringList lite = Dialect::forEngine(Engine::SQLite).createTable(table);
        const QStringList pg = Dialect::forEngine(Engine::PostgreSQL).createTable(table);
        // createTable returns one statement for the table plus one per index, and both engines
        // must return the same number.
        QCOMPARE(lite.size(), pg.size());
        QCOMPARE(lite.size(), 1 + table.indexes.size());
    }
    // findTable and column are dereferenced unchecked, so SXCH.YsMoney must be declared. On
    // PostgreSQL the definition must contain bigint, so money is stored there as an integer.
    const Schema::Column *money = Schema::findTable(QStringLiteral("SXCH"))->column(QStringLiteral("YsMoney"));
    QVERIFY(Dialect::forEngine(Engine::PostgreSQL).columnDefinition(*money).contains(QLatin1String("bigint")));
}

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"

/*
 * Tests the demo master-data generator. It checks the EAN-13 bar-code rule, the wording of the
 * built-in catalogue, and what DemoData::fillMasterData writes: counts, links to the lookup and
 * class tables, bar codes, audit columns and class-tree depth. It also checks that a seed always
 * gives the same data, that a book that already holds data is refused, and how long a large fill
 * takes. count and digest read the filled database; digest lets whole tables be compared across
 * separate databases.
 */
#include "app/error.h"
#include "masterdata/democatalogue.h"
#include "masterdata/demodata.h"
#include "masterdata/productclassstore.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

int count(const Database &db, const QString &sql)
{
    // Used for COUNT(*) queries, so the first row's first column is the answer.
    return db.scalar(sql).toInt();
}

/** A digest of the generated content of a table, time stamps left out. */
QByteArray digest(const Database &db, const QString &sql)
{
    // Each value is followed by 0x1f and each row by 0x1e, so ("ab","c") and ("a","bc") hash
    // differently. The queries must sort their rows for the digest to be stable.
    QCryptographicHash h(QCryptographicHash::Sha1);
    QSqlQuery q = db.run(sql);
    while (q.next()) {
        for (int i = 0; i < q.record().count(); ++i) {
            h.addData(q.value(i).toString().toUtf8());
            h.addData(QByteArrayView("\x1f"));
        }
        h.addData(QByteArrayView("\x1e"));
    }
    return h.result();
}

// Ordered by code, so two databases with the same content give the same digest.
const QString ProductContent = QStringLiteral(
    "SELECT SpCode, SpName, SpSn, SpKg, SpDw, SpClass, SpOutPrice, SpState, SpNote, SpPinPai FROM ZlSpInfo ORDER BY SpCode");
const QString CustomerContent = QStringLiteral(
    "SELECT CusCode, CusName, CusMan, CusPhone, CusFax, CusAddr, CusEmail, CusUrl, CusBank, CusAccNo, CusTaxNo, "
    "CusNote, CusState FROM ZlCustom ORDER BY CusCode");

}

class TstDemoData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { SL_REQUIRE_ENGINE(); }
    void ean13_data();
    void ean13();
    void catalogueReadsLikeAShop();
    void smallFill();
    void sameSeedSameData();
    void refusesABookWithData();
    void largeFillTiming();
};

void TstDemoData::ean13_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    // EAN-13 weighs the first twelve digits 1,3,1,3…. For 4006381333931 the sum is 89, so the
    // check digit is (10 − 9) % 10 = 1.
    QTest::newRow("4006381333931") << "4006381333931" << true;
    QTest::newRow("9780306406157") << "9780306406157" << true;
    QTest::newRow("5901234123457") << "5901234123457" << true;
    QTest::newRow("Chinese prefix") << "6901234567892" << true;
    // Weighted sum 6 + 27 + 27 = 60, so the check digit is 0.
    QTest::newRow("check digit 0") << "6900000000090" << true;
    QTest::newRow("wrong check digit") << "4006381333932" << false;
    // Swapping 1 and 3 between weight 1 and weight 3 changes the sum by 4, so the check fails.
    QTest::newRow("swapped digits") << "4006383133931" << false;
    QTest::newRow("twelve digits") << "400638133393" << false;
    QTest::newRow("letter") << "40063813339a1" << false;
}

void TstDemoData::ean13()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(DemoData::isValidEan13(code), valid);
}

void TstDemoData::catalogueReadsLikeAShop()
{
    // One or two characters from the CJK Unified Ideographs block, and nothing else.
    static const QRegularExpression unit(QStringLiteral("^[\\x{4e00}-\\x{9fff}]{1,2}$"));
    for (const DemoCatalogue::Leaf &leaf : DemoCatalogue::leaves()) {
        QVERIFY(!leaf.brands.isEmpty());
        for (const DemoCatalogue::Item &item : leaf.items) {
            // A label for failure messages that names the catalogue path and stem.
            const QString where = leaf.path.join(u'/') + u' ' + item.stem;
            // A name is brand, flavour and stem: a stem of one character never stands alone.
            if (item.stem.size() < 2)
                QVERIFY2(item.needsFlavour && !leaf.flavours.isEmpty(), qPrintable(where));
            QSet<QString> seen;
            for (const DemoCatalogue::Variant &v : item.variants) {
                const QString what = where + u' ' + v.spec + u'/' + v.unit;
                // Units are words such as 瓶, 箱, 千克: no counts or sizes slipped in from the model.
                QVERIFY2(unit.match(v.unit).hasMatch(), qPrintable(what));
                // A spec must be non-blank, with no blanks around it.
                QVERIFY2(!v.spec.trimmed().isEmpty() && v.spec == v.spec.trimmed(), qPrintable(what));
                // A price from 1 to 999 999 cents.
                QVERIFY2(v.cents > 0 && v.cents < 1000000, qPrintable(what));
                // Each spec and unit pair is unique within an item.
                QVERIFY2(!seen.contains(v.spec + v.unit), qPrintable(what));
                seen.insert(v.spec + v.unit);
            }
        }
    }
    // A model may hold a slash of its own.
    bool staples = false;
    for (const DemoCatalogue::Leaf &leaf : DemoCatalogue::leaves())
        for (const DemoCatalogue::Item &item : leaf.items)
            if (item.stem == QStringLiteral("订书钉")) {
                staples = true;
                // The staples' first spec contains a slash, so slashes inside a model must not be
                // taken as separators.
                QCOMPARE(item.variants.first().spec, QStringLiteral("24/6 1000枚"));
                QCOMPARE(item.variants.first().unit, QStringLiteral("盒"));
                QCOMPARE(item.variants.first().cents, 250);
            }
    QVERIFY(staples);
}

// A small fill, checked against its own summary and against the database.
void TstDemoData::smallFill()
{
    TestDb t;
    const Database &db = t.db();
    DemoOptions o;
    o.products = 300;
    o.customers = 100;
    o.employees = 12;
    const DemoSummary s = DemoData::fillMasterData(db, o);
    QCOMPARE(s.products, 300);
    QCOMPARE(s.customers, 100);
    QCOMPARE(s.employees, 12);

    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")), 300);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT SpCode) FROM ZlSpInfo")), 300);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlCustom")), 100);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT CusCode) FROM ZlCustom")), 100);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlEmployee")), 12);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT EmpName) FROM ZlEmployee")), 12);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpClass")), s.classes);

    // Every product sits in a class that exists, with a unit and a model from the lookup lists.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo p LEFT JOIN ZlSpClass c ON c.MainID = p.SpClass "
                                      "WHERE c.MainID IS NULL")),
             0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo p WHERE NOT EXISTS "
                                      "(SELECT 1 FROM ZlDW d WHERE d.DWName = p.SpDw)")),
             0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo p WHERE NOT EXISTS "
                                      "(SELECT 1 FROM ZlKg k WHERE k.SpKg = p.SpKg)")),
             0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo WHERE SpName = '' OR SpOutPrice <= 0")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlCustom WHERE CusName = '' OR CusMan = '' "
                                      "OR CusPhone = '' OR CusAddr = '' OR CusType <> '我的客户'")),
             0);

    // Bar codes: thirteen digits with a valid check digit, all different.
    QSqlQuery q = db.run(QStringLiteral("SELECT SpSn FROM ZlSpInfo"));
    QSet<QString> barcodes;
    while (q.next()) {
        const QString sn = q.value(0).toString();
        QVERIFY2(DemoData::isValidEan13(sn), qPrintable(sn));
        barcodes.insert(sn);
    }
    QCOMPARE(barcodes.size(), 300);

    // A tree three levels deep, parents before children.
    const QList<ZlSpClass> classes = ProductClassStore(db).all();
    // Root ParentID 0 has depth 0; a child's depth is its parent's plus one. For example, a top
    // class is 1, its child 2, and its grandchild 3.
    QHash<int, int> depth{{0, 0}};
    int deepest = 0;
    for (const ZlSpClass &c : classes) {
        // Fails if all() lists a child before its parent, since the parent's depth is not known
        // yet.
        QVERIFY(depth.contains(c.ParentID));
        depth[c.MainID] = depth[c.ParentID] + 1;
        deepest = std::max(deepest, depth[c.MainID]);
    }
    QCOMPARE(deepest, 3);

    // Audit columns as the stores write them.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo WHERE OperMan <> '超级管理员' OR InputDate IS NULL "
                                      "OR LastModDate IS NULL")),
             0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlCustom WHERE InputDate IS NULL")), 0);
}

void TstDemoData::sameSeedSameData()
{
    DemoOptions o;
    o.products = 120;
    o.customers = 60;
    TestDb a, b, c;
    DemoData::fillMasterData(a.db(), o);
    DemoData::fillMasterData(b.db(), o);
    // Only the seed changes, so a different digest comes from the seed alone.
    o.seed += 1;
    DemoData::fillMasterData(c.db(), o);
    QCOMPARE(digest(a.db(), ProductContent), digest(b.db(), ProductContent));
    QCOMPARE(digest(a.db(), CustomerContent), digest(b.db(), CustomerContent));
    QVERIFY(digest(a.db(), ProductContent) != digest(c.db(), ProductContent));
    QVERIFY(digest(a.db(), CustomerContent) != digest(c.db(), CustomerContent));
}

void TstDemoData::refusesABookWithData()
{
    TestDb t;
    DemoOptions o;
    o.products = 10;
    o.customers = 10;
    DemoData::fillMasterData(t.db(), o);
    o.products = 50;
    // The second fill must throw, and the counts below show it left none of its rows behind.
    QVERIFY_THROWS_EXCEPTION(SalesError, DemoData::fillMasterData(t.db(), o));
    QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")), 10);
    QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM ZlCustom")), 10);
}

void TstDemoData::largeFillTiming()
{
    // SALESLEDGER_DEMO_SIZE measures other sizes, e.g. 100000.
    const int size = qEnvironmentVariableIntValue("SALESLEDGER_DEMO_SIZE") > 0
        ? qEnvironmentVariableIntValue("SALESLEDGER_DEMO_SIZE")
        : 20000;
    TestDb t;
    DemoOptions o;
    o.products = size;
    o.customers = size;
    const DemoSummary s = DemoData::fillMasterData(t.db(), o);
    qInfo("demo fill on %s: %d products + %d customers in %lld ms", qPrintable(engineName()), size, size,
          s.elapsedMs);
    QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")), size);
    QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM ZlCustom")), size);
    // The time comes from the generator's own summary, not from the test.
    QVERIFY2(s.elapsedMs < 30000, "a bulk fill should take seconds, not minutes");
}

QTEST_GUILESS_MAIN(TstDemoData)
#include "tst_demodata.moc"

// The import service on both engines: every problem found by row before
// anything is written, a clean sheet written whole in one transaction, the
// tables untouched by every failure; and the command that runs it.

#include "app/money.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "data/workbookreader.h"
#include "masterdata/customerstore.h"
#include "masterdata/importservice.h"
#include "masterdata/importtemplates.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "testdb.h"
#include "testhome.h"
#include "xlsxfixture.h"

#include <QDate>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

namespace {

using Row = XlsxFixture::Row;
// The operator name passed to every store and import call. Imported rows are compared against it
// in OperMan.
const QString Oper = QStringLiteral("张会计");

/** Every row of a table as text, so a comparison tells whether anything changed. */
QStringList snapshot(const Database &db, const QString &table, const QString &key)
{
    // Ordering by the key column makes two snapshots equal exactly when no row was added, removed
    // or changed, whatever order the engine stores rows in.
    QSqlQuery q = db.run(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        // One line per row, its fields as text joined by |.
        out << fields.join(u'|');
    }
    return out;
}

// The row numbers of every problem, in report order. The cases below expect row 0 for problems
// about the whole sheet.
QList<int> problemRows(const ImportReport &r)
{
    QList<int> rows;
    for (const ImportProblem &p : r.problems)
        rows << p.row;
    return rows;
}

// Five titles that mapByTitles finds by themselves. The product rows below follow this column
// order: code, name, price, note, unit.
const Row ProductTitles{QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("送货单价"),
                        QStringLiteral("备注"), QStringLiteral("计量单位")};

} // namespace

// init gives each test function a fresh database and home. Each starts with one product class plus
// a product and a customer both coded EXIST. cleanup drops all of it, so no test sees another's
// writes.
class TestImportService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void productSheets_data();
    void productSheets();
    void storedAsTheSheetShowsThem();
    void nulInACsvCellIsRefused_data();
    void nulInACsvCellIsRefused();
    void customersWithTheHelpTextsTitles();
    void choicesInTheDialogsOrder_data();
    void choicesInTheDialogsOrder();
    void cancelLeavesNothing();
    void sheetFailingHalfWayLeavesNothing();
    void checkOnlyWritesNothing();
    void templatesMapThemselvesAndImport();
    void commandLine();

private:
    /** Runs the import of `rows` (titles first) with the titles mapped by themselves. */
    ImportReport import(ImportTarget target, const QList<Row> &rows, const QString &state = MasterState::InUse);

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TestHome> m_home;
    // The id of the class made in init. Products imported here are filed under it.
    int m_class = 0;
};

void TestImportService::init()
{
    SL_REQUIRE_ENGINE();
    m_db = std::make_unique<TestDb>();
    m_home = std::make_unique<TestHome>();
    const Database &db = m_db->db();
    // The class created here is the one every product import in these tests names in classId.
    m_class = ProductClassStore(db).addChild(0, QStringLiteral("饮料"), Oper);
    ZlSpInfo p;
    p.SpCode = QStringLiteral("EXIST");
    p.SpName = QStringLiteral("已有商品");
    p.SpClass = m_class;
    // An existing product and customer both coded EXIST, for the already-in-the-book cases.
    ProductStore(db).insert(p, Oper);
    ZlCustom c;
    c.CusCode = QStringLiteral("EXIST");
    c.CusName = QStringLiteral("已有客户");
    CustomerStore(db).insert(c, Oper);
}

void TestImportService::cleanup()
{
    // The database is released before the home directory that its files may live in.
    m_db.reset();
    m_home.reset();
}

ImportReport TestImportService::import(ImportTarget target, const QList<Row> &rows, const QString &state)
{
    // A fresh UUID file name per call, so several imports in one test never share a file.
    const QString file = m_home->file(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".xlsx"));
    // QVERIFY cannot be used in a function that returns a report, so setup failures abort the run
    // instead.
    if (!XlsxFixture::write(file, rows))
        qFatal("cannot write %s", qPrintable(file));
    WorkbookReader reader;
    if (!reader.open(file))
        qFatal("cannot read %s", qPrintable(reader.errorString()));
    ImportOptions options;
    // Columns are found from the sheet's own titles. A sheet with no title row gives no optional,
    // and value_or turns that into an empty list.
    options.columns = ImportService::mapByTitles(target, reader.columnTitles(0).value_or(QStringList()));
    if (options.columns.isEmpty()) // an empty sheet: columns chosen all the same
        options.columns = ImportService::mapByTitles(target, {ProductTitles[0].toString(), ProductTitles[1].toString()});
    options.classId = m_class;
    options.state = state;
    // Sheet 0 is checked and, if clean, written under the test's class and the given state.
    return ImportService(m_db->db(), target).run(reader, 0, options, Oper);
}

void TestImportService::productSheets_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<int>("written");        // -1: refused
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QList<int>>("problemRows");
    QTest::addColumn<QString>("problem");    // in the first problem

    const QString s1 = QStringLiteral("P1"), s2 = QStringLiteral("P2");
    const QString a = QStringLiteral("苹果"), b = QStringLiteral("梨");
    // Rows without a code after the coded ones are skipped, not reported as problems: two rows
    // written, two skipped.
    QTest::newRow("trailing rows without a code")
        << QList<Row>{ProductTitles, {s1, a, 1}, {s2, b, 2}, {QString(), QStringLiteral("没有编码")}, {QVariant(), QVariant(), 3}}
        << 2 << 2 << QList<int>{} << QString();
    // A name of blanks counts as empty, and that one problem blocks the whole sheet. Nothing is
    // written, although rows 2 and 4 are fine.
    QTest::newRow("a code but no name")
        << QList<Row>{ProductTitles, {s1, a, 1}, {s2, QStringLiteral("  "), 2}, {QStringLiteral("P3"), b}}
        << -1 << 0 << QList<int>{3} << QStringLiteral("第3行：货品名称为空");
    // "12元" is refused, while "1,234.5" with a thousands comma passes, so only row 2 is listed.
    QTest::newRow("a text price")
        << QList<Row>{ProductTitles, {s1, a, QStringLiteral("12元")}, {s2, b, QStringLiteral("1,234.5")}}
        << -1 << 0 << QList<int>{2} << QStringLiteral("第2行：送货单价“12元”不是数字");
    // Zero and up are accepted, but -1 is refused.
    QTest::newRow("a negative price") << QList<Row>{ProductTitles, {s1, a, -1}} << -1 << 0 << QList<int>{2}
                                      << QStringLiteral("不能为负数");
    // A date cell in the price column is reported by its ISO text.
    QTest::newRow("a date as the price") << QList<Row>{ProductTitles, {s1, a, QDate(2024, 3, 1)}} << -1 << 0
                                         << QList<int>{2} << QStringLiteral("“2024-03-01”不是数字");
    // Spaces around the code are trimmed before the duplicate check, so " P1 " on row 4 clashes
    // with P1 on row 2.
    QTest::newRow("a code twice in the sheet")
        << QList<Row>{ProductTitles, {s1, a}, {s2, b}, {QStringLiteral(" P1 "), QStringLiteral("又一个")}}
        << -1 << 0 << QList<int>{4} << QStringLiteral("第4行：货品编码“P1”与第2行重复");
    // EXIST was stored by init, so it clashes with the account set, not with the sheet.
    QTest::newRow("a code already in the book")
        << QList<Row>{ProductTitles, {s1, a}, {QStringLiteral("EXIST"), b}} << -1 << 0 << QList<int>{3}
        << QStringLiteral("第3行：货品编码“EXIST”在账套中已存在");
    // A 51-character name against a 50-character limit. The message quotes both counts.
    QTest::newRow("a name longer than its column")
        << QList<Row>{ProductTitles, {s1, QString(51, u'长')}} << -1 << 0 << QList<int>{2}
        << QStringLiteral("货品名称太长，最多50个字（现有51个字）");
    // Row 2 gives three problems: the existing code, the empty name and the text price "x". Row 4
    // gives two: a duplicate of row 2 and a negative price. All five are listed in row order.
    QTest::newRow("every problem listed, in row order")
        << QList<Row>{ProductTitles, {QStringLiteral("EXIST"), QString(), QStringLiteral("x")}, {s1, a}, {s1, b, -2}}
        << -1 << 0 << QList<int>{2, 2, 2, 4, 4} << QStringLiteral("第2行");
    // With no data rows, the single problem sits on row 0 with the nothing-to-import message.
    QTest::newRow("an empty sheet") << QList<Row>{} << -1 << 0 << QList<int>{0} << ImportMessages::NothingToImport;
    QTest::newRow("titles only") << QList<Row>{ProductTitles} << -1 << 0 << QList<int>{0} << ImportMessages::NothingToImport;
    // The one row has no code and is skipped (skipped 1), which leaves nothing to import.
    QTest::newRow("only rows without a code")
        << QList<Row>{ProductTitles, {QVariant(), a, 1}} << -1 << 1 << QList<int>{0} << ImportMessages::NothingToImport;
}

void TestImportService::productSheets()
{
    QFETCH(QList<Row>, rows);
    QFETCH(int, written);
    QFETCH(int, skipped);
    QFETCH(QList<int>, problemRows);
    QFETCH(QString, problem);

    const Database &db = m_db->db();
    // The table is captured before the import and compared afterwards, so a refusal must leave it
    // exactly as it was.
    const QStringList before = snapshot(db, QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"));
    const ImportReport r = import(ImportTarget::Products, rows);
    // The global qualifier reaches the free function, which the fetched local of the same name
    // hides.
    QCOMPARE(::problemRows(r), problemRows);
    QCOMPARE(r.skipped, qint64(skipped));
    if (!problem.isEmpty())
        QVERIFY2(r.problems.first().text.contains(problem), qPrintable(r.problems.first().text));
    const QStringList after = snapshot(db, QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"));
    // A refused sheet leaves the table unchanged. An imported one grows it by exactly the written
    // count.
    if (written < 0) {
        QVERIFY(!r.imported);
        QCOMPARE(after, before);
    } else {
        QVERIFY(r.imported);
        QCOMPARE(r.rows, qint64(written));
        QCOMPARE(after.size(), before.size() + written);
    }
}

void TestImportService::nulInACsvCellIsRefused_data()
{
    QTest::addColumn<ImportTarget>("target");
    QTest::addColumn<QString>("titles");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("problem");
    QTest::newRow("customers") << ImportTarget::Customers << QStringLiteral("单位编码,单位名称,备注")
                               << QStringLiteral("ZlCustom") << QStringLiteral("CusCode")
                               << QStringLiteral("第3行：备注含有空字符（\\0），不能导入。");
    QTest::newRow("products") << ImportTarget::Products << QStringLiteral("货品编码,货品名称,备注")
                              << QStringLiteral("ZlSpInfo") << QStringLiteral("SpCode")
                              << QStringLiteral("第3行：备注含有空字符（\\0），不能导入。");
}

void TestImportService::nulInACsvCellIsRefused()
{
    // A text file may carry a NUL, which no engine stores as read (the server's driver cut the statement at it).
    QFETCH(ImportTarget, target);
    QFETCH(QString, titles);
    QFETCH(QString, table);
    QFETCH(QString, key);
    const Database &db = m_db->db();
    const QString file = m_home->file(QStringLiteral("nul.csv"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF"); // with its mark the file reads as UTF-8 text, NUL and all
    // The NUL sits inside the quoted note of data row 3, between two characters. Rows 1 and 2 are
    // clean.
    f.write((titles + QStringLiteral("\r\nN1,第一,好\r\nN2,第二,\"前") + QChar(0) + QStringLiteral("后\"\r\n")).toUtf8());
    f.close();
    const QStringList before = snapshot(db, table, key);
    WorkbookReader reader;
    // The file opens as text. The NUL is only caught by the import service's checks.
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    ImportOptions options;
    options.columns = ImportService::mapByTitles(target, reader.columnTitles(0).value_or(QStringList()));
    options.classId = m_class;
    const ImportReport r = ImportService(db, target).run(reader, 0, options, Oper);
    QVERIFY(!r.imported);
    QCOMPARE(::problemRows(r), QList<int>{3});
    // QTEST compares against the data column named problem, which is why it was never fetched.
    QTEST(r.problems.first().text, "problem");
    QCOMPARE(snapshot(db, table, key), before);
}

void TestImportService::storedAsTheSheetShowsThem()
{
    // Spaces around code and name, a formula-like note, a date as the note, a text price with a
    // comma and spaces, and a number as the code, all imported as Disabled.
    const ImportReport r = import(ImportTarget::Products,
                                  {ProductTitles,
                                   {QStringLiteral(" P1 "), QStringLiteral(" 苹果 "), 12.3, QStringLiteral("=1+1"), QStringLiteral("箱")},
                                   {QStringLiteral("P2"), QStringLiteral("梨"), QStringLiteral(" 1,234.56789 "), QDate(2024, 3, 1)},
                                   {1001, QStringLiteral("数字编码")}},
                                  MasterState::Disabled);
    QVERIFY2(r.imported, qPrintable(r.lines().join(u'\n')));
    const ProductStore store(m_db->db());
    const auto p1 = store.load(QStringLiteral("P1"));
    QVERIFY(p1);
    QCOMPARE(p1->SpName, QStringLiteral("苹果"));
    // Money counts ten-thousandths, so 12.3 must be exactly 123000 units.
    QCOMPARE(p1->SpOutPrice.units(), 123000); // 12.3000, not 12.2999...
    QCOMPARE(p1->SpNote, QStringLiteral("=1+1"));
    QCOMPARE(p1->SpDw, QStringLiteral("箱"));
    QCOMPARE(p1->SpClass, m_class);
    QCOMPARE(p1->SpState, MasterState::Disabled);
    QCOMPARE(p1->OperMan, Oper);
    QVERIFY(p1->InputDate.isValid());
    QCOMPARE(p1->SpCount, Money());
    const auto p2 = store.load(QStringLiteral("P2"));
    // "1,234.56789" is read as 1234.56789 and rounded to 1234.5679, which is 12345679 units.
    QCOMPARE(p2->SpOutPrice.units(), 12345679); // rounded to four places
    // A date cell in a text column is stored as its ISO text.
    QCOMPARE(p2->SpNote, QStringLiteral("2024-03-01"));
    // No column was mapped to SpSn, so it stays empty.
    QCOMPARE(p2->SpSn, QString());
    // The numeric code 1001 is stored under the text "1001".
    const auto p3 = store.load(QStringLiteral("1001"));
    QVERIFY(p3);
    // A row with no price stores zero.
    QCOMPARE(p3->SpOutPrice, Money());
}

void TestImportService::customersWithTheHelpTextsTitles()
{
    // The titles cover the customer fields plus one column no field maps to; that extra column is
    // ignored.
    const QList<Row> rows = {
        {QStringLiteral("单位编码"), QStringLiteral("单位名称"), QStringLiteral("联系人"), QStringLiteral("联系电话"),
         QStringLiteral("帐号"), QStringLiteral("备注"), QStringLiteral("没人要的列")},
        {QStringLiteral("C1"), QStringLiteral("华联"), QStringLiteral("王经理"), 13800138000.0, QStringLiteral("0200 1234"),
         QStringLiteral("老客户"), QStringLiteral("x")},
        {QStringLiteral("C2"), QStringLiteral("百货")},
    };
    const ImportReport r = import(ImportTarget::Customers, rows, MasterState::Disabled);
    QVERIFY2(r.imported, qPrintable(r.lines().join(u'\n')));
    QCOMPARE(r.rows, 2);
    const auto c1 = CustomerStore(m_db->db()).load(QStringLiteral("C1"));
    QVERIFY(c1);
    QCOMPARE(c1->CusName, QStringLiteral("华联"));
    // The phone, given as a double holding a whole number, is stored as plain digits with no
    // decimal part.
    QCOMPARE(c1->CusPhone, QStringLiteral("13800138000"));
    QCOMPARE(c1->CusAccNo, QStringLiteral("0200 1234"));
    QCOMPARE(c1->CusNote, QStringLiteral("老客户"));
    // CusType is not in the sheet; the import fills in a fixed value.
    QCOMPARE(c1->CusType, QStringLiteral("我的客户"));
    QCOMPARE(c1->CusState, MasterState::Disabled);
    QCOMPARE(c1->YsMoney, Money());
    QCOMPARE(c1->OperMan, Oper);

    // The same codes again: refused by row, the first import untouched.
    const QStringList before = snapshot(m_db->db(), QStringLiteral("ZlCustom"), QStringLiteral("CusCode"));
    // The same rows again, mapped the same way.
    const ImportReport again = import(ImportTarget::Customers, rows);
    // Both codes now clash with stored customers, so rows 2 and 3 are listed and nothing is
    // written.
    QCOMPARE(problemRows(again), (QList<int>{2, 3}));
    QVERIFY(again.problems.first().text.contains(QStringLiteral("客户编码“C1”在账套中已存在")));
    QCOMPARE(snapshot(m_db->db(), QStringLiteral("ZlCustom"), QStringLiteral("CusCode")), before);
}

void TestImportService::choicesInTheDialogsOrder_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("mapped");
    QTest::addColumn<int>("classId"); // -1: the test's class
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");

    const int customers = int(ImportTarget::Customers), products = int(ImportTarget::Products);
    const QString inUse = MasterState::InUse;
    // checkChoices reports the first missing choice. For customers that is code, then name, then
    // state; for products code, name, class, then state.
    QTest::newRow("customers: code first") << customers << QStringList{} << 0 << QString() << ImportMessages::ChooseCustomerCode;
    QTest::newRow("customers: then the name") << customers << QStringList{"CusCode"} << 0 << QString()
                                              << ImportMessages::ChooseCustomerName;
    QTest::newRow("customers: then the state") << customers << QStringList{"CusCode", "CusName"} << 0 << QString()
                                               << ImportMessages::ChooseCustomerState;
    // A state given as literal text rather than taken from MasterState still gets the state
    // message.
    QTest::newRow("customers: a state of its own") << customers << QStringList{"CusCode", "CusName"} << 0
                                                   << QStringLiteral("在用") << ImportMessages::ChooseCustomerState;
    QTest::newRow("customers: complete") << customers << QStringList{"CusCode", "CusName"} << 0 << inUse << QString();
    QTest::newRow("products: code first") << products << QStringList{"SpName"} << -1 << inUse << ImportMessages::ChooseProductCode;
    QTest::newRow("products: then the name") << products << QStringList{"SpCode"} << -1 << inUse
                                             << ImportMessages::ChooseProductName;
    QTest::newRow("products: then the class") << products << QStringList{"SpCode", "SpName"} << 0 << QString()
                                              << ImportMessages::ChooseProductClass;
    // Class id 999999 is not in the fresh database and gets the class message, like a class of 0.
    QTest::newRow("products: a class that is gone") << products << QStringList{"SpCode", "SpName"} << 999999 << inUse
                                                    << ImportMessages::ChooseProductClass;
    QTest::newRow("products: then the state") << products << QStringList{"SpCode", "SpName"} << -1 << QString()
                                              << ImportMessages::ChooseProductState;
    QTest::newRow("products: complete") << products << QStringList{"SpCode", "SpName"} << -1 << inUse << QString();
}

void TestImportService::choicesInTheDialogsOrder()
{
    QFETCH(int, target);
    QFETCH(QStringList, mapped);
    QFETCH(int, classId);
    QFETCH(QString, state);
    QFETCH(QString, message);
    ImportOptions options;
    // Each mapped field gets the next column index. Only which fields are present matters to
    // checkChoices.
    for (int i = 0; i < mapped.size(); ++i)
        options.columns.insert(mapped[i], i);
    // -1 in the data stands for the class created in init.
    options.classId = classId < 0 ? m_class : classId;
    options.state = state;
    const ImportService service(m_db->db(), ImportTarget(target));
    // checkChoices throws SalesError with the message. Not throwing means the choices are
    // complete, so the expected message must then be empty.
    try {
        service.checkChoices(options);
        QVERIFY2(message.isEmpty(), qPrintable(message));
    } catch (const SalesError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestImportService::cancelLeavesNothing()
{
    QList<Row> rows{ProductTitles};
    for (int i = 0; i < 3000; ++i)
        rows.append({QStringLiteral("K%1").arg(i), QStringLiteral("商品%1").arg(i), i});
    const QString file = m_home->file(QStringLiteral("big.xlsx"));
    QVERIFY(XlsxFixture::write(file, rows));
    WorkbookReader reader;
    QVERIFY(reader.open(file));
    ImportOptions options;
    // The sheet has a title row, so the optional is dereferenced directly.
    options.columns = ImportService::mapByTitles(ImportTarget::Products, *reader.columnTitles(0));
    options.classId = m_class;
    const QStringList before = snapshot(m_db->db(), QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"));
    int calls = 0;
    double last = -1;
    bool rising = true;
    const ImportReport r = ImportService(m_db->db(), ImportTarget::Products)
                               .run(reader, 0, options, Oper, [&](double share) {
                                   // Every reported share must lie between the previous one and
                                   // 1.0.
                                   rising = rising && share >= last && share <= 1.0;
                                   last = share;
                                   return ++calls < 8; // well past the first written rows
                               });
    // A cancelled run reports cancelled and not imported, and the table must be as before.
    QVERIFY(r.cancelled);
    QVERIFY(!r.imported);
    QVERIFY(rising);
    QCOMPARE(snapshot(m_db->db(), QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode")), before);

    // Not cancelled, the same sheet goes in whole and the progress ends at 1.
    const ImportReport full = ImportService(m_db->db(), ImportTarget::Products)
                                  .run(reader, 0, options, Oper, [&](double share) {
                                      // The same reader serves a second run that reads the sheet
                                      // from its start: all 3000 rows go in, and the last share
                                      // seen is 1.0.
                                      last = share;
                                      return true;
                                  });
    QVERIFY(full.imported);
    QCOMPARE(full.rows, 3000);
    QCOMPARE(last, 1.0);
}

// A sheet that opens but breaks after its first rows: the rows read before the
// break were written inside the transaction, which is rolled back.
void TestImportService::sheetFailingHalfWayLeavesNothing()
{
    // 5000 rows, enough that many are written before the broken end is reached.
    QList<Row> rows{ProductTitles};
    for (int i = 0; i < 5000; ++i)
        rows.append({QStringLiteral("H%1").arg(i), QStringLiteral("半途%1").arg(i), i});
    const QString good = m_home->file(QStringLiteral("whole.csv"));
    QFile f(good);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Every value is written unquoted. None of the texts contains a comma or quote.
    for (const Row &r : std::as_const(rows)) {
        QStringList texts;
        for (const QVariant &v : r)
            texts << v.toString();
        f.write(texts.join(u',').toUtf8() + '\n');
    }
    f.write("LAST,\"quote never closed\n"); // found only at the end of the file
    f.close();
    WorkbookReader reader;
    QVERIFY(reader.open(good));
    ImportOptions options;
    options.columns = ImportService::mapByTitles(ImportTarget::Products, *reader.columnTitles(0));
    options.classId = m_class;
    const QStringList before = snapshot(m_db->db(), QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"));
    // When the reader fails mid-sheet, run throws instead of returning a report, and no product
    // row may remain.
    try {
        ImportService(m_db->db(), ImportTarget::Products).run(reader, 0, options, Oper);
        QFAIL("the broken file was imported");
    } catch (const SalesError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("引号")), qPrintable(e.message()));
    }
    QCOMPARE(snapshot(m_db->db(), QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode")), before);
}

void TestImportService::checkOnlyWritesNothing()
{
    const QString file = m_home->file(QStringLiteral("ok.xlsx"));
    QVERIFY(XlsxFixture::write(file, {ProductTitles, {QStringLiteral("Q1"), QStringLiteral("好")}}));
    WorkbookReader reader;
    QVERIFY(reader.open(file));
    ImportOptions options;
    options.columns = ImportService::mapByTitles(ImportTarget::Products, *reader.columnTitles(0));
    options.classId = m_class;
    const QStringList before = snapshot(m_db->db(), QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"));
    // check validates the whole sheet without writing. It reports one clean row and no import.
    const ImportReport r = ImportService(m_db->db(), ImportTarget::Products).check(reader, 0, options);
    QVERIFY(r.ok());
    QCOMPARE(r.rows, 1);
    QVERIFY(!r.imported);
    QCOMPARE(snapshot(m_db->db(), QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode")), before);
}

void TestImportService::templatesMapThemselvesAndImport()
{
    for (const ImportTarget target : {ImportTarget::Customers, ImportTarget::Products}) {
        QString error;
        // ensure creates the target's template under the home path and returns its path, or an
        // empty string with the reason in error.
        const QString file = ImportTemplates::ensure(m_home->path(), target, &error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        QCOMPARE(file, ImportTemplates::path(m_home->path(), target));
        WorkbookReader reader;
        QVERIFY(reader.open(file));
        // Each template has two sheets, with the data on sheet 0.
        QCOMPARE(reader.sheetNames().size(), 2);
        const QStringList titles = *reader.columnTitles(0);
        // The titles cover every field of the target, one column each.
        QCOMPARE(titles.size(), ImportService::fields(target).size());
        // Every mapping box finds its column by itself.
        QCOMPARE(ImportService::mapByTitles(target, titles).size(), titles.size());
        ImportOptions options;
        options.columns = ImportService::mapByTitles(target, titles);
        options.classId = m_class;
        const ImportReport r = ImportService(m_db->db(), target).run(reader, 0, options, Oper);
        QVERIFY2(r.imported, qPrintable(r.lines().join(u'\n')));
        // Each template's sample rows import cleanly, two per target.
        QCOMPARE(r.rows, 2);
        // A template that exists is left as it is.
        QFile f(file);
        // One byte is appended so the size shows whether ensure rewrote the file.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write("x");
        f.close();
        const qint64 size = QFileInfo(file).size();
        // Called again without an error pointer, ensure returns the same path and leaves the file
        // as it is.
        QCOMPARE(ImportTemplates::ensure(m_home->path(), target), file);
        QCOMPARE(QFileInfo(file).size(), size);
    }
    const auto p = ProductStore(m_db->db()).load(QStringLiteral("P0001"));
    QVERIFY(p);
    // P0001 comes from the products template's sample rows. 365000 units is a price of 36.5.
    QCOMPARE(p->SpOutPrice.units(), 365000);
}

void TestImportService::commandLine()
{
    TestHome home;
    QStringList account;
    QString serverName;
    // Set up before anything can fail, so the PostgreSQL account is dropped even when a check ends
    // the test early. A failed unregister is only a warning, so the drop still runs.
    const auto dropServer = qScopeGuard([&] {
        if (serverName.isEmpty())
            return;
        try {
            auto reg = Database::openPostgres(testServer(), AccountSetFactory::ServerRegisterName);
            reg->run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName = :n"), {{QStringLiteral("n"), serverName}});
        } catch (const SalesError &e) {
            qWarning("could not unregister %s: %s", qPrintable(serverName), e.what());
        }
        dropPgDatabase(serverName);
    });
    // PostgreSQL gets a uniquely named account registered on the test server, and the extra
    // arguments that name it. Otherwise a local account is initialised in the home directory.
    if (engineUnderTest() == Engine::PostgreSQL) {
        // Ten hex characters of a UUID keep parallel runs from sharing an account name.
        serverName = QStringLiteral("slimport_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        const CliResult init = runCli(home, {QStringLiteral("server-init"), QStringLiteral("--pg"), testServerConnInfo(),
                                             QStringLiteral("--account"), serverName, QStringLiteral("--write-settings")});
        QVERIFY2(init.code == 0, qPrintable(init.out + init.err));
        account = {QStringLiteral("--account"), serverName};
    } else {
        const CliResult init = runCli(home, {QStringLiteral("init")});
        QVERIFY2(init.code == 0, qPrintable(init.err));
    }
    // Opens the account the command line works on, server or local file.
    auto open = [&]() -> std::unique_ptr<Database> {
        if (!serverName.isEmpty())
            return Database::openPostgres(testServer(), serverName);
        return Database::openSqlite(home.file(QStringLiteral("data/默认账套.db")));
    };
    int classId = 0;
    {
        // The connection lives only inside this block, so none is held open while the command
        // runs.
        auto db = open();
        classId = ProductClassStore(*db).addChild(0, QStringLiteral("文具"), Oper);
    }
    const QString cls = QString::number(classId);

    // Titles of the shop's own; --map names them.
    const QString file = home.file(QStringLiteral("商品.xlsx"));
    // A note sheet comes first and the data is on the sheet named by --sheet. Its titles are not
    // the field labels, so --map ties fields to them.
    QVERIFY(XlsxFixture::write(file, {{{QStringLiteral("说明"), {{QStringLiteral("这一页不是数据")}}},
                                       {QStringLiteral("货品"),
                                        {{QStringLiteral("编号"), QStringLiteral("品名"), QStringLiteral("单价")},
                                         {QStringLiteral("W1"), QStringLiteral("铅笔"), 1.5},
                                         {QStringLiteral("W2"), QStringLiteral("橡皮"), QStringLiteral("一元")},
                                         {QStringLiteral("W1"), QStringLiteral("钢笔"), 20}}}}}));
    // The arguments shared by every products run; the PostgreSQL account arguments are appended
    // last.
    const QStringList base = QStringList{QStringLiteral("import"), QStringLiteral("products"), file,
                                         QStringLiteral("--sheet"), QStringLiteral("货品"), QStringLiteral("--map"),
                                         QStringLiteral("SpCode=编号"), QStringLiteral("SpName=品名"),
                                         QStringLiteral("SpOutPrice=单价"), QStringLiteral("--class"), cls}
        + account;
    // Row 3 has a text price and row 4 repeats W1. The run exits with 1, prints both problems on
    // stdout and the failure message on stderr.
    const CliResult refused = runCli(home, base);
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.out.contains(QStringLiteral("第3行：送货单价“一元”不是数字。")), qPrintable(refused.out));
    QVERIFY2(refused.out.contains(QStringLiteral("第4行：货品编码“W1”与第2行重复。")), qPrintable(refused.out));
    QVERIFY(refused.err.contains(ImportMessages::ProductFailed));
    {
        auto db = open();
        // Not even the clean row 2 was written.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")).toInt(), 0);
    }

    // Mended, checked, then imported.
    QVERIFY(XlsxFixture::write(file, {{{QStringLiteral("货品"),
                                        {{QStringLiteral("编号"), QStringLiteral("品名"), QStringLiteral("单价")},
                                         {QStringLiteral("W1"), QStringLiteral("铅笔"), 1.5},
                                         {QStringLiteral("W2"), QStringLiteral("橡皮"), QStringLiteral("1")}}}}}));
    // --check-only exits with 0 and reports the row count.
    const CliResult checked = runCli(home, base + QStringList{QStringLiteral("--check-only")});
    QVERIFY2(checked.code == 0, qPrintable(checked.out + checked.err));
    QVERIFY(checked.out.contains(QStringLiteral("rows: 2")));
    // The state is given as text on the command line and is expected to be stored as
    // MasterState::Disabled.
    const CliResult done = runCli(home, base + QStringList{QStringLiteral("--state"), QStringLiteral("停用")});
    QVERIFY2(done.code == 0, qPrintable(done.out + done.err));
    QVERIFY(done.out.contains(ImportMessages::ProductSuccess));
    {
        auto db = open();
        const auto w1 = ProductStore(*db).load(QStringLiteral("W1"));
        QVERIFY(w1);
        // 1.5 is 15000 units.
        QCOMPARE(w1->SpOutPrice.units(), 15000);
        QCOMPARE(w1->SpState, MasterState::Disabled);
        // The command line records its own fixed operator name, not the one used by the other
        // tests.
        QCOMPARE(w1->OperMan, QStringLiteral("超级管理员"));
        QCOMPARE(w1->SpClass, classId);
    }

    // Customers whose titles are the dialog's labels need no --map; a damaged file is refused with "错误，".
    const QString customers = home.file(QStringLiteral("客户.csv"));
    // Titles that are the dialog's labels are found without --map.
    home.writeFile(QStringLiteral("客户.csv"), "客户编码,客户名称,联系电话\nK1,甲公司,010-1\n");
    const CliResult cus = runCli(home, QStringList{QStringLiteral("import"), QStringLiteral("customers"), customers} + account);
    QVERIFY2(cus.code == 0, qPrintable(cus.out + cus.err));
    // The file starts with the zip local-header signature but is no zip. Open fails, exit 1, and
    // stderr starts with the open-failure prefix.
    home.writeFile(QStringLiteral("坏.xlsx"), "PK\x03\x04 not really a zip");
    const CliResult bad = runCli(home, QStringList{QStringLiteral("import"), QStringLiteral("customers"),
                                                   home.file(QStringLiteral("坏.xlsx"))} + account);
    QCOMPARE(bad.code, 1);
    QVERIFY2(bad.err.startsWith(ImportMessages::OpenFailedPrefix), qPrintable(bad.err));
    // An unknown target is a usage error with exit code 2.
    const CliResult wrong = runCli(home, {QStringLiteral("import"), QStringLiteral("suppliers"), customers});
    QCOMPARE(wrong.code, 2);
    // Mapping a product field in a customer import is also a usage error, exit code 2.
    const CliResult badMap = runCli(home, QStringList{QStringLiteral("import"), QStringLiteral("customers"), customers,
                                                      QStringLiteral("--map"), QStringLiteral("SpCode=客户编码")} + account);
    QCOMPARE(badMap.code, 2);
}

QTEST_GUILESS_MAIN(TestImportService)
#include "tst_importservice.moc"

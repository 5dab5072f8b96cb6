/*
 * Qt Test suite for the master-data stores: products, customers, employees, product classes and
 * the small lookup lists. Each test builds its own TestDb, so no test sees another's rows. The
 * helpers in the anonymous namespace build minimal valid records and write bills straight into the
 * bill tables. They also turn a thrown SalesError into its message, so each rule is checked by its
 * exact user-facing text. RecordKind puts the three record stores behind one set of callables, so
 * the duplicate-code and retire-when-used rules run as data rows. The last test drives every
 * statement path with a NUL in a bound value and expects one refusal message.
 */
#include "app/error.h"
#include "data/database.h"
#include "data/statementcache.h"
#include "masterdata/batchinsert.h"
#include "masterdata/customerstore.h"
#include "masterdata/employeestore.h"
#include "masterdata/lookupstore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace {

// Operator name passed to every store write; the audit checks compare the stored OperMan column
// against it.
const QString Oper = QStringLiteral("张会计");

/** The message of the SalesError `f` throws; empty when it throws none. */
QString errorOf(const std::function<void()> &f)
{
    // Only SalesError is caught, so any other exception leaves the lambda and fails the test. A
    // call that succeeds returns an empty string, so a QCOMPARE against a non-empty message fails
    // both when nothing is thrown and when the text differs.
    try {
        f();
    } catch (const SalesError &e) {
        return e.message();
    }
    return {};
}

// Reads one value through Database::scalar and converts it with QVariant::toInt, which gives 0 for
// a null or non-numeric result.
int count(const Database &db, const QString &sql, const QVariantMap &params = {})
{
    return db.scalar(sql, params).toInt();
}

// Bills written straight into the tables, as the bill windows would leave them.
void insertShipment(const Database &db, const QString &billCode, const QString &unitCode, const QString &handler,
                    const QString &spCode = {})
{
    // Writes only the header columns the use checks need. The date goes through the dialect's
    // dateValue so it binds in the engine's own format. SXMan holds the handler's name, not an
    // employee code.
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, UnitCode, SXMan) VALUES (:b, 1, :d, :u, :m)"),
           {{QStringLiteral("b"), billCode},
            {QStringLiteral("d"), db.dialect().dateValue(QDate(2016, 3, 15))},
            {QStringLiteral("u"), unitCode},
            {QStringLiteral("m"), handler}});
    // A detail line is added only when a product code is given; the "product on a shipment line"
    // row relies on this line to put the product in use.
    if (!spCode.isEmpty())
        db.run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpQty) VALUES (:b, 1, :s, 10000)"),
               {{QStringLiteral("b"), billCode}, {QStringLiteral("s"), spCode}});
}

// Receipts name a customer in UnitCode and a handler in SKMan; the "receipt only" rows check that
// a receipt alone puts the record in use.
void insertReceipt(const Database &db, const QString &billCode, const QString &unitCode, const QString &handler)
{
    db.run(QStringLiteral("INSERT INTO SXSK (BillCode, dDate, UnitCode, SKMan) VALUES (:b, :d, :u, :m)"),
           {{QStringLiteral("b"), billCode},
            {QStringLiteral("d"), db.dialect().dateValue(QDate(2016, 3, 15))},
            {QStringLiteral("u"), unitCode},
            {QStringLiteral("m"), handler}});
}

// Each call adds a new top-level class under parent 0 and returns its id, so two calls give two
// classes. Products need a class that exists, as the requiredFields rows with 0 and 9999 show.
int topClass(const Database &db)
{
    return ProductClassStore(db).addChild(0, QStringLiteral("食品"), Oper);
}

// Smallest product the insert rules accept: code, name, class and a 3.5 sale price. The
// dereference assumes Money::parse succeeds on the text.
ZlSpInfo product(const QString &code, int cls, const QString &name = QStringLiteral("苏打饼干"))
{
    ZlSpInfo p;
    p.SpCode = code;
    p.SpName = name;
    p.SpClass = cls;
    p.SpOutPrice = *Money::parse(QStringLiteral("3.5"));
    return p;
}

// Customer with only code and name set; the other fields keep their defaults.
ZlCustom customer(const QString &code, const QString &name = QStringLiteral("杭州恒达商贸有限公司"))
{
    ZlCustom c;
    c.CusCode = code;
    c.CusName = name;
    return c;
}

// The in-date set here is read back unchanged in textsTrimmedAndAuditColumns.
ZlEmployee employee(const QString &code, const QString &name)
{
    ZlEmployee e;
    e.EmpCode = code;
    e.EmpName = name;
    e.EmpInDate = QDate(2015, 6, 1);
    return e;
}

/**
 * The three kinds of record that bills name, behind one face so the rules
 * they share are tested once. `make(code, name)` inserts one.
 */
struct RecordKind
{
    std::function<void(const Database &, const QString &code, const QString &name)> make;
    // Plain delete; the tests expect it to throw inUseMessage while any bill names the record.
    std::function<void(const Database &, const QString &code)> remove;
    // Returns Deleted for an unused record and Retired when it is in use; the retired row keeps
    // existing with its state set.
    std::function<RemoveOutcome(const Database &, const QString &code)> removeOrRetire;
    std::function<bool(const Database &, const QString &code)> isInUse;
    std::function<std::optional<QString>(const Database &, const QString &code)> state; ///< nullopt: no row
    // Taken from the store's own constant. The data rows repeat the literal text, so both the
    // constant and the wording are pinned.
    QString duplicateMessage;
    QString inUseMessage;
    // State text that removeOrRetire is expected to write: 停用 for products and customers, 离职 for
    // employees.
    QString retiredState;
};

// Any name other than "product" or "customer" gives the employee kind, so a misspelt data row
// would silently test employees. Each lambda builds a fresh store over the database it is given,
// so nothing is cached between calls.
RecordKind kind(const QString &name)
{
    RecordKind k;
    if (name == QLatin1String("product")) {
        k.make = [](const Database &db, const QString &code, const QString &n) {
            // Every product made this way also gets its own new top-level class through topClass.
            ProductStore(db).insert(product(code, topClass(db), n), Oper);
        };
        k.remove = [](const Database &db, const QString &code) { ProductStore(db).remove(code); };
        k.removeOrRetire = [](const Database &db, const QString &code) {
            return ProductStore(db).removeOrRetire(code, Oper);
        };
        k.isInUse = [](const Database &db, const QString &code) { return ProductStore(db).isInUse(code); };
        k.state = [](const Database &db, const QString &code) -> std::optional<QString> {
            const auto p = ProductStore(db).load(code);
            return p ? std::optional<QString>(p->SpState) : std::nullopt;
        };
        k.duplicateMessage = ProductMessages::DuplicateCode;
        // The in-use messages are literals here rather than store constants, so a wording change
        // in a store breaks these tests.
        k.inUseMessage = QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。");
        k.retiredState = QStringLiteral("停用");
    } else if (name == QLatin1String("customer")) {
        k.make = [](const Database &db, const QString &code, const QString &n) {
            CustomerStore(db).insert(customer(code, n), Oper);
        };
        k.remove = [](const Database &db, const QString &code) { CustomerStore(db).remove(code); };
        k.removeOrRetire = [](const Database &db, const QString &code) {
            return CustomerStore(db).removeOrRetire(code, Oper);
        };
        k.isInUse = [](const Database &db, const QString &code) { return CustomerStore(db).isInUse(code); };
        k.state = [](const Database &db, const QString &code) -> std::optional<QString> {
            const auto c = CustomerStore(db).load(code);
            return c ? std::optional<QString>(c->CusState) : std::nullopt;
        };
        k.duplicateMessage = CustomerMessages::DuplicateCode;
        k.inUseMessage = QStringLiteral("该客户已经开始使用，不能删除，如不使用请修改为停用状态。");
        k.retiredState = QStringLiteral("停用");
    } else {
        k.make = [](const Database &db, const QString &code, const QString &n) {
            EmployeeStore(db).insert(employee(code, n), Oper);
        };
        k.remove = [](const Database &db, const QString &code) { EmployeeStore(db).remove(code); };
        k.removeOrRetire = [](const Database &db, const QString &code) {
            return EmployeeStore(db).removeOrRetire(code, Oper);
        };
        k.isInUse = [](const Database &db, const QString &code) { return EmployeeStore(db).isInUse(code); };
        k.state = [](const Database &db, const QString &code) -> std::optional<QString> {
            const auto e = EmployeeStore(db).load(code);
            return e ? std::optional<QString>(e->EmpState) : std::nullopt;
        };
        k.duplicateMessage = EmployeeMessages::DuplicateCode;
        k.inUseMessage = QStringLiteral("该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。");
        k.retiredState = QStringLiteral("离职");
    }
    return k;
}

// Keeps the order the store returned, so classSubtree checks inClass's order as well as its
// members.
QStringList codes(const QList<ZlSpInfo> &products)
{
    QStringList out;
    for (const ZlSpInfo &p : products)
        out << p.SpCode;
    return out;
}

} // namespace

class TstMasterData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function, so SL_REQUIRE_ENGINE runs ahead of each one.
    void init() { SL_REQUIRE_ENGINE(); }

    void duplicateCodeRefused_data();
    void duplicateCodeRefused();
    void recordNamedOnABillIsRetired_data();
    void recordNamedOnABillIsRetired();
    void requiredFields_data();
    void requiredFields();
    void textsTrimmedAndAuditColumns();
    void updateKeepsCreationStockAndBalances();

    void classSubtree_data();
    void classSubtree();
    void classDeleteRules();
    void classEdits();

    void lookupAddRenameDelete_data();
    void lookupAddRenameDelete();
    void lookupRenameLeavesRecordsAlone();
    void lookupAndClassNamesWithANul_data();
    void lookupAndClassNamesWithANul();

    void nulNeverReachesTheDriver_data();
    void nulNeverReachesTheDriver();
};

// One row per record kind, with the exact duplicate-code message each store gives.
void TstMasterData::duplicateCodeRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("product") << "product"
                             << "注：货品编号具有唯一性，不能重复。系统已存在了相同的货品资料编号，重新录入。";
    QTest::newRow("customer") << "customer" << "系统已存在相同的客户编码，重新录入。";
    QTest::newRow("employee") << "employee" << "系统已存在相同的工号。";
}

// Makes A01 and then tries to make " A01 " under another name. The store must trim the code, see
// the clash and throw the kind's message. A02 is accepted afterwards, which shows the refusal was
// about the code only and the store still works after an error.
void TstMasterData::duplicateCodeRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestDb t;
    const RecordKind k = ::kind(kind);
    k.make(t.db(), QStringLiteral("A01"), QStringLiteral("王伟"));
    // Blanks around the code do not make it another code.
    QCOMPARE(errorOf([&] { k.make(t.db(), QStringLiteral("  A01 "), QStringLiteral("李娜")); }), message);
    // Ties the store's DuplicateCode constant to the literal in the data row.
    QCOMPARE(k.duplicateMessage, message);
    k.make(t.db(), QStringLiteral("A02"), QStringLiteral("李娜"));
    QVERIFY(k.state(t.db(), QStringLiteral("A02")).has_value());
}

// The bill column picks which table and column will name record R1 before the use check.
void TstMasterData::recordNamedOnABillIsRetired_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("bill"); // which bill names the record
    QTest::newRow("product on a shipment line") << "product" << "line";
    QTest::newRow("customer on a shipment") << "customer" << "shipment";
    QTest::newRow("customer on a return") << "customer" << "return";
    QTest::newRow("customer on a receipt only") << "customer" << "receipt";
    QTest::newRow("employee as handler") << "employee" << "shipment";
    QTest::newRow("employee on a receipt only") << "employee" << "receipt";
    QTest::newRow("employee whose namesake is on a bill") << "employee" << "namesake";
}

// Makes two records, has one bill name R1, then checks three things. Plain remove refuses R1 and
// keeps the row. removeOrRetire retires R1 rather than deleting it. Unreferenced R2 is really
// deleted.
void TstMasterData::recordNamedOnABillIsRetired()
{
    QFETCH(QString, kind);
    QFETCH(QString, bill);
    TestDb t;
    const Database &db = t.db();
    const RecordKind k = ::kind(kind);
    k.make(db, QStringLiteral("R1"), QStringLiteral("王伟"));
    k.make(db, QStringLiteral("R2"), QStringLiteral("李娜"));
    QVERIFY(!k.isInUse(db, QStringLiteral("R1")));

    // The bill's unit is R1 only for customers and its handler is 王伟 only for employees. "X" fills
    // the other column, so it names no record that was made.
    const QString unit = kind == QLatin1String("customer") ? QStringLiteral("R1") : QStringLiteral("X");
    const QString man = kind == QLatin1String("employee") ? QStringLiteral("王伟") : QStringLiteral("X");
    // Dispatches on the bill column. The return row writes an SXCH row of another BillType with no
    // date or handler, and expects the unit alone to mark the customer as in use.
    if (bill == QLatin1String("line"))
        insertShipment(db, QStringLiteral("No.20160315-00001"), unit, man, QStringLiteral("R1"));
    else if (bill == QLatin1String("shipment"))
        insertShipment(db, QStringLiteral("No.20160315-00001"), unit, man);
    else if (bill == QLatin1String("return"))
        db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, UnitCode) VALUES ('TH.20160315-00001', 2, :u)"),
               {{QStringLiteral("u"), unit}});
    else if (bill == QLatin1String("receipt"))
        insertReceipt(db, QStringLiteral("SK.20160315-00001"), unit, man);
    else if (bill == QLatin1String("namesake")) {
        // Bills store the handler's name only: another 王伟 made out the bill.
        k.make(db, QStringLiteral("R3"), QStringLiteral("王伟"));
        // R3 shares R1's name, and the bill stores only that name. R1 must still count as in use,
        // since the name match cannot tell the two apart.
        insertShipment(db, QStringLiteral("No.20160315-00001"), unit, man);
    }

    // R1 must now count as in use; remove must throw the kind's message and leave the row in
    // place.
    QVERIFY(k.isInUse(db, QStringLiteral("R1")));
    QCOMPARE(errorOf([&] { k.remove(db, QStringLiteral("R1")); }), k.inUseMessage);
    QVERIFY(k.state(db, QStringLiteral("R1")).has_value());

    // Instead of deleting, removeOrRetire sets the state to the kind's retired text and reports
    // Retired.
    QCOMPARE(k.removeOrRetire(db, QStringLiteral("R1")), RemoveOutcome::Retired);
    QCOMPARE(k.state(db, QStringLiteral("R1")), std::optional<QString>(k.retiredState));

    // The unused one goes.
    QCOMPARE(k.removeOrRetire(db, QStringLiteral("R2")), RemoveOutcome::Deleted);
    // state returns nullopt once load finds no row, which confirms R2 was deleted rather than
    // retired.
    QVERIFY(!k.state(db, QStringLiteral("R2")).has_value());
}

// Blank and space-only values both count as empty. For classes, 0 and a missing id 9999 give the
// same message. Texts are limited to 50 characters: the 51-character rows must fail. A NUL
// anywhere in a text field has its own message.
void TstMasterData::requiredFields_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("product code") << "product" << "code" << "  " << "货品编码不能为空。";
    QTest::newRow("product name") << "product" << "name" << " " << "货品名称不能为空。";
    QTest::newRow("product class") << "product" << "class" << "0"
                                   << "该货品所属类别不能为空，请检查是否添加了货品分类信息。";
    QTest::newRow("product missing class") << "product" << "class" << "9999"
                                           << "该货品所属类别不能为空，请检查是否添加了货品分类信息。";
    QTest::newRow("product state") << "product" << "state" << "" << "使用状态不能为空。";
    QTest::newRow("product negative price") << "product" << "price" << "-1" << "销售价格不能为负数。";
    QTest::newRow("product name too long") << "product" << "name" << QString(51, QChar(u'饼'))
                                           << "货品名称太长，最多50个字。";
    QTest::newRow("product name with a NUL") << "product" << "name" << QString(QStringLiteral("饼") + QChar(0) + QStringLiteral("干"))
                                             << "货品名称含有空字符（\\0），不能保存，请删除后再试。";
    QTest::newRow("customer code") << "customer" << "code" << "" << "客户编码不能为空。";
    QTest::newRow("customer address with a NUL") << "customer" << "addr" << QString(QStringLiteral("路") + QChar(0))
                                                 << "联系地址含有空字符（\\0），不能保存，请删除后再试。";
    QTest::newRow("customer name") << "customer" << "name" << "  " << "客户名称不能为空。";
    QTest::newRow("customer state") << "customer" << "state" << " " << "使用状态不能为空。";
    QTest::newRow("customer address too long") << "customer" << "addr" << QString(51, QChar(u'路'))
                                               << "联系地址太长，最多50个字。";
    QTest::newRow("employee code") << "employee" << "code" << "" << "工号不能为空。";
    QTest::newRow("employee name") << "employee" << "name" << "" << "姓名不能为空。";
    QTest::newRow("employee sex") << "employee" << "sex" << "" << "请选择性别。";
    QTest::newRow("employee state") << "employee" << "state" << "" << "请选择职员状态。";
    QTest::newRow("employee name with a NUL") << "employee" << "name" << QString(QChar(0) + QStringLiteral("伟"))
                                              << "职员姓名含有空字符（\\0），不能保存，请删除后再试。";
}

// Sets one field of an otherwise valid record to the row's value and inserts it. The store must
// throw the row's message and leave its table empty. For products, the same bad record is then
// also tried as an update.
void TstMasterData::requiredFields()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TestDb t;
    const Database &db = t.db();
    QString error;
    if (kind == QLatin1String("product")) {
        ZlSpInfo p = product(QStringLiteral("P1"), topClass(db));
        if (field == QLatin1String("code")) p.SpCode = value;
        if (field == QLatin1String("name")) p.SpName = value;
        if (field == QLatin1String("class")) p.SpClass = value.toInt();
        if (field == QLatin1String("state")) p.SpState = value;
        // The dereference assumes Money::parse accepts "-1"; the negative check must then come
        // from the store, not the parser.
        if (field == QLatin1String("price")) p.SpOutPrice = *Money::parse(value);
        error = errorOf([&] { ProductStore(db).insert(p, Oper); });
        // A count of 0 shows the refused insert wrote nothing at all, not even a partial row.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo")), 0);
        if (field != QLatin1String("code")) {
            // A change is held to the same rules.
            ProductStore(db).insert(product(QStringLiteral("P1"), p.SpClass > 0 && p.SpClass < 9999 ? p.SpClass : topClass(db)), Oper);
            QCOMPARE(errorOf([&] { ProductStore(db).update(p, Oper); }), message);
        }
    } else if (kind == QLatin1String("customer")) {
        ZlCustom c = customer(QStringLiteral("C1"));
        if (field == QLatin1String("code")) c.CusCode = value;
        if (field == QLatin1String("name")) c.CusName = value;
        if (field == QLatin1String("state")) c.CusState = value;
        if (field == QLatin1String("addr")) c.CusAddr = value;
        error = errorOf([&] { CustomerStore(db).insert(c, Oper); });
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlCustom")), 0);
    } else {
        ZlEmployee e = employee(QStringLiteral("E1"), QStringLiteral("王伟"));
        if (field == QLatin1String("code")) e.EmpCode = value;
        if (field == QLatin1String("name")) e.EmpName = value;
        if (field == QLatin1String("sex")) e.EmpSex = value;
        if (field == QLatin1String("state")) e.EmpState = value;
        error = errorOf([&] { EmployeeStore(db).insert(e, Oper); });
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlEmployee")), 0);
    }
    QCOMPARE(error, message);
}

// Inserts one record of each kind with padded texts and checks the read-back. Every text is
// trimmed, including a tab and the operator name. Values the store sets itself replace what the
// caller passed, and the audit columns are filled in.
void TstMasterData::textsTrimmedAndAuditColumns()
{
    TestDb t;
    const Database &db = t.db();
    // Two seconds of slack before and after the test bound the insert time, so a clock tick during
    // the test cannot fail the check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const int cls = topClass(db);

    ZlSpInfo p = product(QStringLiteral("  P1 "), cls, QStringLiteral("  苏打饼干\t"));
    p.SpSn = QStringLiteral(" 6901234567892 ");
    p.SpKg = QStringLiteral(" 400g ");
    p.SpDw = QStringLiteral(" 包 ");
    p.SpNote = QStringLiteral(" 热销 ");
    p.SpState = QStringLiteral(" 启用 ");
    // Four decimal places go in, and the comparison below expects all four back unchanged.
    p.SpOutPrice = *Money::parse(QStringLiteral("12.3456"));
    p.SpCount = Money::fromInt(99); // a new product starts without stock
    // The operator is padded too; OperMan must come back equal to Oper after trimming.
    ProductStore(db).insert(p, QStringLiteral(" 张会计 "));
    const ZlSpInfo sp = *ProductStore(db).load(QStringLiteral("P1"));
    QCOMPARE(sp.SpCode, QStringLiteral("P1"));
    QCOMPARE(sp.SpName, QStringLiteral("苏打饼干"));
    QCOMPARE(sp.SpSn, QStringLiteral("6901234567892"));
    QCOMPARE(sp.SpKg, QStringLiteral("400g"));
    QCOMPARE(sp.SpDw, QStringLiteral("包"));
    QCOMPARE(sp.SpNote, QStringLiteral("热销"));
    QCOMPARE(sp.SpState, QStringLiteral("启用"));
    QCOMPARE(sp.SpOutPrice, *Money::parse(QStringLiteral("12.3456")));
    QCOMPARE(sp.SpCount, Money());
    QCOMPARE(sp.OperMan, Oper);
    QVERIFY(sp.InputDate >= before && sp.InputDate <= QDateTime::currentDateTime().addSecs(2));
    // On insert, LastModDate is set equal to InputDate.
    QCOMPARE(sp.LastModDate, sp.InputDate);

    ZlCustom c = customer(QStringLiteral(" C1 "), QStringLiteral(" 宁波佳和超市 "));
    c.CusMan = QStringLiteral(" 王伟 ");
    c.CusPhone = QStringLiteral(" 0574-87654321 ");
    c.CusAddr = QStringLiteral("  浙江省宁波市海曙区中山路1号 ");
    c.CusBank = QStringLiteral(" 中国银行 ");
    c.CusNote = QStringLiteral(" 月结 ");
    c.CusType = QStringLiteral("供应商");           // always written as 我的客户
    c.YsMoney = Money::fromInt(500);                // balances start at 0
    CustomerStore(db).insert(c, Oper);
    const ZlCustom cu = *CustomerStore(db).load(QStringLiteral("C1"));
    QCOMPARE(cu.CusName, QStringLiteral("宁波佳和超市"));
    QCOMPARE(cu.CusMan, QStringLiteral("王伟"));
    QCOMPARE(cu.CusPhone, QStringLiteral("0574-87654321"));
    QCOMPARE(cu.CusAddr, QStringLiteral("浙江省宁波市海曙区中山路1号"));
    QCOMPARE(cu.CusBank, QStringLiteral("中国银行"));
    QCOMPARE(cu.CusNote, QStringLiteral("月结"));
    QCOMPARE(cu.CusType, QStringLiteral("我的客户"));
    QCOMPARE(cu.YsMoney, Money());
    QCOMPARE(cu.OperMan, Oper);
    QVERIFY(cu.InputDate >= before);
    QCOMPARE(cu.LastModDate, cu.InputDate);

    ZlEmployee e = employee(QStringLiteral(" E1 "), QStringLiteral(" 李娜 "));
    e.EmpSex = QStringLiteral(" 女性 ");
    e.EmpPhone = QStringLiteral(" 13800000000 ");
    e.EmpNote = QStringLiteral(" 业务员 ");
    EmployeeStore(db).insert(e, Oper);
    const ZlEmployee em = *EmployeeStore(db).load(QStringLiteral("E1"));
    QCOMPARE(em.EmpName, QStringLiteral("李娜"));
    QCOMPARE(em.EmpSex, QStringLiteral("女性"));
    QCOMPARE(em.EmpPhone, QStringLiteral("13800000000"));
    QCOMPARE(em.EmpNote, QStringLiteral("业务员"));
    QCOMPARE(em.EmpInDate, QDate(2015, 6, 1));
    QCOMPARE(em.OperMan, Oper);
    QVERIFY(em.InputDate >= before);
    // IfDefault is never set on the record, and the test expects it to be false after insert.
    QVERIFY(!em.IfDefault);
}

// Backdates the three rows with raw SQL and puts stock, a balance and a brand on them. Each record
// is then updated through its store. The update must keep the creation date, stock, balance and
// brand, refresh LastModDate, and take the new operator.
void TstMasterData::updateKeepsCreationStockAndBalances()
{
    TestDb t;
    const Database &db = t.db();
    const int cls = topClass(db);
    ProductStore(db).insert(product(QStringLiteral("P1"), cls), Oper);
    CustomerStore(db).insert(customer(QStringLiteral("C1")), Oper);
    EmployeeStore(db).insert(employee(QStringLiteral("E1"), QStringLiteral("王伟")), Oper);
    // As if written long ago, with stock and balances from elsewhere.
    const QVariant old = db.dialect().dateTimeValue(QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5)));
    const QVariantMap p{{QStringLiteral("t"), old}};
    // SpCount and YsMoney are stored as integers in ten-thousandths. 70000 reads back as Money 7
    // (70000 / 10000) and 1234500 as 123.45, as the checks below expect.
    db.run(QStringLiteral("UPDATE ZlSpInfo SET InputDate=:t, LastModDate=:t, SpCount=70000, SpPinPai='佳味'"), p);
    db.run(QStringLiteral("UPDATE ZlCustom SET InputDate=:t, LastModDate=:t, YsMoney=1234500"), p);
    db.run(QStringLiteral("UPDATE ZlEmployee SET InputDate=:t, LastModDate=:t"), p);

    ZlSpInfo sp = product(QStringLiteral("P1"), cls, QStringLiteral(" 夹心饼干 "));
    sp.SpState = QStringLiteral("停用");
    ProductStore(db).update(sp, QStringLiteral("李出纳"));
    const ZlSpInfo a = *ProductStore(db).load(QStringLiteral("P1"));
    QCOMPARE(a.SpName, QStringLiteral("夹心饼干"));
    QCOMPARE(a.SpState, QStringLiteral("停用"));
    QCOMPARE(a.SpCount, Money::fromInt(7));
    // The record passed to update leaves SpPinPai at its default, yet the brand written by raw SQL
    // must survive the update.
    QCOMPARE(a.SpPinPai, QStringLiteral("佳味"));
    QCOMPARE(a.InputDate, QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5)));
    // More than a year after the 2016 creation date means LastModDate was set to the current time
    // on update.
    QVERIFY(a.LastModDate > a.InputDate.addYears(1));
    // OperMan takes the updating operator, while InputDate keeps its creation value.
    QCOMPARE(a.OperMan, QStringLiteral("李出纳"));

    CustomerStore(db).update(customer(QStringLiteral("C1"), QStringLiteral("新名称")), QStringLiteral("李出纳"));
    const ZlCustom b = *CustomerStore(db).load(QStringLiteral("C1"));
    QCOMPARE(b.CusName, QStringLiteral("新名称"));
    QCOMPARE(b.YsMoney, *Money::parse(QStringLiteral("123.45")));
    QCOMPARE(b.InputDate, QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5)));
    QVERIFY(b.LastModDate > b.InputDate.addYears(1));
    QCOMPARE(b.OperMan, QStringLiteral("李出纳"));

    ZlEmployee e = employee(QStringLiteral("E1"), QStringLiteral("王大伟"));
    e.EmpState = QStringLiteral("离职");
    EmployeeStore(db).update(e, QStringLiteral("李出纳"));
    const ZlEmployee c = *EmployeeStore(db).load(QStringLiteral("E1"));
    QCOMPARE(c.EmpName, QStringLiteral("王大伟"));
    QCOMPARE(c.EmpState, QStringLiteral("离职"));
    QCOMPARE(c.InputDate, QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5)));
    QVERIFY(c.LastModDate > c.InputDate.addYears(1));

    // A change of a record that is gone says so instead of pretending success.
    QCOMPARE(errorOf([&] { ProductStore(db).update(product(QStringLiteral("P9"), cls), Oper); }),
             ProductMessages::NotFound);
    // Updating a code that has no row must throw NotFound rather than silently changing zero rows.
    // Only products and customers are checked here.
    QCOMPARE(errorOf([&] { CustomerStore(db).update(customer(QStringLiteral("C9")), Oper); }),
             CustomerMessages::NotFound);
}

// Tree:  食品(A) > 饼干(B) > 夹心(C);  饮料(D) > 果汁(E).  One product per class.
void TstMasterData::classSubtree_data()
{
    // The node column names a class in the tree described above; the products column is the
    // expected subtree listing in code order.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("products");
    QTest::newRow("top with two levels below") << "A" << QStringList{"PA", "PB", "PC"};
    QTest::newRow("middle") << "B" << QStringList{"PB", "PC"};
    QTest::newRow("bottom") << "C" << QStringList{"PC"};
    QTest::newRow("other branch") << "D" << QStringList{"PD", "PE"};
    QTest::newRow("root lists all") << "root" << QStringList{"PA", "PB", "PC", "PD", "PE"};
}

// Classes are added in the order A, D, B, E, C, and products in the order C, A, E, B, D, so
// neither ids nor insertion order match the expected lists. inClass must return every product in
// the node's subtree ordered by code; id 0 stands for the root and lists all.
void TstMasterData::classSubtree()
{
    QFETCH(QString, node);
    QFETCH(QStringList, products);
    TestDb t;
    const Database &db = t.db();
    const ProductClassStore classes(db);
    QHash<QString, int> id;
    id[QStringLiteral("root")] = 0;
    id[QStringLiteral("A")] = classes.addChild(0, QStringLiteral("食品"), Oper);
    id[QStringLiteral("D")] = classes.addChild(0, QStringLiteral("饮料"), Oper);
    id[QStringLiteral("B")] = classes.addChild(id[QStringLiteral("A")], QStringLiteral("饼干"), Oper);
    id[QStringLiteral("E")] = classes.addChild(id[QStringLiteral("D")], QStringLiteral("果汁"), Oper);
    id[QStringLiteral("C")] = classes.addChild(id[QStringLiteral("B")], QStringLiteral("夹心"), Oper);
    for (const QString &n : {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("B"),
                             QStringLiteral("D")})
        ProductStore(db).insert(product(u'P' + n, id[n]), Oper);

    QCOMPARE(codes(ProductStore(db).inClass(id[node])), products);

    // The same set through the list-window condition.
    if (node != QLatin1String("root")) {
        // classCondition returns a WHERE fragment that uses the placeholder name it is given; here
        // ":cls" is bound to the node's id. The root row is skipped, so this path is checked only
        // for real class ids.
        QSqlQuery q = db.run(QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE %1 ORDER BY SpCode")
                                 .arg(ProductStore::classCondition(QStringLiteral(":cls"))),
                             {{QStringLiteral("cls"), id[node]}});
        QStringList viaCondition;
        while (q.next())
            viaCondition << q.value(0).toString();
        QCOMPARE(viaCondition, products);
        // With one product per class, the subtree size equals the product count. The node itself
        // is included, e.g. B gives {B, C}, which is 2.
        QCOMPARE(classes.subtreeIds(id[node]).size(), products.size());
    }
    // Id 0 yields all five classes; the root itself is not counted.
    QCOMPARE(classes.subtreeIds(0).size(), 5);
    // Parents precede their children.
    const QList<ZlSpClass> all = classes.all();
    // seen starts with 0, so top-level classes pass. Each later class must find its parent already
    // listed, which requires all() to return parents before children.
    QSet<int> seen{0};
    for (const ZlSpClass &c : all) {
        QVERIFY(seen.contains(c.ParentID));
        seen.insert(c.MainID);
    }
}

// Checks the order of refusals for removing a class. Id 0 is refused outright. A class with
// children is refused. A class that still holds a product is refused. Once P1 is removed, b and
// then a can go, and removing a again gives NotFound.
void TstMasterData::classDeleteRules()
{
    TestDb t;
    const Database &db = t.db();
    const ProductClassStore classes(db);
    const int a = classes.addChild(0, QStringLiteral("五金"), Oper);
    const int b = classes.addChild(a, QStringLiteral("手动工具"), Oper);
    ProductStore(db).insert(product(QStringLiteral("P1"), b, QStringLiteral("钢丝钳")), Oper);

    QCOMPARE(errorOf([&] { classes.remove(0); }), QStringLiteral("顶级分类不能再删除。"));
    QCOMPARE(errorOf([&] { classes.remove(a); }),
             QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
    // b has no child classes, so this refusal can only come from the product P1 in it.
    QCOMPARE(errorOf([&] { classes.remove(b); }), QStringLiteral("该分类下有商品资料不能删除。"));
    QVERIFY(classes.load(a) && classes.load(b));

    ProductStore(db).remove(QStringLiteral("P1"));
    classes.remove(b);
    QVERIFY(!classes.load(b));
    classes.remove(a);
    QVERIFY(classes.all().isEmpty());
    QCOMPARE(errorOf([&] { classes.remove(a); }), ProductClassMessages::NotFound);
}

// Checks that names are trimmed on add. A blank child name returns 0 with no exception. addSibling
// takes the given class's parent, so a sibling of a top-level class is top-level. Id 0 and missing
// parents are refused.
void TstMasterData::classEdits()
{
    TestDb t;
    const Database &db = t.db();
    const ProductClassStore classes(db);
    const int a = classes.addChild(0, QStringLiteral("  文具 "), Oper);
    QCOMPARE(classes.load(a)->ClsName, QStringLiteral("文具"));
    QCOMPARE(classes.addChild(a, QStringLiteral("   "), Oper), 0);

    // A sibling of a top-level class is another top-level class.
    const int s = classes.addSibling(a, QStringLiteral("五金"), Oper);
    QCOMPARE(classes.load(s)->ParentID, 0);
    const int child = classes.addChild(a, QStringLiteral("书写工具"), Oper);
    const int sib = classes.addSibling(child, QStringLiteral("办公用品"), Oper);
    QCOMPARE(classes.load(sib)->ParentID, a);

    QCOMPARE(errorOf([&] { classes.addSibling(0, QStringLiteral("X"), Oper); }),
             QStringLiteral("当前选中的已经是项级分类。。。请新增该项的下级分类"));
    QCOMPARE(errorOf([&] { classes.rename(0, QStringLiteral("X"), Oper); }), QStringLiteral("顶级分类，不能再修改。。。"));
    // A parent that is gone gets no children: they would fall out of the tree.
    QCOMPARE(errorOf([&] { classes.addChild(9999, QStringLiteral("X"), Oper); }), ProductClassMessages::NotFound);

    // rename returns false, with no exception, when the trimmed name is unchanged or blank, and
    // true only when the name really changes. The changing rename also writes OperMan.
    QVERIFY(!classes.rename(a, QStringLiteral(" 文具 "), Oper));
    QVERIFY(!classes.rename(a, QStringLiteral("  "), Oper));
    QVERIFY(classes.rename(a, QStringLiteral(" 文化用品 "), Oper));
    QCOMPARE(classes.load(a)->ClsName, QStringLiteral("文化用品"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT OperMan FROM ZlSpClass WHERE MainID=:id"), {{QStringLiteral("id"), a}})
                 .toString(),
             Oper);

    // displayText joins the id, ")" and the name. idFromText reads the number before the first
    // ")": "12)饮料(瓶)" gives 12, and text with no leading number gives 0.
    QCOMPARE(ProductClassStore::displayText(12, QStringLiteral("饮料")), QStringLiteral("12)饮料"));
    QCOMPARE(ProductClassStore::idFromText(QStringLiteral("12)饮料(瓶)")), 12);
    QCOMPARE(ProductClassStore::idFromText(QStringLiteral("饮料")), 0);
}

// Numbers 1 to 7 select the lookup kinds, each with its table, column and window caption;
// lookupRenameLeavesRecordsAlone checks that 0 and 8 select none.
void TstMasterData::lookupAddRenameDelete_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("caption");
    QTest::newRow("1 colours") << 1 << "ZlSpColor" << "SpColor" << "商品颜色管理";
    QTest::newRow("2 brands") << 2 << "ZlSpPinPai" << "SpPinPai" << "商品品牌管理";
    QTest::newRow("3 models") << 3 << "ZlKg" << "SpKg" << "商品规格管理";
    QTest::newRow("4 stock movements") << 4 << "ZlInOutType" << "ClassName" << "出入库类型管理";
    QTest::newRow("5 units") << 5 << "ZlDW" << "DWName" << "计量单位管理";
    QTest::newRow("6 settlement") << 6 << "ZLMoneyType" << "MoneyType" << "结算方式管理";
    QTest::newRow("7 delivery") << 7 << "ZlShType" << "ShType" << "提货方式管理";
}

// The lists may start with seeded names, so all counts are taken relative to seeded. The test
// walks add, duplicate and blank add, then rename, a clashing rename and a rename from an empty
// name, then remove, and finally compares the whole sorted list.
void TstMasterData::lookupAddRenameDelete()
{
    QFETCH(int, number);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, caption);
    TestDb t;
    const Database &db = t.db();
    const std::optional<LookupKind> kind = LookupStore::kindFromNumber(number);
    QVERIFY(kind);
    const LookupStore store(db, *kind);
    QCOMPARE(store.info().table, table);
    QCOMPARE(store.info().column, column);
    QCOMPARE(store.info().caption, caption);
    const auto rows = [&](const QString &name) {
        return count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:n").arg(table, column),
                     {{QStringLiteral("n"), name}});
    };
    const QStringList seeded = store.names();

    // add trims the name and returns true when a row is written.
    QVERIFY(store.add(QStringLiteral("  甲名称 ")));
    QCOMPARE(rows(QStringLiteral("甲名称")), 1);
    // A duplicate or blank add returns false without throwing, and writes no row.
    QVERIFY(!store.add(QStringLiteral("甲名称")));   // listed once only
    QCOMPARE(rows(QStringLiteral("甲名称")), 1);
    QVERIFY(!store.add(QStringLiteral("   ")));
    QCOMPARE(store.names().size(), seeded.size() + 1);

    // rename trims the new name and replaces the row. A blank new name returns false, and a new
    // name already in the list throws a message naming it.
    QVERIFY(store.rename(QStringLiteral("甲名称"), QStringLiteral(" 乙名称 ")));
    QCOMPARE(rows(QStringLiteral("甲名称")), 0);
    QCOMPARE(rows(QStringLiteral("乙名称")), 1);
    QVERIFY(!store.rename(QStringLiteral("乙名称"), QStringLiteral("  ")));
    QVERIFY(store.add(QStringLiteral("丙名称")));
    QCOMPARE(errorOf([&] { store.rename(QStringLiteral("丙名称"), QStringLiteral("乙名称")); }),
             QStringLiteral("列表中已有“乙名称”，不能重复。"));
    // Changing on an empty list (no current name) adds the answer.
    QVERIFY(store.rename(QString(), QStringLiteral("丁名称")));
    QVERIFY(store.contains(QStringLiteral("丁名称")));

    // remove trims its argument too; a second remove of the same name finds nothing and returns
    // false.
    QVERIFY(store.remove(QStringLiteral(" 乙名称 ")));
    QVERIFY(!store.contains(QStringLiteral("乙名称")));
    QVERIFY(!store.remove(QStringLiteral("乙名称")));
    // names() must come back in std::sort order, which is QString's default ordering.
    QStringList expected = seeded + QStringList{QStringLiteral("丙名称"), QStringLiteral("丁名称")};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(store.names(), expected);
}

// Products and bills store lookup texts as plain copies. Renaming or removing a list entry must
// therefore leave the product's unit and the bill's settlement text as they were.
void TstMasterData::lookupRenameLeavesRecordsAlone()
{
    TestDb t;
    const Database &db = t.db();
    const LookupStore units(db, LookupKind::DW);
    QVERIFY(units.add(QStringLiteral("打")));
    ZlSpInfo p = product(QStringLiteral("P1"), topClass(db));
    p.SpDw = QStringLiteral("打");
    ProductStore(db).insert(p, Oper);
    // Bill row with only a code and a settlement text; it exists so its MoneyType can be read back
    // after the rename.
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, MoneyType) VALUES ('No.20160315-00001', '现金')"));

    QVERIFY(units.rename(QStringLiteral("打"), QStringLiteral("盒")));
    QVERIFY(LookupStore(db, LookupKind::MoneyType).rename(QStringLiteral("现金"), QStringLiteral("现款")));
    QCOMPARE(ProductStore(db).load(QStringLiteral("P1"))->SpDw, QStringLiteral("打"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT MoneyType FROM SXCH")).toString(), QStringLiteral("现金"));

    QVERIFY(units.remove(QStringLiteral("盒")));
    QCOMPARE(ProductStore(db).load(QStringLiteral("P1"))->SpDw, QStringLiteral("打"));
    // Only 1 to 7 map to a kind; numbers outside that range give nullopt.
    QVERIFY(!LookupStore::kindFromNumber(0));
    QVERIFY(!LookupStore::kindFromNumber(8));
}

// Expands to a main that starts a QCoreApplication and runs every slot of TstMasterData.
QTEST_GUILESS_MAIN(TstMasterData)
void TstMasterData::lookupAndClassNamesWithANul_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("unit") << "lookup" << "名称含有空字符（\\0），不能保存，请删除后再试。";
    QTest::newRow("product class") << "class" << "分类名称含有空字符（\\0），不能保存，请删除后再试。";
}

// The name holds a NUL followed by SQL text. Both the lookup add and the class add must throw
// their own NUL message. Neither ZlDW nor ZlSpClass may change row count, so nothing after the NUL
// ran as SQL.
void TstMasterData::lookupAndClassNamesWithANul()
{
    QFETCH(QString, kind);
    TestDb t;
    const Database &db = t.db();
    const QString name = QStringLiteral("箱") + QChar(0) + QStringLiteral("'); DELETE FROM ZlDW; --");
    const int units = count(db, QStringLiteral("SELECT COUNT(*) FROM ZlDW"));
    const int classes = count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpClass"));
    // QTEST compares against the "message" column of the current data row.
    if (kind == QLatin1String("lookup"))
        QTEST(errorOf([&] { LookupStore(db, LookupKind::DW).add(name); }), "message");
    else
        QTEST(errorOf([&] { ProductClassStore(db).addChild(0, name, Oper); }), "message");
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlDW")), units);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlSpClass")), classes);
}

void TstMasterData::nulNeverReachesTheDriver_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("run") << "run";
    QTest::newRow("statement cache, named") << "cache-named";
    QTest::newRow("statement cache, by position") << "cache-position";
    QTest::newRow("bulk insert") << "bulk";
    QTest::newRow("a read") << "read";
}

// Runs one insert or read with a NUL in a bound value through the chosen path: Database::run,
// StatementCache with named or positional binding, BatchInsert inside a Transaction, or a scalar
// read. Each path must refuse the value with Database::NulCharacterMessage as a SalesError and
// leave ZlDW's row count unchanged.
void TstMasterData::nulNeverReachesTheDriver()
{
    // The server's driver cut a statement at a NUL and SQLite kept a text its functions stop reading at:
    // every way of running a statement refuses the value with one clear message before the driver sees it.
    QFETCH(QString, how);
    TestDb t;
    const Database &db = t.db();
    const QString name = QStringLiteral("箱") + QChar(0) + QStringLiteral("'); DELETE FROM ZlDW; --");
    const QString insert = QStringLiteral("INSERT INTO ZlDW (DWName) VALUES (:n)");
    const int before = count(db, QStringLiteral("SELECT COUNT(*) FROM ZlDW"));
    QString message;
    bool driverError = false;
    try {
        if (how == QLatin1String("run")) {
            db.run(insert, {{QStringLiteral("n"), name}});
        } else if (how == QLatin1String("cache-named")) {
            StatementCache(db).run(insert, QVariantMap{{QStringLiteral("n"), name}});
        } else if (how == QLatin1String("cache-position")) {
            StatementCache(db).run(QStringLiteral("INSERT INTO ZlDW (DWName) VALUES (?)"), QVariantList{name});
        } else if (how == QLatin1String("bulk")) {
            // If append or finish throws, commit is never reached, so the transaction is not
            // committed.
            Transaction tx(db);
            BatchInsert batch(db, QStringLiteral("ZlDW"), {QStringLiteral("DWName")});
            batch.append({name});
            batch.finish();
            tx.commit();
        } else {
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ZlDW WHERE DWName = :n"), {{QStringLiteral("n"), name}});
        }
    } catch (const DbError &e) {
        // DbError is caught first so a failure from the driver is told apart from the store's own
        // refusal; either way the message is kept for the checks below.
        driverError = true;
        message = e.message();
    } catch (const SalesError &e) {
        message = e.message();
    }
    // QVERIFY2 prints the driver's message when the value got as far as the driver.
    QVERIFY2(!driverError, qPrintable(message));
    QCOMPARE(message, Database::NulCharacterMessage);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM ZlDW")), before);
}

#include "tst_masterdata.moc"

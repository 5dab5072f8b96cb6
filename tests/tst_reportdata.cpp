/*
 * Tests the print data layer on a test database and a test home. PrintData::loadBill builds a
 * ReportData of master fields, detail lines and variables for each bill kind, and latestBillCode
 * picks the newest code of a kind. ReportTemplates writes the default template files, chooses
 * among them, and renames them together with their ZlReport entries. PrintJob::prepareBill and
 * ReportPainter::writePdf turn a bill and a template into PDF pages. The helpers insert products,
 * bills, a receipt and company details in stored form; pdfText and squeeze read a PDF back as text
 * without blanks. A custom main picks an offscreen platform before building QGuiApplication, so
 * painting works without a display.
 */
#include "app/appcontext.h"
#include "app/error.h"
#include "app/helpers.h"
#include "reports/printdata.h"
#include "reports/printjob.h"
#include "reports/reportmessages.h"
#include "reports/reportpainter.h"
#include "reports/reporttemplates.h"
#include "settings/companystore.h"
#include "testdb.h"
#include "testhome.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>
#include <functional>

namespace {

Money money(const char *text)
{
    // Dereferences the parse result directly; every call in this file passes a decimal literal.
    return *Money::parse(QString::fromLatin1(text));
}

// Returns the message of a SalesError thrown by f, or an empty string when f returns normally;
// other exceptions pass through.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SalesError &e) {
        return e.message();
    }
    return {};
}

// A bill line in text form: the money fields are decimal literals parsed by money(), and jk is the
// discount as a plain fraction.
struct Line
{
    int sh;
    QString spCode;
    QString spName;
    const char *qty;
    const char *price;
    double jk;
    const char *jkPrice;
    const char *amount;
};

void insertProduct(const Database &db, const QString &code, const QString &name, const QString &sn,
                   const QString &brand)
{
    db.run(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpPinPai) VALUES (:c, :n, :s, :b)"),
           {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}, {QStringLiteral("s"), sn}, {QStringLiteral("b"), brand}});
}

/** A shipment (type 1) or return (type 2) as the bill windows leave it. */
void insertSalesBill(const Database &db, const QString &code, int type, const QDate &day, const QList<Line> &lines,
                     const char *received = "0")
{
    // Bill quantity and total are the sums over the lines, so the header agrees with its lines;
    // Lines gives 7 + 3 + 1 = 11 and 66.43 + 33 + 0.07 = 99.5.
    Money total, qty;
    for (const Line &l : lines) {
        total += money(l.amount);
        qty += money(l.qty);
    }
    // YsMoney equals the total and YhMoney is zero; GetedMoney is the amount received, so the
    // unpaid amount in loadsAShipmentBill is 99.5 − 10 = 89.5. The salesman's name is stored with
    // spaces around it, which loadBill is expected to trim.
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, SXMan, UnitCode, TheUnit, UnitAddr, UnitPhone, "
                          "BillQty, BillMoney, YhMoney, YsMoney, GetedMoney, IsSH, SHMan, MoneyType, SxNote, OperMan, "
                          "InputDate) VALUES (:code, :type, :day, :man, 'KH001', :unit, :addr, '020-1234', :qty, "
                          ":total, 0, :total, :got, TRUE, '王芳', '月结', :note, '超级管理员', :stamp)"),
           {{QStringLiteral("code"), code},
            {QStringLiteral("type"), type},
            {QStringLiteral("day"), db.dialect().dateValue(day)},
            {QStringLiteral("man"), QStringLiteral(" 李明 ")},
            {QStringLiteral("unit"), QStringLiteral("华南五金建材有限公司")},
            {QStringLiteral("addr"), QStringLiteral("广州市天河区建设路 88 号")},
            {QStringLiteral("qty"), qty.toDb()},
            {QStringLiteral("total"), total.toDb()},
            {QStringLiteral("got"), money(received).toDb()},
            {QStringLiteral("note"), QStringLiteral("货到付款")},
            {QStringLiteral("stamp"), db.dialect().dateTimeValue(QDateTime(day, QTime(9, 30)))}});
    for (const Line &l : lines)
        db.run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpDW, SpQty, SpPrice, JK, "
                              "JKPrice, SpMoney, SpNote) VALUES (:code, :sh, :sp, :name, '4寸', '个', :qty, :price, "
                              ":jk, :jkPrice, :amount, '')"),
               {{QStringLiteral("code"), code},
                {QStringLiteral("sh"), l.sh},
                {QStringLiteral("sp"), l.spCode},
                {QStringLiteral("name"), l.spName},
                {QStringLiteral("qty"), money(l.qty).toDb()},
                {QStringLiteral("price"), money(l.price).toDb()},
                {QStringLiteral("jk"), l.jk},
                {QStringLiteral("jkPrice"), money(l.jkPrice).toDb()},
                {QStringLiteral("amount"), money(l.amount).toDb()}});
}

// Stored out of order on purpose; the third line's product has left the product table.
const QList<Line> Lines = {
    {2, QStringLiteral("SP002"), QStringLiteral("铜芯电线"), "7", "9.99", 0.95, "9.49", "66.43"},
    {1, QStringLiteral("SP001"), QStringLiteral("不锈钢合页"), "3", "12.5", 0.88, "11", "33"},
    {3, QStringLiteral("SP999"), QStringLiteral("停产货品"), "1", "0.07", 1, "0.07", "0.07"},
};

void insertCompany(const Database &db)
{
    CompanyInfo c;
    c.CompanyName = QStringLiteral("广州市好运来五金贸易有限公司");
    c.CompanyAddr = QStringLiteral("白云区机场路 1288 号");
    c.CompanyPhone = QStringLiteral("020-86001234");
    c.CompanyFax = QStringLiteral("020-86001235");
    c.CompanyMan = QStringLiteral("张经理");
    c.CompanyEMail = QStringLiteral("sales@example.cn");
    AppContext ctx;
    // The company details become the CompanyName, CompanyAddress and CompanyEmail variables
    // checked in loadsAShipmentBill.
    CompanyStore(db).save(c, ctx);
}

void insertReceipt(const Database &db)
{
    // The receipt of 229.5 matches its three lines: 300 on the shipment, -80 on the return and 9.5
    // on a bill that is never inserted (300 − 80 + 9.5).
    db.run(QStringLiteral("INSERT INTO SXSK (BillCode, dDate, SKMan, UnitCode, TheUnit, SKNote, GetedMoney, IsSH, "
                          "OperMan) VALUES ('SK.20240320-00001', :day, '李明', 'KH001', '华南五金建材有限公司', "
                          "'三月货款', :total, FALSE, '超级管理员')"),
           {{QStringLiteral("day"), db.dialect().dateValue(QDate(2024, 3, 20))},
            {QStringLiteral("total"), money("229.5").toDb()}});
    const auto line = [&](int sh, const QString &bill, const QString &type, const char *amount) {
        db.run(QStringLiteral("INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet, GetNote) "
                              "VALUES ('SK.20240320-00001', :sh, :bill, :type, :amount, '')"),
               {{QStringLiteral("sh"), sh},
                {QStringLiteral("bill"), bill},
                {QStringLiteral("type"), type},
                {QStringLiteral("amount"), money(amount).toDb()}});
    };
    line(1, QStringLiteral("No.20240315-00001"), QStringLiteral("销售出货单"), "300");
    line(2, QStringLiteral("TH.20240316-00001"), QStringLiteral("销售退货单"), "-80");
    line(3, QStringLiteral("No.20240101-00009"), QStringLiteral("销售出货单"), "9.5");
}

/** Text without blanks: how far apart pdftotext puts words is its own guess. */
QString squeeze(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
    return text.remove(blanks);
}

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Waits at most 30 seconds, then squeezes out the blanks so expected strings compare without
    // regard to spacing.
    return squeeze(QString::fromUtf8(p.readAllStandardOutput()));
}

}

class TstReportData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loadsAShipmentBill();
    void billKindsStayApart();
    void loadsAReceiptWithSignedAmounts();
    void newestBillOfAKind();
    void defaultTemplatesAreWrittenOnce();
    void templateChoiceFollowsTheList();
    void rename();
    void renameGivesTheFileBackWhenTheDatabaseFails();
    void printsEachBillKindToPdf();
    void brokenOrMissingTemplatesStopThePrint();
};

void TstReportData::init()
{
    // init runs before each test function, so every test has the engine it needs and fails clearly
    // if pdftotext is missing.
    SL_REQUIRE_ENGINE();
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing: scripts/deps.sh installs poppler-utils");
}

void TstReportData::loadsAShipmentBill()
{
    TestDb t;
    const Database &db = t.db();
    insertProduct(db, QStringLiteral("SP001"), QStringLiteral("不锈钢合页"), QStringLiteral("6901234567892"), QStringLiteral("金狮"));
    insertProduct(db, QStringLiteral("SP002"), QStringLiteral("铜芯电线"), QStringLiteral("6901234567809"), QString());
    insertSalesBill(db, QStringLiteral("No.20240315-00001"), 1, QDate(2024, 3, 15), Lines, "10");
    insertCompany(db);
    AppContext ctx;
    // MoneySet is the money display pattern; loadBill copies it into patterns.money.
    ctx.MoneySet = QStringLiteral("0.000");

    // The code is passed with spaces around it, and loadBill still finds the bill.
    const ReportData d = PrintData::loadBill(db, btSXCH, QStringLiteral("  No.20240315-00001 "), ctx);
    QCOMPARE(d.master.value(QStringLiteral("BillCode")).toString(), QStringLiteral("No.20240315-00001"));
    QCOMPARE(d.master.value(QStringLiteral("SXMan")).toString(), QStringLiteral("李明"));
    QCOMPARE(d.master.value(QStringLiteral("dDate")).toDate(), QDate(2024, 3, 15));
    QCOMPARE(d.master.value(QStringLiteral("InputDate")).toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    // BillMoney 99.5 and BillQty 11 are the sums stored by insertSalesBill; NoGet is 99.5 − 10
    // received = 89.5.
    QCOMPARE(d.master.value(QStringLiteral("BillMoney")).value<Money>(), money("99.5"));
    QCOMPARE(d.master.value(QStringLiteral("BillQty")).value<Money>(), money("11"));
    QCOMPARE(d.master.value(QStringLiteral("NoGet")).value<Money>(), money("89.5"));
    QCOMPARE(d.master.value(QStringLiteral("IsSH")).toBool(), true);
    QCOMPARE(d.master.value(QStringLiteral("BillType")).toInt(), 1);
    QCOMPARE(d.patterns.money, QStringLiteral("0.000"));

    // Lines in SH order, each line kept even when its product is gone.
    QCOMPARE(d.detail.size(), 3);
    QStringList names, barcodes, brands;
    for (const QVariantMap &row : d.detail) {
        names << row.value(QStringLiteral("SpName")).toString();
        barcodes << row.value(QStringLiteral("SpSn")).toString();
        brands << row.value(QStringLiteral("SpPinPai")).toString();
    }
    QCOMPARE(names, (QStringList{QStringLiteral("不锈钢合页"), QStringLiteral("铜芯电线"), QStringLiteral("停产货品")}));
    // Barcode and brand come from ZlSpInfo: SP002 has no brand and SP999 has no product row, so
    // both give empty strings rather than losing the line.
    QCOMPARE(barcodes, (QStringList{QStringLiteral("6901234567892"), QStringLiteral("6901234567809"), QString()}));
    QCOMPARE(brands, (QStringList{QStringLiteral("金狮"), QString(), QString()}));
    const QVariantMap &second = d.detail[1];
    QCOMPARE(second.value(QStringLiteral("SH")).toInt(), 2);
    QCOMPARE(second.value(QStringLiteral("SpPrice")).value<Money>(), money("9.99"));
    QCOMPARE(second.value(QStringLiteral("JKPrice")).value<Money>(), money("9.49"));
    QCOMPARE(second.value(QStringLiteral("SpMoney")).value<Money>(), money("66.43"));
    // JK stays a plain double, unlike the Money fields around it.
    QCOMPARE(second.value(QStringLiteral("JK")).toDouble(), 0.95);

    QCOMPARE(d.variables.value(QStringLiteral("SumRow")).toInt(), 10);
    QCOMPARE(d.variables.value(QStringLiteral("CompanyName")).toString(), QStringLiteral("广州市好运来五金贸易有限公司"));
    QCOMPARE(d.variables.value(QStringLiteral("CompanyAddress")).toString(), QStringLiteral("白云区机场路 1288 号"));
    QCOMPARE(d.variables.value(QStringLiteral("CompanyEmail")).toString(), QStringLiteral("sales@example.cn"));

    // Every field the catalogue names is filled, so templates find what they ask for.
    for (const ReportField &f : PrintData::masterFields(btSXCH))
        QVERIFY2(d.master.contains(f.name), qPrintable(f.name));
    for (const ReportField &f : PrintData::detailFields(btSXCH))
        QVERIFY2(d.detail.first().contains(f.name), qPrintable(f.name));
}

void TstReportData::billKindsStayApart()
{
    TestDb t;
    const Database &db = t.db();
    insertSalesBill(db, QStringLiteral("No.20240315-00001"), 1, QDate(2024, 3, 15), Lines);
    // The return takes only the first entry of Lines, so loading it gives one detail line.
    insertSalesBill(db, QStringLiteral("TH.20240316-00001"), 2, QDate(2024, 3, 16), Lines.mid(0, 1));
    AppContext ctx;
    // The kind must match the bill's type and table: a return under the shipment kind, a shipment
    // under the return or receipt kind, and an unknown code all give BillNotFound.
    QCOMPARE(PrintData::loadBill(db, btSXTH, QStringLiteral("TH.20240316-00001"), ctx).detail.size(), 1);
    QCOMPARE(errorOf([&] { PrintData::loadBill(db, btSXCH, QStringLiteral("TH.20240316-00001"), ctx); }),
             ReportMessages::BillNotFound);
    QCOMPARE(errorOf([&] { PrintData::loadBill(db, btSXTH, QStringLiteral("No.20240315-00001"), ctx); }),
             ReportMessages::BillNotFound);
    QCOMPARE(errorOf([&] { PrintData::loadBill(db, btSXSK, QStringLiteral("No.20240315-00001"), ctx); }),
             ReportMessages::BillNotFound);
    QCOMPARE(errorOf([&] { PrintData::loadBill(db, btSXCH, QStringLiteral("No.20991231-00001"), ctx); }),
             ReportMessages::BillNotFound);
    // Codes are bound, never pasted into the statement.
    QCOMPARE(errorOf([&] { PrintData::loadBill(db, btSXCH, QStringLiteral("x' OR '1'='1"), ctx); }),
             ReportMessages::BillNotFound);
    // A non-bill kind such as btDayReport is refused with its own message, not BillNotFound.
    QVERIFY(errorOf([&] { PrintData::loadBill(db, btDayReport, QString(), ctx); }).contains(QStringLiteral("不是单据")));
}

void TstReportData::loadsAReceiptWithSignedAmounts()
{
    TestDb t;
    const Database &db = t.db();
    insertSalesBill(db, QStringLiteral("No.20240315-00001"), 1, QDate(2024, 3, 15),
                    {{1, QStringLiteral("SP001"), QStringLiteral("合页"), "10", "50", 1, "50", "500"}}, "200");
    insertSalesBill(db, QStringLiteral("TH.20240316-00001"), 2, QDate(2024, 3, 16),
                    {{1, QStringLiteral("SP001"), QStringLiteral("合页"), "2", "40", 1, "40", "80"}});
    insertReceipt(db);
    AppContext ctx;
    const ReportData d = PrintData::loadBill(db, btSXSK, QStringLiteral("SK.20240320-00001"), ctx);
    QCOMPARE(d.master.value(QStringLiteral("SKMan")).toString(), QStringLiteral("李明"));
    QCOMPARE(d.master.value(QStringLiteral("GetedMoney")).value<Money>(), money("229.5"));
    QCOMPARE(d.master.value(QStringLiteral("IsSH")).toBool(), false);
    QCOMPARE(d.detail.size(), 3);
    // Formats a detail amount with two decimals, or gives "null" when the value is null or absent,
    // as for the line whose bill is missing.
    const auto amount = [&](int row, const char *field) {
        const QVariant v = d.detail[row].value(QLatin1String(field));
        return v.isNull() ? QStringLiteral("null") : v.value<Money>().toString(2);
    };
    // Each receipt line takes BillMoney, GetedMoney and NoGet from the bill it points to; on the
    // return they turn negative, so its 80 shows as -80.00.
    QCOMPARE(amount(0, "BillMoney"), QStringLiteral("500.00"));
    QCOMPARE(amount(0, "GetedMoney"), QStringLiteral("200.00"));
    QCOMPARE(amount(0, "NoGet"), QStringLiteral("300.00"));
    QCOMPARE(amount(0, "ThisGet"), QStringLiteral("300.00"));
    QCOMPARE(amount(1, "BillMoney"), QStringLiteral("-80.00"));
    QCOMPARE(amount(1, "GetedMoney"), QStringLiteral("0.00"));
    QCOMPARE(amount(1, "NoGet"), QStringLiteral("-80.00"));
    QCOMPARE(amount(1, "ThisGet"), QStringLiteral("-80.00"));
    QCOMPARE(d.detail[1].value(QStringLiteral("BillType")).toString(), QStringLiteral("销售退货单"));
    // A line whose bill is gone still prints what was received on it.
    QCOMPARE(amount(2, "BillMoney"), QStringLiteral("null"));
    QCOMPARE(amount(2, "ThisGet"), QStringLiteral("9.50"));
    QCOMPARE(d.detail[2].value(QStringLiteral("BusBillCode")).toString(), QStringLiteral("No.20240101-00009"));
}

void TstReportData::newestBillOfAKind()
{
    TestDb t;
    const Database &db = t.db();
    // With no shipments at all, the result is an empty string.
    QCOMPARE(PrintData::latestBillCode(db, btSXCH), QString());
    insertSalesBill(db, QStringLiteral("No.20240316-00001"), 1, QDate(2024, 3, 16), Lines);
    insertSalesBill(db, QStringLiteral("No.20240316-00002"), 1, QDate(2024, 3, 16), Lines);
    insertSalesBill(db, QStringLiteral("No.20240401-00001"), 1, QDate(2024, 3, 15), Lines);   // date counts first
    insertSalesBill(db, QStringLiteral("TH.20240320-00001"), 2, QDate(2024, 3, 20), Lines);
    insertReceipt(db);
    // Of the two bills sharing the latest date, the second is returned; the return and receipt
    // kinds read their own bills, and a report kind gives an empty string.
    QCOMPARE(PrintData::latestBillCode(db, btSXCH), QStringLiteral("No.20240316-00002"));
    QCOMPARE(PrintData::latestBillCode(db, btSXTH), QStringLiteral("TH.20240320-00001"));
    QCOMPARE(PrintData::latestBillCode(db, btSXSK), QStringLiteral("SK.20240320-00001"));
    QCOMPARE(PrintData::latestBillCode(db, btKhSum), QString());
}

void TstReportData::defaultTemplatesAreWrittenOnce()
{
    TestHome home;
    // On an empty home every default template is written, and each path is returned.
    const QStringList written = ReportTemplates::writeMissingDefaults(home.path());
    QCOMPARE(written.size(), ReportTemplates::defaultNames().size());
    for (const QString &name : ReportTemplates::defaultNames()) {
        QVERIFY(written.contains(ReportTemplates::filePath(home.path(), name)));
        QCOMPARE(home.readFile(QStringLiteral("Reports/") + name + QStringLiteral(".report")),
                 ReportTemplates::defaultText(name));
    }
    // A template the user changed is left alone; a deleted one comes back.
    home.writeFile(QStringLiteral("Reports/退货单.report"), "mine");
    QFile::remove(home.file(QStringLiteral("Reports/收款单.report")));
    // Only the deleted file is written again, the changed one keeps its content, and a third call
    // writes nothing.
    QCOMPARE(ReportTemplates::writeMissingDefaults(home.path()), QStringList{home.file(QStringLiteral("Reports/收款单.report"))});
    QCOMPARE(home.readFile(QStringLiteral("Reports/退货单.report")), QByteArray("mine"));
    QVERIFY(ReportTemplates::writeMissingDefaults(home.path()).isEmpty());
}

void TstReportData::templateChoiceFollowsTheList()
{
    TestDb t;
    const Database &db = t.db();
    // Delivery-note names come from the ZlReport table, and the first of them is the shipment
    // default.
    QCOMPARE(ReportTemplates::deliveryNoteNames(db), (QStringList{QStringLiteral("送货单A4半张"), QStringLiteral("送货单241三联")}));
    QCOMPARE(ReportTemplates::defaultFor(db, btSXCH), QStringLiteral("送货单A4半张"));
    QCOMPARE(ReportTemplates::defaultFor(db, btSXTH), QStringLiteral("退货单"));
    QCOMPARE(ReportTemplates::defaultFor(db, btSXSK), QStringLiteral("收款单"));
    QCOMPARE(ReportTemplates::defaultFor(db, btYsSum), QStringLiteral("应收总帐"));
    // With ZlReport emptied there are no delivery notes, and the shipment falls back to a fixed
    // template name.
    db.run(QStringLiteral("DELETE FROM ZlReport"));
    QVERIFY(ReportTemplates::deliveryNoteNames(db).isEmpty());
    QCOMPARE(ReportTemplates::defaultFor(db, btSXCH), QStringLiteral("销售出货"));
}

void TstReportData::rename()
{
    TestDb t;
    const Database &db = t.db();
    TestHome home;
    ReportTemplates::writeMissingDefaults(home.path());
    const QString a4 = QStringLiteral("送货单A4半张");
    const QByteArray original = home.readFile(QStringLiteral("Reports/送货单A4半张.report"));

    // A blank new name, or one equal to the old name after trimming, returns false and touches
    // nothing.
    QVERIFY(!ReportTemplates::rename(db, home.path(), a4, QStringLiteral("   ")));
    QVERIFY(!ReportTemplates::rename(db, home.path(), a4, QStringLiteral(" 送货单A4半张 ")));

    // Onto an existing template: refused, both files as they were.
    QCOMPARE(errorOf([&] { ReportTemplates::rename(db, home.path(), a4, QStringLiteral("送货单241三联")); }),
             ReportMessages::RenameFileFailed);
    QCOMPARE(home.readFile(QStringLiteral("Reports/送货单A4半张.report")), original);
    // Renaming a template that has no file fails with the same message.
    QCOMPARE(errorOf([&] { ReportTemplates::rename(db, home.path(), QStringLiteral("没有这个"), QStringLiteral("新名")); }),
             ReportMessages::RenameFileFailed);
    // A name that would leave the folder.
    QVERIFY(errorOf([&] { ReportTemplates::rename(db, home.path(), a4, QStringLiteral("../送货单")); })
                .startsWith(QStringLiteral("报表名称不能")));
    QVERIFY(QFileInfo::exists(home.file(QStringLiteral("Reports/送货单A4半张.report"))));

    // Both names are trimmed, the file moves with its bytes unchanged, and the ZlReport entry
    // follows, so the list still holds two names.
    QVERIFY(ReportTemplates::rename(db, home.path(), QStringLiteral(" 送货单A4半张"), QStringLiteral(" 送货单（新） ")));
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("Reports/送货单A4半张.report"))));
    QCOMPARE(home.readFile(QStringLiteral("Reports/送货单（新）.report")), original);
    QVERIFY(ReportTemplates::deliveryNoteNames(db).contains(QStringLiteral("送货单（新）")));
    QVERIFY(!ReportTemplates::deliveryNoteNames(db).contains(a4));
    QCOMPARE(ReportTemplates::deliveryNoteNames(db).size(), 2);
}

void TstReportData::renameGivesTheFileBackWhenTheDatabaseFails()
{
    TestDb t;
    const Database &db = t.db();
    TestHome home;
    ReportTemplates::writeMissingDefaults(home.path());
    // With ZlReport dropped the database step fails, and the rename must leave the old file in
    // place and no new one.
    db.execute(QStringLiteral("DROP TABLE ZlReport"));
    const QString error = errorOf(
        [&] { ReportTemplates::rename(db, home.path(), QStringLiteral("送货单A4半张"), QStringLiteral("新送货单")); });
    // The error must carry text after its fixed three-character prefix.
    QVERIFY2(error.startsWith(QStringLiteral("错误：")) && error.size() > 3, qPrintable(error));
    QVERIFY(QFileInfo::exists(home.file(QStringLiteral("Reports/送货单A4半张.report"))));
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("Reports/新送货单.report"))));
}

void TstReportData::printsEachBillKindToPdf()
{
    TestDb t;
    const Database &db = t.db();
    TestHome home;
    ReportTemplates::writeMissingDefaults(home.path());
    insertProduct(db, QStringLiteral("SP001"), QStringLiteral("不锈钢合页"), QStringLiteral("6901234567892"), QStringLiteral("金狮"));
    insertSalesBill(db, QStringLiteral("No.20240315-00001"), 1, QDate(2024, 3, 15), Lines);
    insertSalesBill(db, QStringLiteral("TH.20240316-00001"), 2, QDate(2024, 3, 16), Lines.mid(1, 1));
    insertReceipt(db);
    insertCompany(db);
    AppContext ctx;
    ctx.AppPath = home.path();

    // One print case: the kind, the bill code, the template (empty for the kind's default) and the
    // texts the PDF must contain.
    struct Case
    {
        TBillType kind;
        QString code;
        QString templateName;
        QStringList expected;
    };
    const QList<Case> cases = {
        {btSXCH, QStringLiteral("No.20240315-00001"), {},
         {QStringLiteral("No.20240315-00001"), QStringLiteral("华南五金建材有限公司"), QStringLiteral("停产货品"),
          QStringLiteral("66.43"), QStringLiteral("99.50"), MoneyInWords(money("99.5")), QStringLiteral("制单")}},
        {btSXCH, QStringLiteral("No.20240315-00001"), QStringLiteral("送货单241三联"),
         {QStringLiteral("白联：存根"), SmallToBig(money("99.5"))}},
        {btSXCH, QStringLiteral("No.20240315-00001"), QStringLiteral("销售出货"),
         {QStringLiteral("货到付款"), QStringLiteral("月结"), MoneyInWords(money("99.5"))}},
        {btSXTH, QStringLiteral("TH.20240316-00001"), {},
         {QStringLiteral("TH.20240316-00001"), QStringLiteral("应退金额大写"), MoneyInWords(money("33"))}},
        {btSXSK, QStringLiteral("SK.20240320-00001"), {},
         {QStringLiteral("SK.20240320-00001"), QStringLiteral("三月货款"), QStringLiteral("-80.00"),
          MoneyInWords(money("229.5")), QStringLiteral("收款金额大写")}},
    };
    for (const Case &c : cases) {
        const ReportDocument doc = PrintJob::prepareBill(db, ctx, c.kind, c.code, c.templateName);
        // Each bill here must fit on one page.
        QCOMPARE(doc.pages.size(), 1);
        const QString path = home.file(QStringLiteral("out.pdf"));
        ReportPainter::writePdf(doc, path);
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("广州市好运来五金贸易有限公司")), qPrintable(text));
        // Expected texts are squeezed the same way as the PDF text, since some of them contain
        // spaces.
        for (const QString &e : c.expected)
            QVERIFY2(text.contains(squeeze(e)), qPrintable(PrintKinds::name(c.kind) + u' ' + e + u'\n' + text));
    }
}

void TstReportData::brokenOrMissingTemplatesStopThePrint()
{
    TestDb t;
    const Database &db = t.db();
    TestHome home;
    insertSalesBill(db, QStringLiteral("No.20240315-00001"), 1, QDate(2024, 3, 15), Lines);
    AppContext ctx;
    ctx.AppPath = home.path();
    // Nothing in Reports yet.
    QCOMPARE(errorOf([&] { PrintJob::prepareBill(db, ctx, btSXCH, QStringLiteral("No.20240315-00001")); }),
             ReportMessages::MissingFile);
    ReportTemplates::writeMissingDefaults(home.path());
    // A template name that climbs out of Reports is treated as a missing file.
    QCOMPARE(errorOf([&] { PrintJob::prepareBill(db, ctx, btSXCH, QStringLiteral("No.20240315-00001"), QStringLiteral("../送货单A4半张")); }),
             ReportMessages::MissingFile);
    home.writeFile(QStringLiteral("Reports/送货单A4半张.report"), "[report]\nformat = 1\npaper = A4\n[band detail]\n");
    // A band without height is a parse error that names the file, the line and the missing key.
    QCOMPARE(errorOf([&] { PrintJob::prepareBill(db, ctx, btSXCH, QStringLiteral("No.20240315-00001")); }),
             QStringLiteral("报表模板“送货单A4半张.report”有误：第 4 行：[band detail] 节缺少“height”"));
    // A template asking for what the bill does not have.
    home.writeFile(QStringLiteral("Reports/送货单A4半张.report"),
                   "[report]\nformat = 1\npaper = A4\n[band summary]\nheight = 10\n[text]\nrect = 0 0 50 5\n"
                   "value = [主表.Nope]\n");
    // A field the master data lacks fails at output time, naming the template, the line of the
    // text item and the field.
    QCOMPARE(errorOf([&] { PrintJob::prepareBill(db, ctx, btSXCH, QStringLiteral("No.20240315-00001")); }),
             QStringLiteral("报表“送货单A4半张”不能输出：第 6 行：主表中没有字段“Nope”"));
}

int main(int argc, char **argv)
{
    // Painting through QGuiApplication then runs without a display, unless the environment already
    // names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TstReportData t;
    // qExec runs each private slot in turn, calling init before each one.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reportdata.moc"

/*
 * Checks that one stored figure on a shipment line reads as the same text in the line grid, on the
 * printed bill and in the exported sheet, and that totals keep their decimals. Each data row of
 * oneValueOneText names a line field, a number pattern, the stored text and the text expected on
 * screen. insertBill writes a shipment holding that value. The test then reads it back three ways:
 * through SqlListModel, through PrintData::loadBill laid out by the one-object template that
 * printed builds, and through exportToXlsx read back with XlsxReader. totalsKeepTheirDecimals
 * checks both the grid total and a SUM in the total band.
 */
#include "app/appcontext.h"
#include "app/money.h"
#include "bills/billlists.h"
#include "data/columnsum.h"
#include "data/sqllistmodel.h"
#include "data/xlsxexport.h"
#include "data/xlsxreader.h"
#include "reports/printdata.h"
#include "reports/reportengine.h"
#include "testdb.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every test inserts and looks up its bill under this one code, and each test builds its own
// TestDb to hold it.
const QString BillCode = QStringLiteral("No.20240315-00001");

/** The caption a delivery note prints a line field under. */
QString captionOf(const QString &field)
{
    // Only the five line figures have captions. QHash::value gives an empty string for any other
    // field, so a caption lookup for it asks for "[从表.]".
    static const QHash<QString, QString> captions{
        {QStringLiteral("SpQty"), QStringLiteral("数量")},   {QStringLiteral("SpPrice"), QStringLiteral("单价")},
        {QStringLiteral("JK"), QStringLiteral("折扣")},      {QStringLiteral("JKPrice"), QStringLiteral("折后价")},
        {QStringLiteral("SpMoney"), QStringLiteral("金额")},
    };
    return captions.value(field);
}

/** A shipment whose lines differ only in `field`: one line per value, the other fields plain ones. */
void insertBill(const Database &db, const QString &field, const QStringList &values)
{
    // The header row goes in before its lines, and the date passes through the dialect's dateValue
    // so the insert takes the form the current database expects.
    db.run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType, dDate, TheUnit) VALUES (:c, 1, :d, '华达贸易')"),
           {{QStringLiteral("c"), BillCode}, {QStringLiteral("d"), db.dialect().dateValue(QDate(2024, 3, 15))}});
    for (int i = 0; i < values.size(); ++i) {
        // Every figure starts at 1, so the lines differ only in the field under test.
        QVariantMap v{{QStringLiteral("SpQty"), Money::fromInt(1).toDb()},   {QStringLiteral("SpPrice"), Money::fromInt(1).toDb()},
                      {QStringLiteral("JK"), 1.0},                           {QStringLiteral("JKPrice"), Money::fromInt(1).toDb()},
                      {QStringLiteral("SpMoney"), Money::fromInt(1).toDb()}};
        // JK is stored as a plain double and every other figure as Money through toDb. For
        // example, field "SpPrice" with value "26.8" overwrites only SpPrice and leaves the rest
        // at 1.
        v.insert(field, field == QLatin1String("JK") ? QVariant(values.at(i).toDouble()) : Money::parse(values.at(i))->toDb());
        v.insert(QStringLiteral("c"), BillCode);
        // SH numbers the lines from 1 in the order of the values, so {"3", "2.5"} gives SH 1 and
        // 2.
        v.insert(QStringLiteral("sh"), i + 1);
        db.run(QStringLiteral("INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, JK, JKPrice, SpMoney) "
                              "VALUES (:c, :sh, 'SP01', '不锈钢合页', :SpQty, :SpPrice, :JK, :JKPrice, :SpMoney)"),
               v);
    }
}

/** What a template prints for `text` in the detail band (row by row) or, with `total`, in the total band. */
QStringList printed(const ReportData &data, const QString &text, bool total = false)
{
    // One text object in one band on a 100 by 200 page. A detail band repeats once per line, so
    // the result holds one text per line, while a total band gives a single text.
    ReportObject o;
    o.type = ReportObjectType::Text;
    o.rect = QRectF(0, 0, 100, 5);
    o.value = text;
    ReportBand band;
    band.type = total ? ReportBandType::Total : ReportBandType::Detail;
    band.height = 5;
    band.objects = {o};
    ReportTemplate t;
    t.paperSize = QSizeF(100, 200);
    t.bands = {band};
    return ReportEngine::layout(t, data).pages.first().texts(band.type);
}

/** The number format a sheet needs to show a text as the grid does: "0" or "0." and its decimals. */
QString sheetFormatOf(const QString &shown)
{
    const qsizetype dot = shown.indexOf(u'.');
    // The zeros count the digits after the dot. "2.50" has its dot at index 1 in 4 characters,
    // giving "0.00"; "3" gives "0"; "-3.500" gives "0.000".
    return dot < 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(shown.size() - dot - 1, u'0');
}

} // namespace

class TstFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void oneValueOneText_data();
    void oneValueOneText();
    void totalsKeepTheirDecimals();
};

void TstFigures::init()
{
    SL_REQUIRE_ENGINE();
}

void TstFigures::oneValueOneText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Quantities under the first-run pattern of whole numbers.
    QTest::newRow("whole quantity") << "SpQty" << "0." << "3" << "3";
    QTest::newRow("half a quantity") << "SpQty" << "0." << "2.5" << "2.5";
    QTest::newRow("smallest quantity") << "SpQty" << "0." << "0.0001" << "0.0001";
    QTest::newRow("quantity, two places") << "SpQty" << "0.00" << "2.5" << "2.50";
    QTest::newRow("price") << "SpPrice" << "0.00" << "26.8" << "26.80";
    QTest::newRow("price finer than its pattern") << "SpPrice" << "0.00" << "9.4905" << "9.4905";
    QTest::newRow("price, whole pattern") << "SpPrice" << "0." << "12.5" << "12.5";
    QTest::newRow("discounted price") << "JKPrice" << "0.00" << "8.536" << "8.536";
    QTest::newRow("amount") << "SpMoney" << "0.00" << "67" << "67.00";
    QTest::newRow("amount finer than its pattern") << "SpMoney" << "0.00" << "59.785" << "59.785";
    QTest::newRow("negative amount") << "SpMoney" << "0.000" << "-3.5" << "-3.500";
    // A discount is written as a discount, never in a quantity pattern.
    QTest::newRow("discount, whole pattern") << "JK" << "0." << "0.88" << "0.88";
    QTest::newRow("no discount, decimal pattern") << "JK" << "0.00" << "1" << "1";
    QTest::newRow("discount of one place") << "JK" << "0.000" << "0.9" << "0.9";
}

void TstFigures::oneValueOneText()
{
    QFETCH(QString, field);
    QFETCH(QString, pattern);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    TestDb t;
    const Database &db = t.db();
    insertBill(db, field, {stored});

    // The line pane of the shipment list.
    SqlListModel model(db);
    // The same pattern goes to all three kinds of figure, so the expected text does not depend on
    // which kind the field counts as.
    model.setNumberPatterns(pattern, pattern, pattern);
    model.setQuery(BillLists::lines(BillKind::Shipment, BillCode));
    const int column = model.columnOf(field);
    QVERIFY(column >= 0);
    QCOMPARE(model.index(0, column).data(Qt::DisplayRole).toString(), shown);
    const auto align = model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    // Figures sit right-aligned in the grid.
    QCOMPARE(align & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // The printed bill, by caption as the delivery notes ask and by field name.
    AppContext ctx;
    // The printed bill gets the same pattern in all three context settings, mirroring the grid.
    ctx.PriceSet = ctx.CountSet = ctx.MoneySet = pattern;
    const ReportData data = PrintData::loadBill(db, btSXCH, BillCode, ctx);
    // Delivery-note templates refer to line fields by caption, and others by field name; both must
    // print the grid's text.
    QCOMPARE(printed(data, QStringLiteral("[从表.%1]").arg(captionOf(field))), QStringList{shown});
    QCOMPARE(printed(data, QStringLiteral("[从表.%1]").arg(field)), QStringList{shown});

    // The exported sheet: the whole value in the cell, shown as on the screen.
    QTemporaryDir dir;
    // Only the tested column is exported. The test expects a non-empty path back when the sheet
    // was written.
    const QString file = exportToXlsx(&model, {column}, dir.filePath(QStringLiteral("明细")));
    QVERIFY(!file.isEmpty());
    XlsxReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    const auto cells = reader.readCells(0);
    QVERIFY(cells);
    // Row 0 of the sheet holds the header, so row 1, column 0 is the single line's value.
    const XlsxCell &cell = cells->at(1).at(0);
    QCOMPARE(cell.kind, XlsxCell::Kind::Number);
    // Comparing parsed Money rather than text checks that the full stored value reached the cell,
    // e.g. "2.5" even where the screen shows "2.50".
    QCOMPARE(*Money::parse(cell.text), *Money::parse(stored));
    // The cell's number format must reproduce the on-screen decimals, as worked out by
    // sheetFormatOf.
    QCOMPARE(cell.numberFormat, sheetFormatOf(shown));
}

void TstFigures::totalsKeepTheirDecimals()
{
    TestDb t;
    const Database &db = t.db();
    insertBill(db, QStringLiteral("SpQty"), {QStringLiteral("3"), QStringLiteral("2.5")});
    SqlListModel model(db);
    model.setNumberPatterns(QStringLiteral("0.00"), QStringLiteral("0."), QStringLiteral("0.00"));
    model.setQuery(BillLists::lines(BillKind::Shipment, BillCode));
    const int column = model.columnOf(QStringLiteral("SpQty"));
    // 3 + 2.5 = 5.5: the total shows the one decimal the finer line needs, neither padded nor
    // rounded to a whole-number pattern.
    QCOMPARE(columnTotalText(&model, column, sumModelColumn(&model, column)), QStringLiteral("5.5"));

    AppContext ctx;
    ctx.CountSet = QStringLiteral("0.");
    const ReportData data = PrintData::loadBill(db, btSXCH, BillCode, ctx);
    // Under the whole-number quantity pattern each line keeps its own decimals: "3" and "2.5".
    QCOMPARE(printed(data, QStringLiteral("[从表.数量]")), (QStringList{QStringLiteral("3"), QStringLiteral("2.5")}));
    QCOMPARE(printed(data, QStringLiteral("[SUM(从表.数量)]"), true), QStringList{QStringLiteral("5.5")});
}

int main(int argc, char **argv)
{
    // Without a platform set, the offscreen one is used so the test runs without a display.
    // QGuiApplication is still needed for the fonts the report layout measures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TstFigures t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_figures.moc"

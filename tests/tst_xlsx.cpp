// Data-layer file formats: the Excel export, the workbook reader and the saved
// column layouts of the list windows.

#include "app/inifile.h"
#include "app/money.h"
#include "data/gridlayout.h"
#include "data/xlsxexport.h"
#include "data/xlsxreader.h"
#include "testhome.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QtTest>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace {

using Part = std::pair<QString, QByteArray>;

/** Writes a zip with the given parts, for workbooks the exporter would never produce. */
void writeZip(const QString &path, const QList<Part> &parts)
{
    // The archive is created fresh. On failure these QtTest macros return from this helper only;
    // the failure is still recorded against the running test.
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zf);
    for (const auto &[name, content] : parts) {
        // A value-initialised zip_fileinfo gives every entry empty metadata; the reader under test
        // only looks at names and contents.
        zip_fileinfo info{};
        // Names are stored as UTF-8. No extra fields and no comment are added, and entries are
        // deflated at the default level. The final 0 leaves the zip64 flag off.
        QCOMPARE(zipOpenNewFileInZip64(zf, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                 ZIP_OK);
        // The parts written here are small, so the cast to unsigned cannot drop bytes.
        QCOMPARE(zipWriteInFileInZip(zf, content.constData(), unsigned(content.size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zf), ZIP_OK);
    }
    // zipClose writes the central directory. Without it the archive cannot be listed, and the
    // reader would refuse it.
    QCOMPARE(zipClose(zf, nullptr), ZIP_OK);
}

// Returns the decompressed bytes of one named part. Failure to open the archive and a missing name
// give the same result: an empty array, which callers treat as absent.
QByteArray zipPart(const QString &path, const char *name)
{
    unzFile uf = unzOpen64(QFile::encodeName(path).constData());
    if (!uf)
        return {};
    QByteArray out;
    // The 1 asks for a case-sensitive name match, so the exporter must use the exact part names
    // the tests ask for.
    if (unzLocateFile(uf, name, 1) == UNZ_OK && unzOpenCurrentFile(uf) == UNZ_OK) {
        char buf[4096];
        int n;
        // The part is read in 4096-byte chunks until the read returns 0 at the end or a negative
        // error. On an error the bytes read so far are returned.
        while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(uf);
    }
    unzClose(uf);
    return out;
}

// The package relationships point the reader from the archive root to xl/workbook.xml.
const QByteArray PackageRels =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)x"
    R"x(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)x"
    R"x(</Relationships>)x";

// The workbook lists the notes sheet first (rId7) and the goods sheet second (rId3). Sheet index 0
// is therefore the empty notes sheet and index 1 is the data, whatever order the relationship ids
// have.
const QByteArray WorkbookXml =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)x"
    R"x(<sheets><sheet name="说明" sheetId="1" r:id="rId7"/><sheet name="商品" sheetId="2" r:id="rId3"/></sheets>)x"
    R"x(</workbook>)x";

// Targets deliberately not in sheet order, one of them absolute.
const QByteArray WorkbookRels =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)x"
    R"x(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/data.xml"/>)x"
    R"x(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/notes.xml"/>)x"
    R"x(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)x"
    R"x(<Relationship Id="rId10" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)x"
    R"x(</Relationships>)x";

// Entry 1 is split into two runs plus a phonetic rPh block, so the reader must join the runs, keep
// the preserved trailing space and skip the phonetics, giving "商品 名称". Entry 2 holds the _x000D_
// escape, which must come back as a carriage return.
const QByteArray SharedStrings =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">)x"
    R"x(<si><t>编号</t></si>)x"
    R"x(<si><r><rPr><b/></rPr><t xml:space="preserve">商品 </t></r><r><t>名称</t></r><rPh sb="0" eb="1"><t>ピン</t></rPh></si>)x"
    R"x(<si><t>行一_x000D_行二</t></si>)x"
    R"x(</sst>)x";

// cellXfs 0 is general, 1 a built-in date, 2 a custom date, 3 a custom number with a colour.
const QByteArray StylesXml =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)x"
    R"x(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="165" formatCode="#,##0.00_);[Red]\(#,##0.00\)"/></numFmts>)x"
    R"x(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)x"
    R"x(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>)x"
    R"x(</styleSheet>)x";

// Row 2 and 3 missing, cells without references, gaps inside rows.
const QByteArray DataSheet =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)x"
    R"x(<sheetData>)x"
    R"x(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>)x"
    R"x(<row r="4"><c r="B4" t="inlineStr"><is><t>内联</t></is></c><c t="b"><v>1</v></c><c r="E4" t="str"><f>A1&amp;"x"</f><v>编号x</v></c></row>)x"
    R"x(<row r="5" spans="1:6"><c r="A5"><v>12.339999999999999</v></c><c r="B5" s="1"><v>45352</v></c><c r="C5" s="2"><v>45352.5</v></c><c r="D5" s="3"><v>-1234.5</v></c><c r="E5" t="e"><v>#DIV/0!</v></c><c r="F5" s="1"/></row>)x"
    R"x(<row><c t="s"><v>2</v></c><c r="C6" t="b"><v>0</v></c><c r="D6"><v>1E-3</v></c></row>)x"
    R"x(</sheetData>)x"
    R"x(</worksheet>)x";

// An empty sheetData; reading it must give an empty but present result, not an error.
const QByteArray NotesSheet =
    R"x(<?xml version="1.0" encoding="UTF-8"?>)x"
    R"x(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)x";

// The order of parts is relied on: readerErrors_data edits index 1 as workbook.xml and the last
// entry as notes.xml, which is sheet 0.
QList<Part> handMadeWorkbook()
{
    return {{QStringLiteral("_rels/.rels"), PackageRels},
            {QStringLiteral("xl/workbook.xml"), WorkbookXml},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), WorkbookRels},
            {QStringLiteral("xl/sharedStrings.xml"), SharedStrings},
            {QStringLiteral("xl/styles.xml"), StylesXml},
            {QStringLiteral("xl/worksheets/data.xml"), DataSheet},
            {QStringLiteral("xl/worksheets/notes.xml"), NotesSheet}};
}

/** Reveals ten rows per fetch, as a database cursor model does. */
class LazyModel : public QAbstractTableModel
{
public:
    // 95 is not a multiple of ten, so after nine full fetches the last fetch adds min(10, 95 - 90)
    // = 5 rows.
    static constexpr int Total = 95;
    // Only fetched rows are reported and the count starts at 0, so an exporter that trusts
    // rowCount without calling fetchMore would write nothing but titles.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Other roles are empty, so the exporter must read display or edit data.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        // Column 0 is the 1-based row number as an integer; column 1 is text built from the same
        // number.
        if (index.column() == 0)
            return index.row() + 1;
        return QStringLiteral("第%1行").arg(index.row() + 1);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("序号") : QStringLiteral("说明");
        return {};
    }
    // Only the root can fetch, and only until all 95 rows are shown.
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_shown < Total; }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid())
            return;
        const int n = std::min(10, Total - m_shown);
        // beginInsertRows must run before m_shown changes, so views and the exporter see a
        // consistent count once endInsertRows fires.
        beginInsertRows({}, m_shown, m_shown + n - 1);
        m_shown += n;
        endInsertRows();
    }

private:
    int m_shown = 0;
};

/** Shows amounts with two decimals, as the list windows do; the edit value stays exact. */
class ShownMoneyModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The display role is answered from the stored edit value. The exact Money survives in the
        // edit role and only the shown text is rounded.
        const QVariant v = QStandardItemModel::data(index, role == Qt::DisplayRole ? Qt::EditRole : role);
        // Only Money values are reformatted. Ints, doubles and strings come back as stored, for
        // both roles.
        if (role == Qt::DisplayRole && v.metaType() == QMetaType::fromType<Money>())
            return v.value<Money>().toString(2);
        return v;
    }
};

/** One row more than a sheet can hold; every cell empty so it runs quickly. */
class TallModel : public QAbstractTableModel
{
public:
    // With the title row the export needs 1048577 rows, one beyond the 1048576 that an xlsx sheet
    // allows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1048576; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    // Every cell is an invalid QVariant, so the export runs until the row limit stops it.
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

// Hidden files are listed too, so a leftover temporary file would show up in the comparisons
// below.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestXlsx : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void exportedCell_data();
    void exportedCell();
    void exportedSheetLayout();
    void fileNameRule_data();
    void fileNameRule();
    void lazyModelExportsEveryRow();
    void exportIntoMissingFolderFails();
    void failedExportKeepsOldFileAndLeavesNoTemp();
    void exportReplacesExistingFile();

    void readsHandMadeWorkbook();
    void readerErrors_data();
    void readerErrors();
    void readerRejectsTruncatedFile();

    void layoutRoundTrip();
    void layoutSaveKeepsOtherSections();
    void layoutMalformedLinesIgnored();
    void layoutKeysNamingOneField();
    void layoutMissingFile();

private:
    // One scratch home serves the whole class. m_exported and m_cells are filled once by
    // initTestCase and read by exportedCell, exportedSheetLayout and readerRejectsTruncatedFile.
    TestHome m_home;
    QString m_exported;
    QList<QList<XlsxCell>> m_cells;
};

// Builds one five-column model covering the export rules, exports it once and reads it back. Every
// later check of the shared export depends on this succeeding.
void TestXlsx::initTestCase()
{
    ShownMoneyModel model(0, 5);
    const QStringList titles = {QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("金额"),
                                QStringLiteral("备注"), QStringLiteral("Ratio")};
    model.setHorizontalHeaderLabels(titles);
    // The parse result is dereferenced without a check, so each literal passed here must parse.
    auto money = [](const char *text) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(text))); };
    // The rows cover formula-like text (=, +, @, -), invalid values, a 300-character Chinese
    // string, 2^53 + 1 and a 40000-character string that exceeds the cell limit.
    const QList<QList<QVariant>> rows = {
        {QStringLiteral("苹果"), 3, money("1234567.8912"), QStringLiteral("=1+1"), 0.25},
        {QStringLiteral("梨"), -7, money("-0.5"), QStringLiteral("+86 138"), QVariant()},
        {QStringLiteral("@x"), QVariant(), money("0"), QStringLiteral("-5abc"), 1.5},
        {QString(QStringLiteral("长")).repeated(300), qlonglong(9007199254740993LL), QVariant(),
         QString(40000, u'x'), QVariant()},
    };
    for (const auto &r : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : r) {
            auto *item = new QStandardItem;
            // Invalid values set no data at all, which must export as an empty cell.
            if (v.isValid())
                item->setData(v, Qt::EditRole);
            items << item;
        }
        model.appendRow(items);
    }
    QString error;
    // The empty column list exports every column in model order, as the titles read back at
    // positions 0 and 1 show. The name has no extension; the exporter returns the path it really
    // wrote, or an empty string with the error filled in.
    m_exported = exportToXlsx(&model, {}, m_home.file(QStringLiteral("goods")), &error);
    QVERIFY2(!m_exported.isEmpty(), qPrintable(error));
    // A successful export must leave the error string untouched.
    QVERIFY(error.isEmpty());

    XlsxReader reader;
    QVERIFY2(reader.open(m_exported), qPrintable(reader.errorString()));
    QCOMPARE(reader.sheetNames().size(), 1);
    const auto cells = reader.readCells(0);
    QVERIFY2(cells, qPrintable(reader.errorString()));
    m_cells = *cells;
    // Five rows are the title plus four data rows. Each row reads back with five cells even where
    // trailing values are empty.
    QCOMPARE(m_cells.size(), 5);
    for (const auto &row : std::as_const(m_cells))
        QCOMPARE(row.size(), 5);
}

// Row 0 of m_cells is the title row, so data rows start at 1.
void TestXlsx::exportedCell_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<XlsxCell::Kind>("kind");
    QTest::addColumn<QString>("text");
    // Number cells show what the grid shows, but never fewer decimals than the value has.
    QTest::addColumn<QString>("format");

    using K = XlsxCell::Kind;
    QTest::newRow("Chinese title") << 0 << 0 << K::Text << QStringLiteral("商品名称") << QString();
    QTest::newRow("title of a number column") << 0 << 1 << K::Text << QStringLiteral("数量") << QString();
    QTest::newRow("Chinese text") << 1 << 0 << K::Text << QStringLiteral("苹果") << QString();
    QTest::newRow("int") << 1 << 1 << K::Number << QStringLiteral("3") << QStringLiteral("General");
    QTest::newRow("negative int") << 2 << 1 << K::Number << QStringLiteral("-7") << QStringLiteral("General");
    // The grid shows two decimals, but 1234567.8912 has four, so the format widens to 0.0000
    // rather than hide digits.
    QTest::newRow("money, four decimals exact")
        << 1 << 2 << K::Number << QStringLiteral("1234567.8912") << QStringLiteral("0.0000");
    // -0.5 has fewer decimals than the grid shows, so the shown two decimals give the format.
    QTest::newRow("negative money") << 2 << 2 << K::Number << QStringLiteral("-0.5") << QStringLiteral("0.00");
    QTest::newRow("zero money") << 3 << 2 << K::Number << QStringLiteral("0") << QStringLiteral("0.00");
    // 0.25 is a plain double, not Money, yet it still gets 0.00 from its two decimals.
    QTest::newRow("double") << 1 << 4 << K::Number << QStringLiteral("0.25") << QStringLiteral("0.00");
    // Text starting with =, +, @ or - must stay a text cell, neither a formula nor a number.
    QTest::newRow("=1+1 stays text") << 1 << 3 << K::Text << QStringLiteral("=1+1") << QString();
    QTest::newRow("+86 stays text") << 2 << 3 << K::Text << QStringLiteral("+86 138") << QString();
    QTest::newRow("@ stays text") << 3 << 0 << K::Text << QStringLiteral("@x") << QString();
    QTest::newRow("-5abc stays text") << 3 << 3 << K::Text << QStringLiteral("-5abc") << QString();
    QTest::newRow("empty cell") << 3 << 1 << K::Empty << QString() << QString();
    QTest::newRow("empty money cell") << 4 << 2 << K::Empty << QString() << QString();
    QTest::newRow("long Chinese text")
        << 4 << 0 << K::Text << QString(QStringLiteral("长")).repeated(300) << QString();
    // A double cannot hold it: text keeps every digit.
    QTest::newRow("integer beyond 2^53") << 4 << 1 << K::Text << QStringLiteral("9007199254740993") << QString();
    // The 40000 characters are cut to 32767, the per-cell text limit of the xlsx format.
    QTest::newRow("text over the cell limit cut") << 4 << 3 << K::Text << QString(32767, u'x') << QString();
}

// The expected format is checked with QTEST against the "format" data column, so it is not fetched
// here.
void TestXlsx::exportedCell()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(XlsxCell::Kind, kind);
    QFETCH(QString, text);
    // at() relies on initTestCase having checked the 5 × 5 shape.
    const XlsxCell &cell = m_cells.at(row).at(column);
    QCOMPARE(cell.text, text);
    QCOMPARE(cell.kind, kind);
    QTEST(cell.numberFormat, "format");
}

void TestXlsx::exportedSheetLayout()
{
    // The exporter is expected to write its single sheet as xl/worksheets/sheet1.xml.
    const QByteArray sheet = zipPart(m_exported, "xl/worksheets/sheet1.xml");
    QVERIFY(!sheet.isEmpty());
    // Confirms that the "=1+1" cell was written as text and not as a formula.
    QVERIFY2(!sheet.contains("<f>"), "no cell may be written as a formula");
    QMap<int, double> widths;
    // The pattern assumes the exporter writes min, max and width in that order. Widths are keyed
    // by the min column; max is ignored.
    static const QRegularExpression col(QStringLiteral(R"x(<col min="(\d+)" max="\d+" width="([\d.]+)")x"));
    for (auto it = col.globalMatch(QString::fromUtf8(sheet)); it.hasNext();) {
        const auto m = it.next();
        widths[m.captured(1).toInt()] = m.captured(2).toDouble();
    }
    // One col element per exported column is expected.
    QCOMPARE(widths.size(), 5);
    QVERIFY(widths[1] > widths[5]); // 300 Chinese characters against "Ratio" and short numbers
    QVERIFY(widths[4] <= 65);       // very long text is capped
    // The title row is bold; amounts show the two decimals the grid shows.
    const QByteArray styles = zipPart(m_exported, "xl/styles.xml");
    // A bold font in the styles is taken as the mark of the title row's style.
    QVERIFY(styles.contains("<b/>"));
    QVERIFY(styles.contains("formatCode=\"0.00\""));
}

// Only a trailing ".xls" in any case is replaced by ".xlsx", keeping the stem as given. ".xlsx" in
// any case is kept. Every other name, even one containing "xls" elsewhere, gets ".xlsx" appended.
void TestXlsx::fileNameRule_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "report" << "report.xlsx";
    QTest::newRow("lower case kept") << "report.xlsx" << "report.xlsx";
    QTest::newRow("upper case kept") << "REPORT.XLSX" << "REPORT.XLSX";
    QTest::newRow("the older workbook's ending replaced") << "report.xls" << "report.xlsx";
    QTest::newRow("older ending in upper case") << "REPORT.XLS" << "REPORT.xlsx";
    QTest::newRow("older ending in mixed case") << "Report.Xls" << "Report.xlsx";
    QTest::newRow("older ending after other dots") << "2024.05.xls" << "2024.05.xlsx";
    QTest::newRow("xls not at the end") << "report.xls.bak" << "report.xls.bak.xlsx";
    QTest::newRow("xls without its dot") << "reportxls" << "reportxls.xlsx";
    QTest::newRow("other extension") << "report.csv" << "report.csv.xlsx";
    QTest::newRow("Chinese name") << "销售报表" << "销售报表.xlsx";
    QTest::newRow("Chinese name, older ending") << "销售报表.xls" << "销售报表.xlsx";
}

// Checks the rule on its own and also through exportToXlsx, which must write exactly that one file
// and nothing else in the folder.
void TestXlsx::fileNameRule()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    QCOMPARE(xlsxFileName(given), written);

    TestHome home;
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("A")});
    // A single numeric cell gives the export something to write under the one title.
    model.setData(model.index(0, 0), 1);
    QString error;
    const QString path = exportToXlsx(&model, {0}, home.file(given), &error);
    QCOMPARE(path, home.file(written));
    QCOMPARE(filesIn(home.path()), QStringList{written});
}

// Exports a model that reveals rows only through fetchMore, with the columns swapped by the list
// {1, 0}.
void TestXlsx::lazyModelExportsEveryRow()
{
    LazyModel model;
    // Nothing is visible before the export, so every row has to come from fetching.
    QCOMPARE(model.rowCount(), 0);
    QString error;
    const QString path = exportToXlsx(&model, {1, 0}, m_home.file(QStringLiteral("lazy")), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    XlsxReader reader;
    QVERIFY(reader.open(path));
    const auto rows = reader.readSheet(0);
    QVERIFY2(rows, qPrintable(reader.errorString()));
    // 96 rows: the title row plus all 95 fetched rows.
    QCOMPARE(rows->size(), 1 + LazyModel::Total);
    QCOMPARE(rows->first(), (QStringList{QStringLiteral("说明"), QStringLiteral("序号")}));
    // readSheet returns text, so the integer 95 arrives as "95". Column order follows the list
    // given, not the model.
    QCOMPARE(rows->last(), (QStringList{QStringLiteral("第95行"), QStringLiteral("95")}));
}

void TestXlsx::exportIntoMissingFolderFails()
{
    QStandardItemModel model(1, 1);
    const QString folder = m_home.file(QStringLiteral("missing"));
    QString error;
    // The exporter must not create the folder. It fails with an empty path and an error naming the
    // folder as missing.
    QVERIFY(exportToXlsx(&model, {}, folder + QStringLiteral("/out.xlsx"), &error).isEmpty());
    QVERIFY(error.contains(QStringLiteral("不存在")));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestXlsx::failedExportKeepsOldFileAndLeavesNoTemp()
{
    TestHome home;
    home.writeFile(QStringLiteral("tall.xlsx"), "old content");
    TallModel model;
    QString error;
    // "tall" resolves to tall.xlsx, which already exists. The export must fail on the row limit
    // before touching it.
    QVERIFY(exportToXlsx(&model, {}, home.file(QStringLiteral("tall")), &error).isEmpty());
    QVERIFY2(error.contains(QStringLiteral("行数上限")), qPrintable(error));
    // Only the original file remains, so no temporary file was left behind.
    QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("tall.xlsx")});
    // The old bytes are intact, so the failed export never replaced them.
    QCOMPARE(home.readFile(QStringLiteral("tall.xlsx")), QByteArray("old content"));
}

void TestXlsx::exportReplacesExistingFile()
{
    TestHome home;
    home.writeFile(QStringLiteral("out.xlsx"), "old content");
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("新")});
    QString error;
    // The ".xlsx" name is kept as given and the existing file is overwritten.
    QVERIFY2(!exportToXlsx(&model, {}, home.file(QStringLiteral("out.xlsx")), &error).isEmpty(), qPrintable(error));
    QCOMPARE(filesIn(home.path()), QStringList{QStringLiteral("out.xlsx")});
    XlsxReader reader;
    QVERIFY(reader.open(home.file(QStringLiteral("out.xlsx"))));
    // The first row read back is the new title, proving the content was replaced.
    QCOMPARE(reader.readSheet(0)->value(0), QStringList{QStringLiteral("新")});
}

void TestXlsx::readsHandMadeWorkbook()
{
    TestHome home;
    const QString path = home.file(QStringLiteral("hand.xlsx"));
    writeZip(path, handMadeWorkbook());
    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    // Names come in workbook order, independent of the relationship ids and target order.
    QCOMPARE(reader.sheetNames(), (QStringList{QStringLiteral("说明"), QStringLiteral("商品")}));
    // The empty notes sheet reads as a present, empty list.
    QCOMPARE(reader.readSheet(0), std::optional<QList<QStringList>>(QList<QStringList>{}));

    const auto rows = reader.readSheet(QStringLiteral("商品"));
    QVERIFY2(rows, qPrintable(reader.errorString()));
    // Rows 2 and 3 are absent from the sheet and come back as empty rows. Cells without a
    // reference take the next position: row 6, and column C in row 4. Every row is padded to five
    // columns, the rightmost column holding a value; F5 has a style but no value and adds nothing.
    // E4 gives its cached value, not the formula. 12.339999999999999 is the same double as 12.34
    // and is shown in the shorter form. Style 1 (built-in 14) and style 2 (custom 164) make dates,
    // and the .5 adds 12:00:00. Style 3 has digits and a colour but no date parts, so -1234.5
    // stays a number.
    const QList<QStringList> expected = {
        {QStringLiteral("编号"), "", QStringLiteral("商品 名称"), "", ""},
        {"", "", "", "", ""},
        {"", "", "", "", ""},
        {"", QStringLiteral("内联"), "TRUE", "", QStringLiteral("编号x")},
        {"12.34", "2024-03-01", "2024-03-01 12:00:00", "-1234.5", "#DIV/0!"},
        {QStringLiteral("行一\r行二"), "", "FALSE", "0.001", ""},
    };
    QCOMPARE(*rows, expected);

    // Index 1 is the same "商品" sheet read by name above.
    const auto cells = reader.readCells(1);
    QCOMPARE(cells->at(4).at(0).kind, XlsxCell::Kind::Number);
    QCOMPARE(cells->at(4).at(1).kind, XlsxCell::Kind::Date);
    QCOMPARE(cells->at(4).at(3).kind, XlsxCell::Kind::Number);
    QCOMPARE(cells->at(3).at(2).kind, XlsxCell::Kind::Boolean);
    QCOMPARE(cells->at(4).at(4).kind, XlsxCell::Kind::Error);

    // An unknown sheet name gives no result, and the error names the sheet asked for.
    QVERIFY(!reader.readSheet(QStringLiteral("没有")));
    QVERIFY(reader.errorString().contains(QStringLiteral("没有")));
    // An index past the two sheets gives no result as well.
    QVERIFY(!reader.readSheet(5));
}

void TestXlsx::readerErrors_data()
{
    QTest::addColumn<QList<Part>>("parts"); // empty: raw bytes instead
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("opens");        // the failure shows when reading the sheet
    QTest::addColumn<QString>("message");

    const QString notXlsx = QStringLiteral("不是有效的 Excel");
    QTest::newRow("text file") << QList<Part>{} << QByteArray("name,price\n苹果,3\n") << false << notXlsx;
    QTest::newRow("empty file") << QList<Part>{} << QByteArray() << false << notXlsx;
    // The expected message only has to name ".xls".
    QTest::newRow("old xls") << QList<Part>{} << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest") << false
                             << QStringLiteral(".xls");
    // A valid zip that lacks the workbook part is refused at open.
    QTest::newRow("zip without workbook")
        << QList<Part>{{QStringLiteral("readme.txt"), "hello"}} << QByteArray() << false
        << QStringLiteral("缺少内容 xl/workbook.xml");

    QList<Part> badWorkbook = handMadeWorkbook();
    // Index 1 is workbook.xml; this tag is never closed.
    badWorkbook[1].second = "<workbook><sheets><sheet name=\"a\"</sheets>";
    QTest::newRow("broken workbook xml") << badWorkbook << QByteArray() << false << QStringLiteral("已损坏");

    QList<Part> noSheets = handMadeWorkbook();
    noSheets[1].second = "<workbook><sheets/></workbook>";
    QTest::newRow("no sheets") << noSheets << QByteArray() << false << QStringLiteral("没有工作表");

    QList<Part> missingSheet = handMadeWorkbook();
    // Removing the last part drops notes.xml, which is sheet 0. Open still succeeds because sheet
    // parts are needed only when read, so the failure shows in readSheet(0).
    missingSheet.removeLast();
    QTest::newRow("missing sheet part") << missingSheet << QByteArray() << true
                                        << QStringLiteral("缺少内容 xl/worksheets/notes.xml");

    QList<Part> badSheet = handMadeWorkbook();
    // The last part is the notes sheet, sheet 0; the c element is never closed.
    badSheet.last().second = "<worksheet><sheetData><row><c><v>1</v></row></sheetData></worksheet>";
    QTest::newRow("broken sheet xml") << badSheet << QByteArray() << true << QStringLiteral("已损坏");

    QList<Part> badRef = handMadeWorkbook();
    // XFE is one column past XFD, the last column an xlsx sheet has.
    badRef.last().second = "<worksheet><sheetData><row><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>";
    QTest::newRow("cell beyond the last column") << badRef << QByteArray() << true << QStringLiteral("单元格位置");

    QList<Part> badShared = handMadeWorkbook();
    // Only three shared strings exist, so index 99 is out of range.
    badShared.last().second = "<worksheet><sheetData><row><c t=\"s\"><v>99</v></c></row></sheetData></worksheet>";
    QTest::newRow("shared string out of range") << badShared << QByteArray() << true << QStringLiteral("共享文字");
}

void TestXlsx::readerErrors()
{
    QFETCH(QList<Part>, parts);
    QFETCH(QByteArray, raw);
    QFETCH(bool, opens);
    QFETCH(QString, message);

    TestHome home;
    const QString path = home.file(QStringLiteral("bad.xlsx"));
    // An empty part list means the raw bytes are written as the file itself, not zipped.
    if (parts.isEmpty())
        home.writeFile(QStringLiteral("bad.xlsx"), raw);
    else
        writeZip(path, parts);

    XlsxReader reader;
    QCOMPARE(reader.open(path), opens);
    // Only a workbook that opens is read further; its error then comes from readSheet.
    if (opens)
        QVERIFY(!reader.readSheet(0));
    QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
}

// A copy cut short is refused; apart from the table because it needs a real export to cut.
void TestXlsx::readerRejectsTruncatedFile()
{
    QFile f(m_exported);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // Two cut points are tried: half the file, and all but the last 10 bytes. The second cuts into
    // the zip's end-of-central-directory record.
    for (const qsizetype keep : {whole.size() / 2, whole.size() - 10}) {
        TestHome home;
        home.writeFile(QStringLiteral("cut.xlsx"), whole.left(keep));
        XlsxReader reader;
        // Both cuts must fail at open with the damaged-file message.
        QVERIFY(!reader.open(home.file(QStringLiteral("cut.xlsx"))));
        QVERIFY2(reader.errorString().contains(QStringLiteral("已损坏")), qPrintable(reader.errorString()));
    }
}

// Each entry is a key followed by three values. The names include '=', a leading ';' and '%',
// which saving must escape so that they load back unchanged. The width of 0 must survive as well.
void TestXlsx::layoutRoundTrip()
{
    TestHome home;
    const QList<GridColumnLayout> columns = {
        {QStringLiteral("商品名称"), 2, 180, true},
        {QStringLiteral("Amount"), 0, 95, false},
        {QStringLiteral("单价=元"), 1, 60, true},      // '=' would end the key
        {QStringLiteral(";备注"), 3, 100, true},       // a leading ';' would make a comment
        {QStringLiteral("折扣%"), 4, 0, true},
    };
    // The GridDB folder does not exist yet; saving must create it.
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("GridDB"))));
    QString error;
    QVERIFY2(saveGridLayout(home.path(), QStringLiteral("frmSaleList"), columns, &error), qPrintable(error));
    // Each form's layout lives in GridDB/<form>.db under the given home.
    QVERIFY(QFileInfo::exists(home.file(QStringLiteral("GridDB/frmSaleList.db"))));
    // The load must return the same columns in the same order.
    QCOMPARE(loadGridLayout(home.path(), QStringLiteral("frmSaleList")), std::optional(columns));

    // Saving again replaces the whole section: a column gone is gone.
    QVERIFY(saveGridLayout(home.path(), QStringLiteral("frmSaleList"), columns.mid(0, 2)));
    // Only the two saved columns come back; the three dropped ones are removed, not merged.
    QCOMPARE(loadGridLayout(home.path(), QStringLiteral("frmSaleList")), std::optional(columns.mid(0, 2)));
}

void TestXlsx::layoutSaveKeepsOtherSections()
{
    TestHome home;
    // The lines use CRLF. Only the DBGridParams section is the layout; the comment and the other
    // sections must survive a save.
    home.writeFile(QStringLiteral("GridDB/frmA.db"),
                   "; note\r\n[Other]\r\nkeep=yes\r\n[DBGridParams]\r\nold=1,50,1\r\n[Tail]\r\nx=1\r\n");
    QVERIFY(saveGridLayout(home.path(), QStringLiteral("frmA"), {{QStringLiteral("新列"), 0, 70, true}}));
    IniFile ini(home.file(QStringLiteral("GridDB/frmA.db")));
    QVERIFY(ini.load());
    QCOMPARE(ini.readString(QStringLiteral("Other"), QStringLiteral("keep")), QStringLiteral("yes"));
    QCOMPARE(ini.readString(QStringLiteral("Tail"), QStringLiteral("x")), QStringLiteral("1"));
    // The old key is gone and only the new column remains in the layout section.
    QCOMPARE(ini.keys(QStringLiteral("DBGridParams")), QStringList{QStringLiteral("新列")});
    // The leading comment keeps its place at the top.
    QVERIFY(ini.text().startsWith(QStringLiteral("; note")));
}

// A line counts only with exactly three non-negative integer values after '='. Lines without '='
// are skipped. Spaces around the key and the values are trimmed. Keys are matched without regard
// to case, and the first spelling wins, so GOOD is dropped. Output keeps file order.
void TestXlsx::layoutMalformedLinesIgnored()
{
    TestHome home;
    home.writeFile(QStringLiteral("GridDB/frmB.db"),
                   "[DBGridParams]\r\n"
                   "short=1,2\r\n"
                   "long=1,2,1,4\r\n"
                   "word=x,100,1\r\n"
                   "negative=-1,100,1\r\n"
                   "a line without equals\r\n"
                   "good=2,80,0\r\n"
                   "GOOD=5,90,1\r\n"
                   "spaced = 1 , 120 , 1 \r\n");
    const auto layout = loadGridLayout(home.path(), QStringLiteral("frmB"));
    QVERIFY(layout);
    const QList<GridColumnLayout> expected = {{QStringLiteral("good"), 2, 80, false},
                                              {QStringLiteral("spaced"), 1, 120, true}};
    QCOMPARE(*layout, expected);
}

// Keys written by hand (or damaged) may hold a '%' that is no escape, or two
// spellings of one field: each field is read once, a stray '%' is kept as it
// stands, and what was read is saved and read back unchanged.
void TestXlsx::layoutKeysNamingOneField()
{
    // A '%' followed by two hex digits is decoded, so %41 reads as "A" and the later "a" names the
    // same field and is dropped. A '%' not followed by two hex digits, as in %2单, 50%off and %zz,
    // stays as it is.
    TestHome home;
    home.writeFile(QStringLiteral("GridDB/frmC.db"),
                   QStringLiteral("[DBGridParams]\r\n"
                                  "单位名称=1,200,1\r\n"
                                  "%2单位名称=2,90,1\r\n"
                                  "%41=3,50,1\r\n"
                                  "a=4,60,0\r\n"
                                  "50%off=5,70,1\r\n"
                                  "%zz=6,80,1\r\n")
                       .toUtf8());
    const auto layout = loadGridLayout(home.path(), QStringLiteral("frmC"));
    QVERIFY(layout);
    const QList<GridColumnLayout> expected = {{QStringLiteral("单位名称"), 1, 200, true},
                                              {QStringLiteral("%2单位名称"), 2, 90, true},
                                              {QStringLiteral("A"), 3, 50, true},
                                              {QStringLiteral("50%off"), 5, 70, true},
                                              {QStringLiteral("%zz"), 6, 80, true}};
    QCOMPARE(*layout, expected);
    // Saving under another form and loading again must give the same list, so stray '%' signs are
    // written in a way that does not decode into something else.
    QVERIFY(saveGridLayout(home.path(), QStringLiteral("frmD"), *layout));
    QCOMPARE(loadGridLayout(home.path(), QStringLiteral("frmD")), layout);
}

void TestXlsx::layoutMissingFile()
{
    TestHome home;
    // No file gives no result at all.
    QVERIFY(!loadGridLayout(home.path(), QStringLiteral("frmNone")));
    home.writeFile(QStringLiteral("GridDB/frmEmpty.db"), "[Other]\r\na=1\r\n");
    // A file without the layout section gives an empty but present list, unlike a missing file.
    QCOMPARE(loadGridLayout(home.path(), QStringLiteral("frmEmpty")), std::optional(QList<GridColumnLayout>{}));
}

QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"

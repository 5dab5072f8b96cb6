// The workbook readers behind the import: .xlsx streamed row by row, .xls
// through FreeXL, CSV text; the same sheet reads alike in every format, and
// damaged or hostile files are refused with a reason, never a crash.

#include "data/csvreader.h"
#include "data/workbookreader.h"
#include "data/xlsreader.h"
#include "testhome.h"
#include "xlsfixture.h"
#include "xlsxfixture.h"
#include "zipparts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QtTest>

namespace {

using Rows = QList<QPair<int, QStringList>>;

/** Every row a reader hands over: its number and its texts. */
Rows readAll(WorkbookReader &reader, int sheet, bool *ok = nullptr)
{
    Rows out;
    // The handler returns true for every row, so reading goes on to the sheet's end or to a reader
    // failure. The bool from forEachRow is what tells those two apart.
    const bool read = reader.forEachRow(sheet, [&](int row, const QList<XlsxCell> &cells) {
        QStringList texts;
        for (const XlsxCell &c : cells)
            texts << c.text;
        // Each row keeps the number the reader reports. Rows the reader leaves out therefore show
        // up as gaps in the comparison.
        out.append({row, texts});
        return true;
    });
    // ok is optional. With a null pointer the read result is simply dropped and only the rows come
    // back.
    if (ok)
        *ok = read;
    return out;
}

/** The sheet used in every format: titles, text, numbers, an empty cell, a row left out, a date. */
const QList<XlsxFixture::Row> SampleRows = {
    {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("送货单价"), QStringLiteral("备注")},
    {QStringLiteral("A001"), QStringLiteral("苹果"), 12.3, QStringLiteral("=1+1")},
    {},
    {QStringLiteral("A002"), QStringLiteral("梨, 大"), 5, QVariant(), QDate(2024, 3, 1)},
};

// What every format must produce from SampleRows. The empty third row is absent, so numbering
// jumps from 2 to 4. The numbers come back as the texts 12.3 and 5, the missing note as an empty
// string and the date as ISO text. The formula-like note stays plain text.
const Rows SampleExpected = {
    {1, {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("送货单价"), QStringLiteral("备注")}},
    {2, {QStringLiteral("A001"), QStringLiteral("苹果"), QStringLiteral("12.3"), QStringLiteral("=1+1")}},
    {4, {QStringLiteral("A002"), QStringLiteral("梨, 大"), QStringLiteral("5"), QString(), QStringLiteral("2024-03-01")}},
};

// Flattens SampleRows into the positioned cells XlsFixture takes, with zero-based row and column.
// Invalid QVariants (the empty row, the missing note) produce no cell at all. A second sheet with
// no cells follows, so an empty sheet gets read too.
QList<XlsFixture::Sheet> sampleXls()
{
    QList<XlsFixture::Cell> cells;
    for (int r = 0; r < SampleRows.size(); ++r)
        for (int c = 0; c < SampleRows[r].size(); ++c)
            if (SampleRows[r][c].isValid())
                cells.append({r, c, SampleRows[r][c]});
    return {{QStringLiteral("商品"), cells}, {QStringLiteral("空表"), {}}};
}

// The same sheet as CSV text with CRLF line ends. The blank line stands for the empty third row
// and the two adjacent commas for the empty note. The quoted field keeps its inner comma as text.
QByteArray sampleCsv()
{
    return "货品编码,货品名称,送货单价,备注\r\n"
           "A001,苹果,12.3,=1+1\r\n"
           "\r\n"
           "A002,\"梨, 大\",5,,2024-03-01\r\n";
}

using Part = ZipParts::Part;

} // namespace

// Each data function writes its fixtures into m_home. m_home lives as long as the test object, so
// those files still exist when the matching test function runs. The other functions make their own
// TestHome.
class TestImportReaders : public QObject
{
    Q_OBJECT

private slots:
    void sameSheetInEveryFormat_data();
    void sameSheetInEveryFormat();
    void xlsxIsStreamedAndStops();
    void xlsNumbersDatesAndSheets();
    void csvQuotingAndSeparators_data();
    void csvQuotingAndSeparators();
    void refusedFiles_data();
    void refusedFiles();
    void mutatedFilesNeverCrash_data();
    void mutatedFilesNeverCrash();

private:
    TestHome m_home;
};

void TestImportReaders::sameSheetInEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");

    QVERIFY(XlsxFixture::write(m_home.file(QStringLiteral("sample.xlsx")), {{QStringLiteral("商品"), SampleRows},
                                                                            {QStringLiteral("空表"), {}}}));
    QVERIFY(XlsFixture::writeFile(m_home.file(QStringLiteral("sample.xls")), XlsFixture::workbook(sampleXls())));
    m_home.writeFile(QStringLiteral("utf8.csv"), sampleCsv());
    // The same bytes behind a UTF-8 byte order mark. The first title must still compare equal, so
    // the mark must not end up in the text.
    m_home.writeFile(QStringLiteral("bom.csv"), "\xEF\xBB\xBF" + sampleCsv());
    // The same text re-encoded as GB18030 without any mark; it must still read back to identical
    // rows.
    QStringEncoder gb("GB18030");
    m_home.writeFile(QStringLiteral("gb.csv"), gb.encode(QString::fromUtf8(sampleCsv())));
    // UTF-16LE with a mark, tab separators and LF line ends. Encoding, separator and line end all
    // differ from the UTF-8 rows, yet the expected rows are the same.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    m_home.writeFile(QStringLiteral("utf16.csv"),
                     utf16.encode(QStringLiteral("货品编码\t货品名称\t送货单价\t备注\nA001\t苹果\t12.3\t=1+1\n\n"
                                                 "A002\t梨, 大\t5\t\t2024-03-01\n")));
    // The workbook's content decides, not its name.
    QVERIFY(XlsxFixture::write(m_home.file(QStringLiteral("named-xls.xls")), {{QStringLiteral("商品"), SampleRows}}));

    using F = WorkbookReader::Format;
    // Each row carries the file path and the format that reader.format() must report after opening
    // it.
    QTest::newRow("xlsx") << m_home.file(QStringLiteral("sample.xlsx")) << int(F::Xlsx);
    QTest::newRow("xls") << m_home.file(QStringLiteral("sample.xls")) << int(F::Xls);
    QTest::newRow("csv utf-8") << m_home.file(QStringLiteral("utf8.csv")) << int(F::Csv);
    QTest::newRow("csv utf-8 with its mark") << m_home.file(QStringLiteral("bom.csv")) << int(F::Csv);
    QTest::newRow("csv gb18030") << m_home.file(QStringLiteral("gb.csv")) << int(F::Csv);
    QTest::newRow("csv utf-16, tabs") << m_home.file(QStringLiteral("utf16.csv")) << int(F::Csv);
    // An .xlsx saved under an .xls name is expected to open as Xlsx.
    QTest::newRow("xlsx named .xls") << m_home.file(QStringLiteral("named-xls.xls")) << int(F::Xlsx);
}

void TestImportReaders::sameSheetInEveryFormat()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    WorkbookReader reader;
    // On failure the reader's own reason is printed, so a broken fixture is told apart from a
    // broken reader.
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    QCOMPARE(int(reader.format()), format);
    // Only the workbook formats are checked for the first sheet's name.
    if (reader.format() != WorkbookReader::Format::Csv)
        QCOMPARE(reader.sheetNames().first(), QStringLiteral("商品"));
    bool ok = false;
    Rows rows = readAll(reader, 0, &ok);
    QVERIFY2(ok, qPrintable(reader.errorString()));
    QCOMPARE(rows, SampleExpected);
    // After a full read the progress must be exactly 1.0.
    QCOMPARE(reader.readProgress(), 1.0);
    // columnTitles of sheet 0 must be the texts of the first row, wrapped in an optional.
    QCOMPARE(reader.columnTitles(0), std::optional<QStringList>(SampleExpected.first().second));
    // The xlsx and xls fixtures carry a second, empty sheet. Reading it must succeed and deliver
    // no rows.
    if (reader.sheetNames().size() > 1) {
        QCOMPARE(readAll(reader, 1, &ok), Rows{});
        QVERIFY(ok);
    }
    // No sheet has index 7. forEachRow must fail and leave a non-empty reason.
    QVERIFY(!reader.forEachRow(7, [](int, const QList<XlsxCell> &) { return true; }));
    QVERIFY(!reader.errorString().isEmpty());
}

void TestImportReaders::xlsxIsStreamedAndStops()
{
    // A title row plus 3000 one-cell rows gives sheet rows 1 to 3001.
    QList<XlsxFixture::Row> rows{{QStringLiteral("编码")}};
    for (int i = 0; i < 3000; ++i)
        rows.append({QStringLiteral("C%1").arg(i)});
    const QString file = m_home.file(QStringLiteral("tall.xlsx"));
    QVERIFY(XlsxFixture::write(file, rows));
    WorkbookReader reader;
    QVERIFY(reader.open(file));
    int seen = 0;
    double lastProgress = 0;
    bool rising = true;
    // The handler returns false on row 1500, so rows 1 to 1500 are delivered and reading stops
    // there.
    QVERIFY(reader.forEachRow(0, [&](int row, const QList<XlsxCell> &) {
        ++seen;
        // Progress is sampled inside the handler for every row and must never fall between
        // consecutive rows.
        rising = rising && reader.readProgress() >= lastProgress;
        lastProgress = reader.readProgress();
        return row < 1500;
    }));
    QCOMPARE(seen, 1500); // stopped by the handler, which counts as a success
    QVERIFY(rising);
    // Stopping at row 1500 of 3001 leaves progress near the middle. The wide band leaves room for
    // however the reader measures it.
    QVERIFY(lastProgress > 0.2 && lastProgress < 0.8);
}

void TestImportReaders::xlsNumbersDatesAndSheets()
{
    // The first sheet holds only a note, so the data sheet is index 1. Its cells are zero-based:
    // titles on row 0, then a number, a sum, a gap at column 2 and a leap-day date on row 1. Rows
    // 2 and 3 are empty, and row 4 holds text and a negative number.
    const QList<XlsFixture::Sheet> sheets = {
        {QStringLiteral("说明"), {{0, 0, QStringLiteral("只是说明")}}},
        {QStringLiteral("数据"),
         {{0, 0, QStringLiteral("编号")}, {0, 1, QStringLiteral("数")},
          {1, 0, 1001}, {1, 1, 0.1 + 0.2}, {1, 3, QDate(2000, 2, 29)},
          {4, 0, QStringLiteral("x")}, {4, 1, -12.345}}},
    };
    const QString file = m_home.file(QStringLiteral("two.xls"));
    QVERIFY(XlsFixture::writeFile(file, XlsFixture::workbook(sheets)));
    XlsReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    // Sheet names must come back in workbook order.
    QCOMPARE(reader.sheetNames(), (QStringList{QStringLiteral("说明"), QStringLiteral("数据")}));
    QList<QList<XlsxCell>> got;
    QList<int> numbers;
    QVERIFY(reader.forEachRow(1, [&](int row, const QList<XlsxCell> &cells) {
        numbers << row;
        got << cells;
        return true;
    }));
    // Fixture rows 0, 1 and 4 arrive as 1, 2 and 5. Numbering is one-based, and the empty rows
    // between are not delivered.
    QCOMPARE(numbers, (QList<int>{1, 2, 5}));
    QCOMPARE(got[1][0].text, QStringLiteral("1001"));
    QCOMPARE(got[1][0].kind, XlsxCell::Kind::Number);
    // The double 0.1 + 0.2 must come out in its shortest text.
    QCOMPARE(got[1][1].text, QStringLiteral("0.3")); // not 0.30000000000000004
    // Column 2 was never written, yet the row still carries an Empty cell there, so the date keeps
    // column position 3.
    QCOMPARE(got[1][2].kind, XlsxCell::Kind::Empty);
    QCOMPARE(got[1][3].kind, XlsxCell::Kind::Date);
    // A leap day checks that the date is read as a date kind with ISO text.
    QCOMPARE(got[1][3].text, QStringLiteral("2000-02-29"));
    QCOMPARE(got[2][1].text, QStringLiteral("-12.345"));
}

void TestImportReaders::csvQuotingAndSeparators_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Rows>("expected");

    // A quoted field may hold commas, doubled quotes and a line break. The broken line still
    // counts as one file row, so "x" belongs to row 2.
    QTest::newRow("quotes, separators and line breaks inside")
        << QByteArray("a,\"b,c\",\"say \"\"hi\"\"\"\n\"two\nlines\",x\n")
        << Rows{{1, {"a", "b,c", "say \"hi\""}}, {2, {"two\nlines", "x"}}};
    // With semicolons separating the fields, "2,5" stays one field.
    QTest::newRow("semicolons") << QByteArray("a;b;c\n1;2,5;3\n") << Rows{{1, {"a", "b", "c"}}, {2, {"1", "2,5", "3"}}};
    // A final row without a line break is still delivered. Text starting with = or @ is kept as
    // written.
    QTest::newRow("formula text kept, no last line break") << QByteArray("=SUM(A1:A2),@x") << Rows{{1, {"=SUM(A1:A2)", "@x"}}};
    // Both the blank line and the line of only commas are left out, and "b" keeps its file row
    // number 4.
    QTest::newRow("blank lines left out, rows numbered as in the file")
        << QByteArray("a\r\n\r\n,,\r\nb\r\n") << Rows{{1, {"a"}}, {4, {"b"}}};
    // An empty file must read successfully and deliver no rows.
    QTest::newRow("empty file") << QByteArray() << Rows{};
}

void TestImportReaders::csvQuotingAndSeparators()
{
    QFETCH(QByteArray, content);
    QFETCH(Rows, expected);
    // A fresh TestHome for each data row keeps every case's t.csv apart.
    TestHome home;
    home.writeFile(QStringLiteral("t.csv"), content);
    CsvReader reader;
    QVERIFY(reader.open(home.file(QStringLiteral("t.csv"))));
    Rows rows;
    QVERIFY2(reader.forEachRow(0, [&](int row, const QList<XlsxCell> &cells) {
        QStringList texts;
        for (const XlsxCell &c : cells)
            texts << c.text;
        rows.append({row, texts});
        return true;
    }), qPrintable(reader.errorString()));
    QCOMPARE(rows, expected);
}

void TestImportReaders::refusedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens"); // the failure shows when the rows are read
    QTest::addColumn<QString>("reason");

    // A valid .xlsx built from SampleRows is read back as bytes, and the damaged copies below are
    // cut from it.
    const QString good = m_home.file(QStringLiteral("good.xlsx"));
    QVERIFY(XlsxFixture::write(good, SampleRows));
    QFile f(good);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray xlsx = f.readAll();

    // Half the archive with its end cut off must fail at open.
    QTest::newRow("damaged zip") << "cut.xlsx" << xlsx.left(xlsx.size() / 2) << false << QStringLiteral("损坏");
    QByteArray flipped = xlsx;
    // Inside the sheet's compressed data: the zip opens, the sheet does not read.
    const qsizetype sheetAt = flipped.indexOf("xl/worksheets/sheet1.xml");
    // XOR with 0x5A changes every one of these 20 bytes, whatever its value.
    for (qsizetype i = sheetAt + 40; i < sheetAt + 60; ++i)
        flipped[i] = char(flipped[i] ^ 0x5A);
    QTest::newRow("damaged sheet data") << "flip.xlsx" << flipped << true << QStringLiteral("损坏");
    // Bytes that are neither a zip nor a compound file must be refused at open.
    QTest::newRow("not a workbook") << "notes.xlsx" << QByteArray("%PDF-1.4 just a document") << false
                                    << QStringLiteral("不是");
    // An empty file must be refused at open with its own reason.
    QTest::newRow("empty file") << "empty.xls" << QByteArray() << false << QStringLiteral("空文件");
    // CSV text under an .xls name is refused at open, not read as CSV.
    QTest::newRow("text named .xls") << "text.xls" << QByteArray("a,b\n1,2\n") << false << QStringLiteral("不是");
    // The second argument asks the fixture for a protected workbook, which must be refused at open
    // with the password reason.
    QTest::newRow("password-protected .xls") << "locked.xls" << XlsFixture::workbook(sampleXls(), true) << false
                                             << QStringLiteral("密码");
    // A compound file holding only EncryptionInfo and EncryptedPackage streams of filler bytes.
    // The two streams alone must get the password reason at open.
    QTest::newRow("password-protected .xlsx")
        << "locked.xlsx"
        << XlsFixture::compoundFile({{QStringLiteral("EncryptionInfo"), QByteArray(200, '\x04')},
                                     {QStringLiteral("EncryptedPackage"), QByteArray(5000, '\x7F')}})
        << false << QStringLiteral("密码");
    // A compound file whose only stream is WordDocument must be refused as not a valid workbook.
    QTest::newRow("compound document without a workbook")
        << "other.xls" << XlsFixture::compoundFile({{QStringLiteral("WordDocument"), QByteArray(5000, 'w')}}) << false
        << QStringLiteral("不是有效的");
    // NUL bytes under a .csv name must be refused at open as not text.
    QTest::newRow("binary named .csv") << "bin.csv" << QByteArray("a\0b\0c", 5) << false << QStringLiteral("不是文本");
    // An unclosed quote cannot be seen until the read reaches it, so open succeeds and the read
    // must fail.
    QTest::newRow("unclosed quote") << "open.csv" << QByteArray("a,\"b\n") << true << QStringLiteral("引号");
}

void TestImportReaders::refusedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    TestHome home;
    home.writeFile(name, content);
    WorkbookReader reader;
    // The open result must match the data row. When it opens, reading sheet 0 must then fail.
    QCOMPARE(reader.open(home.file(name)), opens);
    if (opens) {
        bool ok = true;
        readAll(reader, 0, &ok);
        QVERIFY(!ok);
    }
    // Whether the refusal came at open or during the read, errorString must contain the expected
    // fragment.
    QVERIFY2(reader.errorString().contains(reason), qPrintable(reader.errorString()));
}

void TestImportReaders::mutatedFilesNeverCrash_data()
{
    QTest::addColumn<QString>("kind");
    // The same mutation loop runs once per format, on that format's copy of the sample sheet.
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
    QTest::newRow("xls") << QStringLiteral("xls");
    QTest::newRow("csv") << QStringLiteral("csv");
}

// Each fixture mutated many times with a fixed seed (cut, bytes flipped, zip
// parts dropped, XML broken): every copy is read without a crash, and a
// refusal always comes with a reason. Run under AddressSanitizer with
// -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined for the full effect.
void TestImportReaders::mutatedFilesNeverCrash()
{
    QFETCH(QString, kind);
    TestHome home;
    // original holds the fixture bytes each of the 300 mutants starts from.
    QByteArray original;
    if (kind == u"xlsx") {
        QVERIFY(XlsxFixture::write(home.file(QStringLiteral("o.xlsx")), SampleRows));
        original = home.readFile(QStringLiteral("o.xlsx"));
    } else if (kind == u"xls") {
        original = XlsFixture::workbook(sampleXls());
    } else {
        original = sampleCsv();
    }
    // Only xlsx is split into its zip parts, which the part-dropping and XML-breaking cases need.
    // xls and csv get an empty list.
    const QList<Part> parts = kind == u"xlsx" ? ZipParts::split(original, home.file(QStringLiteral("scratch.zip"))) : QList<Part>{};
    // A fixed seed makes the 300 mutants the same on every run, so any crash repeats.
    QRandomGenerator random(20261213);
    const QString file = home.file(QStringLiteral("m.") + kind);
    int opened = 0, refused = 0;
    for (int i = 0; i < 300; ++i) {
        QByteArray mutant = original;
        // xlsx chooses among four mutation kinds. xls and csv choose only between cutting and
        // flipping, since they have no parts.
        switch (random.bounded(kind == u"xlsx" ? 4 : 2)) {
        case 0: // cut short
            // bounded(size) returns a value below size, so the copy is always shorter than before,
            // possibly empty.
            mutant.truncate(random.bounded(int(mutant.size())));
            break;
        case 1: // bytes flipped
            // One to twelve random positions get random bytes. The loop stops early if the copy is
            // empty.
            for (int k = 0, n = 1 + random.bounded(12); k < n && !mutant.isEmpty(); ++k)
                mutant[random.bounded(int(mutant.size()))] = char(random.bounded(256));
            break;
        case 2: { // a part dropped
            QList<Part> p = parts;
            // One random part is removed, and the rest are joined back into an archive.
            p.removeAt(random.bounded(int(p.size())));
            mutant = ZipParts::join(p, home.file(QStringLiteral("scratch.zip")));
            break;
        }
        default: { // the XML of a part broken
            QList<Part> p = parts;
            // The reference points into the copy p, so the edit lands in the parts that get
            // joined.
            QByteArray &xml = p[random.bounded(int(p.size()))].second;
            if (!xml.isEmpty()) {
                const int at = random.bounded(int(xml.size()));
                const char *junk[] = {"<", ">", "\"", "&", "<c r=\"ZZZZ99999999\">", "<row r=\"-5\">", "<v>",
                                      "<c t=\"s\"><v>999999</v></c>", "\xFF\xFE", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>"};
                // Half the time a snippet is inserted: a stray markup character, a cell with an
                // oversized reference, a negative row number, a shared-string index far out of
                // range, bytes invalid as UTF-8 or an internal DTD entity. Otherwise 1 to 39
                // characters are removed at the same place.
                if (random.bounded(2))
                    xml.insert(at, junk[random.bounded(int(std::size(junk)))]);
                else
                    xml.remove(at, random.bounded(1, 40));
            }
            mutant = ZipParts::join(p, home.file(QStringLiteral("scratch.zip")));
            break;
        }
        }
        // Every mutant is written to the same path, whose extension matches the kind.
        QVERIFY(XlsFixture::writeFile(file, mutant));
        WorkbookReader reader;
        // A refused mutant must still carry a reason.
        if (!reader.open(file)) {
            QVERIFY(!reader.errorString().isEmpty());
            ++refused;
            continue;
        }
        ++opened;
        // Every sheet an opened mutant reports is read to its end.
        for (int s = 0; s < reader.sheetNames().size(); ++s) {
            int rows = 0;
            if (!reader.forEachRow(s, [&](int row, const QList<XlsxCell> &cells) {
                    ++rows;
                    // The handler stops a read on a row number below 1 or a row of more than 16384
                    // cells. Any failed read must leave a reason.
                    return row >= 1 && cells.size() <= 16384;
                }))
                QVERIFY(!reader.errorString().isEmpty());
        }
    }
    // Each of the 300 mutants ends up counted once, as either opened or refused.
    QVERIFY(opened + refused == 300);
    // The split between opened and refused is printed to show how deep the mutants got.
    qInfo("%s: %d mutants opened, %d refused", qPrintable(kind), opened, refused);
}

QTEST_GUILESS_MAIN(TestImportReaders)
#include "tst_importreaders.moc"

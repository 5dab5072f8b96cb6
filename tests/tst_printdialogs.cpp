/*
 * Tests the report output dialogs: TfrmBillReport, which lists delivery-note templates;
 * TfrmReport, which outputs one template; the TfrmPreview both open; and the PrintEntry routing.
 * Each test gets a new TestSession filled with demo master data, a MessageRecorder, and a Hooks
 * object that answers save-file, printer and designer requests instead of real dialogs. cleanup
 * destroys these in reverse order. Bills are saved through makeBill, and the effects are checked
 * in the database, the template folder and the files written to m_out, with pdftotext and pdfinfo
 * reading the PDFs. Modal windows are handled inside ModalDriver callbacks.
 */
#include "app/error.h"
#include "app/session.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "data/xlsxreader.h"
#include "masterdata/demodata.h"
#include "messagerecorder.h"
#include "reports/billreport.h"
#include "reports/previewwindow.h"
#include "reports/printdata.h"
#include "reports/printentry.h"
#include "reports/printjob.h"
#include "reports/reportactions.h"
#include "reports/reportmessages.h"
#include "reports/reportoutput.h"
#include "reports/reportpainter.h"
#include "reports/reporttemplates.h"
#include "settings/companystore.h"
#include "testsession.h"
#include "modaldriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSqlQuery>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Operator name passed to every save, approve and class insert in these tests.
const QString Operator = QStringLiteral("超级管理员");


// Accepts any QAbstractButton and calls click() directly. The enabled check turns a disabled
// button into a failure, where the click would otherwise be ignored without notice.
void click(QWidget *window, const char *name)
{
    auto *b = window->findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(b, name);
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// Runs pdftotext with "-" so the text comes back on stdout, waits up to 30 s, then strips every
// whitespace run, including ideographic spaces, so line breaks from the layout cannot split a
// searched string: "A B" followed by a newline and "C" becomes "ABC".
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{3000}]+"));
    return QString::fromUtf8(p.readAllStandardOutput()).remove(blanks);
}

/** pdfinfo's report, empty when the tool is missing. */
QString pdfInfo(const QString &path)
{
    // Callers skip their page-size and page-count checks when this comes back empty.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An unreadable or absent file gives an empty array, so a byte comparison only proves presence
// when the expected content is not empty; renamesFileAndRow checks that first.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One call to the design hook: where templates live, which template, which bill, and how many
// detail rows it had (-1 until set).
struct Recorded
{
    QString appPath;
    QString templateName;
    QString billCode;
    int rows = -1;
};

/** Installs the platform hooks for one test: files, printers and the designer answered here. */
class Hooks
{
public:
    // Each install returns the hook it replaces; the three are kept and put back by the
    // destructor, so no test's answers leak into the next. The save hook records what was
    // suggested and hands out nextFile front first, returning an empty string (a cancel) once the
    // list runs out. The printer hook counts requests and, unless printTo is empty, points the
    // printer at that PDF file.
    Hooks()
    {
        m_save = ReportActions::installSaveFileHook([this](QWidget *, const QString &, const QString &suggested,
                                                           const QString &filter) {
            suggestions << suggested;
            filters << filter;
            return nextFile.isEmpty() ? QString() : nextFile.takeFirst();
        });
        m_printer = ReportActions::installPrinterHook([this](QPrinter &printer, QWidget *) {
            ++printerAsked;
            if (printTo.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printTo);
            return true;
        });
        m_design = ReportActions::installDesignHook(
            [this](const QString &appPath, const QString &name, const ReportData &data, QWidget *) {
                designed << Recorded{appPath, name, data.master.value(QStringLiteral("BillCode")).toString(),
                                     int(data.detail.size())};
                return true;
            });
    }
    // Restores the hooks that were in place before this object was built.
    ~Hooks()
    {
        ReportActions::installSaveFileHook(m_save);
        ReportActions::installPrinterHook(m_printer);
        ReportActions::installDesignHook(m_design);
    }

    // Answers to save-file requests, consumed front first, one per request.
    QStringList nextFile;
    QStringList suggestions;
    QStringList filters;
    QString printTo;          ///< empty: the printer choice is cancelled
    // Counts printer requests, including cancelled ones, so tests can tell a refused button from a
    // cancelled print.
    int printerAsked = 0;
    QList<Recorded> designed;

private:
    ReportActions::SaveFileHook m_save;
    ReportActions::PrinterHook m_printer;
    ReportActions::DesignHook m_design;
};

}

// Each test function runs between init and cleanup, so every test starts on its own session, demo
// data and hooks.
class TstPrintDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listsTheDeliveryNotes();
    void emptyListRefusesEveryButton_data();
    void emptyListRefusesEveryButton();
    void missingTemplateFile_data();
    void missingTemplateFile();
    void renamesFileAndRow();
    void renameThatChangesNothing_data();
    void renameThatChangesNothing();
    void previewPagesAndNavigation();
    void doubleClickPreviewsTheChosenTemplate();
    void previewExports();
    void directPrintPrintsEveryPage();
    void paperMarksTheBillPrinted_data();
    void paperMarksTheBillPrinted();
    void previewPrintsOnThePaperOfPageSetup();
    void printFailure_data();
    void printFailure();
    void designGetsTemplateAndBill();
    void designOpensTheDesigner();
    void printEntryRoutesEachBill_data();
    void printEntryRoutesEachBill();
    void reportWindowData();

private:
    QString appPath() const { return m_s->ctx().AppPath; }
    // Path of a template's file under appPath, used to remove, rename, corrupt or compare a
    // template's file.
    QString templateFile(const QString &name) const { return ReportTemplates::filePath(appPath(), name); }
    /** A shipment (or return) of `lines` demo products, approved when asked. */
    QString makeBill(BillKind kind, int lines, bool approve = false);
    // The template names as the database holds them, used as the reference the dialog's list is
    // compared to.
    QStringList zlReport() const { return ReportTemplates::deliveryNoteNames(m_s->db()); }

    std::unique_ptr<TestSession> m_s;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<Hooks> m_hooks;
    QList<QPair<QString, QString>> m_products;
    // One temporary folder for the whole run; every test writes its output files here.
    QTemporaryDir m_out;
};

void TstPrintDialogs::initTestCase()
{
    SL_REQUIRE_ENGINE();
    // pdftotext is required up front because several tests read printed or exported PDFs through
    // pdfText.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing: scripts/deps.sh installs poppler-utils");
    QVERIFY(m_out.isValid());
}

void TstPrintDialogs::init()
{
    // A new TestSession for each test, so template renames, deletions and corrupted files from one
    // test are not seen by the next.
    m_s = std::make_unique<TestSession>();
    DemoOptions o;
    // 30 products cover the 25-line bills used to force several pages.
    o.products = 30;
    o.customers = 3;
    o.employees = 2;
    DemoData::fillMasterData(m_s->db(), o);
    m_products.clear();
    // Codes and names are trimmed so they compare equal with the text read back from the exports.
    QSqlQuery q = m_s->db().run(QStringLiteral("SELECT SpCode, SpName FROM ZlSpInfo ORDER BY SpCode"));
    while (q.next())
        m_products << qMakePair(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    QVERIFY(m_products.size() >= 30);
    m_messages = std::make_unique<MessageRecorder>();
    // Hooks come last, after the recorder, and cleanup removes them first.
    m_hooks = std::make_unique<Hooks>();
}

void TstPrintDialogs::cleanup()
{
    m_hooks.reset();
    m_messages.reset();
    m_s.reset();
}

QString TstPrintDialogs::makeBill(BillKind kind, int lines, bool approve)
{
    SalesBill b;
    b.BillType = kind;
    b.dDate = QDate(2024, 5, 6);
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = QStringLiteral("KH000001");
    b.TheUnit = QStringLiteral("华南五金建材有限公司");
    // Line i uses product i, quantity i + 1 and price 2.5 with no discount, so its amount is (i +
    // 1) × 2.5: the third line has quantity 3 and amount 7.5. lines must not exceed the number of
    // products loaded in init.
    for (int i = 0; i < lines; ++i) {
        SalesBillLine l;
        l.SH = i + 1;
        l.SpCode = m_products[i].first;
        l.SpName = m_products[i].second;
        l.SpQty = Money::fromInt(i + 1);
        l.SpPrice = *Money::parse(QStringLiteral("2.5"));
        l.JKPrice = l.SpPrice;
        l.SpMoney = l.SpPrice.multipliedBy(l.SpQty);
        b.lines << l;
    }
    const SalesBillStore store(m_s->db(), kind);
    // saveNew generates and returns the bill code; approval is optional and is only needed for a
    // shipment that a receipt collects.
    const QString code = store.saveNew(b, {}, Operator, b.dDate);
    if (approve)
        store.approve(code, Operator);
    return code;
}

void TstPrintDialogs::listsTheDeliveryNotes()
{
    // A row whose name has spaces around it; the dialog must list it trimmed.
    m_s->db().run(QStringLiteral("INSERT INTO ZlReport (ReportName) VALUES (:n)"),
                  {{QStringLiteral("n"), QStringLiteral("  自定义送货单 ")}});
    TfrmBillReport dialog(makeBill(BillKind::Shipment, 1));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("送货单报表管理"));
    const QStringList names = dialog.reportNames();
    QCOMPARE(names, zlReport());
    QVERIFY(names.contains(QStringLiteral("送货单A4半张")));
    QVERIFY(names.contains(QStringLiteral("自定义送货单")));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstReport"));
    QVERIFY(list);
    // The dialog opens with its first row current and selected, so the buttons have a template
    // without a click.
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->currentItem()->isSelected());
    QCOMPARE(list->toolTip(), QStringLiteral("双击可执行报表输出操作"));
    for (const char *name : {"btnYes", "btnPrint", "btnDes", "BitBtn1", "btnClose"})
        QVERIFY2(dialog.findChild<QAbstractButton *>(QLatin1String(name)), name);
}

void TstPrintDialogs::emptyListRefusesEveryButton_data()
{
    QTest::addColumn<QString>("button");
    for (const char *b : {"btnYes", "btnPrint", "btnDes", "BitBtn1"})
        QTest::newRow(b) << QString::fromLatin1(b);
}

void TstPrintDialogs::emptyListRefusesEveryButton()
{
    QFETCH(QString, button);
    // All template rows are removed. printTo and an input answer are set anyway, so a button that
    // went ahead would show up in printerAsked or in inputs.
    m_s->db().run(QStringLiteral("DELETE FROM ZlReport"));
    m_hooks->printTo = m_out.filePath(QStringLiteral("never.pdf"));
    m_messages->answerInput(QStringLiteral("新名字"));
    TfrmBillReport dialog(makeBill(BillKind::Shipment, 1));
    QVERIFY(dialog.reportNames().isEmpty());
    click(&dialog, button.toLatin1().constData());
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->last().kind, MessageBoxSeam::Kind::Warning);
    QCOMPARE(m_messages->lastText(), QStringLiteral("请选择列表中的报表。"));
    QVERIFY(m_messages->inputs().isEmpty());
    QCOMPARE(m_hooks->printerAsked, 0);
    QVERIFY(m_hooks->designed.isEmpty());
    QVERIFY(dialog.result() != QDialog::Accepted);
}

void TstPrintDialogs::missingTemplateFile_data()
{
    QTest::addColumn<QString>("button");
    for (const char *b : {"btnYes", "btnPrint", "btnDes"})
        QTest::newRow(b) << QString::fromLatin1(b);
}

void TstPrintDialogs::missingTemplateFile()
{
    QFETCH(QString, button);
    const QString code = makeBill(BillKind::Shipment, 2);
    m_hooks->printTo = m_out.filePath(QStringLiteral("never.pdf"));

    // The delivery-note dialog: a listed template without its file.
    TfrmBillReport notes(code);
    // The first listed template keeps its row but loses its file.
    QVERIFY(QFile::remove(templateFile(notes.reportNames().first())));
    click(&notes, button.toLatin1().constData());
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->last().kind, MessageBoxSeam::Kind::Warning);
    QCOMPARE(m_messages->lastText(), ReportMessages::MissingFile);
    QVERIFY(notes.result() != QDialog::Accepted);

    // The output dialog refuses to open without its file ...
    const QString ret = makeBill(BillKind::Return, 2);
    // The return template's file is moved aside rather than deleted, so it can be restored below
    // for the second half.
    QVERIFY(QFile::rename(templateFile(QStringLiteral("退货单")), m_out.filePath(QStringLiteral("kept.report"))));
    m_messages->clear();
    TfrmReport output;
    // Without the file, ShowReport fails with an Error, a different message and kind from the
    // delivery-note Warning.
    QVERIFY(!output.ShowReport(btSXTH, ret));
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->last().kind, MessageBoxSeam::Kind::Error);
    QCOMPARE(m_messages->lastText(), QStringLiteral("报表文件不存在，请联系软件开发商。"));

    // ... and its buttons name the maker when the file goes while it is open.
    QVERIFY(QFile::rename(m_out.filePath(QStringLiteral("kept.report")), templateFile(QStringLiteral("退货单"))));
    // Prepare succeeds with the file present; removing it afterwards checks that each button tests
    // the file again when pressed.
    QVERIFY(output.Prepare(btSXTH, ret));
    QVERIFY(QFile::remove(templateFile(QStringLiteral("退货单"))));
    m_messages->clear();
    click(&output, button.toLatin1().constData());
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->last().kind, MessageBoxSeam::Kind::Error);
    QCOMPARE(m_messages->lastText(), QStringLiteral("报表文件不存在，请与软件开发商联系。(https://www.salesledger.cn)"));
    QCOMPARE(m_hooks->printerAsked, 0);
    QVERIFY(m_hooks->designed.isEmpty());
    // The printer was never asked, the designer never called, and no output file exists.
    QVERIFY(!QFile::exists(m_hooks->printTo));
}

void TstPrintDialogs::renamesFileAndRow()
{
    TfrmBillReport dialog(makeBill(BillKind::Shipment, 1));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstReport"));
    const QString oldName = dialog.reportNames().last();
    // Selects the last row so the rename acts on a row other than the one current on open.
    list->setCurrentRow(int(dialog.reportNames().size()) - 1);
    const QByteArray content = fileBytes(templateFile(oldName));
    QVERIFY(!content.isEmpty());

    // The answer has spaces around it; the row and the file take the trimmed name.
    m_messages->answerInput(QStringLiteral("  客户专用送货单 "));
    click(&dialog, "BitBtn1");
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(m_messages->inputs().size(), 1);
    QCOMPARE(m_messages->inputs().first().title, QStringLiteral("重命名单据名称"));
    QCOMPARE(m_messages->inputs().first().prompt, QStringLiteral("旧名：") + oldName + QStringLiteral("。请输入新的报表名称："));
    QCOMPARE(m_messages->inputs().first().defaultValue, oldName);

    const QString newName = QStringLiteral("客户专用送货单");
    // The old file is gone and the new one has the same bytes; the database row is renamed, and
    // the list both matches it and keeps the renamed item current.
    QVERIFY(!QFile::exists(templateFile(oldName)));
    QCOMPARE(fileBytes(templateFile(newName)), content);
    QVERIFY(zlReport().contains(newName));
    QVERIFY(!zlReport().contains(oldName));
    QCOMPARE(dialog.reportNames(), zlReport());
    QCOMPARE(list->currentItem()->text(), newName);
}

void TstPrintDialogs::renameThatChangesNothing_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    // Cancel, a blank name and the same name after trimming change nothing silently. A name taken
    // only by a file, or taken by another template's row and file, gives an Info message and also
    // changes nothing.
    QTest::newRow("cancelled") << true << QString() << QString();
    QTest::newRow("blank") << false << QStringLiteral("   ") << QString();
    QTest::newRow("same name") << false << QStringLiteral(" 送货单A4半张 ") << QString();
    QTest::newRow("file of that name exists") << false << QStringLiteral("占用的名字")
                                              << QStringLiteral("错误：请确认是否有重命名权限或文件是否存在。");
    QTest::newRow("the other template's name") << false << QStringLiteral("送货单241三联")
                                               << QStringLiteral("错误：请确认是否有重命名权限或文件是否存在。");
}

void TstPrintDialogs::renameThatChangesNothing()
{
    QFETCH(bool, cancel);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    // A file in the templates folder with no database row, so its name is taken only on disk.
    const QString taken = templateFile(QStringLiteral("占用的名字"));
    {
        QFile f(taken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("someone else's template");
    }
    TfrmBillReport dialog(makeBill(BillKind::Shipment, 1));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstReport"));
    list->setCurrentRow(int(dialog.reportNames().indexOf(QStringLiteral("送货单A4半张"))));
    // Rows, folder listing and three files' bytes are snapshotted, so any partial rename is caught
    // by the checks below.
    const QStringList rowsBefore = zlReport();
    const QStringList filesBefore = QDir(ReportTemplates::folder(appPath())).entryList(QDir::Files, QDir::Name);
    const QByteArray content = fileBytes(templateFile(QStringLiteral("送货单A4半张")));
    const QByteArray other = fileBytes(templateFile(QStringLiteral("送货单241三联")));

    // nullopt makes the recorder answer the input prompt as cancelled.
    m_messages->answerInput(cancel ? std::nullopt : std::optional<QString>(answer));
    click(&dialog, "BitBtn1");
    // Every case shows exactly one input prompt before deciding.
    QCOMPARE(m_messages->inputs().size(), 1);
    if (message.isEmpty()) {
        QCOMPARE(m_messages->count(), 0);
    } else {
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().kind, MessageBoxSeam::Kind::Info);
        QCOMPARE(m_messages->lastText(), message);
    }
    QCOMPARE(zlReport(), rowsBefore);
    QCOMPARE(QDir(ReportTemplates::folder(appPath())).entryList(QDir::Files, QDir::Name), filesBefore);
    QCOMPARE(fileBytes(templateFile(QStringLiteral("送货单A4半张"))), content);
    QCOMPARE(fileBytes(templateFile(QStringLiteral("送货单241三联"))), other);
    QCOMPARE(fileBytes(taken), QByteArray("someone else's template"));
    QCOMPARE(dialog.reportNames(), rowsBefore);
}

void TstPrintDialogs::previewPagesAndNavigation()
{
    const QString code = makeBill(BillKind::Shipment, 25);
    TfrmBillReport dialog(code);
    const QString name = dialog.reportNames().first();
    // The page count is worked out separately with the same bill and template; 25 lines must need
    // at least 3 pages.
    const int pages = int(PrintJob::prepareBill(m_s->db(), m_s->ctx(), btSXCH, code, name).pages.size());
    QVERIFY2(pages >= 3, "25 lines should need several pages");

    int seen = 0;
    ModalDriver<TfrmPreview> driver([&](TfrmPreview *p) {
        seen = p->pageCount();
        QCOMPARE(p->currentPage(), 0);
        auto *label = p->findChild<QLabel *>(QStringLiteral("lblPage"));
        QCOMPARE(label->text(), QStringLiteral("第 1 页 / 共 %1 页").arg(pages));
        // On the first page, Prior and First are disabled; on the last page, Next and Last are.
        QVERIFY(!p->findChild<QAbstractButton *>(QStringLiteral("btnPrior"))->isEnabled());
        QVERIFY(!p->findChild<QAbstractButton *>(QStringLiteral("btnFirst"))->isEnabled());
        click(p, "btnNext");
        QCOMPARE(p->currentPage(), 1);
        QCOMPARE(label->text(), QStringLiteral("第 2 页 / 共 %1 页").arg(pages));
        click(p, "btnLast");
        QCOMPARE(p->currentPage(), pages - 1);
        QVERIFY(!p->findChild<QAbstractButton *>(QStringLiteral("btnNext"))->isEnabled());
        QVERIFY(!p->findChild<QAbstractButton *>(QStringLiteral("btnLast"))->isEnabled());
        // nextPage on the last page leaves the page where it is.
        p->nextPage(); // stays on the last page
        QCOMPARE(p->currentPage(), pages - 1);
        click(p, "btnPrior");
        QCOMPARE(p->currentPage(), pages - 2);
        QTest::keyClick(p, Qt::Key_Home);
        QCOMPARE(p->currentPage(), 0);
        QTest::keyClick(p, Qt::Key_PageDown);
        QCOMPARE(p->currentPage(), 1);
        click(p, "btnFirst");
        QCOMPARE(p->currentPage(), 0);

        p->setZoom(TfrmPreview::Zoom::Percent, 100);
        const double hundred = p->dotsPerMm();
        // At 200 % the dots per millimetre are exactly twice the value at 100 %.
        p->setZoom(TfrmPreview::Zoom::Percent, 200);
        QCOMPARE(p->dotsPerMm(), 2 * hundred);
        p->resize(1000, 800);
        p->setZoom(TfrmPreview::Zoom::FitWidth);
        const double fitWidth = p->dotsPerMm();
        // Whole page fits the page's height as well as its width, so its scale is at most the
        // fit-width scale at the same window size.
        p->setZoom(TfrmPreview::Zoom::WholePage);
        QVERIFY(p->dotsPerMm() <= fitWidth);
        p->resize(1400, 800);
        // Pending events are processed so the resize reaches the preview before FitWidth is
        // measured again; the wider window must give a larger scale.
        QApplication::processEvents();
        p->setZoom(TfrmPreview::Zoom::FitWidth);
        QVERIFY(p->dotsPerMm() > fitWidth);
    });
    click(&dialog, "btnYes");
    QVERIFY(driver.ran());
    QCOMPARE(seen, pages);
    QCOMPARE(m_messages->count(), 0);
    // Opening the preview accepts the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TstPrintDialogs::doubleClickPreviewsTheChosenTemplate()
{
    const QString code = makeBill(BillKind::Shipment, 2);
    TfrmBillReport dialog(code);
    // The dialog is shown and exposed so that visualItemRect gives real coordinates to click on.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstReport"));
    QListWidgetItem *second = list->item(1);
    const ReportDocument expected = PrintJob::prepareBill(m_s->db(), m_s->ctx(), btSXCH, code, second->text());
    QSizeF shown;
    ModalDriver<TfrmPreview> driver([&](TfrmPreview *p) { shown = p->document().pageSize; });
    const QPoint at = list->visualItemRect(second).center();
    // The single click makes the second item current before the double click, so the preview must
    // use that template; its page size proves it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(driver.ran());
    QCOMPARE(shown, expected.pageSize);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TstPrintDialogs::previewExports()
{
    const QString code = makeBill(BillKind::Shipment, 12);
    TfrmBillReport dialog(code);
    const QString pdf = m_out.filePath(QStringLiteral("bill.pdf"));
    const QString xlsx = m_out.filePath(QStringLiteral("bill.xlsx"));
    // Given without a suffix: the CSV export adds ".csv", as the read below expects.
    const QString csv = m_out.filePath(QStringLiteral("bill")); // suffix added
    const QString png = m_out.filePath(QStringLiteral("bill.png"));
    // The older workbook's name gives the workbook written, and the message names that file.
    m_hooks->nextFile = {pdf, m_out.filePath(QStringLiteral("bill.xls")), csv, png};
    int pages = 0;
    ModalDriver<TfrmPreview> driver([&](TfrmPreview *p) {
        pages = p->pageCount();
        for (const char *action : {"mmExportPdf", "mmExportXlsx", "mmExportCsv", "mmExportImage"}) {
            auto *a = p->findChild<QAction *>(QLatin1String(action));
            QVERIFY2(a, action);
            a->trigger();
        }
        // With no answers left, the save hook returns an empty string, so exportPdf returns false
        // and adds no message.
        m_hooks->nextFile.clear(); // cancelled: nothing written, nothing said
        const int said = m_messages->count();
        QVERIFY(!p->exportPdf());
        QCOMPARE(m_messages->count(), said);
    });
    click(&dialog, "btnYes");
    QVERIFY(driver.ran());
    // The first suggested file name ends with the bill code and ".pdf".
    QVERIFY(m_hooks->suggestions.first().endsWith(code + QStringLiteral(".pdf")));

    // One Info message per successful export, four in all.
    QCOMPARE(m_messages->count(), 4);
    for (const auto &m : m_messages->messages())
        QCOMPARE(m.kind, MessageBoxSeam::Kind::Info);
    QCOMPARE(m_messages->messages().at(1).text, QStringLiteral("已导出到：") + QDir::toNativeSeparators(xlsx));
    QVERIFY(!QFile::exists(m_out.filePath(QStringLiteral("bill.xls"))));

    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(code), qPrintable(text.left(300)));
    // The twelfth line's product name, with its whitespace removed as pdfText removes it.
    QString lastName = m_products[11].second;
    QVERIFY(text.contains(lastName.remove(QRegularExpression(QStringLiteral("\\s")))));

    XlsxReader reader;
    QVERIFY2(reader.open(xlsx), qPrintable(reader.errorString()));
    const auto sheet = reader.readSheet(0);
    QVERIFY(sheet);
    // A header row plus one row per bill line. Amounts follow makeBill: the first line gives
    // "2.5", the second "5".
    QCOMPARE(sheet->size(), 1 + 12);
    const QStringList head = sheet->first();
    const int codeCol = int(head.indexOf(QStringLiteral("单据编号")));
    const int spCol = int(head.indexOf(QStringLiteral("商品编码")));
    const int qtyCol = int(head.indexOf(QStringLiteral("数量")));
    const int amountCol = int(head.indexOf(QStringLiteral("金额")));
    QVERIFY(codeCol >= 0 && spCol >= 0 && qtyCol >= 0 && amountCol >= 0);
    for (int i = 0; i < 12; ++i) {
        const QStringList &row = sheet->at(i + 1);
        QCOMPARE(row[codeCol], code);
        QCOMPARE(row[spCol], m_products[i].first);
        QCOMPARE(row[qtyCol], QString::number(i + 1));
        QCOMPARE(row[amountCol], QString::number((i + 1) * 2.5));
    }

    const QByteArray csvBytes = fileBytes(csv + QStringLiteral(".csv"));
    // The CSV starts with a UTF-8 byte order mark and uses CRLF line ends; each data row starts
    // with the quoted bill code.
    QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csvBytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 12);
    QVERIFY(lines.first().contains(QStringLiteral("\"商品编码\"")));
    for (int i = 0; i < 12; ++i) {
        QVERIFY(lines[i + 1].startsWith(u'"' + code + u'"'));
        QVERIFY(lines[i + 1].contains(u'"' + m_products[i].first + u'"'));
    }

    // The first page goes to the chosen path, and each later page i (counting from 0) to
    // imagePath(png, i); nothing is written at index pages.
    QVERIFY(QImage(png).width() > 100);
    for (int i = 1; i < pages; ++i)
        QVERIFY(QFile::exists(ReportPainter::imagePath(png, i)));
    QVERIFY(!QFile::exists(ReportPainter::imagePath(png, pages)));
}

void TstPrintDialogs::directPrintPrintsEveryPage()
{
    const QString code = makeBill(BillKind::Shipment, 25);
    TfrmBillReport dialog(code);
    const QString name = dialog.reportNames().first();
    const int pages = int(PrintJob::prepareBill(m_s->db(), m_s->ctx(), btSXCH, code, name).pages.size());

    // Cancelling the printer choice prints nothing and keeps the dialog open.
    click(&dialog, "btnPrint");
    QCOMPARE(m_hooks->printerAsked, 1);
    QVERIFY(dialog.result() != QDialog::Accepted);

    m_hooks->printTo = m_out.filePath(QStringLiteral("printed.pdf"));
    click(&dialog, "btnPrint");
    QCOMPARE(m_hooks->printerAsked, 2);
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(pdfText(m_hooks->printTo).contains(code));
    // \b keeps a count of 3 from matching 30; the page-count check is skipped when pdfinfo is not
    // installed.
    const QString out = pdfInfo(m_hooks->printTo);
    if (!out.isEmpty())
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))), qPrintable(out));
}

void TstPrintDialogs::paperMarksTheBillPrinted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("marked");
    QTest::newRow("delivery note printed") << int(BillKind::Shipment) << true << true;
    QTest::newRow("delivery note, printer choice cancelled") << int(BillKind::Shipment) << false << false;
    QTest::newRow("return bill printed") << int(BillKind::Return) << true << true;
    QTest::newRow("return bill, printer choice cancelled") << int(BillKind::Return) << false << false;
}

void TstPrintDialogs::paperMarksTheBillPrinted()
{
    QFETCH(int, kind);
    QFETCH(bool, print);
    QFETCH(bool, marked);
    const QString code = makeBill(BillKind(kind), 2);
    // Reads the printed flag from SXCH, the same table for shipments and returns.
    auto isPrinted = [&] {
        return m_s->db().scalar(QStringLiteral("SELECT IsPrint FROM SXCH WHERE BillCode = :c"),
                                {{QStringLiteral("c"), code}}).toBool();
    };
    QVERIFY(!isPrinted());
    // An empty printTo makes the printer hook cancel, which must leave the flag unset.
    m_hooks->printTo = print ? m_out.filePath(QStringLiteral("paper.pdf")) : QString();
    // Shipments print through the delivery-note dialog, returns through TfrmReport with the return
    // template.
    if (BillKind(kind) == BillKind::Shipment) {
        TfrmBillReport dialog(code);
        click(&dialog, "btnPrint");
    } else {
        TfrmReport dialog;
        QVERIFY(dialog.Prepare(btSXTH, code));
        click(&dialog, "btnPrint");
    }
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(isPrinted(), marked);
}

void TstPrintDialogs::previewPrintsOnThePaperOfPageSetup()
{
    const QString code = makeBill(BillKind::Shipment, 25);
    TfrmBillReport dialog(code);
    const QString name = dialog.reportNames().first();
    const ReportDocument doc = PrintJob::prepareBill(m_s->db(), m_s->ctx(), btSXCH, code, name);
    const QString own = m_out.filePath(QStringLiteral("own.pdf"));
    const QString a4 = m_out.filePath(QStringLiteral("a4.pdf"));
    ModalDriver<TfrmPreview> driver([&](TfrmPreview *p) {
        // The printer starts on the report's own sheet.
        const QSizeF sheet = p->printer().pageLayout().fullRect(QPageLayout::Millimeter).size();
        // Compares the longer sides within half a millimetre, so the check does not depend on
        // orientation.
        QVERIFY(qAbs(std::max(sheet.width(), sheet.height()) - std::max(doc.pageSize.width(), doc.pageSize.height())) < 0.5);
        m_hooks->printTo = own;
        QVERIFY(p->printReport());
        // What page setup chose is kept for the next print.
        p->printer().setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        m_hooks->printTo = a4;
        QVERIFY(p->printReport());
    });
    click(&dialog, "btnYes");
    QVERIFY(driver.ran());
    QCOMPARE(m_messages->count(), 0);
    QVERIFY(pdfText(own).contains(code));
    QVERIFY(pdfText(a4).contains(code));
    const QString ownInfo = pdfInfo(own);
    const QString a4Info = pdfInfo(a4);
    // The text checks above run in every case; only the page-size and page-count checks need
    // pdfinfo.
    if (ownInfo.isEmpty())
        QSKIP("pdfinfo is missing");
    QVERIFY2(ownInfo.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(doc.pages.size()))), qPrintable(ownInfo));
    QVERIFY2(a4Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(doc.pages.size()))), qPrintable(a4Info));
    // A4 landscape in points is about 841.89 by 595.276; some pdfinfo builds print rounded values.
    QVERIFY2(a4Info.contains(QStringLiteral("841.89 x 595.276 pts")) || a4Info.contains(QStringLiteral("842 x 595 pts")),
             qPrintable(a4Info));
}

void TstPrintDialogs::printFailure_data()
{
    QTest::addColumn<bool>("brokenTemplate");
    QTest::addColumn<QString>("button");
    QTest::newRow("broken template, preview") << true << "btnYes";
    QTest::newRow("broken template, print") << true << "btnPrint";
    QTest::newRow("printer fails") << false << "btnPrint";
}

void TstPrintDialogs::printFailure()
{
    QFETCH(bool, brokenTemplate);
    QFETCH(QString, button);
    const QString code = makeBill(BillKind::Return, 3);
    TfrmReport dialog;
    QVERIFY(dialog.Prepare(btSXTH, code));
    QCOMPARE(dialog.templateName(), QStringLiteral("退货单"));
    QString cause;
    // The template is overwritten with text that is not a template, then loaded directly to
    // capture the SalesError message the dialog is expected to report.
    if (brokenTemplate) {
        QFile f(templateFile(QStringLiteral("退货单")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is not a template");
        f.close();
        try {
            ReportTemplates::load(appPath(), QStringLiteral("退货单"));
        } catch (const SalesError &e) {
            cause = e.message();
        }
        QVERIFY(!cause.isEmpty());
    }
    // A folder that does not exist under m_out, so printing to it fails even with a valid
    // template.
    m_hooks->printTo = m_out.filePath(QStringLiteral("no/such/folder/out.pdf"));

    click(&dialog, button.toLatin1().constData());
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->last().kind, MessageBoxSeam::Kind::Error);
    const QString text = m_messages->lastText();
    const QString prefix = QStringLiteral("打印失败，调用打印进程出错，错误信息：");
    const QString suffix = QStringLiteral("; 请与软件开发商联系。(官网https://www.salesledger.cn)");
    QVERIFY2(text.startsWith(prefix) && text.endsWith(suffix), qPrintable(text));
    // The part between the fixed prefix and suffix: with prefix length P and suffix length S,
    // mid(P, size - P - S). It must not be blank, and for a broken template it must equal the load
    // error.
    const QString message = text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
    QVERIFY(!message.trimmed().isEmpty());
    if (brokenTemplate)
        QCOMPARE(message, cause);
    QVERIFY(dialog.result() != QDialog::Accepted);
}

void TstPrintDialogs::designGetsTemplateAndBill()
{
    const QString code = makeBill(BillKind::Shipment, 4);
    TfrmBillReport notes(code);
    auto *list = notes.findChild<QListWidget *>(QStringLiteral("lstReport"));
    // The second template, so the hook shows that the selected row, not the first one, is the one
    // handed over.
    list->setCurrentRow(1);
    click(&notes, "btnDes");
    QCOMPARE(m_hooks->designed.size(), 1);
    QCOMPARE(m_hooks->designed[0].appPath, appPath());
    QCOMPARE(m_hooks->designed[0].templateName, notes.reportNames().at(1));
    QCOMPARE(m_hooks->designed[0].billCode, code);
    // The design data carries all 4 detail lines of the bill, and the delivery-note dialog is
    // accepted afterwards.
    QCOMPARE(m_hooks->designed[0].rows, 4);
    QCOMPARE(notes.result(), int(QDialog::Accepted));

    const QString ret = makeBill(BillKind::Return, 2);
    TfrmReport output;
    QVERIFY(output.Prepare(btSXTH, ret));
    click(&output, "btnDes");
    QCOMPARE(m_hooks->designed.size(), 2);
    QCOMPARE(m_hooks->designed[1].templateName, QStringLiteral("退货单"));
    QCOMPARE(m_hooks->designed[1].billCode, ret);
    QCOMPARE(m_hooks->designed[1].rows, 2);
    QCOMPARE(m_messages->count(), 0);
}

void TstPrintDialogs::designOpensTheDesigner()
{
    const QString code = makeBill(BillKind::Return, 2);
    // Installing an empty hook lets the real designer open as a modal dialog. The old hook is put
    // back right after the click, before any check that could return early.
    const auto hook = ReportActions::installDesignHook({});
    TfrmReport dialog;
    QVERIFY(dialog.Prepare(btSXTH, code));
    QString opened;
    ModalDriver<QDialog> driver([&](QDialog *d) { opened = QString::fromLatin1(d->metaObject()->className()); });
    click(&dialog, "btnDes");
    ReportActions::installDesignHook(hook);
    QVERIFY(driver.ran());
    QCOMPARE(opened, QStringLiteral("TfrmDesigner"));
}

void TstPrintDialogs::printEntryRoutesEachBill_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("entry");
    // Shipments open TfrmBillReport on its first delivery note; returns and receipts open
    // TfrmReport on its single template entry.
    QTest::newRow("shipment") << int(btSXCH) << "TfrmBillReport" << "送货单A4半张";
    QTest::newRow("return") << int(btSXTH) << "TfrmReport" << "报表模版";
    QTest::newRow("receipt") << int(btSXSK) << "TfrmReport" << "报表模版";
}

void TstPrintDialogs::printEntryRoutesEachBill()
{
    QFETCH(int, kind);
    QFETCH(QString, dialog);
    QFETCH(QString, entry);
    QString code;
    if (kind == btSXSK) {
        const QString paid = makeBill(BillKind::Shipment, 1, true);
        ReceiptBill r;
        r.dDate = QDate(2024, 5, 7);
        r.SKMan = QStringLiteral("张三");
        r.UnitCode = QStringLiteral("KH000001");
        r.TheUnit = QStringLiteral("华南五金建材有限公司");
        ReceiptLine line = *ReceiptStore(m_s->db()).lineForBill(paid);
        line.SH = 1;
        r.lines << line;
        code = ReceiptStore(m_s->db()).saveNew(r, Operator, r.dDate);
    } else {
        code = makeBill(kind == btSXCH ? BillKind::Shipment : BillKind::Return, 2);
    }
    const auto print = [&] {
        if (kind == btSXCH)
            PrintEntry::printShipmentBill(code);
        else if (kind == btSXTH)
            PrintEntry::printReturnBill(code);
        else
            PrintEntry::printReceiptBill(code);
    };

    // The preview from the dialog shows this bill.
    QString previewed;
    // The outer driver checks the dialog PrintEntry opened; the inner one catches the preview that
    // btnYes opens and joins the text of the first page's items.
    ModalDriver<QDialog> driver([&](QDialog *d) {
        QCOMPARE(d->objectName(), dialog);
        auto *list = d->findChild<QListWidget *>(QStringLiteral("lstReport"));
        QCOMPARE(list->currentItem()->text(), entry);
        QCOMPARE(d->windowTitle(), dialog == QLatin1String("TfrmReport") ? QStringLiteral("报表输出")
                                                                          : QStringLiteral("送货单报表管理"));
        ModalDriver<TfrmPreview> inner([&](TfrmPreview *p) {
            QStringList texts;
            for (const ReportItem &item : p->document().pages.first().items)
                texts << item.text;
            previewed = texts.join(u'|');
        });
        click(d, "btnYes");
        QVERIFY(inner.ran());
        QVERIFY(!d->isVisible()); // done: the dialog closed itself
    });
    print();
    QVERIFY(driver.ran());
    QVERIFY2(previewed.contains(code), qPrintable(previewed.left(300)));
    QCOMPARE(m_messages->count(), 0);

    // The seam still takes every call instead of the dialogs.
    QStringList calls;
    // With a seam installed, each PrintEntry call goes to it instead of a dialog. The previous
    // seam is restored before the check.
    const auto old = PrintEntry::installSeam([&](const QString &k, const QString &c) {
        calls << k + u':' + c;
        return true;
    });
    print();
    PrintEntry::installSeam(old);
    // The seam gets the kind's name without its first two characters, a colon and the bill code,
    // once per call.
    QCOMPARE(calls, QStringList{PrintKinds::name(TBillType(kind)).mid(2) + u':' + code});
}

void TstPrintDialogs::reportWindowData()
{
    QList<QVariantMap> rows;
    // Three summary rows whose quantity and amount are 1, 2, 3 and 100, 200, 300.
    for (int i = 0; i < 3; ++i)
        rows << QVariantMap{{QStringLiteral("UnitCode"), QStringLiteral("KH00000%1").arg(i + 1)},
                            {QStringLiteral("TheUnit"), QStringLiteral("客户%1").arg(i + 1)},
                            {QStringLiteral("SpQty"), QVariant::fromValue(Money::fromInt(i + 1))},
                            {QStringLiteral("SpMoney"), QVariant::fromValue(Money::fromInt(100 * (i + 1)))}};
    const ReportData data = PrintData::forRows(btKhSum, rows, 1, {}, m_s->ctx());
    TfrmReport dialog;
    QVERIFY(dialog.Prepare(btKhSum, data));
    // The row-based report picks its template from the bill type, here the customer summary.
    QCOMPARE(dialog.templateName(), QStringLiteral("客户统计"));
    const QString csv = m_out.filePath(QStringLiteral("kh.csv"));
    m_hooks->nextFile = {csv};
    ModalDriver<TfrmPreview> driver([&](TfrmPreview *p) {
        QVERIFY(p->pageCount() >= 1);
        QVERIFY(p->exportCsv());
    });
    click(&dialog, "btnYes");
    QVERIFY(driver.ran());
    // The report's rows once each: master and detail are the same set here.
    const QStringList lines = QString::fromUtf8(fileBytes(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A header plus the three rows, each written once. The third line is the second customer:
    // code, name, 2 and 200, quoted, as plain numbers.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[2].startsWith(QStringLiteral("\"KH000002\",\"客户2\",\"2\",\"200\"")));
}

QTEST_MAIN(TstPrintDialogs)
#include "tst_printdialogs.moc"

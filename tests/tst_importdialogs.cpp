// The two import dialogs and the "导入" buttons of the customer and product
// lists, on both engines: opening workbooks, the mapping boxes, the checks
// before the start, the problem list, a clean import, cancel.

#include "app/session.h"
#include "masterdata/customers/zlcustom.h"
#include "masterdata/import/exceltocustom.h"
#include "masterdata/import/exceltosp.h"
#include "masterdata/importservice.h"
#include "masterdata/importtemplates.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "masterdata/products/zlsp.h"
#include "data/sqllistmodel.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testsession.h"
#include "xlsxfixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using Row = XlsxFixture::Row;

// Collects every item text in order, the empty first item included, so a whole box can be compared
// in one QCOMPARE.
QStringList boxItems(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The table name is appended unquoted; it is only called with fixed table names.
int count(const Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Finds a child by object name and stops the whole run with qFatal when it is missing, so a
// renamed widget ends the tests at once instead of dereferencing null.
template<class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

} // namespace

class TestImportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // The session is shared by every test and released only after the last one.
    void cleanupTestCase() { m_session.reset(); }

    void listsShowTheImportButton_data();
    void listsShowTheImportButton();
    void productDialogLayout();
    void openingFillsSheetsGridAndBoxes();
    void badWorkbookIsRefused();
    void choicesRequiredInOrder();
    void problemsListedAndNothingWritten();
    void cleanSheetImportsAndCloses();
    void templateAndHelp();
    void cancelDuringALongImport();

private:
    const Database &db() { return m_session->db(); }
    QString workbook(const QString &name, const QList<XlsxFixture::Sheet> &sheets);

    std::unique_ptr<TestSession> m_session;
    // Id of the class that init makes before each test; in the class box it sits at index 1, after
    // the blank item.
    int m_class = 0;
};

void TestImportDialogs::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
    // The operator name given here is the one the imports record, as cleanSheetImportsAndCloses
    // checks with another user.
    m_session->setUser(QStringLiteral("admin"), QStringLiteral("超级管理员"));
}

void TestImportDialogs::init()
{
    // Before each test the three tables are emptied, so row counts start from zero and no code
    // collides with an earlier test's import.
    for (const char *table : {"ZlCustom", "ZlSpInfo", "ZlSpClass"})
        db().run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Parent 0 makes the class a top-level one.
    m_class = ProductClassStore(db()).addChild(0, QStringLiteral("饮料"), QStringLiteral("超级管理员"));
    // The home's Excel folder is removed, so no earlier test's files remain there.
    QDir(m_session->home().file(QStringLiteral("Excel"))).removeRecursively();
}

QString TestImportDialogs::workbook(const QString &name, const QList<XlsxFixture::Sheet> &sheets)
{
    const QString file = m_session->home().file(name);
    // Writes the sheets into the session home, stopping the run if the file cannot be written.
    if (!XlsxFixture::write(file, sheets))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

void TestImportDialogs::listsShowTheImportButton_data()
{
    QTest::addColumn<bool>("products");
    QTest::newRow("customers") << false;
    QTest::newRow("products") << true;
}

void TestImportDialogs::listsShowTheImportButton()
{
    QFETCH(bool, products);
    MessageRecorder messages;
    // Both lists share the TfrmBaseBaseInfoLeftManager base, so the same checks run on each.
    std::unique_ptr<TfrmBaseBaseInfoLeftManager> list;
    if (products)
        list = std::make_unique<TfrmZlSp>();
    else
        list = std::make_unique<TfrmZlCustom>();
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    // The import button is found under the object name btnPrint, though its text reads 导入.
    QToolButton *button = list->toolButton(QStringLiteral("btnPrint"));
    QCOMPARE(button->text(), QStringLiteral("导入"));
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    // init emptied the tables, so the list starts with no rows.
    QCOMPARE(list->mainDataSet()->rowCount(), 0);

    // The header row uses the code and name labels of the list's own kind, so the mapping boxes
    // pick them without any help.
    const QString file = workbook(QStringLiteral("list.xlsx"),
                                  {{QStringLiteral("Sheet1"),
                                    {products ? Row{QStringLiteral("货品编码"), QStringLiteral("货品名称")}
                                              : Row{QStringLiteral("客户编码"), QStringLiteral("客户名称")},
                                     {QStringLiteral("X1"), QStringLiteral("一")},
                                     {QStringLiteral("X2"), QStringLiteral("二")}}}});
    // The lambda gets the dialog that the button click opens; driver.ran() below confirms that it
    // was opened at all.
    ModalDriver<TfrmExcelImport> driver([&](TfrmExcelImport *dialog) {
        QCOMPARE(dialog->objectName(), products ? QStringLiteral("frmExcelToSp") : QStringLiteral("frmExcelToCustom"));
        if (products)
            child<QComboBox>(dialog, "cbbSpClass")->setCurrentIndex(1);
        QVERIFY(dialog->openWorkbook(file));
        child<QPushButton>(dialog, "btnYes")->click();
    });
    button->click();
    QVERIFY(driver.ran());
    // Only the first line of the message is compared; the lines after it carry the counts.
    QCOMPARE(messages.lastText().section(u'\n', 0, 0),
             products ? ImportMessages::ProductSuccess : ImportMessages::CustomerSuccess);
    // The list reloads after the dialog.
    QCOMPARE(list->mainDataSet()->rowCount(), 2);
}

void TestImportDialogs::productDialogLayout()
{
    TfrmExcelToSp dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("货品资料导入"));
    for (const char *name : {"btnExcel", "btnMoudle", "btnHelp", "btnYes", "btnClose"})
        QVERIFY2(dialog.findChild<QPushButton *>(QLatin1String(name)), name);
    QCOMPARE(child<QPushButton>(&dialog, "btnYes")->text(), QStringLiteral("开始导入"));
    QCOMPARE(child<QPushButton>(&dialog, "btnMoudle")->text(), QStringLiteral("打开导入模板"));
    QVERIFY(dialog.findChild<QTableView *>(QStringLiteral("DBGrid")));
    // Every import field has its own mapping box, named as ImportService gives it, that cannot be
    // typed into.
    for (const ImportField &f : ImportService::fields(ImportTarget::Products)) {
        QComboBox *box = dialog.mappingBox(f.column);
        QVERIFY(box);
        QCOMPARE(box->objectName(), f.box);
        QVERIFY(!box->isEditable());
        QCOMPARE(boxItems(box), QStringList{QString()}); // nothing to choose before a sheet is open
    }
    QComboBox *state = child<QComboBox>(&dialog, "cbbSpState");
    QCOMPARE(boxItems(state), (QStringList{QStringLiteral("启用"), QStringLiteral("停用")}));
    QCOMPARE(state->currentText(), QStringLiteral("启用"));
    QComboBox *cls = child<QComboBox>(&dialog, "cbbSpClass");
    // The class box lists a blank entry, then each class in the display form that
    // ProductClassStore builds.
    QCOMPARE(boxItems(cls), (QStringList{QString(), ProductClassStore::displayText(m_class, QStringLiteral("饮料"))}));
    // A class made while the dialog is open shows on the next drop-down.
    const int tea = ProductClassStore(db()).addChild(m_class, QStringLiteral("茶"), QStringLiteral("超级管理员"));
    // Dropping the list down reloads the classes, so the class added after the dialog was built
    // appears.
    cls->showPopup();
    cls->hidePopup();
    QVERIFY(boxItems(cls).contains(ProductClassStore::displayText(tea, QStringLiteral("茶"))));
    QCOMPARE(child<QGroupBox>(&dialog, "grpFields")->title(), QStringLiteral("请选择与系统商品表对应的字段"));

    TfrmExcelToCustom customers;
    QCOMPARE(customers.windowTitle(), QStringLiteral("往来单位EXCEL文件导入"));
    for (const ImportField &f : ImportService::fields(ImportTarget::Customers))
        QCOMPARE(customers.mappingBox(f.column)->objectName(), f.box);
    QCOMPARE(child<QComboBox>(&customers, "cbbState")->currentText(), QStringLiteral("启用"));

    // The keyboard reaches the boxes in the order they are laid out: the state after the address.
    QWidget *w = customers.mappingBox(QStringLiteral("CusAddr"));
    // The state box sits in the focus chain between the address and e-mail boxes.
    QCOMPARE(w->nextInFocusChain()->objectName(), QStringLiteral("cbbState"));
    QCOMPARE(child<QComboBox>(&customers, "cbbState")->nextInFocusChain(), customers.mappingBox(QStringLiteral("CusEmail")));
    // In the product dialog the class box follows the SpKg box.
    QCOMPARE(dialog.mappingBox(QStringLiteral("SpKg"))->nextInFocusChain(), cls);

    // Fits a 1024 x 768 screen.
    QVERIFY(dialog.width() <= 1024 && dialog.height() <= 740);
}

void TestImportDialogs::openingFillsSheetsGridAndBoxes()
{
    MessageRecorder messages;
    // Sheet 商品 has a header with one blank title, two data rows with an empty row between them,
    // and a short second row; sheet 其他 has a single column.
    const QString file = workbook(QStringLiteral("two.xlsx"),
                                  {{QStringLiteral("商品"),
                                    {{QStringLiteral("货品编码"), QStringLiteral("名称"), QString(), QStringLiteral("送货单价")},
                                     {QStringLiteral("A1"), QStringLiteral("苹果"), QStringLiteral("x"), 12.3},
                                     {},
                                     {QStringLiteral("A2"), QStringLiteral("梨")}}},
                                   {QStringLiteral("其他"), {{QStringLiteral("客户编码")}, {QStringLiteral("K")}}}});
    TfrmExcelToSp dialog;
    // Replacing the file chooser avoids a real file dialog; the click then opens the returned path
    // with no message.
    dialog.setFileChooser([&](QWidget *) { return file; });
    child<QPushButton>(&dialog, "btnExcel")->click();
    QCOMPARE(messages.count(), 0);
    QCOMPARE(dialog.workbookFile(), file);
    QComboBox *sheet = child<QComboBox>(&dialog, "cbbSheet");
    QCOMPARE(boxItems(sheet), (QStringList{QStringLiteral("商品"), QStringLiteral("其他")}));
    QCOMPARE(sheet->currentIndex(), 0);
    auto *grid = child<QTableView>(&dialog, "DBGrid");
    QAbstractItemModel *model = grid->model();
    // The empty sheet row is not shown, leaving two rows.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("货品编码"));
    // A column without a title is named by its sheet letter followed by 列.
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C列")); // a column without a title
    // The vertical header gives the sheet's row number: header on 1, A1 on 2, the empty row 3, so
    // A2 is on row 4.
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("4")); // the row as the sheet numbers it
    // The number 12.3 is shown as the text "12.3".
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("12.3"));
    QVERIFY(grid->editTriggers() == QAbstractItemView::NoEditTriggers);

    QComboBox *code = dialog.mappingBox(QStringLiteral("SpCode"));
    // Each mapping box offers a blank item, then every column title, including the made-up ones.
    QCOMPARE(boxItems(code), (QStringList{QString(), QStringLiteral("货品编码"), QStringLiteral("名称"),
                                          QStringLiteral("C列"), QStringLiteral("送货单价")}));
    // A box preselects a title only when it matches the field's label exactly.
    QCOMPARE(code->currentText(), QStringLiteral("货品编码"));
    QCOMPARE(dialog.mappingBox(QStringLiteral("SpOutPrice"))->currentText(), QStringLiteral("送货单价"));
    QCOMPARE(dialog.mappingBox(QStringLiteral("SpName"))->currentText(), QString()); // "名称" is not its label

    // Switching sheets reloads the grid and the boxes, and the boxes fall back to the blank item.
    sheet->setCurrentIndex(1);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(boxItems(code), (QStringList{QString(), QStringLiteral("客户编码")}));
    QCOMPARE(code->currentIndex(), 0);

    // A cancelled file dialog changes nothing.
    dialog.setFileChooser([](QWidget *) { return QString(); });
    // The chooser returns an empty string, so the current workbook and grid stay as they were.
    child<QPushButton>(&dialog, "btnExcel")->click();
    QCOMPARE(dialog.workbookFile(), file);
    QCOMPARE(model->rowCount(), 1);
}

void TestImportDialogs::badWorkbookIsRefused()
{
    MessageRecorder messages;
    TfrmExcelToCustom dialog;
    const QString good = workbook(QStringLiteral("good.xlsx"), {{QStringLiteral("S"), {{QStringLiteral("客户编码")}, {QStringLiteral("K1")}}}});
    QVERIFY(dialog.openWorkbook(good));
    // A file with a workbook name that cannot be read as one.
    m_session->home().writeFile(QStringLiteral("bad.xlsx"), "PK\x03\x04 broken");
    // The failed open returns false and shows an error that names the file.
    QVERIFY(!dialog.openWorkbook(m_session->home().file(QStringLiteral("bad.xlsx"))));
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("错误，")), qPrintable(messages.lastText()));
    QVERIFY(messages.lastText().contains(QStringLiteral("bad.xlsx")));
    // The dialog keeps the workbook it had.
    QCOMPARE(dialog.workbookFile(), good);
    // The grid still shows the good workbook's single data row.
    QCOMPARE(child<QTableView>(&dialog, "DBGrid")->model()->rowCount(), 1);
}

void TestImportDialogs::choicesRequiredInOrder()
{
    MessageRecorder messages;
    // Neither title matches a field label, so no mapping box is preselected.
    const QString file = workbook(QStringLiteral("c.xlsx"), {{QStringLiteral("S"),
                                                               {{QStringLiteral("编号"), QStringLiteral("名称")},
                                                                {QStringLiteral("P1"), QStringLiteral("一")}}}});
    TfrmExcelToSp dialog;
    dialog.show();
    QVERIFY(dialog.openWorkbook(file));
    auto *start = child<QPushButton>(&dialog, "btnYes");
    // Checks run in a fixed order, code, name, then class, and each click stops at the first
    // missing choice.
    start->click();
    QCOMPARE(messages.lastText(), ImportMessages::ChooseProductCode);
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));
    QComboBox *code = dialog.mappingBox(QStringLiteral("SpCode"));
    // The box that needs a choice is dropped down; it is closed before the next step so the popup
    // does not linger.
    QVERIFY(code->view()->isVisible()); // dropped down
    code->hidePopup();
    code->setCurrentIndex(code->findText(QStringLiteral("编号")));
    start->click();
    QCOMPARE(messages.lastText(), ImportMessages::ChooseProductName);
    dialog.mappingBox(QStringLiteral("SpName"))->hidePopup();
    // Index 2 is 名称: the items are blank, 编号, 名称.
    dialog.mappingBox(QStringLiteral("SpName"))->setCurrentIndex(2);
    start->click();
    QCOMPARE(messages.lastText(), ImportMessages::ChooseProductClass);
    QComboBox *cls = child<QComboBox>(&dialog, "cbbSpClass");
    QVERIFY(cls->view()->isVisible());
    cls->hidePopup();
    // Exactly three warnings, one per click, and no product was written.
    QCOMPARE(messages.count(), 3);
    QCOMPARE(count(db(), QStringLiteral("ZlSpInfo")), 0);

    TfrmExcelToCustom customers;
    customers.show();
    // With no workbook open, the customer dialog first asks for the customer code.
    customers.findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    QCOMPARE(messages.lastText(), ImportMessages::ChooseCustomerCode);
    customers.mappingBox(QStringLiteral("CusCode"))->hidePopup();
}

void TestImportDialogs::problemsListedAndNothingWritten()
{
    MessageRecorder messages;
    // An existing product with code OLD, so that a row repeating the code is reported.
    ZlSpInfo existing;
    existing.SpCode = QStringLiteral("OLD");
    existing.SpName = QStringLiteral("旧");
    existing.SpClass = m_class;
    ProductStore(db()).insert(existing, QStringLiteral("超级管理员"));
    // Rows with a price that is not a number, an empty name, a code already in the account set,
    // and no code at all.
    const QString file = workbook(QStringLiteral("bad-rows.xlsx"),
                                  {{QStringLiteral("S"),
                                    {{QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("送货单价")},
                                     {QStringLiteral("P1"), QStringLiteral("一"), QStringLiteral("十元")},
                                     {QStringLiteral("P2"), QString()},
                                     {QStringLiteral("OLD"), QStringLiteral("再来")},
                                     {QVariant(), QStringLiteral("没编码")}}}});
    TfrmExcelToSp dialog;
    dialog.show();
    QVERIFY(dialog.openWorkbook(file));
    child<QComboBox>(&dialog, "cbbSpClass")->setCurrentIndex(1);
    child<QPushButton>(&dialog, "btnYes")->click();
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));
    // The row without a code is a note, not a problem, so four lines are listed but three problems
    // counted.
    QVERIFY(messages.lastText().contains(QStringLiteral("3 个问题")));
    auto *list = child<QPlainTextEdit>(&dialog, "mmProblems");
    QVERIFY(list->isVisible());
    const QStringList lines = list->toPlainText().split(u'\n');
    // Row numbers are the sheet's own, with the header on row 1.
    QCOMPARE(lines, (QStringList{QStringLiteral("第2行：送货单价“十元”不是数字。"), QStringLiteral("第3行：货品名称为空，不能导入。"),
                                 QStringLiteral("第4行：货品编码“OLD”在账套中已存在。"), QStringLiteral("有 1 行没有编码，已跳过。")}));
    // Only the product that was there before: one bad row stops the whole import.
    QCOMPARE(count(db(), QStringLiteral("ZlSpInfo")), 1);
    QVERIFY(dialog.isVisible()); // stays open to try again

    // The copy button puts the exact problem text on the clipboard.
    child<QPushButton>(&dialog, "btnCopyProblems")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), list->toPlainText());
    const QString saved = m_session->home().file(QStringLiteral("问题.txt"));
    // The save chooser is replaced, so the button writes straight to this path, read back as
    // UTF-8.
    dialog.setSaveChooser([&](QWidget *) { return saved; });
    child<QPushButton>(&dialog, "btnSaveProblems")->click();
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("第4行：货品编码“OLD”在账套中已存在。")));
}

void TestImportDialogs::cleanSheetImportsAndCloses()
{
    MessageRecorder messages;
    // A different user, so the recorded operator name can be told apart from the default one.
    m_session->setUser(QStringLiteral("clerk"), QStringLiteral("店员小王"));
    const QString file = workbook(QStringLiteral("ok.xlsx"),
                                  {{QStringLiteral("S"),
                                    {{QStringLiteral("客户编码"), QStringLiteral("客户名称"), QStringLiteral("联系电话")},
                                     {QStringLiteral("K1"), QStringLiteral("甲"), QStringLiteral("010-1")},
                                     {QStringLiteral("K2"), QStringLiteral("乙")},
                                     {QVariant(), QStringLiteral("无编码")}}}});
    TfrmExcelToCustom dialog;
    dialog.show();
    QVERIFY(dialog.openWorkbook(file));
    // Index 1 of the state box is 停用, which every imported customer receives.
    child<QComboBox>(&dialog, "cbbState")->setCurrentIndex(1);
    child<QPushButton>(&dialog, "btnYes")->click();
    QCOMPARE(messages.lastTitle(), QStringLiteral("友情提示"));
    // Two customers imported; the row without a code is skipped and counted in the message.
    QCOMPARE(messages.lastText(), ImportMessages::CustomerSuccess + QStringLiteral("\n共导入 2 条资料。有 1 行没有编码，已跳过。"));
    // A clean import accepts and closes the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(db().scalar(QStringLiteral("SELECT OperMan FROM ZlCustom WHERE CusCode='K1'")).toString(), QStringLiteral("店员小王"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT CusState FROM ZlCustom WHERE CusCode='K2'")).toString(), QStringLiteral("停用"));
    // The session is shared, so the default user is put back for later tests.
    m_session->setUser(QStringLiteral("admin"), QStringLiteral("超级管理员"));
}

void TestImportDialogs::templateAndHelp()
{
    MessageRecorder messages;
    TfrmExcelToSp dialog;
    QString opened;
    // The opener records the path and reports success, so no outside program is started.
    dialog.setFileOpener([&](const QString &path) {
        opened = path;
        return true;
    });
    child<QPushButton>(&dialog, "btnMoudle")->click();
    // The template path is built from the session's AppPath, and that file exists.
    QCOMPARE(opened, ImportTemplates::path(m_session->ctx().AppPath, ImportTarget::Products));
    QVERIFY(QFileInfo::exists(opened));
    QCOMPARE(messages.count(), 0);

    // An opener that fails leads to a warning.
    dialog.setFileOpener([](const QString &) { return false; });
    child<QPushButton>(&dialog, "btnMoudle")->click();
    QCOMPARE(messages.lastTitle(), QStringLiteral("系统警告"));

    child<QPushButton>(&dialog, "btnHelp")->click();
    QCOMPARE(messages.lastTitle(), QStringLiteral("友情提示"));
    // The help text is the help lines for products joined by newlines.
    QCOMPARE(messages.lastText().split(u'\n'), ImportService::helpLines(ImportTarget::Products));
    QVERIFY(messages.lastText().startsWith(QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的商品文件，")));
}

void TestImportDialogs::cancelDuringALongImport()
{
    MessageRecorder messages;
    QList<Row> rows{{QStringLiteral("货品编码"), QStringLiteral("货品名称")}};
    // 20000 data rows after the header, enough that the import is still running when the timer
    // fires.
    for (int i = 0; i < 20000; ++i)
        rows.append({QStringLiteral("L%1").arg(i), QStringLiteral("长表%1").arg(i)});
    const QString file = workbook(QStringLiteral("long.xlsx"), {{QStringLiteral("S"), rows}});
    TfrmExcelToSp dialog;
    dialog.show();
    QVERIFY(dialog.openWorkbook(file));
    QVERIFY(child<QLabel>(&dialog, "lblPreview")->text().contains(QStringLiteral("1000")));
    // The grid previews only PreviewRows rows, and the label says so.
    QCOMPARE(child<QTableView>(&dialog, "DBGrid")->model()->rowCount(), TfrmExcelImport::PreviewRows);
    child<QComboBox>(&dialog, "cbbSpClass")->setCurrentIndex(1);
    bool barShown = false;
    // Fires every 5 ms, but only while the import lets events through; the first time both the bar
    // and the cancel button show, it clicks cancel once.
    QTimer poll;
    // Runs while the import lets events through: once the bar shows, press cancel.
    connect(&poll, &QTimer::timeout, &dialog, [&] {
        auto *bar = child<QProgressBar>(&dialog, "pbImport");
        auto *cancel = child<QPushButton>(&dialog, "btnCancel");
        if (bar->isVisible() && cancel->isVisible() && !barShown) {
            barShown = true;
            cancel->click();
        }
    });
    poll.start(5);
    // The click returns only when the import has ended, cancelled or not.
    child<QPushButton>(&dialog, "btnYes")->click();
    poll.stop();
    QVERIFY(barShown);
    QCOMPARE(messages.lastText(), ImportMessages::Cancelled);
    // Cancelling leaves no rows behind, so nothing is kept from the part already read.
    QCOMPARE(count(db(), QStringLiteral("ZlSpInfo")), 0);
    // After cancelling, the bar is hidden, the start button works again and the dialog stays open.
    QVERIFY(!child<QProgressBar>(&dialog, "pbImport")->isVisible());
    QVERIFY(child<QPushButton>(&dialog, "btnYes")->isEnabled());
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestImportDialogs)
#include "tst_importdialogs.moc"

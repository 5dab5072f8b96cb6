/*
 * Base dialog for importing customers or products from one sheet of a workbook. openWorkbook
 * replaces m_reader and fills cbbSheet. loadSheet reads the chosen sheet into the read-only
 * preview and refills every mapping box with the sheet's column headers; each entry carries its
 * zero-based column index, and the blank entry carries -1. btnYesClick checks the required
 * mappings and fixed choices, gathers them into ImportOptions and hands the whole sheet to
 * ImportService::run, driving the progress bar and the cancel flag through its callback.
 * Subclasses call makeStateBox and buildFields once in their constructors to lay out the boxes.
 */
#include "excelimport.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "data/gridhelpers.h"
#include "data/workbookreader.h"
#include "masterdata/importtemplates.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    // Auto-default is off, so a button does not become the dialog's default button when it gets
    // focus.
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

}

// The three choosers default to the platform's file dialogs and desktop opener, and the setters in
// the header replace them.
TfrmExcelImport::TfrmExcelImport(ImportTarget target, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_target(target)
    , m_chooseFile([](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("打开要导入的EXCEL文件"), QString(),
                                            QStringLiteral("EXCEL文件 (*.xls *.xlsx *.csv);;所有文件 (*)"));
    })
    , m_chooseSave([](QWidget *owner) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("保存问题列表"), QStringLiteral("导入问题.txt"),
                                            QStringLiteral("文本文件 (*.txt)"));
    })
    , m_openFile([](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setModal(true);
    setWindowTitle(target == ImportTarget::Customers ? ImportMessages::CustomerCaption : ImportMessages::ProductCaption);

    btnExcel = makeButton(this, "btnExcel", QStringLiteral("打开要导入的EXCEL文件"));
    auto *sheetLabel = new QLabel(QStringLiteral("EXCEL数据表格"), this);
    cbbSheet = new QComboBox(this);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setEditable(false);
    cbbSheet->setMinimumWidth(200);
    sheetLabel->setBuddy(cbbSheet);
    auto *top = new QHBoxLayout;
    top->addWidget(btnExcel);
    top->addSpacing(16);
    top->addWidget(sheetLabel);
    top->addWidget(cbbSheet);
    top->addStretch(1);

    m_preview = new QStandardItemModel(this);
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(m_preview);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setAlternatingRowColors(true);
    DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().height() + 6);
    lblPreview = new QLabel(this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));

    m_fieldGroup = new QGroupBox(QStringLiteral("请选择与系统商品表对应的字段"), this);
    m_fieldGroup->setObjectName(QStringLiteral("grpFields"));
    m_fieldGrid = new QGridLayout(m_fieldGroup);
    m_fieldGrid->setHorizontalSpacing(8);

    // Hidden until an import's check reports problems, and hidden again when another workbook is
    // opened or a new run starts.
    m_problemPanel = new QWidget(this);
    auto *problemLayout = new QVBoxLayout(m_problemPanel);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    auto *problemTitle = new QLabel(QStringLiteral("导入前检查发现以下问题，没有导入任何资料。请修改EXCEL文件后重新导入："),
                                    m_problemPanel);
    problemTitle->setStyleSheet(QStringLiteral("color: #c00000;"));
    mmProblems = new QPlainTextEdit(m_problemPanel);
    mmProblems->setObjectName(QStringLiteral("mmProblems"));
    mmProblems->setReadOnly(true);
    mmProblems->setTabChangesFocus(true);
    mmProblems->setMaximumHeight(110);
    auto *btnCopy = makeButton(m_problemPanel, "btnCopyProblems", QStringLiteral("复制问题列表"));
    auto *btnSave = makeButton(m_problemPanel, "btnSaveProblems", QStringLiteral("保存问题列表…"));
    auto *problemButtons = new QHBoxLayout;
    problemButtons->addWidget(problemTitle, 1);
    problemButtons->addWidget(btnCopy);
    problemButtons->addWidget(btnSave);
    problemLayout->addLayout(problemButtons);
    problemLayout->addWidget(mmProblems);
    m_problemPanel->hide();

    pbImport = new QProgressBar(this);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    // The range 0 to 1000 gives steps of one per mille: the progress callback turns a share of
    // 0.25 into 250.
    pbImport->setRange(0, 1000);
    pbImport->hide();
    // Shown together with the bar only once a run has passed ProgressAfterRows. It only sets
    // m_cancelRequested, which the progress callback hands back to ImportService.
    btnCancel = makeButton(this, "btnCancel", QStringLiteral("取消导入"));
    btnCancel->hide();

    btnMoudle = makeButton(this, "btnMoudle", QStringLiteral("打开导入模板"));
    btnHelp = makeButton(this, "btnHelp", QStringLiteral("导入帮助"));
    btnYes = makeButton(this, "btnYes", QStringLiteral("开始导入"));
    btnClose = makeButton(this, "btnClose", QStringLiteral("退出"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(pbImport, 1);
    bottom->addWidget(btnCancel);
    bottom->addStretch(0);
    bottom->addWidget(btnMoudle);
    bottom->addWidget(btnHelp);
    bottom->addSpacing(24);
    bottom->addWidget(btnYes);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(lblPreview);
    layout->addWidget(m_fieldGroup);
    layout->addWidget(m_problemPanel);
    layout->addLayout(bottom);

    connect(btnExcel, &QPushButton::clicked, this, &TfrmExcelImport::btnExcelClick);
    // Changing the sheet rereads the preview and remaps the boxes; openWorkbook blocks this signal
    // while it fills the list.
    connect(cbbSheet, &QComboBox::currentIndexChanged, this, &TfrmExcelImport::loadSheet);
    connect(btnMoudle, &QPushButton::clicked, this, &TfrmExcelImport::btnMoudleClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmExcelImport::btnHelpClick);
    connect(btnYes, &QPushButton::clicked, this, &TfrmExcelImport::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmExcelImport::reject);
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    connect(btnCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(mmProblems->toPlainText()); });
    connect(btnSave, &QPushButton::clicked, this, &TfrmExcelImport::saveProblems);

    setFixedSize(900, 660);
}

TfrmExcelImport::~TfrmExcelImport() = default;

void TfrmExcelImport::addFieldBox(const QString &label, QComboBox *box)
{
    auto *l = new QLabel(label, m_fieldGroup);
    l->setBuddy(box);
    box->setEditable(false); // typing is blocked: only the listed choices
    box->setMinimumWidth(130);
    // Four label-and-box pairs fill each grid row. For example, the sixth box (m_nextField 5) goes
    // to row 1, with its label in column 2 and the box in column 3.
    const int row = m_nextField / 4, column = (m_nextField % 4) * 2;
    m_fieldGrid->addWidget(l, row, column, Qt::AlignRight);
    m_fieldGrid->addWidget(box, row, column + 1);
    ++m_nextField;
    // The keyboard walks the boxes as they are laid out, whenever each was made.
    QWidget::setTabOrder(m_lastField ? m_lastField : static_cast<QWidget *>(DBGrid), box);
    m_lastField = box;
}

QComboBox *TfrmExcelImport::makeStateBox(const QString &name)
{
    // The box is also kept in m_stateBox, where btnYesClick reads the text of the chosen state.
    m_stateBox = new QComboBox(m_fieldGroup);
    m_stateBox->setObjectName(name);
    m_stateBox->addItems({MasterState::InUse, MasterState::Disabled});
    m_stateBox->setCurrentIndex(0);
    return m_stateBox;
}

void TfrmExcelImport::buildFields(const QList<FixedBox> &fixed)
{
    // The boxes follow the order of ImportService::fields, and m_boxes maps each table column to
    // its box. Each box holds only the blank choice (data -1) until a sheet is loaded. A fixed box
    // goes right after the mapping box whose column equals its after; several fixed boxes with the
    // same after keep the order of the list.
    for (const ImportField &f : ImportService::fields(m_target)) {
        auto *box = new QComboBox(m_fieldGroup);
        box->setObjectName(f.box);
        box->addItem(QString(), -1);
        m_boxes.insert(f.column, box);
        addFieldBox(f.label, box);
        for (const FixedBox &x : fixed)
            if (x.after == f.column)
                addFieldBox(x.label, x.box);
    }
}

bool TfrmExcelImport::openWorkbook(const QString &fileName)
{
    // The new reader replaces m_reader only once it has opened, so a failed open leaves the
    // previous workbook, its sheets and its mapping in place.
    auto reader = std::make_unique<WorkbookReader>();
    if (!reader->open(fileName.trimmed())) {
        ShowErrorBox(ImportMessages::OpenFailedPrefix + reader->errorString());
        return false;
    }
    strExcel = fileName.trimmed();
    m_reader = std::move(reader);
    m_problemPanel->hide();
    {
        // Blocked so that clearing and refilling the list does not call loadSheet on each index
        // change; loadSheet runs once below, for the first sheet.
        const QSignalBlocker block(cbbSheet);
        cbbSheet->clear();
        cbbSheet->addItems(m_reader->sheetNames());
        cbbSheet->setCurrentIndex(0);
    }
    loadSheet();
    return true;
}

void TfrmExcelImport::btnExcelClick()
{
    const QString name = m_chooseFile ? m_chooseFile(this) : QString();
    if (name.trimmed().isEmpty())
        return;
    openWorkbook(name);
}

void TfrmExcelImport::loadSheet()
{
    // There is nothing to read before a workbook is open, or when the workbook lists no sheet.
    if (!m_reader || cbbSheet->currentIndex() < 0)
        return;
    m_preview->clear();
    m_titles.clear();
    QStringList rowNumbers;
    int dataRows = 0;
    bool more = false;
    QList<QList<QStandardItem *>> rows;
    const bool ok = m_reader->forEachRow(cbbSheet->currentIndex(), [&](int row, const QList<XlsxCell> &cells) {
        // Only the first row the reader passes reaches this branch. It adds an entry to
        // rowNumbers, so a title row with no cells is still taken, and taken only once.
        if (m_titles.isEmpty() && rows.isEmpty() && rowNumbers.isEmpty()) {
            for (const XlsxCell &c : cells)
                m_titles << c.text.trimmed();
            rowNumbers << QString(); // the title row is the header
            return true;
        }
        // Once PreviewRows data rows are held, the callback returns false and notes that rows were
        // left out of the preview.
        if (dataRows == PreviewRows) {
            more = true;
            return false;
        }
        QList<QStandardItem *> items;
        for (const XlsxCell &c : cells)
            items << new QStandardItem(c.text);
        rows << items;
        // Each grid row is labelled with the reader's own row number.
        rowNumbers << QString::number(row);
        ++dataRows;
        return true;
    });
    // On a read failure, the items not yet handed to the model are freed. Every box is reset to
    // its blank choice, so no mapping points into a sheet that could not be read.
    if (!ok) {
        for (auto &r : rows)
            qDeleteAll(r);
        // Nothing of this sheet can be chosen.
        m_titles.clear();
        for (QComboBox *box : std::as_const(m_boxes)) {
            box->clear();
            box->addItem(QString(), -1);
        }
        lblPreview->clear();
        ShowErrorBox(ImportMessages::OpenFailedPrefix + m_reader->errorString());
        return;
    }
    // The grid is as wide as the widest of the title row and the data rows. For example, titles in
    // three cells and one data row of five cells give five columns; the last two are headed by
    // ImportService::columnLetters plus 列.
    int width = int(m_titles.size());
    for (const auto &r : std::as_const(rows))
        width = std::max(width, int(r.size()));
    QStringList headers;
    for (int c = 0; c < width; ++c) {
        const QString t = m_titles.value(c);
        headers << (t.isEmpty() ? ImportService::columnLetters(c) + QStringLiteral("列") : t);
    }
    m_preview->setColumnCount(width);
    m_preview->setHorizontalHeaderLabels(headers);
    for (auto &r : rows)
        m_preview->appendRow(r);
    // mid(1) drops the empty entry that stands for the title row, leaving one label per data row.
    m_preview->setVerticalHeaderLabels(rowNumbers.mid(1));
    FitFieldWidths(DBGrid);
    lblPreview->setText(more ? QStringLiteral("只显示前 %1 行；导入时读取全部行。").arg(PreviewRows)
                             : QStringLiteral("共 %1 行。").arg(dataRows));

    // The boxes list this sheet's titles; a title equal to a box's label is chosen already.
    const QHash<QString, int> guessed = ImportService::mapByTitles(m_target, m_titles);
    // Each box lists every header, with its column index as data. A guess from mapByTitles is
    // found by that index, and a box without a guess stays on its blank entry (index 0).
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        QComboBox *box = it.value();
        box->clear();
        box->addItem(QString(), -1);
        for (int c = 0; c < headers.size(); ++c)
            box->addItem(headers[c], c);
        const int guess = guessed.value(it.key(), -1);
        box->setCurrentIndex(guess < 0 ? 0 : box->findData(guess));
    }
}

void TfrmExcelImport::btnMoudleClick()
{
    QString error;
    // ensure returns an empty path, and fills error, when it cannot provide the template file.
    const QString file = ImportTemplates::ensure(Session::ctx().AppPath, m_target, &error);
    if (file.isEmpty()) {
        ShowErrorBox(error);
        return;
    }
    // A missing opener counts as a failure to open, so the user is still told the path of the
    // template.
    if (!m_openFile || !m_openFile(file))
        ShowWarnBox(QStringLiteral("无法打开导入模板 %1，请用电子表格程序打开它。").arg(QDir::toNativeSeparators(file)));
}

void TfrmExcelImport::btnHelpClick()
{
    ShowInfoBox(ImportService::helpLines(m_target).join(u'\n'));
}

bool TfrmExcelImport::requireMapping(const QString &column, const QString &message)
{
    // The check passes when the column's box has a sheet column chosen (data 0 or more). Otherwise
    // it warns and drops that box down for a choice; an unknown column only warns.
    QComboBox *box = m_boxes.value(column);
    if (box && box->currentData().toInt() >= 0)
        return true;
    ShowWarnBox(message);
    if (box) {
        box->setFocus();
        box->showPopup();
    }
    return false;
}

void TfrmExcelImport::btnYesClick()
{
    // The run pumps events through processEvents, so this keeps a second run from starting inside
    // the first.
    if (m_running)
        return;
    const bool customers = m_target == ImportTarget::Customers;
    // The code column and the name column are required for either target and are checked in that
    // order; the first one missing stops the import here.
    if (!requireMapping(customers ? QStringLiteral("CusCode") : QStringLiteral("SpCode"),
                        customers ? ImportMessages::ChooseCustomerCode : ImportMessages::ChooseProductCode))
        return;
    if (!requireMapping(customers ? QStringLiteral("CusName") : QStringLiteral("SpName"),
                        customers ? ImportMessages::ChooseCustomerName : ImportMessages::ChooseProductName))
        return;
    ImportOptions options;
    if (!chooseClass(options))
        return;
    if (m_stateBox->currentIndex() < 0) {
        ShowWarnBox(customers ? ImportMessages::ChooseCustomerState : ImportMessages::ChooseProductState);
        m_stateBox->showPopup();
        return;
    }
    options.state = m_stateBox->currentText();
    // Only mapped columns go into options.columns, as table column to zero-based sheet column;
    // unmapped boxes are left out rather than sent as -1.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (it.value()->currentData().toInt() >= 0)
            options.columns.insert(it.key(), it.value()->currentData().toInt());
    if (!m_reader)
        return; // a column was chosen, so a sheet is open

    m_problemPanel->hide();
    setRunning(true);
    // The guard re-enables the dialog and hides the bar on every return below, including the error
    // and cancel paths.
    const auto done = qScopeGuard([this] { setRunning(false); });
    int calls = 0;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The count first passes ProgressAfterRows on the eighth call (8 * 256 = 2048 > 2000). The bar
    // and the cancel button then stay shown until setRunning(false).
    const auto progress = [&](double share) {
        // Every 256 rows: past a few thousand the bar shows, and the cancel can be pressed.
        if (++calls * 256 > ProgressAfterRows && !pbImport->isVisible()) {
            pbImport->show();
            btnCancel->show();
        }
        pbImport->setValue(int(share * 1000));
        // Events are processed at most about once every 50 ms, so the window and the cancel button
        // stay responsive without costing time on every row.
        if (sinceEvents.elapsed() > 50) {
            QApplication::processEvents();
            sinceEvents.restart();
        }
        // Returning false asks ImportService to stop. Both btnCancel and reject set
        // m_cancelRequested.
        return !m_cancelRequested;
    };
    ImportReport report;
    try {
        // The wait cursor is restored by its own guard as soon as the try block ends, before any
        // of the message boxes below.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        report = ImportService(Session::db(), m_target)
                     .run(*m_reader, cbbSheet->currentIndex(), options, Session::ctx().UserName, progress);
    } catch (const SalesError &e) {
        ShowErrorBox(ImportService::failurePrefix(m_target) + e.message());
        return;
    }
    // A cancelled run shows only a notice, and the dialog stays open for another attempt.
    if (report.cancelled) {
        ShowInfoBox(ImportMessages::Cancelled);
        return;
    }
    // When nothing was imported, the problems of the check are listed in mmProblems and the dialog
    // stays open.
    if (!report.imported) {
        showProblems(report);
        ShowWarnBox(QStringLiteral("导入前检查发现 %1 个问题，没有导入任何资料。\n请按列出的行号修改EXCEL文件后再导入。")
                        .arg(report.problemCount));
        return;
    }
    QString text = ImportService::successMessage(m_target) + u'\n'
        + QStringLiteral("共导入 %1 条资料。").arg(report.rows);
    // The number of rows skipped for having no code is added to the success message.
    if (report.skipped > 0)
        text += QStringLiteral("有 %1 行没有编码，已跳过。").arg(report.skipped);
    ShowInfoBox(text);
    // Only a successful import closes the dialog, and it closes it as accepted.
    accept();
}

void TfrmExcelImport::showProblems(const ImportReport &report)
{
    mmProblems->setPlainText(report.lines().join(u'\n'));
    m_problemPanel->show();
}

void TfrmExcelImport::saveProblems()
{
    const QString name = m_chooseSave ? m_chooseSave(this) : QString();
    if (name.trimmed().isEmpty())
        return;
    QFile f(name);
    // Truncate replaces any existing file of that name.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowErrorBox(QStringLiteral("保存失败：") + f.errorString());
        return;
    }
    // With its mark, so the other programs of a Chinese desktop read it as UTF-8.
    f.write("\xEF\xBB\xBF");
    // Line ends become CR LF in the saved file only. replace works on the copy returned by
    // toPlainText, so the list on screen keeps plain LF.
    f.write(mmProblems->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    // A failed flush is reported as a failed save, so the success message appears only after the
    // data has been written out.
    if (!f.flush()) {
        ShowErrorBox(QStringLiteral("保存失败：") + f.errorString());
        return;
    }
    f.close();
    ShowInfoBox(QStringLiteral("问题列表已保存到 %1。").arg(QDir::toNativeSeparators(name)));
}

void TfrmExcelImport::setRunning(bool running)
{
    // Both starting and ending a run clear m_cancelRequested, so a cancel pressed during one run
    // never stops the next.
    m_running = running;
    m_cancelRequested = false;
    // btnCancel, the preview grid and the progress bar are not in this list and stay enabled while
    // the run goes on.
    for (QWidget *w : std::initializer_list<QWidget *>{btnExcel, cbbSheet, m_fieldGroup, btnMoudle, btnHelp, btnYes,
                                                       btnClose, m_problemPanel})
        w->setEnabled(!running);
    // The bar is hidden and reset only when a run ends. At the start it stays hidden until the
    // progress callback shows it.
    if (!running) {
        pbImport->hide();
        btnCancel->hide();
        pbImport->setValue(0);
    }
}

// btnClose is connected to this method, and Esc on a QDialog also calls reject, so during a run
// both only ask for cancellation.
void TfrmExcelImport::reject()
{
    // Closing while an import runs cancels it; the dialog stays until it has rolled back.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

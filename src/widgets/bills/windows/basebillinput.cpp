/*
 * The bill entry window's framework: the constructor builds the header rows, the entry grid with
 * its floating "..." buttons, the grid's pop-up menu and the bottom buttons, and connects them to
 * the handlers here or to virtuals a concrete bill overrides. AddRecord, EditRecord and ViewRecord
 * set FOpt, fill the window, record a clean snapshot with markClean and run it modally. Saving and
 * approving share one error path: m_connectionLossShown, set by runWrite, keeps a lost connection
 * from being reported twice, and approval waits for FifSave. On the first show, orderTabs sets the
 * keyboard order and applyRights fills m_denied, which setButtonEnabled honours from then on.
 */
#include "basebillinput.h"

#include "app/editorhelpers.h"
#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "billgrid.h"
#include "bills/billwindowsupport.h"
#include "bills/pickers/selectcustom.h"
#include "bills/pickers/selectemp.h"
#include "bills/pickers/selectsp.h"
#include "data/database.h"
#include "data/sqllistmodel.h"
#include "masterdata/addrecord.h"
#include "security/modulerights.h"

#include <QAction>
#include <QClipboard>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/** A header row of a fixed height. */
QWidget *makeRow(QWidget *parent, const char *name, int height, QHBoxLayout *&layout)
{
    // The row's layout goes back through the out parameter, so the caller keeps both the panel
    // (pnlDate) and the layout it fills (rowDate).
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setFixedHeight(height);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    return w;
}

/**
 * The keys of a field with a "..." button: F4 or Alt+Down presses the button,
 * and so does Enter in a field that cannot be typed into.
 */
class PickKeys : public QObject
{
public:
    // Parented to the edit, so it is deleted with it; withButton creates it without keeping the
    // pointer.
    PickKeys(QLineEdit *edit, QToolButton *button)
        : QObject(edit), m_edit(edit), m_button(button)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses on its own edit are looked at; everything else goes on as usual.
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The mask lets keypad Enter through but rules out Shift+Enter and the like; a field that
        // can be typed into keeps Enter for itself.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier) && m_edit->isReadOnly();
        // Modifiers must match exactly: Ctrl+F4 or Ctrl+Alt+Down do not open the picker.
        const bool open = (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier)
            || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
        // A disabled button (view mode, rights) lets the key reach the edit unchanged.
        if (!(enter || open) || !m_button->isEnabled())
            return false;
        // click() emits clicked, so the keyboard runs the same slot as the mouse; returning true
        // consumes the key.
        m_button->click();
        return true;
    }

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};

// A child of the grid's viewport, so move() takes viewport coordinates; it stays hidden until
// cellSelected places it, and NoFocus keeps a click from taking focus away from the grid.
QToolButton *floatingButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(20, 21);
    b->hide();
    return b;
}

}

TfrmBaseBillInput::TfrmBaseBillInput(BillKind kind, QWidget *parent, SqlListModel *list)
    : TfrmBaseInput(parent), m_kind(kind), m_list(list)
{
    btnAdd->setText(QStringLiteral("开单(&A)"));
    btnPrint = makeButton(QStringLiteral("btnPrint"), QStringLiteral("打印(&P)"));
    btnSh = makeButton(QStringLiteral("btnSh"), QStringLiteral("审核(&Y)"));
    // Both are inserted at Close's index, so the later one lands first: with Close at 3, btnSh
    // goes to 3 (Close 4), then btnPrint to 3, giving Print, Sh, Close.
    const int closeAt = buttonRow()->indexOf(btnClose);
    buttonRow()->insertWidget(closeAt, btnSh);
    buttonRow()->insertWidget(closeAt, btnPrint);

    lblSn = makeLabel(QStringLiteral("扫描条码"));
    edtSn = makeEdit(QStringLiteral("edtSn"), 160);
    QPalette yellow = edtSn->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 181));
    edtSn->setPalette(yellow);
    lblSn->setBuddy(edtSn);
    // Same trick at index 0: the label inserted second ends up before its edit.
    buttonRow()->insertWidget(0, edtSn);
    buttonRow()->insertWidget(0, lblSn);

    // The code leaves the editor's field grid for the date row.
    fieldGrid()->removeWidget(lblCode);
    // The code moves from the field grid into the date row, right of the stretch, because `body`
    // takes the grid's cell (0,0).
    fieldGrid()->removeWidget(edtCode);
    lblCode->setText(QStringLiteral("单据编号"));
    edtCode->setReadOnly(true);
    edtCode->setFixedWidth(170);
    QPalette grey = edtCode->palette();
    grey.setColor(QPalette::Base, QColor(236, 236, 236));
    edtCode->setPalette(grey);

    // One column: six fixed-height header rows, the grid with stretch 1 taking all spare height,
    // then the totals row.
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("pnlBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnlOptions = makeRow(body, "pnlOptions", 27, rowOptions);
    pnlDate = makeRow(body, "pnlDate", 34, rowDate);
    pnlPartner = makeRow(body, "pnlPartner", 31, rowPartner);
    pnlContact = makeRow(body, "pnlContact", 29, rowContact);
    pnlLogistics = makeRow(body, "pnlLogistics", 31, rowLogistics);
    pnlRemark = makeRow(body, "pnlRemark", 41, rowRemark);
    for (QWidget *w : {pnlOptions, pnlDate, pnlPartner, pnlContact, pnlLogistics, pnlRemark})
        column->addWidget(w);

    strGrid = new BillGrid(body);
    column->addWidget(strGrid, 1);
    pnlTotals = makeRow(body, "pnlTotals", 31, rowTotals);
    column->addWidget(pnlTotals);
    fieldGrid()->addWidget(body, 0, 0);

    // A new bill defaults to today's date.
    dDate = new QDateEdit(QDate::currentDate(), this);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    lblDate = addField(rowDate, QStringLiteral("送货日期 "), dDate);
    edtEmp = makeEdit(QStringLiteral("edtEmp"), 120);
    edtEmp->setReadOnly(true);
    btnEmp = makePickButton(QStringLiteral("btnEmp"));
    // withButton returns a container widget, which addField does not treat as a buddy, so the edit
    // is made the label's buddy explicitly.
    lblEmp = addField(rowDate, QStringLiteral("经手人"), withButton(edtEmp, btnEmp));
    lblEmp->setBuddy(edtEmp);
    // The stretch pushes the bill code to the right end of the date row.
    rowDate->addStretch(1);
    rowDate->addWidget(lblCode);
    rowDate->addWidget(edtCode);

    edtFpCode = makeEdit(QStringLiteral("edtFpCode"), 150);
    lblFpCode = addField(rowRemark, QStringLiteral("开票号码"), edtFpCode);
    // The invoice number is built but stays hidden here.
    lblFpCode->hide();
    edtFpCode->hide();
    edtRemark = makeEdit(QStringLiteral("edtRemark"), 300);
    // Stretch 1 gives the remark all the row's spare width.
    lblRemark = addField(rowRemark, QStringLiteral("摘要说明"), edtRemark, 1);

    btnSelectSP = floatingButton(strGrid->viewport(), "btnSelectSP");
    btnQueryPrice = floatingButton(strGrid->viewport(), "btnQueryPrice");

    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    const auto item = [this](const char *name, const QString &caption) {
        QAction *a = pMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mmAddSp = item("mmAddSp", QStringLiteral("增加信息"));
    mmPrint = item("mmPrint", QStringLiteral("打印单据"));
    mmDel = item("mmDel", QStringLiteral("删除选中行"));
    N2 = item("N2", QStringLiteral("复制表格信息"));
    N1 = pMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mmAddRow = item("mmAddRow", QStringLiteral("增加表格行"));
    mmClean = item("mmClean", QStringLiteral("清除表格数据"));
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, hence the viewport's
    // mapToGlobal.
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pMenu->popup(strGrid->viewport()->mapToGlobal(at)); });

    connect(mmAddSp, &QAction::triggered, this, [this] { pickIntoGrid(); });
    connect(mmPrint, &QAction::triggered, this, &TfrmBaseBillInput::btnPrintClick);
    connect(mmDel, &QAction::triggered, this, &TfrmBaseBillInput::deleteSelectedRow);
    connect(N2, &QAction::triggered, this, &TfrmBaseBillInput::copyGrid);
    connect(mmAddRow, &QAction::triggered, this, &TfrmBaseBillInput::addGridRow);
    connect(mmClean, &QAction::triggered, this, &TfrmBaseBillInput::cleanGrid);

    connect(btnSelectSP, &QToolButton::clicked, this, [this] { pickIntoGrid(); });
    connect(strGrid, &BillGrid::cellSelected, this, [this](int row, int col) { cellSelected(row, col); });
    // Scrolling moves cells under the floating button, so it is placed again over the current
    // cell.
    connect(strGrid, &BillGrid::viewScrolled, this, &TfrmBaseBillInput::placeFloatingButtons);
    connect(strGrid, &QAbstractItemView::doubleClicked, this, &TfrmBaseBillInput::gridDoubleClicked);
    // F4 on a cell goes through the double-click path, so the same column and view-mode checks
    // apply.
    connect(strGrid, &BillGrid::pickRequested, this,
            [this](int row, int column) { gridDoubleClicked(strGrid->model()->index(row, column)); });
    // Clicks and edits both recompute the lines and totals.
    connect(strGrid, &QAbstractItemView::clicked, this, [this] { Recompute(); });
    connect(strGrid, &BillGrid::cellEdited, this, [this] { Recompute(); });

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBillInput::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBillInput::btnSaveClick);
    connect(btnSh, &QPushButton::clicked, this, &TfrmBaseBillInput::btnShClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmBaseBillInput::btnPrintClick);
    connect(btnEmp, &QToolButton::clicked, this, &TfrmBaseBillInput::btnEmpClick);

    // Approval stays refused and "开单" disabled until a save succeeds.
    FifSave = false;
    btnAdd->setEnabled(false);
}

TfrmBaseBillInput::~TfrmBaseBillInput() = default;

// --- entry ---------------------------------------------------------------------------------------

void TfrmBaseBillInput::AddRecord()
{
    // NewBill runs before the window opens; when it fails the message is shown and the window is
    // never opened.
    FOpt = otAdd;
    if (!NewBill()) {
        ShowErrorBox(BillWindowMessages::NewBillFailed);
        return;
    }
    // The empty bill is the clean state, so closing an untouched new bill does not ask.
    markClean();
    exec();
}

void TfrmBaseBillInput::EditRecord(const QString &ABillCode)
{
    FOpt = otEdit;
    // Enabled before loading; applyRights on the first show keeps this state unless the rights
    // deny it.
    setButtonEnabled(btnSave, true);
    // A missing bill was already reported by loadBill; a read error propagates to the caller
    // before exec.
    if (!loadBill(ABillCode))
        return;
    // A non-empty stored code makes row deletions reach the store.
    m_storedCode = edtCode->text().trimmed();
    markClean();
    exec();
}

void TfrmBaseBillInput::ViewRecord(const QString &ABillCode)
{
    FOpt = otView;
    btnSelectSP->setEnabled(false);
    btnSelectSP->hide();
    for (QWidget *w : {static_cast<QWidget *>(btnQueryPrice), static_cast<QWidget *>(btnSave),
                       static_cast<QWidget *>(btnSh), static_cast<QWidget *>(btnAdd)})
        w->hide();
    btnQueryPrice->setEnabled(false);
    // A bill shown for reading: nothing in the header can be changed or picked.
    for (QWidget *panel : {pnlDate, pnlPartner, pnlContact, pnlLogistics, pnlRemark, pnlTotals}) {
        for (QLineEdit *e : panel->findChildren<QLineEdit *>())
            e->setReadOnly(true);
        for (QToolButton *b : panel->findChildren<QToolButton *>())
            b->setEnabled(false);
    }
    dDate->setReadOnly(true);
    edtSn->setReadOnly(true);
    if (!loadBill(ABillCode))
        return;
    m_storedCode = edtCode->text().trimmed();
    // No markClean: hasUnsavedInput is false in view mode anyway.
    exec();
}

bool TfrmBaseBillInput::NewBill()
{
    // Clearing the stored code confines deletions to the grid; mmClean comes back after a save
    // disabled it.
    FOpt = otAdd;
    m_storedCode.clear();
    mmClean->setEnabled(true);
    return true;
}

// --- buttons ---------------------------------------------------------------------------------------

void TfrmBaseBillInput::btnAddClick()
{
    // A fresh bill needs its own save before approval, even though btnSh is enabled below.
    FifSave = false;
    if (!NewBill()) {
        ShowErrorBox(BillWindowMessages::NewBillFailed);
        return;
    }
    setButtonEnabled(btnAdd, false);
    setButtonEnabled(btnSave, true);
    setButtonEnabled(btnSh, true);
    markClean();
}

void TfrmBaseBillInput::btnSaveClick()
{
    // A bill shown for reading is never checked, let alone written.
    if (FOpt == otView) {
        ShowErrorBox(BillWindowMessages::SaveFailed);
        return;
    }
    if (!CheckInput())
        return;
    // Reset before the attempt, so only a connection loss from this save suppresses the generic
    // message.
    m_connectionLossShown = false;
    // View mode returned above, so otherwise it is an edit.
    const bool saved = FOpt == otAdd ? SaveNewBill() : SaveEditBill();
    if (!saved) {
        // A lost server connection has had its one message; the input stays for the next try.
        if (!m_connectionLossShown)
            ShowErrorBox(BillWindowMessages::SaveFailed);
        return;
    }
    setButtonEnabled(btnSave, false);
    // Only a new bill gets "开单" back; an edited bill stays on its one bill.
    if (FOpt == otAdd)
        setButtonEnabled(btnAdd, true);
    FifSave = true;
    markClean();
    // The grid now mirrors stored lines by their numbers: renumbering it would aim deletions at other lines.
    mmClean->setEnabled(false);
    ShowInfoBox(BillWindowMessages::SavedDraft);
}

void TfrmBaseBillInput::btnShClick()
{
    if (!FifSave) {
        ShowWarnBox(BillWindowMessages::NotSavedYet);
        return;
    }
    // As in saving: a connection loss during approval has already shown its own message.
    m_connectionLossShown = false;
    if (!AuditBill()) {
        if (!m_connectionLossShown)
            ShowErrorBox(BillWindowMessages::ApproveFailed);
        return;
    }
    if (FOpt == otAdd)
        setButtonEnabled(btnAdd, true);
    ShowInfoBox(BillWindowMessages::Approved);
}

void TfrmBaseBillInput::btnPrintClick()
{
    PrintBill();
}

void TfrmBaseBillInput::btnEmpClick()
{
    if (FOpt == otView)
        return;
    try {
        // When no handler exists, a Yes adds one; the picker then opens whether or not one was
        // added.
        if (!Session::dm().CheckEmp()) {
            if (!AskYesNo(BillWindowMessages::NoHandlers))
                return;
            AddEmp(this);
        }
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    TfrmSelectEmp picker(this);
    picker.exec();
    // The field takes whatever code the picker reports when it closes.
    edtEmp->setText(picker.GetEmpCode());
}

void TfrmBaseBillInput::setButtonEnabled(QWidget *button, bool enabled)
{
    // A denied button stays disabled whatever is asked: setButtonEnabled(btnSh, true) leaves a
    // denied btnSh off.
    button->setEnabled(enabled && !m_denied.contains(button));
}

// --- grid ------------------------------------------------------------------------------------------

void TfrmBaseBillInput::cellSelected(int row, int column)
{
    // Both are hidden first, so view mode or a column other than code (1) or name (2) leaves none
    // showing.
    btnSelectSP->hide();
    btnQueryPrice->hide();
    if (FOpt == otView || (column != 1 && column != 2))
        return;
    const QRect cell = strGrid->cellRect(row, column);
    const QSize size = btnSelectSP->size();
    // Bottom-aligned, with its right edge 3 px past the cell: right 199, bottom 49, 20x21 button
    // gives x = 183, y = 29, spanning x 183 to 202.
    btnSelectSP->move(cell.right() + 3 - size.width() + 1, cell.bottom() - size.height() + 1);
    btnSelectSP->show();
    // Kept above an open cell editor.
    btnSelectSP->raise();
}

void TfrmBaseBillInput::placeFloatingButtons()
{
    // With no current cell the buttons stay as they were.
    if (strGrid->currentRow() >= 0)
        cellSelected(strGrid->currentRow(), strGrid->currentColumn());
}

void TfrmBaseBillInput::gridDoubleClicked(const QModelIndex &index)
{
    if (FOpt != otView && (index.column() == 1 || index.column() == 2))
        pickIntoGrid();
}

void TfrmBaseBillInput::focusGridCell(int row, int column)
{
    strGrid->goToCell(row, column);
}

void TfrmBaseBillInput::deleteSelectedRow()
{
    const int row = strGrid->currentRow();
    if (row < 0)
        return;
    if (!AskYesNo(BillWindowMessages::DeleteRowQuestion))
        return;
    // Totals are recomputed only when the row was really deleted.
    if (DeleteDetailInfo(row))
        Recompute();
}

bool TfrmBaseBillInput::DeleteDetailInfo(int row)
{
    // An out-of-range row changes nothing.
    if (row < 0 || row >= strGrid->rowCount())
        return false;
    // Only a stored bill has stored lines: an unsaved bill's code is a preview another client may own by now.
    if (!m_storedCode.isEmpty()) {
        // The grid row's line number is the key of the stored line and of m_cleanLines.
        const int sh = strGrid->lineNumber(row);
        const QString code = m_storedCode;
        const bool deleted = runWrite([&] {
            // Receipts have their own line delete; every other kind goes through the sales delete
            // with its kind.
            if (m_kind == BillKind::Receipt)
                BillWindowSupport::deleteReceiptLine(Session::db(), code, sh, userName());
            else
                BillWindowSupport::deleteSalesLine(Session::db(), m_kind, code, sh, userName());
        });
        if (!deleted)
            return false;
        // Gone from the store as well: closing now loses nothing of it.
        m_cleanLines.remove(sh);
        // The stored header's totals changed, so the list row is reread.
        refreshListRow(code);
    }
    // The last row is emptied rather than removed, so the grid keeps at least one row.
    if (strGrid->rowCount() > 1)
        strGrid->removeRowAt(row);
    else
        strGrid->clearRow(row);
    // Rows below shifted up, so the button is placed again.
    placeFloatingButtons();
    return true;
}

void TfrmBaseBillInput::addGridRow()
{
    strGrid->appendRow();
}

void TfrmBaseBillInput::cleanGrid()
{
    if (!AskYesNo(BillWindowMessages::ClearQuestion))
        return;
    strGrid->resetRows(strGrid->rowCount(), 1);
    Recompute();
}

void TfrmBaseBillInput::copyGrid()
{
    // The grid builds the text; the clipboard receives it as plain text.
    QGuiApplication::clipboard()->setText(strGrid->clipboardText());
}

// --- products --------------------------------------------------------------------------------------

bool TfrmBaseBillInput::checkProducts()
{
    // True when products exist; a read failure is shown and abandons; with none, Yes opens the add
    // form and the caller goes on whether or not one was added.
    try {
        if (Session::dm().CheckSp())
            return true;
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    if (!AskYesNo(BillWindowMessages::NoProducts))
        return false;
    AddSp(this);
    return true;
}

std::optional<QString> TfrmBaseBillInput::choosePartner()
{
    if (FOpt == otView)
        return std::nullopt;
    try {
        if (!Session::dm().CheckCus()) {
            if (!AskYesNo(BillWindowMessages::NoPartners))
                return std::nullopt;
            AddCus(this);
        }
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return std::nullopt;
    }
    // Reached after the checks; the result is the picker's code, empty when it was left without a
    // choice.
    TfrmSelectCustom picker(this);
    picker.exec();
    return picker.GetCusCode();
}

void TfrmBaseBillInput::fillProductRow(int row, const ZlSpInfo &sp)
{
    // The sale price fills both price columns (6 and 8), quantity and discount start at 1, column
    // 9 is cleared; column 0 is never written.
    const QString price = sp.SpOutPrice.toPlainString();
    strGrid->setText(row, 1, sp.SpCode.trimmed());
    strGrid->setText(row, 2, sp.SpName.trimmed());
    strGrid->setText(row, 3, sp.SpKg.trimmed());
    strGrid->setText(row, 4, sp.SpDw.trimmed());
    strGrid->setText(row, 5, QStringLiteral("1"));
    strGrid->setText(row, 6, price);
    strGrid->setText(row, 7, QStringLiteral("1"));
    strGrid->setText(row, 8, price);
    strGrid->setText(row, 9, QString());
    strGrid->setText(row, 10, sp.SpNote.trimmed());
}

int TfrmBaseBillInput::FillSpToGrid(const ZlSpInfo &sp, const QString &AstrBillType)
{
    const QString code = sp.SpCode.trimmed();
    if (code.isEmpty())
        return -1;
    // Column 1 holds trimmed codes, so the trimmed code finds an existing line.
    if (strGrid->findRow(1, code) >= 0) {
        ShowWarnBox(BillWindowMessages::DuplicateLine);
        return -1;
    }
    // Trimmed and upper-cased, so "sx " passes; any other type returns -1 without a message.
    if (AstrBillType.trimmed().toUpper() != QLatin1String("SX"))
        return -1;
    // The current row is overwritten even if it already holds a product; otherwise the first row
    // with an empty code is used, else a new one.
    int row = strGrid->currentRow();
    if (row < 0)
        row = strGrid->firstBlankRow(1);
    if (row < 0)
        row = strGrid->appendRow();
    fillProductRow(row, sp);
    return row;
}

int TfrmBaseBillInput::FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType)
{
    const QString barcode = AstrSpSN.trimmed();
    if (barcode.isEmpty())
        return -1;
    TfrmSelectSp::BarcodePick pick;
    try {
        pick = TfrmSelectSp::pickByBarcode(barcode, this);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return -1;
    }
    // No match: the barcode field is selected so the next scan replaces its text.
    if (pick.matches == 0) {
        ShowWarnBox(BillWindowMessages::BarcodeNotFound);
        edtSn->setFocus();
        edtSn->selectAll();
        return -1;
    }
    // Several matches and the picker was left: nothing happens and nothing is shown.
    if (!pick.product)
        return -1;
    const ZlSpInfo &sp = *pick.product;
    if (const int row = strGrid->findRow(1, sp.SpCode); row >= 0) {
        // A product already in the grid gets one more instead of a new line: quantity "2" becomes
        // 3; an empty or unparsable cell counts as Money() before adding 1.
        const Money qty = Money::parse(strGrid->text(row, 5)).value_or(Money()) + Money::fromInt(1);
        strGrid->setText(row, 5, qty.toPlainString());
        return row;
    }
    // The duplicate case above adds to the quantity for any bill type; only a new line requires
    // "SX".
    if (AstrBillType.trimmed().toUpper() != QLatin1String("SX"))
        return -1;
    // A full grid grows by a row: a scan never replaces a line.
    int row = strGrid->firstBlankRow(1);
    if (row < 0)
        row = strGrid->appendRow();
    fillProductRow(row, sp);
    return row;
}

// --- helpers ---------------------------------------------------------------------------------------

bool TfrmBaseBillInput::runWrite(const std::function<void()> &write)
{
    // Store errors are shown as warnings and turn into false; any other exception propagates.
    try {
        write();
        return true;
    } catch (const DbError &e) {
        ShowWarnBox(BillWindowMessages::WriteFailed + e.message());
        // Only a DbError updates the flag; callers reset it before each attempt.
        m_connectionLossShown = e.connectionLost();
    } catch (const SalesError &e) {
        ShowWarnBox(e.message());
    }
    return false;
}

void TfrmBaseBillInput::refreshListRow(const QString &code)
{
    // m_list is a QPointer, so a list closed meanwhile is simply skipped.
    if (!m_list)
        return;
    try {
        m_list->refreshRow(QVariant(code.trimmed()));
    } catch (const SalesError &) {
        // The bill is stored; the list shows it at its next refresh.
    }
}

// Always false, so CheckInput can end with return refuse(...).
bool TfrmBaseBillInput::refuse(const QString &message, QWidget *field)
{
    ShowWarnBox(message);
    if (field) {
        field->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
    }
    return false;
}

NumberPatterns TfrmBaseBillInput::patterns() const
{
    return NumberPatterns::of(Session::ctx());
}

QString TfrmBaseBillInput::userName() const
{
    return Session::ctx().UserName;
}

QLabel *TfrmBaseBillInput::addField(QHBoxLayout *row, const QString &caption, QWidget *field, int stretch)
{
    // Label and field move to the row's own widget; only plain line and date edits become buddies.
    QLabel *l = makeLabel(caption);
    l->setParent(row->parentWidget());
    field->setParent(row->parentWidget());
    if (qobject_cast<QLineEdit *>(field) || qobject_cast<QDateEdit *>(field))
        l->setBuddy(field);
    row->addWidget(l);
    row->addWidget(field, stretch);
    return l;
}

QWidget *TfrmBaseBillInput::withButton(QLineEdit *edit, QToolButton *button)
{
    // The container is what addField receives; PickKeys, owned by the edit, supplies the keys the
    // focusless button cannot.
    auto *cell = new QWidget(this);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    edit->setParent(cell);
    button->setParent(cell);
    row->addWidget(edit, 1);
    row->addWidget(button);
    // The button takes no focus: the field opens its picker from the keyboard.
    new PickKeys(edit, button);
    button->setToolTip(QStringLiteral("选择（F4）"));
    return cell;
}

QLineEdit *TfrmBaseBillInput::makeEdit(const QString &name, int width)
{
    // Parented to the window until addField or withButton reparents it.
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMinimumWidth(width);
    return e;
}

QToolButton *TfrmBaseBillInput::makePickButton(const QString &name)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QStringList TfrmBaseBillInput::headerState() const
{
    // pnlOptions and pnlTotals are left out, so changes there never make closing ask.
    QStringList state;
    for (const QWidget *row : {pnlDate, pnlPartner, pnlContact, pnlLogistics, pnlRemark})
        state << InputState(row);
    return state;
}

void TfrmBaseBillInput::markClean()
{
    // Both snapshots are taken together; hasUnsavedInput compares against them.
    m_cleanHeader = headerState();
    m_cleanLines = strGrid->inputState();
}

bool TfrmBaseBillInput::hasUnsavedInput() const
{
    // Either the lines or the header differing counts as unsaved; view mode never does.
    return FOpt != otView && (strGrid->inputState() != m_cleanLines || headerState() != m_cleanHeader);
}

bool TfrmBaseBillInput::FormKeyPress(QKeyEvent *)
{
    // Enter does not walk the controls here: each field that uses it says what it does.
    return false;
}

void TfrmBaseBillInput::showEvent(QShowEvent *event)
{
    // The base handler runs each time; the setup below only on the first show, as a restore shows
    // the window again.
    TfrmBaseInput::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    orderTabs();
    // An opened bill's grid mirrors stored lines, so clearing is off as after a save.
    if (FOpt == otEdit)
        mmClean->setEnabled(false);
    // Printing and copying stay available in view mode.
    if (FOpt == otView)
        for (QAction *a : {mmAddSp, mmAddRow, mmDel, mmClean})
            a->setEnabled(false);
    // Last, so it records the enable states the steps above settled.
    applyRights();
}

namespace {

/** The controls Tab stops at inside `area`, left to right; those inside another such control are its own. */
QList<QWidget *> tabStops(QWidget *area, const QWidget *window)
{
    QList<QWidget *> stops;
    // Widgets with Tab focus count, windows do not; one nested inside another Tab stop of the area
    // belongs to that stop and is skipped.
    for (QWidget *w : area->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow())
            continue;
        bool inner = false;
        for (QWidget *up = w->parentWidget(); up && up != area; up = up->parentWidget())
            inner = inner || (up->focusPolicy() & Qt::TabFocus);
        if (!inner)
            stops << w;
    }
    // Each row is horizontal, so x in window coordinates gives left to right; the stable sort
    // keeps findChildren order for equal x.
    std::stable_sort(stops.begin(), stops.end(), [window](const QWidget *a, const QWidget *b) {
        return a->mapTo(window, QPoint()).x() < b->mapTo(window, QPoint()).x();
    });
    return stops;
}

}

void TfrmBaseBillInput::orderTabs()
{
    // Tab follows the rows as the eye reads them: the header rows from the top, the grid, the totals, then the
    // barcode field and the buttons. The controls were made framework first, so their own order runs backwards.
    QList<QWidget *> order;
    // The header rows, top to bottom.
    for (QWidget *row : {pnlOptions, pnlDate, pnlPartner, pnlContact, pnlLogistics, pnlRemark})
        order << tabStops(row, this);
    order << strGrid;
    order << tabStops(pnlTotals, this);
    QList<QWidget *> bottom{edtSn, btnAdd, btnSave, btnPrint, btnSh, btnClose};
    // Sorted by actual position, since the insertions put edtSn and the buttons in an order of
    // their own.
    std::stable_sort(bottom.begin(), bottom.end(), [this](const QWidget *a, const QWidget *b) {
        return a->mapTo(this, QPoint()).x() < b->mapTo(this, QPoint()).x();
    });
    order << bottom;
    // Consecutive pairs chain the whole list into one Tab cycle.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    // A bill starts with its partner.
    for (QWidget *w : tabStops(pnlPartner, this)) {
        // isVisibleTo works while the window is still being shown; if no partner stop qualifies,
        // focus is left alone.
        if (w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void TfrmBaseBillInput::applyRights()
{
    // The rights only disable; to know which buttons they deny, they are applied to all of them enabled.
    const QList<QWidget *> buttons{btnAdd, btnSave, btnPrint, btnSh, btnClose};
    QList<bool> was;
    for (QWidget *b : buttons) {
        was << b->isEnabled();
        b->setEnabled(true);
    }
    try {
        // On an error, buttons disabled before the throw still count as denied.
        ModuleIfTrue(rightsKey(), this);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
    for (int i = 0; i < buttons.size(); ++i) {
        if (!buttons.at(i)->isEnabled())
            m_denied.insert(buttons.at(i));
        setButtonEnabled(buttons.at(i), was.at(i));
    }
}

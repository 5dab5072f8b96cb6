/*
 * Builds and drives the sales bill window that shipment and return bills share. The constructor
 * lays out the header rows, the hidden money fields and the eleven-column grid, reads the two
 * option boxes from the settings file and connects every button and key. headerBill and gridLines
 * turn the fields into a SalesBill and a list of SalesLineText, and loadBill and setGridLines go
 * the other way. CheckInput must run before SaveNewBill or SaveEditBill, because both save
 * m_checked, the bill it accepted. From the first save on, m_storedCode names the stored bill for
 * later saves, approving, printing and list refreshes.
 */
#include "salesbillinput.h"

#include "app/error.h"
#include "app/helpers.h"
#include "app/inifile.h"
#include "app/messagebox.h"
#include "app/numberformat.h"
#include "app/session.h"
#include "billgrid.h"
#include "bills/billcalc.h"
#include "bills/billmessages.h"
#include "bills/billwindowsupport.h"
#include "bills/pickers/queryprice.h"
#include "bills/pickers/selectcustom.h"
#include "bills/pickers/selectsp.h"
#include "bills/salesbillstore.h"
#include "masterdata/editframe/group.h"
#include "reports/printentry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Both bill kinds read and write these same keys. Ticking a box in one window therefore changes
// what the other kind shows the next time it is built.
const QString SettingsSection = QStringLiteral("SysSet");
const QString LogisticsKey = QStringLiteral("IfUseWL");
const QString ContactKey = QStringLiteral("IfUseUnit");
/** Height of a contact or carrier row while its check box is on. */
constexpr int OptionRowHeight = 32;

// Formats a stored amount with the session's money pattern, for display in the read-only and
// hidden total fields.
QString money(Money value)
{
    return NumberFormat::formatKeep(value, NumberPatterns::of(Session::ctx()).money);
}

}

TfrmSalesBillInput::TfrmSalesBillInput(BillKind kind, QWidget *parent, SqlListModel *list)
    : TfrmBaseBillInput(kind, parent, list)
{
    // This one flag chooses the captions, whether the discount field exists, whether Enter moves
    // through the grid and whether Enter in the order number jumps to the remark.
    const bool shipment = kind == BillKind::Shipment;

    // CheckBox1 drives the carrier row (LogisticsKey) and CheckBox2 the contact row (ContactKey).
    // options() passes them in the opposite order.
    CheckBox1 = new QCheckBox(QStringLiteral("使用物流信息"), pnlOptions);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("使用客户联系信息"), pnlOptions);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    rowOptions->addWidget(CheckBox1);
    rowOptions->addWidget(CheckBox2);
    rowOptions->addStretch(1);

    if (shipment)
        lblDate->setText(QStringLiteral("业务日期 "));

    // The customer name is read-only, so only the picker fills it. setPartner later takes a
    // UnitCode from this text for the price query and the contact lookup.
    edtCustomName = makeEdit(QStringLiteral("edtCustomName"), 220);
    edtCustomName->setReadOnly(true);
    btnCustomName = makePickButton(QStringLiteral("btnCustomName"));
    addField(rowPartner, QStringLiteral("客户名称"), withButton(edtCustomName, btnCustomName), 2)->setBuddy(edtCustomName);
    edtDBillCode = makeEdit(QStringLiteral("edtDBillCode"), 110);
    addField(rowPartner, QStringLiteral("订单号"), edtDBillCode, 1);
    edtMoneyType = makeEdit(QStringLiteral("edtMoneyType"), 90);
    btnMoneyType = makePickButton(QStringLiteral("btnMoneyType"));
    addField(rowPartner, QStringLiteral("结算方式"), withButton(edtMoneyType, btnMoneyType))->setBuddy(edtMoneyType);
    edtShType = makeEdit(QStringLiteral("edtShType"), 90);
    btnShType = makePickButton(QStringLiteral("btnShType"));
    addField(rowPartner, QStringLiteral("提货方式"), withButton(edtShType, btnShType))->setBuddy(edtShType);

    edtCusAddr = makeEdit(QStringLiteral("edtCusAddr"), 260);
    // The same three contact fields carry receiving captions on shipment bills and general contact
    // captions on return bills.
    lblCusAddr = addField(rowContact, shipment ? QStringLiteral("收货地址") : QStringLiteral("联系地址"), edtCusAddr, 2);
    edtCusMan = makeEdit(QStringLiteral("edtCusMan"), 90);
    lblCusMan = addField(rowContact, shipment ? QStringLiteral("收货人") : QStringLiteral("联系人"), edtCusMan, 1);
    edtCusPhone = makeEdit(QStringLiteral("edtCusPhone"), 110);
    lblCusPhone = addField(rowContact, QStringLiteral("联系电话"), edtCusPhone, 1);

    // The carrier name is read-only as well; carrierButtonClick fills it, together with the
    // carrier's contact person and phone.
    edtWLUnit = makeEdit(QStringLiteral("edtWLUnit"), 150);
    edtWLUnit->setReadOnly(true);
    btnWLUnit = makePickButton(QStringLiteral("btnWLUnit"));
    addField(rowLogistics, QStringLiteral("承运单位"), withButton(edtWLUnit, btnWLUnit), 2)->setBuddy(edtWLUnit);
    edtUnitMan = makeEdit(QStringLiteral("edtUnitMan"), 70);
    addField(rowLogistics, QStringLiteral("承运人"), edtUnitMan, 1);
    edtWLPhone = makeEdit(QStringLiteral("edtWLPhone"), 100);
    addField(rowLogistics, QStringLiteral("承运电话"), edtWLPhone, 1);
    edtWLBillCode = makeEdit(QStringLiteral("edtWLBillCode"), 100);
    addField(rowLogistics, QStringLiteral("货运单号"), edtWLBillCode, 1);
    edtWlMoney = makeEdit(QStringLiteral("edtWlMoney"), 60);
    addField(rowLogistics, QStringLiteral("运费"), edtWlMoney);

    // Only the caption depends on the kind; the invoice field is shown for both kinds.
    if (shipment)
        lblFpCode->setText(QStringLiteral("发票号码"));
    lblFpCode->show();
    edtFpCode->show();

    // The leading stretch pushes the quantity and amount totals to the right end of their row.
    rowTotals->addStretch(1);
    edtBillQty = makeEdit(QStringLiteral("edtBillQty"), 100);
    edtBillQty->setReadOnly(true);
    addField(rowTotals, QStringLiteral("合计数量"), edtBillQty);
    edtMoney = makeEdit(QStringLiteral("edtMoney"), 120);
    edtMoney->setReadOnly(true);
    addField(rowTotals, QStringLiteral("合计金额"), edtMoney);
    // Kept for saving, never shown.
    const auto hidden = [this](const char *name, const QString &caption) {
        QLineEdit *e = makeEdit(QLatin1String(name));
        e->setAccessibleName(caption);
        e->hide();
        return e;
    };
    // Only shipment bills get the discount-amount field, so edtYhMoney stays null on return bills.
    // headerBill, NewBill and loadBill all test it before using it.
    if (shipment)
        edtYhMoney = hidden("edtYhMoney", QStringLiteral("优惠金额"));
    edtYsMoney = hidden("edtYsMoney", shipment ? QStringLiteral("本单应收") : QStringLiteral("本单应退"));
    edtGetedMoney = hidden("edtGetedMoney", shipment ? QStringLiteral("本单已收") : QStringLiteral("本单已退"));

    // The grid gets its columns first. Enter navigation inside the grid is then turned on only for
    // shipment bills.
    InitGrid();
    strGrid->setEnterNavigation(shipment);

    {
        // The file is scoped to this block, so it is released before the rows are laid out. The
        // result of load() is not checked here.
        IniFile ini(Session::ctx().settingsPath());
        ini.load();
        CheckBox1->setChecked(ini.readBool(SettingsSection, LogisticsKey, false));
        CheckBox2->setChecked(ini.readBool(SettingsSection, ContactKey, false));
    }
    // setChecked does not emit clicked, so the rows are shown or hidden once by hand to match the
    // values just read.
    showOptionRows();

    // Each box shows or hides its row and writes only its own key back to the settings file.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { optionClicked(CheckBox1, LogisticsKey); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { optionClicked(CheckBox2, ContactKey); });
    connect(btnCustomName, &QToolButton::clicked, this, &TfrmSalesBillInput::customerButtonClick);
    connect(btnWLUnit, &QToolButton::clicked, this, &TfrmSalesBillInput::carrierButtonClick);
    connect(btnMoneyType, &QToolButton::clicked, this,
            [this] { edtMoneyType->setText(TfrmGroup::pick(int(LookupKind::MoneyType), this)); });
    connect(btnShType, &QToolButton::clicked, this,
            [this] { edtShType->setText(TfrmGroup::pick(int(LookupKind::ShType), this)); });
    connect(btnQueryPrice, &QToolButton::clicked, this, &TfrmSalesBillInput::queryPrice);
    // Enter in the bar-code field adds a product or counts it up. Enter in the grid moves through
    // the editable cells (gridEnter).
    connect(edtSn, &QLineEdit::returnPressed, this, &TfrmSalesBillInput::barcodeEntered);
    connect(strGrid, &BillGrid::enterPressed, this, &TfrmSalesBillInput::gridEnter);
    // On shipment bills, Enter in the order number moves straight on to the remark.
    if (shipment)
        connect(edtDBillCode, &QLineEdit::returnPressed, this, [this] { edtRemark->setFocus(); });
}

void TfrmSalesBillInput::InitGrid()
{
    // The list order must match the Column enum, because gridLines, setGridLines and the rest of
    // this file address cells by those enum values.
    strGrid->setColumns({
        {QStringLiteral("序号"), 40, false, false},
        {QStringLiteral("货品编码"), 78, false, false},
        {QStringLiteral("货品名称"), 127, false, false},
        {QStringLiteral("规格型号"), 118, true, false},
        {QStringLiteral("单位"), 47, true, false},
        {QStringLiteral("数量"), 59, true, true},
        {QStringLiteral("单价"), 62, true, true},
        {QStringLiteral("折扣"), 54, true, true},
        {QStringLiteral("折后价"), 83, true, true, true},
        {QStringLiteral("金额"), 80, false, true, true},
        {QStringLiteral("备注"), 98, true, false},
    });
    strGrid->resetRows(BillGrid::DefaultRows);
}

// --- options ---------------------------------------------------------------------------------------

void TfrmSalesBillInput::showOptionRows()
{
    // Both rows keep the same fixed height; only their visibility follows the two boxes.
    pnlLogistics->setFixedHeight(OptionRowHeight);
    pnlContact->setFixedHeight(OptionRowHeight);
    pnlLogistics->setVisible(CheckBox1->isChecked());
    pnlContact->setVisible(CheckBox2->isChecked());
}

// The row changes at once, even when the settings file cannot be loaded or saved. In that case
// only the remembered choice is lost, and an error box says why.
void TfrmSalesBillInput::optionClicked(QCheckBox *box, const QString &key)
{
    showOptionRows();
    IniFile ini(Session::ctx().settingsPath());
    if (!ini.load()) {
        ShowErrorBox(ini.errorString());
        return;
    }
    // Only this box's key is written; the file's other entries are saved as they were loaded.
    ini.writeBool(SettingsSection, key, box->isChecked());
    if (!ini.save())
        ShowErrorBox(ini.errorString());
}

SalesBillOptions TfrmSalesBillInput::options() const
{
    // The contact box (CheckBox2) is passed first and the carrier box (CheckBox1) second.
    return {CheckBox2->isChecked(), CheckBox1->isChecked()};
}

// --- header and grid ------------------------------------------------------------------------------

QList<SalesLineText> TfrmSalesBillInput::gridLines() const
{
    // Every grid row is read, empty ones included, as raw text. Reading the numbers is left to
    // BillEntry::checkSales and BillCalc::recomputeSales.
    QList<SalesLineText> out;
    out.reserve(strGrid->rowCount());
    for (int r = 0; r < strGrid->rowCount(); ++r) {
        SalesLineText l;
        // SH comes from the grid's line number for the row, not from the text of the ColSH cell.
        l.SH = strGrid->lineNumber(r);
        l.SpCode = strGrid->text(r, ColSpCode);
        l.SpName = strGrid->text(r, ColSpName);
        l.SpKg = strGrid->text(r, ColSpKg);
        l.SpDW = strGrid->text(r, ColSpDw);
        l.SpQty = strGrid->text(r, ColQty);
        l.SpPrice = strGrid->text(r, ColPrice);
        l.JK = strGrid->text(r, ColJK);
        l.JKPrice = strGrid->text(r, ColJKPrice);
        l.SpMoney = strGrid->text(r, ColMoney);
        l.SpNote = strGrid->text(r, ColNote);
        out << l;
    }
    return out;
}

void TfrmSalesBillInput::setGridLines(const QList<SalesLineText> &lines)
{
    // The grid never shrinks below DefaultRows, and a longer bill gets one row per line. A bill
    // with three lines keeps DefaultRows rows, of which the first three are filled.
    const int rows = std::max<int>(BillGrid::DefaultRows, int(lines.size()));
    strGrid->resetRows(rows);
    for (int r = 0; r < lines.size(); ++r) {
        const SalesLineText &l = lines.at(r);
        // The array follows the Column enum, so cells[c] lands in column c for each c from ColSH
        // to ColNote.
        const QString cells[] = {QString::number(l.SH), l.SpCode, l.SpName, l.SpKg, l.SpDW, l.SpQty,
                                 l.SpPrice,             l.JK,     l.JKPrice, l.SpMoney, l.SpNote};
        for (int c = 0; c <= ColNote; ++c)
            strGrid->setText(r, c, cells[c]);
    }
    // The empty rows go on from the last stored number.
    int next = lines.isEmpty() ? 1 : lines.last().SH + 1;
    // Stored lines numbered 1 to 3 leave the first empty row numbered 4, the next 5, and so on. A
    // bill with no lines starts the numbering at 1.
    for (int r = int(lines.size()); r < rows; ++r)
        strGrid->setText(r, ColSH, QString::number(next++));
}

SalesBill TfrmSalesBillInput::headerBill() const
{
    SalesBill b;
    b.BillType = billKind();
    // After the first save, the stored code wins over the code field. Before that, the field only
    // holds the preview that NewBill asked previewCode for.
    b.BillCode = m_storedCode.isEmpty() ? edtCode->text().trimmed() : m_storedCode;
    b.dDate = dDate->date();
    b.SXMan = edtEmp->text().trimmed();
    // setPartner derives the partner fields, UnitCode among them, from the customer name text.
    b.setPartner(edtCustomName->text());
    b.UnitAddr = edtCusAddr->text().trimmed();
    b.UnitMan = edtCusMan->text().trimmed();
    b.UnitPhone = edtCusPhone->text().trimmed();
    b.DBillCode = edtDBillCode->text().trimmed();
    // An empty or unreadable amount becomes zero here. CheckInput separately refuses an unreadable
    // freight while the carrier row is on.
    if (edtYhMoney)
        b.YhMoney = Money::parse(edtYhMoney->text()).value_or(Money());
    b.GetedMoney = Money::parse(edtGetedMoney->text()).value_or(Money());
    b.FpCode = edtFpCode->text().trimmed();
    // Any non-blank invoice number marks the bill as invoiced; a blank one marks it as not
    // invoiced.
    b.IsFp = !b.FpCode.isEmpty();
    b.MoneyType = edtMoneyType->text().trimmed();
    b.ShType = edtShType->text().trimmed();
    b.WlUnit = edtWLUnit->text().trimmed();
    b.WLMan = edtUnitMan->text().trimmed();
    b.WLPhone = edtWLPhone->text().trimmed();
    b.WLBillCode = edtWLBillCode->text().trimmed();
    b.WLMoney = Money::parse(edtWlMoney->text()).value_or(Money());
    b.SxNote = edtRemark->text().trimmed();
    return b;
}

bool TfrmSalesBillInput::NewBill()
{
    // A SalesError from the base reset, the code preview or the default handler lookup makes this
    // return false. The fields not yet reached are left as they were.
    try {
        TfrmBaseBillInput::NewBill();
        const NumberPatterns p = patterns();
        dDate->setDate(QDate::currentDate());
        // The shown code is only a preview; SaveNewBill replaces it with the code that saveNew
        // returns.
        edtCode->setText(SalesBillStore(Session::db(), billKind()).previewCode().trimmed());
        // Settlement and delivery ways stay for the next bill: a clerk often enters several bills in a row.
        for (QLineEdit *e : {edtCustomName, edtDBillCode, edtCusAddr, edtCusMan, edtCusPhone, edtWLUnit, edtUnitMan,
                             edtWLPhone, edtWLBillCode, edtRemark, edtFpCode})
            e->clear();
        const QString zero = NumberFormat::format(Money(), p.money);
        // edtYhMoney is null on return bills, so the if skips it.
        for (QLineEdit *e : {edtWlMoney, edtMoney, edtYhMoney, edtYsMoney, edtGetedMoney})
            if (e)
                e->setText(zero);
        edtBillQty->setText(NumberFormat::format(Money(), p.count));
        edtEmp->setText(Session::dm().GetDefaultEmp());
        strGrid->resetRows(BillGrid::DefaultRows);
        return true;
    } catch (const SalesError &) {
        return false;
    }
}

// A missing bill gives a warning and false. No field is written until the bill has been read, so a
// failed load leaves the window unchanged.
bool TfrmSalesBillInput::loadBill(const QString &code)
{
    // A failure to read goes to the caller: the list says the window could not be opened, and why.
    const std::optional<SalesBill> bill = SalesBillStore(Session::db(), billKind()).load(code);
    if (!bill) {
        ShowWarnBox(BillMessages::NotFound);
        return false;
    }
    const NumberPatterns p = patterns();
    const SalesBill &b = *bill;
    dDate->setDate(b.dDate);
    edtCode->setText(b.BillCode);
    edtEmp->setText(b.SXMan);
    edtDBillCode->setText(b.DBillCode);
    edtCustomName->setText(b.partnerText());
    edtRemark->setText(b.SxNote);
    edtFpCode->setText(b.FpCode);
    edtCusAddr->setText(b.UnitAddr);
    edtCusPhone->setText(b.UnitPhone);
    edtCusMan->setText(b.UnitMan);
    edtWLUnit->setText(b.WlUnit);
    edtUnitMan->setText(b.WLMan);
    edtWLPhone->setText(b.WLPhone);
    edtWLBillCode->setText(b.WLBillCode);
    // The totals are shown as stored with the bill; loadBill does not recompute them.
    edtMoney->setText(money(b.BillMoney));
    edtWlMoney->setText(money(b.WLMoney));
    if (edtYhMoney)
        edtYhMoney->setText(money(b.YhMoney));
    edtYsMoney->setText(money(b.YsMoney));
    edtGetedMoney->setText(money(b.GetedMoney));
    edtBillQty->setText(NumberFormat::formatKeep(b.BillQty, p.count));
    edtMoneyType->setText(b.MoneyType);
    edtShType->setText(b.ShType);
    QList<SalesLineText> lines;
    lines.reserve(b.lines.size());
    for (const SalesBillLine &l : b.lines)
        lines << SalesLineText::fromLine(l, p);
    setGridLines(lines);
    return true;
}

void TfrmSalesBillInput::Recompute()
{
    // recomputeSales fills JKPrice and SpMoney into rows in place. Only those two columns are
    // written back, so text typed into the other cells stays exactly as entered.
    QList<SalesLineText> rows = gridLines();
    const BillCalc::SalesTotalsText totals = BillCalc::recomputeSales(rows, patterns());
    for (int r = 0; r < rows.size(); ++r) {
        strGrid->setText(r, ColJKPrice, rows.at(r).JKPrice);
        strGrid->setText(r, ColMoney, rows.at(r).SpMoney);
    }
    edtMoney->setText(totals.BillMoney);
    edtBillQty->setText(totals.BillQty);
    // The receivable amount goes to the hidden field, so the next headerBill and save pick it up
    // without the user seeing it.
    edtYsMoney->setText(totals.YsMoney);
}

// --- checking and storing -----------------------------------------------------------------------

bool TfrmSalesBillInput::CheckInput()
{
    // Header and lines are checked together, and only the first problem found is reported. Its
    // field decides which widget refuse focuses.
    SalesBill bill = headerBill();
    const BillProblem problem = BillEntry::checkSales(bill, options(), gridLines());
    if (!problem.ok()) {
        using F = BillProblem::Field;
        switch (problem.field) {
        case F::Code: return refuse(problem.message, edtCode);
        case F::Date: return refuse(problem.message, dDate);
        case F::Handler: return refuse(problem.message, edtEmp);
        case F::Customer: return refuse(problem.message, edtCustomName);
        case F::Carrier: return refuse(problem.message, edtWLUnit);
        // Line problems and problems tied to no field only raise a warning. When a row is named,
        // focusBadCell moves the cursor to that row.
        case F::Lines:
        case F::None:
            ShowWarnBox(problem.message);
            if (problem.row >= 0)
                focusBadCell(problem.row);
            return false;
        }
    }
    // Freight is checked only while the carrier row is shown; with the row hidden, its text is not
    // looked at here.
    if (CheckBox1->isChecked() && !Money::parse(edtWlMoney->text()))
        return refuse(QStringLiteral("运费“%1”不是有效的数字。").arg(edtWlMoney->text().trimmed()), edtWlMoney);
    // The following save writes this copy, so it stores exactly what was checked, even if the
    // fields change after the check.
    m_checked = bill;
    return true;
}

void TfrmSalesBillInput::focusBadCell(int row)
{
    // Only the number columns are tried, in this order, and blank cells are passed over. With
    // quantity "2" and price "abc", focus goes to the price. If every cell reads, the row's
    // product code gets the focus.
    for (int c : {ColQty, ColPrice, ColJK, ColJKPrice, ColMoney}) {
        const QString t = strGrid->text(row, c);
        if (!t.trimmed().isEmpty() && !Money::parse(t)) {
            focusGridCell(row, c);
            return;
        }
    }
    strGrid->setFocus();
    strGrid->setCurrentIndex(strGrid->model()->index(row, ColSpCode));
}

bool TfrmSalesBillInput::SaveNewBill()
{
    QString code;
    // runWrite reports the failure itself. On success, the store's code replaces the preview and
    // becomes m_storedCode, which later edits, approval and printing use.
    if (!runWrite([&] { code = SalesBillStore(Session::db(), billKind()).saveNew(m_checked, options(), userName()); }))
        return false;
    edtCode->setText(code);
    m_storedCode = code;
    refreshListRow(code);
    return true;
}

bool TfrmSalesBillInput::SaveEditBill()
{
    // An edit save always uses the stored code, whatever the code field now shows.
    SalesBill bill = m_checked;
    bill.BillCode = m_storedCode;
    if (!runWrite([&] { SalesBillStore(Session::db(), billKind()).saveEdit(bill, options(), userName()); }))
        return false;
    refreshListRow(m_storedCode);
    return true;
}

bool TfrmSalesBillInput::AuditBill()
{
    const SalesBillStore store(Session::db(), billKind());
    bool stored = false;
    // Existence is read inside runWrite, so a database failure stops the approval the same way a
    // failed write does.
    if (!runWrite([&] { stored = !m_storedCode.isEmpty() && store.exists(m_storedCode); }))
        return false;
    // A new bill must be saved before it can be approved. In other modes, approval goes ahead with
    // m_storedCode.
    if (!stored && FOpt == otAdd) {
        ShowWarnBox(BillMessages::NotSaved);
        return false;
    }
    if (!runWrite([&] { store.approve(m_storedCode, userName()); }))
        return false;
    // After approval, the window offers neither approval nor saving again for this bill.
    setButtonEnabled(btnSh, false);
    setButtonEnabled(btnSave, false);
    refreshListRow(m_storedCode);
    return true;
}

void TfrmSalesBillInput::PrintBill()
{
    try {
        // An unsaved bill's code is only a preview: it may belong to another client's bill by now.
        if (m_storedCode.isEmpty() || !SalesBillStore(Session::db(), billKind()).exists(m_storedCode)) {
            ShowWarnBox(BillWindowMessages::PrintNotFound);
            return;
        }
        // The print entry chosen depends on the bill kind; both are given the stored code only.
        if (isShipment())
            PrintEntry::printShipmentBill(m_storedCode, this);
        else
            PrintEntry::printReturnBill(m_storedCode, this);
    } catch (const SalesError &e) {
        ShowErrorBox(BillWindowMessages::PrintFailed + e.message());
    }
}

// --- pickers ----------------------------------------------------------------------------------------

void TfrmSalesBillInput::pickIntoGrid()
{
    // A view-only window, or a failed checkProducts, ends this before the picker opens.
    if (FOpt == otView || !checkProducts())
        return;
    TfrmSelectSp picker(this);
    picker.ShowSpInfo();
    if (!picker.GetSpInfo())
        return;
    // A negative row means the product was not placed, and then nothing is recomputed or focused.
    const int row = FillSpToGrid(*picker.GetSpInfo(), QStringLiteral("SX"));
    if (row < 0)
        return;
    Recompute();
    focusGridCell(row, ColQty);
}

void TfrmSalesBillInput::barcodeEntered()
{
    // Blank scans are ignored, and so is any scan while the field is read-only.
    if (edtSn->text().trimmed().isEmpty() || edtSn->isReadOnly())
        return;
    const int row = FillSpToGrid_SN(edtSn->text(), QStringLiteral("SX"));
    // Recompute runs even when the scan placed nothing.
    Recompute();
    // The keys stay here for the next scan; the grid waits on the scanned line's quantity (Shift+Tab).
    if (row >= 0)
        strGrid->markCell(row, ColQty);
    edtSn->setFocus();
    edtSn->selectAll();
}

void TfrmSalesBillInput::cellSelected(int row, int column)
{
    TfrmBaseBillInput::cellSelected(row, column);
    // The price query button appears only on editable shipment bills, and only over the price
    // column.
    if (!isShipment() || FOpt == otView || column != ColPrice)
        return;
    const QRect cell = strGrid->cellRect(row, column);
    const QSize size = btnQueryPrice->size();
    // The button is pinned to the cell's bottom-right corner. With the cell's right edge at 300
    // and a 20-pixel wide button, x is 281, so the button covers 281 to 300.
    btnQueryPrice->move(cell.right() - size.width() + 1, cell.bottom() - size.height() + 1);
    btnQueryPrice->show();
    btnQueryPrice->raise();
}

void TfrmSalesBillInput::gridEnter(int row, int column)
{
    if (row < 0)
        return;
    // Enter runs code, quantity, price, discounted price, skipping the discount column. On the
    // code column it opens the picker first. On the last row's discounted price it clicks Save, if
    // Save is visible and enabled.
    switch (column) {
    case ColSpCode:
        if (FOpt != otView)
            pickIntoGrid();
        focusGridCell(row, ColQty);
        break;
    case ColQty:
        focusGridCell(row, ColPrice);
        break;
    case ColPrice:
        focusGridCell(row, ColJKPrice);
        break;
    case ColJKPrice:
        if (row + 1 < strGrid->rowCount())
            focusGridCell(row + 1, ColSpCode);
        else if (btnSave->isVisible() && btnSave->isEnabled())
            btnSave->click();
        break;
    default:
        break;
    }
}

void TfrmSalesBillInput::queryPrice()
{
    // A price can only be queried once a customer is chosen and the current row has a product
    // code.
    const QString customer = edtCustomName->text().trimmed();
    if (customer.isEmpty()) {
        ShowInfoBox(QStringLiteral("请选择客户。"));
        return;
    }
    const int row = strGrid->currentRow();
    const QString product = strGrid->text(row, ColSpCode).trimmed();
    if (product.isEmpty()) {
        ShowInfoBox(QStringLiteral("请选择该行的商品信息。"));
        return;
    }
    SalesBill partner;
    // This throwaway bill only turns the customer text into a UnitCode through setPartner.
    partner.setPartner(customer);
    const auto choice = TfrmQueryPrice::choosePrice(partner.UnitCode, product, this);
    if (!choice)
        return;
    // The chosen price, discount and discounted price overwrite the row; the amounts then follow
    // through Recompute.
    strGrid->setText(row, ColPrice, choice->price);
    strGrid->setText(row, ColJK, choice->discount);
    strGrid->setText(row, ColJKPrice, choice->discountedPrice);
    Recompute();
}

void TfrmSalesBillInput::customerButtonClick()
{
    // An empty choice means nothing was chosen, and nothing changes.
    const std::optional<QString> chosen = choosePartner();
    if (!chosen)
        return;
    edtCustomName->setText(*chosen);
    SalesBill partner;
    partner.setPartner(edtCustomName->text());
    try {
        // The contact fields are overwritten only when a partner is found for the code. A lookup
        // error is shown, and the customer name that was set is kept.
        if (const auto c = BillWindowSupport::partnerByCode(Session::db(), partner.UnitCode)) {
            edtCusAddr->setText(c->CusAddr);
            edtCusMan->setText(c->CusMan);
            edtCusPhone->setText(c->CusPhone);
        }
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

void TfrmSalesBillInput::carrierButtonClick()
{
    if (FOpt == otView)
        return;
    TfrmSelectCustom picker(this);
    picker.exec();
    // The text after ')' in the picked code becomes the carrier name. The lookup that follows
    // searches for the carrier by that name.
    edtWLUnit->setText(TextAfter(picker.GetCusCode(), QStringLiteral(")")).trimmed());
    try {
        if (const auto c = BillWindowSupport::partnerByName(Session::db(), edtWLUnit->text())) {
            edtUnitMan->setText(c->CusMan);
            edtWLPhone->setText(c->CusPhone);
        }
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

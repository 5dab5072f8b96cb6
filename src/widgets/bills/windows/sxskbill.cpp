/*
 * Receipt bill window: the shared bill frame is laid out for receipts, with the customer and
 * remark on one row, a read-only total and an eight-column grid of picked bills. A line enters the
 * grid through pickIntoGrid, which asks TfrmSelectBill for a bill of the header's customer and
 * reads its amounts from ReceiptStore. Each grid edit runs Recompute, which rebuilds the total
 * from gridLines(). Saving needs CheckInput first, because it leaves the validated header in
 * m_checked for SaveNewBill and SaveEditBill. Approval, printing and edits all work on
 * m_storedCode, which is set once the bill exists in the store.
 */
#include "sxskbill.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/numberformat.h"
#include "app/session.h"
#include "billgrid.h"
#include "bills/billcalc.h"
#include "bills/billevents.h"
#include "bills/billmessages.h"
#include "bills/receiptstore.h"
#include "reports/printentry.h"
#include "selectbill.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Shown when ReceiptStore::load gives back no bill for the code.
const QString LoadFailed = QStringLiteral("获取该收款单据失败。");

}

// Builds on the shared frame's panels: this class adds the customer field, moves the remark and
// adds the total.
TfrmSXSKBill::TfrmSXSKBill(QWidget *parent, SqlListModel *list)
    : TfrmBaseBillInput(BillKind::Receipt, parent, list)
{
    setObjectName(QStringLiteral("frmSXSKBill"));
    lblDate->setText(QStringLiteral("业务日期 "));

    edtCustomName = makeEdit(QStringLiteral("edtCustomName"), 260);
    edtCustomName->setReadOnly(true);
    btnCustomName = makePickButton(QStringLiteral("btnCustomName"));
    addField(rowPartner, QStringLiteral("收款客户"), withButton(edtCustomName, btnCustomName), 1)->setBuddy(edtCustomName);
    // The remark moves up beside the customer; its own row goes.
    lblRemark->setText(QStringLiteral("收款备注"));
    rowRemark->removeWidget(lblRemark);
    rowRemark->removeWidget(edtRemark);
    lblRemark->setParent(pnlPartner);
    edtRemark->setParent(pnlPartner);
    rowPartner->addWidget(lblRemark);
    rowPartner->addWidget(edtRemark, 1);
    // Options, contact, logistics and the now-empty remark panel have no use on a receipt.
    for (QWidget *w : {pnlOptions, pnlContact, pnlLogistics, pnlRemark})
        w->hide();

    rowTotals->addStretch(1);
    edtMoney = makeEdit(QStringLiteral("edtMoney"), 140);
    edtMoney->setReadOnly(true);
    addField(rowTotals, QStringLiteral("本次收款"), edtMoney);

    InitGrid();

    connect(btnCustomName, &QToolButton::clicked, this, &TfrmSXSKBill::customerButtonClick);
    // Enter in the remark jumps into the first row's bill-code cell, where picking starts.
    connect(edtRemark, &QLineEdit::returnPressed, this, [this] { focusGridCell(0, ColBusBillCode); });
}

void TfrmSXSKBill::AddRecord()
{
    setWindowTitle(QStringLiteral("新建收款单"));
    TfrmBaseBillInput::AddRecord();
}

void TfrmSXSKBill::EditRecord(const QString &ABillCode)
{
    setWindowTitle(QStringLiteral("编辑收款单"));
    TfrmBaseBillInput::EditRecord(ABillCode);
}

void TfrmSXSKBill::ViewRecord(const QString &ABillCode)
{
    setWindowTitle(QStringLiteral("浏览收款单"));
    TfrmBaseBillInput::ViewRecord(ABillCode);
}

void TfrmSXSKBill::InitGrid()
{
    strGrid->setColumns({
        {QStringLiteral("序号"), 40, false, false},
        {QStringLiteral("业务单号"), 129, false, false},
        {QStringLiteral("单据类型"), 81, false, false},
        {QStringLiteral("应收金额"), 95, false, true},
        {QStringLiteral("已收金额"), 102, false, true},
        {QStringLiteral("未收金额"), 91, false, true},
        {QStringLiteral("收款金额"), 76, true, true},
        {QStringLiteral("备注"), 188, true, false},
    });
    strGrid->resetRows(BillGrid::DefaultRows);
}

// --- header and grid ------------------------------------------------------------------------------

QList<ReceiptLineText> TfrmSXSKBill::gridLines() const
{
    // One entry per grid row, blank rows included, carrying the cell text unparsed; the checker
    // and the calculator decide what a blank or bad cell means.
    QList<ReceiptLineText> out;
    out.reserve(strGrid->rowCount());
    for (int r = 0; r < strGrid->rowCount(); ++r) {
        ReceiptLineText l;
        l.SH = strGrid->lineNumber(r);
        l.BusBillCode = strGrid->text(r, ColBusBillCode);
        l.BillType = strGrid->text(r, ColBillType);
        l.Receivable = strGrid->text(r, ColReceivable);
        l.Received = strGrid->text(r, ColReceived);
        l.Outstanding = strGrid->text(r, ColOutstanding);
        l.ThisGet = strGrid->text(r, ColThisGet);
        l.GetNote = strGrid->text(r, ColNote);
        out << l;
    }
    return out;
}

ReceiptBill TfrmSXSKBill::headerBill() const
{
    ReceiptBill b;
    // Once the bill is stored, its stored code wins over whatever the code field shows; before
    // that, the previewed code is used.
    b.BillCode = m_storedCode.isEmpty() ? edtCode->text().trimmed() : m_storedCode;
    b.dDate = dDate->date();
    b.SKMan = edtEmp->text().trimmed();
    // setPartner splits the customer text into the bill's partner fields; UnitCode from here is
    // what the picker filters on.
    b.setPartner(edtCustomName->text());
    b.SKNote = edtRemark->text().trimmed();
    return b;
}

bool TfrmSXSKBill::NewBill()
{
    try {
        // Any SalesError from the base reset or from the code preview makes the new bill fail as a
        // whole.
        TfrmBaseBillInput::NewBill();
        dDate->setDate(QDate::currentDate());
        // A preview only: SaveNewBill takes the code the store really assigns and writes it back.
        edtCode->setText(ReceiptStore(Session::db()).previewCode().trimmed());
        edtCustomName->clear();
        edtMoney->setText(QStringLiteral("0"));
        edtRemark->clear();
        edtEmp->setText(Session::dm().GetDefaultEmp());
        strGrid->resetRows(BillGrid::DefaultRows);
        return true;
    } catch (const SalesError &) {
        return false;
    }
}

bool TfrmSXSKBill::loadBill(const QString &code)
{
    // A failure to read goes to the caller: the list says the window could not be opened, and why.
    const std::optional<ReceiptBill> bill = ReceiptStore(Session::db()).load(code);
    // ShowErrorBox runs here and false is returned, so the caller does not fill the window.
    if (!bill) {
        ShowErrorBox(LoadFailed);
        return false;
    }
    const NumberPatterns p = patterns();
    dDate->setDate(bill->dDate);
    edtCode->setText(bill->BillCode);
    edtEmp->setText(bill->SKMan);
    edtCustomName->setText(bill->partnerText());
    edtMoney->setText(NumberFormat::formatKeep(bill->GetedMoney, p.money));
    edtRemark->setText(bill->SKNote);

    // A line whose bill is gone stays visible without its amounts: the check then names it incomplete.
    const int rows = std::max<int>(BillGrid::DefaultRows, int(bill->lines.size()));
    // At least the default row count, more when the bill has more lines, so every line gets a row.
    strGrid->resetRows(rows);
    for (int r = 0; r < bill->lines.size(); ++r) {
        const ReceiptLineText l = ReceiptLineText::fromLine(bill->lines.at(r), p);
        const QString cells[] = {QString::number(l.SH), l.BusBillCode, l.BillType, l.Receivable,
                                 l.Received,            l.Outstanding, l.ThisGet,  l.GetNote};
        for (int c = 0; c <= ColNote; ++c)
            strGrid->setText(r, c, cells[c]);
    }
    // Numbering continues from the last line's own number, not the line count: lines numbered 1,
    // 2, 5 leave the blank rows starting at 6; a bill with no lines starts at 1.
    int next = bill->lines.isEmpty() ? 1 : bill->lines.last().SH + 1;
    for (int r = int(bill->lines.size()); r < rows; ++r)
        strGrid->setText(r, ColSH, QString::number(next++));
    return true;
}

void TfrmSXSKBill::Recompute()
{
    // The total field gets the formatted GetedMoney of the recomputed receipt; no other field is
    // changed.
    edtMoney->setText(BillCalc::recomputeReceipt(gridLines(), patterns()).GetedMoney);
}

// --- checking and storing -----------------------------------------------------------------------

bool TfrmSXSKBill::CheckInput()
{
    // The header is built fresh from the fields, so the check sees the current code, date,
    // handler, customer and remark.
    ReceiptBill bill = headerBill();
    const BillProblem problem = BillEntry::checkReceipt(bill, gridLines());
    if (problem.ok()) {
        // Kept for the save that follows; both save paths write m_checked, not the fields.
        m_checked = bill;
        return true;
    }
    using F = BillProblem::Field;
    switch (problem.field) {
    case F::Code: return refuse(problem.message, edtCode);
    case F::Date: return refuse(problem.message, dDate);
    case F::Handler: return refuse(problem.message, edtEmp);
    case F::Customer: return refuse(problem.message, edtCustomName);
    default: break;
    }
    ShowWarnBox(problem.message);
    // A line problem: a typed amount that does not parse as money puts the cursor in that amount
    // cell for editing; otherwise only the row's bill-code cell is selected. A problem with row
    // below 0 moves nothing.
    if (problem.row >= 0) {
        const QString amount = strGrid->text(problem.row, ColThisGet);
        if (!amount.trimmed().isEmpty() && !Money::parse(amount))
            focusGridCell(problem.row, ColThisGet);
        else
            strGrid->setCurrentIndex(strGrid->model()->index(problem.row, ColBusBillCode));
    }
    return false;
}

bool TfrmSXSKBill::SaveNewBill()
{
    QString code;
    // runWrite reports failure by returning false; the code is taken from the store only when the
    // write went through.
    if (!runWrite([&] { code = ReceiptStore(Session::db()).saveNew(m_checked, userName()); }))
        return false;
    edtCode->setText(code);
    // From here the window treats the bill as stored: later saves go through SaveEditBill and
    // approval and printing use this code.
    m_storedCode = code;
    refreshListRow(code);
    return true;
}

bool TfrmSXSKBill::SaveEditBill()
{
    ReceiptBill bill = m_checked;
    // The edit is always written under the stored code, even if the code field was changed.
    bill.BillCode = m_storedCode;
    if (!runWrite([&] { ReceiptStore(Session::db()).saveEdit(bill, userName()); }))
        return false;
    refreshListRow(m_storedCode);
    return true;
}

bool TfrmSXSKBill::AuditBill()
{
    const ReceiptStore store(Session::db());
    bool stored = false;
    // The existence check runs through runWrite, so a read failure ends approval the same way a
    // write failure would.
    if (!runWrite([&] { stored = !m_storedCode.isEmpty() && store.exists(m_storedCode); }))
        return false;
    // Only a new bill is refused when not yet stored; in edit mode approval goes on to the store.
    if (!stored && FOpt == otAdd) {
        ShowWarnBox(BillMessages::ReceiptNotSaved);
        return false;
    }
    try {
        store.approve(m_storedCode, userName());
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    // An approved receipt can no longer be approved again or saved from this window.
    setButtonEnabled(btnSh, false);
    setButtonEnabled(btnSave, false);
    refreshListRow(m_storedCode);
    // Announces the approval with the receipt's code; the approved lines change other bills'
    // received money.
    BillEvents::receiptApplied(m_storedCode);
    return true;
}

void TfrmSXSKBill::PrintBill()
{
    try {
        // Printing reads the stored bill, so an unsaved or deleted receipt is refused before the
        // report is asked for.
        if (m_storedCode.isEmpty() || !ReceiptStore(Session::db()).exists(m_storedCode)) {
            ShowWarnBox(BillWindowMessages::PrintNotFound);
            return;
        }
        PrintEntry::printReceiptBill(m_storedCode, this);
    } catch (const SalesError &e) {
        ShowErrorBox(BillWindowMessages::PrintFailed + e.message());
    }
}

// --- pickers ----------------------------------------------------------------------------------------

void TfrmSXSKBill::customerButtonClick()
{
    // No value means the partner picker was left without a choice: nothing changes.
    const std::optional<QString> picked = choosePartner();
    if (!picked)
        return;
    const QString chosen = picked->trimmed();
    // With no bill picked yet, the choice is written as is, an empty one included.
    if (hasPickedBills()) {
        // A receipt pays one customer's bills: the picked lines go with the customer they belong to.
        ReceiptBill now, next;
        now.setPartner(edtCustomName->text());
        next.setPartner(chosen);
        // With bills picked, an empty choice is ignored, so customer and lines stay together.
        if (chosen.isEmpty())
            return;
        // Customers are compared by UnitCode after parsing; a choice that parses to the same unit
        // keeps the lines and only updates the text.
        if (next.UnitCode != now.UnitCode) {
            if (!AskYesNo(ReceiptWindowMessages::CustomerChangeClearsLines))
                return;
            for (int r = 0; r < strGrid->rowCount(); ++r)
                strGrid->clearRow(r);
            Recompute();
        }
    }
    // Reached after Yes, when the unit is the same, or when no bills were picked.
    edtCustomName->setText(chosen);
}

bool TfrmSXSKBill::hasPickedBills() const
{
    // A row counts as picked as soon as its bill-code cell has any non-blank text.
    for (int r = 0; r < strGrid->rowCount(); ++r)
        if (!strGrid->text(r, ColBusBillCode).trimmed().isEmpty())
            return true;
    return false;
}

void TfrmSXSKBill::pickIntoGrid()
{
    // checkProducts can stop the pick before the picker opens.
    if (FOpt == otView || !checkProducts())
        return;
    const QString partner = edtCustomName->text().trimmed();
    if (partner.isEmpty()) {
        ShowWarnBox(QStringLiteral("请选择往来单位。"));
        return;
    }
    // The picker only lists bills of the header's customer, by UnitCode; an empty result means
    // nothing was taken.
    const QString code = TfrmSelectBill::pick(headerBill().UnitCode, this).trimmed();
    // A bill can appear only once on a receipt; the search is by bill code over all rows.
    if (strGrid->findRow(ColBusBillCode, code) >= 0) {
        ShowWarnBox(QStringLiteral("本单据【单据编号：%1】已经存在于列表中，请重新选择。").arg(code));
        return;
    }
    // Codes whose kind BillTypes does not recognise are dropped without a message.
    if (code.isEmpty() || !BillTypes::kindOfCode(code))
        return;
    std::optional<ReceiptLine> line;
    try {
        line = ReceiptStore(Session::db()).lineForBill(code);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    if (!line)
        return;
    // The row under the cursor is reused, so picking there replaces its bill and amounts while its
    // note stays; otherwise the first row without a bill code, otherwise a new row at the end.
    int row = strGrid->currentRow();
    if (row < 0)
        row = strGrid->firstBlankRow(ColBusBillCode);
    if (row < 0)
        row = strGrid->appendRow();
    const QString outstanding = line->Outstanding().toPlainString();
    strGrid->setText(row, ColBusBillCode, line->BusBillCode);
    strGrid->setText(row, ColBillType, line->BillType);
    strGrid->setText(row, ColReceivable, line->Receivable.toPlainString());
    strGrid->setText(row, ColReceived, line->Received.toPlainString());
    strGrid->setText(row, ColOutstanding, outstanding);
    // The outstanding amount is proposed as this receipt's amount, so a plain pick settles the
    // bill in full.
    strGrid->setText(row, ColThisGet, outstanding);
    Recompute();
    focusGridCell(row, ColThisGet);
}

/*
 * Moves a bill header's partner between the single "code)name" text of the header box and the
 * separate UnitCode and TheUnit fields. It also sums a bill's lines into its totals and turns
 * stored lines into the grid's display texts under the number patterns. SalesBill and ReceiptBill
 * share the same splitting helper, so both headers read and write the same text form.
 */
#include "app/helpers.h"
#include "app/numberformat.h"
#include "receiptbill.h"
#include "salesbill.h"

namespace {

const QString PartnerSeparator = QStringLiteral(")");

// Blank text clears both fields. Text without ")" is taken whole as the code with an empty name.
// Otherwise the code and name come from TextBefore and TextAfter around the separator, each
// trimmed.
void splitPartner(const QString &text, QString &code, QString &name)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        code.clear();
        name.clear();
        return;
    }
    if (!t.contains(PartnerSeparator)) {
        // A bare code, as a caller may hand it over.
        code = t;
        name.clear();
        return;
    }
    code = TextBefore(t, PartnerSeparator).trimmed();
    name = TextAfter(t, PartnerSeparator).trimmed();
}

}

QString SalesBill::partnerText() const
{
    // Empty only when both parts are empty. A code with no name still gives "C001)", which
    // setPartner splits back into code "C001" and an empty name.
    return UnitCode.isEmpty() && TheUnit.isEmpty() ? QString() : UnitCode + PartnerSeparator + TheUnit;
}

void SalesBill::setPartner(const QString &text)
{
    splitPartner(text, UnitCode, TheUnit);
}

SalesTotals SalesBill::sumLines(const QList<SalesBillLine> &lines)
{
    SalesTotals t;
    // An empty list gives zero totals. Quantities and money are added as stored, with no rounding
    // here.
    for (const SalesBillLine &l : lines) {
        t.BillQty += l.SpQty;
        t.BillMoney += l.SpMoney;
    }
    return t;
}

SalesLineText SalesLineText::fromLine(const SalesBillLine &l, const NumberPatterns &p)
{
    SalesLineText t;
    t.SH = l.SH;
    t.SpCode = l.SpCode;
    t.SpName = l.SpName;
    t.SpKg = l.SpKg;
    t.SpDW = l.SpDW;
    t.SpQty = NumberFormat::formatKeep(l.SpQty, p.count);
    t.SpPrice = NumberFormat::formatKeep(l.SpPrice, p.price);
    t.JK = NumberFormat::formatDiscount(l.JK);
    t.JKPrice = NumberFormat::formatKeep(l.JKPrice, p.price);
    t.SpMoney = NumberFormat::formatKeep(l.SpMoney, p.money);
    t.SpNote = l.SpNote;
    return t;
}

QString ReceiptBill::partnerText() const
{
    return UnitCode.isEmpty() && TheUnit.isEmpty() ? QString() : UnitCode + PartnerSeparator + TheUnit;
}

void ReceiptBill::setPartner(const QString &text)
{
    splitPartner(text, UnitCode, TheUnit);
}

Money ReceiptBill::sumLines(const QList<ReceiptLine> &lines)
{
    Money total;
    for (const ReceiptLine &l : lines)
        total += l.ThisGet;
    return total;
}

ReceiptLineText ReceiptLineText::fromLine(const ReceiptLine &l, const NumberPatterns &p)
{
    ReceiptLineText t;
    t.SH = l.SH;
    t.BusBillCode = l.BusBillCode;
    t.BillType = l.BillType;
    // When the paid bill was not found, Receivable, Received and Outstanding stay empty texts, so
    // the grid shows blanks rather than zeros. ThisGet and the note are always filled.
    if (l.billFound) {
        t.Receivable = NumberFormat::formatKeep(l.Receivable, p.money);
        t.Received = NumberFormat::formatKeep(l.Received, p.money);
        t.Outstanding = NumberFormat::formatKeep(l.Outstanding(), p.money);
    }
    t.ThisGet = NumberFormat::formatKeep(l.ThisGet, p.money);
    t.GetNote = l.GetNote;
    return t;
}

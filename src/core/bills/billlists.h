#pragma once

#include "billtypes.h"
#include "data/listquery.h"
#include "data/searchclause.h"

#include <QList>
#include <QString>

class Dialect;

/**
 * The queries of the bill list windows and of the bill windows' pickers, as
 * ListQuery values for SqlListModel: columns in the windows' order with their
 * titles, kinds and visibility, and conditions with bound values only.
 */
namespace BillLists {

/** The shipment list's two invoice radio buttons. */
enum class InvoiceFilter {
    All,
    Invoiced,    ///< "查看已开票单据"
    NotInvoiced, ///< "查看未开票单据"
};

/**
 * The header grid of a list (`TfrmSXCH`, `TfrmSXTH`, `TfrmSXSK`), already
 * limited to its kind (BillType 1 or 2 for the sales lists). Key: BillCode.
 * Sales lists carry the computed column `NoGet` (YsMoney − GetedMoney).
 */
ListQuery headers(BillKind kind);

/** The searchable fields of a list's combo box, in order (`FillComboBoxField`). */
QList<TFieldObj> searchFields(BillKind kind);

/** IsFp true or false; nothing for InvoiceFilter::All. */
ListCondition invoiceCondition(const Dialect &dialect, InvoiceFilter filter);

/** Shipment and return bills that never went to a printer (IsPrint false or not set). */
ListCondition unprintedCondition();

/**
 * The header query of a list for a search (`SearchRecord`): the kind, the
 * date range (first and last day included), the field filter, the approval
 * filter, for the shipment list the invoice filter, and for the shipment
 * and return lists the unprinted bills only when asked. A search the rules
 * refuse (a begin or end that is no date, an unknown field, a number field
 * given text) throws SalesError with the message for the user.
 */
ListQuery search(BillKind kind, const Dialect &dialect, const TSearchObj &search,
                 InvoiceFilter invoice = InvoiceFilter::All, bool unprintedOnly = false);

/**
 * The line grid of the shipment or return list for the bill `billCode`
 * (`AfterScroll`); an empty code gives an empty grid. Key: SH and ID, so the
 * lines come in ascending SH.
 */
ListQuery lines(BillKind kind, const QString &billCode);

/**
 * The receipt's bill picker (`TfrmSelectBill`): the customer's approved
 * shipment and return bills whose amount differs from what was received,
 * return amounts negated. Key: BillCode.
 */
ListQuery openBills(const QString &unitCode);

}

/*
 * Builds the list queries behind the bill windows: the header lists of shipments, returns and
 * receipts and their search, the line list of one shipment or return, and the open bills a receipt
 * can pay. Column sets are plain data, where each ListColumn names a field or an SQL expression, a
 * title, a display kind and a visibility flag, and titles switch between shipment and return
 * wording. Shipments and returns share table SXCH and are told apart by a BillType condition,
 * while receipts read SXSK. Asking for receipt lines throws SalesError. search() starts from
 * headers() and adds conditions to it; bill and customer codes reach the SQL as bound parameters.
 */
#include "billlists.h"

#include "app/error.h"
#include "data/dialect.h"

namespace BillLists {

namespace {

ListColumn text(const QString &field, const QString &title, bool visible = true)
{
    // Visibility defaults to true; the hidden columns below pass false.
    return {.field = field, .title = title, .kind = ColumnKind::Text, .visible = visible};
}

ListColumn of(const QString &field, const QString &title, ColumnKind kind, bool visible = true)
{
    return {.field = field, .title = title, .kind = kind, .visible = visible};
}

ListColumn truth(const QString &field, const QString &title, const QString &yes, const QString &no, bool visible = true)
{
    // A truth column shows one of two texts in place of the stored flag.
    return {.field = field, .title = title, .kind = ColumnKind::Bool, .visible = visible, .trueText = yes, .falseText = no};
}

ListColumn approval()
{
    return truth(QStringLiteral("IsSH"), QStringLiteral("审核状态"), QStringLiteral("已审核"), QStringLiteral("未审核"));
}

QList<ListColumn> salesHeaderColumns(bool shipment)
{
    // ret only picks the carrier phone title; every other switch reads shipment directly.
    const bool ret = !shipment;
    // For returns the customer address, phone, contact person and settlement state are built
    // hidden, and YhMoney and IsPrint are hidden for both kinds. NoGet is computed in SQL rather
    // than read, so 100 receivable with 30 received shows 70.
    return {
        text(QStringLiteral("BillCode"), shipment ? QStringLiteral("单据编码") : QStringLiteral("单据编号")),
        of(QStringLiteral("dDate"), shipment ? QStringLiteral("送货日期") : QStringLiteral("退货日期"), ColumnKind::Date),
        text(QStringLiteral("SXMan"), QStringLiteral("经手人")),
        text(QStringLiteral("UnitCode"), QStringLiteral("客户编码")),
        text(QStringLiteral("TheUnit"), QStringLiteral("客户名称")),
        text(QStringLiteral("UnitAddr"), shipment ? QStringLiteral("客户联系地址") : QStringLiteral("客户地址"), shipment),
        text(QStringLiteral("UnitPhone"), shipment ? QStringLiteral("客户联系电话") : QStringLiteral("联系电话"), shipment),
        text(QStringLiteral("UnitMan"), shipment ? QStringLiteral("客户收货人") : QStringLiteral("联系人"), shipment),
        text(QStringLiteral("DBillCode"), QStringLiteral("订单号")),
        of(QStringLiteral("BillMoney"), QStringLiteral("单据金额"), ColumnKind::Money),
        of(QStringLiteral("YhMoney"), QStringLiteral("优惠金额"), ColumnKind::Money, false),
        of(QStringLiteral("YsMoney"), shipment ? QStringLiteral("本单应收") : QStringLiteral("应退金额"), ColumnKind::Money),
        of(QStringLiteral("GetedMoney"), shipment ? QStringLiteral("已收金额") : QStringLiteral("已退金额"), ColumnKind::Money),
        text(QStringLiteral("SxNote"), shipment ? QStringLiteral("摘要说明") : QStringLiteral("备注")),
        truth(QStringLiteral("IsOver"), QStringLiteral("结算状态"), QStringLiteral("已结算"), QStringLiteral("未结算"), shipment),
        approval(),
        truth(QStringLiteral("IsPrint"), QStringLiteral("打印状态"), QStringLiteral("已打印"), QStringLiteral("未打印"), false),
        text(QStringLiteral("OperMan"), QStringLiteral("操作员")),
        of(QStringLiteral("InputDate"), QStringLiteral("录入时间"), ColumnKind::DateTime),
        of(QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), ColumnKind::DateTime),
        truth(QStringLiteral("IsFp"), QStringLiteral("开票状态"), QStringLiteral("已开票"), QStringLiteral("未开票")),
        text(QStringLiteral("FpCode"), QStringLiteral("发票号码")),
        text(QStringLiteral("SHMan"), QStringLiteral("审核人")),
        text(QStringLiteral("WlUnit"), QStringLiteral("承运单位")),
        text(QStringLiteral("WLMan"), QStringLiteral("承运人")),
        text(QStringLiteral("WLPhone"), ret ? QStringLiteral("承运单位电话") : QStringLiteral("承运联系电话")),
        text(QStringLiteral("WLBillCode"), QStringLiteral("承运单号")),
        of(QStringLiteral("WLMoney"), QStringLiteral("运费"), ColumnKind::Money),
        {.field = QStringLiteral("NoGet"),
         .title = shipment ? QStringLiteral("应收余额") : QStringLiteral("未退金额"),
         .kind = ColumnKind::Money,
         .expression = QStringLiteral("(YsMoney - GetedMoney)")},
        of(QStringLiteral("BillQty"), QStringLiteral("合计数量"), ColumnKind::Quantity),
        text(QStringLiteral("MoneyType"), QStringLiteral("结算方式")),
        text(QStringLiteral("ShType"), QStringLiteral("提货方式")),
    };
}

QList<ListColumn> receiptHeaderColumns()
{
    // The bank columns are built hidden and titled with their field names.
    return {
        text(QStringLiteral("BillCode"), QStringLiteral("单据编号")),
        of(QStringLiteral("dDate"), QStringLiteral("业务日期"), ColumnKind::Date),
        text(QStringLiteral("SKMan"), QStringLiteral("经手人")),
        text(QStringLiteral("UnitCode"), QStringLiteral("客户编码")),
        text(QStringLiteral("TheUnit"), QStringLiteral("客户名称")),
        text(QStringLiteral("SKNote"), QStringLiteral("备注说明")),
        of(QStringLiteral("GetedMoney"), QStringLiteral("收款金额"), ColumnKind::Money),
        text(QStringLiteral("OperMan"), QStringLiteral("操作员")),
        approval(),
        of(QStringLiteral("InputDate"), QStringLiteral("录入时间"), ColumnKind::DateTime),
        of(QStringLiteral("LastDate"), QStringLiteral("最后修改时间"), ColumnKind::DateTime),
        of(QStringLiteral("BankID"), QStringLiteral("BankID"), ColumnKind::Integer, false),
        text(QStringLiteral("BankName"), QStringLiteral("BankName"), false),
        text(QStringLiteral("BankCode"), QStringLiteral("BankCode"), false),
        text(QStringLiteral("SHMan"), QStringLiteral("审核人")),
    };
}

QList<ListColumn> lineColumns(bool shipment)
{
    QList<ListColumn> c{
        of(QStringLiteral("ID"), QStringLiteral("ID"), ColumnKind::Integer, false),
        text(QStringLiteral("BillCode"), QStringLiteral("单据编号"), false),
        text(QStringLiteral("SpCode"), QStringLiteral("货品编码")),
        text(QStringLiteral("SpName"), QStringLiteral("货品名称")),
        text(QStringLiteral("SpKg"), QStringLiteral("规格型号")),
        text(QStringLiteral("SpDW"), QStringLiteral("单位")),
        of(QStringLiteral("SpPrice"), QStringLiteral("单价"), ColumnKind::Price),
        of(QStringLiteral("SpQty"), QStringLiteral("数量"), ColumnKind::Quantity),
        of(QStringLiteral("SpMoney"), QStringLiteral("金额"), ColumnKind::Money),
    };
    const ListColumn sh = of(QStringLiteral("SH"), QStringLiteral("序号"), ColumnKind::Integer);
    const ListColumn note = text(QStringLiteral("SpNote"), QStringLiteral("备注"));
    // Shipments place the line number before the note and returns after it; the columns that
    // follow are the same for both kinds.
    if (shipment)
        c << sh << note;
    else
        c << note << sh;
    c << text(QStringLiteral("SpColor"), QStringLiteral("颜色"), false)
      << of(QStringLiteral("JK"), QStringLiteral("折扣"), ColumnKind::Discount)
      << of(QStringLiteral("JKPrice"), QStringLiteral("折后价"), ColumnKind::Price);
    return c;
}

void requireSalesKind(BillKind kind)
{
    // Only shipments and returns have a line list here, so a receipt is refused before any query
    // is built.
    if (kind == BillKind::Receipt)
        throw SalesError(QStringLiteral("收款单没有明细列表。"));
}

}

ListQuery headers(BillKind kind)
{
    // Receipts read SXSK with no type filter. Shipments and returns share SXCH, so the kind's
    // integer value becomes a BillType condition.
    if (kind == BillKind::Receipt)
        return ListQuery(QStringLiteral("SXSK"), receiptHeaderColumns(), {QStringLiteral("BillCode")});
    ListQuery q(QStringLiteral("SXCH"), salesHeaderColumns(kind == BillKind::Shipment), {QStringLiteral("BillCode")});
    // The kind is a constant of the program, not a value from the user.
    q.addCondition({QStringLiteral("BillType = %1").arg(int(kind)), {}});
    return q;
}

QList<TFieldObj> searchFields(BillKind kind)
{
    // The handler field differs by table, SKMan on receipts and SXMan on sales bills, and only
    // sales bills can be searched by order number.
    QList<TFieldObj> f{{QStringLiteral("BillCode"), QStringLiteral("单据编号")},
                       {kind == BillKind::Receipt ? QStringLiteral("SKMan") : QStringLiteral("SXMan"), QStringLiteral("经手人")},
                       {QStringLiteral("TheUnit"), QStringLiteral("客户名称")},
                       {QStringLiteral("UnitCode"), QStringLiteral("客户编码")}};
    if (kind != BillKind::Receipt)
        f.append({QStringLiteral("DBillCode"), QStringLiteral("订单号")});
    return f;
}

ListCondition invoiceCondition(const Dialect &dialect, InvoiceFilter filter)
{
    // Invoiced and NotInvoiced build an IsFp test through SearchClause for the given dialect; All
    // falls through to a default ListCondition.
    switch (filter) {
    case InvoiceFilter::Invoiced: return SearchClause::boolCondition(dialect, QStringLiteral("IsFp"), true);
    case InvoiceFilter::NotInvoiced: return SearchClause::boolCondition(dialect, QStringLiteral("IsFp"), false);
    case InvoiceFilter::All: break;
    }
    return {};
}

ListCondition unprintedCondition()
{
    // A NULL IsPrint counts as unprinted, so bills never marked either way are included.
    return {QStringLiteral("(IsPrint IS NULL OR IsPrint = FALSE)"), {}};
}

ListQuery search(BillKind kind, const Dialect &dialect, const TSearchObj &s, InvoiceFilter invoice, bool unprintedOnly)
{
    ListQuery q = headers(kind);
    // A search that SearchClause cannot turn into conditions throws SalesError with its message,
    // and no query is returned.
    const SearchConditions c = SearchClause::documentSearch(q, dialect, s);
    if (!c.ok())
        throw SalesError(c.error);
    q.addConditions(c.conditions);
    // The invoice filter applies only to shipments and the unprinted filter only to shipments and
    // returns; for the other kinds the arguments are ignored.
    if (kind == BillKind::Shipment)
        q.addCondition(invoiceCondition(dialect, invoice));
    if (unprintedOnly && kind != BillKind::Receipt)
        q.addCondition(unprintedCondition());
    return q;
}

ListQuery lines(BillKind kind, const QString &billCode)
{
    requireSalesKind(kind);
    // The code is trimmed and bound as :lineBill rather than spliced into the SQL.
    ListQuery q(QStringLiteral("SXCH_2"), lineColumns(kind == BillKind::Shipment), {QStringLiteral("SH"), QStringLiteral("ID")});
    q.addCondition({QStringLiteral("BillCode = :lineBill"), {{QStringLiteral("lineBill"), billCode.trimmed()}}});
    return q;
}

ListQuery openBills(const QString &unitCode)
{
    // Returns enter a receipt with their sign turned: money paid back.
    const auto signedAmount = [](const QString &expr) {
        // For example, a return with BillMoney 50 and GetedMoney 20 lists -50, -20 and -30, while
        // a shipment keeps its signs.
        return QStringLiteral("CASE WHEN BillType = 2 THEN 0 - (%1) ELSE (%1) END").arg(expr);
    };
    ListQuery q(QStringLiteral("SXCH"),
                {text(QStringLiteral("BillCode"), QStringLiteral("单据编号")),
                 of(QStringLiteral("dDate"), QStringLiteral("业务日期"), ColumnKind::Date),
                 text(QStringLiteral("UnitCode"), QStringLiteral("客户编码")),
                 text(QStringLiteral("TheUnit"), QStringLiteral("客户名称")),
                 text(QStringLiteral("SXMan"), QStringLiteral("经手人")),
                 text(QStringLiteral("DBillCode"), QStringLiteral("订单号")),
                 {.field = QStringLiteral("BillAmount"), .title = QStringLiteral("单据金额"), .kind = ColumnKind::Money,
                  .expression = signedAmount(QStringLiteral("BillMoney"))},
                 {.field = QStringLiteral("Settled"), .title = QStringLiteral("已结金额"), .kind = ColumnKind::Money,
                  .expression = signedAmount(QStringLiteral("GetedMoney"))},
                 {.field = QStringLiteral("Unsettled"), .title = QStringLiteral("未结金额"), .kind = ColumnKind::Money,
                  .expression = signedAmount(QStringLiteral("BillMoney - GetedMoney"))},
                 text(QStringLiteral("SxNote"), QStringLiteral("备注"))},
                {QStringLiteral("BillCode")});
    // The open test compares BillMoney, not YsMoney, and is an inequality, so an overpaid bill
    // still appears, with a negative unsettled amount.
    q.addCondition({QStringLiteral("IsSH = TRUE"), {}});
    q.addCondition({QStringLiteral("BillType IN (1, 2)"), {}});
    q.addCondition({QStringLiteral("BillMoney <> GetedMoney"), {}});
    // The customer code is compared through SearchClause under the parameter name openUnit.
    q.addCondition(SearchClause::textEquals(QStringLiteral("UnitCode"), QStringLiteral("openUnit"), unitCode));
    return q;
}

}

/*
 * Describes each sales report window (form, title, print kind, error prefix, footer sums, filters,
 * approval and period controls) and builds the ListQuery each one runs over SXCH bill headers and
 * SXCH_2 lines. query() checks the date range, looks up the Definition and picks one of five
 * builders; each builder adds the date range, the ticked filters and an approval condition through
 * shared helpers, so these rules stay alike across reports. The period pickers turn a combo index
 * into a date pair, and printData runs a built query again to hand its rows, plus the grid's
 * current row, to the print layer.
 */
#include "salesreports.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/money.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/searchclause.h"
#include "data/sqllistmodel.h"
#include "printdata.h"
#include "settings/companystore.h"

#include <QSqlQuery>

namespace SalesReports {

namespace {

// Titles the windows and the prints share.
const QString kBillCode = QStringLiteral("单据编号");
const QString kUnitCode = QStringLiteral("客户编码");
const QString kTheUnit = QStringLiteral("客户名称");
const QString kHandler = QStringLiteral("经手人");
const QString kTotalQty = QStringLiteral("销售总数量");
const QString kTotalMoney = QStringLiteral("销售总金额");
// The two refresh button captions, differently padded with spaces; each Definition takes one of
// them.
const QString kRefreshWide = QStringLiteral("     刷新     ");
const QString kRefreshNarrow = QStringLiteral("    刷新    ");

// Builders over ListColumn's designated initialisers; members not named keep the defaults of
// ListColumn.
ListColumn text(const QString &field, const QString &title, const QString &expression = {}, bool visible = true)
{
    return {.field = field, .title = title, .kind = ColumnKind::Text, .visible = visible, .expression = expression};
}

ListColumn of(const QString &field, const QString &title, ColumnKind kind, const QString &expression = {},
              bool visible = true)
{
    return {.field = field, .title = title, .kind = kind, .visible = visible, .expression = expression};
}

// A Bool column carrying its display texts in trueText and falseText.
ListColumn truth(const QString &field, const QString &title, const QString &yes, const QString &no,
                 const QString &expression = {}, bool visible = true)
{
    return {.field = field,
            .title = title,
            .kind = ColumnKind::Bool,
            .visible = visible,
            .expression = expression,
            .trueText = yes,
            .falseText = no};
}

// Every report shows approval under the same title and the same two texts.
ListColumn approvalColumn(const QString &field, const QString &expression)
{
    return truth(field, QStringLiteral("审核状态"), QStringLiteral("已审核"), QStringLiteral("未审核"), expression);
}

// Positional initialisation of Definition, so the values must follow its member order. Each footer
// string lists column titles from the matching builder: periodFooter the titles of periodColumns,
// summaryFooter kTotalQty and kTotalMoney, the detail footers titles of lineColumns.
QList<Definition> makeDefinitions()
{
    const QList<Filter> lineFilters{Filter::Customer, Filter::Handler, Filter::ProductCode, Filter::ProductName,
                                    Filter::ProductSpec};
    const QList<Filter> partyFilters{Filter::Customer, Filter::Handler};
    const QString periodFooter = QStringLiteral("单据总金额,优惠总金额,应收总金额,已收总金额,运费总金额");
    const QString summaryFooter = QStringLiteral("销售总数量,销售总金额");

    QList<Definition> d;
    d.append({ReportId::SXCHDetail, QStringLiteral("frmSXCHDetail"), QStringLiteral("mmSXCHDetail"),
              QStringLiteral("销售单明细报表"), btSXDetail, QStringLiteral("生成送货单明细报表出错："),
              QStringLiteral("当前没有送货单明细报表。"), QStringLiteral("数量,单价,金额"), lineFilters,
              ApprovalControl::RadioGroup, PeriodBox::None, true, false, kRefreshWide, 269});
    d.append({ReportId::SXTHDetail, QStringLiteral("frmSXTHDETAIL"), QStringLiteral("mmSXTHDetail"),
              QStringLiteral("退货明细报表"), btSTDetail, QStringLiteral("生成退货单明细报表出错："),
              QStringLiteral("当前没有退货单明细报表。"), QStringLiteral("数量,单价,金额"), lineFilters,
              ApprovalControl::RadioGroup, PeriodBox::None, true, false, kRefreshWide, 269});
    // The three period reports use ApprovalControl::CheckCombo, which makes defaults() start them
    // at Approval::All; every other report starts at Approval::Approved.
    d.append({ReportId::DaySale, QStringLiteral("frmDaySale"), QStringLiteral("mmDaySaleReport"),
              QStringLiteral("每日销售统计报表"), btDayReport, QStringLiteral("生成每日送货统计报表错误："), {},
              periodFooter, partyFilters, ApprovalControl::CheckCombo, PeriodBox::None, false, false, kRefreshNarrow,
              230});
    d.append({ReportId::MonthSale, QStringLiteral("frmMonthSale"), QStringLiteral("mmMonthSaleReport"),
              QStringLiteral("每月销售统计报表"), btMonthReport, QStringLiteral("生成每月送货统计报表错误,请重试："), {},
              periodFooter, partyFilters, ApprovalControl::CheckCombo, PeriodBox::Month, false, true, kRefreshNarrow,
              230});
    d.append({ReportId::YearSale, QStringLiteral("frmYearSale"), QStringLiteral("mmYearSaleReport"),
              QStringLiteral("年终销售统计报表"), btYearReport, QStringLiteral("生成年终送货统计报表错误："), {},
              periodFooter, partyFilters, ApprovalControl::CheckCombo, PeriodBox::Year, false, true, kRefreshNarrow,
              230});
    d.append({ReportId::KhSum, QStringLiteral("frmKhSum"), QStringLiteral("mmkhsum"), QStringLiteral("按客户统计报表"),
              btKhSum, QStringLiteral("按客户统计报表出错："), {}, summaryFooter, {Filter::Customer},
              ApprovalControl::RadioGroup, PeriodBox::None, false, false, kRefreshNarrow, 230});
    d.append({ReportId::EmpSum, QStringLiteral("frmEmpSum"), QStringLiteral("mmempsum"),
              QStringLiteral("按经手人统计报表"), btEmpSum, QStringLiteral("按经手人统计报表出错："), {}, summaryFooter,
              {Filter::Handler}, ApprovalControl::RadioGroup, PeriodBox::None, false, false, kRefreshNarrow, 230});
    d.append({ReportId::SpSum, QStringLiteral("frmSpSum"), QStringLiteral("mmspsum"), QStringLiteral("按货品统计报表"),
              btSpSum, QStringLiteral("按货品统计报表出错："), {}, summaryFooter,
              {Filter::ProductCode, Filter::ProductName, Filter::ProductSpec}, ApprovalControl::RadioGroup,
              PeriodBox::None, false, false, kRefreshNarrow, 269});
    // No filters and ApprovalControl::None: ledgerQuery fixes approval to approved bills inside
    // its own SQL.
    d.append({ReportId::YsSum, QStringLiteral("frmYsSum"), QStringLiteral("mmYSSum"),
              QStringLiteral("应收客户账款总帐"), btYsSum, QStringLiteral("统计应收客户账款总帐发生错误："), {},
              QStringLiteral("应收款总金额,已收款总金额,本期应收余额"), {}, ApprovalControl::None, PeriodBox::None,
              false, false, kRefreshNarrow, 200});
    // Filters by customer and handler only; statementQuery always asks for approved bills, hence
    // ApprovalControl::None.
    d.append({ReportId::YsGetCount, QStringLiteral("frmYsGetCount"), QStringLiteral("mmYs"),
              QStringLiteral("应收客户账款对账单"), btNotGet, QStringLiteral("统计应收账款对账单时发生错误："),
              QStringLiteral("当前没有客户账款对账单。"),
              QStringLiteral("单据金额,优惠金额,本单应收/退金额,已收/退金额,应收/退余额"), partyFilters,
              ApprovalControl::None, PeriodBox::None, true, true, kRefreshWide, 230});
    return d;
}

// --- columns ---------------------------------------------------------------

QList<ListColumn> lineColumns(bool shipment)
{
    // Each expression names its source, a. for the SXCH header and b. for the SXCH_2 line,
    // matching the aliases of lineQuery's join.
    QList<ListColumn> c{
        text(QStringLiteral("BillCode"), kBillCode, QStringLiteral("a.BillCode")),
        of(QStringLiteral("dDate"), shipment ? QStringLiteral("送货日期") : QStringLiteral("退货日期"), ColumnKind::Date,
           QStringLiteral("a.dDate")),
        text(QStringLiteral("UnitCode"), kUnitCode, QStringLiteral("a.UnitCode")),
        text(QStringLiteral("TheUnit"), kTheUnit, QStringLiteral("a.TheUnit")),
        text(QStringLiteral("SXMan"), kHandler, QStringLiteral("a.SXMan")),
        text(QStringLiteral("DBillCode"), QStringLiteral("订单号"), QStringLiteral("a.DBillCode")),
        approvalColumn(QStringLiteral("ISSH"), QStringLiteral("a.IsSH")),
        text(QStringLiteral("SpCode"), QStringLiteral("货品编码"), QStringLiteral("b.SpCode")),
        text(QStringLiteral("SpName"), QStringLiteral("货品名称"), QStringLiteral("b.SpName")),
        text(QStringLiteral("SpKg"), QStringLiteral("规格型号"), QStringLiteral("b.SpKg")),
        text(QStringLiteral("SpDw"), QStringLiteral("单位"), QStringLiteral("b.SpDW")),
        of(QStringLiteral("SpQty"), QStringLiteral("数量"), ColumnKind::Quantity, QStringLiteral("b.SpQty")),
        of(QStringLiteral("SpPrice"), QStringLiteral("单价"), ColumnKind::Price, QStringLiteral("b.SpPrice")),
        of(QStringLiteral("SpMoney"), QStringLiteral("金额"), ColumnKind::Money, QStringLiteral("b.SpMoney")),
        text(QStringLiteral("SpNote"), QStringLiteral("备注"), QStringLiteral("b.SpNote")),
        text(QStringLiteral("MoneyType"), QStringLiteral("结算方式"), QStringLiteral("a.MoneyType")),
        text(QStringLiteral("ShType"), QStringLiteral("提货方式"), QStringLiteral("a.ShType")),
        of(QStringLiteral("jk"), QStringLiteral("折扣"), ColumnKind::Discount, QStringLiteral("b.JK")),
        of(QStringLiteral("jkprice"), QStringLiteral("折后价"), ColumnKind::Price, QStringLiteral("b.JKPrice")),
    };
    // Only the return report carries BillType, as a hidden column.
    if (!shipment)
        c << of(QStringLiteral("BillType"), QString(), ColumnKind::Integer, QStringLiteral("a.BillType"), false);
    // The line itself: with the bill code it names the row.
    c << of(QStringLiteral("LineID"), QString(), ColumnKind::Integer, QStringLiteral("b.ID"), false);
    return c;
}

// The key column comes first, then five header sums; the SUM expressions rely on the GROUP BY that
// periodQuery sets on the key's expression.
QList<ListColumn> periodColumns(const ListColumn &key)
{
    return {
        key,
        of(QStringLiteral("BillMoney"), QStringLiteral("单据总金额"), ColumnKind::Money, QStringLiteral("SUM(a.BillMoney)")),
        of(QStringLiteral("YhMoney"), QStringLiteral("优惠总金额"), ColumnKind::Money, QStringLiteral("SUM(a.YhMoney)")),
        of(QStringLiteral("YsMoney"), QStringLiteral("应收总金额"), ColumnKind::Money, QStringLiteral("SUM(a.YsMoney)")),
        of(QStringLiteral("GetedMoney"), QStringLiteral("已收总金额"), ColumnKind::Money,
           QStringLiteral("SUM(a.GetedMoney)")),
        of(QStringLiteral("WLMoney"), QStringLiteral("运费总金额"), ColumnKind::Money, QStringLiteral("SUM(a.WLMoney)")),
    };
}

// Appended after the grouping columns of every summary; summaryQuery sorts by the SpMoney field
// defined here.
QList<ListColumn> summaryTotals()
{
    return {
        of(QStringLiteral("SpQty"), kTotalQty, ColumnKind::Quantity, QStringLiteral("SUM(b.SpQty)")),
        of(QStringLiteral("SpMoney"), kTotalMoney, ColumnKind::Money, QStringLiteral("SUM(b.SpMoney)")),
    };
}

// Only NoGet has an expression, the open amount YsMoney-GetedMoney of each bill. The hidden
// columns are still selected, so they reach printData's rows without showing in the grid.
QList<ListColumn> statementColumns()
{
    const auto hidden = [](const QString &field, ColumnKind kind = ColumnKind::Text) {
        return of(field, QString(), kind, {}, false);
    };
    return {
        text(QStringLiteral("BillCode"), kBillCode),
        of(QStringLiteral("dDate"), QStringLiteral("业务日期"), ColumnKind::Date),
        text(QStringLiteral("SXMan"), kHandler),
        text(QStringLiteral("UnitCode"), kUnitCode),
        text(QStringLiteral("TheUnit"), kTheUnit),
        text(QStringLiteral("UnitAddr"), QStringLiteral("客户地址"), {}, false),
        text(QStringLiteral("UnitPhone"), QStringLiteral("联系电话"), {}, false),
        text(QStringLiteral("UnitMan"), QStringLiteral("联系人"), {}, false),
        text(QStringLiteral("DBillCode"), QStringLiteral("订单号")),
        of(QStringLiteral("BillMoney"), QStringLiteral("单据金额"), ColumnKind::Money),
        of(QStringLiteral("YhMoney"), QStringLiteral("优惠金额"), ColumnKind::Money),
        of(QStringLiteral("YsMoney"), QStringLiteral("本单应收/退金额"), ColumnKind::Money),
        of(QStringLiteral("GetedMoney"), QStringLiteral("已收/退金额"), ColumnKind::Money),
        text(QStringLiteral("SxNote"), QStringLiteral("摘要说明")),
        truth(QStringLiteral("IsOver"), QStringLiteral("结算状态"), QStringLiteral("已结算"), QStringLiteral("未结算")),
        approvalColumn(QStringLiteral("IsSH"), {}),
        {.field = QStringLiteral("IsPrint"), .kind = ColumnKind::Bool, .visible = false},
        hidden(QStringLiteral("OperMan")),
        hidden(QStringLiteral("InputDate"), ColumnKind::DateTime),
        hidden(QStringLiteral("LastDate"), ColumnKind::DateTime),
        {.field = QStringLiteral("IsFp"), .kind = ColumnKind::Bool, .visible = false},
        hidden(QStringLiteral("FpCode")),
        hidden(QStringLiteral("SHMan")),
        hidden(QStringLiteral("WlUnit")),
        hidden(QStringLiteral("WLMan")),
        hidden(QStringLiteral("WLPhone")),
        hidden(QStringLiteral("WLBillCode")),
        of(QStringLiteral("WLMoney"), QStringLiteral("运费"), ColumnKind::Money),
        of(QStringLiteral("NoGet"), QStringLiteral("应收/退余额"), ColumnKind::Money,
           QStringLiteral("(YsMoney-GetedMoney)")),
        hidden(QStringLiteral("MoneyType")),
        hidden(QStringLiteral("ShType")),
        // Shipment (1) or return (2): a return's amounts are money to refund.
        hidden(QStringLiteral("BillType"), ColumnKind::Integer),
        hidden(QStringLiteral("BillQty"), ColumnKind::Quantity),
    };
}

// --- conditions ------------------------------------------------------------

void checkRange(const Conditions &c)
{
    // Both dates must be valid and from must not follow to; from equal to to, a single day,
    // passes.
    if (!c.from.isValid() || !c.to.isValid())
        throw SalesError(QStringLiteral("请选择有效的开始日期和结束日期。"));
    if (c.to < c.from)
        throw SalesError(QStringLiteral("结束日期不能早于开始日期。"));
}

/** The range on a day column: bills store the day only, so the end day counts whole. */
ListCondition dateCondition(const Dialect &dialect, const QString &column, const Conditions &c)
{
    // Both bounds go in as the placeholders :repFrom and :repTo with values from
    // dialect.dateValue, so the SQL text carries no dates.
    return {dialect.dateRange(column, QStringLiteral(":repFrom"), QStringLiteral(":repTo")),
            {{QStringLiteral("repFrom"), dialect.dateValue(c.from)}, {QStringLiteral("repTo"), dialect.dateValue(c.to)}}};
}

/** The box text of a ticked filter; nullopt when unticked or blank. */
std::optional<QString> filterText(const Definition &def, const Conditions &c, Filter f)
{
    // A filter the report does not offer is ignored even when the caller passes text for it.
    if (!def.filters.contains(f))
        return std::nullopt;
    const auto it = c.filters.constFind(f);
    if (it == c.filters.cend() || it->trimmed().isEmpty())
        return std::nullopt;
    // The text comes back untrimmed; callers decide whether to trim.
    return *it;
}

QList<ListCondition> filterConditions(const Definition &def, const Conditions &c, const QString &header,
                                      const QString &lines)
{
    QList<ListCondition> out;
    // An empty alias gives the bare column name, for queries over SXCH alone.
    const auto column = [](const QString &alias, const QString &name) {
        return alias.isEmpty() ? name : alias + u'.' + name;
    };
    if (const auto box = filterText(def, c, Filter::Customer)) {
        // Only the part before the first ")" is compared: "C001)x" matches UnitCode C001.
        const QString code = customerCode(*box);
        // A box without ")" names no customer: nothing matches, even a bill without one.
        if (code.isEmpty())
            out << ListCondition{QStringLiteral("1 = 0"), {}};
        else
            out << SearchClause::textEquals(column(header, QStringLiteral("UnitCode")), QStringLiteral("repUnit"), code);
    }
    if (const auto box = filterText(def, c, Filter::Handler)) {
        // The summaries compare the name as it was typed; the other reports trim it.
        const bool asTyped = def.id == ReportId::KhSum || def.id == ReportId::EmpSum || def.id == ReportId::SpSum;
        // The last argument is false for the three summaries and true for the others, keeping them
        // apart as the comment above states.
        out << SearchClause::textEquals(column(header, QStringLiteral("SXMan")), QStringLiteral("repMan"), *box, !asTyped);
    }
    // Product filters apply to the line alias. The period and statement reports pass an empty line
    // alias, but their definitions offer no product filter, so no product condition is built for
    // them.
    const struct {
        Filter filter;
        const char *column;
        const char *param;
    } productFilters[] = {{Filter::ProductCode, "SpCode", "repSpCode"},
                          {Filter::ProductName, "SpName", "repSpName"},
                          {Filter::ProductSpec, "SpKg", "repSpKg"}};
    for (const auto &p : productFilters) {
        if (const auto box = filterText(def, c, p.filter))
            out << SearchClause::textEquals(column(lines, QLatin1String(p.column)), QLatin1String(p.param), *box);
    }
    return out;
}

// Approval::All yields a default ListCondition with no SQL text, adding no restriction.
ListCondition approvalCondition(const Dialect &dialect, const QString &column, Approval approval)
{
    switch (approval) {
    case Approval::Approved: return {column + QStringLiteral(" = ") + dialect.boolLiteral(true), {}};
    case Approval::Unapproved: return {column + QStringLiteral(" = ") + dialect.boolLiteral(false), {}};
    case Approval::All: break;
    }
    return {};
}

// Shipment and return details read the same join, told apart by BillType 1 or 2; keying on bill
// code plus line ID makes each line a row of its own.
ListQuery lineQuery(const Definition &def, const Dialect &dialect, const Conditions &c)
{
    const bool shipment = def.id == ReportId::SXCHDetail;
    ListQuery q(QStringLiteral("SXCH a INNER JOIN SXCH_2 b ON a.BillCode = b.BillCode"), lineColumns(shipment),
                {QStringLiteral("BillCode"), QStringLiteral("LineID")});
    q.addCondition(dateCondition(dialect, QStringLiteral("a.dDate"), c));
    q.addConditions(filterConditions(def, c, QStringLiteral("a"), QStringLiteral("b")));
    q.addCondition(approvalCondition(dialect, QStringLiteral("a.IsSH"), c.approval));
    q.addCondition({shipment ? QStringLiteral("a.BillType = 1") : QStringLiteral("a.BillType = 2"), {}});
    q.setOrder(QStringLiteral("dDate"));
    return q;
}

// Day groups on the raw date column; month and year keys come from dialect expressions over
// a.dDate.
ListQuery periodQuery(const Definition &def, const Dialect &dialect, const Conditions &c)
{
    ListColumn key;
    switch (def.id) {
    case ReportId::DaySale:
        key = of(QStringLiteral("SaleDate"), QStringLiteral("日期"), ColumnKind::Date, QStringLiteral("a.dDate"));
        break;
    case ReportId::MonthSale:
        key = text(QStringLiteral("SaleMonth"), QStringLiteral("月份"), dialect.monthKey(QStringLiteral("a.dDate")));
        break;
    // The default branch serves YearSale; query() calls this builder only for the three period
    // ids.
    default:
        key = text(QStringLiteral("SaleYear"), QStringLiteral("年份"), dialect.yearKey(QStringLiteral("a.dDate")));
        break;
    }
    // The GROUP BY uses the key's SQL expression, while the key list passed to ListQuery uses its
    // field name.
    const QString groupBy = key.expression;
    ListQuery q(QStringLiteral("SXCH a"), periodColumns(key), {key.field});
    q.addCondition(dateCondition(dialect, QStringLiteral("a.dDate"), c));
    q.addConditions(filterConditions(def, c, QStringLiteral("a"), {}));
    q.addCondition(approvalCondition(dialect, QStringLiteral("a.IsSH"), c.approval));
    // Returns are left out: they never reduce a period's figures.
    q.addCondition({QStringLiteral("a.BillType = 1"), {}});
    q.setGroupBy(groupBy);
    return q;
}

// Groups approved-or-not lines by customer, handler or product and adds the quantity and money
// totals; only shipments (BillType 1) count.
ListQuery summaryQuery(const Definition &def, const Dialect &dialect, const Conditions &c)
{
    QList<ListColumn> columns;
    QStringList keys;
    QString groupBy;
    switch (def.id) {
    case ReportId::KhSum:
        columns = {text(QStringLiteral("UnitCode"), kUnitCode, QStringLiteral("a.UnitCode")),
                   text(QStringLiteral("TheUnit"), kTheUnit, QStringLiteral("a.TheUnit"))};
        keys = {QStringLiteral("UnitCode"), QStringLiteral("TheUnit")};
        groupBy = QStringLiteral("a.UnitCode, a.TheUnit");
        break;
    case ReportId::EmpSum:
        columns = {text(QStringLiteral("SXMan"), kHandler, QStringLiteral("a.SXMan"))};
        keys = {QStringLiteral("SXMan")};
        groupBy = QStringLiteral("a.SXMan");
        break;
    // The default branch serves SpSum, grouped on all four product columns so that one code with
    // two names gives two rows.
    default:
        columns = {text(QStringLiteral("SpCode"), QStringLiteral("货品编码"), QStringLiteral("b.SpCode")),
                   text(QStringLiteral("SpName"), QStringLiteral("货品名称"), QStringLiteral("b.SpName")),
                   text(QStringLiteral("SpKg"), QStringLiteral("规格型号"), QStringLiteral("b.SpKg")),
                   text(QStringLiteral("SpDW"), QStringLiteral("单位"), QStringLiteral("b.SpDW"))};
        keys = {QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpKg"), QStringLiteral("SpDW")};
        groupBy = QStringLiteral("b.SpCode, b.SpName, b.SpKg, b.SpDW");
        break;
    }
    columns << summaryTotals();
    ListQuery q(QStringLiteral("SXCH a INNER JOIN SXCH_2 b ON a.BillCode = b.BillCode"), columns, keys);
    q.addCondition(dateCondition(dialect, QStringLiteral("a.dDate"), c));
    q.addConditions(filterConditions(def, c, QStringLiteral("a"), QStringLiteral("b")));
    q.addCondition(approvalCondition(dialect, QStringLiteral("a.IsSH"), c.approval));
    q.addCondition({QStringLiteral("a.BillType = 1"), {}});
    q.setGroupBy(groupBy);
    // The best sellers first: the charts show the first rows.
    q.setOrder(QStringLiteral("SpMoney"), Qt::DescendingOrder);
    return q;
}

ListQuery ledgerQuery(const Dialect &dialect, const Conditions &c)
{
    // Open approved shipments less open approved returns, per customer code and name.
    const QString approved = dialect.boolLiteral(true);
    // Returns enter the UNION negated so the sums net them against shipments: a customer with 500
    // open on a shipment and 200 open on a return shows 300 due. Each half has its own date
    // placeholders.
    const QString from =
        QStringLiteral("(SELECT UnitCode, TheUnit, YsMoney AS BillMoney, GetedMoney, YsMoney - GetedMoney AS NoGetMoney "
                       "FROM SXCH WHERE IsSH = %1 AND BillType = 1 AND YsMoney <> GetedMoney AND %2 "
                       "UNION ALL "
                       "SELECT UnitCode, TheUnit, 0 - YsMoney, 0 - GetedMoney, 0 - (YsMoney - GetedMoney) "
                       "FROM SXCH WHERE IsSH = %1 AND BillType = 2 AND YsMoney <> GetedMoney AND %3) t")
            .arg(approved, dialect.dateRange(QStringLiteral("dDate"), QStringLiteral(":repFrom"), QStringLiteral(":repTo")),
                 dialect.dateRange(QStringLiteral("dDate"), QStringLiteral(":repFrom2"), QStringLiteral(":repTo2")));
    ListQuery q(from,
                {text(QStringLiteral("UnitCode"), kUnitCode), text(QStringLiteral("TheUnit"), kTheUnit),
                 of(QStringLiteral("BillMoney"), QStringLiteral("应收款总金额"), ColumnKind::Money,
                    QStringLiteral("SUM(BillMoney)")),
                 of(QStringLiteral("GetedMoney"), QStringLiteral("已收款总金额"), ColumnKind::Money,
                    QStringLiteral("SUM(GetedMoney)")),
                 of(QStringLiteral("NoGetMoney"), QStringLiteral("本期应收余额"), ColumnKind::Money,
                    QStringLiteral("SUM(NoGetMoney)"))},
                {QStringLiteral("UnitCode"), QStringLiteral("TheUnit")});
    // Each placeholder is used once: the drivers differ on repeated names.
    q.bindColumnValue(QStringLiteral("repFrom"), dialect.dateValue(c.from));
    q.bindColumnValue(QStringLiteral("repTo"), dialect.dateValue(c.to));
    q.bindColumnValue(QStringLiteral("repFrom2"), dialect.dateValue(c.from));
    q.bindColumnValue(QStringLiteral("repTo2"), dialect.dateValue(c.to));
    // No addCondition calls: every condition sits inside the derived table t, so the outer query
    // only groups and sums.
    q.setGroupBy(QStringLiteral("UnitCode, TheUnit"));
    return q;
}

// Unlike the other builders, approval is fixed to Approved whatever c.approval holds.
ListQuery statementQuery(const Definition &def, const Dialect &dialect, const Conditions &c)
{
    ListQuery q(QStringLiteral("SXCH"), statementColumns(), {QStringLiteral("BillCode")});
    q.addCondition(dateCondition(dialect, QStringLiteral("dDate"), c));
    q.addConditions(filterConditions(def, c, {}, {}));
    q.addCondition(approvalCondition(dialect, QStringLiteral("IsSH"), Approval::Approved));
    // Shipments and returns alike, each with its amounts as stored.
    q.addCondition({QStringLiteral("YsMoney <> GetedMoney"), {}});
    q.setOrder(QStringLiteral("dDate"));
    return q;
}

// The first day of d's month.
QDate monthStart(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

// daysInMonth gives the last day, so a leap-year February ends on the 29th.
QDate monthEnd(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

/** The print's field name of a query field (the period reports print under their Chinese titles). */
QString printField(ReportId id, const ListColumn &column)
{
    switch (id) {
    case ReportId::DaySale:
    case ReportId::MonthSale:
    case ReportId::YearSale:
        return column.title;
    default:
        return column.field;
    }
}

} // namespace

// Built once on first use; definition() and byFormName() hand out references into this list, which
// lives until the program ends.
const QList<Definition> &all()
{
    static const QList<Definition> d = makeDefinitions();
    return d;
}

// Linear search; an id missing from the list throws instead of returning a reference.
const Definition &definition(ReportId id)
{
    for (const Definition &d : all())
        if (d.id == id)
            return d;
    throw SalesError(QStringLiteral("未知的报表。"));
}

// The argument is trimmed and compared without case, so " frmdaysale" finds DaySale; nullptr when
// no form matches.
const Definition *byFormName(const QString &formName)
{
    for (const Definition &d : all())
        if (d.formName.compare(formName.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// The two line reports and the statement list single lines or bills and page by cursor; the
// grouped reports load whole.
SqlListModel::Paging paging(ReportId id)
{
    switch (id) {
    case ReportId::SXCHDetail:
    case ReportId::SXTHDetail:
    case ReportId::YsGetCount:
        return SqlListModel::Paging::Cursor;
    default:
        return SqlListModel::Paging::Whole;
    }
}

// The year report starts on the whole current year, the others on the current month; the approval
// default follows the definition's approval control.
Conditions defaults(ReportId id, const QDate &today)
{
    Conditions c;
    if (id == ReportId::YearSale) {
        c.from = QDate(today.year(), 1, 1);
        c.to = QDate(today.year(), 12, 31);
    } else {
        c.from = monthStart(today);
        c.to = monthEnd(today);
    }
    c.approval = definition(id).approval == ApprovalControl::CheckCombo ? Approval::All : Approval::Approved;
    return c;
}

// The text before the first ")", trimmed: " C001 )x" gives "C001". Without ")" the code is empty,
// which filterConditions turns into a condition matching nothing.
QString customerCode(const QString &boxText)
{
    const qsizetype at = boxText.indexOf(u')');
    if (at < 0)
        return {};
    return boxText.left(at).trimmed();
}

// checkRange runs first, so a bad range throws before any SQL is built. The throw after the switch
// is reached only by an id outside the enum.
ListQuery query(ReportId id, const Dialect &dialect, const Conditions &conditions)
{
    checkRange(conditions);
    const Definition &def = definition(id);
    switch (id) {
    case ReportId::SXCHDetail:
    case ReportId::SXTHDetail:
        return lineQuery(def, dialect, conditions);
    case ReportId::DaySale:
    case ReportId::MonthSale:
    case ReportId::YearSale:
        return periodQuery(def, dialect, conditions);
    case ReportId::KhSum:
    case ReportId::EmpSum:
    case ReportId::SpSum:
        return summaryQuery(def, dialect, conditions);
    case ReportId::YsSum:
        return ledgerQuery(dialect, conditions);
    case ReportId::YsGetCount:
        return statementQuery(def, dialect, conditions);
    }
    throw SalesError(QStringLiteral("未知的报表。"));
}

// The list position is the index monthPeriod takes: 0 this month through 7 the second half of the
// year.
QStringList monthPeriodItems()
{
    return {QStringLiteral("本月"), QStringLiteral("上月"), QStringLiteral("下月"), QStringLiteral("近2月"),
            QStringLiteral("近6月"), QStringLiteral("今年"), QStringLiteral("上半年"), QStringLiteral("下半年")};
}

// Index 0 this year, 1 last year, then index n for the last n years, n from 2 to 10, matching
// yearPeriod.
QStringList yearPeriodItems()
{
    QStringList items{QStringLiteral("今年"), QStringLiteral("去年")};
    for (int n = 2; n <= 10; ++n)
        items << QStringLiteral("近%1年").arg(n);
    return items;
}

// Only items 1 and 2 use end, stepping one month back or forward from the month of end (today when
// end is invalid), so feeding each result's end back in walks month by month. Item 3 covers last
// month and this one; item 4 starts five months before this month, so in month 3 it starts at
// month 10 of the year before. Other indexes throw.
std::pair<QDate, QDate> monthPeriod(int item, const QDate &today, const QDate &end)
{
    const int y = today.year();
    switch (item) {
    case 0: return {monthStart(today), monthEnd(today)};
    case 1: {
        const QDate m = monthStart(end.isValid() ? end : today).addMonths(-1);
        return {m, monthEnd(m)};
    }
    case 2: {
        const QDate m = monthStart(end.isValid() ? end : today).addMonths(1);
        return {m, monthEnd(m)};
    }
    case 3: return {monthStart(today).addMonths(-1), monthEnd(today)};
    case 4: return {monthStart(today).addMonths(-5), monthEnd(today)};
    case 5: return {QDate(y, 1, 1), QDate(y, 12, 31)};
    case 6: return {QDate(y, 1, 1), QDate(y, 6, 30)};
    case 7: return {QDate(y, 7, 1), QDate(y, 12, 31)};
    default: break;
    }
    throw SalesError(QStringLiteral("期间选项无效。"));
}

// Item n from 2 to 10 starts on January 1 of y-n+1: item 3 in year Y covers Y-2 through Y, three
// whole years. Other indexes throw.
std::pair<QDate, QDate> yearPeriod(int item, const QDate &today)
{
    const int y = today.year();
    if (item == 0)
        return {QDate(y, 1, 1), QDate(y, 12, 31)};
    if (item == 1)
        return {QDate(y - 1, 1, 1), QDate(y - 1, 12, 31)};
    if (item >= 2 && item <= 10)
        return {QDate(y - item + 1, 1, 1), QDate(y, 12, 31)};
    throw SalesError(QStringLiteral("期间选项无效。"));
}

// Runs the query's SQL afresh rather than reading a grid model. Row keys come from printField, so
// period rows are keyed by column title; a database error is rethrown with the report's
// errorPrefix in front.
ReportData printData(ReportId id, const Database &db, const ListQuery &query, const QVariantMap &current,
                     const AppContext &ctx)
{
    const Definition &def = definition(id);
    QStringList names;
    for (const ListColumn &c : query.columns())
        names << printField(id, c);

    QList<QVariantMap> rows;
    try {
        QSqlQuery q = db.run(query.selectSql(), query.params());
        while (q.next()) {
            QVariantMap row;
            // Values are read by position, so names, query.columns() and the SELECT list must keep
            // the same order.
            for (int c = 0; c < query.columnCount(); ++c)
                row.insert(names.at(c), SqlListModel::normalizedValue(query.column(c).kind, q.value(c)));
            rows << row;
        }
    } catch (const SalesError &e) {
        throw SalesError(def.errorPrefix + e.message());
    }

    ReportData d = PrintData::forRows(def.printKind, rows, current.isEmpty() ? 0 : -1, CompanyStore(db).load(), ctx);
    if (!current.isEmpty()) {
        // The row the grid stands on, as the grid read it.
        for (int c = 0; c < query.columnCount(); ++c) {
            const ListColumn &col = query.column(c);
            // Keys of current match column fields without case, so "billcode" fills BillCode; keys
            // matching no column are dropped, and values are normalised with the column's kind
            // like the query rows.
            for (auto it = current.cbegin(); it != current.cend(); ++it)
                if (it.key().compare(col.field, Qt::CaseInsensitive) == 0)
                    d.master.insert(names.at(c), SqlListModel::normalizedValue(col.kind, it.value()));
        }
    }
    return d;
}

}

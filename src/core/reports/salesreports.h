#pragma once

#include "data/listquery.h"
#include "data/sqllistmodel.h"
#include "printkind.h"
#include "reportdata.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <utility>

struct AppContext;
class Database;
class Dialect;

/**
 * The ten sales and receivables reports: what each window shows and the
 * query behind it. Everything a report reads is aggregated by the database;
 * every value from a condition box is bound, never pasted into the text, and
 * the same conditions always give the same statement.
 */
namespace SalesReports {

enum class ReportId {
    SXCHDetail, ///< frmSXCHDetail "销售单明细报表": shipment lines
    SXTHDetail, ///< frmSXTHDETAIL "退货明细报表": return lines
    DaySale,    ///< frmDaySale: shipment headers per day
    MonthSale,  ///< frmMonthSale: per year and month ("2026-03")
    YearSale,   ///< frmYearSale: per year
    KhSum,      ///< frmKhSum: shipment lines per customer code and name
    EmpSum,     ///< frmEmpSum: per handler
    SpSum,      ///< frmSpSum: per product code, name, spec and unit
    YsSum,      ///< frmYsSum: open receivables per customer
    YsGetCount, ///< frmYsGetCount: the open bills themselves
};

/** Which bills count by their approval flag. */
enum class Approval { Approved, Unapproved, All };

/** How a window offers the approval choice. */
enum class ApprovalControl {
    None,       ///< fixed by the report (the receivables reports: approved only)
    RadioGroup, ///< "状态选项": 统计已审核单据 / 统计未审核单据 / 统计全部单据; clicking regenerates
    CheckCombo, ///< "审核状态" check box with "未审核" / "已审核"; unticked counts all
};

/** The optional filters, in the order their conditions are applied. */
enum class Filter {
    Customer,    ///< box text "code)name": the code is the text before the first ")"
    Handler,     ///< employee name
    ProductCode,
    ProductName,
    ProductSpec,
};

/** The period box above the date range. */
enum class PeriodBox { None, Month, Year };

/** One report window: names, texts and what its condition panel holds. */
struct Definition
{
    ReportId id;
    QString formName;         ///< "frmDaySale": layout file name, CLI name
    QString menuName;         ///< "mmDaySaleReport": menu command, home-page button and rights key
    QString caption;          ///< window caption, export sheet name
    TBillType printKind;
    QString errorPrefix;      ///< put before the driver's message when the query fails
    QString emptyViewMessage; ///< view on an empty result; empty where the window cannot view
    QString footerTitles;     ///< column titles summed in the footer, comma separated
    QList<Filter> filters;
    ApprovalControl approval = ApprovalControl::None;
    PeriodBox period = PeriodBox::None;
    bool canView = false;     ///< the view button is shown (detail reports and the statement)
    bool boxesReadOnly = false; ///< boxes only take the picker's result (typed keys discarded)
    QString refreshCaption;   ///< caption of the refresh button
    int leftPanelWidth = 269;
};

/** All ten, in menu order. */
const QList<Definition> &all();
const Definition &definition(ReportId id);
/** By form name, without regard to case; null for an unknown name. */
const Definition *byFormName(const QString &formName);

/** What a run of a report is asked for. */
struct Conditions
{
    QDate from;
    QDate to; ///< inclusive: every bill of this day counts
    /** The ticked filters with their box text as it stands; a blank text adds nothing. */
    QMap<Filter, QString> filters;
    /** RadioGroup and None reports; CheckCombo: All when unticked. */
    Approval approval = Approval::Approved;
};

/**
 * The conditions a window opens with on `today`: the current month (the year
 * report: the current year), no filter, approved bills for the radio-group
 * reports and all bills for the check-box reports.
 */
Conditions defaults(ReportId id, const QDate &today);

/** The customer code in a customer box: the text before the first ")"; without ")" empty, which matches no bill. */
QString customerCode(const QString &boxText);

/**
 * The report's query for SqlListModel: the window's columns in order with
 * titles, kinds and visibility, key fields that make a row unique, grouping,
 * and the conditions with bound values. Unticked filters and blank boxes add
 * nothing; filters the report does not offer are ignored. Throws SalesError
 * for a range whose end lies before its start or an invalid date.
 *
 * Field names are identifiers; where a result column has a Chinese name in
 * the print templates (the period reports' "日期", "月份", "年份" and their
 * sums) that name is the column's title: SaleDate, SaleMonth ("2026-03"),
 * SaleYear ("2026"), BillMoney, YhMoney, YsMoney, GetedMoney, WLMoney.
 *
 * Rows and their order until a title is clicked (the database sorts, the
 * keys keep equal values in one order):
 * - detail reports: one row per bill line, keyed by BillCode and the hidden
 *   LineID; by date, then bill code, then line;
 * - period reports: one row per day, month or year, in ascending order;
 * - summaries: one row per customer code and name, per handler, or per
 *   product code, name, spec and unit; by 销售总金额 descending, so the best
 *   sellers come first (the charts show the first rows);
 * - ledger: one row per customer code and name, by customer code;
 * - statement: one row per open approved bill (BillType hidden: 1 shipment,
 *   2 return, amounts as stored), by date, then bill code.
 *
 * What counts: shipment bills only in all but the return detail and the
 * receivables reports (returns never reduce a figure); the receivables
 * reports read approved bills whose YsMoney differs from GetedMoney. The end
 * day counts whole. The customer filter compares the code before the first
 * ")" of the box (a box without one matches nothing); the handler filter of
 * the three summaries compares the text as typed, every other filter the
 * trimmed text; all compare for equality, so quotes, "%" and "_" are plain
 * characters.
 */
ListQuery query(ReportId id, const Dialect &dialect, const Conditions &conditions);

/**
 * How a report's grid reads its result (SqlListModel::setPaging): the line
 * reports and the statement keep one run open and read a page at a time; the
 * aggregated reports, whose results are small, are read whole, so the footer
 * totals need no second run of the aggregate.
 */
SqlListModel::Paging paging(ReportId id);

/** Items of the monthly report's period box: "本月", "上月", "下月", "近2月", "近6月", "今年", "上半年", "下半年". */
QStringList monthPeriodItems();
/** Items of the yearly report's period box: "今年", "去年", "近2年" … "近10年". */
QStringList yearPeriodItems();
/**
 * The range an item of the monthly period box sets; `end` is the end date
 * shown before the change ("上月" and "下月" step from its month). Throws
 * SalesError for an item that is not in the box.
 */
std::pair<QDate, QDate> monthPeriod(int item, const QDate &today, const QDate &end);
/** The range an item of the yearly period box sets; SalesError for an item not in the box. */
std::pair<QDate, QDate> yearPeriod(int item, const QDate &today);

/**
 * What the report's print kind prints: every row of `query` (a query from
 * query(), in its order, sort included) as "从表", the row `current` (field
 * values keyed by the query's field names; empty: the first row) as "主表",
 * with the company variables and number patterns. Field names are those of
 * the print kind (PrintData::detailFields). Throws SalesError when reading fails.
 */
ReportData printData(ReportId id, const Database &db, const ListQuery &query, const QVariantMap &current,
                     const AppContext &ctx);

}

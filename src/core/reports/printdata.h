#pragma once

#include "printkind.h"
#include "reportdata.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantMap>

struct AppContext;
struct CompanyInfo;
class Database;

/**
 * The data sets "主表" and "从表" and the variables of each print kind.
 *
 * Bills (btSXCH, btSXTH, btSXSK) are read here by code. The report windows run
 * their own queries and hand their rows to forRows(); master and detail are
 * then the same rows, the master being the current one.
 */
namespace PrintData {

/** Line slots of a printed bill page: the `SumRow` variable. */
inline constexpr int SumRow = 10;

/** The fields of "主表": column names, the captions they answer to, number formats. */
const QList<ReportField> &masterFields(TBillType kind);
/** The fields of "从表". */
const QList<ReportField> &detailFields(TBillType kind);

/** `SumRow` and `CompanyName`, `CompanyPhone`, `CompanyFax`, `CompanyMan`, `CompanyEmail`, `CompanyAddress`. */
QVariantMap standardVariables(const CompanyInfo &company);

/**
 * A bill with its lines: the header of `SXCH` (by `BillType`) or `SXSK` and the
 * lines in `SH` order. Lines keep their place even when their product is gone
 * from `ZlSpInfo` (barcode and brand then print empty). Company data comes from
 * the company store, number patterns from `ctx`. Throws SalesError: the bill
 * is not found (ReportMessages::BillNotFound), the kind is not a bill, or the
 * database failed.
 */
ReportData loadBill(const Database &db, TBillType kind, const QString &billCode, const AppContext &ctx);

/** The newest bill of a bill kind (latest date, then greatest code); empty when there is none. */
QString latestBillCode(const Database &db, TBillType kind);

/** True for the kinds whose bills carry the printed flag `IsPrint` (shipment and return bills). */
bool tracksPrinting(TBillType kind);

/** The bills of a shipment or return kind dated `day` that were never printed, in code order. */
QStringList unprintedBills(const Database &db, TBillType kind, const QDate &day);

/**
 * Sets `IsPrint` of a shipment or return bill once its pages went to a
 * printer; false when there is no such bill. Nothing happens for other kinds.
 */
bool markPrinted(const Database &db, TBillType kind, const QString &billCode);

/**
 * A report window's result: `rows` keyed by the kind's field names, amounts as
 * Money, `current` the row the grid stands on (its values fill "主表"; -1 or out
 * of range leaves it empty).
 */
ReportData forRows(TBillType kind, const QList<QVariantMap> &rows, int current, const CompanyInfo &company,
                   const AppContext &ctx);

/**
 * Plausible values for every field of the kind, `rows` detail rows whose
 * amounts add up: previews in the designer and checks of templates.
 */
ReportData sample(TBillType kind, int rows, const AppContext &ctx);

}

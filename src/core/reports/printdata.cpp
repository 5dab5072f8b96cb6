/*
 * Supplies report templates with field lists and data. fieldsOf picks master and detail field
 * lists for each print kind; each field has a column name, aliases that serve as captions, and a
 * format. loadBill reads a stored bill's header and lines through select(), which turns each
 * column into a typed value with readValue(). sample() builds made-up rows from the same field
 * lists for template design. forRows() wraps rows that are already loaded. latestBillCode,
 * unprintedBills and markPrinted find bills and track whether they have been printed.
 */
#include "printdata.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/money.h"
#include "data/database.h"
#include "data/schema.h"
#include "reportmessages.h"
#include "settings/companystore.h"

#include <QHash>
#include <QSqlQuery>

namespace PrintData {

namespace {

using Fmt = ReportFieldFormat;

// Builds a field from a Latin-1 column name; the aliases are the captions a template may use
// instead of the name.
ReportField field(const char *name, QStringList aliases = {}, Fmt format = Fmt::None)
{
    return ReportField{QString::fromLatin1(name), std::move(aliases), format};
}

// For the period reports, where the caption itself is the field name and no alias exists.
ReportField captioned(const QString &name, Fmt format = Fmt::None)
{
    return ReportField{name, {}, format};
}

// Captions follow the bill windows and the bill lists, so a template may use either.
const QList<ReportField> &salesHeader()
{
    // Built once on first call and then returned by reference, so callers may keep the reference.
    static const QList<ReportField> f = {
        field("BillCode", {QStringLiteral("单据编号"), QStringLiteral("单据编码")}),
        field("BillType"),
        field("dDate", {QStringLiteral("业务日期"), QStringLiteral("送货日期"), QStringLiteral("退货日期")}),
        field("SXMan", {QStringLiteral("经手人")}),
        field("UnitCode", {QStringLiteral("客户编码")}),
        field("TheUnit", {QStringLiteral("客户名称")}),
        field("UnitAddr", {QStringLiteral("收货地址"), QStringLiteral("联系地址"), QStringLiteral("客户联系地址"),
                           QStringLiteral("客户地址")}),
        field("UnitMan", {QStringLiteral("收货人"), QStringLiteral("联系人"), QStringLiteral("客户收货人")}),
        field("UnitPhone", {QStringLiteral("联系电话"), QStringLiteral("客户联系电话")}),
        field("DBillCode", {QStringLiteral("订单号")}),
        field("BillQty", {QStringLiteral("合计数量")}, Fmt::Quantity),
        field("BillMoney", {QStringLiteral("合计金额"), QStringLiteral("单据金额")}, Fmt::Money),
        field("YhMoney", {QStringLiteral("优惠金额")}, Fmt::Money),
        field("YsMoney", {QStringLiteral("本单应收"), QStringLiteral("本单应退"), QStringLiteral("应退金额")}, Fmt::Money),
        field("GetedMoney", {QStringLiteral("本单已收"), QStringLiteral("本单已退"), QStringLiteral("已收金额"),
                             QStringLiteral("已退金额")}, Fmt::Money),
        field("IsOver", {QStringLiteral("结算状态")}),
        field("IsSH", {QStringLiteral("审核状态")}),
        field("SHMan", {QStringLiteral("审核人")}),
        field("IsFp", {QStringLiteral("开票状态")}),
        field("FpCode", {QStringLiteral("发票号码"), QStringLiteral("开票号码")}),
        field("MoneyType", {QStringLiteral("结算方式")}),
        field("ShType", {QStringLiteral("提货方式")}),
        field("WlUnit", {QStringLiteral("承运单位")}),
        field("WLMan", {QStringLiteral("承运人")}),
        field("WLPhone", {QStringLiteral("承运电话"), QStringLiteral("承运联系电话"), QStringLiteral("承运单位电话")}),
        field("WLBillCode", {QStringLiteral("货运单号"), QStringLiteral("承运单号")}),
        field("WLMoney", {QStringLiteral("运费")}, Fmt::Money),
        field("SxNote", {QStringLiteral("摘要说明"), QStringLiteral("备注")}),
        field("IsPrint"),
        field("OperMan", {QStringLiteral("操作员"), QStringLiteral("制单人")}),
        field("InputDate", {QStringLiteral("录入时间")}),
        field("LastDate", {QStringLiteral("最后修改时间")}),
        field("NoGet", {QStringLiteral("应收余额"), QStringLiteral("未退金额")}, Fmt::Money),
    };
    return f;
}

// The names of the lines query first, then the grid captions.
const QList<ReportField> &salesLines()
{
    // Ordered as the lines query returns them, followed by the columns joined in from the product
    // table.
    static const QList<ReportField> f = {
        field("SpCode", {QStringLiteral("商品编码"), QStringLiteral("货品编码")}),
        field("SpName", {QStringLiteral("商品名称"), QStringLiteral("货品名称")}),
        field("SpKg", {QStringLiteral("规格型号")}),
        field("SpDW", {QStringLiteral("单位")}),
        field("SpPrice", {QStringLiteral("单价")}, Fmt::Price),
        field("SpQty", {QStringLiteral("数量")}, Fmt::Quantity),
        field("JK", {QStringLiteral("折扣")}, Fmt::Discount),
        field("JKPrice", {QStringLiteral("折后价")}, Fmt::Price),
        field("SpMoney", {QStringLiteral("金额")}, Fmt::Money),
        field("SpNote", {QStringLiteral("备注")}),
        field("SpSn", {QStringLiteral("条形码")}),
        field("SpPinPai", {QStringLiteral("品牌")}),
        field("SH", {QStringLiteral("序号")}),
    };
    return f;
}

const QList<ReportField> &receiptHeader()
{
    // BankID, BankName and BankCode have no caption, so a template can reach them only by name.
    static const QList<ReportField> f = {
        field("BillCode", {QStringLiteral("单据编号")}),
        field("dDate", {QStringLiteral("业务日期")}),
        field("SKMan", {QStringLiteral("经手人")}),
        field("UnitCode", {QStringLiteral("客户编码")}),
        field("TheUnit", {QStringLiteral("客户名称"), QStringLiteral("收款客户")}),
        field("SKNote", {QStringLiteral("收款备注"), QStringLiteral("备注说明"), QStringLiteral("备注")}),
        field("GetedMoney", {QStringLiteral("本次收款"), QStringLiteral("收款金额")}, Fmt::Money),
        field("IsSH", {QStringLiteral("审核状态")}),
        field("SHMan", {QStringLiteral("审核人")}),
        field("OperMan", {QStringLiteral("操作员"), QStringLiteral("制单人")}),
        field("InputDate", {QStringLiteral("录入时间")}),
        field("LastDate", {QStringLiteral("最后修改时间")}),
        field("BankID"),
        field("BankName"),
        field("BankCode"),
    };
    return f;
}

const QList<ReportField> &receiptLines()
{
    static const QList<ReportField> f = {
        field("SH", {QStringLiteral("序号")}),
        field("BusBillCode", {QStringLiteral("业务单号"), QStringLiteral("业务单据号")}),
        field("BillType", {QStringLiteral("单据类型")}),
        field("BillMoney", {QStringLiteral("应收金额")}, Fmt::Money),
        field("GetedMoney", {QStringLiteral("已收金额")}, Fmt::Money),
        field("NoGet", {QStringLiteral("未收金额")}, Fmt::Money),
        field("ThisGet", {QStringLiteral("收款金额"), QStringLiteral("本次收款")}, Fmt::Money),
        field("GetNote", {QStringLiteral("备注")}),
    };
    return f;
}

const QList<ReportField> &statement()
{
    static const QList<ReportField> f = {
        field("BillCode", {QStringLiteral("单据编号")}),
        field("BillType"),
        field("dDate", {QStringLiteral("业务日期")}),
        field("SXMan", {QStringLiteral("经手人")}),
        field("UnitCode", {QStringLiteral("客户编码")}),
        field("TheUnit", {QStringLiteral("客户名称")}),
        field("UnitAddr", {QStringLiteral("客户地址")}),
        field("UnitPhone", {QStringLiteral("联系电话")}),
        field("UnitMan", {QStringLiteral("联系人")}),
        field("DBillCode", {QStringLiteral("订单号")}),
        field("BillQty", {QStringLiteral("合计数量")}, Fmt::Quantity),
        field("BillMoney", {QStringLiteral("单据金额")}, Fmt::Money),
        field("YhMoney", {QStringLiteral("优惠金额")}, Fmt::Money),
        field("YsMoney", {QStringLiteral("本单应收/退金额")}, Fmt::Money),
        field("GetedMoney", {QStringLiteral("已收/退金额")}, Fmt::Money),
        field("SxNote", {QStringLiteral("摘要说明")}),
        field("IsOver", {QStringLiteral("结算状态")}),
        field("IsSH", {QStringLiteral("审核状态")}),
        field("IsPrint"),
        field("OperMan", {QStringLiteral("操作员")}),
        field("InputDate", {QStringLiteral("录入时间")}),
        field("LastDate", {QStringLiteral("最后修改时间")}),
        field("IsFp", {QStringLiteral("开票状态")}),
        field("FpCode", {QStringLiteral("发票号码")}),
        field("SHMan", {QStringLiteral("审核人")}),
        field("WlUnit", {QStringLiteral("承运单位")}),
        field("WLMan", {QStringLiteral("承运人")}),
        field("WLPhone", {QStringLiteral("承运电话")}),
        field("WLBillCode", {QStringLiteral("承运单号")}),
        field("WLMoney", {QStringLiteral("运费")}, Fmt::Money),
        field("NoGet", {QStringLiteral("应收/退余额")}, Fmt::Money),
        field("MoneyType", {QStringLiteral("结算方式")}),
        field("ShType", {QStringLiteral("提货方式")}),
    };
    return f;
}

// Returns a new list on each call; fieldsOf keeps one copy for delivery lines and one for return
// lines. Only the caption of dDate differs between the two.
QList<ReportField> lineReport(const QString &dateCaption)
{
    return {
        field("BillCode", {QStringLiteral("单据编号")}),
        field("dDate", {dateCaption}),
        field("UnitCode", {QStringLiteral("客户编码")}),
        field("TheUnit", {QStringLiteral("客户名称")}),
        field("SXMan", {QStringLiteral("经手人")}),
        field("DBillCode", {QStringLiteral("订单号")}),
        field("ISSH", {QStringLiteral("审核状态")}),
        field("SpCode", {QStringLiteral("货品编码")}),
        field("SpName", {QStringLiteral("货品名称")}),
        field("SpKg", {QStringLiteral("规格型号")}),
        field("SpDw", {QStringLiteral("单位")}),
        field("SpQty", {QStringLiteral("数量")}, Fmt::Quantity),
        field("SpPrice", {QStringLiteral("单价")}, Fmt::Price),
        field("SpMoney", {QStringLiteral("金额")}, Fmt::Money),
        field("SpNote", {QStringLiteral("备注")}),
        field("MoneyType", {QStringLiteral("结算方式")}),
        field("ShType", {QStringLiteral("提货方式")}),
        field("jk", {QStringLiteral("折扣")}, Fmt::Discount),
        field("jkprice", {QStringLiteral("折后价")}, Fmt::Price),
        field("BillType"),
    };
}

// The key column is captioned with the period word, so the same word is also the row key that
// sampleValue matches.
QList<ReportField> periodReport(const QString &key)
{
    return {
        captioned(key),
        captioned(QStringLiteral("单据总金额"), Fmt::Money),
        captioned(QStringLiteral("优惠总金额"), Fmt::Money),
        captioned(QStringLiteral("应收总金额"), Fmt::Money),
        captioned(QStringLiteral("已收总金额"), Fmt::Money),
        captioned(QStringLiteral("运费总金额"), Fmt::Money),
    };
}

// Each static list is built once. For kinds without a separate detail list, `detail` is ignored
// and the same list is returned for master and detail.
const QList<ReportField> &fieldsOf(TBillType kind, bool detail)
{
    static const QList<ReportField> sxDetail = lineReport(QStringLiteral("送货日期"));
    static const QList<ReportField> thDetail = lineReport(QStringLiteral("退货日期"));
    static const QList<ReportField> day = periodReport(QStringLiteral("日期"));
    static const QList<ReportField> month = periodReport(QStringLiteral("月份"));
    static const QList<ReportField> year = periodReport(QStringLiteral("年份"));
    static const QList<ReportField> ysSum = {
        field("UnitCode", {QStringLiteral("客户编码")}),
        field("TheUnit", {QStringLiteral("客户名称")}),
        field("BillMoney", {QStringLiteral("应收款总金额")}, Fmt::Money),
        field("GetedMoney", {QStringLiteral("已收款总金额")}, Fmt::Money),
        field("NoGetMoney", {QStringLiteral("本期应收余额")}, Fmt::Money),
    };
    static const QList<ReportField> yfSum = {
        field("UnitCode", {QStringLiteral("单位编码")}),
        field("TheUnit", {QStringLiteral("单位名称")}),
        field("BillMoney", {QStringLiteral("应付款总金额")}, Fmt::Money),
        field("GetedMoney", {QStringLiteral("已付款总金额")}, Fmt::Money),
        field("NoGetMoney", {QStringLiteral("本期应付余额")}, Fmt::Money),
    };
    static const QList<ReportField> khSum = {
        field("UnitCode", {QStringLiteral("客户编码")}),
        field("TheUnit", {QStringLiteral("客户名称")}),
        field("SpQty", {QStringLiteral("销售总数量")}, Fmt::Quantity),
        field("SpMoney", {QStringLiteral("销售总金额")}, Fmt::Money),
    };
    static const QList<ReportField> empSum = {
        field("SXMan", {QStringLiteral("经手人")}),
        field("SpQty", {QStringLiteral("销售总数量")}, Fmt::Quantity),
        field("SpMoney", {QStringLiteral("销售总金额")}, Fmt::Money),
    };
    static const QList<ReportField> spSum = {
        field("SpCode", {QStringLiteral("货品编码")}),
        field("SpName", {QStringLiteral("货品名称")}),
        field("SpKg", {QStringLiteral("规格型号")}),
        field("SpDW", {QStringLiteral("单位")}),
        field("SpQty", {QStringLiteral("销售总数量")}, Fmt::Quantity),
        field("SpMoney", {QStringLiteral("销售总金额")}, Fmt::Money),
    };
    // Delivery and return bills share one layout, just as they share the SXCH table.
    switch (kind) {
    case btSXCH:
    case btSXTH: return detail ? salesLines() : salesHeader();
    case btSXSK: return detail ? receiptLines() : receiptHeader();
    case btNotGet: return statement();
    case btSXDetail: return sxDetail;
    case btSTDetail: return thDetail;
    case btDayReport: return day;
    case btMonthReport: return month;
    case btYearReport: return year;
    case btYsSum: return ysSum;
    case btYfSum: return yfSum;
    case btKhSum: return khSum;
    case btEmpSum: return empSum;
    case btSpSum: return spSum;
    }
    // Reached only for a kind value not listed in the switch; it falls back to the
    // customer-summary list.
    return khSum;
}

/** A column as the report sees it: text trimmed, amounts exact, days and time stamps as dates. */
QVariant readValue(const QVariant &v, Schema::Type type)
{
    switch (type) {
    case Schema::Type::Text:
        // A NULL text becomes an empty string instead of an invalid QVariant, and stored padding
        // is trimmed.
        return v.isNull() ? QString() : v.toString().trimmed();
    case Schema::Type::Currency:
        // Applied even to NULL, so a currency field always holds a Money value, which moneyOf can
        // read.
        return QVariant::fromValue(Money::fromDb(v));
    case Schema::Type::Double:
        return v.isNull() ? QVariant() : QVariant(v.toDouble());
    case Schema::Type::Integer:
    case Schema::Type::AutoInc:
        return v.isNull() ? QVariant() : QVariant(v.toInt());
    case Schema::Type::Boolean:
        return v.isNull() ? QVariant() : QVariant(v.toBool());
    case Schema::Type::Date: {
        const QDate d = Dialect::readDate(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Schema::Type::DateTime: {
        const QDateTime dt = Dialect::readDateTime(v);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    }
    // Reached only for a type value not listed above; the raw driver value is passed through.
    return v;
}

// One selected expression and the key its value is stored under; keeping these apart allows
// aliased or joined columns to keep plain field names.
struct Column
{
    QString sql;          ///< the select expression
    QString name;         ///< the field
    Schema::Type type;
};

// Takes every column of the schema table in schema order; with an alias each expression becomes,
// for example, a.BillCode while the key stays BillCode.
QList<Column> tableColumns(const QString &table, const QString &alias = {})
{
    QList<Column> out;
    for (const Schema::Column &c : Schema::findTable(table)->columns)
        out << Column{alias.isEmpty() ? c.name : alias + u'.' + c.name, c.name, c.type};
    return out;
}

// Takes the column type from the schema, so lines read through explicit lists convert values the
// same way as tableColumns.
Schema::Type typeOf(const QString &table, const QString &column)
{
    return Schema::findTable(table)->column(column)->type;
}

// `from` must begin with FROM, since it is appended straight after the column list. Values are
// read by position and stored under each Column's name, so two columns with the same name would
// overwrite each other in the row.
QList<QVariantMap> select(const Database &db, const QList<Column> &columns, const QString &from,
                          const QVariantMap &params)
{
    QStringList list;
    for (const Column &c : columns)
        list << c.sql;
    QSqlQuery q = db.run(QStringLiteral("SELECT %1 %2").arg(list.join(QStringLiteral(", ")), from), params);
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i].name, readValue(q.value(i), columns[i].type));
        rows << row;
    }
    return rows;
}

Money moneyOf(const QVariant &v)
{
    // Any value that is not a Money, such as an invalid QVariant, gives a default Money, so sums
    // and differences never fail on a missing amount.
    return v.typeId() == qMetaTypeId<Money>() ? v.value<Money>() : Money();
}

// Gives both field lists and the context's patterns, with no rows and no variables; every builder
// below starts from this.
ReportData emptyData(TBillType kind, const AppContext &ctx)
{
    ReportData d;
    d.masterFields = masterFields(kind);
    d.detailFields = detailFields(kind);
    d.patterns = ReportPatterns::of(ctx);
    return d;
}

} // namespace

const QList<ReportField> &masterFields(TBillType kind)
{
    return fieldsOf(kind, false);
}

const QList<ReportField> &detailFields(TBillType kind)
{
    return fieldsOf(kind, true);
}

// The company details are exposed under fixed names, together with the SumRow entry, for every
// report kind.
QVariantMap standardVariables(const CompanyInfo &c)
{
    return {
        {QStringLiteral("SumRow"), SumRow},
        {QStringLiteral("CompanyName"), c.CompanyName},
        {QStringLiteral("CompanyPhone"), c.CompanyPhone},
        {QStringLiteral("CompanyFax"), c.CompanyFax},
        {QStringLiteral("CompanyMan"), c.CompanyMan},
        {QStringLiteral("CompanyEmail"), c.CompanyEMail},
        {QStringLiteral("CompanyAddress"), c.CompanyAddr},
    };
}

ReportData loadBill(const Database &db, TBillType kind, const QString &billCode, const AppContext &ctx)
{
    // Only bill kinds have a code to look up; other kinds are refused with SalesError and their
    // name.
    if (!PrintKinds::isBill(kind))
        throw SalesError(QStringLiteral("打印类型 %1 不是单据，没有单据编号可读。").arg(PrintKinds::name(kind)));
    const QString code = billCode.trimmed();
    ReportData d = emptyData(kind, ctx);
    const QVariantMap byCode = {{QStringLiteral("sCode"), code}};
    // Receipts live in SXSK and SXSK_2; both delivery and return bills live in SXCH, where
    // BillType tells them apart.
    if (kind == btSXSK) {
        const QList<QVariantMap> head = select(db, tableColumns(QStringLiteral("SXSK")),
                                               QStringLiteral("FROM SXSK WHERE BillCode=:sCode"), byCode);
        if (head.isEmpty())
            throw SalesError(ReportMessages::BillNotFound);
        d.master = head.first();
        // The amounts of the paid bill are read afresh, a return's with the opposite sign.
        const QList<Column> cols = {
            {QStringLiteral("a.SH"), QStringLiteral("SH"), Schema::Type::Integer},
            {QStringLiteral("a.BusBillCode"), QStringLiteral("BusBillCode"), Schema::Type::Text},
            {QStringLiteral("a.BillType"), QStringLiteral("BillType"), Schema::Type::Text},
            {QStringLiteral("a.ThisGet"), QStringLiteral("ThisGet"), Schema::Type::Currency},
            {QStringLiteral("a.GetNote"), QStringLiteral("GetNote"), Schema::Type::Text},
            {QStringLiteral("b.BillMoney"), QStringLiteral("BillMoney"), Schema::Type::Currency},
            {QStringLiteral("b.GetedMoney"), QStringLiteral("GetedMoney"), Schema::Type::Currency},
            {QStringLiteral("b.BillType"), QStringLiteral("PaidType"), Schema::Type::Integer},
        };
        const QList<QVariantMap> lines = select(
            db, cols,
            QStringLiteral("FROM SXSK_2 a LEFT JOIN SXCH b ON b.BillCode=a.BusBillCode "
                           "WHERE a.BillCode=:sCode ORDER BY a.SH"),
            byCode);
        for (QVariantMap row : lines) {
            const QVariant paidType = row.take(QStringLiteral("PaidType"));
            // Without a matching SXCH row the LEFT JOIN gives NULL, and all three amounts are left
            // empty instead of printing as zero.
            if (paidType.isNull()) {
                row.insert(QStringLiteral("BillMoney"), QVariant());
                row.insert(QStringLiteral("GetedMoney"), QVariant());
                row.insert(QStringLiteral("NoGet"), QVariant());
            } else {
                // Type 2 is a return. For example, BillMoney 100 and GetedMoney 30 print as -100,
                // -30 and NoGet -70, while a delivery prints 100, 30 and 70.
                const int sign = paidType.toInt() == 2 ? -1 : 1;
                const Money bill = moneyOf(row.value(QStringLiteral("BillMoney")));
                const Money got = moneyOf(row.value(QStringLiteral("GetedMoney")));
                const auto signedMoney = [&](Money m) { return QVariant::fromValue(sign < 0 ? -m : m); };
                row.insert(QStringLiteral("BillMoney"), signedMoney(bill));
                row.insert(QStringLiteral("GetedMoney"), signedMoney(got));
                row.insert(QStringLiteral("NoGet"), signedMoney(bill - got));
            }
            d.detail << row;
        }
    } else {
        QVariantMap params = byCode;
        // Return bills use type 2 and every other bill kind uses 1, so a return code asked for as
        // a delivery is reported as not found.
        params.insert(QStringLiteral("billType"), kind == btSXTH ? 2 : 1);
        const QList<QVariantMap> head =
            select(db, tableColumns(QStringLiteral("SXCH")),
                   QStringLiteral("FROM SXCH WHERE BillCode=:sCode AND BillType=:billType"), params);
        if (head.isEmpty())
            throw SalesError(ReportMessages::BillNotFound);
        d.master = head.first();
        // NoGet is not a column and is computed as YsMoney minus GetedMoney; for example 500 due
        // and 200 received gives 300.
        d.master.insert(QStringLiteral("NoGet"),
                        QVariant::fromValue(moneyOf(d.master.value(QStringLiteral("YsMoney")))
                                            - moneyOf(d.master.value(QStringLiteral("GetedMoney")))));
        const QString lineTable = QStringLiteral("SXCH_2");
        const QString productTable = QStringLiteral("ZlSpInfo");
        QList<Column> cols;
        // These columns come from the line table and take their types from its schema; SpSn and
        // SpPinPai are joined from the product, so a deleted product leaves them empty.
        for (const char *c : {"SpCode", "SpName", "SpKg", "SpDW", "SpPrice", "SpQty", "JK", "JKPrice", "SpMoney", "SpNote"})
            cols << Column{QStringLiteral("a.") + QLatin1String(c), QLatin1String(c), typeOf(lineTable, QLatin1String(c))};
        cols << Column{QStringLiteral("b.SpSn"), QStringLiteral("SpSn"), typeOf(productTable, QStringLiteral("SpSn"))};
        cols << Column{QStringLiteral("b.SpPinPai"), QStringLiteral("SpPinPai"), typeOf(productTable, QStringLiteral("SpPinPai"))};
        cols << Column{QStringLiteral("a.SH"), QStringLiteral("SH"), Schema::Type::Integer};
        d.detail = select(db, cols,
                          QStringLiteral("FROM SXCH_2 a LEFT JOIN ZlSpInfo b ON b.SpCode=a.SpCode "
                                         "WHERE a.BillCode=:sCode ORDER BY a.SH"),
                          byCode);
    }
    // Company variables are read on each call, so a report shows the company details as they are
    // now.
    d.variables = standardVariables(CompanyStore(db).load());
    return d;
}

// Only receipts, deliveries and returns have bill codes; other kinds keep `code` invalid and
// return an empty string.
QString latestBillCode(const Database &db, TBillType kind)
{
    QVariant code;
    // The newest business date wins, and among bills on the same date the highest code wins.
    if (kind == btSXSK)
        code = db.scalar(QStringLiteral("SELECT BillCode FROM SXSK ORDER BY dDate DESC, BillCode DESC LIMIT 1"));
    else if (kind == btSXCH || kind == btSXTH)
        code = db.scalar(QStringLiteral("SELECT BillCode FROM SXCH WHERE BillType=:billType "
                                        "ORDER BY dDate DESC, BillCode DESC LIMIT 1"),
                         {{QStringLiteral("billType"), kind == btSXTH ? 2 : 1}});
    return code.isValid() ? code.toString().trimmed() : QString();
}

// Only SXCH bills record IsPrint, so receipts and reports are never tracked.
bool tracksPrinting(TBillType kind)
{
    return kind == btSXCH || kind == btSXTH;
}

// Other kinds throw instead of returning an empty list, so a caller cannot mistake them for "all
// printed".
QStringList unprintedBills(const Database &db, TBillType kind, const QDate &day)
{
    if (!tracksPrinting(kind))
        throw SalesError(QStringLiteral("%1不记录打印状态。").arg(PrintKinds::caption(kind)));
    // A NULL IsPrint counts as not printed. The boolean literal comes from the dialect so that
    // both engines compare alike.
    QSqlQuery q = db.run(QStringLiteral("SELECT BillCode FROM SXCH WHERE BillType=:billType AND dDate=:day "
                                        "AND (IsPrint IS NULL OR IsPrint=%1) ORDER BY BillCode")
                             .arg(db.dialect().boolLiteral(false)),
                         {{QStringLiteral("billType"), kind == btSXTH ? 2 : 1},
                          {QStringLiteral("day"), db.dialect().dateValue(day)}});
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString().trimmed();
    return codes;
}

// Returns false for untracked kinds and for a code with no row of the matching type; true when at
// least one row was marked.
bool markPrinted(const Database &db, TBillType kind, const QString &billCode)
{
    if (!tracksPrinting(kind))
        return false;
    return db.write(QStringLiteral("UPDATE SXCH SET IsPrint=%1 WHERE BillCode=:code AND BillType=:billType")
                        .arg(db.dialect().boolLiteral(true)),
                    {{QStringLiteral("code"), billCode.trimmed()},
                     {QStringLiteral("billType"), kind == btSXTH ? 2 : 1}})
           > 0;
}

// The master band gets the detail field list, so it uses the same fields as the rows. An index out
// of range, such as -1 or rows.size(), leaves master empty.
ReportData forRows(TBillType kind, const QList<QVariantMap> &rows, int current, const CompanyInfo &company,
                   const AppContext &ctx)
{
    ReportData d = emptyData(kind, ctx);
    d.masterFields = detailFields(kind);
    d.detail = rows;
    if (current >= 0 && current < rows.size())
        d.master = rows[current];
    d.variables = standardVariables(company);
    return d;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A typed format takes precedence over the name, so every amount, price, quantity and discount is
// typed no matter what the field is called. Other names are matched in order, then looked up in
// the table, and otherwise the field's first alias (or its name) is followed by the row number.
QVariant sampleValue(const ReportField &f, int i)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("BillCode"), QStringLiteral("No.20240315-00012")},
        {QStringLiteral("SXMan"), QStringLiteral("李明")},
        {QStringLiteral("SKMan"), QStringLiteral("李明")},
        {QStringLiteral("UnitCode"), QStringLiteral("KH000018")},
        {QStringLiteral("TheUnit"), QStringLiteral("华南五金建材有限公司")},
        {QStringLiteral("UnitAddr"), QStringLiteral("广州市天河区建设路 88 号")},
        {QStringLiteral("UnitMan"), QStringLiteral("陈小姐")},
        {QStringLiteral("UnitPhone"), QStringLiteral("020-87654321")},
        {QStringLiteral("DBillCode"), QStringLiteral("DD-0315-07")},
        {QStringLiteral("SHMan"), QStringLiteral("王芳")},
        {QStringLiteral("FpCode"), QStringLiteral("04400231")},
        {QStringLiteral("MoneyType"), QStringLiteral("月结")},
        {QStringLiteral("ShType"), QStringLiteral("送货上门")},
        {QStringLiteral("WlUnit"), QStringLiteral("顺达物流")},
        {QStringLiteral("WLMan"), QStringLiteral("赵师傅")},
        {QStringLiteral("WLPhone"), QStringLiteral("13800138000")},
        {QStringLiteral("WLBillCode"), QStringLiteral("SD20240315001")},
        {QStringLiteral("SxNote"), QStringLiteral("货到付款，请当面点清")},
        {QStringLiteral("SKNote"), QStringLiteral("三月货款")},
        {QStringLiteral("OperMan"), QStringLiteral("超级管理员")},
        {QStringLiteral("SpKg"), QStringLiteral("4寸")},
        {QStringLiteral("SpDW"), QStringLiteral("个")},
        {QStringLiteral("SpDw"), QStringLiteral("个")},
        {QStringLiteral("SpPinPai"), QStringLiteral("金狮")},
        {QStringLiteral("BankName"), QStringLiteral("工商银行")},
        {QStringLiteral("BankCode"), QStringLiteral("6222020200112233")},
        {QStringLiteral("月份"), QStringLiteral("2024-03")},
        {QStringLiteral("年份"), QStringLiteral("2024")},
    };
    static const QStringList products = {QStringLiteral("不锈钢合页"), QStringLiteral("铜芯电线 2.5 平方"),
                                         QStringLiteral("PPR 水管 20mm"), QStringLiteral("十字螺丝刀"),
                                         QStringLiteral("防水胶带")};
    const QString &n = f.name;
    switch (f.format) {
    case Fmt::Money: return QVariant::fromValue(Money::fromUnits(12800000 + i * 1234500));
    case Fmt::Price: return QVariant::fromValue(Money::fromUnits(125000 + i * 10000));
    case Fmt::Quantity: return QVariant::fromValue(Money::fromInt(2 + i));
    // A discount of 1.0 leaves the discounted price equal to the price, which sample() relies on
    // when it copies SpPrice into JKPrice.
    case Fmt::Discount: return 1.0;
    case Fmt::None: break;
    }
    // Case-insensitive, so both IsSH and ISSH alternate true and false from row to row.
    if (n.startsWith(QLatin1String("Is"), Qt::CaseInsensitive))
        return i % 2 == 0;
    if (n == QLatin1String("dDate") || n == QLatin1String("日期"))
        return QDate(2024, 3, 15).addDays(i);
    if (n == QLatin1String("InputDate") || n == QLatin1String("LastDate"))
        return QDateTime(QDate(2024, 3, 15), QTime(9, 30));
    if (n == QLatin1String("SH"))
        return i + 1;
    if (n == QLatin1String("BillType") || n == QLatin1String("BankID"))
        return 1;
    if (n.compare(QLatin1String("SpName"), Qt::CaseInsensitive) == 0)
        return products[i % products.size()];
    // Zero-padded to six digits: row 0 gives SP000100 and row 5 gives SP000105.
    if (n.compare(QLatin1String("SpCode"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SP%1").arg(100 + i, 6, 10, QLatin1Char('0'));
    if (n == QLatin1String("SpSn"))
        return QStringLiteral("69012345%1").arg(10000 + i);
    if (n == QLatin1String("SpNote") || n == QLatin1String("GetNote"))
        return i == 0 ? QStringLiteral("加急") : QString();
    if (n == QLatin1String("BusBillCode"))
        return QStringLiteral("No.20240301-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
    if (texts.contains(n))
        return texts.value(n);
    // For example, a field without a table entry whose first alias is X shows X1 in row 0 and X2
    // in row 1.
    return (f.aliases.isEmpty() ? n : f.aliases.first()) + QString::number(i + 1);
}

} // namespace

// Detail rows come first; the master values are then derived from them, so the totals match the
// lines shown. A row count of 0 gives empty details and zero totals.
ReportData sample(TBillType kind, int rows, const AppContext &ctx)
{
    ReportData d = emptyData(kind, ctx);
    for (int i = 0; i < rows; ++i) {
        QVariantMap row;
        for (const ReportField &f : d.detailFields)
            row.insert(f.name, sampleValue(f, i));
        d.detail << row;
    }
    if (kind == btSXCH || kind == btSXTH) {
        // SpMoney is quantity times price, and the totals add up the lines. Quantities run 2, 3, 4
        // and so on, so three rows give a BillQty of 9.
        Money total, qty;
        for (QVariantMap &row : d.detail) {
            const Money q = moneyOf(row.value(QStringLiteral("SpQty")));
            const Money price = moneyOf(row.value(QStringLiteral("SpPrice")));
            row.insert(QStringLiteral("JKPrice"), QVariant::fromValue(price));
            row.insert(QStringLiteral("SpMoney"), QVariant::fromValue(q.multipliedBy(price)));
            total += q.multipliedBy(price);
            qty += q;
        }
        for (const ReportField &f : d.masterFields)
            d.master.insert(f.name, sampleValue(f, 0));
        // The return bill gets its own code text in place of the sample code.
        if (kind == btSXTH)
            d.master.insert(QStringLiteral("BillCode"), QStringLiteral("TH.20240316-00003"));
        d.master.insert(QStringLiteral("BillQty"), QVariant::fromValue(qty));
        // With nothing collected, BillMoney, YsMoney and NoGet all equal the line total, which
        // agrees with loadBill's NoGet = YsMoney - GetedMoney.
        for (const char *m : {"BillMoney", "YsMoney", "NoGet"})
            d.master.insert(QLatin1String(m), QVariant::fromValue(total));
        d.master.insert(QStringLiteral("YhMoney"), QVariant::fromValue(Money()));
        d.master.insert(QStringLiteral("GetedMoney"), QVariant::fromValue(Money()));
        d.master.insert(QStringLiteral("WLMoney"), QVariant::fromValue(Money::fromInt(50)));
    } else if (kind == btSXSK) {
        Money total;
        for (QVariantMap &row : d.detail) {
            const Money bill = moneyOf(row.value(QStringLiteral("BillMoney")));
            // Each line is taken to have 100 collected already, so this receipt collects the rest:
            // ThisGet equals NoGet, which is BillMoney minus 100.
            const Money got = Money::fromInt(100);
            // Replaces the numeric BillType from sampleValue with text, as a receipt line shows
            // it.
            row.insert(QStringLiteral("BillType"), QStringLiteral("销售出货单"));
            row.insert(QStringLiteral("GetedMoney"), QVariant::fromValue(got));
            row.insert(QStringLiteral("NoGet"), QVariant::fromValue(bill - got));
            row.insert(QStringLiteral("ThisGet"), QVariant::fromValue(bill - got));
            total += bill - got;
        }
        for (const ReportField &f : d.masterFields)
            d.master.insert(f.name, sampleValue(f, 0));
        d.master.insert(QStringLiteral("BillCode"), QStringLiteral("SK.20240320-00002"));
        // The header's amount is the sum of the lines' ThisGet values.
        d.master.insert(QStringLiteral("GetedMoney"), QVariant::fromValue(total));
    } else {
        if (kind == btSXDetail || kind == btSTDetail) {
            // A line's amount follows from its quantity and discounted price, as on a bill.
            for (QVariantMap &row : d.detail) {
                const Money price = moneyOf(row.value(QStringLiteral("SpPrice")));
                row.insert(QStringLiteral("jkprice"), QVariant::fromValue(price));
                row.insert(QStringLiteral("SpMoney"),
                           QVariant::fromValue(moneyOf(row.value(QStringLiteral("SpQty"))).multipliedBy(price)));
            }
        }
        // As in forRows(), the master band uses the detail fields, and master is the first row, or
        // left empty when there are no rows.
        d.masterFields = d.detailFields;
        if (!d.detail.isEmpty())
            d.master = d.detail.first();
    }
    // Sample company details stand in for the stored ones, so a template can be designed without
    // reading the database.
    CompanyInfo company;
    company.CompanyName = QStringLiteral("广州市好运来五金贸易有限公司");
    company.CompanyAddr = QStringLiteral("广州市白云区机场路 1288 号");
    company.CompanyPhone = QStringLiteral("020-86001234");
    company.CompanyFax = QStringLiteral("020-86001235");
    company.CompanyMan = QStringLiteral("张经理");
    company.CompanyEMail = QStringLiteral("sales@haoyunlai.example");
    d.variables = standardVariables(company);
    return d;
}

}

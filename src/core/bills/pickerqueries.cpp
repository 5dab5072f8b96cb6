/*
 * Defines the list queries behind the bill windows' pickers for products, partners and employees.
 * Each PickerSource holds a base query, a condition keeping only in-use or employed rows, and the
 * searchable fields with their captions. Each source is built on first use and shared as a const
 * static; list() and search() work on copies, so callers never alter the shared query. Free
 * functions add a product-class or barcode condition, load in-use products by barcode, and build a
 * customer's price history for one product.
 */
#include "pickerqueries.h"

#include "data/database.h"
#include "data/dialect.h"
#include "masterdata/masterstate.h"

#include <QSqlQuery>

// The function works on a copy of base, and shownRows is always added before the caller's
// conditions.
ListQuery PickerSource::list(const QList<ListCondition> &more) const
{
    ListQuery q = base;
    q.addCondition(shownRows);
    q.addConditions(more);
    return q;
}

// The trimmed caption must equal FChName exactly, and the matching column name is returned; an
// unknown caption gives an empty string.
QString PickerSource::searchField(const QString &caption) const
{
    const QString c = caption.trimmed();
    for (const TFieldObj &f : searchFields)
        if (f.FChName == c)
            return f.FEnName;
    return {};
}

// Returns nullopt for an unknown caption, a blank keyword, a keyword the clause builder rejects,
// or one that produces no condition.
std::optional<ListQuery> PickerSource::search(const Dialect &dialect, const QString &caption,
                                              const QString &keyword) const
{
    const QString field = searchField(caption);
    if (field.isEmpty() || keyword.trimmed().isEmpty())
        return std::nullopt;
    const SearchConditions match = SearchClause::fieldSearch(base, dialect, field, keyword, false);
    if (!match.ok() || match.conditions.isEmpty())
        return std::nullopt;
    return list(match.conditions);
}

namespace PickerQueries {

namespace {

// Field names are read as Latin-1 column names and titles as UTF-8, since titles hold non-ASCII
// text. By default a column is a visible text column.
ListColumn col(const char *field, const char *title, ColumnKind kind = ColumnKind::Text, bool visible = true)
{
    ListColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.visible = visible;
    return c;
}

ListColumn hidden(const char *field, const char *title, ColumnKind kind = ColumnKind::Text)
{
    return col(field, title, kind, false);
}

TFieldObj field(const char *column, const char *caption)
{
    return {QString::fromLatin1(column), QString::fromUtf8(caption)};
}

PickerSource makeProducts()
{
    PickerSource s;
    // The key is SpCode. Only the first seven columns are visible; the rest are selected but
    // hidden.
    s.base = ListQuery(QStringLiteral("ZlSpInfo"),
                       {col("SpCode", "货品编码"), col("SpName", "货品名称"), col("SpKg", "规格型号"),
                        col("SpSn", "条码"), col("SpDw", "单位"), col("SpOutPrice", "送货单价", ColumnKind::Price),
                        col("SpState", "状态"), hidden("SpPinPai", "品牌"), hidden("SpColor", "颜色"),
                        hidden("SpClass", "类别", ColumnKind::Integer),
                        hidden("SpPrice", "采购进货价", ColumnKind::Price), hidden("SpNote", "备注"),
                        hidden("SpCount", "库存数量", ColumnKind::Quantity),
                        hidden("InputDate", "录入时间", ColumnKind::DateTime),
                        hidden("LastModDate", "最后修改时间", ColumnKind::DateTime), hidden("OperMan", "操作员"),
                        hidden("SpCosPrice", "成本价", ColumnKind::Price),
                        hidden("SpCosQty", "成本数量", ColumnKind::Quantity),
                        hidden("SpLow", "库存下限", ColumnKind::Quantity),
                        hidden("SpHi", "库存上限", ColumnKind::Quantity)},
                       {QStringLiteral("SpCode")});
    s.shownRows = {QStringLiteral("SpState = :spState"), {{QStringLiteral("spState"), MasterState::InUse}}};
    // Search captions need not equal the column titles; searchField matches against these captions
    // only.
    s.searchFields = {field("SpCode", "商品编码"), field("SpName", "商品名称"), field("SpKg", "规格型号"),
                      field("SpDw", "单位"), field("SpSn", "条码")};
    return s;
}

PickerSource makePartners()
{
    PickerSource s;
    s.base = ListQuery(QStringLiteral("ZlCustom"),
                       {col("CusCode", "客户编码"), col("CusName", "客户名称"), col("CusMan", "联系人"),
                        col("CusAddr", "联系地址"), col("CusPhone", "联系电话"), col("CusEmail", "电子邮箱"),
                        col("CusUrl", "企业网址"), col("CusFax", "传真号码")},
                       {QStringLiteral("CusCode")});
    s.shownRows = {QStringLiteral("CusState = :cusState"), {{QStringLiteral("cusState"), MasterState::InUse}}};
    s.searchFields = {field("CusCode", "往来单位简码"), field("CusName", "往来单位名称"), field("CusMan", "联系人"),
                      field("CusAddr", "联系地址"),     field("CusPhone", "联系电话"),    field("CusEmail", "电子邮箱"),
                      field("CusUrl", "网址"),          field("CusFax", "传真")};
    return s;
}

PickerSource makeEmployees()
{
    PickerSource s;
    s.base = ListQuery(QStringLiteral("ZlEmployee"),
                       {col("EmpCode", "工号"), col("EmpName", "姓名"), col("EmpSex", "性别"),
                        col("EmpPhone", "联系电话"), col("EmpAddr", "联系地址"),
                        col("EmpInDate", "入职日期", ColumnKind::Date), col("EmpNote", "描述")},
                       {QStringLiteral("EmpCode")});
    // Employees are filtered by MasterState::Employed, not InUse.
    s.shownRows = {QStringLiteral("EmpState = :empState"), {{QStringLiteral("empState"), MasterState::Employed}}};
    s.searchFields = {field("EmpCode", "工号"), field("EmpName", "姓名"), field("EmpSex", "性别"),
                      field("EmpPhone", "电话"), field("EmpAddr", "地址")};
    return s;
}

} // namespace

const PickerSource &products()
{
    // As a function-local static it is initialized once, even under concurrent first calls, and
    // the same object is returned for the rest of the program.
    static const PickerSource s = makeProducts();
    return s;
}

const PickerSource &partners()
{
    static const PickerSource s = makePartners();
    return s;
}

const PickerSource &employees()
{
    static const PickerSource s = makeEmployees();
    return s;
}

// A classId of 0 gives an empty condition, meaning no class filter. Any other id is bound as :cls
// into ProductStore's class clause.
ListCondition productClass(int classId)
{
    if (classId == 0)
        return {};
    return {ProductStore::classCondition(QStringLiteral(":cls")), {{QStringLiteral("cls"), classId}}};
}

ListCondition productBarcode(const QString &barcode)
{
    return SearchClause::textEquals(QStringLiteral("SpSn"), QStringLiteral("sSN"), barcode);
}

// A blank barcode, or one matchesNoText flags, returns an empty list without a query. All codes
// are read out before any product is loaded, and a code whose load returns nothing is skipped. The
// result comes in ascending SpCode.
QList<ZlSpInfo> enabledProductsWithBarcode(const Database &db, const QString &barcode)
{
    QList<ZlSpInfo> out;
    if (barcode.trimmed().isEmpty() || SearchClause::matchesNoText(barcode))
        return out;
    QSqlQuery q = db.run(QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE SpSn = :sSN AND SpState = :st ORDER BY SpCode"),
                         {{QStringLiteral("sSN"), barcode.trimmed()}, {QStringLiteral("st"), MasterState::InUse}});
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    const ProductStore store(db);
    for (const QString &code : codes)
        if (auto p = store.load(code))
            out << *p;
    return out;
}

// Lists the prices a customer was given for a product on SXCH lines with no BillType filter, so
// shipments and returns both appear. Each column's field is its alias and the expression its
// qualified column, because both joined tables have BillCode.
ListQuery priceHistory(const Dialect &dialect, const QString &customerCode, const QString &productCode,
                       const QDate &begin, const QDate &end)
{
    const auto expr = [](ListColumn c, const char *sql) {
        c.expression = QString::fromLatin1(sql);
        return c;
    };
    ListQuery q(QStringLiteral("SXCH a JOIN SXCH_2 b ON a.BillCode = b.BillCode"),
                {expr(col("BillCode", "单据编号"), "a.BillCode"),
                 expr(col("dDate", "业务日期", ColumnKind::Date), "a.dDate"),
                 expr(col("SXMan", "经手人"), "a.SXMan"),
                 expr(col("SpPrice", "单价", ColumnKind::Price), "b.SpPrice"),
                 expr(col("JK", "折扣", ColumnKind::Discount), "b.JK"),
                 expr(col("JKPrice", "折后价", ColumnKind::Price), "b.JKPrice"),
                 expr(hidden("LineID", "行号", ColumnKind::Integer), "b.ID")},
                {QStringLiteral("LineID")});
    // Each condition binds under its own name (sp, cus, dt), so the three cannot clash in one
    // statement.
    q.addCondition(SearchClause::textEquals(QStringLiteral("b.SpCode"), QStringLiteral("sp"), productCode));
    q.addCondition(SearchClause::textEquals(QStringLiteral("a.UnitCode"), QStringLiteral("cus"), customerCode));
    q.addCondition(SearchClause::dateRange(dialect, QStringLiteral("a.dDate"), ColumnKind::Date, begin, end,
                                           QStringLiteral("dt")));
    // Newest business date first; LineID is the key column.
    q.setOrder(QStringLiteral("dDate"), Qt::DescendingOrder);
    return q;
}

} // namespace PickerQueries

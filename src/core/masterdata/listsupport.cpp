/*
 * Declares what the customer, employee and product list windows query, a product class filter, and
 * the receipt check run before a bill is changed. Columns are built with the local helpers col()
 * and hidden(), in the order the lists show them, and each query names its table and its key
 * column. employeeList computes its default flag in SQL from a bound name, and
 * productClassCondition leaves the class subtree test to ProductStore::classCondition.
 */
#include "listsupport.h"

#include "data/database.h"
#include "data/searchclause.h"
#include "productstore.h"

namespace ListSupport {

namespace {

// The field is read as Latin-1 and the title as UTF-8, so titles may hold Chinese text while field
// names stay ASCII.
ListColumn col(const char *field, const char *title, ColumnKind kind = ColumnKind::Text, bool visible = true)
{
    ListColumn c;
    c.field = QLatin1String(field);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    c.visible = visible;
    return c;
}

// Hidden columns are still part of the query, so their values stay readable even though the list
// does not show them.
ListColumn hidden(const char *field, const char *title, ColumnKind kind = ColumnKind::Text)
{
    return col(field, title, kind, false);
}

}

ListQuery customerList()
{
    // Columns without a caption show their field name.
    return ListQuery(QStringLiteral("ZlCustom"),
                     {col("CusCode", "客户编码"), col("CusName", "客户名称"), col("CusMan", "联系人"),
                      col("CusAddr", "联系地址"), col("CusPhone", "联系电话"), col("CusEmail", "电子邮箱"),
                      col("CusUrl", "公司网址"), col("CusFax", "传真"), col("CusNote", "备注说明"),
                      col("CusBank", "开户行"), col("CusAccNo", "开户帐号"), col("CusTaxNo", "税号"),
                      hidden("CusType", ""), col("CusState", "使用状态"),
                      col("InputDate", "录入时间", ColumnKind::DateTime),
                      col("LastModDate", "最后修改时间", ColumnKind::DateTime), col("OperMan", "操作员"),
                      col("YsMoney", "", ColumnKind::Money), col("YfMoney", "", ColumnKind::Money),
                      hidden("CusPrice", "", ColumnKind::Price)},
                     {QStringLiteral("CusCode")});
}

ListQuery employeeList(const QString &defaultEmp)
{
    ListColumn isDefault = col("IfDefault", "是否默认", ColumnKind::Bool);
    // Trimmed here and compared with TRIM(EmpName), so " Li " in the settings matches a stored "Li
    // ".
    const QString name = defaultEmp.trimmed();
    // With no default name the flag is the constant FALSE and carries no placeholder; only the
    // CASE expression uses :sDefaultEmp.
    isDefault.expression = name.isEmpty() ? QStringLiteral("FALSE")
                                          : QStringLiteral("CASE WHEN TRIM(EmpName) = :sDefaultEmp THEN TRUE ELSE FALSE END");
    ListQuery query(QStringLiteral("ZlEmployee"),
                     {col("EmpCode", "工号"), col("EmpName", "职员姓名"), col("EmpSex", "性别"),
                      col("EmpPhone", "电话"), col("EmpAddr", "联系地址"),
                      col("EmpInDate", "入职日期", ColumnKind::Date), col("EmpNote", "职员说明"),
                      col("EmpState", "状态"), col("OperMan", "操作员"),
                      col("InputDate", "录入时间", ColumnKind::DateTime),
                      col("LastModDate", "最后修改时间", ColumnKind::DateTime), isDefault},
                     {QStringLiteral("EmpCode")});
    // The parameter is bound only in the case where the expression uses it.
    if (!name.isEmpty())
        query.bindColumnValue(QStringLiteral("sDefaultEmp"), name);
    return query;
}

ListQuery productList()
{
    return ListQuery(QStringLiteral("ZlSpInfo"),
                     {col("SpCode", "货品编码"), col("SpName", "货品名称"), hidden("SpPinPai", "品牌"),
                      hidden("SpColor", "颜色"), col("SpKg", "规格型号"), col("SpSn", "条形码"),
                      hidden("SpClass", "", ColumnKind::Integer), col("SpDw", "单位"),
                      hidden("SpPrice", "采购进货价", ColumnKind::Price),
                      col("SpOutPrice", "送货单价", ColumnKind::Price), col("SpNote", "备注"),
                      hidden("SpCount", "库存数量", ColumnKind::Quantity),
                      col("InputDate", "录入时间", ColumnKind::DateTime),
                      col("LastModDate", "最后修改时间", ColumnKind::DateTime), col("OperMan", "操作员"),
                      col("SpState", "状态"), hidden("SpCosPrice", "", ColumnKind::Price),
                      hidden("SpLow", "库存下限", ColumnKind::Quantity),
                      hidden("SpHi", "库存上限", ColumnKind::Quantity)},
                     {QStringLiteral("SpCode")});
}

ListCondition productClassCondition(int classId)
{
    // Any id of zero or below gives an empty condition, so the list is not filtered by class.
    if (classId <= 0)
        return {};
    // The placeholder ":cls" passed to classCondition is bound to classId under the name "cls".
    return {ProductStore::classCondition(QStringLiteral(":cls")), {{QStringLiteral("cls"), classId}}};
}

bool receiptRefersToBill(const Database &db, const QString &billCode)
{
    // When SearchClause::matchesNoText holds for the code, no query runs and the answer is false.
    if (SearchClause::matchesNoText(billCode))
        return false;
    // scalar returns an invalid QVariant when no row matches; LIMIT 1 stops at the first matching
    // receipt line.
    return db.scalar(QStringLiteral("SELECT 1 FROM SXSK_2 WHERE BusBillCode=:sCode LIMIT 1"),
                     {{QStringLiteral("sCode"), billCode.trimmed()}})
        .isValid();
}

}

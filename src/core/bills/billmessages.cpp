/*
 * Builds the user-facing texts of the bill checks and stores that need a line number, a column or
 * a bill code filled in. It also holds the bill date range check and the per-kind texts of the
 * list windows. Each builder trims the cell text or code it embeds, so a padded grid cell or code
 * appears as typed.
 */
#include "billmessages.h"

namespace BillMessages {

QString notANumber(int line, const QString &column, const QString &text)
{
    // The two-argument arg fills %2 and %3 in one pass, so a column name that itself contains "%3"
    // is not replaced again by the cell text.
    return QStringLiteral("第%1行的%2“%3”不是有效的数字，请重新输入。").arg(line).arg(column, text.trimmed());
}

QString outOfRange(int line, const QString &column)
{
    return QStringLiteral("第%1行的%2超出了允许的范围，请重新输入。").arg(line).arg(column);
}

QString duplicateLineNumber(int line)
{
    return QStringLiteral("明细行序号%1重复。").arg(line);
}

QString discountedPriceMismatch(int line)
{
    return QStringLiteral("第%1行的折后价不等于单价乘以折扣，请重新计算。").arg(line);
}

QString amountMismatch(int line)
{
    return QStringLiteral("第%1行的金额不等于数量乘以折后价，请重新计算。").arg(line);
}

QString badLineNumber(int line)
{
    return QStringLiteral("明细行序号%1无效。").arg(line);
}

QString badReceiptLineType(int line, const QString &text)
{
    // The two allowed texts are the BillTypes constants, so the message names exactly what
    // kindOfReceiptLineType accepts.
    return QStringLiteral("第%1行的单据类型“%2”无效，只能是“%3”或“%4”。")
        .arg(line)
        .arg(text.trimmed(), BillTypes::ShipmentLineType, BillTypes::ReturnLineType);
}

QString duplicateReceiptBill(const QString &code)
{
    return QStringLiteral("本单据【单据编号：") + code.trimmed() + QStringLiteral("】已经存在于列表中，请重新选择。");
}

QString paidBillMissing(const QString &code)
{
    return QStringLiteral("收款明细中的业务单据【%1】已不存在，操作已取消。").arg(code.trimmed());
}

QString billNotPayable(const QString &code)
{
    return QStringLiteral("业务单据【%1】不存在或尚未审核，不能收款。").arg(code.trimmed());
}

QString billOfOtherCustomer(const QString &code)
{
    return QStringLiteral("业务单据【%1】不是本收款单客户的单据，不能在本单中收款。").arg(code.trimmed());
}

QString receivedOutOfRange(const QString &code)
{
    return QStringLiteral("业务单据【%1】的已收金额将超出允许的范围，不能审核。").arg(code.trimmed());
}

// A null or invalid QDate fails first. Both bounds are inclusive, so 1900-01-01 and 9999-12-31
// pass while 1899-12-31 fails.
bool dateInRange(const QDate &date)
{
    return date.isValid() && date >= QDate(1900, 1, 1) && date <= QDate(9999, 12, 31);
}

// One case per BillKind. The brace lists fill ListTexts in field order: noBill, deleteQuestion,
// noBillToApprove, approved, unapproved, deleteFailed.
ListTexts listTexts(BillKind kind)
{
    switch (kind) {
    case BillKind::Shipment:
        return {QStringLiteral("当前没有货品销售单记录。"), QStringLiteral("是否真的要删除当前选中的货品销售单？"),
                QStringLiteral("当前没有销售单据。"), QStringLiteral("单据审核成功。"), QStringLiteral("单据去审成功。"),
                QStringLiteral("单据删除失败。错误信息：")};
    case BillKind::Return:
        return {QStringLiteral("当前没有销售退货单记录。"), QStringLiteral("是否真的要删除当前选中的销售退货单？"),
                QStringLiteral("当前没有退货单据。"), QStringLiteral("单据审核成功。"), QStringLiteral("单据去审成功。"),
                QStringLiteral("单据删除失败。错误信息：")};
    case BillKind::Receipt:
        return {QStringLiteral("当前没有收款单记录。"), QStringLiteral("是否真的要删除当前选中的收款单？"),
                QStringLiteral("当前没有收款单据。"), QStringLiteral("单据审核已成功。"), QStringLiteral("单据去审已成功。"),
                QStringLiteral("删除失败。错误信息：")};
    }
    // Reached only for a value outside the three enumerators, such as a cast int; the window then
    // gets empty texts.
    return {};
}

}

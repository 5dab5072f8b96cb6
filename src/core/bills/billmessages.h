#pragma once

#include "billtypes.h"

#include <QDate>
#include <QString>

/** The texts the bill checks and stores answer with. */
namespace BillMessages {

// Checks of a bill before it is saved.
inline const QString EmptyCode = QStringLiteral("单据编号不能为空。");
inline const QString InvalidDate = QStringLiteral("业务日期无效，请重新选择。");
inline const QString NoHandler = QStringLiteral("请选择经手人。");
inline const QString NoCustomer = QStringLiteral("请选择客户名称。");
inline const QString NoReturnCustomer = QStringLiteral("请选择退货客户名称。");
inline const QString NoReceiptCustomer = QStringLiteral("请选择待收款的客户名称。");
inline const QString NoCarrier = QStringLiteral("使用物流信息已经被选择，请选择承运单位。");
inline const QString SalesLinesIncomplete = QStringLiteral("表格中的货品资料填写不完整。如：数量、单价等货品信息");
inline const QString ReceiptLinesIncomplete = QStringLiteral("表格中的业务单据信息填写不完整。");

/** A number cell whose text is not a number ("1.2.3"); `line` is the line number shown in the grid. */
QString notANumber(int line, const QString &column, const QString &text);
/** A number too large for an amount. */
QString outOfRange(int line, const QString &column);
QString duplicateLineNumber(int line);
/** A line whose discounted price is not its price times its discount. */
QString discountedPriceMismatch(int line);
/** A line whose amount is not its quantity times its discounted price. */
QString amountMismatch(int line);
QString badLineNumber(int line);
/** A receipt line whose type text is neither of the two bill kinds. */
QString badReceiptLineType(int line, const QString &text);
/** The same business bill twice in one receipt. */
QString duplicateReceiptBill(const QString &code);

// Stores.
inline const QString NotFound = QStringLiteral("该单据已不存在，可能已被删除。");
inline const QString NotSaved = QStringLiteral("单据尚未保存，不能执行审核操作。");
inline const QString ReceiptNotSaved = QStringLiteral("本单据尚未保存，不能执行审核操作。");
inline const QString AlreadyApproved = QStringLiteral("单据已经处于审核状态，不需执行此操作。");
inline const QString AlreadyUnapproved = QStringLiteral("单据已经处于未审核状态，不需执行此操作。");
inline const QString ApprovedCannotEdit = QStringLiteral("已审核的单据不能修改，请去审后再修改。");
inline const QString ApprovedCannotDelete = QStringLiteral("单据已审核不能删除，请去审后再删除。");
inline const QString ApprovedReceiptCannotDelete = QStringLiteral("已审核的单据不能删除，请作去审处理后再删除。");
inline const QString ReceivedCannotUnapprove = QStringLiteral("本单据已发生过收款动作，不能去审。");
inline const QString ReceivedCannotDelete = QStringLiteral("本单据已发生过收款动作，不能删除。");
inline const QString NoLines = QStringLiteral("单据没有明细行，不能保存。");
inline const QString NoLinesCannotApprove = QStringLiteral("单据没有明细行，不能审核。");
inline const QString LastLineCannotDelete =
    QStringLiteral("单据至少要保留一行明细，不能删除最后一行。如要作废整张单据，请在单据列表中删除该单据。");
inline const QString DateOutOfRange = QStringLiteral("业务日期必须在1900-01-01至9999-12-31之间，请重新选择。");
inline const QString TotalOutOfRange = QStringLiteral("单据的合计金额或合计数量超出了允许的范围，请分开多张单据录入。");
inline const QString ReceiptTotalOutOfRange = QStringLiteral("本次收款的合计金额超出了允许的范围，请分开多张收款单录入。");

/** A receipt line names a bill that does not exist (any more) as the line's kind. */
QString paidBillMissing(const QString &code);
/** A receipt may only pay approved bills. */
QString billNotPayable(const QString &code);
/** A receipt may only pay bills of its own customer. */
QString billOfOtherCustomer(const QString &code);
/** Approving a receipt would take a bill's received money beyond the limit. */
QString receivedOutOfRange(const QString &code);
/** True when a bill date lies in 1900-01-01 .. 9999-12-31. */
bool dateInRange(const QDate &date);

/** The texts of one bill list window. */
struct ListTexts
{
    QString noBill;          ///< nothing to edit, view or delete
    QString deleteQuestion;
    QString noBillToApprove; ///< nothing to approve or unapprove
    QString approved;
    QString unapproved;
    QString deleteFailed;    ///< prefix before the driver's message
};
ListTexts listTexts(BillKind kind);

}

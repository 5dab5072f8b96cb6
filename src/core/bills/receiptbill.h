#pragma once

#include "app/money.h"
#include "billtypes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

/**
 * One line of a receipt (`SXSK_2`): the bill it pays and the amount. A return
 * bill's line carries a negative amount (money paid back).
 */
struct ReceiptLine
{
    int SH = 0;
    QString BusBillCode;    ///< the shipment or return bill paid
    QString BillType;       ///< "销售出货单" or "销售退货单"
    Money ThisGet;          ///< received now (negative for a return)
    QString GetNote;

    /**
     * Read from the paid bill, not stored, signed as the receipt shows them
     * (negated for a return): its amount, what was received before, what is
     * still open. `billFound` is false when the bill no longer exists.
     */
    bool billFound = false;
    Money Receivable;
    Money Received;
    Money Outstanding() const { return Receivable - Received; }
};

/** A receipt (`SXSK`) with its lines. */
struct ReceiptBill
{
    QString BillCode;
    QDate dDate;
    QString SKMan;          ///< handler who collected
    QString UnitCode;
    QString TheUnit;
    QString SKNote;
    Money GetedMoney;       ///< total of the lines
    bool IsSH = false;
    QString SHMan;
    QString OperMan;
    QDateTime InputDate;
    QDateTime LastDate;
    QList<ReceiptLine> lines;

    QString partnerText() const;
    void setPartner(const QString &text);

    static Money sumLines(const QList<ReceiptLine> &lines);
};

/** A receipt line as the entry grid holds it. */
struct ReceiptLineText
{
    int SH = 0;
    QString BusBillCode;
    QString BillType;
    QString Receivable;     ///< "应收金额"
    QString Received;       ///< "已收金额"
    QString Outstanding;    ///< "未收金额"
    QString ThisGet;        ///< "收款金额"
    QString GetNote;

    bool hasBill() const { return !BusBillCode.trimmed().isEmpty(); }
    /** The texts a loaded line is shown with (amounts with the money pattern). */
    static ReceiptLineText fromLine(const ReceiptLine &line, const NumberPatterns &patterns);
};

/** An approved bill of a customer that is not fully received: a row of the receipt's bill picker. */
struct OpenBill
{
    QString BillCode;
    BillKind kind = BillKind::Shipment;
    QDate dDate;
    QString UnitCode;
    QString TheUnit;
    QString SXMan;
    QString DBillCode;
    Money BillMoney;        ///< signed: negative for a return
    Money GetedMoney;       ///< signed
    Money NoGet() const { return BillMoney - GetedMoney; }
    QString SxNote;
};

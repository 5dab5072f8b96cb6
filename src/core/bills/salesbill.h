#pragma once

#include "app/money.h"
#include "billtypes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

/** One line of a shipment or return bill (`SXCH_2`). */
struct SalesBillLine
{
    int SH = 0;             ///< line number, the line's key within its bill
    QString SpCode;
    QString SpName;
    QString SpKg;
    QString SpDW;
    Money SpQty;
    Money SpPrice;
    Money JK = Money::fromInt(1); ///< discount factor, 1 = none (a double column, kept to four places)
    Money JKPrice;          ///< price after discount
    Money SpMoney;          ///< line amount
    QString SpNote;

    bool operator==(const SalesBillLine &) const = default;
};

/** Totals of a bill's lines: what the header stores. */
struct SalesTotals
{
    Money BillQty;
    Money BillMoney;

    bool operator==(const SalesTotals &) const = default;
};

/**
 * A shipment or return bill (`SXCH` with `BillType` 1 or 2) with its lines:
 * every column the bill windows show or write.
 */
struct SalesBill
{
    BillKind BillType = BillKind::Shipment;
    QString BillCode;
    QDate dDate;
    QString SXMan;          ///< handler, an employee's name
    QString UnitCode;       ///< customer code
    QString TheUnit;        ///< customer name
    QString UnitAddr;       ///< delivery address / contact address
    QString UnitMan;        ///< consignee / contact
    QString UnitPhone;
    QString DBillCode;      ///< customer's order number
    Money BillQty;
    Money BillMoney;
    Money YhMoney;          ///< allowance; return bills never write it
    Money YsMoney;          ///< receivable (refund for a return): the lines' amount
    Money GetedMoney;       ///< received (refunded) so far; only receipt approvals change it
    bool IsOver = false;    ///< GetedMoney is not below YsMoney
    bool IsSH = false;
    QString SHMan;
    bool IsFp = false;      ///< FpCode is not empty
    QString FpCode;
    QString MoneyType;
    QString ShType;
    QString WlUnit;
    QString WLMan;
    QString WLPhone;
    QString WLBillCode;
    Money WLMoney;
    QString SxNote;
    QString OperMan;
    QDateTime InputDate;
    QDateTime LastDate;
    QList<SalesBillLine> lines;

    /** Amount still open (`NoGet`). */
    Money NoGet() const { return YsMoney - GetedMoney; }
    /** The partner field's text: code, ")", name. */
    QString partnerText() const;
    /** Splits a partner field's text at the first ")" into UnitCode and TheUnit (trimmed). */
    void setPartner(const QString &text);

    static SalesTotals sumLines(const QList<SalesBillLine> &lines);
};

/** Which optional header rows the bill window uses (its two check boxes). */
struct SalesBillOptions
{
    bool useContact = false;   ///< "使用客户联系信息": store UnitAddr, UnitMan, UnitPhone
    bool useLogistics = false; ///< "使用物流信息": require a carrier; store WlUnit ... WLMoney

    static SalesBillOptions all() { return {true, true}; }
};

/** A bill line as the entry grid holds it: the text of each cell. */
struct SalesLineText
{
    int SH = 0;
    QString SpCode;
    QString SpName;
    QString SpKg;
    QString SpDW;
    QString SpQty;
    QString SpPrice;
    QString JK;
    QString JKPrice;
    QString SpMoney;
    QString SpNote;

    /** A grid row counts as a line when it holds a product code. */
    bool hasProduct() const { return !SpCode.trimmed().isEmpty(); }
    /**
     * The texts a stored line is shown with: quantity and discount with the
     * count pattern, prices with the price pattern, amount with the money
     * pattern; a value with more decimals than its pattern shows all of them,
     * so that saving an opened bill unchanged changes nothing.
     */
    static SalesLineText fromLine(const SalesBillLine &line, const NumberPatterns &patterns);
};

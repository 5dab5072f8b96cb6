/*
 * Makes up shipment bills and one-line receipts from the caller's random generator, so a given
 * seed repeats the same workload. Bill lines carry no discount, and each line's amount is quantity
 * times price.
 */
#pragma once

#include "bills/billtypes.h"
#include "bills/receiptbill.h"
#include "bills/salesbill.h"

#include <QDate>
#include <QRandomGenerator>
#include <QString>

/** Bills and receipts a shop would enter, made up from a random source. */
namespace Workload {

/* Zero-padded to five digits: 7 gives KH00007. */
inline QString customerCode(int n) { return QStringLiteral("KH%1").arg(n, 5, 10, QLatin1Char('0')); }

inline SalesBill bill(QRandomGenerator &rnd, BillKind kind, int customer, const QDate &day)
{
    SalesBill b;
    b.BillType = kind;
    b.dDate = day;
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = customerCode(customer);
    b.TheUnit = QStringLiteral("客户%1").arg(customer);
    /* One to six lines per bill, numbered SH 1 upward. */
    const int lines = 1 + int(rnd.bounded(6));
    for (int sh = 1; sh <= lines; ++sh) {
        SalesBillLine l;
        l.SH = sh;
        const int product = 1 + int(rnd.bounded(200));
        l.SpCode = QStringLiteral("SP%1").arg(product, 6, 10, QLatin1Char('0'));
        l.SpName = QStringLiteral("商品%1").arg(product);
        l.SpDW = QStringLiteral("件");
        l.SpQty = Money::fromInt(1 + int(rnd.bounded(20)));
        l.SpPrice = Money::fromInt(1 + int(rnd.bounded(500)));
        /* No discount, so the discounted price equals the price and the amount is quantity times
           price, e.g. 3 × 20 = 60. */
        l.JKPrice = l.SpPrice;
        l.SpMoney = l.SpQty.multipliedBy(l.JKPrice);
        b.lines << l;
    }
    return b;
}

/** A receipt of the customer paying `amount` of one shipment bill. */
inline ReceiptBill receipt(const QString &unitCode, const QString &billCode, Money amount, const QDate &day)
{
    ReceiptBill r;
    r.dDate = day;
    r.SKMan = QStringLiteral("李四");
    r.UnitCode = unitCode;
    r.TheUnit = QStringLiteral("客户");
    ReceiptLine l;
    l.SH = 1;
    l.BusBillCode = billCode;
    l.BillType = QStringLiteral("销售出货单");
    l.ThisGet = amount;
    r.lines << l;
    /* The receipt's total equals its single line's amount. */
    r.GetedMoney = amount;
    return r;
}

}

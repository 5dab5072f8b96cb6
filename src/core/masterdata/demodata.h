#pragma once

#include "bills/billtypes.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

class Database;

/** What DemoData::fillMasterData writes. */
struct DemoOptions
{
    int products = 300;
    int customers = 100;
    int employees = 12;
    /** The same seed gives the same records (apart from the time stamps). */
    quint64 seed = 20240601;
    /** Written into OperMan. */
    QString operMan = QStringLiteral("超级管理员");
};

struct DemoSummary
{
    int classes = 0;
    qint64 products = 0;
    qint64 customers = 0;
    int employees = 0;
    qint64 elapsedMs = 0;
};

/** What DemoData::fillBills writes. */
struct BillDemoOptions
{
    /** Shipment and return bills together. */
    int bills = 1000;
    int returnPercent = 10;
    /** Share of the bills that get approved. */
    int approvePercent = 92;
    /** Share of the approved bills that a receipt pays. */
    int paidPercent = 85;
    /** Share of the receipts that get approved. */
    int receiptApprovePercent = 90;
    /** Lines of each shipment bill; 0 gives one to five, most of them one to three. */
    int linesPerBill = 0;
    /** Bills are dated over this many days up to `today`. */
    int days = 730;
    QDate today = QDate::currentDate();
    quint64 seed = 20240601;
    QString operMan = QStringLiteral("超级管理员");
    /** The display patterns the bill lines are computed to. */
    NumberPatterns patterns;
    /** Bills per transaction. */
    int batch = 1000;
};

struct BillDemoSummary
{
    qint64 shipments = 0;
    qint64 returns = 0;
    qint64 lines = 0;
    qint64 approved = 0;
    qint64 receipts = 0;
    qint64 receiptsApproved = 0;
    qint64 billsMs = 0;    ///< writing and approving the bills
    qint64 receiptsMs = 0; ///< writing and approving the receipts
    qint64 elapsedMs = 0;
};

/**
 * Realistic master data for trying the program out and for measuring it on
 * large books.
 */
namespace DemoData {

/**
 * Fills an account set that has no products, classes, customers or
 * employees yet (anything else is refused with SalesError): a three-level
 * class tree, `products` products with EAN-13 bar codes, `customers`
 * customers and `employees` employees, plus the units, models (规格),
 * brands and other lookup names they use. One transaction: all or nothing.
 *
 * Classes, employees and lookup names go through the stores with their
 * checks. Products and customers go through the stores' bulk inserts, which
 * skip the per-row duplicate test: the codes made here (SP000001...,
 * KH000001...) are unique by construction and the table is known to be empty.
 */
DemoSummary fillMasterData(const Database &db, const DemoOptions &o = {});

/** True when the account set holds products, classes, customers or employees. */
bool hasMasterData(const Database &db);

/**
 * Adds bills to an account set that holds demo master data (enabled
 * products and customers, employed employees; refused with SalesError
 * otherwise), through the bill stores with their checks: shipment bills and
 * about `returnPercent` in a hundred return bills dated over the last `days`
 * days, each with one to five lines of the products at their sale price, some
 * with a discount; most of them approved; then receipts paying most approved
 * bills of a customer, in full or in part, most of them approved. Codes are
 * drawn for each bill's own date. Works in transactions of `batch` bills;
 * a failure keeps the batches written before it.
 */
BillDemoSummary fillBills(const Database &db, const BillDemoOptions &o = {});

/** The EAN-13 check digit of twelve digits; -1 when the text is not twelve digits. */
int ean13CheckDigit(const QString &twelveDigits);
/** True for thirteen digits whose last is the check digit of the first twelve. */
bool isValidEan13(const QString &code);

}

#pragma once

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

/** The EAN-13 check digit of twelve digits; -1 when the text is not twelve digits. */
int ean13CheckDigit(const QString &twelveDigits);
/** True for thirteen digits whose last is the check digit of the first twelve. */
bool isValidEan13(const QString &code);

}

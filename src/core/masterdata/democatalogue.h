#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/** Word lists the demo data is drawn from. Internal to DemoData. */
namespace DemoCatalogue {

/** One way a product is sold: its model (规格), unit and usual price. */
struct Variant
{
    QString spec;
    QString unit;
    int cents;            ///< usual sale price, in fen
};

struct Item
{
    QString stem;         ///< "苏打饼干"
    QList<Variant> variants;
    bool needsFlavour = false; ///< the stem never stands without one ("橙汁", never "汁")
};

/** A class at the bottom of the tree and what its products look like. */
struct Leaf
{
    QStringList path;     ///< class names from the top level down
    QStringList brands;
    QStringList flavours; ///< may be empty; goes between brand and stem
    QList<Item> items;
};

struct City
{
    QString province;     ///< empty for the municipalities
    QString city;
    QString areaCode;
    QString regionCode;   ///< six digits of the tax number
    QStringList districts;
};

const QList<Leaf> &leaves();
const QList<City> &cities();
const QStringList &roads();
const QStringList &surnames();
const QStringList &maleGiven();
const QStringList &femaleGiven();
const QStringList &tradeNameChars();
const QStringList &industries();
const QStringList &companyForms();
const QStringList &shopForms();
const QStringList &banks();
const QStringList &customerNotes();
const QStringList &productNotes();
const QStringList &colours();
const QStringList &inOutTypes();
const QStringList &moneyTypes();
const QStringList &deliveryTypes();
const QStringList &mailDomains();

}

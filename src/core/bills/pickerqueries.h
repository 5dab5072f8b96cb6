#pragma once

#include "data/listquery.h"
#include "data/searchclause.h"
#include "masterdata/productstore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Database;
class Dialect;

/**
 * What one picker lists: its columns, the rows it may ever show (enabled
 * products and partners, employed employees) and its search fields.
 */
struct PickerSource
{
    /** The columns with no condition; the first key is the row's code. */
    ListQuery base;
    /** The rows a bill may use; part of every list the picker shows. */
    ListCondition shownRows;
    /** The entries of the search-field combo, in order. */
    QList<TFieldObj> searchFields;

    /** The shown rows narrowed by `more`. */
    ListQuery list(const QList<ListCondition> &more = {}) const;
    /** The column a combo caption stands for; empty when it stands for none. */
    QString searchField(const QString &caption) const;
    /**
     * The shown rows whose column (chosen by its combo caption) contains the
     * trimmed keyword; %, _ and quotes in the keyword match themselves.
     * nullopt for a caption that names no field or a blank keyword.
     */
    std::optional<ListQuery> search(const Dialect &dialect, const QString &caption, const QString &keyword) const;
};

namespace PickerQueries {

/** Products: every column of ZlSpInfo, enabled ones only; stock titled "库存数量". */
const PickerSource &products();
/** Partners of every type whose state is enabled. */
const PickerSource &partners();
/** Employees still employed. */
const PickerSource &employees();

/** Products of the class and of every class below it; class 0 (the root) adds no condition. */
ListCondition productClass(int classId);
/** Products carrying exactly this bar code (trimmed). */
ListCondition productBarcode(const QString &barcode);

/** The enabled products with this bar code (trimmed), by code; none for a blank code. */
QList<ZlSpInfo> enabledProductsWithBarcode(const Database &db, const QString &barcode);

/**
 * Lines of shipment and return bills, approved or not, that sold the product
 * to the customer between the two days (whole days). Newest first.
 */
ListQuery priceHistory(const Dialect &dialect, const QString &customerCode, const QString &productCode,
                       const QDate &begin, const QDate &end);

} // namespace PickerQueries

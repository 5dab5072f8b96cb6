#pragma once

#include "app/money.h"

#include <QVariant>
#include <optional>

class QAbstractItemModel;

/**
 * Implemented by list models that can total a column in the database, so a
 * footer sum does not have to read every row of a large result.
 */
class ColumnSumSource
{
public:
    virtual ~ColumnSumSource() = default;
    /** The column's total over every row; nullopt when this column is not summed here. */
    virtual std::optional<Money> columnSum(int column) const = 0;
    /** A total written as the column shows its values; empty to leave it to columnTotalText. */
    virtual QString columnSumText(int column, Money total) const
    {
        Q_UNUSED(column);
        Q_UNUSED(total);
        return {};
    }
};

/**
 * A cell value as an amount: Money itself, integers, finite doubles and numeric
 * text ("1,234.50"). Null values, other types and other text give nullopt.
 */
std::optional<Money> moneyFromVariant(const QVariant &value);

/** Sums the column's Qt::EditRole values over every row, fetching lazy models to the end. */
Money sumModelRows(QAbstractItemModel *model, int column);

/** The model's own total when it implements ColumnSumSource for the column, else sumModelRows. */
Money sumModelColumn(QAbstractItemModel *model, int column);

/**
 * A column's total written the way the column shows its values: the model's
 * own text when it implements ColumnSumSource, else the fewest decimals its
 * rows show (two for Money values shown without text), kept longer when the
 * total itself has more (NumberFormat::formatKeep).
 */
QString columnTotalText(const QAbstractItemModel *model, int column, Money total);

/** Fetches a lazily filled model until it has every row. */
void fetchAllRows(QAbstractItemModel *model);

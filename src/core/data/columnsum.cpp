#include "columnsum.h"

#include <QAbstractItemModel>
#include <cmath>

std::optional<Money> moneyFromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Money::fromInt(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return Money::fromDouble(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return Money::parse(value.toString());
    default:
        return std::nullopt;
    }
}

void fetchAllRows(QAbstractItemModel *model)
{
    if (!model)
        return;
    const QModelIndex root;
    while (model->canFetchMore(root)) {
        const int before = model->rowCount(root);
        model->fetchMore(root);
        if (model->rowCount(root) == before)
            break; // a model that promises rows and brings none
    }
}

Money sumModelRows(QAbstractItemModel *model, int column)
{
    Money total;
    if (!model || column < 0 || column >= model->columnCount())
        return total;
    fetchAllRows(model);
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (auto v = moneyFromVariant(model->index(r, column).data(Qt::EditRole)))
            total += *v;
    }
    return total;
}

Money sumModelColumn(QAbstractItemModel *model, int column)
{
    if (const auto *source = dynamic_cast<const ColumnSumSource *>(model)) {
        if (auto total = source->columnSum(column))
            return *total;
    }
    return sumModelRows(model, column);
}

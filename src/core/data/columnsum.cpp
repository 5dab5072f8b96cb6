/*
 * Turns model cells into Money amounts and totals one column of a Qt item model. A model that
 * implements ColumnSumSource is asked first for its own total and its own text; otherwise every
 * row is read, after a lazy model has been fetched to its end. columnTotalText takes the decimal
 * count from the display texts of the rows and formats the total with NumberFormat::formatKeep.
 */
#include "columnsum.h"

#include "app/numberformat.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <cmath>

namespace {

/** Decimals shown by a numeric text, nullopt for other text. */
std::optional<int> shownDecimals(const QString &text)
{
    // Capture 2 holds the digits after the point, so " 1,234.50 " gives 2; "12" has no point, the
    // group is unmatched and its length is 0.
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?[\d,]*(\.(\d*))?\s*$)"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    const auto m = re.match(text);
    // The pattern also accepts ".", "-", "," and blanks alone, so a text without any digit is
    // refused here.
    if (!m.hasMatch() || !text.contains(digit))
        return std::nullopt;
    return int(m.capturedLength(2));
}

} // namespace

std::optional<Money> moneyFromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Money is tested before the switch because its type id is none of the ids listed below.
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
        // NaN and infinity give nullopt, so such cells add nothing to a sum.
        if (!std::isfinite(d))
            return std::nullopt;
        return Money::fromDouble(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Byte arrays go through toString, so they parse the same way as text.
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
        // Without this check a model that keeps answering canFetchMore but adds no rows would loop
        // forever.
        if (model->rowCount(root) == before)
            break; // a model that promises rows and brings none
    }
}

Money sumModelRows(QAbstractItemModel *model, int column)
{
    Money total;
    // A missing model or a column outside the model returns the default-constructed Money.
    if (!model || column < 0 || column >= model->columnCount())
        return total;
    // Rows are fetched before rowCount is taken, so a lazy model is counted in full.
    fetchAllRows(model);
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        // The raw EditRole value is used rather than the shown text; cells that do not convert are
        // skipped, not counted as errors.
        if (auto v = moneyFromVariant(model->index(r, column).data(Qt::EditRole)))
            total += *v;
    }
    return total;
}

Money sumModelColumn(QAbstractItemModel *model, int column)
{
    if (const auto *source = dynamic_cast<const ColumnSumSource *>(model)) {
        // nullopt means the model does not total this column, so the rows are summed here instead.
        if (auto total = source->columnSum(column))
            return *total;
    }
    return sumModelRows(model, column);
}

QString columnTotalText(const QAbstractItemModel *model, int column, Money total)
{
    if (const auto *source = dynamic_cast<const ColumnSumSource *>(model)) {
        const QString text = source->columnSumText(column, total);
        if (!text.isEmpty())
            return text;
    }
    // A row may show more decimals than the column's pattern; the fewest shown is the pattern.
    std::optional<int> fewest;
    bool amounts = false;
    // Only rows the model already holds are read; nothing is fetched here.
    for (int r = 0; model && r < model->rowCount(); ++r) {
        const QModelIndex idx = model->index(r, column);
        const QVariant value = idx.data(Qt::EditRole);
        if (value.isNull())
            continue;
        amounts = amounts || value.metaType() == QMetaType::fromType<Money>();
        if (const auto d = shownDecimals(idx.data(Qt::DisplayRole).toString()))
            fewest = std::min(fewest.value_or(*d), *d);
    }
    // Amounts that show no text of their own are money: two decimals.
    const int decimals = fewest.value_or(amounts ? 2 : 0);
    return NumberFormat::formatKeep(total, NumberFormat::patternFor(decimals));
}

/*
 * Turns a report's data into a flat table and writes it as CSV or as an xlsx workbook. detailOnly
 * decides once whether master columns are put in front of the detail columns; headers() and rows()
 * apply the same decision so titles and cells line up, and both writers call the two together.
 * Values become text for CSV, while for xlsx numeric kinds keep their type. Both writers report
 * failure as SalesError.
 */
#include "reportexport.h"

#include "app/error.h"
#include "app/money.h"
#include "data/xlsxexport.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QStandardItemModel>

namespace ReportExport {

namespace {

// Names compared in order, ignoring case; captions and formats are not compared.
bool sameFields(const QList<ReportField> &a, const QList<ReportField> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name.compare(b[i].name, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Master columns are left out when there are no master fields, or when they name the same fields
// as the detail set.
bool detailOnly(const ReportData &data)
{
    return data.masterFields.isEmpty() || sameFields(data.masterFields, data.detailFields);
}

QList<ReportField> columns(const ReportData &data)
{
    return detailOnly(data) ? data.detailFields : data.masterFields + data.detailFields;
}

/** Field names are matched without regard to case, as the engine does. */
QVariant valueOf(const QVariantMap &row, const QString &name)
{
    const auto it = row.constFind(name);
    if (it != row.constEnd())
        return *it;
    for (auto i = row.constBegin(); i != row.constEnd(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return i.value();
    return {};
}

// Money keeps its plain form, dates use fixed year-month-day layouts, booleans become one of two
// words, everything else uses QVariant's own conversion.
QString text(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toPlainString();
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default: return v.toString();
    }
}

// Inner quotes are doubled, so a"b becomes "a""b".
QString csvCell(const QString &s)
{
    // Quote everything: names and notes may hold commas, quotes and line breaks.
    QString out = s;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

}

QStringList headers(const ReportData &data)
{
    QStringList out;
    for (const ReportField &f : columns(data))
        out << (f.aliases.isEmpty() ? f.name : f.aliases.first());
    return out;
}

// The master values are gathered once and copied to the front of each row. Without detail rows, a
// combined report still gives one row of master values padded with empty detail cells, while a
// detail-only report gives no rows.
QList<QVariantList> rows(const ReportData &data)
{
    const bool only = detailOnly(data);
    QList<QVariantList> out;
    const auto masterPart = [&] {
        QVariantList row;
        if (!only)
            for (const ReportField &f : data.masterFields)
                row << valueOf(data.master, f.name);
        return row;
    };
    if (data.detail.isEmpty()) {
        if (!only)
            out << masterPart() + QVariantList(data.detailFields.size());
        return out;
    }
    const QVariantList head = masterPart();
    for (const QVariantMap &d : data.detail) {
        QVariantList row = head;
        for (const ReportField &f : data.detailFields)
            row << valueOf(d, f.name);
        out << row;
    }
    return out;
}

void writeCsv(const ReportData &data, const QString &path)
{
    // Starts with the UTF-8 byte-order mark; rows end in CRLF.
    QByteArray bytes("\xEF\xBB\xBF");
    const auto line = [&bytes](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted << csvCell(c);
        bytes += quoted.join(u',').toUtf8() + "\r\n";
    };
    line(headers(data));
    for (const QVariantList &row : rows(data)) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << text(v);
        line(cells);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw SalesError(QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString()));
}

// Money, int, double and long long cells keep their type; all others are written as text() gives
// them. An empty result from exportToXlsx is taken as failure and thrown with the error it filled
// in.
void writeXlsx(const ReportData &data, const QString &path)
{
    const QStringList titles = headers(data);
    const QList<QVariantList> values = rows(data);
    QStandardItemModel model(int(values.size()), int(titles.size()));
    model.setHorizontalHeaderLabels(titles);
    for (int r = 0; r < values.size(); ++r) {
        for (int c = 0; c < values[r].size(); ++c) {
            const QVariant &v = values[r][c];
            const bool numeric = v.metaType() == QMetaType::fromType<Money>() || v.typeId() == QMetaType::Int
                || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
            // Numbers keep their type so the sheet can add them; the rest goes as shown.
            model.setData(model.index(r, c), numeric ? v : QVariant(text(v)), Qt::EditRole);
        }
    }
    QString error;
    if (exportToXlsx(&model, {}, path, &error).isEmpty())
        throw SalesError(error);
}

}

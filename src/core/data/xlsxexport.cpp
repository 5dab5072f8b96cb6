/*
 * Writes chosen columns of an item model to an .xlsx workbook with libxlsxwriter. exportToXlsx
 * checks the arguments and the target, then picks a row source. That is either a SqlListModel's
 * query streamed through streamRows, or the model's own rows fetched to the end. writeWorkbook
 * fills a temporary file beside the target, which then replaces the target. Titles go bold into a
 * frozen first row, and each value is written as a number when its edit value is numeric and exact
 * in a double, with a format derived from the display text, and otherwise as that text.
 */
#include "xlsxexport.h"

#include "app/error.h"
#include "app/money.h"
#include "app/numberformat.h"
#include "sqllistmodel.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <optional>
#include <xlsxwriter.h>

namespace {

constexpr int MaxCellText = 32767;            // Excel's limit for one cell
constexpr qlonglong MaxExactInteger = 1LL << 53; // beyond this a double loses digits
constexpr double MinColumnWidth = 6;
constexpr double MaxColumnWidth = 60;

QByteArray nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8(); // libxlsxwriter converts UTF-8 names itself there
#else
    return QFile::encodeName(path);
#endif
}

/** Rough width in Excel character units: East Asian characters take two. */
int textWidth(const QString &text)
{
    int width = 0;
    // Code points from U+2E80 up count as two, so three such characters plus two digits give 3 × 2
    // + 2 = 8.
    for (const char32_t c : text.toUcs4())
        width += c >= 0x2E80 ? 2 : 1;
    return width;
}

/** Control characters other than tab and line breaks are not allowed in the sheet XML. */
QByteArray cellText(QString text)
{
    // Walking backwards lets each removal happen without shifting characters that have not been
    // visited yet.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            text.remove(i, 1);
        else if (c == 0xFFFE || c == 0xFFFF)
            text.remove(i, 1);
    }
    if (text.size() > MaxCellText) {
        qsizetype cut = MaxCellText;
        // If the cut would split a surrogate pair, one more unit goes, leaving 32766 so that no
        // lone high surrogate ends the text.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text.toUtf8();
}

struct NumericText
{
    int decimals = 0;
    bool grouped = false;
};

/** How a numeric display text ("1,234.50") shows its value; nullopt for other text. */
std::optional<NumericText> numericText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Examples: "1,234.50" gives 2 decimals, grouped; "12" gives 0, not grouped; ".5" gives 1.
    // "1,23" and "12a" fail to match. A lone "-" or "." matches but has neither an integer part
    // nor fraction digits, so it also gives nullopt.
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(\d{1,3}(,\d{3})+|\d+)?(\.(\d*))?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return std::nullopt;
    // Group 2 holds the last ",ddd" repetition, so any length there means thousands separators
    // were used.
    return NumericText{int(m.capturedLength(4)), m.capturedLength(2) > 0};
}

bool isIntegerType(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

/** Decimals of the value itself, so a cell's format never rounds it away; nullopt when it needs an exponent. */
std::optional<int> ownDecimals(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return NumberFormat::decimalsOfValue(v.value<Money>());
    if (isFloatType(v)) {
        // For a double, the 15-digit text decides. For example, 2.125 gives 3, 1234.0 prints as
        // "1234" and gives 0, and 1e20 prints as "1e+20" and gives nullopt.
        const QString text = QString::number(v.toDouble(), 'g', 15);
        if (text.contains(u'e'))
            return std::nullopt;
        const qsizetype dot = text.indexOf(u'.');
        return dot < 0 ? 0 : int(text.size() - dot - 1);
    }
    // Integers and every other type count as having no decimals of their own.
    return 0;
}

class Workbook
{
public:
    explicit Workbook(const QByteArray &path)
    {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE; // rows go to a temporary file as they are written
        m_book = workbook_new_opt(path.constData(), &options);
    }
    ~Workbook()
    {
        // The workbook is still open here only after an early return. Closing writes out whatever
        // was added, and exportToXlsx then deletes that temporary file.
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }
    lxw_error close()
    {
        lxw_workbook *b = m_book;
        // m_book is cleared before closing, so the destructor does not close the same workbook a
        // second time.
        m_book = nullptr;
        return workbook_close(b);
    }

    /** A number format showing `decimals` places, shared by all cells that use it. */
    lxw_format *numberFormat(int decimals, bool grouped)
    {
        // The key 2 × decimals + grouped keeps every pair distinct. For example, 2 decimals
        // grouped gives key 5 and pattern "#,##0.00", while 0 decimals ungrouped gives key 0 and
        // pattern "0".
        const int key = decimals * 2 + (grouped ? 1 : 0);
        // Each pattern is added to the workbook once and then reused for every later cell with the
        // same key.
        if (lxw_format *f = m_numberFormats.value(key))
            return f;
        QByteArray pattern = grouped ? "#,##0" : "0";
        if (decimals > 0)
            pattern += '.' + QByteArray(decimals, '0');
        lxw_format *f = workbook_add_format(m_book);
        format_set_num_format(f, pattern.constData());
        m_numberFormats.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_book = nullptr;
    QHash<int, lxw_format *> m_numberFormats;
};

QString uniqueTempPath(const QString &target)
{
    const QFileInfo fi(target);
    const QDir dir = fi.absoluteDir();
    // Names look like ".report.xlsx.0a3f91c2.tmp", hidden and beside the target, so the final
    // rename stays within one folder. If all 100 random names exist, the empty result makes the
    // export fail.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(fi.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

/** One row handed to the writer: per exported column its value (Qt::EditRole) and its shown text. */
using RowVisitor = std::function<bool(const QVariantList &values, const QStringList &shown)>;
/** Hands every row to the visitor until it returns false; false with the reason when reading fails. */
using RowSource = std::function<bool(const RowVisitor &visit, QString *error)>;

/** Rows of any model, fetching a lazy one to its end. */
RowSource modelRows(const QAbstractItemModel *model, const QList<int> &columns)
{
    // Reading through the model interface has no failure path here, so the error pointer goes
    // unused and this source always returns true.
    return [model, columns](const RowVisitor &visit, QString *) {
        // fetchMore is not const, yet a lazy model has to be read to its end.
        auto *lazy = const_cast<QAbstractItemModel *>(model);
        const QModelIndex root;
        QVariantList values;
        QStringList shown;
        for (int row = 0;; ++row) {
            // Fetching stops as soon as a call adds no rows, so a model that keeps claiming it can
            // fetch more cannot hold the loop forever.
            while (row >= model->rowCount(root) && lazy->canFetchMore(root)) {
                const int before = model->rowCount(root);
                lazy->fetchMore(root);
                if (model->rowCount(root) == before)
                    break;
            }
            if (row >= model->rowCount(root))
                return true;
            values.clear();
            shown.clear();
            for (int c : columns) {
                const QModelIndex idx = model->index(row, c, root);
                values << idx.data(Qt::EditRole);
                shown << idx.data(Qt::DisplayRole).toString();
            }
            // A false from the visitor ends the export early. The writer records its own failure,
            // so the source still returns true.
            if (!visit(values, shown))
                return true;
        }
    };
}

/**
 * Rows of a database list, read straight from its query in list order: a
 * 100,000-row list is exported without loading it into the view.
 */
RowSource listRows(const SqlListModel *model, const QList<int> &columns)
{
    return [model, columns](const RowVisitor &visit, QString *error) {
        QVariantList values;
        QStringList shown;
        // A SalesError thrown during streamRows becomes the returned reason. Exceptions of other
        // types are not caught here.
        try {
            model->streamRows([&](const QVariantList &row) {
                values.clear();
                shown.clear();
                for (int c : columns) {
                    values << row.at(c);
                    shown << model->displayText(c, row.at(c));
                }
                return visit(values, shown);
            });
        } catch (const SalesError &e) {
            return fail(error, e.message());
        }
        return true;
    };
}

/** A worksheet name Excel accepts: at most 31 characters, none of []:*?/\. */
QByteArray sheetNameOf(const QString &name)
{
    QString out;
    // Control characters are dropped along with the forbidden ones, so "Q1/Q2 [draft]" becomes
    // "Q1Q2 draft".
    for (const QChar c : name.trimmed())
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20)
            out += c;
    // The name is trimmed again after the 31-character cut, since the cut can leave trailing
    // spaces.
    out = out.left(31).trimmed();
    // A leading or trailing apostrophe removes every apostrophe in the name, inner ones included,
    // so "'Q1's'" becomes "Q1s".
    if (out.startsWith(u'\'') || out.endsWith(u'\''))
        out.remove(u'\'');
    return out.toUtf8();
}

/** Writes the workbook to `path`; false with the reason otherwise. */
bool writeWorkbook(const QAbstractItemModel *model, const QList<int> &columns, const RowSource &rows,
                   const QString &sheetName, const QString &path, QString *error)
{
    Workbook book(nativePath(path));
    if (!book.get())
        return fail(error, QStringLiteral("无法创建 Excel 文件。"));
    const QByteArray sheetTitle = sheetNameOf(sheetName);
    // An empty name after cleaning passes nullptr, leaving the sheet name to libxlsxwriter's
    // default.
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), sheetTitle.isEmpty() ? nullptr : sheetTitle.constData());
    if (!sheet)
        return fail(error, QStringLiteral("无法创建 Excel 工作表（临时文件夹不可写？）。"));
    lxw_format *bold = workbook_add_format(book.get());
    format_set_bold(bold);

    // Widths start from each title's width, so a column is at least as wide as its title allows,
    // within the clamp applied at the end.
    QList<int> widths(columns.size(), 0);
    auto cellError = [&](lxw_error e) {
        return fail(error, QStringLiteral("写入 Excel 文件失败：%1").arg(QString::fromUtf8(lxw_strerror(e))));
    };

    for (int c = 0; c < columns.size(); ++c) {
        const QString title = model->headerData(columns[c], Qt::Horizontal, Qt::DisplayRole).toString();
        widths[c] = textWidth(title);
        if (title.isEmpty())
            continue;
        if (lxw_error e = worksheet_write_string(sheet, 0, lxw_col_t(c), cellText(title).constData(), bold))
            return cellError(e);
    }
    // Freezing below row 0 keeps the title row in view while the data scrolls.
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_row_t sheetRow = 1;
    bool failed = false;
    const bool read = rows(
        [&](const QVariantList &values, const QStringList &shownTexts) {
            // The title row takes row 0, so data can fill rows 1 to LXW_ROW_MAX - 1, which is the
            // count shown in the message.
            if (sheetRow >= LXW_ROW_MAX) {
                // fail always returns false, so failed becomes true, and the visitor's false then
                // stops the source.
                failed = !fail(error, QStringLiteral("数据超过 Excel 的行数上限（%1 行），无法导出。").arg(LXW_ROW_MAX - 1));
                return false;
            }
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant &edit = values.at(c);
                QString shownText = shownTexts.at(c);
                // With no display text, the edit value's own text is used. Money is the exception,
                // because its plain text is chosen further down.
                if (shownText.isEmpty() && !edit.isNull() && edit.metaType() != QMetaType::fromType<Money>())
                    shownText = edit.toString();
                const std::optional<NumericText> shownNumber = numericText(shownText);

                std::optional<double> number;
                if (edit.metaType() == QMetaType::fromType<Money>()) {
                    const Money m = edit.value<Money>();
                    // Money becomes a double through its plain string. Its display text is kept
                    // when it is numeric, and otherwise the plain string becomes the shown text.
                    number = m.toPlainString().toDouble();
                    if (!shownNumber)
                        shownText = m.toPlainString();
                } else if (isIntegerType(edit) && !edit.isNull()) {
                    const qlonglong n = edit.toLongLong();
                    // Only integers of magnitude below 2^53 become numbers, since a double holds
                    // those exactly; 9007199254740993, for instance, is written as text. Unsigned
                    // 64-bit values are compared as unsigned, because toLongLong would wrap those
                    // above the signed range.
                    if (edit.metaType().id() == QMetaType::ULongLong ? edit.toULongLong() < quint64(MaxExactInteger)
                                                                      : std::llabs(n) < MaxExactInteger)
                        number = double(n);
                } else if (isFloatType(edit) && !edit.isNull() && std::isfinite(edit.toDouble())) {
                    // NaN and infinities fail the finiteness test and are written as their text
                    // instead.
                    number = edit.toDouble();
                }

                lxw_error e = LXW_NO_ERROR;
                if (number) {
                    // The sheet shows what the grid shows, but never fewer decimals than the value has.
                    lxw_format *fmt = nullptr;
                    const std::optional<int> own = ownDecimals(edit);
                    // Example: a shown "1,234.5" (1 decimal, grouped) for the double 1234.56 (2
                    // own decimals) gives "#,##0.00", so the cell keeps both decimals. Integer
                    // values get "#,##0" only when the grid groups them. With no numeric shown
                    // text, the cell keeps the default format.
                    if (shownNumber && !isIntegerType(edit) && own)
                        fmt = book.numberFormat(std::max(shownNumber->decimals, *own), shownNumber->grouped);
                    else if (shownNumber && shownNumber->grouped)
                        fmt = book.numberFormat(0, true);
                    e = worksheet_write_number(sheet, sheetRow, lxw_col_t(c), *number, fmt);
                } else if (!shownText.isEmpty()) {
                    e = worksheet_write_string(sheet, sheetRow, lxw_col_t(c), cellText(shownText).constData(), nullptr);
                }
                if (e != LXW_NO_ERROR) {
                    failed = !cellError(e);
                    return false;
                }
                // Widths follow the shown text even for cells that were written as numbers.
                widths[c] = std::max(widths[c], textWidth(shownText));
            }
            ++sheetRow;
            return true;
        },
        error);
    if (!read || failed)
        return false;

    for (int c = 0; c < columns.size(); ++c) {
        // Two characters of padding are added before clamping, so a widest text of 3 gives 6, of
        // 10 gives 12, and of 80 gives 60.
        const double w = std::clamp(double(widths[c]) + 2, MinColumnWidth, MaxColumnWidth);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), w, nullptr);
    }

    // libxlsxwriter assembles the file at close, so a target that cannot be written fails here,
    // after every row was already accepted.
    if (lxw_error e = book.close())
        return fail(error, QStringLiteral("写入 Excel 文件失败：%1").arg(QString::fromUtf8(lxw_strerror(e))));
    return true;
}

} // namespace

QString xlsxFileName(const QString &fileName)
{
    // "report" becomes "report.xlsx". Any name that contains ".xlsx" anywhere, in any case, is
    // kept as it is.
    if (fileName.contains(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return fileName;
    // Asked for the older format by name, the user gets the workbook this program writes, not "x.xls.xlsx".
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName.chopped(4) + QLatin1String(".xlsx");
    return fileName + QLatin1String(".xlsx");
}

QString exportToXlsx(const QAbstractItemModel *model, const QList<int> &columns, const QString &fileName,
                     QString *error, const QString &sheetName)
{
    // Every failure returns an empty string, with the reason in error when a pointer was given.
    if (!model) {
        fail(error, QStringLiteral("没有可导出的数据。"));
        return {};
    }
    if (fileName.trimmed().isEmpty()) {
        fail(error, QStringLiteral("请指定导出的文件名。"));
        return {};
    }
    QList<int> cols;
    // No columns means all columns. Out-of-range indexes in a given list are dropped without an
    // error, which can leave no columns at all.
    if (columns.isEmpty()) {
        for (int c = 0; c < model->columnCount(); ++c)
            cols << c;
    } else {
        for (int c : columns)
            if (c >= 0 && c < model->columnCount())
                cols << c;
    }
    if (cols.size() > LXW_COL_MAX) {
        fail(error, QStringLiteral("列数超过 Excel 的上限（%1 列），无法导出。").arg(LXW_COL_MAX));
        return {};
    }

    const QString target = QFileInfo(xlsxFileName(fileName)).absoluteFilePath();
    const QFileInfo targetInfo(target);
    if (!targetInfo.absoluteDir().exists()) {
        fail(error, QStringLiteral("文件夹 %1 不存在，无法导出。").arg(QDir::toNativeSeparators(targetInfo.absolutePath())));
        return {};
    }
    if (targetInfo.isDir()) {
        fail(error, QStringLiteral("%1 是一个文件夹，无法导出。").arg(QDir::toNativeSeparators(target)));
        return {};
    }
    // The workbook is built under a temporary name, so a failed export leaves an existing target
    // untouched.
    const QString temp = uniqueTempPath(target);
    if (temp.isEmpty()) {
        fail(error, QStringLiteral("无法在文件夹 %1 中创建临时文件。").arg(QDir::toNativeSeparators(targetInfo.absolutePath())));
        return {};
    }

    QString why;
    const auto *list = qobject_cast<const SqlListModel *>(model);
    // Only a SqlListModel with a valid query is streamed from its query. Other models, and lists
    // without a valid query, are read through the model interface.
    const RowSource rows = list && list->query().isValid() ? listRows(list, cols) : modelRows(model, cols);
    if (!writeWorkbook(model, cols, rows, sheetName, temp, &why)) {
        QFile::remove(temp);
        fail(error, QStringLiteral("导出到 %1 失败。\n%2").arg(QDir::toNativeSeparators(target), why));
        return {};
    }
    // If the writer reports success but the temporary file does not exist, the folder is reported
    // as unwritable.
    if (!QFileInfo::exists(temp)) {
        fail(error, QStringLiteral("导出到 %1 失败：无法写入文件夹 %2。")
                        .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(targetInfo.absolutePath())));
        return {};
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed first. If
    // that removal fails, the new file is discarded and the old target stays.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(temp);
        fail(error, QStringLiteral("无法替换文件 %1，它可能正被其他程序打开。").arg(QDir::toNativeSeparators(target)));
        return {};
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        fail(error, QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(target)));
        return {};
    }
    // A successful call leaves error empty, so callers can test it as well as the returned path.
    if (error)
        error->clear();
    return target;
}

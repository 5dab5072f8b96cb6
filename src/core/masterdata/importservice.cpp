/*
 * Imports customers or products from one workbook sheet. check and run both validate the mapping
 * options with checkChoices and then call pass, which reads rows through RowReader, collects
 * problems into an ImportReport and asks the table for existing codes in batches of IN lookups.
 * run passes the operator, so pass also writes the rows through the store's bulk insert inside one
 * Transaction that it commits only when the sheet produced no problem at all; check passes null
 * and writes nothing. A cancel from the progress callback or any thrown error leaves the
 * transaction uncommitted.
 */
#include "importservice.h"

#include "customerstore.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/workbookreader.h"
#include "productclassstore.h"
#include "productstore.h"

#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace {

const QString CustomerTable = QStringLiteral("ZlCustom");
const QString ProductTable = QStringLiteral("ZlSpInfo");
// The progress callback is asked every this many data rows; it returning false cancels the pass.
constexpr int ProgressEvery = 256;
// Codes looked up per query. The SQLite driver finds each positional
// parameter by a walk over the statement's parameters, so long lists cost it
// quadratic time; PostgreSQL wants few round trips.
constexpr int CodesPerQuerySqlite = 50;
// Chosen by Database::engine(): SQLite gets the smaller batch, every other engine the larger one.
constexpr int CodesPerQueryServer = 500;

QString tableOf(ImportTarget target)
{
    return target == ImportTarget::Customers ? CustomerTable : ProductTable;
}

/** Thrown inside a pass when the user cancels; never leaves the service. */
struct CancelledError
{
};

/** The mapped fields of one import and how a sheet row becomes their values. */
class RowReader
{
public:
    enum class Outcome { Empty, NoCode, Problem, Ok };

    // Only fields with a sheet column of 0 or more in options.columns are mapped. The width comes
    // from the schema column and is 0 when the table or column is unknown, which turns the length
    // test off; m_values is sized to all fields so unmapped ones stay empty.
    RowReader(ImportTarget target, const ImportOptions &options) : m_target(target)
    {
        const QList<ImportField> &all = ImportService::fields(target);
        const Schema::Table *table = Schema::findTable(tableOf(target));
        for (int i = 0; i < all.size(); ++i) {
            const ImportField &f = all[i];
            const auto it = options.columns.constFind(f.column);
            if (it == options.columns.cend() || it.value() < 0)
                continue;
            const Schema::Column *c = table ? table->column(f.column) : nullptr;
            m_mapped.append({i, it.value(), c ? c->width : 0, &f});
            // Field 0 is the code in both field lists, so its position in m_mapped is kept for the
            // quick code test.
            if (i == 0)
                m_codeSlot = int(m_mapped.size()) - 1;
        }
        m_values.resize(all.size());
    }

    /**
     * Reads one row into values(); problems go to `problems` (each a whole
     * line). Empty: nothing in the row at all; NoCode: values but no code.
     */
    Outcome read(int row, const QList<XlsxCell> &cells, QList<ImportProblem> &problems)
    {
        // Values and price are reset for every row so nothing from the previous row survives in
        // unmapped or blank fields.
        for (QString &v : m_values)
            v.clear();
        m_price = Money();
        const QString code = m_codeSlot >= 0 ? text(cells, m_mapped[m_codeSlot].column) : QString();
        if (code.isEmpty()) {
            // Any non-blank cell, even in an unmapped column, makes a row without code count as
            // NoCode (skipped) instead of Empty.
            for (const XlsxCell &c : cells)
                if (!c.text.trimmed().isEmpty())
                    return Outcome::NoCode;
            return Outcome::Empty;
        }
        // Problems already in the list belong to earlier calls; only those appended after this
        // count decide between Ok and Problem.
        const qsizetype before = problems.size();
        for (const Mapped &m : std::as_const(m_mapped)) {
            const ImportField &f = *m.field;
            const XlsxCell *cell = m.column < cells.size() ? &cells[m.column] : nullptr;
            // An error cell is reported and its field stays empty.
            if (cell && cell->kind == XlsxCell::Kind::Error) {
                problems.append({row, f.column, QStringLiteral("第%1行：%2是错误值 %3。").arg(row).arg(f.label, cell->text)});
                continue;
            }
            // Money goes into m_price, not m_values, so the money field's text slot always stays
            // empty.
            if (f.money) {
                readMoney(row, f, cell, problems);
                continue;
            }
            QString value = cell ? cell->text.trimmed() : QString();
            // The cheap UTF-16 size is tested first because it is never smaller than the code
            // point count; only when it exceeds the width are code points counted. Example: width
            // 2 and two characters outside the BMP give size 4 but two code points, which passes.
            // The value is stored even when a problem was reported.
            if (value.contains(QChar(0)))
                problems.append({row, f.column, QStringLiteral("第%1行：%2含有空字符（\\0），不能导入。").arg(row).arg(f.label)});
            else if (m.width > 0 && value.size() > m.width && value.toUcs4().size() > m.width)
                problems.append({row, f.column, QStringLiteral("第%1行：%2太长，最多%3个字（现有%4个字）。")
                                                    .arg(row)
                                                    .arg(f.label)
                                                    .arg(m.width)
                                                    .arg(value.toUcs4().size())});
            m_values[m.index] = std::move(value);
        }
        // A mapped name column that is blank in this row gives a problem; nameIndex must match the
        // position of the name in the field lists.
        if (m_values[nameIndex()].isEmpty())
            problems.append({row, ImportService::fields(m_target)[nameIndex()].column,
                             QStringLiteral("第%1行：%2为空，不能导入。")
                                 .arg(row)
                                 .arg(ImportService::fields(m_target)[nameIndex()].label)});
        return problems.size() == before ? Outcome::Ok : Outcome::Problem;
    }

    // Valid after read returned Problem or Ok, since field 0 is the code in both lists.
    const QString &code() const { return m_values[0]; }
    const QStringList &values() const { return m_values; }
    const QString &value(int fieldIndex) const { return m_values[fieldIndex]; }
    Money price() const { return m_price; }
    int nameIndex() const { return m_target == ImportTarget::Customers ? 1 : 2; }

private:
    struct Mapped
    {
        int index;   // in ImportService::fields()
        int column;  // of the sheet
        int width;   // of the table column, 0 for none
        const ImportField *field;
    };

    // A row shorter than the mapped column gives an empty text.
    static QString text(const QList<XlsxCell> &cells, int column)
    {
        return column < cells.size() ? cells[column].text.trimmed() : QString();
    }

    // A blank or missing cell leaves the price at Money(); the single m_price works because
    // SpOutPrice is the only money field. Cells of any kind other than Number or Text are reported
    // as not a number.
    void readMoney(int row, const ImportField &f, const XlsxCell *cell, QList<ImportProblem> &problems)
    {
        // Cells give their decimal text, so 12.3 reads as 12.3 and never as the double nearest to it.
        if (!cell || cell->kind == XlsxCell::Kind::Empty || cell->text.trimmed().isEmpty())
            return;
        std::optional<Money> value;
        if (cell->kind == XlsxCell::Kind::Number || cell->kind == XlsxCell::Kind::Text)
            value = Money::parse(cell->text);
        if (!value) {
            problems.append({row, f.column,
                             QStringLiteral("第%1行：%2“%3”不是数字。").arg(row).arg(f.label, cell->text.trimmed())});
            return;
        }
        // Negative prices are reported and the price stays at Money().
        if (value->isNegative()) {
            problems.append({row, f.column, QStringLiteral("第%1行：%2不能为负数。").arg(row).arg(f.label)});
            return;
        }
        m_price = *value;
    }

    ImportTarget m_target;
    QList<Mapped> m_mapped;
    int m_codeSlot = -1;
    QStringList m_values;
    Money m_price;
};

// Every problem is counted, but only the first MaxListed are kept for listing.
void addProblem(ImportReport &report, ImportProblem problem)
{
    ++report.problemCount;
    if (report.problems.size() < ImportService::MaxListed)
        report.problems.append(std::move(problem));
}

} // namespace

QStringList ImportReport::lines() const
{
    QStringList out;
    for (const ImportProblem &p : problems)
        out << p.text;
    // The unlisted rest is summed up in one line after the listed problems, followed by the count
    // of skipped rows.
    if (problemCount > problems.size())
        out << QStringLiteral("……另有 %1 个问题没有列出。").arg(problemCount - problems.size());
    if (skipped > 0)
        out << QStringLiteral("有 %1 行没有编码，已跳过。").arg(skipped);
    return out;
}

const QList<ImportField> &ImportService::fields(ImportTarget target)
{
    // The lists are built once; entry 0 is the code and the name sits at RowReader::nameIndex(),
    // and pass finds the other fields by their column names, so reordering must keep these
    // positions in step.
    auto s = [](const char16_t *t) { return QString::fromUtf16(t); };
    static const QList<ImportField> customers{
        {s(u"CusCode"), s(u"客户编码"), s(u"cbbCode"), true, false, {s(u"单位编码")}},
        {s(u"CusName"), s(u"客户名称"), s(u"cbbName"), true, false, {s(u"单位名称")}},
        {s(u"CusMan"), s(u"联系人"), s(u"cbbMan"), false, false, {}},
        {s(u"CusPhone"), s(u"联系电话"), s(u"cbbPhone"), false, false, {s(u"电话")}},
        {s(u"CusAddr"), s(u"联系地址"), s(u"cbbAddr"), false, false, {}},
        {s(u"CusEmail"), s(u"电子邮箱"), s(u"cbbEmail"), false, false, {}},
        {s(u"CusFax"), s(u"传真"), s(u"cbbFax"), false, false, {}},
        {s(u"CusUrl"), s(u"网址"), s(u"cbbURL"), false, false, {s(u"企业网址"), s(u"公司网址")}},
        {s(u"CusBank"), s(u"开户行"), s(u"cbbBank"), false, false, {}},
        {s(u"CusTaxNo"), s(u"税号"), s(u"cbbTax"), false, false, {}},
        {s(u"CusAccNo"), s(u"帐号"), s(u"cbbBankNo"), false, false, {s(u"账号"), s(u"开户帐号")}},
        {s(u"CusNote"), s(u"备注"), s(u"cbbNote"), false, false, {s(u"备注说明")}},
    };
    static const QList<ImportField> products{
        {s(u"SpCode"), s(u"货品编码"), s(u"cbbSpCode"), true, false, {s(u"商品编码")}},
        {s(u"SpSn"), s(u"货品条码"), s(u"cbbSpSn"), false, false, {s(u"条形码"), s(u"条码")}},
        {s(u"SpName"), s(u"货品名称"), s(u"cbbSpName"), true, false, {s(u"商品名称")}},
        {s(u"SpKg"), s(u"规格型号"), s(u"cbbSpKg"), false, false, {}},
        {s(u"SpDw"), s(u"计量单位"), s(u"cbbSpDw"), false, false, {s(u"单位")}},
        {s(u"SpOutPrice"), s(u"送货单价"), s(u"cbbSpOutPrice"), false, true, {s(u"销售价格")}},
        {s(u"SpNote"), s(u"备注"), s(u"cbbSpNote"), false, false, {s(u"备注说明")}},
    };
    return target == ImportTarget::Customers ? customers : products;
}

const ImportField *ImportService::field(ImportTarget target, const QString &column)
{
    // Case-insensitive on the column name; the pointer refers into the static list and stays
    // valid.
    for (const ImportField &f : fields(target))
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString ImportService::successMessage(ImportTarget target)
{
    return target == ImportTarget::Customers ? ImportMessages::CustomerSuccess : ImportMessages::ProductSuccess;
}

QString ImportService::failurePrefix(ImportTarget target)
{
    return target == ImportTarget::Customers ? ImportMessages::CustomerFailed : ImportMessages::ProductFailed;
}

QStringList ImportService::helpLines(ImportTarget target)
{
    if (target == ImportTarget::Customers)
        return {QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的往来单位信息文件，"),
                QStringLiteral("格式必须按照模版中的格式设置，请选择“打开导入模板”按钮"),
                QStringLiteral("查看模版，其中单位编码，单位名称，所属类别，使用状态为必选项。"),
                QStringLiteral("请检查待导入的资料文件是否规范，单位编码具有唯一性，不能重复。")};
    return {QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的商品文件，"),
            QStringLiteral("格式必须按照模版中的格式设置，请选择“打开导入模板”按钮"),
            QStringLiteral("查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。"),
            QStringLiteral("请检查待导入的商品资料文件是否规范，商品编码具有唯一性，不能重复。")};
}

// For each field, titles equal to the label are searched first over the whole row, then titles
// equal to an alias, both trimmed and case-insensitive; the first matching title wins. Example:
// titles "商品编码","商品名称" map SpCode to 0 and SpName to 1 through their aliases.
QHash<QString, int> ImportService::mapByTitles(ImportTarget target, const QStringList &titles)
{
    QHash<QString, int> out;
    for (const ImportField &f : fields(target)) {
        int found = -1;
        for (int i = 0; i < titles.size() && found < 0; ++i)
            if (titles[i].trimmed().compare(f.label, Qt::CaseInsensitive) == 0)
                found = i;
        for (int i = 0; i < titles.size() && found < 0; ++i)
            for (const QString &alias : f.aliases)
                if (titles[i].trimmed().compare(alias, Qt::CaseInsensitive) == 0)
                    found = i;
        if (found >= 0)
            out.insert(f.column, found);
    }
    return out;
}

// Spreadsheet column letters from a zero-based index. Example: 26 gives n = 27, (27-1)%26 = 0 →
// "A", then n = 1 → "A", so "AA"; 0 gives "A".
QString ImportService::columnLetters(int column)
{
    QString out;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

void ImportService::checkChoices(const ImportOptions &options) const
{
    const bool customers = m_target == ImportTarget::Customers;
    const QList<ImportField> &all = fields(m_target);
    auto mapped = [&](const ImportField &f) { return options.columns.value(f.column, -1) >= 0; };
    // The code and the name must be mapped; products also need an existing class with an id above
    // 0, and both targets a state of InUse or Disabled.
    if (!mapped(all[0]))
        throw SalesError(customers ? ImportMessages::ChooseCustomerCode : ImportMessages::ChooseProductCode);
    if (!mapped(all[customers ? 1 : 2]))
        throw SalesError(customers ? ImportMessages::ChooseCustomerName : ImportMessages::ChooseProductName);
    if (!customers && (options.classId <= 0 || !ProductClassStore(m_db).load(options.classId)))
        throw SalesError(ImportMessages::ChooseProductClass);
    const QString state = options.state.trimmed();
    if (state != MasterState::InUse && state != MasterState::Disabled)
        throw SalesError(customers ? ImportMessages::ChooseCustomerState : ImportMessages::ChooseProductState);
}

ImportReport ImportService::check(WorkbookReader &reader, int sheet, const ImportOptions &options,
                                  const Progress &progress) const
{
    checkChoices(options);
    // A null operator makes pass validate without opening a transaction or writing.
    return pass(reader, sheet, options, nullptr, progress);
}

ImportReport ImportService::run(WorkbookReader &reader, int sheet, const ImportOptions &options,
                                const QString &operMan, const Progress &progress) const
{
    checkChoices(options);
    try {
        return pass(reader, sheet, options, &operMan, progress);
    } catch (const DbError &e) {
        // A unique violation that the code lookups did not catch ends the import with one message
        // naming the code label; the uncommitted transaction is undone.
        if (m_db.dialect().isUniqueViolation(e.error()))
            throw SalesError(QStringLiteral("账套中已有相同的%1（可能是其他电脑刚刚录入的），没有导入任何资料。")
                                 .arg(fields(m_target)[0].label));
        throw;
    }
}

ImportReport ImportService::pass(WorkbookReader &reader, int sheet, const ImportOptions &options,
                                 const QString *operMan, const Progress &progress) const
{
    const QList<ImportField> &all = fields(m_target);
    // The position of a column in the field list, or -1 when the list of the other target holds
    // it; only the array for m_target is ever read.
    auto index = [&all](const char16_t *column) {
        for (int i = 0; i < all.size(); ++i)
            if (all[i].column == QStringView(column))
                return i;
        return -1;
    };
    const std::array<int, 12> c{index(u"CusCode"), index(u"CusName"), index(u"CusMan"), index(u"CusPhone"),
                                index(u"CusAddr"), index(u"CusEmail"), index(u"CusFax"), index(u"CusUrl"),
                                index(u"CusBank"), index(u"CusTaxNo"), index(u"CusAccNo"), index(u"CusNote")};
    const std::array<int, 6> p{index(u"SpCode"), index(u"SpSn"), index(u"SpName"), index(u"SpKg"), index(u"SpDw"),
                               index(u"SpNote")};
    const QString state = options.state.trimmed();
    const QString codeLabel = all[0].label;
    const QString codeColumn = all[0].column;
    const QString table = tableOf(m_target);

    ImportReport report;
    RowReader rows(m_target, options);
    // A code seen again is reported against the row that had it first.
    QHash<QString, int> firstRow; // code → the row that has it first
    QList<ImportProblem> rowProblems;
    // The first row the reader hands over is taken as the column titles, whatever it holds.
    bool titlesSeen = false;
    qint64 seen = 0;

    // Written as read, inside a transaction that only a clean sheet commits:
    // one pass over the file, and the tables unchanged whatever was found.
    std::optional<Transaction> tx;
    std::unique_ptr<CustomerStore::BulkInsert> customers;
    std::unique_ptr<ProductStore::BulkInsert> products;
    // The transaction opens before the first write, and only the bulk insert matching the target
    // is created.
    if (operMan) {
        tx.emplace(m_db);
        if (m_target == ImportTarget::Customers)
            customers = std::make_unique<CustomerStore::BulkInsert>(m_db, *operMan);
        else
            products = std::make_unique<ProductStore::BulkInsert>(m_db, *operMan);
    }

    // Rows wait in a small batch until the account set was asked for their codes.
    struct Pending
    {
        int row;
        QStringList values;
        Money price;
    };
    QList<Pending> batch;
    const int codesPerQuery = m_db.engine() == Engine::SQLite ? CodesPerQuerySqlite : CodesPerQueryServer;
    batch.reserve(codesPerQuery);
    const QString lookupSql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (").arg(codeColumn, table);
    // Full batches reuse one query prepared once; a shorter batch, normally the last one, gets its
    // own statement with exactly its number of placeholders.
    QSqlQuery fullLookup(m_db.handle());
    bool fullPrepared = false;
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        const bool full = batch.size() == codesPerQuery;
        QSqlQuery partial(m_db.handle());
        QSqlQuery &q = full ? fullLookup : partial;
        if (!full || !fullPrepared) {
            QString text = lookupSql;
            for (int i = 0; i < batch.size(); ++i)
                text += i ? QStringLiteral(",?") : QStringLiteral("?");
            text += u')';
            q.setForwardOnly(true);
            if (!q.prepare(text))
                throw DbError(q.lastError(), Database::errorText(q.lastError()));
            fullPrepared = fullPrepared || full;
        }
        for (int i = 0; i < batch.size(); ++i)
            q.bindValue(i, batch[i].values[0]);
        if (!q.exec())
            throw DbError(q.lastError(), Database::errorText(q.lastError()));
        QSet<QString> existing;
        while (q.next())
            existing.insert(q.value(0).toString());
        // Results are released before the statement is bound and run again.
        q.finish();
        if (!existing.isEmpty()) {
            for (const Pending &r : std::as_const(batch))
                if (existing.contains(r.values[0]))
                    addProblem(report, {r.row, codeColumn,
                                        QStringLiteral("第%1行：%2“%3”在账套中已存在。").arg(r.row).arg(codeLabel, r.values[0])});
        }
        // Rows are appended only while no problem has been found in the whole sheet; after the
        // first problem later batches are still looked up for reporting but never written, and
        // rows already appended stay in the uncommitted transaction.
        if (operMan && report.problemCount == 0) {
            for (const Pending &r : std::as_const(batch)) {
                if (customers) {
                    ZlCustom x;
                    x.CusCode = r.values[c[0]];
                    x.CusName = r.values[c[1]];
                    x.CusMan = r.values[c[2]];
                    x.CusPhone = r.values[c[3]];
                    x.CusAddr = r.values[c[4]];
                    x.CusEmail = r.values[c[5]];
                    x.CusFax = r.values[c[6]];
                    x.CusUrl = r.values[c[7]];
                    x.CusBank = r.values[c[8]];
                    x.CusTaxNo = r.values[c[9]];
                    x.CusAccNo = r.values[c[10]];
                    x.CusNote = r.values[c[11]];
                    x.CusType = CustomerMessages::MyCustomer;
                    x.CusState = state;
                    customers->append(x);
                } else {
                    ZlSpInfo x;
                    x.SpCode = r.values[p[0]];
                    x.SpSn = r.values[p[1]];
                    x.SpName = r.values[p[2]];
                    x.SpKg = r.values[p[3]];
                    x.SpDw = r.values[p[4]];
                    x.SpNote = r.values[p[5]];
                    x.SpOutPrice = r.price;
                    x.SpClass = options.classId;
                    x.SpState = state;
                    products->append(x);
                }
            }
        }
        batch.clear();
    };

    const bool read = reader.forEachRow(sheet, [&](int row, const QList<XlsxCell> &cells) {
        if (!titlesSeen) {
            titlesSeen = true; // the column titles
            return true;
        }
        // The counter advances only when a callback is set.
        if (progress && ++seen % ProgressEvery == 0 && !progress(reader.readProgress())) {
            report.cancelled = true;
            return false;
        }
        rowProblems.clear();
        switch (rows.read(row, cells, rowProblems)) {
        case RowReader::Outcome::Empty:
            return true;
        case RowReader::Outcome::NoCode:
            ++report.skipped;
            return true;
        case RowReader::Outcome::Problem:
        case RowReader::Outcome::Ok:
            break;
        }
        // Problem rows count as rows too; empty and code-less rows do not.
        ++report.rows;
        const auto it = firstRow.constFind(rows.code());
        const bool repeated = it != firstRow.cend();
        // Example: code SP1 on rows 2 and 5 reports row 5 as repeating row 2; the repeat is
        // neither looked up nor written.
        if (repeated)
            addProblem(report, {row, codeColumn,
                                QStringLiteral("第%1行：%2“%3”与第%4行重复。").arg(row).arg(codeLabel, rows.code()).arg(it.value())});
        else
            firstRow.insert(rows.code(), row);
        for (ImportProblem &pr : rowProblems)
            addProblem(report, std::move(pr));
        // Rows with problems still go to the lookup so an existing code is reported for them as
        // well; they can never be written because problemCount is above 0.
        if (!repeated) {
            batch.append({row, rows.values(), rows.price()});
            if (batch.size() == codesPerQuery)
                flush();
        }
        return true;
    });
    if (!read)
        throw SalesError(reader.errorString());
    if (report.cancelled)
        return report; // the transaction rolls back
    // The last, partial batch is looked up and appended before the totals are judged.
    flush();

    // Row 0 sorts this message ahead of all row problems.
    if (report.rows == 0)
        addProblem(report, {0, QString(), ImportMessages::NothingToImport});
    // Lookup problems are added batch by batch after the in-row ones, so the listed problems are
    // reordered by row; the stable sort keeps the order within one row.
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const ImportProblem &a, const ImportProblem &b) { return a.row < b.row; });
    // The bulk insert is finished before the commit, and only a sheet with no problem is
    // committed.
    if (operMan && report.problemCount == 0) {
        if (customers)
            customers->finish();
        else
            products->finish();
        tx->commit();
        report.imported = true;
        if (progress)
            progress(1.0);
    }
    return report;
}

#include "importservice.h"

#include "customerstore.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/workbookreader.h"
#include "productclassstore.h"
#include "productstore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace {

const QString CustomerTable = QStringLiteral("ZlCustom");
const QString ProductTable = QStringLiteral("ZlSpInfo");
constexpr int ProgressEvery = 256;
constexpr int CodesPerQuery = 500;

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
        for (QString &v : m_values)
            v.clear();
        m_price = Money();
        const QString code = m_codeSlot >= 0 ? text(cells, m_mapped[m_codeSlot].column) : QString();
        if (code.isEmpty()) {
            for (const XlsxCell &c : cells)
                if (!c.text.trimmed().isEmpty())
                    return Outcome::NoCode;
            return Outcome::Empty;
        }
        const qsizetype before = problems.size();
        for (const Mapped &m : std::as_const(m_mapped)) {
            const ImportField &f = *m.field;
            const XlsxCell *cell = m.column < cells.size() ? &cells[m.column] : nullptr;
            if (cell && cell->kind == XlsxCell::Kind::Error) {
                problems.append({row, f.column, QStringLiteral("第%1行：%2是错误值 %3。").arg(row).arg(f.label, cell->text)});
                continue;
            }
            if (f.money) {
                readMoney(row, f, cell, problems);
                continue;
            }
            QString value = cell ? cell->text.trimmed() : QString();
            if (m.width > 0 && value.size() > m.width && value.toUcs4().size() > m.width)
                problems.append({row, f.column, QStringLiteral("第%1行：%2太长，最多%3个字（现有%4个字）。")
                                                    .arg(row)
                                                    .arg(f.label)
                                                    .arg(m.width)
                                                    .arg(value.toUcs4().size())});
            m_values[m.index] = std::move(value);
        }
        if (m_values[nameIndex()].isEmpty())
            problems.append({row, ImportService::fields(m_target)[nameIndex()].column,
                             QStringLiteral("第%1行：%2为空，不能导入。")
                                 .arg(row)
                                 .arg(ImportService::fields(m_target)[nameIndex()].label)});
        return problems.size() == before ? Outcome::Ok : Outcome::Problem;
    }

    const QString &code() const { return m_values[0]; }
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

    static QString text(const QList<XlsxCell> &cells, int column)
    {
        return column < cells.size() ? cells[column].text.trimmed() : QString();
    }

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
    if (problemCount > problems.size())
        out << QStringLiteral("……另有 %1 个问题没有列出。").arg(problemCount - problems.size());
    if (skipped > 0)
        out << QStringLiteral("有 %1 行没有编码，已跳过。").arg(skipped);
    return out;
}

const QList<ImportField> &ImportService::fields(ImportTarget target)
{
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
    return checkPass(reader, sheet, options, progress, 1.0);
}

ImportReport ImportService::checkPass(WorkbookReader &reader, int sheet, const ImportOptions &options,
                                      const Progress &progress, double progressShare) const
{
    ImportReport report;
    RowReader rows(m_target, options);
    QHash<QString, int> firstRow; // code → the row that has it first
    QList<ImportProblem> rowProblems;
    bool titlesSeen = false;
    qint64 seen = 0;
    const QString codeLabel = fields(m_target)[0].label;
    const QString codeColumn = fields(m_target)[0].column;

    const bool read = reader.forEachRow(sheet, [&](int row, const QList<XlsxCell> &cells) {
        if (!titlesSeen) {
            titlesSeen = true; // the column titles
            return true;
        }
        if (progress && ++seen % ProgressEvery == 0 && !progress(reader.readProgress() * progressShare)) {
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
        ++report.rows;
        const auto it = firstRow.constFind(rows.code());
        if (it == firstRow.cend())
            firstRow.insert(rows.code(), row);
        else
            addProblem(report, {row, codeColumn,
                                QStringLiteral("第%1行：%2“%3”与第%4行重复。").arg(row).arg(codeLabel, rows.code()).arg(it.value())});
        for (ImportProblem &p : rowProblems)
            addProblem(report, std::move(p));
        return true;
    });
    if (!read)
        throw SalesError(reader.errorString());
    if (report.cancelled)
        return report;

    // Codes the account set has already, looked up a batch at a time.
    const QString table = tableOf(m_target);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (").arg(codeColumn, table);
    QStringList codes;
    codes.reserve(CodesPerQuery);
    auto lookUp = [&] {
        if (codes.isEmpty())
            return;
        QString text = sql;
        for (int i = 0; i < codes.size(); ++i)
            text += i ? QStringLiteral(",?") : QStringLiteral("?");
        text += u')';
        QSqlQuery q(m_db.handle());
        q.setForwardOnly(true);
        if (!q.prepare(text))
            throw DbError(q.lastError(), Database::errorText(q.lastError()));
        for (int i = 0; i < codes.size(); ++i)
            q.bindValue(i, codes[i]);
        if (!q.exec())
            throw DbError(q.lastError(), Database::errorText(q.lastError()));
        while (q.next()) {
            const QString code = q.value(0).toString();
            const int row = firstRow.value(code, 0);
            if (row > 0)
                addProblem(report, {row, codeColumn,
                                    QStringLiteral("第%1行：%2“%3”在账套中已存在。").arg(row).arg(codeLabel, code)});
        }
        codes.clear();
    };
    for (auto it = firstRow.cbegin(); it != firstRow.cend(); ++it) {
        codes << it.key();
        if (codes.size() == CodesPerQuery)
            lookUp();
    }
    lookUp();

    if (report.rows == 0)
        addProblem(report, {0, QString(), ImportMessages::NothingToImport});
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const ImportProblem &a, const ImportProblem &b) { return a.row < b.row; });
    return report;
}

ImportReport ImportService::run(WorkbookReader &reader, int sheet, const ImportOptions &options,
                                const QString &operMan, const Progress &progress) const
{
    checkChoices(options);
    // The check reads the sheet once; the write a second time, a little slower.
    ImportReport report = checkPass(reader, sheet, options, progress, 0.4);
    if (!report.ok())
        return report;
    try {
        writePass(reader, sheet, options, operMan, progress, report);
    } catch (const CancelledError &) {
        report.cancelled = true;
    }
    return report;
}

void ImportService::writePass(WorkbookReader &reader, int sheet, const ImportOptions &options,
                              const QString &operMan, const Progress &progress, ImportReport &report) const
{
    const QList<ImportField> &all = fields(m_target);
    auto index = [&all](const char16_t *column) {
        for (int i = 0; i < all.size(); ++i)
            if (all[i].column == QStringView(column))
                return i;
        return -1;
    };
    const QString state = options.state.trimmed();
    RowReader rows(m_target, options);
    QList<ImportProblem> rowProblems;
    bool titlesSeen = false;
    qint64 written = 0;
    const QString changed = QStringLiteral("文件在检查之后被修改了，请重新打开后再导入。");

    Transaction tx(m_db);
    std::unique_ptr<CustomerStore::BulkInsert> customers;
    std::unique_ptr<ProductStore::BulkInsert> products;
    if (m_target == ImportTarget::Customers)
        customers = std::make_unique<CustomerStore::BulkInsert>(m_db, operMan);
    else
        products = std::make_unique<ProductStore::BulkInsert>(m_db, operMan);

    const std::array<int, 12> c{index(u"CusCode"), index(u"CusName"), index(u"CusMan"), index(u"CusPhone"),
                                index(u"CusAddr"), index(u"CusEmail"), index(u"CusFax"), index(u"CusUrl"),
                                index(u"CusBank"), index(u"CusTaxNo"), index(u"CusAccNo"), index(u"CusNote")};
    const std::array<int, 6> p{index(u"SpCode"), index(u"SpSn"), index(u"SpName"), index(u"SpKg"), index(u"SpDw"),
                               index(u"SpNote")};
    try {
        const bool read = reader.forEachRow(sheet, [&](int row, const QList<XlsxCell> &cells) {
            if (!titlesSeen) {
                titlesSeen = true;
                return true;
            }
            rowProblems.clear();
            const RowReader::Outcome outcome = rows.read(row, cells, rowProblems);
            if (outcome == RowReader::Outcome::Empty || outcome == RowReader::Outcome::NoCode)
                return true;
            if (outcome != RowReader::Outcome::Ok)
                throw SalesError(changed);
            if (customers) {
                ZlCustom r;
                r.CusCode = rows.value(c[0]);
                r.CusName = rows.value(c[1]);
                r.CusMan = rows.value(c[2]);
                r.CusPhone = rows.value(c[3]);
                r.CusAddr = rows.value(c[4]);
                r.CusEmail = rows.value(c[5]);
                r.CusFax = rows.value(c[6]);
                r.CusUrl = rows.value(c[7]);
                r.CusBank = rows.value(c[8]);
                r.CusTaxNo = rows.value(c[9]);
                r.CusAccNo = rows.value(c[10]);
                r.CusNote = rows.value(c[11]);
                r.CusType = CustomerMessages::MyCustomer;
                r.CusState = state;
                customers->append(r);
            } else {
                ZlSpInfo r;
                r.SpCode = rows.value(p[0]);
                r.SpSn = rows.value(p[1]);
                r.SpName = rows.value(p[2]);
                r.SpKg = rows.value(p[3]);
                r.SpDw = rows.value(p[4]);
                r.SpNote = rows.value(p[5]);
                r.SpOutPrice = rows.price();
                r.SpClass = options.classId;
                r.SpState = state;
                products->append(r);
            }
            ++written;
            if (progress && written % ProgressEvery == 0
                && !progress(0.4 + 0.6 * double(written) / double(std::max<qint64>(1, report.rows))))
                throw CancelledError{};
            return true;
        });
        if (!read)
            throw SalesError(reader.errorString());
        if (written != report.rows)
            throw SalesError(changed);
        if (customers)
            customers->finish();
        else
            products->finish();
        tx.commit();
    } catch (const DbError &e) {
        if (m_db.dialect().isUniqueViolation(e.error()))
            throw SalesError(QStringLiteral("账套中已有相同的%1（可能是其他电脑刚刚录入的），没有导入任何资料。")
                                 .arg(all[0].label));
        throw;
    }
    report.imported = true;
    if (progress)
        progress(1.0);
}

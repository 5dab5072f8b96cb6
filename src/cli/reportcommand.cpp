/*
 * Runs one sales report from the command line. parse turns the arguments into a report name,
 * option values and exactly one output kind. The name is looked up among the SalesReports
 * definitions. conditionsOf starts from the window's default conditions for today and applies
 * dates, filters and the approval state. Only after every check passes does report open the
 * account set's database, build the report's ListQuery and write it: PDF through the print
 * template, CSV through writeCsv streaming rows from an SqlListModel, or a workbook through
 * exportToXlsx. Command-line errors exit 2 and failures while writing exit 1.
 */
#include "reportcommand.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "data/datamodule.h"
#include "data/sqllistmodel.h"
#include "data/xlsxexport.h"
#include "reports/printjob.h"
#include "reports/reportpainter.h"
#include "reports/reporttemplates.h"
#include "reports/salesreports.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

namespace Cli {

namespace {

// The output kind; parse sets it from whichever of --csv, --xlsx and --pdf was given.
enum class Output { Csv, Xlsx, Pdf };

struct ReportOptions
{
    QString name;
    QMap<QString, QString> values; ///< option -> value
    Output output = Output::Csv;
    // The target path, taken from the output option's value; for Xlsx it is replaced by
    // xlsxFileName's result before use.
    QString file;
};

// Every option report accepts takes a value; parse rejects any other argument starting with "--",
// so report has no plain flags.
const QStringList &valuedOptions()
{
    static const QStringList o = {QStringLiteral("--from"),     QStringLiteral("--to"),      QStringLiteral("--customer"),
                                  QStringLiteral("--handler"),  QStringLiteral("--product"), QStringLiteral("--status"),
                                  QStringLiteral("--account"),  QStringLiteral("--csv"),     QStringLiteral("--xlsx"),
                                  QStringLiteral("--pdf")};
    return o;
}

// Walks the arguments once. A word without "--" is the report name, and only one is allowed. Each
// known option consumes the following argument as its value, even when that value starts with
// "--". Returns an empty string on success, otherwise the message to print.
QString parse(const QStringList &args, ReportOptions &o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            if (!o.name.isEmpty())
                return QStringLiteral("report: unexpected argument: %1").arg(a);
            o.name = a;
            continue;
        }
        if (!valuedOptions().contains(a))
            return QStringLiteral("report: unknown option: %1").arg(a);
        if (i + 1 >= args.size())
            return QStringLiteral("report: %1 needs a value").arg(a);
        if (o.values.contains(a))
            return QStringLiteral("report: %1 given twice").arg(a);
        // ++i skips the consumed value, so in "--to --csv" the text "--csv" becomes the date and
        // is rejected later by readDate.
        o.values.insert(a, args[++i]);
    }
    if (o.name.isEmpty())
        return QStringLiteral("report: the report name is missing");
    // Counts the output options present; with exactly one, o.output and o.file end up holding it,
    // while giving both --csv and --pdf makes outputs 2 and fails.
    int outputs = 0;
    const struct {
        const char *option;
        Output output;
    } kinds[] = {{"--csv", Output::Csv}, {"--xlsx", Output::Xlsx}, {"--pdf", Output::Pdf}};
    for (const auto &k : kinds) {
        const QString v = o.values.value(QLatin1String(k.option));
        if (!o.values.contains(QLatin1String(k.option)))
            continue;
        ++outputs;
        o.output = k.output;
        o.file = v;
    }
    if (outputs != 1)
        return QStringLiteral("report: give one of --csv FILE, --xlsx FILE and --pdf FILE");
    // A value of only spaces counts as no file name.
    if (o.file.trimmed().isEmpty())
        return QStringLiteral("report: the output file name is empty");
    return {};
}

// Joins every known form name for the unknown-report message.
QString reportNames()
{
    QStringList names;
    for (const SalesReports::Definition &d : SalesReports::all())
        names << d.formName;
    return names.join(QStringLiteral(", "));
}

/** A date option: yyyy-mm-dd. */
bool readDate(const ReportOptions &o, const QString &option, QDate &date, QString &error)
{
    // An absent option leaves the default date from SalesReports::defaults untouched and is not an
    // error.
    if (!o.values.contains(option))
        return true;
    const QString v = o.values.value(option).trimmed();
    // The value is trimmed first. A string not in yyyy-MM-dd form, or naming no real day, gives an
    // invalid QDate, and the error then quotes the untrimmed text.
    const QDate d = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        error = QStringLiteral("report: %1 wants a date yyyy-mm-dd: %2").arg(option, o.values.value(option));
        return false;
    }
    date = d;
    return true;
}

/** The window's conditions with the options applied; an error text for options the report does not have. */
QString conditionsOf(const SalesReports::Definition &def, const ReportOptions &o, SalesReports::Conditions &c)
{
    using SalesReports::Filter;
    // Starts from the window's opening conditions for today, so every option not given keeps the
    // window's value and --from or --to override only their own side.
    c = SalesReports::defaults(def.id, QDate::currentDate());
    QString error;
    if (!readDate(o, QStringLiteral("--from"), c.from, error) || !readDate(o, QStringLiteral("--to"), c.to, error))
        return error;
    // Checked after both dates are final, so a single given date can also clash with the other
    // side's default.
    if (c.to < c.from)
        return QStringLiteral("report: --to %1 lies before --from %2")
            .arg(c.to.toString(QStringLiteral("yyyy-MM-dd")), c.from.toString(QStringLiteral("yyyy-MM-dd")));

    const struct {
        const char *option;
        Filter filter;
    } filters[] = {{"--customer", Filter::Customer}, {"--handler", Filter::Handler}, {"--product", Filter::ProductCode}};
    for (const auto &f : filters) {
        const QString option = QLatin1String(f.option);
        if (!o.values.contains(option))
            continue;
        // A filter option is refused, not ignored, when the report's definition does not list that
        // filter.
        if (!def.filters.contains(f.filter))
            return QStringLiteral("report: %1 has no %2 filter").arg(def.formName, option);
        // Example: --customer " C01 " is stored as "C01)"; --handler and --product values are
        // stored as given, untrimmed.
        const QString v = o.values.value(option);
        if (v.trimmed().isEmpty())
            return QStringLiteral("report: %1 needs a value").arg(option);
        // The customer box holds "code)name"; the code alone finds the same bills.
        c.filters.insert(f.filter, f.filter == Filter::Customer ? v.trimmed() + u')' : v);
    }

    // Only reports with an approval control accept --status; the value is compared trimmed and
    // lower-cased, so "Approved" is accepted too.
    if (o.values.contains(QStringLiteral("--status"))) {
        if (def.approval == SalesReports::ApprovalControl::None)
            return QStringLiteral("report: %1 counts approved bills only and has no --status").arg(def.formName);
        const QString s = o.values.value(QStringLiteral("--status")).trimmed().toLower();
        if (s == QLatin1String("approved"))
            c.approval = SalesReports::Approval::Approved;
        else if (s == QLatin1String("unapproved"))
            c.approval = SalesReports::Approval::Unapproved;
        else if (s == QLatin1String("all"))
            c.approval = SalesReports::Approval::All;
        else
            return QStringLiteral("report: --status wants approved, unapproved or all: %1")
                .arg(o.values.value(QStringLiteral("--status")));
    }
    return {};
}

/** One CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break. */
QString csvField(const QString &text)
{
    // Text without a comma, quote, CR or LF goes out bare.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString q = text;
    // Quotes are doubled before wrapping: a"b becomes "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Indexes of the query's visible columns in column order; the same list picks the CSV fields and
// the workbook columns.
QList<int> visibleColumns(const ListQuery &query)
{
    QList<int> out;
    for (int c = 0; c < query.columnCount(); ++c)
        if (query.column(c).visible)
            out << c;
    return out;
}

/** The visible columns' titles, then one line per row as the grid shows it; CRLF line ends. */
qint64 writeCsv(const SqlListModel &model, const QString &file)
{
    const ListQuery &query = model.query();
    const QList<int> columns = visibleColumns(query);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // midway leaves no partial CSV at the path.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw SalesError(QStringLiteral("无法写入文件“%1”：%2").arg(file, out.errorString()));
    QStringList titles;
    for (int c : columns)
        titles << csvField(query.column(c).title.isEmpty() ? query.column(c).field : query.column(c).title);
    out.write((titles.join(u',') + QStringLiteral("\r\n")).toUtf8());
    // Each streamed row is indexed by query column, so row.at(c) uses the same indexes as the
    // columns list.
    const qint64 rows = model.streamRows([&](const QVariantList &row) {
        QStringList fields;
        for (int c : columns)
            fields << csvField(model.displayText(c, row.at(c)));
        out.write((fields.join(u',') + QStringLiteral("\r\n")).toUtf8());
        return true;
    });
    // A failed commit, such as on a full disk, throws like a failed open.
    if (!out.commit())
        throw SalesError(QStringLiteral("无法写入文件“%1”：%2").arg(file, out.errorString()));
    // The count streamRows returns is what report prints as rows.
    return rows;
}

} // namespace

QString reportUsage()
{
    return QStringLiteral(
        "  report NAME [--from DATE] [--to DATE] [--customer CODE] [--handler NAME] [--product CODE]\n"
        "         [--status approved|unapproved|all] [--account N] (--csv FILE | --xlsx FILE | --pdf FILE)\n"
        "                       run a report window's query (NAME its form name, such as frmDaySale or\n"
        "                       frmYsGetCount; dates yyyy-mm-dd, by default the window's opening period)\n"
        "                       and write the whole result as CSV, as a workbook or through its template\n");
}

// Checks run in a fixed order before anything is opened: arguments, report name, conditions,
// target file, and for PDF the application type. Each failure there returns 2, except the missing
// QGuiApplication, which returns 1.
int report(const QString &appPath, const QStringList &args, Io io)
{
    ReportOptions o;
    if (const QString error = parse(args, o); !error.isEmpty()) {
        io.err << error << '\n' << reportUsage() << Qt::flush;
        return 2;
    }
    const SalesReports::Definition *def = SalesReports::byFormName(o.name);
    if (!def) {
        io.err << "report: unknown report: " << o.name << " (" << reportNames() << ")" << Qt::endl;
        return 2;
    }
    SalesReports::Conditions conditions;
    if (const QString error = conditionsOf(*def, o, conditions); !error.isEmpty()) {
        io.err << error << Qt::endl;
        return 2;
    }
    if (o.output == Output::Xlsx)
        o.file = xlsxFileName(o.file);
    if (QFileInfo::exists(o.file)) {
        io.err << "report: " << o.file << " exists already; nothing written" << Qt::endl;
        return 2;
    }
    // PDF drawing needs fonts, which only a QGuiApplication (see makeApplication) provides; this
    // is checked before the database is opened.
    if (o.output == Output::Pdf && !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        io.err << "report: needs a QGuiApplication for its fonts" << Qt::endl;
        return 1;
    }

    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    // When --account is absent, an empty value is passed on.
    if (!openDataModule(ctx, dm, o.values.value(QStringLiteral("--account")), io, HomeMode::Prepare))
        return ExitDatabase;

    try {
        const Database &db = dm.ADOCon();
        const ListQuery query = SalesReports::query(def->id, db.dialect(), conditions);
        qint64 rows = 0;
        QString written = o.file;
        if (o.output == Output::Pdf) {
            // PDF rows are the detail lines of the print data, which is built in full. The
            // template is the database's default for the report's print kind.
            const ReportData data = SalesReports::printData(def->id, db, query, {}, ctx);
            rows = data.detail.size();
            const ReportDocument doc =
                PrintJob::prepare(ctx.AppPath, ReportTemplates::defaultFor(db, def->printKind), data);
            ReportPainter::writePdf(doc, o.file);
        } else {
            SqlListModel model(db);
            model.setNumberPatterns(ctx.PriceSet, ctx.CountSet, ctx.MoneySet);
            model.setPaging(SqlListModel::Paging::Cursor);
            model.setPageSize(1);
            // Query errors are rethrown with the report's errorPrefix, so the message names the
            // report.
            try {
                model.setQuery(query);
            } catch (const SalesError &e) {
                throw SalesError(def->errorPrefix + e.message());
            }
            if (o.output == Output::Csv) {
                rows = writeCsv(model, o.file);
            } else {
                QString error;
                // exportToXlsx returns the path it wrote, or an empty string with error filled;
                // that path replaces o.file in the summary.
                written = exportToXlsx(&model, visibleColumns(query), o.file, &error, def->caption);
                if (written.isEmpty())
                    throw SalesError(error);
                // The workbook export yields no row count, so a COUNT(*) over the same inner SQL
                // and parameters supplies it, running the query a second time.
                rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) q").arg(query.innerSql()), query.params())
                           .toLongLong();
            }
        }
        // The summary goes to standard output only after the file has been written.
        io.out << "report: " << def->formName << " " << def->caption << '\n'
               << "period: " << conditions.from.toString(QStringLiteral("yyyy-MM-dd")) << " "
               << conditions.to.toString(QStringLiteral("yyyy-MM-dd")) << '\n'
               << "rows: " << rows << '\n'
               << "written: " << written << Qt::endl;
    } catch (const SalesError &e) {
        io.err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

}

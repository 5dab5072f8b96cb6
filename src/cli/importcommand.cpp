/*
 * Runs the import command. importData reads the kind, the file and the options, opens the account
 * set through openDataModule, finds the operator by code, and reads the sheet's column titles with
 * WorkbookReader. It builds ImportOptions from ImportService's mapping by titles and then adds the
 * --map pairs. ImportService then checks or runs the import over the reader, and its ImportReport
 * is printed as problem lines followed by counters. Argument errors exit 2, a book that cannot be
 * opened exits ExitDatabase, and refused input or a SalesError exits 1.
 */
#include "importcommand.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "data/datamodule.h"
#include "data/workbookreader.h"
#include "masterdata/importservice.h"
#include "security/loginstore.h"

#include <QElapsedTimer>

namespace Cli {

QString importUsage()
{
    return QStringLiteral(
        "  import customers|products FILE [--sheet NAME] [--map COLUMN=TITLE ...] [--class N]\n"
        "         [--state 启用|停用] [--check-only] [--user CODE] [--account N]\n"
        "                       create customers or products from an .xlsx, .xls or .csv sheet\n"
        "                       (default: the first); COLUMN is a table column (SpCode, CusName...),\n"
        "                       TITLE a column title of the sheet; titles equal to the dialog's\n"
        "                       labels map themselves; --class is the class number (products);\n"
        "                       every row is checked first and nothing is written while any\n"
        "                       problem remains; --user is the operator stamped (default admin)\n");
}

int importData(const QString &appPath, const QStringList &args, Io io)
{
    // The kind and the file are both positional and come first. With fewer than two arguments
    // nothing else is parsed, and the import lines of the usage text follow the message.
    if (args.size() < 2) {
        io.err << "import: needs customers or products and a file\n" << importUsage() << Qt::flush;
        return 2;
    }
    ImportTarget target;
    if (args[0] == QLatin1String("customers"))
        target = ImportTarget::Customers;
    else if (args[0] == QLatin1String("products"))
        target = ImportTarget::Products;
    else {
        io.err << "import: unknown kind " << args[0] << " (customers or products)" << Qt::endl;
        return 2;
    }
    const QString file = args[1];

    // These defaults apply when an option is absent. No sheet name means sheet index 0, an empty
    // account is passed to openDataModule unchanged, and the operator code is admin.
    QString sheetName, account, user = QStringLiteral("admin");
    QString state = MasterState::InUse;
    // 0 means no class was given; --class accepts only positive numbers, so the command line never
    // sets 0.
    int classId = 0;
    bool checkOnly = false;
    QList<QPair<QString, QString>> maps;
    for (int i = 2; i < args.size(); ++i) {
        const QString &a = args[i];
        // Stores the argument after the option in *out and advances i past it, so the loop never
        // reads the value as an option. When the option is the last argument, it reports the error
        // and returns false.
        auto value = [&](QString *out) {
            if (i + 1 >= args.size()) {
                io.err << "import: " << a << " needs a value" << Qt::endl;
                return false;
            }
            *out = args[++i];
            return true;
        };
        if (a == QLatin1String("--sheet")) {
            if (!value(&sheetName))
                return 2;
        } else if (a == QLatin1String("--account")) {
            if (!value(&account))
                return 2;
        } else if (a == QLatin1String("--user")) {
            if (!value(&user))
                return 2;
        } else if (a == QLatin1String("--state")) {
            if (!value(&state))
                return 2;
        } else if (a == QLatin1String("--class")) {
            QString v;
            if (!value(&v))
                return 2;
            bool ok = false;
            classId = v.toInt(&ok);
            if (!ok || classId <= 0) {
                io.err << "import: --class needs a class number, not " << v << Qt::endl;
                return 2;
            }
        } else if (a == QLatin1String("--check-only")) {
            checkOnly = true;
        } else if (a == QLatin1String("--map")) {
            // --map A=x B=y ... : every following argument holding "=" until the next option.
            bool any = false;
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")) && args[i + 1].contains(u'=')) {
                const QString pair = args[++i];
                // Splits at the first '=' only, so "Name=a=b" maps column Name to the title "a=b";
                // both sides are trimmed. The first argument without '=', or starting with "--",
                // ends the list and goes back to the outer loop.
                const qsizetype eq = pair.indexOf(u'=');
                maps.append({pair.left(eq).trimmed(), pair.mid(eq + 1).trimmed()});
                any = true;
            }
            if (!any) {
                io.err << "import: --map needs COLUMN=TITLE" << Qt::endl;
                return 2;
            }
        } else {
            io.err << "import: unknown option " << a << Qt::endl;
            return 2;
        }
    }

    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    // The account set is opened only after every option has parsed, so an argument error never
    // touches the database.
    if (!openDataModule(ctx, dm, account, io, HomeMode::Prepare))
        return ExitDatabase;

    try {
        const Database &db = dm.ADOCon();
        // The operator must exist even with --check-only; its UserName is what run stamps on the
        // rows it writes.
        const auto oper = LoginStore(db).findByCode(user);
        if (!oper) {
            io.err << "import: no operator with the code " << user << Qt::endl;
            return 1;
        }

        WorkbookReader reader;
        if (!reader.open(file)) {
            io.err << ImportMessages::OpenFailedPrefix << reader.errorString() << Qt::endl;
            return 1;
        }
        // sheetIndex returns a negative index for an unknown name, and the error then lists the
        // workbook's sheet names.
        int sheet = 0;
        if (!sheetName.isEmpty()) {
            sheet = reader.sheetIndex(sheetName);
            if (sheet < 0) {
                io.err << "import: the workbook has no sheet " << sheetName << " (sheets: "
                       << reader.sheetNames().join(QStringLiteral(", ")) << ")" << Qt::endl;
                return 1;
            }
        }
        const auto titles = reader.columnTitles(sheet);
        if (!titles) {
            io.err << ImportMessages::OpenFailedPrefix << reader.errorString() << Qt::endl;
            return 1;
        }

        ImportOptions options;
        // The automatic mapping comes first. Each --map pair is then inserted under the column
        // name found by field(), holding the index of its title in the sheet.
        options.columns = ImportService::mapByTitles(target, *titles);
        options.state = state.trimmed();
        options.classId = classId;
        for (const auto &[column, title] : std::as_const(maps)) {
            const ImportField *f = ImportService::field(target, column);
            if (!f) {
                QStringList known;
                for (const ImportField &k : ImportService::fields(target))
                    known << k.column;
                io.err << "import: " << column << " is not a column of the import (" << known.join(QStringLiteral(", "))
                       << ")" << Qt::endl;
                return 2;
            }
            // Titles match exactly through indexOf. A title missing from the sheet exits 1,
            // whereas an unknown column name above exits 2 as an argument error.
            const qsizetype at = titles->indexOf(title);
            if (at < 0) {
                io.err << "import: the sheet has no column titled " << title << " (titles: "
                       << titles->join(QStringLiteral(", ")) << ")" << Qt::endl;
                return 1;
            }
            options.columns.insert(f->column, int(at));
        }

        const ImportService service(db, target);
        // Only the check or the run is timed; opening the book and reading the titles are not
        // counted.
        QElapsedTimer timer;
        timer.start();
        const ImportReport report = checkOnly ? service.check(reader, sheet, options)
                                              : service.run(reader, sheet, options, oper->UserName);
        for (const QString &line : report.lines())
            io.out << line << '\n';
        io.out << "rows: " << report.rows << '\n'
               << "skipped without a code: " << report.skipped << '\n'
               << "problems: " << report.problemCount << '\n';
        // Prints every row only when report.imported is set: for example, report.rows 120 with
        // imported false prints "imported: 0".
        if (!checkOnly)
            io.out << "imported: " << (report.imported ? report.rows : 0) << '\n';
        io.out << "elapsed_ms: " << timer.elapsed() << Qt::endl;
        // A report that is not ok exits 1 both for --check-only and for a real run. The success
        // message appears only after a run that passed.
        if (!report.ok()) {
            io.err << (checkOnly ? QStringLiteral("检查发现问题。")
                                 : ImportService::failurePrefix(target) + QStringLiteral("检查发现问题，没有导入任何资料。"))
                   << Qt::endl;
            return 1;
        }
        if (!checkOnly)
            io.out << ImportService::successMessage(target) << Qt::endl;
    } catch (const SalesError &e) {
        io.err << ImportService::failurePrefix(target) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

}

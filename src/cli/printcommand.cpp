/*
 * Implements the print command and the choice of application object. print parses into
 * PrintOptions, resolves the kind through PrintKinds and accepts only bill kinds, then opens the
 * account set. It either sends bills to a system printer through toPrinter, or renders one bill
 * through PrintJob::prepareBill into a PDF or page images with ReportPainter. Only bills sent to a
 * printer are marked printed; written files mark nothing. makeApplication runs before main parses
 * anything and gives print and report a QGuiApplication, which print requires for rendering.
 */
#include "printcommand.h"
#include "commands.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "reports/printdata.h"
#include "reports/printjob.h"
#include "reports/printkind.h"
#include "reports/reportpainter.h"
#include "printeroutput.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <unistd.h>

namespace Cli {

namespace {

struct PrintOptions
{
    QString kind;
    QString bill;
    QString templateName;
    QString account;
    QString pdf;
    QString png;
    QString printer;
    int dpi = 150;
    int copies = 1;
    bool unprinted = false;
    QDate day;
};

/** Parses the arguments; an error text for anything unknown, missing or given twice. */
QString parse(const QStringList &args, PrintOptions &o)
{
    // The options that take a value. Each may appear once, and the seen list records which ones
    // were given so the checks after the loop can test them.
    const QStringList valued = {QStringLiteral("--bill"),    QStringLiteral("--template"), QStringLiteral("--account"),
                                QStringLiteral("--pdf"),     QStringLiteral("--png"),      QStringLiteral("--dpi"),
                                QStringLiteral("--printer"), QStringLiteral("--copies"),   QStringLiteral("--date")};
    QStringList seen;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // The first non-option argument is the kind; any second one is refused.
        if (!a.startsWith(QLatin1String("--"))) {
            if (!o.kind.isEmpty())
                return QStringLiteral("print: unexpected argument: %1").arg(a);
            o.kind = a;
            continue;
        }
        if (a == QLatin1String("--unprinted")) {
            if (o.unprinted)
                return QStringLiteral("print: --unprinted given twice");
            o.unprinted = true;
            continue;
        }
        if (!valued.contains(a))
            return QStringLiteral("print: unknown option: %1").arg(a);
        if (i + 1 >= args.size())
            return QStringLiteral("print: %1 needs a value").arg(a);
        if (seen.contains(a))
            return QStringLiteral("print: %1 given twice").arg(a);
        seen << a;
        const QString v = args[++i];
        if (a == QLatin1String("--bill"))
            o.bill = v;
        else if (a == QLatin1String("--template"))
            o.templateName = v;
        else if (a == QLatin1String("--account"))
            o.account = v;
        else if (a == QLatin1String("--pdf"))
            o.pdf = v;
        else if (a == QLatin1String("--png"))
            o.png = v;
        else if (a == QLatin1String("--printer"))
            o.printer = v;
        else if (a == QLatin1String("--copies")) {
            bool ok = false;
            o.copies = v.toInt(&ok);
            // A value that is not a number, or falls outside 1 to 99, is refused before anything
            // is opened.
            if (!ok || o.copies < 1 || o.copies > 99)
                return QStringLiteral("print: --copies wants a number from 1 to 99: %1").arg(v);
        } else if (a == QLatin1String("--date")) {
            // Only the yyyy-MM-dd form is accepted; a string that does not parse to a valid day is
            // refused.
            o.day = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
            if (!o.day.isValid())
                return QStringLiteral("print: --date wants a day as yyyy-mm-dd: %1").arg(v);
        } else {
            bool ok = false;
            o.dpi = v.toInt(&ok);
            if (!ok || o.dpi < 10 || o.dpi > 1200)
                return QStringLiteral("print: --dpi wants a number from 10 to 1200: %1").arg(v);
        }
    }
    if (o.kind.isEmpty())
        return QStringLiteral("print: the print kind is missing (btSXCH, btSXTH, btSXSK)");
    // Exactly one output is required: --pdf with --printer counts 2 and is refused, and no output
    // at all counts 0.
    if (int(!o.pdf.isEmpty()) + int(!o.png.isEmpty()) + int(!o.printer.isEmpty()) != 1)
        return QStringLiteral("print: give one of --pdf FILE, --png FILE and --printer NAME");
    // The checks below tie options together: --dpi only with --png, --copies only with --printer,
    // and --unprinted only with --date and --printer and never with --bill.
    if (o.png.isEmpty() && seen.contains(QStringLiteral("--dpi")))
        return QStringLiteral("print: --dpi goes with --png");
    if (o.printer.isEmpty() && seen.contains(QStringLiteral("--copies")))
        return QStringLiteral("print: --copies goes with --printer");
    if (o.unprinted && !seen.contains(QStringLiteral("--date")))
        return QStringLiteral("print: --unprinted needs --date DAY");
    if (!o.unprinted && seen.contains(QStringLiteral("--date")))
        return QStringLiteral("print: --date goes with --unprinted");
    if (o.unprinted && seen.contains(QStringLiteral("--bill")))
        return QStringLiteral("print: give --bill CODE or --unprinted, not both");
    if (o.unprinted && o.printer.isEmpty())
        return QStringLiteral("print: --unprinted prints on paper: give --printer NAME");
    return {};
}

/** Bills onto a printer of the system: one bill, the newest, or the day's unprinted ones. */
int toPrinter(const Database &db, const AppContext &ctx, TBillType kind, const PrintOptions &o, Io io)
{
    // The name must match one of the system's printer names exactly; otherwise the command exits 1
    // before touching any bill.
    if (PrinterOutput::printerNames().indexOf(o.printer) < 0) {
        io.err << "print: " << QStringLiteral("打印机“%1”不存在。").arg(o.printer) << Qt::endl;
        return 1;
    }
    QStringList codes;
    if (o.unprinted) {
        // --unprinted with a kind whose printing is not recorded exits 2, like the other argument
        // errors.
        if (!PrintData::tracksPrinting(kind)) {
            io.err << "print: --unprinted: " << PrintKinds::caption(kind) << "不记录打印状态（btSXCH、btSXTH 记录）。"
                   << Qt::endl;
            return 2;
        }
        codes = PrintData::unprintedBills(db, kind, o.day);
        // A day with no unprinted bills counts as success and reports 0 bills.
        if (codes.isEmpty()) {
            io.out << "printed: 0 bills\n" << Qt::flush;
            return 0;
        }
    } else {
        QString code = o.bill.trimmed();
        // An empty --bill means the newest bill of the kind; an account set with no such bill
        // exits 1.
        if (code.isEmpty())
            code = PrintData::latestBillCode(db, kind);
        if (code.isEmpty()) {
            io.err << "print: 账套中还没有" << PrintKinds::caption(kind) << "。" << Qt::endl;
            return 1;
        }
        codes << code;
    }
    int done = 0;
    // Bills are prepared, printed and then marked one at a time. A SalesError partway through
    // stops the loop with the earlier bills already marked, and print's catch reports it as exit
    // 1.
    for (const QString &code : std::as_const(codes)) {
        const ReportDocument doc = PrintJob::prepareBill(db, ctx, kind, code, o.templateName);
        PrinterOutput::print(doc, o.printer, o.copies);
        PrintData::markPrinted(db, kind, code);
        ++done;
        io.out << "bill: " << code << " pages: " << doc.pages.size() << " printer: " << o.printer << '\n';
    }
    // Uses "bill" for exactly one bill and "bills" otherwise, including 0.
    io.out << "printed: " << done << (done == 1 ? " bill" : " bills") << '\n' << Qt::flush;
    return 0;
}

}

QString printUsage()
{
    return QStringLiteral(
        "  print KIND [--bill CODE | --unprinted --date DAY] [--template NAME] [--account N]\n"
        "        (--pdf FILE | --png FILE [--dpi N] | --printer NAME [--copies N])\n"
        "                       render a bill (KIND btSXCH, btSXTH or btSXSK; the newest without --bill)\n"
        "                       through a template of Reports/ into a PDF, one image per page, or onto a\n"
        "                       printer of the system on the template's own paper; a bill printed on paper\n"
        "                       is marked printed, and --unprinted prints every unprinted shipment or\n"
        "                       return bill of the day\n");
}

int print(const QString &appPath, const QStringList &args, Io io)
{
    PrintOptions o;
    if (const QString error = parse(args, o); !error.isEmpty()) {
        io.err << error << '\n' << printUsage() << Qt::flush;
        return 2;
    }
    // An unknown kind exits 2 and lists every kind's name.
    const auto kind = PrintKinds::fromName(o.kind);
    if (!kind) {
        QStringList names;
        for (TBillType k : PrintKinds::all())
            names << PrintKinds::name(k);
        io.err << "print: unknown print kind: " << o.kind << " (" << names.join(QStringLiteral(", ")) << ")"
               << Qt::endl;
        return 2;
    }
    // Kinds that are not bills exit 1: the message says their data comes from the report window's
    // query results.
    if (!PrintKinds::isBill(*kind)) {
        io.err << "print: " << PrintKinds::name(*kind) << "（" << PrintKinds::caption(*kind)
               << "）的数据来自报表窗口的查询结果，命令行只打印单据：btSXCH、btSXTH、btSXSK。" << Qt::endl;
        return 1;
    }
    // makeApplication creates a QGuiApplication only when it sees print or report as the command,
    // so this stops any other path from rendering without one.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        io.err << "print: needs a QGuiApplication for its fonts" << Qt::endl;
        return 1;
    }

    AppContext ctx;
    ctx.AppPath = appPath;
    Tdm dm(ctx);
    if (!openDataModule(ctx, dm, o.account, io, HomeMode::Prepare))
        return ExitDatabase;

    try {
        // The printer path chooses its bills itself; the file path below makes the same
        // newest-bill choice when --bill is absent.
        if (!o.printer.isEmpty())
            return toPrinter(dm.ADOCon(), ctx, *kind, o, io);
        QString code = o.bill.trimmed();
        if (code.isEmpty()) {
            code = PrintData::latestBillCode(dm.ADOCon(), *kind);
            if (code.isEmpty()) {
                io.err << "print: 账套中还没有" << PrintKinds::caption(*kind) << "。" << Qt::endl;
                return 1;
            }
        }
        const ReportDocument doc = PrintJob::prepareBill(dm.ADOCon(), ctx, *kind, code, o.templateName);
        QStringList written;
        if (!o.pdf.isEmpty()) {
            // A PDF is a single file, while writeImages returns the list of files it wrote, and
            // each one is printed.
            ReportPainter::writePdf(doc, o.pdf);
            written << o.pdf;
        } else {
            written = ReportPainter::writeImages(doc, o.png, o.dpi);
        }
        io.out << "bill: " << code << '\n' << "pages: " << doc.pages.size() << '\n';
        for (const QString &f : std::as_const(written))
            io.out << "written: " << f << '\n';
        io.out.flush();
    } catch (const SalesError &e) {
        io.err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    QString command;
    // Finds the command the way main does: --home together with its value and any --home= are
    // skipped, and the first other argument is the command.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--home")) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--home=")))
            continue;
        command = a;
        break;
    }
    if (command == QLatin1String("print") || command == QLatin1String("report")) {
        // Set only when unset, so a platform already chosen in the environment is kept; offscreen
        // lets QGuiApplication start without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt falls back to this folder by itself, but warns on every run of a headless shell.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            // A per-user folder under the temporary path, named with the uid. It is exported only
            // when it is a directory owned by the current user and its permissions could be set to
            // owner-only.
            const QString dir = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(::getuid());
            QDir().mkpath(dir);
            const QFileInfo info(dir);
            if (info.isDir() && info.ownerId() == ::getuid()
                && QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
        }
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    // Every other command runs on a core application with no GUI platform.
    return std::make_unique<QCoreApplication>(argc, argv);
}

}

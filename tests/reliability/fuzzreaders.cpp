// The readers of outside data under the fuzz-inputs case, each driven the way
// the program drives it, and the seeds they start from.
//
// A reader must take any input: read it, or refuse it with its own message.
// Where a reader gives back something the program writes again (a template,
// a list layout, a settings file, a typed amount or date), what it read must
// survive being written and read again unchanged.

#include "fuzz.h"
#include "xlsfixture.h"
#include "xlsxfixture.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/helpers.h"
#include "app/inifile.h"
#include "app/money.h"
#include "app/numberformat.h"
#include "app/startup.h"
#include "data/accountsetfactory.h"
#include "data/csvreader.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/gridlayout.h"
#include "data/workbookreader.h"
#include "data/xlsreader.h"
#include "data/xlsxexport.h"
#include "data/xlsxreader.h"
#include "maintenance/backups.h"
#include "masterdata/importservice.h"
#include "masterdata/importtemplates.h"
#include "masterdata/productclassstore.h"
#include "reports/reporttemplates.h"
#include "reports/templateformat.h"
#include "security/attemptguard.h"
#include "settings/mailsettings.h"
#include "settings/syssetstore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardItemModel>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

namespace Fuzz {

namespace {

// Name of the list form that the grid-layout seed is saved under and that readGridLayout places
// each input under, so both find the file through the same gridLayoutPath call.
const QString FormName = QStringLiteral("fuzz");
/** The mail key of every scratch home and of the settings seed, so scrambled passwords are taken apart. */
const QByteArray MailKey = QByteArray("salesledger-fuzz-mail-key-32byte");

// A default-constructed Verdict is what every reader returns for an input it read through without
// complaint; refused and inconsistent below set the kind explicitly.
Verdict accepted() { return {}; }
Verdict refused(const QString &why)
{
    // A refusal must carry its own message. A blank or whitespace-only reason, such as an
    // errorString() of "  ", turns into an Inconsistent verdict, so a reader that gives up
    // silently is counted as misbehaving rather than as refusing properly.
    if (why.trimmed().isEmpty())
        return {Verdict::Inconsistent, QStringLiteral("refused without a reason")};
    return {Verdict::Refused, why};
}
Verdict inconsistent(const QString &what) { return {Verdict::Inconsistent, what}; }

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unopenable file gives an empty array, so a missing file and an empty file look the same
    // to every caller here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // The parent directory is made first because targets such as Security/mail.key or the attempts
    // file sit in subdirectories that a fresh home does not have yet. The result is true only if
    // the open succeeded and every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/** The lines of a typed-text input, decoded as the widgets would see them. */
QStringList typedLines(const QString &file)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Bytes that are not valid UTF-8 become replacement characters rather than failing the whole
    // input. Splitting only on '\n' leaves a '\r' at the end of CRLF lines and gives an empty last
    // line after a final newline; both reach the parsers unchanged, as typed text would.
    return QString(utf8.decode(fileBytes(file))).split(u'\n');
}

/** Every row of every sheet, checking what a reader promises of a row. */
template<typename R>
Verdict readRows(R &reader, int sheets)
{
    // Each sheet from 0 to sheets-1 is walked row by row. The callback records the first broken
    // promise and returns false from then on. `wrong` is tested before `ok`, so a row that breaks
    // the promise is reported as inconsistent and never hidden behind the reader's own failure
    // message.
    for (int s = 0; s < sheets; ++s) {
        QString wrong;
        const bool ok = reader.forEachRow(s, [&](int row, const QList<XlsxCell> &cells) {
            // The bounds are the row and column limits of an .xlsx sheet: rows numbered 1 to
            // 1048576, and each reported row holding between 1 and 16384 cells.
            if (row < 1 || row > 1048576)
                wrong = QStringLiteral("row number %1").arg(row);
            else if (cells.isEmpty() || cells.size() > 16384)
                wrong = QStringLiteral("row %1 with %2 cells").arg(row).arg(cells.size());
            return wrong.isEmpty();
        });
        if (!wrong.isEmpty())
            return inconsistent(wrong);
        if (!ok)
            return refused(reader.errorString());
    }
    return accepted();
}

Verdict readXlsx(const QString &file, Scratch &)
{
    XlsxReader reader;
    if (!reader.open(file))
        return refused(reader.errorString());
    // Each sheet is read twice, once as a whole grid here and once row by row in readRows, so both
    // ways of reading the same damaged file are exercised.
    const int sheets = int(reader.sheetNames().size());
    for (int s = 0; s < sheets; ++s) {
        const auto grid = reader.readCells(s);
        if (!grid)
            return refused(reader.errorString());
        // The grid must be rectangular: every row has as many cells as the first. A grid with rows
        // of 4 and 5 cells is inconsistent.
        for (const auto &row : *grid)
            if (!grid->isEmpty() && row.size() != grid->first().size())
                return inconsistent(QStringLiteral("rows of the grid differ in length"));
    }
    return readRows(reader, sheets);
}

Verdict readXls(const QString &file, Scratch &)
{
    XlsReader reader;
    if (!reader.open(file))
        return refused(reader.errorString());
    // An .xls file only gets the row checks; it has no grid call to compare against.
    return readRows(reader, int(reader.sheetNames().size()));
}

Verdict readCsv(const QString &file, Scratch &)
{
    CsvReader reader;
    if (!reader.open(file))
        return refused(reader.errorString());
    static const QStringList encodings = {QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"),
                                          QStringLiteral("UTF-16BE"), QStringLiteral("GB18030")};
    // The reader must settle on one of these four encoding names, whatever bytes it was given. Any
    // other name, including an empty one, counts as inconsistent.
    if (!encodings.contains(reader.encoding()))
        return inconsistent(QStringLiteral("encoding %1").arg(reader.encoding()));
    // A CSV file is read as a single sheet, index 0.
    return readRows(reader, 1);
}

Verdict readWorkbook(const QString &file, Scratch &)
{
    WorkbookReader reader;
    if (!reader.open(file))
        return refused(reader.errorString());
    const int sheets = int(reader.sheetNames().size());
    // Every sheet's title row must be readable, or the input is refused with the reader's message
    // before any rows are read.
    for (int s = 0; s < sheets; ++s)
        if (!reader.columnTitles(s))
            return refused(reader.errorString());
    // Looking up the first sheet by the name the reader itself reported must succeed. A negative
    // index means the name list and the lookup disagree.
    if (sheets > 0 && reader.sheetIndex(reader.sheetNames().first()) < 0)
        return inconsistent(QStringLiteral("a sheet not found by its own name"));
    return readRows(reader, sheets);
}

/** The import's check of a sheet for both targets, with the mapping the dialog makes from the titles. */
Verdict readImport(const QString &file, Scratch &scratch)
{
    WorkbookReader reader;
    if (!reader.open(file))
        return refused(reader.errorString());
    const auto titles = reader.columnTitles(0);
    if (!titles)
        return refused(reader.errorString());
    Verdict verdict = accepted();
    // Both targets are checked against the same open reader. An inconsistency returns at once. A
    // SalesError only records a refusal and the loop goes on, and a later target never resets it,
    // so a refusal from either target is what the function returns.
    for (ImportTarget target : {ImportTarget::Customers, ImportTarget::Products}) {
        ImportOptions options;
        options.columns = ImportService::mapByTitles(target, *titles);
        // A sheet whose titles do not map is still read: code and name from the first two columns.
        if (options.columns.isEmpty())
            options.columns = {{ImportService::fields(target).at(0).column, 0},
                               {target == ImportTarget::Customers ? QStringLiteral("CusName") : QStringLiteral("SpName"), 1}};
        // The first call creates and opens the scratch database, so the first import run pays for
        // building the account set.
        options.classId = scratch.productClass();
        try {
            const ImportReport report = ImportService(scratch.database(), target).check(reader, 0, options);
            // check() must only validate. Any imported row count, empty problem text, or a
            // problemCount below the number of listed problems breaks its promise.
            if (report.imported)
                return inconsistent(QStringLiteral("a check wrote rows"));
            for (const ImportProblem &p : report.problems)
                if (p.text.trimmed().isEmpty())
                    return inconsistent(QStringLiteral("a problem without a text in row %1").arg(p.row));
            if (report.problemCount < report.problems.size())
                return inconsistent(QStringLiteral("fewer problems counted than listed"));
        } catch (const SalesError &e) {
            verdict = refused(e.message());
        }
    }
    return verdict;
}

Verdict readTemplate(const QString &file, Scratch &)
{
    ReportTemplate tpl;
    try {
        tpl = TemplateFormat::readFile(file);
    } catch (const SalesError &e) {
        return refused(e.message());
    }
    const QByteArray written = TemplateFormat::write(tpl);
    try {
        const ReportTemplate again = TemplateFormat::read(written, QStringLiteral("again"));
        // Two round trips are demanded: the template read back equals the one written, and writing
        // it again gives byte-identical text. Together they catch both lost fields and unstable
        // output.
        if (!(again == tpl))
            return inconsistent(QStringLiteral("the template read back differs from the one written"));
        if (TemplateFormat::write(again) != written)
            return inconsistent(QStringLiteral("writing the template again gives other text"));
    } catch (const SalesError &e) {
        return inconsistent(QStringLiteral("the written template is refused: ") + e.message());
    }
    return accepted();
}

/** SysSet.ini as every loader of the core reads it. */
Verdict readSettings(const QString &file, Scratch &scratch)
{
    AppContext ctx;
    // A fresh home is needed because QFile::copy does not overwrite an existing file. The mail key
    // is written before the input is placed so that scrambled passwords in the Mail section can be
    // taken apart with the same key the seed was made with.
    ctx.AppPath = scratch.freshHome();
    writeBytes(ctx.AppPath + QStringLiteral("Security/mail.key"), MailKey);
    if (!QFile::copy(file, ctx.settingsPath()))
        return inconsistent(QStringLiteral("could not place the input"));
    IniFile ini(ctx.settingsPath());
    if (!ini.load())
        return refused(ini.errorString());
    // Everything the file holds survives a save: the lines it keeps are written back as read.
    const QString copy = ctx.AppPath + QStringLiteral("copy.ini");
    IniFile out(copy);
    // The result is ignored. copy.ini does not exist yet in the fresh home, and only the values
    // written into it below matter.
    out.load();
    // The copy gets the keys of the four checked sections through writeString, one by one, so the
    // test covers values passing through the write path as well as raw text surviving a save.
    for (const QString &section : {QStringLiteral("SysSet"), QStringLiteral("FloatSet"), QStringLiteral("Mail"),
                                   QStringLiteral("Servercfg")})
        for (const QString &key : ini.keys(section))
            out.writeString(section, key, ini.readString(section, key));
    if (!ini.save() || !out.save())
        return inconsistent(QStringLiteral("a settings file could not be written: ") + ini.errorString());
    IniFile back(ctx.settingsPath());
    IniFile backCopy(copy);
    // Saving the file unchanged must leave its text exactly as loaded, and each key copied through
    // writeString must read back with the same value.
    if (!back.load() || !backCopy.load() || back.text() != ini.text())
        return inconsistent(QStringLiteral("the settings file changed by a save"));
    for (const QString &section : {QStringLiteral("SysSet"), QStringLiteral("FloatSet"), QStringLiteral("Mail"),
                                   QStringLiteral("Servercfg")})
        for (const QString &key : ini.keys(section))
            if (backCopy.readString(section, key) != ini.readString(section, key))
                return inconsistent(QStringLiteral("[%1] %2 read back as another value").arg(section, key));

    try {
        // Several calls below discard their results. They are there so each loader parses the
        // damaged file, and only a SalesError or a broken range counts against them.
        const NumberPatterns patterns = SysSetStore::loadPatterns(ctx);
        for (const QString &p : {patterns.PriceSet, patterns.CountSet, patterns.MoneySet}) {
            const int decimals = NumberFormat::decimalsOf(p);
            // Decimals are required to stay between 0 and 8. Formatting a large negative amount
            // and a negative fraction then exercises each pattern that passed.
            if (decimals < 0 || decimals > 8)
                return inconsistent(QStringLiteral("pattern %1 gives %2 decimals").arg(p).arg(decimals));
            NumberFormat::formatKeep(Money::fromUnits(-123456789), p);
            NumberFormat::formatDouble(-1234.5678, p);
        }
        const SystemOptions options = SysSetStore::loadOptions(ctx);
        Q_UNUSED(options);
        const MailSettings mail = MailSettingsStore::load(ctx);
        mail.url();
        mail.isConfigured();
        Startup::readEditionFlags(ctx);
        Startup::needsChooser(ctx);
        if (Maintenance::exitBackupsToKeep(ctx) < 0)
            return inconsistent(QStringLiteral("a negative number of backups to keep"));
        Tdm dm(ctx);
        const ServerParams server = dm.serverParams();
        // The port must lie in 1 to 65535. A zero, a negative value, or 65536 from the damaged
        // ServerPort line is inconsistent.
        if (server.port <= 0 || server.port > 65535)
            return inconsistent(QStringLiteral("server port %1").arg(server.port));
    } catch (const SalesError &e) {
        return refused(e.message());
    }
    return accepted();
}

/** The counts of wrong answers kept for the login's recovery, Security/attempts.ini. */
Verdict readAttempts(const QString &file, Scratch &scratch)
{
    const QString home = scratch.freshHome();
    const QString set = QStringLiteral("默认账套");
    // A fixed clock makes the waiting times depend only on the file, so a failing input gives the
    // same answer when it is run again.
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    AttemptGuard guard(home, set, [now] { return now; });
    if (!writeBytes(guard.filePath(), fileBytes(file)))
        return inconsistent(QStringLiteral("could not place the input"));
    IniFile ini(guard.filePath());
    if (!ini.load())
        return refused(ini.errorString());
    try {
        // Codes are taken from the file as loaded, capped at the first 50 so a file with many keys
        // stays quick. Each code is then changed through the guard, which does not affect the list
        // already taken.
        for (const QString &code : ini.keys(set).mid(0, 50)) {
            const int count = guard.failures(code);
            const qint64 wait = guard.secondsToWait(code);
            if (count < 0 || count > AttemptGuard::MaxCount || wait < 0 || wait > AttemptGuard::MaxDelaySeconds)
                return inconsistent(QStringLiteral("%1: %2 wrong answers, %3 s to wait").arg(code).arg(count).arg(wait));
            guard.failed(code);
            // A wrong answer must raise the count by at least one until it reaches the cap. With
            // MaxCount 5, a count of 3 must become at least 4, while a count of 5 must stay at
            // least min(6, 5) = 5.
            if (guard.failures(code) < std::min(count + 1, AttemptGuard::MaxCount))
                return inconsistent(QStringLiteral("%1: a wrong answer lowered the count from %2").arg(code).arg(count));
            // A right answer must clear the count to zero, whatever the damaged file held before.
            guard.succeeded(code);
            if (guard.failures(code) != 0)
                return inconsistent(QStringLiteral("%1: a right answer left a count").arg(code));
        }
    } catch (const SalesError &e) {
        return refused(e.message());
    }
    return accepted();
}

Verdict readGridLayout(const QString &file, Scratch &scratch)
{
    const QString home = scratch.freshHome();
    if (!writeBytes(gridLayoutPath(home, FormName), fileBytes(file)))
        return inconsistent(QStringLiteral("could not place the input"));
    // A missing layout is a refusal. A layout that loads must have named columns with non-negative
    // position and width.
    const auto layout = loadGridLayout(home, FormName);
    if (!layout)
        return refused(QStringLiteral("no layout"));
    for (const GridColumnLayout &c : *layout)
        if (c.field.isEmpty() || c.position < 0 || c.width < 0)
            return inconsistent(QStringLiteral("column %1 at %2, %3 wide").arg(c.field).arg(c.position).arg(c.width));
    // The window saves what it applied; the next start must find the same layout.
    const QString other = scratch.freshHome();
    QString error;
    if (!saveGridLayout(other, FormName, *layout, &error))
        return inconsistent(QStringLiteral("the layout could not be saved: ") + error);
    const auto again = loadGridLayout(other, FormName);
    if (!again || *again != *layout)
        return inconsistent(QStringLiteral("a saved layout reads back as another (%1 columns, then %2)")
                                .arg(layout->size())
                                .arg(again ? again->size() : -1));
    return accepted();
}

/** Amounts, prices and quantities as typed in an editor. */
Verdict readNumbers(const QString &file, Scratch &)
{
    bool any = false;
    for (const QString &line : typedLines(file)) {
        // Each line is fed to every parser that takes typed text: font size and pattern decimals
        // must stay in their ranges even for lines that are not numbers at all.
        const int font = SysSetStore::fontSizeFromText(line);
        if (font < SysSetStore::MinFontSize || font > SysSetStore::MaxFontSize)
            return inconsistent(QStringLiteral("font size %1 from “%2”").arg(font).arg(line));
        const int decimals = NumberFormat::decimalsOf(line);
        if (decimals < 0 || decimals > 8)
            return inconsistent(QStringLiteral("pattern “%1” gives %2 decimals").arg(line).arg(decimals));
        NumberFormat::formatDouble(line.toDouble(), NumberFormat::patternFor(decimals));
        const std::optional<Money> value = Money::parse(line);
        if (!value)
            continue;
        any = true;
        // Shown and typed again, an amount stays the same amount.
        const QString plain = value->toPlainString();
        const std::optional<Money> again = Money::parse(plain);
        if (!again || *again != *value)
            return inconsistent(QStringLiteral("“%1” read as %2, which reads back as another").arg(line, plain));
        const QString kept = NumberFormat::formatKeep(*value, NumberFormat::patternFor(decimals));
        const std::optional<Money> keptBack = Money::parse(kept);
        if (!keptBack || *keptBack != *value)
            return inconsistent(QStringLiteral("“%1” shown as %2 loses its value").arg(line, kept));
        // The arithmetic and the words-and-capitals conversions may overflow on extreme amounts.
        // Their SalesError is accepted; only a crash or another exception would fail here.
        try {
            for (int d = 0; d <= 4; ++d)
                value->rounded(d);
            value->multipliedBy(*value);
            value->multipliedBy(0.85);
            SmallToBig(*value);
            MoneyInWords(*value);
        } catch (const SalesError &) {
            // Beyond the range of an amount: refused with Money's own message.
        }
    }
    // An input with no line that parses as an amount is refused, so mutations that destroy every
    // number are not counted as passing.
    return any ? accepted() : refused(QStringLiteral("no amount"));
}

/** Days as typed in the date boxes and the search fields. */
Verdict readDates(const QString &file, Scratch &)
{
    bool any = false;
    for (const QString &line : typedLines(file)) {
        const QDate day = dateFromText(line);
        // The yes/no test and the parser must agree on every line, valid or not.
        if (IsDateText(line) != day.isValid())
            return inconsistent(QStringLiteral("“%1” is and is not a date").arg(line));
        if (!day.isValid())
            continue;
        any = true;
        // A day shown with dateText and parsed again must be the same day. Its month's last day
        // must be valid, in the same month, and not earlier than the day itself.
        if (dateFromText(dateText(day)) != day)
            return inconsistent(QStringLiteral("“%1” shown as %2 reads back as another day").arg(line, dateText(day)));
        const QDate last = LastDayOfMonth(day);
        if (!last.isValid() || last.month() != day.month() || last < day)
            return inconsistent(QStringLiteral("last day of the month of %1: %2").arg(dateText(day), dateText(last)));
    }
    return any ? accepted() : refused(QStringLiteral("no date"));
}

} // namespace

const QList<Reader> &readers()
{
    // Each entry gives a reader's name, the seed directories it draws inputs from, and its
    // function. The workbook reader takes all three sheet formats, matching the directories
    // writeSeeds fills. The list is static, so pointers handed out by reader() stay valid.
    static const QList<Reader> all = {
        {QStringLiteral("xlsx"), {QStringLiteral("xlsx")}, readXlsx},
        {QStringLiteral("xls"), {QStringLiteral("xls")}, readXls},
        {QStringLiteral("csv"), {QStringLiteral("csv")}, readCsv},
        {QStringLiteral("workbook"), {QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("csv")}, readWorkbook},
        {QStringLiteral("import"), {QStringLiteral("import")}, readImport},
        {QStringLiteral("template"), {QStringLiteral("template")}, readTemplate},
        {QStringLiteral("sysset"), {QStringLiteral("sysset")}, readSettings},
        {QStringLiteral("attempts"), {QStringLiteral("attempts")}, readAttempts},
        {QStringLiteral("gridlayout"), {QStringLiteral("gridlayout")}, readGridLayout},
        {QStringLiteral("number"), {QStringLiteral("number")}, readNumbers},
        {QStringLiteral("date"), {QStringLiteral("date")}, readDates},
    };
    return all;
}

const Reader *reader(const QString &name)
{
    // A linear search by exact name; an unknown name gives nullptr.
    for (const Reader &r : readers())
        if (r.name == name)
            return &r;
    return nullptr;
}

// State shared by the readers across one run. dir is declared before db, so db is destroyed first
// and the database is closed before the temporary directory is removed. A productClass of 0 means
// no class has been chosen yet.
struct Scratch::Data
{
    QTemporaryDir dir;
    int homes = 0;
    std::unique_ptr<Database> db;
    int productClass = 0;
};

Scratch::Scratch() : d(std::make_unique<Data>()) {}
Scratch::~Scratch() = default;

QString Scratch::freshHome()
{
    // Homes are numbered home0/, home1/ and so on and are never reused. The trailing slash lets
    // callers append file names directly, as in AppPath + "Security/mail.key".
    const QString home = d->dir.filePath(QStringLiteral("home%1/").arg(d->homes++));
    QDir().mkpath(home);
    return home;
}

const Database &Scratch::database()
{
    if (!d->db) {
        const QString path = d->dir.filePath(QStringLiteral("import.db"));
        // The account set is created once at import.db on the first call and then opened. Later
        // calls return the same database, so import checks share one schema.
        AccountSetFactory::createSqliteAccountSet(path);
        d->db = Database::openSqlite(path);
    }
    return *d->db;
}

int Scratch::productClass()
{
    if (d->productClass == 0) {
        const ProductClassStore classes(database());
        const QList<ZlSpClass> all = classes.all();
        // The first existing class is reused. Only an empty class list makes the code add a new
        // top-level class, whose id is then kept for later calls.
        d->productClass = all.isEmpty() ? classes.addChild(0, QStringLiteral("饮料"), QStringLiteral("admin"))
                                        : all.first().MainID;
    }
    return d->productClass;
}

bool writeSeeds(const QString &dir)
{
    QDir root(dir);
    // Seeds go to dir/<reader>/<name>. A failed write is logged and reported as false. Each use
    // writes `put(...) && ok`, so every put runs even after an earlier failure.
    auto put = [&](const QString &reader, const QString &name, const QByteArray &bytes) {
        if (!writeBytes(root.filePath(reader + u'/' + name), bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(reader), qPrintable(name));
            return false;
        }
        return true;
    };
    QTemporaryDir work;
    bool ok = true;

    // Workbooks: the list export, a sheet written the way spreadsheet programs write it, an older .xls.
    {
        QStandardItemModel model(3, 4);
        const QList<QStringList> rows = {{QStringLiteral("单据编号"), QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("备注")},
                                         {QStringLiteral("XS20240301-001"), QStringLiteral("2024-03-01"), QStringLiteral("1234.5"), QStringLiteral("=1+1")},
                                         {QStringLiteral("XS20240301-002"), QStringLiteral("2024-03-01"), QStringLiteral("-0.0001"), QString()}};
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                model.setData(model.index(r, c), rows[r][c]);
        const QString path = work.filePath(QStringLiteral("export.xlsx"));
        QString error;
        // An empty return means the export failed. The file's bytes are still put, which gives an
        // empty seed in that case.
        if (exportToXlsx(&model, {0, 1, 2, 3}, path, &error, QStringLiteral("销售单")).isEmpty()) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            ok = false;
        }
        ok = put(QStringLiteral("xlsx"), QStringLiteral("export.xlsx"), fileBytes(path)) && ok;
        const QString fixture = work.filePath(QStringLiteral("sheet.xlsx"));
        // The fixture includes an empty row, a row with a fifth cell beyond the four titles, a
        // number, a date and an empty second sheet, so the readers meet ragged and empty sheets
        // from the start.
        XlsxFixture::write(fixture, {{QStringLiteral("商品"),
                                      {{QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("送货单价"), QStringLiteral("日期")},
                                       {QStringLiteral("A001"), QStringLiteral("苹果"), 12.3, QDate(2024, 3, 1)},
                                       {},
                                       {QStringLiteral("A002"), QStringLiteral("梨, 大"), 5, QVariant(), 0.5}}},
                                     {QStringLiteral("空表"), {}}});
        ok = put(QStringLiteral("xlsx"), QStringLiteral("sheet.xlsx"), fileBytes(fixture)) && ok;
        // The same data as the .xlsx fixture, with row 2 left out so the older format also has a
        // gap between rows.
        const QList<XlsFixture::Cell> cells = {
            {0, 0, QStringLiteral("货品编码")}, {0, 1, QStringLiteral("货品名称")}, {0, 2, QStringLiteral("送货单价")},
            {1, 0, QStringLiteral("A001")}, {1, 1, QStringLiteral("苹果")}, {1, 2, 12.3}, {1, 3, QDate(2024, 3, 1)},
            {3, 0, QStringLiteral("A002")}, {3, 2, 5}};
        ok = put(QStringLiteral("xls"), QStringLiteral("sheet.xls"),
                 XlsFixture::workbook({{QStringLiteral("商品"), cells}, {QStringLiteral("空表"), {}}}))
             && ok;
    }
    // Text sheets in the encodings and separators shops meet.
    {
        // The sheet holds CRLF endings, an empty line, a quoted comma, a quoted line break and
        // doubled quotes. The replacements below also change the separator inside the quotes.
        const QString sheet = QStringLiteral("货品编码,货品名称,送货单价,备注\r\nA001,苹果,12.3,=1+1\r\n\r\n"
                                             "A002,\"梨, 大\",5,\"两行\n备注 \"\"引号\"\"\"\r\n");
        ok = put(QStringLiteral("csv"), QStringLiteral("utf8.csv"), "\xEF\xBB\xBF" + sheet.toUtf8()) && ok;
        QStringEncoder gb("GB18030");
        QString semicolons = sheet;
        semicolons.replace(u',', u';');
        ok = put(QStringLiteral("csv"), QStringLiteral("gb18030.csv"), gb.encode(semicolons)) && ok;
        QString tabs = sheet;
        tabs.replace(u',', u'\t');
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        ok = put(QStringLiteral("csv"), QStringLiteral("utf16.csv"), utf16.encode(tabs)) && ok;
    }
    // The import templates as the program hands them out, and a filled-in text sheet.
    {
        const QString home = work.filePath(QStringLiteral("home/"));
        for (auto [target, name] : {std::pair{ImportTarget::Customers, QStringLiteral("customers.xlsx")},
                                    std::pair{ImportTarget::Products, QStringLiteral("products.xlsx")}}) {
            QString error;
            const QString path = ImportTemplates::ensure(home, target, &error);
            if (path.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(error));
            // A missing template skips its put, so the put does not run when path is empty, and
            // the failure still clears ok.
            ok = !path.isEmpty() && put(QStringLiteral("import"), name, fileBytes(path)) && ok;
        }
        ok = put(QStringLiteral("import"), QStringLiteral("products.csv"),
                 QStringLiteral("货品编码,条码,货品名称,规格,单位,送货单价\nP0001,6901234567892,矿泉水,550ml×24,箱,36.5\n"
                                "P0002,,绿茶,500ml×15,箱,45\nP0003,,红茶,,瓶,-1\n")
                     .toUtf8())
             && ok;
    }
    // Report templates: two of the program's own and one with an embedded picture.
    {
        const QString delivery = QStringLiteral("送货单241三联"), receipt = QStringLiteral("收款单");
        for (auto [name, file] : {std::pair{delivery, QStringLiteral("delivery-241-3part")}, std::pair{receipt, QStringLiteral("receipt")}}) {
            if (ReportTemplates::defaultText(name).isEmpty()) {
                std::fprintf(stderr, "no template %s\n", qPrintable(name));
                // A missing built-in template ends seed writing at once and returns false, leaving
                // the later groups unwritten.
                return false;
            }
            ok = put(QStringLiteral("template"), file + TemplateFormat::Suffix, ReportTemplates::defaultText(name)) && ok;
        }
        ReportTemplate tpl = TemplateFormat::read(ReportTemplates::defaultText(receipt), receipt);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        image.save(&png, "PNG");
        ReportObject picture;
        picture.type = ReportObjectType::Image;
        picture.rect = QRectF(1, 1, 10, 5);
        picture.imageData = png.data();
        // The picture goes into the first band only if the template has bands at all.
        if (!tpl.bands.isEmpty())
            tpl.bands.first().objects << picture;
        ok = put(QStringLiteral("template"), QStringLiteral("picture") + TemplateFormat::Suffix, TemplateFormat::write(tpl)) && ok;
    }
    // SysSet.ini as the start-up and the settings dialog write it.
    {
        AppContext ctx;
        ctx.AppPath = work.filePath(QStringLiteral("settings/"));
        // The key must be in place before MailSettingsStore::save so the password is scrambled
        // with the same key readSettings writes into each scratch home.
        writeBytes(ctx.AppPath + QStringLiteral("Security/mail.key"), MailKey);
        IniFile ini(ctx.settingsPath());
        ini.load();
        // The raw ini values are written and saved first, and then the stores add their own
        // sections on top of that file.
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("MultiDB"), Edition::On);
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), Edition::Off);
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("BackupKeep"), 7);
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), QStringLiteral("192.168.1.10"));
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QStringLiteral("5432"));
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), QStringLiteral("postgres"));
        ini.save();
        try {
            SysSetStore::savePatterns(ctx, {QStringLiteral("0.00"), QStringLiteral("0."), QStringLiteral("0.0000")});
            SysSetStore::saveOptions(ctx, {1, 0, 1, 12, QStringLiteral("中文 - 拼音")});
            SysSetStore::saveDefaultEmp(ctx, QStringLiteral("张三"));
            MailSettings mail;
            mail.server = QStringLiteral("smtp.example.com");
            mail.port = 465;
            mail.security = MailSettings::Security::Ssl;
            mail.user = QStringLiteral("shop@example.com");
            mail.password = QStringLiteral("密码 secret");
            mail.from = mail.user;
            mail.to = QStringLiteral("owner@example.com");
            MailSettingsStore::save(ctx, mail, false);
        } catch (const SalesError &e) {
            std::fprintf(stderr, "settings: %s\n", qPrintable(e.message()));
            ok = false;
        }
        ok = put(QStringLiteral("sysset"), QStringLiteral("SysSet.ini"), fileBytes(ctx.settingsPath())) && ok;
    }
    // The counts of wrong recovery answers, as the login keeps them.
    {
        const QString home = work.filePath(QStringLiteral("attempts/"));
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        // Both guards share one home and one clock. readAttempts reads the section named after its
        // set, so the seed also carries a second set's counts for that reader to step past.
        AttemptGuard guard(home, QStringLiteral("默认账套"), [now] { return now; });
        AttemptGuard other(home, QStringLiteral("分店"), [now] { return now; });
        try {
            for (int i = 0; i < 6; ++i)
                guard.failed(QStringLiteral("admin"));
            guard.failed(QStringLiteral("c01"));
            other.failed(QStringLiteral("admin"));
        } catch (const SalesError &e) {
            std::fprintf(stderr, "attempts: %s\n", qPrintable(e.message()));
            ok = false;
        }
        ok = put(QStringLiteral("attempts"), QStringLiteral("attempts.ini"), fileBytes(guard.filePath())) && ok;
    }
    // A list layout with field names that need escaping.
    {
        const QString home = work.filePath(QStringLiteral("grid/"));
        // The field names contain '=', '%', a leading space and brackets, and one column is zero
        // wide, so the seed tests how names are escaped and where widths hit their bounds.
        saveGridLayout(home, FormName,
                       {{QStringLiteral("BillCode"), 0, 120, true},
                        {QStringLiteral("单位名称"), 1, 200, true},
                        {QStringLiteral("a=b%c"), 2, 60, false},
                        {QStringLiteral(" [x]"), 3, 0, true}});
        ok = put(QStringLiteral("gridlayout"), QStringLiteral("fuzz.db"), fileBytes(gridLayoutPath(home, FormName))) && ok;
    }
    // Typed amounts and days, one to a line.
    ok = put(QStringLiteral("number"), QStringLiteral("typed.txt"),
             "12\n-3.5\n1,234.5678\n+.25\n0.00005\n922337203685477.5807\n0.\n1,234,567\n") && ok;
    // The leading and trailing spaces on one line test how dateFromText trims its input.
    ok = put(QStringLiteral("date"), QStringLiteral("typed.txt"), "2024-03-01\n 2024-2-29 \n1900-12-31\n9999-12-31\n") && ok;
    // true only if every seed was written and every generator along the way succeeded.
    return ok;
}

}

// The help pages: one for every window, each well formed, its links and
// pictures resolving inside Help/; compiled in and seeded into a new home; F1
// and the help menu asking the opener for the right file.
//
// With SALESLEDGER_HELP_SCREENSHOTS=<folder> the case `screenshots` opens every
// window on a demo book at 1024×768 and saves <form name>.png there
// (scripts/help-screenshots.sh); without it that case is skipped.

#include "app/aboutdialog.h"
#include "app/application.h"
#include "app/closedialog.h"
#include "app/formbase.h"
#include "app/locksys.h"
#include "app/mainwindow.h"
#include "app/programhome.h"
#include "app/session.h"
#include "bills/billtypes.h"
#include "bills/pickers/queryprice.h"
#include "bills/pickers/selectcustom.h"
#include "bills/pickers/selectemp.h"
#include "bills/pickers/selectsp.h"
#include "bills/windows/selectbill.h"
#include "bills/windows/shthbill.h"
#include "bills/windows/sxchbill.h"
#include "bills/windows/sxskbill.h"
#include "data/accountsets.h"
#include "data/adddb.h"
#include "data/dbpasswordbox.h"
#include "data/netconfig.h"
#include "data/selectdb.h"
#include "maintenance/frmsql.h"
#include "maintenance/initsys.h"
#include "masterdata/customers/editcustom.h"
#include "masterdata/demodata.h"
#include "masterdata/editframe/group.h"
#include "masterdata/employees/editemployee.h"
#include "masterdata/import/exceltocustom.h"
#include "masterdata/import/exceltosp.h"
#include "masterdata/importtemplates.h"
#include "masterdata/listframe/setcol.h"
#include "masterdata/lookupstore.h"
#include "masterdata/products/editsp.h"
#include "masterdata/products/editspclass.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "reports/billreport.h"
#include "reports/designer/designer.h"
#include "reports/previewwindow.h"
#include "reports/printdata.h"
#include "reports/printjob.h"
#include "reports/reportoutput.h"
#include "reports/reporttemplates.h"
#include "reports/salesreports.h"
#include "security/edituser.h"
#include "security/getpassword.h"
#include "security/login.h"
#include "security/modpwd.h"
#include "security/modwenti.h"
#include "security/sendmail.h"
#include "settings/syssetdialog.h"
#include "testsession.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDirIterator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The macro is a string literal joined at compile time, so the checks read headers and help pages
// from the source tree, not the build; the trailing slash lets paths be built by appending.
const QString SourceDir = QStringLiteral(SALESLEDGER_SOURCE_DIR "/");
// All help paths in the checks are relative to this folder, for example "images/frmMain.png".
const QString HelpSource = SourceDir + QStringLiteral("resources/defaults/Help/");

/** Widgets named like forms that are no window a user opens: the dimming layer and the busy banner. */
const QStringList NotWindows = {QStringLiteral("frmLayer"), QStringLiteral("frmProcess")};

/**
 * The form names of every window class of the program: the classes named
 * Tfrm... under src/widgets that no other class derives from.
 */
QStringList windowForms()
{
    // Captures a class name and only the first public base after the colon; forward declarations
    // do not match. Example: "class TfrmA final : public TfrmB" records TfrmA as a class and TfrmB
    // as a base.
    static const QRegularExpression decl(QStringLiteral("class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+(\\w+)"));
    QSet<QString> classes;
    QSet<QString> bases;
    QDirIterator it(SourceDir + QStringLiteral("src/widgets"), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // An unreadable header is skipped, so its classes are neither listed nor counted as bases.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = decl.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            // Only Tfrm classes are collected, but every base is recorded, so a Tfrm class drops
            // out as soon as any scanned class derives from it.
            if (hit.captured(1).startsWith(QLatin1String("Tfrm")))
                classes << hit.captured(1);
            bases << hit.captured(2);
        }
    }
    QStringList forms;
    // mid(1) strips the leading T, so TfrmSysSet becomes frmSysSet, the name used for pages and
    // screenshots; NotWindows is matched after that strip.
    for (const QString &c : std::as_const(classes))
        if (!bases.contains(c) && !NotWindows.contains(c.mid(1)))
            forms << c.mid(1);
    // Sorted so the data rows come out in a stable order.
    forms.sort();
    return forms;
}

QStringList helpFiles(const QString &folder, const QStringList &patterns)
{
    QStringList out;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    // Cutting folder.size() characters leaves the relative path, so folder must end with a
    // separator, as HelpSource and ":/defaults/Help/" do.
    while (it.hasNext())
        out << it.next().mid(folder.size());
    // Sorting makes the source folder and resource listings comparable with QCOMPARE.
    out.sort();
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which callers then parse or compare as
    // empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/** Every href and src of a page. */
QStringList references(const QString &html)
{
    // Only double-quoted values are found; a single-quoted or unquoted href or src escapes every
    // check built on this list.
    static const QRegularExpression attr(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    QStringList out;
    for (auto m = attr.globalMatch(html); m.hasNext();)
        out << m.next().captured(1);
    return out;
}

/** The next window, or what opens a page in the main window, and the widget the user presses F1 in. */
using Setup = std::function<QWidget *(TfrmMain &main, std::vector<std::unique_ptr<QWidget>> &keep)>;

/**
 * What a screenshot shows of a window, in words: its class and size, and each
 * visible control with its name and caption (captions holding digits, which
 * come from the data or today's date, as "#"). A screenshot is current while
 * its window still gives the same text.
 */
QString fingerprint(QWidget *w)
{
    // Drops the & mnemonic markers, then replaces any caption holding a digit with "#" as a whole
    // and collapses whitespace in the rest; "新增(&A)" becomes "新增(A)", "Total 120" becomes "#".
    const auto caption = [](QString text) {
        text.remove(u'&');
        static const QRegularExpression digit(QStringLiteral("\\d"));
        return text.contains(digit) ? QStringLiteral("#") : text.simplified();
    };
    // The first line carries the window's size, so a resized window makes its screenshot stale
    // even with unchanged controls.
    QStringList lines{QStringLiteral("%1 %2x%3 %4")
                          .arg(QString::fromLatin1(w->metaObject()->className()))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(caption(w->windowTitle()))};
    for (QWidget *c : w->findChildren<QWidget *>()) {
        // isVisibleTo(w) checks visibility relative to the window; children named with the qt_
        // prefix are Qt's own internals and are left out.
        if (!c->isVisibleTo(w) || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            text = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(c))
            text = g->title();
        else if (auto *l = qobject_cast<QLabel *>(c))
            text = l->text();
        else if (c->objectName().isEmpty())
            continue;
        QString line = QStringLiteral("  %1 %2 %3")
                           .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(), caption(text));
        // Column titles are listed in visual order through logicalIndex, hidden ones left out, so
        // moving or hiding a column changes the fingerprint.
        if (auto *v = qobject_cast<QTableView *>(c); v && v->model()) {
            QStringList titles;
            const QHeaderView *h = v->horizontalHeader();
            for (int i = 0; i < h->count(); ++i) {
                const int section = h->logicalIndex(i);
                if (!h->isSectionHidden(section))
                    titles << caption(v->model()->headerData(section, Qt::Horizontal).toString());
            }
            line += QStringLiteral(" [") + titles.join(u'|') + u']';
        }
        // trimmed drops the trailing space of an empty caption along with the leading indent,
        // which prepend then restores.
        lines << line.trimmed().prepend(QStringLiteral("  "));
    }
    return lines.join(u'\n');
}

/** The fingerprints of the screenshots taken in this run, by form name. */
QMap<QString, QString> &fingerprints()
{
    // Filled by savePng during a run and cleared before each shooting case, so it holds only the
    // shots of that run.
    static QMap<QString, QString> prints;
    return prints;
}

bool savePng(QWidget *w, const QString &file)
{
    // Keyed by the file's base name, ".../frmAbout.png" giving "frmAbout"; the entry is made
    // before the write, so it exists even when writing fails.
    fingerprints().insert(QFileInfo(file).completeBaseName(), fingerprint(w));
    QImageWriter writer(file, "png");
    writer.setQuality(0); // the smallest file
    // grab() renders the widget itself, not the screen, so other windows never show in the
    // picture.
    return writer.write(w->grab().toImage());
}

/** Where scripts/help-screenshots.sh keeps the fingerprints of the committed screenshots. */
const QString ShotsManifest = SourceDir + QStringLiteral("tests/help-shots.txt");

QString manifestText(const QMap<QString, QString> &prints)
{
    // The format is a comment header, then for each form a "[form]" line followed by its
    // fingerprint lines; QMap iterates by key, so forms appear sorted.
    QString text = QStringLiteral("# What each help screenshot shows, written by scripts/help-screenshots.sh.\n");
    for (auto it = prints.cbegin(); it != prints.cend(); ++it)
        text += QStringLiteral("[%1]\n%2\n").arg(it.key(), it.value());
    return text;
}

QMap<QString, QString> readManifest(const QString &path)
{
    QFile f(path);
    QMap<QString, QString> prints;
    if (!f.open(QIODevice::ReadOnly))
        return prints;
    QString form;
    QStringList lines;
    // Stores the lines gathered since the last header under that form; lines before the first
    // header are dropped because form is still empty.
    const auto flush = [&] {
        if (!form.isEmpty())
            prints.insert(form, lines.join(u'\n'));
        lines.clear();
    };
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        // Fingerprint lines start with a class name or two spaces, never with '#', and are never
        // empty, so this skip only removes the header and blank lines.
        if (line.startsWith(u'#') || line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            flush();
            form = line.mid(1, line.size() - 2);
        } else {
            lines << line;
        }
    }
    // The last section has no following header, so it is stored here.
    flush();
    return prints;
}

}

// Registers the std::function type so QTest::addColumn<Setup> and QFETCH can carry it through the
// data table.
Q_DECLARE_METATYPE(Setup)

class TstHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void everyWindowHasAPage_data();
    void everyWindowHasAPage();
    void pagesAreWellFormed_data();
    void pagesAreWellFormed();
    void everyFileIsCompiledInAndSeeded();
    void seededPagesComeBack();
    void indexListsEveryPage();

    void formNames_data();
    void formNames();
    void f1AsksForThePageOfTheWindowInFront_data();
    void f1AsksForThePageOfTheWindowInFront();
    void helpMenuOpensTheIndex();
    void missingIndexIsReported();

    void screenshots();
    void screenshotsAreCurrent();

private:
    std::unique_ptr<TfrmMain> makeMain();
    /** Opens every window on a demo book and saves <form>.png into `folder`. */
    void shootEveryWindow(const QString &folder);
    void fillDemoBook(const Database &db);
    void shootWindows(const QString &folder);

    // Created once in initTestCase and shared by every case; init restores its context and
    // connection before each one.
    std::unique_ptr<TestSession> m_session;
    // Snapshot of the session context after set-up, copied back in init because cases change it,
    // shootWindows setting CompanyName for one.
    AppContext m_savedCtx;
    // Every file the help opener was asked to open, cleared in init.
    QStringList m_opened;
    // The opener in place before the test installed its own, restored in cleanupTestCase.
    HelpPages::Opener m_realOpener;
};

void TstHelp::initTestCase()
{
    SL_REQUIRE_ENGINE();
    QApplication::setQuitOnLastWindowClosed(false);
    m_session = std::make_unique<TestSession>();
    Application::setupIdentity();
    Application::setupLocaleAndFonts(*qApp);
    HelpPages::installF1(*qApp);
    // setOpener returns the previous opener; the stub only records the file and reports success,
    // so no case launches a viewer.
    m_realOpener = HelpPages::setOpener([this](const QString &file) {
        m_opened << file;
        return true;
    });
    m_savedCtx = m_session->ctx();
}

void TstHelp::cleanupTestCase()
{
    HelpPages::setOpener(m_realOpener);
    m_session.reset();
}

void TstHelp::init()
{
    m_opened.clear();
    m_session->ctx() = m_savedCtx;
    // A case that left the database disconnected would fail every later case, so the connection is
    // restored here.
    if (!m_session->dm().isConnected())
        m_session->reconnect();
    // Pages a case removed come back, as at start-up.
    ProgramHome::seedDefaults(m_session->ctx().AppPath);
}

std::unique_ptr<TfrmMain> TstHelp::makeMain()
{
    auto main = std::make_unique<TfrmMain>();
    // Replaces the end-program callback with one that does nothing.
    main->setEndProgram([] {});
    Application::registerWindows(*main);
    // Maximized on the single 1024×768 offscreen screen that main() configures, so page shots come
    // out at that size.
    main->showMaximizedOnScreen();
    main->openHomePage();
    return main;
}

// --- the pages -----------------------------------------------------------------------------------

void TstHelp::everyWindowHasAPage_data()
{
    QTest::addColumn<QString>("form");
    // The scan runs once here; the fixed list below checks that it finds windows from every part
    // of the program before any row depends on it.
    const QStringList forms = windowForms();
    // The scan itself: it finds windows of every part of the program.
    for (const char *known : {"frmMain", "frmSXCHBill", "frmZlCustom", "frmDaySale", "frmUserManager", "frmSQL",
                              "frmInitSys", "frmEditCustom", "frmSysSet", "frmSelectSp", "frmPreview"})
        QVERIFY2(forms.contains(QLatin1String(known)), known);
    // A class other scanned classes derive from must not be listed as a window.
    QVERIFY(!forms.contains(QStringLiteral("frmBaseBillInput")));
    for (const QString &form : forms)
        QTest::newRow(qPrintable(form)) << form;
}

void TstHelp::everyWindowHasAPage()
{
    QFETCH(QString, form);
    const QString page = HelpSource + form + QStringLiteral(".html");
    QVERIFY2(QFileInfo::exists(page), qPrintable(page));
    const QString html = QString::fromUtf8(readAll(page));
    // Its own screenshot, a way back to the contents.
    const QString shot = QStringLiteral("images/") + form + QStringLiteral(".png");
    // The page must reference its screenshot by exactly this relative path; another spelling of
    // the same file fails.
    QVERIFY2(references(html).contains(shot), qPrintable(form + QStringLiteral(": no ") + shot));
    QVERIFY(references(html).contains(QStringLiteral("index.html")));
    // In Chinese: the title names the window in Chinese characters.
    static const QRegularExpression han(QStringLiteral("<title>[^<]*\\p{Han}[^<]*</title>"));
    // \p{Han} matches any character of the Han script, so one Chinese character in the title is
    // enough.
    QVERIFY2(han.match(html).hasMatch(), qPrintable(form));
}

void TstHelp::pagesAreWellFormed_data()
{
    QTest::addColumn<QString>("page");
    const QStringList pages = helpFiles(HelpSource, {QStringLiteral("*.html")});
    // Guards against a misplaced or empty folder, which would yield zero rows and let the
    // data-driven case pass vacuously.
    QVERIFY(pages.size() > 10);
    for (const QString &p : pages)
        QTest::newRow(qPrintable(p)) << p;
}

void TstHelp::pagesAreWellFormed()
{
    QFETCH(QString, page);
    const QByteArray bytes = readAll(HelpSource + page);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder replaces invalid sequences and records them, which hasError reports after the
    // conversion.
    const QString html = utf8(bytes);
    QVERIFY2(!utf8.hasError(), "not UTF-8");
    QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE html>")));
    QVERIFY(html.contains(QLatin1String("<html lang=\"zh-CN\">")));
    QVERIFY(html.contains(QLatin1String("<meta charset=\"utf-8\" />")));
    QVERIFY(html.contains(QLatin1String("<link rel=\"stylesheet\" href=\"help.css\" />")));

    // Every element closed, void ones as <x />: the page reads as XML, so no tag is left open or crossed.
    QXmlStreamReader xml(bytes);
    int headings = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // Counts every h1 start element in the page, exactly one being required.
        if (xml.isStartElement() && xml.name() == QLatin1String("h1"))
            ++headings;
    }
    QVERIFY2(!xml.hasError(), qPrintable(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString())));
    QCOMPARE(headings, 1);

    // Links and pictures stay inside Help/ and resolve; nothing from outside.
    for (const QString &ref : references(html)) {
        // Rejects absolute URLs of any scheme and scheme-relative ones; a mailto: link has no
        // "://", passes here and is skipped next.
        QVERIFY2(!ref.contains(QLatin1String("://")) && !ref.startsWith(QLatin1String("//")),
                 qPrintable(page + QStringLiteral(": outside link ") + ref));
        if (ref.startsWith(u'#') || ref.startsWith(QLatin1String("mailto:")))
            continue;
        // The part before '#': "frmSXCH.html#x" gives "frmSXCH.html"; a bare "#x" was already
        // skipped above.
        const QString file = ref.section(u'#', 0, 0);
        // Rejecting ".." keeps every link inside Help/.
        QVERIFY2(!file.contains(QLatin1String("..")), qPrintable(ref));
        QVERIFY2(QFileInfo::exists(HelpSource + file), qPrintable(page + QStringLiteral(": missing ") + ref));
        const QString anchor = ref.section(u'#', 1);
        if (!anchor.isEmpty()) {
            const QString target = QString::fromUtf8(readAll(HelpSource + file));
            // The anchor must appear literally as id="name" in the target page, double-quoted.
            QVERIFY2(target.contains(QStringLiteral("id=\"%1\"").arg(anchor)), qPrintable(page + QStringLiteral(": ") + ref));
        }
    }
}

void TstHelp::everyFileIsCompiledInAndSeeded()
{
    // What the folder holds is what the program carries and writes into a new home, byte for byte.
    const QStringList files = helpFiles(HelpSource, {QStringLiteral("*")});
    QVERIFY(files.contains(QStringLiteral("index.html")));
    QVERIFY(files.contains(QStringLiteral("help.css")));
    QVERIFY(files.contains(QStringLiteral("images/frmSXCHBill.png")));
    TestHome home;
    ProgramHome::seedDefaults(home.path());
    for (const QString &f : files) {
        const QByteArray source = readAll(HelpSource + f);
        // The compiled-in resource is compared by size only; the seeded copy below is compared
        // byte for byte.
        QCOMPARE(readAll(QStringLiteral(":/defaults/Help/") + f).size(), source.size());
        QVERIFY2(home.readFile(QStringLiteral("Help/") + f) == source, qPrintable(f));
    }
    // Nothing compiled in that the folder no longer has.
    QCOMPARE(helpFiles(QStringLiteral(":/defaults/Help/"), {QStringLiteral("*")}), files);
    // A screenshot is a picture of a window, not a whole screen wider than the smallest one served.
    for (const QString &f : files)
        if (f.endsWith(QLatin1String(".png"))) {
            const QImage image(HelpSource + f);
            QVERIFY2(!image.isNull(), qPrintable(f));
            // The limit is the offscreen screen size set in main().
            QVERIFY2(image.width() <= 1024 && image.height() <= 768, qPrintable(f));
        }
}

void TstHelp::seededPagesComeBack()
{
    TestHome home;
    // The first seeding fills an empty home; the second, below, must rewrite only what is missing.
    ProgramHome::seedDefaults(home.path());
    QVERIFY(QFile::remove(home.file(QStringLiteral("Help/frmSXCH.html"))));
    home.writeFile(QStringLiteral("Help/frmZlSp.html"), "a page of the shop's own");
    const QStringList written = ProgramHome::seedDefaults(home.path());
    // Only the removed page is written back and reported; the edited one is left as the shop wrote
    // it.
    QCOMPARE(written, QStringList{home.file(QStringLiteral("Help/frmSXCH.html"))});
    QCOMPARE(home.readFile(QStringLiteral("Help/frmSXCH.html")), readAll(HelpSource + QStringLiteral("frmSXCH.html")));
    QCOMPARE(home.readFile(QStringLiteral("Help/frmZlSp.html")), QByteArray("a page of the shop's own"));
}

void TstHelp::indexListsEveryPage()
{
    // From the contents every page can be reached, directly or through a page it links.
    QSet<QString> reached{QStringLiteral("index.html")};
    QStringList todo{QStringLiteral("index.html")};
    // A breadth-first walk from index.html over .html links; the reached set stops cycles and
    // repeat visits, and refs are read as paths relative to Help/.
    while (!todo.isEmpty()) {
        const QString page = todo.takeFirst();
        for (const QString &ref : references(QString::fromUtf8(readAll(HelpSource + page)))) {
            const QString file = ref.section(u'#', 0, 0);
            if (file.endsWith(QLatin1String(".html")) && !reached.contains(file)) {
                reached << file;
                todo << file;
            }
        }
    }
    const QStringList pages = helpFiles(HelpSource, {QStringLiteral("*.html")});
    for (const QString &p : pages)
        QVERIFY2(reached.contains(p), qPrintable(p));
    // The window pages straight from the contents.
    const QString index = QString::fromUtf8(readAll(HelpSource + QStringLiteral("index.html")));
    // Beyond reachability, each window page must be linked from the contents page itself.
    for (const QString &form : windowForms())
        QVERIFY2(references(index).contains(form + QStringLiteral(".html")), qPrintable(form));
}

// --- F1 and the help menu ------------------------------------------------------------------------

void TstHelp::formNames_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("form");
    // Names starting with frm are kept, a leading T before frm is dropped, anything else gives an
    // empty name.
    QTest::newRow("form name") << "frmSXCH" << "frmSXCH";
    QTest::newRow("class-like name") << "TfrmSysSet" << "frmSysSet";
    QTest::newRow("control name") << "btnSave" << "";
    QTest::newRow("a word starting with frm") << "frm" << "";
    QTest::newRow("name with a space") << "frmA B" << "";
}

void TstHelp::formNames()
{
    QFETCH(QString, objectName);
    QFETCH(QString, form);
    QWidget plain;
    plain.setObjectName(objectName);
    // A plain QWidget has no class to fall back on, so the expected name is used as it stands.
    QCOMPARE(HelpPages::formName(&plain), form);
    // A window without a form name is known by its class.
    TfrmAbout about;
    about.setObjectName(objectName);
    // TfrmAbout falls back to its class name without the T when its object name is no form name.
    QCOMPARE(HelpPages::formName(&about), form.isEmpty() ? QStringLiteral("frmAbout") : form);
}

void TstHelp::f1AsksForThePageOfTheWindowInFront_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("page");

    // Wraps a factory into a Setup that parents the window to main, keeps it alive in keep, shows
    // it and returns it as the F1 target.
    const auto dialog = [](auto make) -> Setup {
        return [make](TfrmMain &main, std::vector<std::unique_ptr<QWidget>> &keep) -> QWidget * {
            keep.push_back(make(&main));
            QWidget *w = keep.back().get();
            w->show();
            return w;
        };
    };
    QTest::newRow("dialog named as its form")
        << dialog([](QWidget *p) { return std::make_unique<TfrmAbout>(p); }) << "frmAbout.html";
    QTest::newRow("dialog whose name carries the class's T")
        << dialog([](QWidget *p) { return std::make_unique<TfrmSysSet>(p); }) << "frmSysSet.html";
    QTest::newRow("editor known by its class")
        << dialog([](QWidget *p) { return std::make_unique<TfrmEditCustom>(p); }) << "frmEditCustom.html";
    QTest::newRow("picker")
        << dialog([](QWidget *p) { return std::make_unique<TfrmSelectSp>(p); }) << "frmSelectSp.html";
    QTest::newRow("bill window")
        << dialog([](QWidget *p) { return std::make_unique<TfrmSXSKBill>(p); }) << "frmSXSKBill.html";
    QTest::newRow("import dialog, outside the form base")
        << dialog([](QWidget *p) { return std::make_unique<TfrmExcelToSp>(p); }) << "frmExcelToSp.html";
    // A dialog with no form name leads F1 to the contents page.
    QTest::newRow("window without a page")
        << dialog([](QWidget *p) {
               auto d = std::make_unique<QDialog>(p);
               d->setObjectName(QStringLiteral("dlgOther"));
               return d;
           })
        << "index.html";
    QTest::newRow("a form whose page the home lost")
        << Setup([](TfrmMain &main, std::vector<std::unique_ptr<QWidget>> &keep) -> QWidget * {
               // Removes the seeded page from the home copy; init's seedDefaults brings it back
               // before the next case.
               QFile::remove(HelpPages::folder() + QStringLiteral("frmModPWD.html"));
               keep.push_back(std::make_unique<TfrmModPWD>(&main));
               keep.back()->show();
               return keep.back().get();
           })
        << "index.html";

    // Opens a page in the main window by menu name and returns the tab bar, the first visible
    // focusable control in the page, or the page itself.
    const auto page = [](const char *kind, bool onTabBar) -> Setup {
        return [kind, onTabBar](TfrmMain &main, std::vector<std::unique_ptr<QWidget>> &) -> QWidget * {
            QWidget *p = main.ShowMPIForm(QLatin1String(kind));
            // A page that fails to open returns null, which the case then fails on.
            if (!p)
                return nullptr;
            if (onTabBar)
                return main.pageControl()->tabBar();
            // A control inside the page.
            const auto children = p->findChildren<QWidget *>();
            for (QWidget *c : children)
                if (c->focusPolicy() != Qt::NoFocus && c->isVisible())
                    return c;
            return p;
        };
    };
    QTest::newRow("list page, focus inside it") << page("mmCustom", false) << "frmZlCustom.html";
    QTest::newRow("bill list, focus on the tab bar") << page("mmSXCH", true) << "frmSXCH.html";
    QTest::newRow("report page") << page("mmDaySaleReport", false) << "frmDaySale.html";
    QTest::newRow("operator page") << page("mmOperMan", false) << "frmUserManager.html";
    QTest::newRow("home page") << page("TfrmUI", true) << "frmUI.html";
}

void TstHelp::f1AsksForThePageOfTheWindowInFront()
{
    QFETCH(Setup, setup);
    QFETCH(QString, page);
    MessageRecorder messages;
    auto main = makeMain();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // Declared after main so it is destroyed first: each window here is a child of main and would
    // otherwise be deleted twice.
    std::vector<std::unique_ptr<QWidget>> keep;
    QWidget *target = setup(*main, keep);
    QVERIFY(target);
    // F1 is sent to the target, but its top-level window must be active first, so the window is
    // activated and awaited.
    QWidget *window = target->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The key arrives at the widget with the focus in the window in front: here, the target.
    QWidget *focus = target;
    QTest::keyClick(focus, Qt::Key_F1);
    // The opener receives the home copy under AppPath, not the source folder.
    QCOMPARE(m_opened, QStringList{m_session->ctx().AppPath + QStringLiteral("Help/") + page});
    QCOMPARE(messages.count(), 0);
    // F1 with a modifier is left to the window.
    m_opened.clear();
    QTest::keyClick(focus, Qt::Key_F1, Qt::ShiftModifier);
    QVERIFY(m_opened.isEmpty());
}

void TstHelp::helpMenuOpensTheIndex()
{
    MessageRecorder messages;
    auto main = makeMain();
    // The help menu item is looked up by its object name as it stands.
    QAction *help = main->menuItem(QStringLiteral("N5"));
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(help->isEnabled());
    help->trigger();
    QCOMPARE(m_opened, QStringList{m_session->ctx().AppPath + QStringLiteral("Help/index.html")});
    QCOMPARE(messages.count(), 0);
}

void TstHelp::missingIndexIsReported()
{
    MessageRecorder messages;
    auto main = makeMain();
    const QString index = m_session->ctx().AppPath + QStringLiteral("Help/index.html");
    // Removes the home copy of the contents page; the help menu must then show one error message
    // and call no opener.
    QVERIFY(QFile::remove(index));
    main->menuItem(QStringLiteral("N5"))->trigger();
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastText(), QStringLiteral("帮助文件不存在：") + index);
    QCOMPARE(messages.lastTitle(), QStringLiteral("错误提示"));
    // F1 in a window without a page has nothing to open either.
    QDialog other(main.get());
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_F1);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.lastText(), QStringLiteral("帮助文件不存在：") + index);
}

// --- screenshots ---------------------------------------------------------------------------------

void TstHelp::screenshots()
{
    const QString out = qEnvironmentVariable("SALESLEDGER_HELP_SCREENSHOTS");
    if (out.isEmpty())
        QSKIP("SALESLEDGER_HELP_SCREENSHOTS is not set: the help pages' screenshots are made by scripts/help-screenshots.sh");
    QVERIFY(QDir().mkpath(out));
    // Cleared so the manifest written below holds only this run's fingerprints.
    fingerprints().clear();
    shootEveryWindow(QDir(out).absolutePath() + u'/');
    // A failed shot leaves the manifest untouched.
    if (QTest::currentTestFailed())
        return;
    // Writing the manifest is optional and happens only when this variable names a file.
    const QString manifest = qEnvironmentVariable("SALESLEDGER_HELP_MANIFEST");
    if (!manifest.isEmpty()) {
        QFile f(manifest);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write(manifestText(fingerprints()).toUtf8()) > 0);
    }
}

void TstHelp::screenshotsAreCurrent()
{
    // The committed screenshots only match the SQLite engine's windows.
    if (engineUnderTest() != Engine::SQLite)
        QSKIP("the screenshots are of the stand-alone edition");
    // A missing manifest reads as an empty map, which the next line turns into a failure that says
    // how to regenerate it.
    const QMap<QString, QString> committed = readManifest(ShotsManifest);
    QVERIFY2(!committed.isEmpty(), qPrintable(ShotsManifest + QStringLiteral(" is missing: run scripts/help-screenshots.sh")));
    // Fresh shots go to a temporary folder, removed when the case ends, so the committed images
    // are never overwritten.
    QTemporaryDir dir;
    fingerprints().clear();
    shootEveryWindow(dir.path() + u'/');
    if (QTest::currentTestFailed())
        return;
    QStringList stale;
    for (auto it = fingerprints().cbegin(); it != fingerprints().cend(); ++it) {
        const QString &form = it.key();
        const QImage shot(HelpSource + QStringLiteral("images/") + form + QStringLiteral(".png"));
        const QImage now(dir.filePath(form + QStringLiteral(".png")));
        // The fingerprint text is compared first; only when it matches are the image sizes
        // compared, so each stale form is reported once.
        if (committed.value(form) != it.value()) {
            stale << form;
            qWarning("%s: the window now shows\n%s\nthe screenshot was taken of\n%s", qPrintable(form),
                     qPrintable(it.value()), qPrintable(committed.value(form)));
        } else if (shot.size() != now.size()) {
            stale << form;
            qWarning("%s: the screenshot is %dx%d, the window %dx%d", qPrintable(form), shot.width(), shot.height(),
                     now.width(), now.height());
        }
    }
    // Forms still in the manifest but no longer shot are stale as well.
    for (const QString &form : committed.keys())
        if (!fingerprints().contains(form))
            stale << form;
    QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("screenshots out of date (run scripts/help-screenshots.sh): ")
                                         + stale.join(QStringLiteral(", "))));
}

void TstHelp::shootEveryWindow(const QString &folder)
{
    // A demo book: master data and two months of bills, made once for every case that shoots.
    const Database &db = Session::db();
    // The demo book is filled once per process, so a second shooting case in the same run reuses
    // it instead of adding another.
    static bool filled = false;
    if (!filled) {
        filled = true;
        fillDemoBook(db);
    }
    shootWindows(folder);
}

void TstHelp::fillDemoBook(const Database &db)
{
    DemoOptions master;
    master.products = 120;
    master.customers = 40;
    master.employees = 8;
    DemoData::fillMasterData(db, master);
    BillDemoOptions bills;
    bills.bills = 160;
    bills.days = 60;
    // Bill numbers follow the session's number patterns.
    bills.patterns = NumberPatterns::of(Session::ctx());
    DemoData::fillBills(db, bills);
}

void TstHelp::shootWindows(const QString &folder)
{
    const Database &db = Session::db();
    // Changes the shared context; init copies the saved context back before the next case.
    Session::ctx().CompanyName = QStringLiteral("示例商贸有限公司");

    const QString shipment = PrintData::latestBillCode(db, btSXCH);
    const QString ret = PrintData::latestBillCode(db, btSXTH);
    const QString receipt = PrintData::latestBillCode(db, btSXSK);
    // Each bill window below opens the latest bill of its type, so the demo book must hold at
    // least one of each.
    QVERIFY(!shipment.isEmpty() && !ret.isEmpty() && !receipt.isEmpty());
    // The shipment's customer and its first product line feed the price-query picker.
    const QString customer = db.scalar(QStringLiteral("SELECT UnitCode FROM SXCH WHERE BillCode = :c"),
                                       {{QStringLiteral("c"), shipment}}).toString();
    // A customer with approved bills still to be paid, for the open-bills picker.
    const QString debtor = db.scalar(QStringLiteral("SELECT UnitCode FROM SXCH WHERE IsSH = TRUE AND BillType IN (1, 2) "
                                                    "AND BillMoney <> GetedMoney ORDER BY dDate DESC, BillCode")).toString();
    QVERIFY(!debtor.isEmpty());
    const QString product = db.scalar(QStringLiteral("SELECT SpCode FROM SXCH_2 WHERE BillCode = :c ORDER BY SH"),
                                      {{QStringLiteral("c"), shipment}}).toString();

    QStringList saved;
    MessageRecorder messages;
    // Any question asked during shooting is answered no.
    messages.setDefaultAnswer(false);
    auto main = makeMain();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    // The pages, in the main window as a 1024×768 screen shows it.
    const auto shootMain = [&](const QString &form) {
        // The short wait lets pending paint events finish before the grab.
        QTest::qWait(80);
        QVERIFY2(savePng(main.get(), folder + form + QStringLiteral(".png")), qPrintable(form));
        saved << form;
    };
    shootMain(QStringLiteral("frmUI"));
    const QList<std::pair<QString, QString>> pages = {
        {QStringLiteral("frmZlCustom"), QStringLiteral("mmCustom")}, {QStringLiteral("frmZlEmployee"), QStringLiteral("mmEmp")},
        {QStringLiteral("frmZlSp"), QStringLiteral("mmSpInfo")}, {QStringLiteral("frmSXTH"), QStringLiteral("mmSXTH")},
        {QStringLiteral("frmSXSK"), QStringLiteral("mmSXSK")}, {QStringLiteral("frmUserManager"), QStringLiteral("mmOperMan")},
        {QStringLiteral("frmSXCH"), QStringLiteral("mmSXCH")}};
    for (const auto &[form, kind] : pages) {
        // Each page is opened by its menu name and shot under its form name.
        QVERIFY2(main->ShowMPIForm(kind), qPrintable(kind));
        shootMain(form);
    }
    // The main window itself: the shipment list in front and the first menu dropped down, as the screen shows them.
    {
        QMenu *menu = main->findChild<QMenu *>(QStringLiteral("mnuSystem"));
        QVERIFY(menu);
        main->menuBar()->setActiveAction(menu->menuAction());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::qWait(80);
        // A dropped-down menu is a separate popup window that grab() would not include, so the
        // whole screen is grabbed here; frmMain gets no fingerprint, and screenshotsAreCurrent
        // does not compare it.
        const QPixmap screen = main->screen()->grabWindow(0);
        QVERIFY(!screen.isNull());
        QImageWriter writer(folder + QStringLiteral("frmMain.png"), "png");
        writer.setQuality(0);
        QVERIFY(writer.write(screen.toImage()));
        // Hidden again so the menu does not cover the windows shot after it.
        menu->hide();
        saved << QStringLiteral("frmMain");
    }
    // Every report definition is opened by its menu name and shot under its form name.
    for (const SalesReports::Definition &report : SalesReports::all()) {
        QVERIFY2(main->ShowMPIForm(report.menuName), qPrintable(report.menuName));
        shootMain(report.formName);
    }

    // The dialogs as they open over it.
    using Open = std::function<void(QWidget *)>;
    // Each entry opens its dialog with demo data; the driver below shoots it and closes it, which
    // lets the entry's call return.
    const QList<std::pair<QString, Open>> dialogs = {
        {QStringLiteral("frmClose"), [](QWidget *p) { TfrmClose(p).exec(); }},
        {QStringLiteral("frmLockSys"), [](QWidget *p) { TfrmLockSys(p).exec(); }},
        {QStringLiteral("frmAbout"), [](QWidget *p) { TfrmAbout(p).exec(); }},
        {QStringLiteral("frmGroup"), [](QWidget *p) { TfrmGroup(p).ShowME(int(LookupKind::DW)); }},
        {QStringLiteral("frmEditSpClass"), [](QWidget *p) { TfrmEditSpClass(p).exec(); }},
        {QStringLiteral("frmSysSet"), [](QWidget *p) { TfrmSysSet(p).exec(); }},
        {QStringLiteral("frmNetConfig"), [](QWidget *p) { TfrmNetConfig(Session::ctx().AppPath, p).exec(); }},
        {QStringLiteral("frmDBPassword"), [](QWidget *p) { TfrmDBPassword(QStringLiteral("请输入账套密码："), p).exec(); }},
        {QStringLiteral("frmSelectDB"), [](QWidget *p) {
             AppContext ctx = Session::ctx();
             ctx.MultiDB = 929;
             ctx.DBType = 326;
             TfrmSelectDB chooser(ctx, p);
             // The dialog is shown only when openRegister succeeds; otherwise ok stays false and
             // the check below fails with the last message shown.
             if (chooser.openRegister())
                 chooser.exec();
         }},
        {QStringLiteral("frmAddDB"), [](QWidget *p) {
             const auto store = AccountSetStore::openLocal(Session::ctx().AppPath);
             TfrmAddDB(*store, p).exec();
         }},
        {QStringLiteral("frmLogin"), [](QWidget *p) { TfrmLogin(p).exec(); }},
        {QStringLiteral("frmSetCol"), [&main](QWidget *p) {
             // Uses the grid of the shipment page opened earlier, so that page must still be in
             // the main window.
             auto *grid = main->page(QStringLiteral("mmSXCH"))->findChild<QTableView *>();
             TfrmSetCol(p).ShowMe(grid);
         }},
        {QStringLiteral("frmEditCustom"), [](QWidget *p) { TfrmEditCustom(p).AddRecord(); }},
        {QStringLiteral("frmEditEmployee"), [](QWidget *p) { TfrmEditEmployee(p).AddRecord(); }},
        {QStringLiteral("frmEditSp"), [](QWidget *p) { TfrmEditSp(p).AddRecord(); }},
        {QStringLiteral("frmExcelToCustom"), [](QWidget *p) {
             TfrmExcelToCustom d(p);
             d.openWorkbook(ImportTemplates::ensure(Session::ctx().AppPath, ImportTarget::Customers));
             d.exec();
         }},
        {QStringLiteral("frmExcelToSp"), [](QWidget *p) {
             TfrmExcelToSp d(p);
             d.openWorkbook(ImportTemplates::ensure(Session::ctx().AppPath, ImportTarget::Products));
             d.exec();
         }},
        {QStringLiteral("frmEditUser"), [](QWidget *p) { TfrmEditUser(p).AddUser(); }},
        {QStringLiteral("frmModPWD"), [](QWidget *p) { TfrmModPWD(p).exec(); }},
        {QStringLiteral("frmModWenTi"), [](QWidget *p) { TfrmModWenTi(p).exec(); }},
        {QStringLiteral("frmGetPassWord"), [](QWidget *p) { TfrmGetPassWord(p).exec(); }},
        {QStringLiteral("frmSendMail"), [](QWidget *p) { TfrmSendMail(p).exec(); }},
        {QStringLiteral("frmSelectCustom"), [](QWidget *p) { TfrmSelectCustom(p).exec(); }},
        {QStringLiteral("frmSelectEmp"), [](QWidget *p) { TfrmSelectEmp(p).exec(); }},
        {QStringLiteral("frmSelectSp"), [](QWidget *p) { TfrmSelectSp(p).exec(); }},
        {QStringLiteral("frmQueryPrice"), [&](QWidget *p) { TfrmQueryPrice::choosePrice(customer, product, p); }},
        {QStringLiteral("frmSelectBill"), [&](QWidget *p) { TfrmSelectBill::pick(debtor, p); }},
        {QStringLiteral("frmSXCHBill"), [&](QWidget *p) { TfrmSXCHBill(p).EditRecord(shipment); }},
        {QStringLiteral("frmSHTHBill"), [&](QWidget *p) { TfrmSHTHBill(p).EditRecord(ret); }},
        {QStringLiteral("frmSXSKBill"), [&](QWidget *p) { TfrmSXSKBill(p).EditRecord(receipt); }},
        {QStringLiteral("frmBillReport"), [](QWidget *p) { TfrmBillReport(QString(), p).exec(); }},
        {QStringLiteral("frmReport"), [](QWidget *p) {
             TfrmReport(p).ShowReport(btDayReport, PrintData::sample(btDayReport, 6, Session::ctx()));
         }},
        {QStringLiteral("frmPreview"), [&](QWidget *p) {
             const ReportData data = PrintData::loadBill(Session::db(), btSXCH, shipment, Session::ctx());
             const QString name = ReportTemplates::defaultFor(Session::db(), btSXCH);
             TfrmPreview(PrintJob::prepare(Session::ctx().AppPath, name, data), data, p).exec();
         }},
        {QStringLiteral("frmDesigner"), [&](QWidget *p) {
             TfrmDesigner::design(Session::ctx().AppPath, ReportTemplates::defaultFor(Session::db(), btSXCH),
                                  PrintData::loadBill(Session::db(), btSXCH, shipment, Session::ctx()), p);
         }},
        {QStringLiteral("frmInitSys"), [](QWidget *p) { TfrmInitSys(p).exec(); }},
        {QStringLiteral("frmSQL"), [](QWidget *p) { TfrmSQL(p).exec(); }},
    };
    for (const auto &[form, open] : dialogs) {
        bool ok = false;
        QString seen;
        ModalDriver<QDialog> driver([&](QDialog *w) {
            QTest::qWait(80);
            // The name F1 would ask a page for, compared below with the screenshot's name so shots
            // and pages stay tied together.
            seen = HelpPages::formName(w);
            ok = savePng(w, folder + form + QStringLiteral(".png"));
            // Rejecting ends the modal loop so open() returns and the next dialog can be shot.
            w->done(QDialog::Rejected);
        });
        open(main.get());
        QVERIFY2(ok, qPrintable(form + QStringLiteral(": ") + messages.lastText()));
        QCOMPARE(seen, form);
        saved << form;
    }

    // One picture for every window the pages describe.
    for (const QString &form : windowForms())
        QVERIFY2(saved.contains(form), qPrintable(form + QStringLiteral(": no screenshot")));
    // %lld needs a qlonglong, so the list size is cast.
    qInfo("%lld screenshots in %s", qlonglong(saved.size()), qPrintable(folder));
}

int main(int argc, char *argv[])
{
    // One offscreen screen of the smallest size the program serves.
    QTemporaryDir dir;
    // One 1024×768 screen at 96 dpi and a device pixel ratio of 1, so screenshot pixel sizes equal
    // widget sizes.
    const QJsonObject screen{{"name", "screen0"}, {"x", 0}, {"y", 0}, {"width", 1024}, {"height", 768},
                             {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1.0}};
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // Without the screen file the offscreen platform cannot be set up as intended, so the run
    // stops with exit code 1.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson()) < 0)
        return 1;
    file.close();
    // Set before QApplication is built, because the platform plugin and its config file are read
    // when the application is constructed; dir outlives app, so the file stays until main returns.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));

    QApplication app(argc, argv);
    TstHelp test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_help.moc"

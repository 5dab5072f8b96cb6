// The program's windows as start-up sets them up (locale, translation, fonts,
// formats) on the small screens it must serve: 1024×768 and 1366×768, each
// less a task bar.

#include "app/application.h"
#include "app/closedialog.h"
#include "app/aboutdialog.h"
#include "app/locksys.h"
#include "app/mainwindow.h"
#include "app/money.h"
#include "app/numberformat.h"
#include "app/session.h"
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
#include "masterdata/customers/editcustom.h"
#include "masterdata/editframe/group.h"
#include "masterdata/employees/editemployee.h"
#include "masterdata/listframe/setcol.h"
#include "masterdata/lookupstore.h"
#include "masterdata/products/editsp.h"
#include "masterdata/products/editspclass.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "reports/billreport.h"
#include "reports/designer/designer.h"
#include "reports/printdata.h"
#include "reports/printjob.h"
#include "reports/previewwindow.h"
#include "reports/reportoutput.h"
#include "reports/reporttemplates.h"
#include "security/edituser.h"
#include "security/getpassword.h"
#include "security/login.h"
#include "security/modpwd.h"
#include "security/modwenti.h"
#include "security/sendmail.h"
#include "settings/syssetdialog.h"
#include "testsession.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

/** What a task bar takes off the bottom of a 768-pixel screen. */
constexpr int TaskBar = 40;
/** What a window manager's frame puts above a window (its title bar). */
constexpr int TitleBar = 32;

/** The two screens side by side, each 768 high less the task bar: what offscreen is told to have. */
const QList<QRect> ScreenAreas{QRect(0, 0, 1024, 768 - TaskBar), QRect(1024, 0, 1366, 768 - TaskBar)};

// Returns the screen whose whole geometry equals area, or null when none does. initTestCase checks
// that there are as many screens as areas.
QScreen *screenAt(const QRect &area)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->geometry() == area)
            return s;
    return nullptr;
}

/** The smallest size the window can be given: its minimum size, or its layout's where it sets none. */
QSize smallestSize(const QWidget *w)
{
    // A minimum of zero or less in a direction means none was set, so that direction falls back to
    // the layout's hint. For example, minimum 0×500 with hint 640×300 gives 640×500.
    const QSize hint = w->minimumSizeHint();
    QSize min = w->minimumSize();
    if (min.width() <= 0)
        min.setWidth(hint.width());
    if (min.height() <= 0)
        min.setHeight(hint.height());
    return min;
}

/** The texts of the date and time edits in the window that do not read yyyy-mm-dd or hh:mm:ss. */
QStringList foreignDates(const QWidget *w)
{
    // Accepts only a date, a time, or a date and time joined by one space, with every field
    // zero-padded. Texts like 2016-3-15 or 2016年3月 would be reported.
    static const QRegularExpression ours(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}|\\d{2}:\\d{2}:\\d{2}|\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})$"));
    QStringList out;
    for (const QDateTimeEdit *edit : w->findChildren<QDateTimeEdit *>())
        if (!ours.match(edit->text()).hasMatch())
            out << edit->objectName() + QStringLiteral(": ") + edit->text();
    return out;
}

/** One window of the program and how it is normally opened over `parent`. */
using Opener = std::function<void(QWidget *parent)>;

// Filled in by the modal driver while a dialog is open and checked after the opener returns, when
// the dialog may already be destroyed. shown stays false when no dialog appeared.
struct Seen
{
    bool shown = false;
    QString className;
    QSize smallest;
    QRect frame;
    QRect area;
    QStringList foreignDates;
};

}

// Opener values travel through QTest data columns, which need a declared metatype.
Q_DECLARE_METATYPE(Opener)

class TstScreenFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void localeIsChineseWithPlainNumbers();
    void dateEditsShowTheProgramsFormats_data();
    void dateEditsShowTheProgramsFormats();

    void mainWindowFitsWithEveryPage_data();
    void mainWindowFitsWithEveryPage();
    void mainWindowStartsMaximised_data();
    void mainWindowStartsMaximised();
    void windowsFit_data();
    void windowsFit();
    void screenshots();

private:
    std::unique_ptr<TfrmMain> makeMain(QScreen *screen);

    std::unique_ptr<TestSession> m_session;
    // The context as it stood right after start-up set-up. init copies it back before each test so
    // that a change one window makes to the context does not reach the next test.
    AppContext m_savedCtx;
};

// Requires the two configured offscreen screens. With quit-on-last-window-closed turned off, the
// application keeps running when a test's windows close. The context is saved only after identity,
// locale and fonts are set, so every test starts from the state start-up leaves.
void TstScreenFit::initTestCase()
{
    SL_REQUIRE_ENGINE();
    QCOMPARE(QGuiApplication::screens().size(), ScreenAreas.size());
    QApplication::setQuitOnLastWindowClosed(false);
    m_session = std::make_unique<TestSession>();
    // What start-up does before any window.
    Application::setupIdentity();
    Application::setupLocaleAndFonts(*qApp);
    m_savedCtx = m_session->ctx();
}

void TstScreenFit::cleanupTestCase()
{
    m_session.reset();
}

void TstScreenFit::init()
{
    m_session->ctx() = m_savedCtx;
    // Reconnects the session when dm() reports no connection, for example after a previous test
    // dropped it.
    if (!m_session->dm().isConnected())
        m_session->reconnect();
}

// Builds a main window as start-up does, but with an empty end-program callback. It is moved to
// the top-left of the chosen screen's free area before it is maximised, so that it maximises on
// that screen; the home page is then opened.
std::unique_ptr<TfrmMain> TstScreenFit::makeMain(QScreen *screen)
{
    auto main = std::make_unique<TfrmMain>();
    main->setEndProgram([] {});
    Application::registerWindows(*main);
    main->setScreen(screen);
    main->move(screen->availableGeometry().topLeft());
    main->showMaximizedOnScreen();
    main->openHomePage();
    return main;
}

// --- locale ------------------------------------------------------------------------------------

void TstScreenFit::localeIsChineseWithPlainNumbers()
{
    // A default-constructed QLocale is whatever setupLocaleAndFonts made the default.
    const QLocale locale;
    QCOMPARE(locale.language(), QLocale::Chinese);
    QCOMPARE(locale.territory(), QLocale::China);
    // Qt's own dialogs: the calendar's months and the buttons of the file dialogs.
    QCOMPARE(locale.monthName(3), QStringLiteral("三月"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // What Qt prints from a number: a point and no grouping.
    QCOMPARE(locale.decimalPoint(), QStringLiteral("."));
    QCOMPARE(locale.toString(1234567.25, 'f', 2), QStringLiteral("1234567.25"));
    QCOMPARE(locale.toString(1234567), QStringLiteral("1234567"));
    // The program's own patterns do not depend on it.
    QCOMPARE(NumberFormat::format(Money::fromUnits(12345672500), QStringLiteral("0.00")), QStringLiteral("1234567.25"));
}

void TstScreenFit::dateEditsShowTheProgramsFormats_data()
{
    QTest::addColumn<int>("kind"); // 0 date, 1 time, 2 date and time
    QTest::addColumn<QString>("format"); // one the window sets itself; empty for Qt's default
    QTest::addColumn<QString>("text");
    QTest::newRow("date edit") << 0 << QString() << QStringLiteral("2016-03-15");
    QTest::newRow("time edit") << 1 << QString() << QStringLiteral("09:05:00");
    QTest::newRow("date and time edit") << 2 << QString() << QStringLiteral("2016-03-15 09:05:00");
    // The only row with a format of its own: a display format set by a window must stay as it is.
    QTest::newRow("a window's own format stays") << 0 << QStringLiteral("yyyy年M月") << QStringLiteral("2016年3月");
}

void TstScreenFit::dateEditsShowTheProgramsFormats()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // QTime(9, 5) has zero seconds, which is why the expected times end in :00.
    const QDateTime at(QDate(2016, 3, 15), QTime(9, 5));
    QWidget window;
    QDateTimeEdit *edit = kind == 0 ? new QDateEdit(at.date(), &window)
                        : kind == 1 ? new QTimeEdit(at.time(), &window)
                                    : new QDateTimeEdit(at, &window);
    if (!format.isEmpty())
        edit->setDisplayFormat(format);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The text is read only once the window is exposed, so it is the text as shown.
    QCOMPARE(edit->text(), text);
    // The calendar it drops down speaks Chinese.
    if (kind == 0) {
        edit->setCalendarPopup(true);
        QCOMPARE(edit->calendarWidget()->locale().language(), QLocale::Chinese);
    }
}

// --- sizes -------------------------------------------------------------------------------------

void TstScreenFit::mainWindowFitsWithEveryPage_data()
{
    // One row for each page and each screen: the home page TfrmUI plus seven list pages, each
    // named by the screen's width.
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("screen");
    for (const char *page : {"TfrmUI", "mmCustom", "mmEmp", "mmSpInfo", "mmSXCH", "mmSXTH", "mmSXSK", "mmOperMan"})
        for (int s = 0; s < ScreenAreas.size(); ++s)
            QTest::addRow("%s on %d", page, ScreenAreas[s].width()) << QString::fromLatin1(page) << s;
}

// Opens a page in a maximised main window. Its smallest size must fit the free area less a title
// bar, its status bar must lie within the free area, and no message may be recorded.
void TstScreenFit::mainWindowFitsWithEveryPage()
{
    QFETCH(QString, page);
    QFETCH(int, screen);
    MessageRecorder messages;
    QScreen *s = screenAt(ScreenAreas[screen]);
    QVERIFY(s);
    auto main = makeMain(s);
    QVERIFY(main->ShowMPIForm(page));
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    const QSize smallest = smallestSize(main.get());
    // On the 1024 screen the free area is 1024×728 (768 − 40), so the room is 1024×696.
    const QSize room = s->availableGeometry().size() - QSize(0, TitleBar);
    QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
             qPrintable(QStringLiteral("%1×%2 needed, %3×%4 there").arg(smallest.width()).arg(smallest.height())
                            .arg(room.width()).arg(room.height())));
    // Maximised on the screen, the status bar is on it.
    const QRect bar(main->statusBar()->mapToGlobal(QPoint(0, 0)), main->statusBar()->size());
    QVERIFY2(s->availableGeometry().contains(bar), qPrintable(QStringLiteral("status bar at %1,%2").arg(bar.x()).arg(bar.y())));
    QCOMPARE(messages.count(), 0);
}

void TstScreenFit::mainWindowStartsMaximised_data()
{
    QTest::addColumn<int>("screen");
    for (int s = 0; s < ScreenAreas.size(); ++s)
        QTest::addRow("%d", ScreenAreas[s].width()) << s;
}

// Besides being maximised on the chosen screen, the normal geometry, grown upward by a title bar,
// must fit inside the free area. It may be at most 16 pixels narrower and two title bars shorter
// than that area; on the 1366 screen that means at least 1350 wide and 664 high.
void TstScreenFit::mainWindowStartsMaximised()
{
    QFETCH(int, screen);
    QScreen *s = screenAt(ScreenAreas[screen]);
    auto main = makeMain(s);
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    QVERIFY(main->isMaximized());
    QCOMPARE(main->screen(), s);
    // Where the window manager ignores the first maximise, the restored window
    // fills the free area, title bar and all, instead of sitting small in a corner.
    const QRect restored = main->normalGeometry();
    const QRect free = s->availableGeometry();
    QVERIFY2(free.contains(restored.adjusted(0, -TitleBar, 0, 0)),
             qPrintable(QStringLiteral("%1,%2 %3×%4").arg(restored.x()).arg(restored.y()).arg(restored.width()).arg(restored.height())));
    QVERIFY(restored.width() >= free.width() - 16);
    QVERIFY(restored.height() >= free.height() - 2 * TitleBar);
}

void TstScreenFit::windowsFit_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("restored"); // the main window at its restored size in the screen's top corner

    // Every window is tried on both screens, once over the maximised main window and once over the
    // restored one, which gives four rows per window.
    const QList<std::pair<const char *, Opener>> windows = {
        {"exit dialog", [](QWidget *p) { TfrmClose(p).exec(); }},
        {"screen lock", [](QWidget *p) { TfrmLockSys(p).exec(); }},
        {"about", [](QWidget *p) { TfrmAbout(p).exec(); }},
        {"lookup list", [](QWidget *p) { TfrmGroup(p).ShowME(int(LookupKind::DW)); }},
        {"product classes", [](QWidget *p) { TfrmEditSpClass(p).exec(); }},
        {"settings", [](QWidget *p) { TfrmSysSet(p).exec(); }},
        {"server settings", [](QWidget *p) { TfrmNetConfig(Session::ctx().AppPath, p).exec(); }},
        {"account-set password", [](QWidget *p) { TfrmDBPassword(QStringLiteral("请输入账套密码："), p).exec(); }},
        {"account-set chooser", [](QWidget *p) {
             // The chooser gets its own copy of the context with MultiDB and DBType overridden. It
             // only runs when openRegister succeeds; otherwise no dialog appears and the test
             // fails on seen.shown.
             AppContext ctx = Session::ctx();
             ctx.MultiDB = 929;
             ctx.DBType = 326;
             TfrmSelectDB chooser(ctx, p);
             if (chooser.openRegister())
                 chooser.exec();
         }},
        {"new account set", [](QWidget *p) {
             // The store is held in the lambda, so it lives for the whole exec of the dialog that
             // is given it.
             const auto store = AccountSetStore::openLocal(Session::ctx().AppPath);
             TfrmAddDB(*store, p).exec();
         }},
        {"login", [](QWidget *p) { TfrmLogin(p).exec(); }},
        {"column settings", [](QWidget *p) {
             // The model and grid are locals that live until ShowMe returns: a 2-row, 12-column
             // grid for the column-settings window.
             QStandardItemModel model(2, 12);
             QTableView grid;
             grid.setModel(&model);
             TfrmSetCol(p).ShowMe(&grid);
         }},
        {"customer editor", [](QWidget *p) { TfrmEditCustom(p).AddRecord(); }},
        {"operator editor", [](QWidget *p) { TfrmEditUser(p).AddUser(); }},
        {"own password", [](QWidget *p) { TfrmModPWD(p).exec(); }},
        {"reminder question", [](QWidget *p) { TfrmModWenTi(p).exec(); }},
        {"password recovery", [](QWidget *p) { TfrmGetPassWord(p).exec(); }},
        {"feedback mail", [](QWidget *p) { TfrmSendMail(p).exec(); }},
        {"employee editor", [](QWidget *p) { TfrmEditEmployee(p).AddRecord(); }},
        {"product editor", [](QWidget *p) { TfrmEditSp(p).AddRecord(); }},
        {"customer picker", [](QWidget *p) { TfrmSelectCustom(p).exec(); }},
        {"employee picker", [](QWidget *p) { TfrmSelectEmp(p).exec(); }},
        {"product picker", [](QWidget *p) { TfrmSelectSp(p).exec(); }},
        {"recent prices", [](QWidget *p) { TfrmQueryPrice::choosePrice(QStringLiteral("C1"), QStringLiteral("P1"), p); }},
        {"open bills", [](QWidget *p) { TfrmSelectBill::pick(QStringLiteral("C1"), p); }},
        {"shipment bill", [](QWidget *p) { TfrmSXCHBill(p).AddRecord(); }},
        {"return bill", [](QWidget *p) { TfrmSHTHBill(p).AddRecord(); }},
        {"receipt bill", [](QWidget *p) { TfrmSXSKBill(p).AddRecord(); }},
        {"delivery notes", [](QWidget *p) { TfrmBillReport(QString(), p).exec(); }},
        {"report output", [](QWidget *p) {
             TfrmReport(p).ShowReport(btDayReport, PrintData::sample(btDayReport, 3, Session::ctx()));
         }},
        {"preview", [](QWidget *p) {
             // The preview is given a job prepared from the default SXCH template, together with
             // the same data the job was prepared from.
             const ReportData data = PrintData::sample(btSXCH, 3, Session::ctx());
             const QString name = ReportTemplates::defaultFor(Session::db(), btSXCH);
             TfrmPreview(PrintJob::prepare(Session::ctx().AppPath, name, data), data, p).exec();
         }},
        {"template designer", [](QWidget *p) {
             TfrmDesigner::design(Session::ctx().AppPath, ReportTemplates::defaultFor(Session::db(), btSXCH),
                                  PrintData::sample(btSXCH, 3, Session::ctx()), p);
         }},
    };
    for (const auto &[name, open] : windows)
        for (int s = 0; s < ScreenAreas.size(); ++s) {
            QTest::addRow("%s on %d", name, ScreenAreas[s].width()) << open << s << false;
            QTest::addRow("%s on %d over a restored main window", name, ScreenAreas[s].width()) << open << s << true;
        }
}

void TstScreenFit::windowsFit()
{
    QFETCH(Opener, open);
    QFETCH(int, screen);
    QFETCH(bool, restored);
    MessageRecorder messages;
    // Any question a window asks gets the answer false, so confirmations do not go ahead.
    messages.setDefaultAnswer(false);
    QScreen *s = screenAt(ScreenAreas[screen]);
    auto main = makeMain(s);
    if (restored) {
        // Dialogs centre on it: a tall one would start above the screen.
        main->showNormal();
        main->setGeometry(QRect(s->availableGeometry().topLeft() + QPoint(0, TitleBar), QSize(831, 444)));
    }
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));

    Seen seen;
    // The callback records what the checks need from the dialog that opens, then rejects it. That
    // ends the dialog's exec and lets open return.
    ModalDriver<QDialog> driver([&seen](QDialog *w) {
        seen.shown = true;
        seen.className = QString::fromLatin1(w->metaObject()->className());
        seen.smallest = smallestSize(w);
        seen.frame = w->frameGeometry();
        seen.area = w->screen()->availableGeometry();
        seen.foreignDates = foreignDates(w);
        w->done(QDialog::Rejected);
    });
    open(main.get());
    // When no dialog appeared, the last recorded message text becomes the failure message.
    QVERIFY2(seen.shown, qPrintable(messages.lastText()));

    const QString what = QStringLiteral("%1: smallest %2×%3, at %4,%5 %6×%7 on %8×%9")
                             .arg(seen.className).arg(seen.smallest.width()).arg(seen.smallest.height())
                             .arg(seen.frame.x()).arg(seen.frame.y()).arg(seen.frame.width()).arg(seen.frame.height())
                             .arg(seen.area.width()).arg(seen.area.height());
    // The smallest size must fit the free area with a title bar's height to spare.
    QVERIFY2(seen.smallest.width() <= seen.area.width() && seen.smallest.height() <= seen.area.height() - TitleBar,
             qPrintable(what));
    // It opens on the screen, whole.
    QVERIFY2(seen.area.contains(seen.frame), qPrintable(what));
    // Containment alone would allow a frame as tall as the free area; this check also leaves room
    // for a real title bar.
    QVERIFY2(seen.frame.height() <= seen.area.height() - TitleBar, qPrintable(what));
    QVERIFY2(seen.foreignDates.isEmpty(), qPrintable(seen.foreignDates.join(u'\n')));
}

// --- pictures ----------------------------------------------------------------------------------

void TstScreenFit::screenshots()
{
    // For a person to look at: the shipment list in the main window as big as a
    // maximised one is under a real window manager's title bar, on each screen.
    MessageRecorder messages;
    for (const QRect &area : ScreenAreas) {
        auto main = makeMain(screenAt(area));
        QVERIFY(main->ShowMPIForm(QStringLiteral("mmSXCH")));
        main->showNormal();
        // Restored to the free area less a title bar, the window is as tall as a maximised one
        // under a real title bar: 728 − 32 = 696 on each screen.
        main->setGeometry(QRect(area.topLeft() + QPoint(0, TitleBar), area.size() - QSize(0, TitleBar)));
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QCOMPARE(main->height(), area.height() - TitleBar);
        // The short wait lets the event loop run before the window is grabbed.
        QTest::qWait(50);
        const QString file = QDir::temp().filePath(
            QStringLiteral("salesledger-sxch-%1x%2.png").arg(area.width()).arg(area.height() + TaskBar));
        QVERIFY(main->grab().save(file));
        qInfo("%s", qPrintable(file));
    }

    // The operator page on the small screen.
    {
        auto main = makeMain(screenAt(ScreenAreas[0]));
        QVERIFY(main->ShowMPIForm(QStringLiteral("mmOperMan")));
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTest::qWait(50);
        const QString file = QDir::temp().filePath(QStringLiteral("salesledger-operators-1024x768.png"));
        QVERIFY(main->grab().save(file));
        qInfo("%s", qPrintable(file));
    }

    // And the two largest dialogs as they open over it on the small screen, then the small ones of the operators.
    auto main = makeMain(screenAt(ScreenAreas[0]));
    const QList<std::pair<QString, Opener>> dialogs = {
        {QStringLiteral("bill"), [](QWidget *p) { TfrmSXCHBill(p).AddRecord(); }},
        {QStringLiteral("designer"), [](QWidget *p) {
             TfrmDesigner::design(Session::ctx().AppPath, ReportTemplates::defaultFor(Session::db(), btSXCH),
                                  PrintData::sample(btSXCH, 3, Session::ctx()), p);
         }},
        {QStringLiteral("edituser"), [](QWidget *p) { TfrmEditUser(p).AddUser(); }},
        {QStringLiteral("modpwd"), [](QWidget *p) { TfrmModPWD(p).exec(); }},
        {QStringLiteral("modwenti"), [](QWidget *p) { TfrmModWenTi(p).exec(); }},
        {QStringLiteral("getpassword"), [](QWidget *p) { TfrmGetPassWord(p).exec(); }},
        {QStringLiteral("sendmail"), [](QWidget *p) { TfrmSendMail(p).exec(); }},
        {QStringLiteral("settings-mail"), [](QWidget *p) {
             TfrmSysSet d(p);
             d.showMailPage();
             d.exec();
         }},
    };
    for (const auto &[name, open] : dialogs) {
        const QString file = QDir::temp().filePath(QStringLiteral("salesledger-%1-1024x768.png").arg(name));
        bool saved = false;
        // Each dialog gets its own driver, which saves a picture of it while it is open and then
        // rejects it. saved stays false when the dialog never opened or the save failed.
        ModalDriver<QDialog> driver([&](QDialog *w) {
            QTest::qWait(50);
            saved = w->grab().save(file);
            w->done(QDialog::Rejected);
        });
        open(main.get());
        QVERIFY(saved);
        qInfo("%s", qPrintable(file));
    }
}

// Before QApplication exists, writes a screens.json that describes both areas at 96 dpi and scale
// 1, and points QT_QPA_PLATFORM at the offscreen plugin with that file. The platform plugin is
// loaded when QApplication is constructed, so the variable must be set first. QTemporaryDir
// removes the file when main returns.
int main(int argc, char *argv[])
{
    // Two offscreen screens of the sizes under test.
    QTemporaryDir dir;
    QJsonArray screens;
    for (int i = 0; i < ScreenAreas.size(); ++i) {
        const QRect r = ScreenAreas[i];
        screens.append(QJsonObject{{"name", QStringLiteral("screen%1").arg(i)}, {"x", r.x()}, {"y", r.y()},
                                   {"width", r.width()}, {"height", r.height()}, {"logicalDpi", 96},
                                   {"logicalBaseDpi", 96}, {"dpr", 1.0}});
    }
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // If the screen file cannot be opened or written, the run ends with status 1 before any test
    // starts.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(QJsonObject{{"screens", screens}}).toJson()) < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));

    QApplication app(argc, argv);
    TstScreenFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"

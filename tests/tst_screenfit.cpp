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
#include "security/login.h"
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

private:
    std::unique_ptr<TestSession> m_session;
    AppContext m_savedCtx;
};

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
    if (!m_session->dm().isConnected())
        m_session->reconnect();
}

// --- locale ------------------------------------------------------------------------------------

void TstScreenFit::localeIsChineseWithPlainNumbers()
{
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
    QTest::newRow("a window's own format stays") << 0 << QStringLiteral("yyyy年M月") << QStringLiteral("2016年3月");
}

void TstScreenFit::dateEditsShowTheProgramsFormats()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, text);
    const QDateTime at(QDate(2016, 3, 15), QTime(9, 5));
    QWidget window;
    QDateTimeEdit *edit = kind == 0 ? new QDateEdit(at.date(), &window)
                        : kind == 1 ? new QTimeEdit(at.time(), &window)
                                    : new QDateTimeEdit(at, &window);
    if (!format.isEmpty())
        edit->setDisplayFormat(format);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(edit->text(), text);
    // The calendar it drops down speaks Chinese.
    if (kind == 0) {
        edit->setCalendarPopup(true);
        QCOMPARE(edit->calendarWidget()->locale().language(), QLocale::Chinese);
    }
}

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

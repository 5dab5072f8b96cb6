/*
 * Runs the desktop program from process set-up to the end of the main window's message loop. run
 * sets identity, locale and fonts, then resolves and prepares the program home and reads the
 * edition flags. It may ask for an account set, then creates the data module and installs it with
 * the context into Session. It then shows the login and finally the main window, whose menu
 * entries registerWindows binds. Session is uninstalled on every return after install, and the
 * message-box parent is cleared before the main window is destroyed.
 */
#include "application.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/helpers.h"
#include "app/programhome.h"
#include "app/startup.h"
#include "data/homesetup.h"
#include "data/busybanner.h"
#include "data/datamodule.h"
#include "data/netconfig.h"
#include "data/selectdb.h"
#include "bills/lists/sxchlist.h"
#include "bills/lists/sxsklist.h"
#include "bills/lists/sxthlist.h"
#include "mainwindow.h"
#include "maintenance/frmsql.h"
#include "maintenance/initsys.h"
#include "maintenance/maintenancecommands.h"
#include "masterdata/customers/zlcustom.h"
#include "masterdata/editframe/group.h"
#include "masterdata/products/editspclass.h"
#include "masterdata/employees/zlemployee.h"
#include "masterdata/products/zlsp.h"
#include "formbase.h"
#include "messagebox.h"
#include "reports/queries/reportwindows.h"
#include "reports/queries/salesreportwindow.h"
#include "security/getpassword.h"
#include "security/login.h"
#include "security/modpwd.h"
#include "security/modwenti.h"
#include "security/sendmail.h"
#include "security/usermanager.h"
#include "security/modulerights.h"
#include "session.h"
#include "settings/syssetdialog.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

/**
 * Qt starts a date or time edit in the locale's short format ("yyyy/M/d" in
 * Chinese); when it is polished still so, it gets the program's format. A
 * format the window chose itself stays.
 */
class DateEditFormats : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Acting on Polish rather than on creation lets adopt see a format that the window set in
        // its own setup.
        if (event->type() == QEvent::Polish)
            if (auto *edit = qobject_cast<QDateTimeEdit *>(watched))
                adopt(edit);
        // The event is never swallowed; every event still reaches its target.
        return QObject::eventFilter(watched, event);
    }

private:
    static void adopt(QDateTimeEdit *edit)
    {
        const QString date = QLatin1String(DateFormat);
        const QString time = QLatin1String(TimeFormat);
        // What Qt would have given it: an edit of the same kind made now.
        if (qobject_cast<QDateEdit *>(edit)) {
            // Comparing with a freshly made edit of the same class detects Qt's untouched default
            // without naming the locale format. A date edit still in that default gets DateFormat,
            // while one the window set to some other format is left alone.
            if (edit->displayFormat() == QDateEdit().displayFormat())
                edit->setDisplayFormat(date);
        } else if (qobject_cast<QTimeEdit *>(edit)) {
            if (edit->displayFormat() == QTimeEdit().displayFormat())
                edit->setDisplayFormat(time);
        } else if (edit->displayFormat() == QDateTimeEdit().displayFormat()) {
            edit->setDisplayFormat(QLatin1String(DateTimeFormat));
        }
    }
};

}

namespace Application {

void setupLocaleAndFonts(QApplication &app)
{
    // The static flag makes repeated calls do nothing, so the filter and the translator are
    // installed once.
    static bool done = false;
    if (done)
        return;
    done = true;
    app.installEventFilter(new DateEditFormats(&app));

    auto *qtTranslator = new QTranslator(&app);
    // If the Chinese Qt catalogue is not found, no translator is installed and Qt keeps its
    // built-in texts.
    if (qtTranslator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTranslator);

    // Without a CJK family first in line Qt draws boxes for every Chinese glyph.
    const QStringList preferred = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback")};
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString &f : preferred)
        if (installed.contains(f, Qt::CaseInsensitive))
            families << f;
    // families keeps the preferred order, restricted to installed names. With none installed, the
    // application font, including its size, is left as Qt chose it.
    if (!families.isEmpty()) {
        QFont font(families.first(), 9);
        // The remaining installed candidates follow the first as fallbacks.
        font.setFamilies(families);
        QApplication::setFont(font);
    }
}

void registerWindows(TfrmMain &main)
{
    main.registerPage(QStringLiteral("mmCustom"), [] { return new TfrmZlCustom; });
    main.registerPage(QStringLiteral("mmEmp"), [] { return new TfrmZlEmployee; });
    main.registerPage(QStringLiteral("mmSpInfo"), [] { return new TfrmZlSp; });
    main.registerPage(QStringLiteral("mmSXCH"), [] { return new TfrmSXCH; });
    main.registerPage(QStringLiteral("mmSXTH"), [] { return new TfrmSXTH; });
    main.registerPage(QStringLiteral("mmSXSK"), [] { return new TfrmSXSK; });
    // Each report definition gets its own menu page. The id is captured by value, so every factory
    // keeps its own report after the loop moves on.
    for (const SalesReports::Definition &report : SalesReports::all())
        main.registerPage(report.menuName, [id = report.id]() -> QWidget * { return ReportWindows::create(id); });
    // The four lookup menus share one dialog class, which is told its list by the LookupKind value
    // passed to ShowME.
    const auto lookupList = [&main](const QString &menuName, LookupKind kind) {
        main.registerDialog(menuName, [kind](QWidget *parent) {
            TfrmGroup dialog(parent);
            dialog.ShowME(int(kind));
        });
    };
    lookupList(QStringLiteral("mmSpKg"), LookupKind::SpKg);
    lookupList(QStringLiteral("mmDW"), LookupKind::DW);
    lookupList(QStringLiteral("mmMoneyType"), LookupKind::MoneyType);
    lookupList(QStringLiteral("mmShType"), LookupKind::ShType);
    main.registerDialog(QStringLiteral("mmCls"), [](QWidget *parent) {
        TfrmEditSpClass dialog(parent);
        dialog.exec();
    });
    main.registerDialog(QStringLiteral("mmSysSet"), [](QWidget *parent) {
        TfrmSysSet dialog(parent);
        dialog.exec();
    });
    main.registerDialog(QStringLiteral("mmNetConne"), [](QWidget *parent) {
        // The home path is read through Session when the menu is clicked, not when the entry is
        // registered.
        TfrmNetConfig::showModal(Session::ctx().AppPath, parent);
    });
    main.registerDialog(QStringLiteral("mmBackup"), &MaintenanceCommands::mmBackupClick);
    main.registerDialog(QStringLiteral("mmRest"), &MaintenanceCommands::mmRestClick);
    main.registerDialog(QStringLiteral("mmReBuildData"), &MaintenanceCommands::mmReBuildDataClick);
    main.registerDialog(QStringLiteral("mmClean"), [](QWidget *parent) {
        TfrmInitSys dialog(parent);
        dialog.exec();
    });
    main.registerDialog(QStringLiteral("mmSQL"), [](QWidget *parent) {
        // Rights are checked on every click, so a refused user gets a warning and the tool never
        // opens.
        if (!TfrmSQL::allowed()) {
            ShowWarnBox(QStringLiteral("您没有使用SQL命令维护工具的权限。"));
            return;
        }
        TfrmSQL dialog(parent);
        dialog.exec();
    });
    // The close dialog's backup-and-exit action runs MaintenanceCommands::exitBackup with the main
    // window as its parent.
    main.setExitBackup([&main] { MaintenanceCommands::exitBackup(&main); });
    main.registerPage(QStringLiteral("mmOperMan"), [] { return new TfrmUserManager; });
    main.registerDialog(QStringLiteral("mmModWenTi"), [](QWidget *parent) {
        TfrmModWenTi dialog(parent);
        dialog.exec();
    });
    main.registerDialog(QStringLiteral("mmModPas"), [](QWidget *parent) {
        TfrmModPWD dialog(parent);
        dialog.exec();
    });
    main.registerDialog(QStringLiteral("N26"), [](QWidget *parent) {
        TfrmSendMail dialog(parent);
        dialog.exec();
    });
}

void setupIdentity()
{
    // No display name: the platform would append it to every window's caption, and captions are fixed texts.
    QApplication::setApplicationName(QStringLiteral("salesledger"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/shell/icons/app.svg")));
    Startup::applyProcessFormats();
}

int run(QApplication &app)
{
    setupIdentity();
    setupLocaleAndFonts(app);
    HelpPages::installF1(app);

    AppContext ctx;
    // ctx.AppPath, taken from --home when given, is the root that every later step reads from.
    ctx.AppPath = ProgramHome::resolve(ProgramHome::homeArgument(QApplication::arguments()));
    try {
        // A new home gets its databases; a lost account set is reported by the connection below.
        const HomeSetup::Result home = HomeSetup::prepare(ctx.AppPath);
        for (const QString &notice : home.notices)
            ShowInfoBox(notice);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        // Exit code 1 when the home cannot be prepared; no data module or window exists yet.
        return 1;
    }
    Startup::readEditionFlags(ctx);

    // A cancelled chooser ends the program with exit code 0 instead of 1.
    if (Startup::needsChooser(ctx) && !TfrmSelectDB::choose(ctx))
        return 0;

    Tdm dm(ctx);
    Session::install(&ctx, &dm);
    QPointer<TfrmProcess> banner;
    // The hooks are, in order: show an error box, open the network settings, show the busy banner,
    // and close it. QPointer makes the close hook do nothing once the banner has already been
    // destroyed.
    dm.setHooks({[](const QString &text, const QString &title) { ShowErrorBox(text, title); },
                 [&ctx] { TfrmNetConfig::showModal(ctx.AppPath); },
                 [&banner] { banner = TfrmProcess::showBanner(); },
                 [&banner] {
                     if (banner)
                         banner->close();
                 }});
    if (!dm.DataModuleCreate()) {
        // Session was installed before DataModuleCreate, so it is removed again before returning
        // 1.
        Session::uninstall();
        return 1;
    }

    bool loggedIn = false;
    {
        TfrmLogin login;
        // The recovery dialog is parented to the login and runs modally over it; the login stays
        // open afterwards.
        QObject::connect(&login, &TfrmLogin::recoverPasswordRequested, &login, [&login] {
            TfrmGetPassWord recovery(&login);
            recovery.exec();
        });
        login.exec();
        // Read before the login dialog is destroyed at the end of this block.
        loggedIn = login.CanLogin();
    }
    if (!loggedIn) {
        Session::uninstall();
        return 0;
    }

    int code = 0;
    {
        TfrmMain main;
        Session::setMainWindow(&main);
        MessageBoxSeam::setParentWidget(&main);
        // Handlers are registered before applyRights and the first show, so each menu entry is
        // already bound when rights are applied.
        registerWindows(main);
        main.applyRights([](QMenuBar *bar) { MenuPop(bar); });
        main.showMaximizedOnScreen();
        main.openHomePage();
        code = QApplication::exec();
        // The parent is cleared while main still exists, so later message boxes are not parented
        // to a destroyed window.
        MessageBoxSeam::setParentWidget(nullptr);
    }
    // Session is removed only after the main window has been destroyed at the end of the block
    // above.
    Session::uninstall();
    return code;
}

}

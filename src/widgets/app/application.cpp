#include "application.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/programhome.h"
#include "app/startup.h"
#include "data/accountsetfactory.h"
#include "data/busybanner.h"
#include "app/vendor.h"
#include "data/datamodule.h"
#include "messagebox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace Application {

void setupLocaleAndFonts(QApplication &app)
{
    auto *qtTranslator = new QTranslator(&app);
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
    if (!families.isEmpty()) {
        QFont font(families.first(), 9);
        font.setFamilies(families);
        QApplication::setFont(font);
    }
}

int run(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("salesledger"));
    QApplication::setApplicationDisplayName(Vendor::ProductTitle);
    Startup::applyProcessFormats();
    setupLocaleAndFonts(app);

    AppContext ctx;
    ctx.AppPath = ProgramHome::resolve(ProgramHome::homeArgument(QApplication::arguments()));
    try {
        ProgramHome::seedDefaults(ctx.AppPath);
        AccountSetFactory::ensureLocalDatabases(ctx.AppPath);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return 1;
    }
    Startup::readEditionFlags(ctx);

    Tdm dm(ctx);
    QPointer<TfrmProcess> banner;
    dm.setHooks({[](const QString &text, const QString &title) { ShowErrorBox(text, title); },
                 {},
                 [&banner] { banner = TfrmProcess::showBanner(); },
                 [&banner] {
                     if (banner)
                         banner->close();
                 }});
    if (!dm.DataModuleCreate())
        return 1;
    // The login and the main window follow here.
    return 0;
}

}

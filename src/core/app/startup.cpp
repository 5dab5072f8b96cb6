#include "startup.h"

#include "inifile.h"

#include <QFileInfo>
#include <QLocale>

namespace Startup {

void applyProcessFormats()
{
    // The locale's own date formats ("2016/3/15") are never shown: every date is
    // written with an explicit pattern (helpers' DateFormat), and the widgets give
    // date edits the same at start-up. Amounts go through NumberFormat only.
    QLocale chinese(QLocale::Chinese, QLocale::China);
    chinese.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(chinese);
#ifdef Q_OS_UNIX
    // Without TZ the C library reads /etc/localtime again for every local time
    // it converts; a report of ten thousand time stamps spent most of its time there.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
#endif
}

void readEditionFlags(AppContext &ctx)
{
    ctx.MultiDB = Edition::Off;
    ctx.DBType = Edition::Off;
    IniFile ini(ctx.settingsPath());
    if (!ini.load() || !ini.hasSection(QStringLiteral("SysSet")))
        return;
    ctx.MultiDB = ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("MultiDB"), Edition::Off);
    ctx.DBType = ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), Edition::Off);
}

bool needsChooser(const AppContext &ctx)
{
    return ctx.MultiDB == Edition::On || ctx.DBType == Edition::On;
}

}

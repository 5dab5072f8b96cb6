#include "startup.h"

#include "inifile.h"

#include <QLocale>

namespace Startup {

void applyProcessFormats()
{
    // QLocale's default drives every date shown without an explicit format; the
    // C locale with ISO dates gives yyyy-mm-dd and hh:mm:ss. Amounts are never
    // formatted through the locale (see NumberFormat).
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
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

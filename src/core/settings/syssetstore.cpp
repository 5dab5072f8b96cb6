/*
 * Reads and writes the SysSet and FloatSet sections of the settings file for the settings dialog,
 * and keeps the running AppContext copies in step. Each save first normalises its input, then
 * opens the file through openForUpdate, writes its keys and flushes through write. Only after that
 * does it copy the values into the context, so a throw at either file step leaves the context
 * untouched. Loads read the file themselves and supply defaults for missing keys.
 */
#include "syssetstore.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/inifile.h"

#include <algorithm>

namespace SysSetStore {

namespace {

const QString kSysSet = QStringLiteral("SysSet");
const QString kFloatSet = QStringLiteral("FloatSet");
const QString kDefaultPattern = QStringLiteral("0.00");

IniFile openForUpdate(const AppContext &ctx)
{
    IniFile ini(ctx.settingsPath());
    // Saving over a file we could not read would drop every key we do not own.
    if (!ini.load())
        throw SalesError(ini.errorString());
    // The loaded copy goes back to the caller, which edits it and hands it to write.
    return ini;
}

void write(IniFile &ini)
{
    if (!ini.save())
        throw SalesError(ini.errorString());
}

}

NumberPatterns loadPatterns(const AppContext &ctx)
{
    IniFile ini(ctx.settingsPath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    // The same defaults as the start-up, so the page shows what the windows use.
    return {ini.readString(kFloatSet, QStringLiteral("PriceSet"), kDefaultPattern).trimmed(),
            ini.readString(kFloatSet, QStringLiteral("CountSet"), kDefaultPattern).trimmed(),
            ini.readString(kFloatSet, QStringLiteral("MoneySet"), kDefaultPattern).trimmed()};
}

void savePatterns(AppContext &ctx, const NumberPatterns &patterns)
{
    // The patterns are trimmed before anything is written, so the file and the context receive the
    // same text. An all-blank pattern is stored as empty; it is not replaced by "0.00".
    const NumberPatterns p{patterns.PriceSet.trimmed(), patterns.CountSet.trimmed(), patterns.MoneySet.trimmed()};
    IniFile ini = openForUpdate(ctx);
    ini.writeString(kFloatSet, QStringLiteral("PriceSet"), p.PriceSet);
    ini.writeString(kFloatSet, QStringLiteral("CountSet"), p.CountSet);
    ini.writeString(kFloatSet, QStringLiteral("MoneySet"), p.MoneySet);
    write(ini);

    ctx.PriceSet = p.PriceSet;
    ctx.CountSet = p.CountSet;
    ctx.MoneySet = p.MoneySet;
}

SystemOptions loadOptions(const AppContext &ctx)
{
    IniFile ini(ctx.settingsPath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    SystemOptions o;
    // Integers are read exactly as stored: unlike saveOptions, loading neither clamps FontSize nor
    // reduces the flags to 0 or 1.
    o.OutIfTip = ini.readInteger(kSysSet, QStringLiteral("OutIfTip"), 0);
    o.IfLogin = ini.readInteger(kSysSet, QStringLiteral("IfLogin"), 0);
    o.AutoBackup = ini.readInteger(kSysSet, QStringLiteral("AutoBackup"), 0);
    o.FontSize = ini.readInteger(kSysSet, QStringLiteral("FontSize"), 8);
    o.IME = ini.readString(kSysSet, QStringLiteral("IME")).trimmed();
    return o;
}

void saveOptions(AppContext &ctx, const SystemOptions &options)
{
    SystemOptions o = options;
    // Any nonzero flag is stored as 1 (OutIfTip 5 becomes 1), so these three keys only ever
    // receive 0 or 1 from here.
    o.OutIfTip = o.OutIfTip ? 1 : 0;
    o.IfLogin = o.IfLogin ? 1 : 0;
    o.AutoBackup = o.AutoBackup ? 1 : 0;
    // An out-of-range size is pulled to the nearest bound: 30 becomes 22 and 4 becomes 8.
    o.FontSize = std::clamp(o.FontSize, MinFontSize, MaxFontSize);
    o.IME = o.IME.trimmed();

    IniFile ini = openForUpdate(ctx);
    ini.writeInteger(kSysSet, QStringLiteral("OutIfTip"), o.OutIfTip);
    ini.writeInteger(kSysSet, QStringLiteral("IfLogin"), o.IfLogin);
    ini.writeInteger(kSysSet, QStringLiteral("AutoBackup"), o.AutoBackup);
    ini.writeInteger(kSysSet, QStringLiteral("FontSize"), o.FontSize);
    ini.writeString(kSysSet, QStringLiteral("IME"), o.IME);
    write(ini);

    ctx.OutIfTip = o.OutIfTip;
    ctx.IfLogin = o.IfLogin;
    ctx.AutoBackup = o.AutoBackup;
    ctx.FontSize = o.FontSize;
    ctx.ImeName = o.IME;
}

void saveDefaultEmp(AppContext &ctx, const QString &name)
{
    const QString n = name.trimmed();
    // The name is checked before the file is opened, so a blank name touches neither the file nor
    // the context.
    if (n.isEmpty())
        throw SalesError(QStringLiteral("默认经手人不能为空。"));
    IniFile ini = openForUpdate(ctx);
    ini.writeString(kSysSet, QStringLiteral("DefaultEmp"), n);
    write(ini);
    ctx.DefaultEmp = n;
}

int fontSizeFromText(const QString &text)
{
    bool ok = false;
    // The text is trimmed and parsed in base 10. For example, " 12 " gives 12, "12.5" or "" fails
    // and gives MinFontSize, and "99" is clamped to 22.
    const int size = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return MinFontSize;
    return std::clamp(size, MinFontSize, MaxFontSize);
}

}

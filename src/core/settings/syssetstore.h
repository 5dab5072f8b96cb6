#pragma once

#include <QString>

struct AppContext;

/** The number display patterns of section `FloatSet`. */
struct NumberPatterns
{
    QString PriceSet;
    QString CountSet;
    QString MoneySet;
};

/** The program options the settings dialog edits in section `SysSet`. */
struct SystemOptions
{
    int OutIfTip = 0;
    int IfLogin = 0;
    int AutoBackup = 0;
    int FontSize = 8;
    QString IME;
};

/**
 * The settings dialog's side of `SysSet.ini`. Loads throw SalesError when the
 * file exists but cannot be read. Saves read the file first (so the other keys
 * survive), refuse a file they could not read, and update the running copies
 * in the application context only once the file is written: a failed save
 * throws SalesError with the reason and changes nothing in memory.
 */
namespace SysSetStore {

constexpr int MinFontSize = 8;
constexpr int MaxFontSize = 22;

/** Missing keys read as the patterns in effect at start-up ("0.00"). */
NumberPatterns loadPatterns(const AppContext &ctx);
void savePatterns(AppContext &ctx, const NumberPatterns &patterns);

SystemOptions loadOptions(const AppContext &ctx);
/** The font size is kept within MinFontSize..MaxFontSize; the input method is trimmed. */
void saveOptions(AppContext &ctx, const SystemOptions &options);

/** A typed font size: text that is not a whole number gives 8; numbers are kept within 8..22. */
int fontSizeFromText(const QString &text);

/**
 * Makes `name` (trimmed) the default handler: `DefaultEmp` of section
 * `SysSet`, then the running copy in the context. A blank name is refused
 * with SalesError: the default is only ever replaced by another employee.
 */
void saveDefaultEmp(AppContext &ctx, const QString &name);

}

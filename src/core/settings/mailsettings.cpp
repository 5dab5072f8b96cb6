/*
 * Turns the [Mail] section of the settings file into a MailSettings value and back. load and save
 * each read the whole file through IniFile first. save then rewrites only the mail keys and writes
 * the file back, so every other section survives. The security mode travels as text through
 * securityName and securityFromName. The password passes through HomeSecret, keyed by the program
 * home path, in both directions. A failure to read or write the file surfaces as SalesError
 * carrying the IniFile's own error text.
 */
#include "mailsettings.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/homesecret.h"
#include "app/inifile.h"

namespace {

const QString kMail = QStringLiteral("Mail");

}

bool MailSettings::isConfigured() const
{
    // The port must lie within 1..65535. For example, port 0 from a cleared field, or 70000, makes
    // the settings unconfigured even when server, sender and recipient are set. User and password
    // are not checked, so a server without login still counts as configured.
    return !server.trimmed().isEmpty() && port > 0 && port < 65536 && !from.trimmed().isEmpty()
           && !to.trimmed().isEmpty();
}

QString MailSettings::url() const
{
    return QStringLiteral("%1://%2:%3")
        .arg(security == Security::Ssl ? QStringLiteral("smtps") : QStringLiteral("smtp"), server.trimmed())
        .arg(port);
}

QString MailSettings::securityName(Security security)
{
    switch (security) {
    case Security::None:
        return QStringLiteral("none");
    case Security::StartTls:
        return QStringLiteral("starttls");
    case Security::Ssl:
        return QStringLiteral("ssl");
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return QStringLiteral("none");
}

MailSettings::Security MailSettings::securityFromName(const QString &name)
{
    // Case and surrounding blanks are ignored, so " SSL " reads as Ssl. Unknown or empty text
    // falls back to None instead of failing.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("starttls"))
        return Security::StartTls;
    if (n == QLatin1String("ssl"))
        return Security::Ssl;
    return Security::None;
}

namespace MailSettingsStore {

MailSettings load(const AppContext &ctx)
{
    IniFile ini(ctx.settingsPath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    MailSettings s;
    s.server = ini.readString(kMail, QStringLiteral("Server")).trimmed();
    // A missing Port key gives 25, the same as the member's default.
    s.port = ini.readInteger(kMail, QStringLiteral("Port"), 25);
    s.security = MailSettings::securityFromName(ini.readString(kMail, QStringLiteral("Security")));
    s.user = ini.readString(kMail, QStringLiteral("User")).trimmed();
    s.password = HomeSecret::unscramble(ctx.AppPath, ini.readString(kMail, QStringLiteral("Password")).trimmed());
    s.from = ini.readString(kMail, QStringLiteral("From")).trimmed();
    s.to = ini.readString(kMail, QStringLiteral("To")).trimmed();
    return s;
}

void save(const AppContext &ctx, const MailSettings &settings, bool keepPassword)
{
    IniFile ini(ctx.settingsPath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    ini.writeString(kMail, QStringLiteral("Server"), settings.server.trimmed());
    ini.writeInteger(kMail, QStringLiteral("Port"), settings.port);
    ini.writeString(kMail, QStringLiteral("Security"), MailSettings::securityName(settings.security));
    ini.writeString(kMail, QStringLiteral("User"), settings.user.trimmed());
    // With keepPassword set, the Password key is not touched at all, so whatever the file already
    // holds survives and settings.password is ignored.
    if (!keepPassword)
        ini.writeString(kMail, QStringLiteral("Password"), HomeSecret::scramble(ctx.AppPath, settings.password));
    ini.writeString(kMail, QStringLiteral("From"), settings.from.trimmed());
    ini.writeString(kMail, QStringLiteral("To"), settings.to.trimmed());
    if (!ini.save())
        throw SalesError(ini.errorString());
}

}

#pragma once

#include <QString>

struct AppContext;

/**
 * Where the feedback mail goes: section [Mail] of SysSet.ini, edited on the
 * mail page of the settings dialog. Nothing of it is compiled in; until the
 * server, the sender and the recipient are set the program sends no mail.
 *
 * Keys: Server, Port, Security ("none", "starttls" or "ssl"), User, Password,
 * From, To. The password is never written as typed: the file holds it
 * scrambled with the home's key (HomeSecret).
 */
struct MailSettings
{
    enum class Security { None, StartTls, Ssl };

    QString server;
    int port = 25;
    Security security = Security::None;
    QString user;
    QString password;
    QString from;
    QString to;

    /** Server, sender and recipient are set. */
    bool isConfigured() const;
    /** "smtp://server:port" or "smtps://..." for Ssl. */
    QString url() const;

    static QString securityName(Security security);
    static Security securityFromName(const QString &name);
};

namespace MailSettingsStore {

/** Reads [Mail]; a missing section gives an unconfigured MailSettings. Throws SalesError when the file cannot be read. */
MailSettings load(const AppContext &ctx);
/**
 * Writes [Mail], keeping every other key of the file. `keepPassword`: the
 * stored password stays as it is (the page's password box was left blank).
 * Throws SalesError with the reason when the file or the key cannot be written.
 */
void save(const AppContext &ctx, const MailSettings &settings, bool keepPassword);

}

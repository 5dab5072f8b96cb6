#include "mailsettings.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "app/inifile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

const QString kMail = QStringLiteral("Mail");
const QString kTag = QStringLiteral("enc1:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 16;

QString keyPath(const QString &appPath)
{
    return appPath + QStringLiteral("Security/mail.key");
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

/** The home's key; made (owner-only) the first time a password is stored. */
QByteArray homeKey(const QString &appPath, bool create)
{
    QFile f(keyPath(appPath));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.readAll();
        if (key.size() == kKeySize)
            return key;
    }
    if (!create)
        return {};
    QDir().mkpath(QFileInfo(f.fileName()).absolutePath());
    const QByteArray key = randomBytes(kKeySize);
    // Made owner-only from the first byte; a key file that is there but unreadable is not replaced.
    QFile out(f.fileName());
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(key) != key.size() || !out.flush())
        throw SalesError(QStringLiteral("不能写入邮件密钥文件：") + f.fileName());
    return key;
}

/** SHA-256 in counter mode: the same call scrambles and unscrambles. */
QByteArray xorStream(const QByteArray &key, const QByteArray &nonce, const QByteArray &data)
{
    QByteArray out = data;
    for (int block = 0; block * 32 < data.size(); ++block) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(key);
        h.addData(nonce);
        h.addData(QByteArray::number(block));
        const QByteArray stream = h.result();
        for (int i = 0; i < 32 && block * 32 + i < data.size(); ++i)
            out[block * 32 + i] = char(out[block * 32 + i] ^ stream[i]);
    }
    return out;
}

}

bool MailSettings::isConfigured() const
{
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
    return QStringLiteral("none");
}

MailSettings::Security MailSettings::securityFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("starttls"))
        return Security::StartTls;
    if (n == QLatin1String("ssl"))
        return Security::Ssl;
    return Security::None;
}

namespace MailSettingsStore {

QString scramble(const QString &appPath, const QString &plain)
{
    if (plain.isEmpty())
        return {};
    const QByteArray key = homeKey(appPath, true);
    const QByteArray nonce = randomBytes(kNonceSize);
    return kTag + QString::fromLatin1((nonce + xorStream(key, nonce, plain.toUtf8())).toBase64());
}

QString unscramble(const QString &appPath, const QString &stored)
{
    if (!stored.startsWith(kTag))
        return {};
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kTag.size()).toLatin1());
    const QByteArray key = homeKey(appPath, false);
    if (raw.size() < kNonceSize || key.isEmpty())
        return {};
    return QString::fromUtf8(xorStream(key, raw.left(kNonceSize), raw.mid(kNonceSize)));
}

MailSettings load(const AppContext &ctx)
{
    IniFile ini(ctx.settingsPath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    MailSettings s;
    s.server = ini.readString(kMail, QStringLiteral("Server")).trimmed();
    s.port = ini.readInteger(kMail, QStringLiteral("Port"), 25);
    s.security = MailSettings::securityFromName(ini.readString(kMail, QStringLiteral("Security")));
    s.user = ini.readString(kMail, QStringLiteral("User")).trimmed();
    s.password = unscramble(ctx.AppPath, ini.readString(kMail, QStringLiteral("Password")).trimmed());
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
    if (!keepPassword)
        ini.writeString(kMail, QStringLiteral("Password"), scramble(ctx.AppPath, settings.password));
    ini.writeString(kMail, QStringLiteral("From"), settings.from.trimmed());
    ini.writeString(kMail, QStringLiteral("To"), settings.to.trimmed());
    if (!ini.save())
        throw SalesError(ini.errorString());
}

}

// no-plaintext: operators' passwords, reminder answers, the administrator's
// new password, account-set passwords, the mail account's and the database
// server's passwords are typed in through the program's own paths; afterwards
// none of them may stand, in any of the encodings the program could have
// written, in any file of the home, in a backup of the account set or in a
// dump of the server database.

#include "reliability.h"

#include "app/appcontext.h"
#include "settings/mailsettings.h"
#include "app/error.h"
#include "data/accountsets.h"
#include "data/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

namespace NoPlaintext {

namespace {

QList<QByteArray> encodings(const QString &secret)
{
    QList<QByteArray> out{secret.toUtf8(),
                          QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)};
    QStringEncoder gb18030("GB18030");
    if (gb18030.isValid())
        out << QByteArray(gb18030.encode(secret));
    return out;
}

/** What one home went through: the secrets typed into it and the steps that were refused. */
struct Typed
{
    QStringList secrets;
    qint64 refused = 0;

    void step(int code, const QString &what, const QString &out)
    {
        if (code != 0) {
            ++refused;
            std::fprintf(stderr, "no-plaintext: %s: %s\n", qPrintable(what), qPrintable(out));
        }
    }
};

/**
 * Two operators with reminder answers and the administrator's new password,
 * through `salesledger-cli user` (secrets on standard input); then a backup
 * (a file copy, or a server dump) to `backup`. `extra` selects the account set.
 */
void typeOperatorSecrets(const ReliabilityEnv &env, const QString &home, const QStringList &extra, const QString &tag,
                         const QString &backup, Typed &typed)
{
    struct Operator {
        QString code, password, answer;
    };
    // Secrets long and odd enough never to turn up by chance (passwords take letters and digits only).
    const QList<Operator> operators{{QStringLiteral("clerk1"), QStringLiteral("Kq7x93LwZowl") + tag, QStringLiteral("外婆家门口的梧桐树Q8") + tag},
                                    {QStringLiteral("clerk2"), QStringLiteral("pR4zebraMm21") + tag, QStringLiteral("blue-whale-in-1987") + tag}};
    const QStringList base{QStringLiteral("--home"), home};
    QString out;
    for (const Operator &o : operators) {
        typed.secrets << o.password << o.answer;
        typed.step(runCli(env,
                              base
                                  + QStringList{QStringLiteral("user"), QStringLiteral("add"), o.code, QStringLiteral("店员") + o.code,
                                                QStringLiteral("--question"), QStringLiteral("您最喜欢的地方？")}
                                  + extra,
                              &out, (o.password + u'\n' + o.answer + u'\n').toUtf8()),
                   QStringLiteral("user add ") + o.code, out);
    }
    const QString adminPassword = QStringLiteral("Adm1nNewVv55") + tag;
    typed.secrets << adminPassword;
    typed.step(runCli(env, base + QStringList{QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("admin")} + extra,
                          &out, (adminPassword + u'\n').toUtf8()),
               QStringLiteral("user passwd admin"), out);
    typed.step(runCli(env, base + QStringList{QStringLiteral("backup"), QStringLiteral("--to"), backup} + extra, &out),
               QStringLiteral("backup"), out);
}

}

int run(const ReliabilityEnv &env)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("shop"));
    if (!initHome(env, home, "no-plaintext"))
        return 1;
    QString out;
    Typed typed;
    // A backup of the account set counts as a file the shop keeps.
    typeOperatorSecrets(env, home, {}, QString(), dir.filePath(QStringLiteral("copy.db")), typed);

    AppContext ctx;
    ctx.AppPath = QDir(home).absolutePath() + u'/';
    // The mail account's password, as the settings page saves it.
    MailSettings mail;
    mail.server = QStringLiteral("smtp.example.com");
    mail.port = 465;
    mail.security = MailSettings::Security::Ssl;
    mail.user = QStringLiteral("shop@example.com");
    mail.password = QStringLiteral("MailPw-邮箱-77aZ");
    mail.from = mail.user;
    mail.to = QStringLiteral("support@example.com");
    typed.secrets << mail.password;
    MailSettingsStore::save(ctx, mail, false);

    // An account set made with a password, and its password changed, as the chooser does.
    const QString setPassword = QStringLiteral("ZhangTao-账套-41x");
    const QString setPassword2 = QStringLiteral("Yq2-新账套密码-88");
    typed.secrets << setPassword << setPassword2;
    try {
        auto sets = AccountSetStore::openLocal(ctx.AppPath);
        sets->create(QStringLiteral("分店"), setPassword, QStringLiteral("第二个店"));
        if (!sets->changePassword(QStringLiteral("分店"), setPassword, setPassword2))
            typed.step(1, QStringLiteral("account-set password change"), QStringLiteral("old password refused"));
    } catch (const SalesError &e) {
        typed.step(1, QStringLiteral("account set"), e.message());
    }

    // The network edition: the server login's password kept in the settings, an account set made on
    // the server with its password, operators there, and a dump of that database.
    QString serverDb;
    ServerParams server;
    qint64 dumps = 0;
    if (!env.pgConnInfo.isEmpty()) {
        server = ServerParams::fromConnInfo(env.pgConnInfo);
        serverDb = QStringLiteral("slnp_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString serverPassword = QStringLiteral("SrvLogin-服务器-5150");
        const QString serverSetPassword = QStringLiteral("NetSet-网络账套-9q9");
        typed.secrets << serverPassword << serverSetPassword;
        const QString netHome = dir.filePath(QStringLiteral("network"));
        // The test server trusts local connections, so the password is kept but never asked for.
        typed.step(runCli(env,
                          {QStringLiteral("--home"), netHome, QStringLiteral("server-init"), QStringLiteral("--pg"),
                           env.pgConnInfo + QStringLiteral(" password=") + serverPassword, QStringLiteral("--account"), serverDb,
                           QStringLiteral("--password"), serverSetPassword, QStringLiteral("--write-settings")},
                          &out),
                   QStringLiteral("server-init"), out);
        const QString dump = dir.filePath(QStringLiteral("server.dump"));
        typeOperatorSecrets(env, netHome, {QStringLiteral("--account"), serverDb}, QStringLiteral("N"), dump, typed);
        // The dump is compressed: searched as the SQL text it restores to, where a secret would stand as typed.
        if (QFileInfo::exists(dump)) {
            QProcess restore;
            restore.start(QStringLiteral("/usr/lib/postgresql/15/bin/pg_restore"),
                          {QStringLiteral("--file"), dump + QStringLiteral(".sql"), dump});
            restore.waitForFinished(120000);
            if (restore.exitStatus() == QProcess::NormalExit && restore.exitCode() == 0
                && QFileInfo(dump + QStringLiteral(".sql")).size() > 0)
                dumps = 1;
            else
                typed.step(1, QStringLiteral("pg_restore of the dump"), QString::fromLocal8Bit(restore.readAllStandardError()));
        }
    }

    qint64 files = 0, found = 0;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        ++files;
        for (const QString &secret : std::as_const(typed.secrets)) {
            for (const QByteArray &form : encodings(secret)) {
                if (bytes.contains(form)) {
                    ++found;
                    std::fprintf(stderr, "no-plaintext: a secret stands in %s\n", qPrintable(path));
                }
            }
        }
    }

    if (!serverDb.isEmpty()) {
        try {
            AccountSetStore::openServer(server)->db().run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName=:n"),
                                                          {{QStringLiteral("n"), serverDb}});
            AccountSetStore::dropServerDatabase(*Database::openPostgres(server, QStringLiteral("postgres")), serverDb);
        } catch (const SalesError &e) {
            std::fprintf(stderr, "no-plaintext: could not remove %s: %s\n", qPrintable(serverDb), qPrintable(e.message()));
        }
    }
    return reportResult(QStringLiteral("no-plaintext"),
                        {{QStringLiteral("secrets"), qint64(typed.secrets.size())},
                         {QStringLiteral("files"), files},
                         {QStringLiteral("dumps"), dumps},
                         {QStringLiteral("found"), found},
                         {QStringLiteral("refused"), typed.refused}},
                        {QStringLiteral("found"), QStringLiteral("refused")})
        ? 0
        : 1;
}

}

// no-plaintext: operators' passwords, reminder answers, the administrator's
// new password and the mail account's password are typed in through the
// program's own paths; afterwards none of them may stand, in any of the
// encodings the program could have written, in any file of the home or in a
// backup of the account set.

#include "reliability.h"

#include "app/appcontext.h"
#include "settings/mailsettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

namespace NoPlaintext {

namespace {

/** salesledger-cli with `input` on its standard input. */
int runCliWith(const ReliabilityEnv &env, const QStringList &args, const QByteArray &input, QString *out)
{
    QProcess p;
    p.start(QDir(env.binDir).filePath(QStringLiteral("salesledger-cli")), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    *out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QList<QByteArray> encodings(const QString &secret)
{
    QList<QByteArray> out{secret.toUtf8(),
                          QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)};
    QStringEncoder gb18030("GB18030");
    if (gb18030.isValid())
        out << QByteArray(gb18030.encode(secret));
    return out;
}

}

int run(const ReliabilityEnv &env)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("shop"));
    QString out;
    if (runCli(env, {QStringLiteral("--home"), home, QStringLiteral("init")}, &out) != 0) {
        std::fprintf(stderr, "no-plaintext: init failed: %s\n", qPrintable(out));
        return 1;
    }
    // Secrets long and odd enough never to turn up by chance (passwords take letters and digits only).
    struct Operator {
        QString code, password, answer;
    };
    const QList<Operator> operators{{QStringLiteral("clerk1"), QStringLiteral("Kq7x93LwZowl"), QStringLiteral("外婆家门口的梧桐树Q8")},
                                    {QStringLiteral("clerk2"), QStringLiteral("pR4zebraMm21"), QStringLiteral("blue-whale-in-1987")}};
    QStringList secrets;
    qint64 refused = 0;
    for (const Operator &o : operators) {
        secrets << o.password << o.answer;
        if (runCliWith(env,
                       {QStringLiteral("--home"), home, QStringLiteral("user"), QStringLiteral("add"), o.code,
                        QStringLiteral("店员") + o.code, QStringLiteral("--question"), QStringLiteral("您最喜欢的地方？")},
                       (o.password + u'\n' + o.answer + u'\n').toUtf8(), &out)
            != 0) {
            ++refused;
            std::fprintf(stderr, "no-plaintext: user add %s: %s\n", qPrintable(o.code), qPrintable(out));
        }
    }
    const QString adminPassword = QStringLiteral("Adm1nNewVv55");
    secrets << adminPassword;
    if (runCliWith(env, {QStringLiteral("--home"), home, QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("admin")},
                   (adminPassword + u'\n').toUtf8(), &out)
        != 0) {
        ++refused;
        std::fprintf(stderr, "no-plaintext: user passwd admin: %s\n", qPrintable(out));
    }
    // The mail account's password, as the settings page saves it.
    AppContext ctx;
    ctx.AppPath = QDir(home).absolutePath() + u'/';
    MailSettings mail;
    mail.server = QStringLiteral("smtp.example.com");
    mail.port = 465;
    mail.security = MailSettings::Security::Ssl;
    mail.user = QStringLiteral("shop@example.com");
    mail.password = QStringLiteral("MailPw-邮箱-77aZ");
    mail.from = mail.user;
    mail.to = QStringLiteral("support@example.com");
    secrets << mail.password;
    MailSettingsStore::save(ctx, mail, false);
    // A backup of the account set counts as a file the shop keeps.
    const QString backup = dir.filePath(QStringLiteral("copy.db"));
    if (runCli(env, {QStringLiteral("--home"), home, QStringLiteral("backup"), QStringLiteral("--to"), backup}, &out) != 0) {
        ++refused;
        std::fprintf(stderr, "no-plaintext: backup: %s\n", qPrintable(out));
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
        for (const QString &secret : std::as_const(secrets)) {
            for (const QByteArray &form : encodings(secret)) {
                if (bytes.contains(form)) {
                    ++found;
                    std::fprintf(stderr, "no-plaintext: a secret stands in %s\n", qPrintable(path));
                }
            }
        }
    }
    return reportResult(QStringLiteral("no-plaintext"),
                        {{QStringLiteral("secrets"), qint64(secrets.size())},
                         {QStringLiteral("files"), files},
                         {QStringLiteral("found"), found},
                         {QStringLiteral("refused"), refused}},
                        {QStringLiteral("found"), QStringLiteral("refused")})
        ? 0
        : 1;
}

}

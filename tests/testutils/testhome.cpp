/*
 * Gives each test a fresh temporary program home, with helpers to write and read files under it.
 * Runs the built command-line program against that home, finding it through SALESLEDGER_BIN_DIR or
 * in ../bin next to the test binary.
 */
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

TestHome::TestHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/salesledger-test-XXXXXX"))
{
    // The trailing slash lets file() append a relative path directly.
    m_path = m_dir.path() + u'/';
}

void TestHome::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // qFatal aborts the whole test program, not only the current case.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(p));
    f.write(content);
}

QByteArray TestHome::readFile(const QString &relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString builtProgram(const QString &name)
{
    const QString dir = qEnvironmentVariable("SALESLEDGER_BIN_DIR");
    return (dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin") : dir) + u'/' + name;
}

CliResult runCli(const TestHome &home, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(builtProgram(QStringLiteral("salesledger-cli")), QStringList{QStringLiteral("--home"), home.path()} + args);
    if (!p.waitForFinished(timeoutMs))
        return {-1, {}, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

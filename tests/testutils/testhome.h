#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/** A fresh, empty program home for one test; removed afterwards. */
class TestHome
{
public:
    TestHome();
    /** Ends in "/". */
    QString path() const { return m_path; }
    QString file(const QString &relative) const { return m_path + relative; }
    void writeFile(const QString &relative, const QByteArray &content) const;
    QByteArray readFile(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

/** Path of a built program (salesledger-cli, ...). */
QString builtProgram(const QString &name);

/** What a run of salesledger-cli printed and returned. */
struct CliResult
{
    int code;
    QString out;
    QString err;
};

/** Runs `salesledger-cli --home HOME ARGS` and waits for it; code -1 when it did not end in time. */
CliResult runCli(const TestHome &home, const QStringList &args, int timeoutMs = 300000);

/*
 * Runs a throw-away PostgreSQL cluster in a temporary folder. start() checks for the server
 * programs, creates the cluster with trust authentication and starts it on the first port that
 * works. stop, startAgain and restart let a test take the server away under open connections, and
 * params() gives the address to connect to. Every server command goes through pgctl() and run(),
 * which pass the data folder, port and socket folder each time, so a restart keeps the same port.
 * why() holds the reason of the last failed start.
 */
#pragma once

// A PostgreSQL server of one test alone, stopped and started under open connections.

#include "data/database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

namespace PrivatePg {
inline const QString PgBin = QStringLiteral("/usr/lib/postgresql/15/bin");
}

/**
 * A PostgreSQL server of this test alone, so stopping and restarting it
 * disturbs no other test. Runs as the postgres user when the test runs as root.
 */
class PrivateServer
{
public:
    bool start()
    {
        if (!QFileInfo(PrivatePg::PgBin + QStringLiteral("/initdb")).isExecutable())
            return fail(QStringLiteral("no PostgreSQL 15 server programs"));
        m_data = m_dir.filePath(QStringLiteral("data"));
        // As root, the server programs run through runuser as postgres, and that user must also
        // own the temporary folder.
        if (::getuid() == 0) {
            if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
                return fail(QStringLiteral("no runuser"));
            m_asUser = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
            if (QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dir.path()}) != 0)
                return fail(QStringLiteral("chown"));
        }
        if (!run(PrivatePg::PgBin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C.UTF-8")}))
            return fail(QStringLiteral("initdb: ") + m_output);
        // Ports are tried upward from a start spread by process id: pid 12345 begins at 56145. A
        // failed start, for instance on a port in use, moves on to the next port, up to 56300.
        for (int port = 56100 + int(QCoreApplication::applicationPid() % 50); port < 56300; ++port) {
            m_port = port;
            if (pgctl({QStringLiteral("start")}))
                return true;
        }
        return fail(QStringLiteral("pg_ctl start: ") + m_output);
    }
    // Stops in immediate mode, which does not wait for open connections. m_port is nonzero only
    // once start() reached the port search.
    ~PrivateServer()
    {
        if (m_port)
            pgctl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")});
    }
    bool stop() { return pgctl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")}); }
    bool startAgain() { return pgctl({QStringLiteral("start")}); }
    bool restart() { return pgctl({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast")}); }

    ServerParams params() const
    {
        ServerParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_port;
        p.user = QStringLiteral("postgres");
        return p;
    }
    const QString &why() const { return m_why; }

private:
    bool pgctl(QStringList args)
    {
        // Every call repeats the data folder, a 30-second wait for completion, the log file and
        // the server options, so restart and startAgain come back on the same port and socket
        // folder.
        args << QStringLiteral("-D") << m_data << QStringLiteral("-w") << QStringLiteral("-t") << QStringLiteral("30")
             << QStringLiteral("-l") << m_dir.filePath(QStringLiteral("log"))
             << QStringLiteral("-o")
             << QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path());
        return run(PrivatePg::PgBin + QStringLiteral("/pg_ctl"), args);
    }
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (m_asUser.isEmpty())
            p.start(program, args);
        else
            p.start(m_asUser.first(), m_asUser.mid(1) + QStringList{program} + args);
        // Waits up to two minutes. The merged output of both channels is kept in m_output for use
        // as a failure reason.
        p.waitForFinished(120000);
        m_output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool fail(const QString &why)
    {
        m_why = why;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QStringList m_asUser;
    QString m_output;
    QString m_why;
    int m_port = 0;
};


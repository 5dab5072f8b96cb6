// salesledger-cli backup, restore and compact on the engine under test.
#include "tst_maintenance_common.h"

#include "bills/accountcheck.h"

#include <QRegularExpression>
#include <QUuid>

namespace {

// Returns the rest of the first output line of the form "key: value", trimmed, or an empty string
// if there is none. For example, key "backup" on the line "backup: /home/周五.db" gives
// "/home/周五.db". The multiline option lets ^ and $ match at each line.
QString printedValue(const QString &out, const QString &key)
{
    const auto m = QRegularExpression(QStringLiteral("^%1: (.*)$").arg(QRegularExpression::escape(key)),
                                      QRegularExpression::MultilineOption)
                       .match(out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

}

// Each test runs the salesledger-cli against a fresh TestHome that init fills with demo data;
// cleanup removes every database made along the way.
class TstMaintenanceCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backupAndRestoreRoundTrip();
    void restoreRefusesAFileThatIsNoBackup();
    void compactKeepsTheRows();

private:
    std::unique_ptr<Database> open();
    // On SQLite no account is passed, so commands use the home's default account set. On
    // PostgreSQL every command names the test's own database.
    QStringList account() const
    {
        return m_server.isEmpty() ? QStringList() : QStringList{QStringLiteral("--account"), m_server};
    }

    std::unique_ptr<TestHome> m_home;
    QString m_server;
    // Databases that cleanup drops: the test's own database, plus any database a restore kept
    // beside it.
    QStringList m_drop;
};

void TstMaintenanceCli::init()
{
    SL_REQUIRE_ENGINE();
    m_home = std::make_unique<TestHome>();
    if (engineUnderTest() == Engine::PostgreSQL) {
        // The name is "slcli_" followed by ten characters of a fresh UUID, so runs do not share a
        // database. It goes into m_drop before server-init, so cleanup drops it even if init
        // fails.
        m_server = QStringLiteral("slcli_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_drop << m_server;
        const CliResult r = runCli(*m_home, {QStringLiteral("server-init"), QStringLiteral("--pg"), testServerConnInfo(),
                                             QStringLiteral("--account"), m_server, QStringLiteral("--write-settings")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }
    // 40 products, 8 customers and 60 bills give the digests real rows to compare.
    const CliResult demo = runCli(*m_home, QStringList{QStringLiteral("demo"), QStringLiteral("--products"), QStringLiteral("40"),
                                                       QStringLiteral("--customers"), QStringLiteral("8"),
                                                       QStringLiteral("--bills"), QStringLiteral("60")} + account());
    QVERIFY2(demo.code == 0, qPrintable(demo.out + demo.err));
}

void TstMaintenanceCli::cleanup()
{
    if (!m_server.isEmpty()) {
        // The registration row is removed first. Any SalesError is ignored, so the databases are
        // still dropped.
        try {
            auto reg = Database::openPostgres(testServer(), AccountSetFactory::ServerRegisterName);
            reg->run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName = :n"), {{QStringLiteral("n"), m_server}});
        } catch (const SalesError &) {
        }
    }
    for (const QString &d : m_drop)
        dropPgDatabase(d);
    m_drop.clear();
    m_server.clear();
    m_home.reset();
}

// Opens a new connection on each call, so every check reads what the CLI left on disk.
std::unique_ptr<Database> TstMaintenanceCli::open()
{
    if (!m_server.isEmpty())
        return Database::openPostgres(testServer(), m_server);
    return Database::openSqlite(m_home->file(QStringLiteral("data/默认账套.db")));
}

void TstMaintenanceCli::backupAndRestoreRoundTrip()
{
    const QByteArray original = bookDigest(*open());
    const QString target = m_home->file(m_server.isEmpty() ? QStringLiteral("周五") : QStringLiteral("周五.Bak"));
    const CliResult b = runCli(*m_home, QStringList{QStringLiteral("backup"), QStringLiteral("--to"), target} + account());
    QVERIFY2(b.code == 0, qPrintable(b.out + b.err));
    const QString file = printedValue(b.out, QStringLiteral("backup"));
    QCOMPARE(file, m_server.isEmpty() ? target + QStringLiteral(".db") : target);
    QVERIFY(QFileInfo(file).size() > 0);

    // A second backup to the same name is refused and leaves the first as it was.
    const QByteArray bytes = fileBytes(file);
    // A backup to an existing file exits with code 1, reports 已存在 and leaves the first file's
    // bytes unchanged.
    const CliResult again = runCli(*m_home, QStringList{QStringLiteral("backup"), QStringLiteral("--to"), file} + account());
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(QStringLiteral("已存在")), qPrintable(again.err));
    QCOMPARE(fileBytes(file), bytes);

    // Work after the backup.
    open()->write(QStringLiteral("DELETE FROM SXSK"));
    const QByteArray changed = bookDigest(*open());
    QVERIFY(changed != original);

    if (!m_server.isEmpty()) {
        // On PostgreSQL a restore without --force exits 1, mentions --force and changes nothing.
        // On SQLite the restore runs without it.
        const CliResult unforced = runCli(*m_home, QStringList{QStringLiteral("restore"), file} + account());
        QCOMPARE(unforced.code, 1);
        QVERIFY2(unforced.err.contains(QStringLiteral("--force")), qPrintable(unforced.err));
        QCOMPARE(bookDigest(*open()), changed);
    }
    QStringList restoreArgs{QStringLiteral("restore"), file};
    if (!m_server.isEmpty())
        restoreArgs << QStringLiteral("--force");
    const CliResult r = runCli(*m_home, restoreArgs + account());
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(bookDigest(*open()), original);
    // An empty list from checkAccountSet means the restored book passes its consistency check.
    QCOMPARE(checkAccountSet(*open()), QStringList());

    // What was replaced is kept and named.
    const QString kept = printedValue(r.out, m_server.isEmpty() ? QStringLiteral("previous account set kept as")
                                                                : QStringLiteral("previous database kept as"));
    QVERIFY2(!kept.isEmpty(), qPrintable(r.out));
    if (m_server.isEmpty()) {
        QCOMPARE(bookDigest(*Database::openSqlite(kept)), changed);
    } else {
        // The database kept by the restore is dropped in cleanup together with the test's own.
        m_drop << kept;
        QCOMPARE(bookDigest(*Database::openPostgres(testServer(), kept)), changed);
    }
    const CliResult check = runCli(*m_home, QStringList{QStringLiteral("check")} + account());
    QVERIFY2(check.code == 0, qPrintable(check.out + check.err));
}

void TstMaintenanceCli::restoreRefusesAFileThatIsNoBackup()
{
    const QByteArray digest = bookDigest(*open());
    // A text file named like a backup must be refused with the 恢复失败 prefix, and the book must stay
    // unchanged.
    m_home->writeFile(QStringLiteral("notes.db"), "just some text\n");
    QStringList args{QStringLiteral("restore"), m_home->file(QStringLiteral("notes.db")), QStringLiteral("--force")};
    const CliResult r = runCli(*m_home, args + account());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("恢复失败：")), qPrintable(r.err));
    QCOMPARE(bookDigest(*open()), digest);
    // A restore with no file exits with code 2, apart from the code 1 used for refusals.
    const CliResult missing = runCli(*m_home, QStringList{QStringLiteral("restore")} + account());
    QCOMPARE(missing.code, 2);
}

void TstMaintenanceCli::compactKeepsTheRows()
{
    const QByteArray digest = bookDigest(*open());
    const CliResult r = runCli(*m_home, QStringList{QStringLiteral("compact")} + account());
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // Only the SQLite compact prints a "bytes after" line.
    if (m_server.isEmpty())
        QVERIFY(printedValue(r.out, QStringLiteral("bytes after")).toLongLong() > 0);
    QCOMPARE(bookDigest(*open()), digest);
}

QTEST_GUILESS_MAIN(TstMaintenanceCli)
#include "tst_maintenance_cli.moc"

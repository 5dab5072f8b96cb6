// Backup, restore, compaction and exit backups of an account set, on the engine under test.
#include "tst_maintenance_common.h"

#include "bills/accountcheck.h"
#include "maintenance/backups.h"
#include "maintenance/pgbackups.h"
#include "maintenance/sqlitefiles.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlQuery>

namespace {

using Kind = MaintenanceError::Kind;

/** Makes the named step fail while it lives. */
struct FailAt
{
    // Installs a fault hook that Maintenance calls with each step's name. Only the named step
    // throws a Failed MaintenanceError, and its message ends with that name, which
    // interruptedRestoreLeavesTheSet checks for.
    explicit FailAt(const QString &step)
    {
        Maintenance::setFaultHook([step](const QString &s) {
            if (s == step)
                throw MaintenanceError(Kind::Failed, QStringLiteral("simulated failure at ") + s);
        });
    }
    // Clearing the hook on destruction ends the failure with the scope, so a later run in the same
    // test, such as the second compaction, goes through.
    ~FailAt() { Maintenance::setFaultHook({}); }
};

// Also called from interruptedRestoreLeavesTheSet_data, so the engine must be known before any
// test row runs.
bool isPg()
{
    return engineUnderTest() == Engine::PostgreSQL;
}

// Asks the server for its major version over a fresh connection to the postgres database. Every
// PgBackups call here takes this number, and program() uses it to name the pg_restore to run.
int pgMajor()
{
    auto db = Database::openPostgres(testServer(), QStringLiteral("postgres"));
    return PgBackups::serverMajor(*db);
}

// Lists server databases whose names match sl_restore_%. The underscore is itself a LIKE wildcard,
// so the match is slightly wider. Tests expect the list to be empty after a restore that failed or
// was refused.
QStringList restoreLeftovers()
{
    auto admin = Database::openPostgres(testServer(), QStringLiteral("postgres"));
    QStringList out;
    QSqlQuery q = admin->run(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'sl_restore_%'"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

/** The book backed up into `folder`; returns the file. */
QString backUp(Book &book, const QString &folder, const QString &name)
{
    // The server branch writes a .Bak dump and the SQLite branch a .db copy. Callers use the path
    // returned by the call rather than rebuilding it.
    if (isPg())
        return PgBackups::dumpTo(testServer(), book.name, pgMajor(), folder + u'/' + name + QStringLiteral(".Bak"));
    return Maintenance::backupSqlite(book.file, folder + u'/' + name + QStringLiteral(".db"));
}

/** Restores `file` as the book, closing the book's connection first; reopens it afterwards whatever happened. */
void restoreBook(Book &book, const QString &file, QString *kept = nullptr)
{
    // The guard runs on the way out even when the restore throws. It reopens the book only if the
    // release callback closed it, so later checks have a connection.
    const auto reopen = qScopeGuard([&] {
        if (!book.db)
            book.open();
    });
    // The callback closes the book's connection. restoreRefusesWhatIsNoAccountSet requires that a
    // refused restore never calls it.
    if (isPg()) {
        const auto r = PgBackups::restore(testServer(), QStringLiteral("postgres"), book.name, file, pgMajor(),
                                          [&] { book.close(); });
        // The database the restore set aside holds the set as it was. It joins the book's extra
        // databases, like the copies other tests create, and its name is what kept receives.
        book.extraDatabases << r.oldDatabase;
        if (kept)
            *kept = r.oldDatabase;
    } else {
        // On SQLite, the set-aside state is a safety-copy file, and kept receives its path.
        const auto r = Maintenance::restoreSqlite(book.file, file, [&] { book.close(); });
        if (kept)
            *kept = r.safetyCopy;
    }
}

QByteArray digestOfKept(const QString &kept)
{
    // kept is a database name on PostgreSQL and a file path on SQLite, matching what restoreBook
    // hands back.
    auto db = isPg() ? Database::openPostgres(testServer(), kept) : Database::openSqlite(kept);
    return bookDigest(*db);
}

}

class TstBackup : public QObject
{
    Q_OBJECT
private slots:
    // Qt runs init before every test function, so each test starts with the engine check.
    void init() { SL_REQUIRE_ENGINE(); }

    void backupWhileAnotherClientSavesBills();
    void backupNamesAndExistingTargets();
    void restoreRefusesWhatIsNoAccountSet_data();
    void restoreRefusesWhatIsNoAccountSet();
    void restoreRoundTrip();
    void restoreWhileInUseChangesNothing();
    void interruptedRestoreLeavesTheSet_data();
    void interruptedRestoreLeavesTheSet();
    void compactionKeepsTheData();
    void interruptedCompactionLeavesTheSet_data();
    void interruptedCompactionLeavesTheSet();
    void exitBackupTwiceInOneSecond();
    void exitBackupIntoMissingFolder();
    void rotationKeepsTheNewest_data();
    void rotationKeepsTheNewest();
};

// Takes three backups while a separate bill_worker process keeps saving bills. Each copy must be
// one consistent moment: its bill count lies between the counts read just before and just after
// the copy, and every line belongs to a bill in it.
void TstBackup::backupWhileAnotherClientSavesBills()
{
    Book book;
    fillSmallDemoBook(*book.db);
    const QString folder = book.home.file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    for (int run = 0; run < 3; ++run) {
        // The worker comes from SALESLEDGER_TEST_BIN_DIR. It is told the engine, the set to open
        // (a database name or a file) and to save 400 bills.
        QProcess writer;
        writer.start(QString::fromLocal8Bit(qgetenv("SALESLEDGER_TEST_BIN_DIR")) + QStringLiteral("/bill_worker"),
                     {isPg() ? QStringLiteral("pg") : QStringLiteral("sqlite"), isPg() ? book.name : book.file,
                      QStringLiteral("save"), QStringLiteral("400")});
        QVERIFY(writer.waitForStarted());
        // Let the writer get going, then copy while it saves.
        QTRY_VERIFY_WITH_TIMEOUT(rowCount(*book.db, QStringLiteral("SXCH")) > 120 + 20 * run, 20000);
        const qint64 before = rowCount(*book.db, QStringLiteral("SXCH"));
        const QString file = backUp(book, folder, QStringLiteral("run%1").arg(run));
        const qint64 after = rowCount(*book.db, QStringLiteral("SXCH"));
        // Proves the copy overlapped the writing: either the writer is still running, or bills
        // were added while the copy was taken. Without this, the bracket check below would test
        // nothing.
        QVERIFY2(writer.state() == QProcess::Running || after > before, "the writer ended before the copy did");
        // Waiting for the worker before the next run keeps one writer at a time, and it must exit
        // with 0.
        QVERIFY(writer.waitForFinished(120000));
        QCOMPARE(writer.exitCode(), 0);

        // The copy, brought back as a book of its own: sound, and one moment of the writer's work.
        std::unique_ptr<Database> copy;
        QString restoredDb;
        if (isPg()) {
            // The dump is restored into a new empty database by the pg_restore of the server's
            // major version. Connection settings go through the PG environment variables, and
            // --exit-on-error makes any failed statement fail the run.
            restoredDb = createPgDatabase(QStringLiteral("slcopy"));
            book.extraDatabases << restoredDb;
            QProcess r;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            const ServerParams s = testServer();
            env.insert(QStringLiteral("PGHOST"), s.host);
            env.insert(QStringLiteral("PGPORT"), QString::number(s.port));
            env.insert(QStringLiteral("PGUSER"), s.user);
            r.setProcessEnvironment(env);
            r.start(PgBackups::program(QStringLiteral("pg_restore"), pgMajor()),
                    {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("-d"), restoredDb, file});
            QVERIFY(r.waitForFinished(120000));
            QCOMPARE(r.exitCode(), 0);
            copy = Database::openPostgres(testServer(), restoredDb);
        } else {
            // A SQLite backup is itself a database file and opens as it is.
            copy = Database::openSqlite(file);
        }
        const qint64 inCopy = rowCount(*copy, QStringLiteral("SXCH"));
        QVERIFY2(inCopy >= before && inCopy <= after,
                 qPrintable(QStringLiteral("%1 bills in the copy, %2 before, %3 after").arg(inCopy).arg(before).arg(after)));
        // Every bill in the copy is whole: its lines and totals are there.
        QCOMPARE(checkAccountSet(*copy), QStringList());
        // Counting lines against the join finds any line whose bill is missing from the copy: the
        // two counts differ if any line is orphaned.
        QCOMPARE(rowCount(*copy, QStringLiteral("SXCH_2")),
                 copy->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH_2 l JOIN SXCH b ON b.BillCode = l.BillCode")).toLongLong());
    }
    // No work file stays behind.
    for (const QString &f : filesIn(folder))
        QVERIFY2(!f.startsWith(u'.'), qPrintable(f));
}

void TstBackup::backupNamesAndExistingTargets()
{
    Book book;
    fillSmallDemoBook(*book.db);
    const QString folder = book.home.file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    // The server branch checks only that a dump is written, and that an existing .Bak, even one
    // that is not a dump, is refused with TargetExists and left as it was. The folder then holds
    // exactly the two files, so no work file stayed behind.
    if (isPg()) {
        const QString file = PgBackups::dumpTo(testServer(), book.name, pgMajor(), folder + QStringLiteral("/a.Bak"));
        QVERIFY(QFileInfo(file).size() > 0);
        book.home.writeFile(QStringLiteral("Backup/old.Bak"), "keep me");
        try {
            PgBackups::dumpTo(testServer(), book.name, pgMajor(), folder + QStringLiteral("/old.Bak"));
            QFAIL("an existing file was overwritten");
        } catch (const MaintenanceError &e) {
            QCOMPARE(e.kind(), Kind::TargetExists);
        }
        QCOMPARE(book.home.readFile(QStringLiteral("Backup/old.Bak")), QByteArray("keep me"));
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("a.Bak"), QStringLiteral("old.Bak")}));
        return;
    }
    // No extension: ".db" is added; an extension of the user's own stays.
    QCOMPARE(Maintenance::backupSqlite(book.file, folder + QStringLiteral("/周一")), folder + QStringLiteral("/周一.db"));
    QCOMPARE(Maintenance::backupSqlite(book.file, folder + QStringLiteral("/copy.bak")),
             folder + QStringLiteral("/copy.bak"));
    QCOMPARE(bookDigest(*Database::openSqlite(folder + QStringLiteral("/周一.db"))), bookDigest(*book.db));

    book.home.writeFile(QStringLiteral("Backup/old.db"), "keep me");
    // Both targets collide with the existing old.db, the second only after .db is added. So the
    // existing-file check sees the name with its extension settled.
    for (const QString &target : {QStringLiteral("/old.db"), QStringLiteral("/old")}) {
        try {
            Maintenance::backupSqlite(book.file, folder + target);
            QFAIL("an existing file was overwritten");
        } catch (const MaintenanceError &e) {
            QCOMPARE(e.kind(), Kind::TargetExists);
        }
    }
    QCOMPARE(book.home.readFile(QStringLiteral("Backup/old.db")), QByteArray("keep me"));
    try {
        // The folder nowhere does not exist, so the call must fail with FolderMissing.
        Maintenance::backupSqlite(book.file, book.home.file(QStringLiteral("nowhere/x.db")));
        QFAIL("a backup into a missing folder succeeded");
    } catch (const MaintenanceError &e) {
        QCOMPARE(e.kind(), Kind::FolderMissing);
    }
    // The expected names are in code-point order, and the refused and failed calls left nothing
    // else.
    QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("copy.bak"), QStringLiteral("old.db"), QStringLiteral("周一.db")}));
}

// Five kinds of source a restore must refuse. For missing, no file is written at all.
void TstBackup::restoreRefusesWhatIsNoAccountSet_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("text") << "text";
    QTest::newRow("another program's database") << "foreign";
    QTest::newRow("truncated backup") << "truncated";
    QTest::newRow("missing file") << "missing";
}

void TstBackup::restoreRefusesWhatIsNoAccountSet()
{
    QFETCH(QString, kind);
    Book book;
    fillSmallDemoBook(*book.db);
    const QString folder = book.home.file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    const QString source = folder + QStringLiteral("/chosen.db");
    if (kind == QLatin1String("empty")) {
        book.home.writeFile(QStringLiteral("Backup/chosen.db"), QByteArray());
    } else if (kind == QLatin1String("text")) {
        // Text that begins like SQL is still not a database.
        book.home.writeFile(QStringLiteral("Backup/chosen.db"), "CREATE TABLE SXCH (x);\nnot a backup\n");
    } else if (kind == QLatin1String("foreign")) {
        // On the server, the foreign source is a real dump of a database whose only table shares a
        // name with a set table. It is renamed to chosen.db so every kind uses one path.
        if (isPg()) {
            const QString other = createPgDatabase(QStringLiteral("slforeign"));
            book.extraDatabases << other;
            Database::openPostgres(testServer(), other)->execute(QStringLiteral("CREATE TABLE SXCH (x integer)"));
            QVERIFY(QFile::rename(PgBackups::dumpTo(testServer(), other, pgMajor(), folder + QStringLiteral("/f.Bak")), source));
        } else {
            // On SQLite, it is a real database with an SXCH table of the wrong shape plus an
            // unrelated table.
            auto other = Database::createSqlite(source);
            other->execute(QStringLiteral("CREATE TABLE SXCH (BillCode TEXT)"));
            other->execute(QStringLiteral("CREATE TABLE notes (t TEXT)"));
        }
    } else if (kind == QLatin1String("truncated")) {
        const QString whole = backUp(book, folder, QStringLiteral("whole"));
        QByteArray bytes = fileBytes(whole);
        // Keeps the first two thirds of a real backup, so 3000 bytes would become 2000. The whole
        // backup is removed, so the folder holds only chosen.db.
        book.home.writeFile(QStringLiteral("Backup/chosen.db"), bytes.left(bytes.size() * 2 / 3));
        QFile::remove(whole);
    }
    const QByteArray digest = bookDigest(*book.db);
    // The book is closed before the snapshots so the SQLite file's bytes stay put. The restore
    // then gets a callback that only records that it ran.
    book.close();
    const QByteArray bytes = isPg() ? QByteArray() : fileBytes(book.file);
    const QStringList dataFiles = isPg() ? QStringList() : filesIn(book.home.file(QStringLiteral("data")));
    const QByteArray sourceBytes = fileBytes(source);

    bool released = false;
    try {
        if (isPg())
            PgBackups::restore(testServer(), QStringLiteral("postgres"), book.name, source, pgMajor(), [&] { released = true; });
        else
            Maintenance::restoreSqlite(book.file, source, [&] { released = true; });
        QFAIL("the restore went through");
    } catch (const MaintenanceError &e) {
        // A missing source is SourceMissing. Every other kind reaches the content check and is
        // NotAccountSet.
        QCOMPARE(e.kind(), kind == QLatin1String("missing") ? Kind::SourceMissing : Kind::NotAccountSet);
    }
    // The refusal must come before the release step, so for no kind may the callback have run.
    QVERIFY2(!released, "the account set was let go before the file was known good");
    QCOMPARE(fileBytes(source), sourceBytes);
    // Nothing changed. On the server, no work database remains. On SQLite, the set's bytes and the
    // data folder's listing are as before.
    if (isPg()) {
        QCOMPARE(restoreLeftovers(), QStringList());
    } else {
        QCOMPARE(fileBytes(book.file), bytes);
        QCOMPARE(filesIn(book.home.file(QStringLiteral("data"))), dataFiles);
        // Nothing was written beside the chosen file either.
        QCOMPARE(filesIn(folder), kind == QLatin1String("missing") ? QStringList() : QStringList{QStringLiteral("chosen.db")});
    }
    // Reopened here by hand, because the restore was called directly rather than through
    // restoreBook's guard.
    book.open();
    QCOMPARE(bookDigest(*book.db), digest);
}

void TstBackup::restoreRoundTrip()
{
    Book book;
    fillSmallDemoBook(*book.db);
    const QString folder = book.home.file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    const QByteArray original = bookDigest(*book.db);
    const QString file = backUp(book, folder, QStringLiteral("before"));

    // Work after the backup, which the restore takes back.
    book.db->write(QStringLiteral("DELETE FROM SXSK"));
    book.db->write(QStringLiteral("UPDATE ZlCustom SET CusName = 'changed'"));
    const QByteArray changed = bookDigest(*book.db);
    QVERIFY(changed != original);

    QString kept;
    // restoreBook closes the book through the callback and its guard reopens it, so the digest
    // below reads the restored set.
    restoreBook(book, file, &kept);
    QCOMPARE(bookDigest(*book.db), original);
    QCOMPARE(checkAccountSet(*book.db), QStringList());
    // The set as it was before the restore is kept.
    QCOMPARE(digestOfKept(kept), changed);
    if (!isPg()) {
        // The SQLite safety copy is named after the set's file with a before-restore- part, and it
        // keeps the .db extension.
        QVERIFY(QFileInfo(kept).fileName().startsWith(QStringLiteral("账套.before-restore-")));
        QVERIFY(kept.endsWith(QStringLiteral(".db")));
        // A restored set takes bills as before.
        book.db->write(QStringLiteral("UPDATE ZlCustom SET CusName = 'after'"));
    }
}

void TstBackup::restoreWhileInUseChangesNothing()
{
    Book book;
    fillSmallDemoBook(*book.db);
    const QString folder = book.home.file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    const QString file = backUp(book, folder, QStringLiteral("b"));
    book.db->write(QStringLiteral("UPDATE ZlCustom SET CusName = 'changed'"));
    const QByteArray digest = bookDigest(*book.db);

    // Another program keeps the set open.
    auto other = isPg() ? Database::openPostgres(testServer(), book.name) : Database::openSqlite(book.file);
    // restoreBook closes only the book's own connection. The other connection still holds the set,
    // so the restore must stop with InUse.
    try {
        restoreBook(book, file);
        QFAIL("the restore replaced a set another program holds open");
    } catch (const MaintenanceError &e) {
        QCOMPARE(e.kind(), Kind::InUse);
    }
    // The other connection still sees the changed data. After it closes, the book reopened by the
    // guard shows the same.
    QCOMPARE(bookDigest(*other), digest);
    other.reset();
    QCOMPARE(bookDigest(*book.db), digest);
    // A refused restore leaves no work database and, on SQLite, no before-restore safety copy.
    if (isPg())
        QCOMPARE(restoreLeftovers(), QStringList());
    else
        QCOMPARE(filesIn(book.home.file(QStringLiteral("data"))).filter(QStringLiteral("before-restore")), QStringList());
}

void TstBackup::interruptedRestoreLeavesTheSet_data()
{
    // Steps at which the fault hook stops a restore. lock and safety-copy occur only on SQLite, so
    // the rows depend on the engine.
    QTest::addColumn<QString>("step");
    QTest::newRow("copy") << "copy";
    QTest::newRow("check") << "check";
    if (!isPg()) {
        QTest::newRow("lock") << "lock";
        QTest::newRow("safety copy") << "safety-copy";
    }
    QTest::newRow("replace (rename)") << "replace";
}

void TstBackup::interruptedRestoreLeavesTheSet()
{
    QFETCH(QString, step);
    Book book;
    fillSmallDemoBook(*book.db);
    const QString folder = book.home.file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    const QString file = backUp(book, folder, QStringLiteral("b"));
    book.db->write(QStringLiteral("UPDATE ZlCustom SET CusName = 'changed'"));
    const QByteArray digest = bookDigest(*book.db);
    // The data folder's listing is taken so the test can show that a failed restore leaves no file
    // behind.
    const QStringList dataFiles = isPg() ? QStringList() : filesIn(book.home.file(QStringLiteral("data")));
    {
        // The failure lasts only for this block, so the checks below run with the hook cleared.
        FailAt fail(step);
        try {
            restoreBook(book, file);
            QFAIL("the simulated failure did not stop the restore");
        } catch (const MaintenanceError &e) {
            // The message must contain the step name, which shows that the error raised by the
            // hook is the one that reaches the caller.
            QVERIFY2(e.message().contains(step), qPrintable(e.message()));
        }
    }
    // Whatever the step, the set keeps the changed data, passes checkAccountSet and leaves no work
    // database or extra file.
    QCOMPARE(bookDigest(*book.db), digest);
    QCOMPARE(checkAccountSet(*book.db), QStringList());
    if (isPg())
        QCOMPARE(restoreLeftovers(), QStringList());
    else
        QCOMPARE(filesIn(book.home.file(QStringLiteral("data"))), dataFiles);
    // And the set takes writes again.
    book.db->write(QStringLiteral("UPDATE ZlCustom SET CusName = 'after'"));
}

void TstBackup::compactionKeepsTheData()
{
    Book book;
    fillSmallDemoBook(*book.db);
    // Room to give back.
    book.db->write(QStringLiteral("UPDATE ZlSpInfo SET SpNote = :n"), {{QStringLiteral("n"), QString(200, u'x')}});
    book.db->write(QStringLiteral("UPDATE ZlSpInfo SET SpNote = ''"));
    const QByteArray digest = bookDigest(*book.db);
    if (isPg()) {
        // On the server, compaction runs on the open connection and needs no release.
        PgBackups::compact(*book.db);
    } else {
        // Work files a crashed run left behind go; the set is never among them.
        book.home.writeFile(QStringLiteral("data/.账套.db.compact-999999"), "half a copy");
        book.home.writeFile(QStringLiteral("data/.账套.db.compact-999999-journal"), "x");
        // The callback closes the book. Compaction must delete the planted work file and its
        // journal, and the file must not grow.
        const auto r = Maintenance::compactSqlite(book.file, [&] { book.close(); });
        QVERIFY2(r.bytesAfter <= r.bytesBefore, qPrintable(QStringLiteral("%1 -> %2").arg(r.bytesBefore).arg(r.bytesAfter)));
        // Only the set's file remains in the data folder.
        QCOMPARE(filesIn(book.home.file(QStringLiteral("data"))), QStringList{QStringLiteral("账套.db")});
        book.open();
    }
    QCOMPARE(bookDigest(*book.db), digest);
    QCOMPARE(checkAccountSet(*book.db), QStringList());
}

void TstBackup::interruptedCompactionLeavesTheSet_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("lock") << "lock";
    // The row labelled vacuum into fails the step named copy.
    QTest::newRow("vacuum into") << "copy";
    QTest::newRow("check") << "check";
    QTest::newRow("replace (rename)") << "replace";
}

void TstBackup::interruptedCompactionLeavesTheSet()
{
    QFETCH(QString, step);
    if (isPg())
        QSKIP("the server compacts in place (VACUUM FULL, one statement); compactionKeepsTheData covers it");
    Book book;
    fillSmallDemoBook(*book.db);
    const QByteArray digest = bookDigest(*book.db);
    {
        FailAt fail(step);
        // The named step fails while the hook is set, and the book is closed through the callback.
        QVERIFY_THROWS_EXCEPTION(MaintenanceError, Maintenance::compactSqlite(book.file, [&] { book.close(); }));
    }
    // After any failed step, the data folder holds only the set's file and the data is as before.
    QCOMPARE(filesIn(book.home.file(QStringLiteral("data"))), QStringList{QStringLiteral("账套.db")});
    book.open();
    QCOMPARE(bookDigest(*book.db), digest);
    QCOMPARE(checkAccountSet(*book.db), QStringList());

    // The data is never only in the work file: a compaction stopped after its
    // copy was made leaves the set whole, and a second run completes.
    book.close();
    // The book is already closed, so no release callback is given. This run has no hook, so it
    // completes.
    Maintenance::compactSqlite(book.file, {});
    book.open();
    QCOMPARE(bookDigest(*book.db), digest);
}

void TstBackup::exitBackupTwiceInOneSecond()
{
    Book book;
    fillSmallDemoBook(*book.db);
    const QString folder = book.home.file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    // A fixed timestamp puts both backups in the same second, and 30 is the number of backups
    // kept.
    const QDateTime now(QDate(2016, 3, 15), QTime(18, 5, 9));
    QStringList made;
    for (int i = 0; i < 2; ++i) {
        if (isPg())
            made << PgBackups::exitBackup(testServer(), book.name, pgMajor(), folder, now, 30).file;
        else
            made << Maintenance::exitBackupSqlite(book.file, folder, now, 30).file;
    }
    QStringList expected;
    // The second backup of the same second gets a -2 suffix. The lists are in code-point order,
    // '-' before '.', so the suffixed name comes first, and made is checked against them
    // crosswise.
    if (isPg())
        expected = {book.name + QStringLiteral("_Dbak20160315180509-2.Bak"), book.name + QStringLiteral("_Dbak20160315180509.Bak")};
    else
        expected = {QStringLiteral("2016-03-15 18_05_09-2.db"), QStringLiteral("2016-03-15 18_05_09.db")};
    QCOMPARE(filesIn(folder), expected);
    QCOMPARE(QFileInfo(made[0]).fileName(), expected[1]);
    QCOMPARE(QFileInfo(made[1]).fileName(), expected[0]);
    // The SQLite exit backup is a plain copy that opens with the book's own digest.
    if (!isPg())
        QCOMPARE(bookDigest(*Database::openSqlite(made[1])), bookDigest(*book.db));
}

void TstBackup::exitBackupIntoMissingFolder()
{
    Book book;
    // The book needs no data here. Only the missing folder is tested, and the failed backup must
    // not create it.
    const QString folder = book.home.file(QStringLiteral("gone"));
    try {
        if (isPg())
            PgBackups::exitBackup(testServer(), book.name, pgMajor(), folder, QDateTime::currentDateTime(), 30);
        else
            Maintenance::exitBackupSqlite(book.file, folder, QDateTime::currentDateTime(), 30);
        QFAIL("a backup into a missing folder succeeded");
    } catch (const MaintenanceError &e) {
        QCOMPARE(e.kind(), Kind::FolderMissing);
    }
    QVERIFY(!QFileInfo::exists(folder));
}

void TstBackup::rotationKeepsTheNewest_data()
{
    // Each row gives the files present, how many backups to keep, and the files expected after
    // rotation. n is the backup just made, and rotate is told so.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("left");
    const QString n = QStringLiteral("2016-03-15 18_05_09.db");  // the one just made
    // Backups sort by timestamp and then by suffix as a number: a plain name is older than -2, and
    // -10 is newer than -2. So with keep 3, the two oldest plain names go.
    QTest::newRow("keeps the last three") << QStringList{QStringLiteral("2016-03-13 10_00_00.db"),
                                                         QStringLiteral("2016-03-14 10_00_00.db"),
                                                         QStringLiteral("2016-03-14 10_00_00-2.db"),
                                                         QStringLiteral("2016-03-14 10_00_00-10.db"), n}
                                          << 3
                                          << QStringList{QStringLiteral("2016-03-14 10_00_00-10.db"),
                                                         QStringLiteral("2016-03-14 10_00_00-2.db"), n};
    // Names the pattern does not match, such as mine.db or a .db.txt, are neither counted nor
    // removed. With keep 1, only n remains among the matching ones.
    QTest::newRow("other files are never counted or removed")
        << QStringList{QStringLiteral("2016-03-13 10_00_00.db"), QStringLiteral("mine.db"),
                       QStringLiteral("2016-03-13 10_00_00.db.txt"), n}
        << 1 << QStringList{QStringLiteral("2016-03-13 10_00_00.db.txt"), QStringLiteral("mine.db"), n};
    // A backup dated after the new one would count as newer, yet the just-made file stays and the
    // other one goes.
    QTest::newRow("clock set back: the new one stays")
        << QStringList{QStringLiteral("2030-01-01 00_00_00.db"), n} << 1 << QStringList{n};
    // A keep of 0 turns removal off.
    QTest::newRow("keep 0 keeps all") << QStringList{QStringLiteral("2016-03-13 10_00_00.db"), n} << 0
                                      << QStringList{QStringLiteral("2016-03-13 10_00_00.db"), n};
}

void TstBackup::rotationKeepsTheNewest()
{
    QFETCH(QStringList, present);
    QFETCH(int, keep);
    QFETCH(QStringList, left);
    TestHome home;
    for (const QString &f : present)
        home.writeFile(f, "x");
    // The pattern's first group is the timestamp and its optional second group the suffix number.
    // The last argument is the file just made.
    Maintenance::rotate(home.path(), QStringLiteral(R"(^(\d{4}-\d{2}-\d{2} \d{2}_\d{2}_\d{2})(?:-(\d+))?\.db$)"), keep,
                        home.file(QStringLiteral("2016-03-15 18_05_09.db")));
    // Both sides are sorted because only which files remain matters, not their order.
    QStringList actual = filesIn(home.path());
    actual.sort();
    left.sort();
    QCOMPARE(actual, left);
}

QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"

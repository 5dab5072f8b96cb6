/*
 * Checks how a program home folder is prepared at start and repaired by the command line, driving
 * both HomeSetup::prepare directly and the program's CLI through runCli. Each test builds its own
 * TestHome, usually brings it to the state a first start leaves through the init command, then
 * removes or damages files and checks which ones prepare or a command brings back, which ones it
 * refuses to recreate, and which errors or notices it reports. The last test plants the leftovers
 * of an account-set creation or deletion that stopped halfway, a .part copy or a .deleting file
 * with or without its register row, and checks that the next prepare completes or undoes each case
 * with exactly one notice.
 */
#include "app/appcontext.h"
#include "app/error.h"
#include "data/accountsetfactory.h"
#include "data/accountsets.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/homesetup.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

using Result = CliResult;

// Runs the program's CLI against the given home and returns its exit code, stdout and stderr.
Result cli(const TestHome &home, const QStringList &args)
{
    return runCli(home, args);
}

// Relative to the home folder: the default account set's database.
const QString DefaultSet = QStringLiteral("data/默认账套.db");
// The register that AccountSetStore::openLocal needs; without it openLocal throws registerMissing.
const QString Register = QStringLiteral("data/MultiDB.db");

/** A home as a first start leaves it, settings written. */
void started(const TestHome &home)
{
    // A failing QVERIFY2 returns only from this helper; QtTest still records the failure, so the
    // calling test is marked failed and shows the CLI's stderr.
    const Result r = cli(home, {QStringLiteral("init")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

bool registered(const TestHome &home, const QString &name)
{
    // Opens a new store on each call, so the answer reflects the register as it is at that moment.
    return AccountSetStore::openLocal(home.path())->isRegistered(name);
}

QString missingFileMessage()
{
    return ConnectionMessages::missingFile();
}

}

class TstHomeSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newHomeGetsEverything();
    void lostAccountSetIsReportedNotReplaced_data();
    void lostAccountSetIsReportedNotReplaced();
    void lostRegisterIsNotReplaced();
    void initCreatesWhatIsMissing();
    void deliveryNotesOnlyIntoANewHome();
    void interruptedChangesAreFinished_data();
    void interruptedChangesAreFinished();
};

void TstHomeSetup::newHomeGetsEverything()
{
    TestHome home;
    // On an empty folder prepare reports a new home, no notices, and lists every file it made in
    // created.
    const HomeSetup::Result r = HomeSetup::prepare(home.path());
    QVERIFY(r.newHome);
    QVERIFY(r.notices.isEmpty());
    // The report templates are created along with the databases.
    for (const QString &f : {DefaultSet, Register, QStringLiteral("data/zvSale.db"),
                             QStringLiteral("Reports/送货单A4半张.report"), QStringLiteral("Reports/销售出货.report")}) {
        QVERIFY2(QFile::exists(home.file(f)), qPrintable(f));
        QVERIFY2(r.created.contains(home.file(f)), qPrintable(f));
    }
    // Started once, the home is no longer new.
    QVERIFY(!HomeSetup::prepare(home.path()).newHome);
}

void TstHomeSetup::lostAccountSetIsReportedNotReplaced_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("check") << "check";
    QTest::newRow("info") << "info";
    // Each of these commands opens the account set, so each must fail the same way when its file
    // is gone.
    QTest::newRow("demo") << "demo";
    QTest::newRow("print") << "print";
}

void TstHomeSetup::lostAccountSetIsReportedNotReplaced()
{
    QFETCH(QString, command);
    TestHome home;
    started(home);
    QVERIFY(QFile::remove(home.file(DefaultSet)));

    QStringList args{command};
    // print also needs a report kind and a --pdf target before it gets as far as opening the
    // account set.
    if (command == QLatin1String("print"))
        args << QStringLiteral("btSXCH") << QStringLiteral("--pdf") << home.file(QStringLiteral("out.pdf"));
    const Result r = cli(home, args);
    QCOMPARE(r.code, 4); // the account set could not be opened
    QCOMPARE(r.err.trimmed(), missingFileMessage());
    QVERIFY(r.out.trimmed().isEmpty());
    // The command must not quietly create a new, empty account set in place of the lost one.
    QVERIFY(!QFile::exists(home.file(DefaultSet)));

    // The program's own start reports it the same way.
    AppContext ctx;
    // AppPath points the data module at this home.
    ctx.AppPath = home.path();
    const HomeSetup::Result setup = HomeSetup::prepare(home.path());
    QVERIFY(!setup.newHome);
    QVERIFY(!QFile::exists(home.file(DefaultSet)));
    Tdm dm(ctx);
    QStringList errors;
    // The first hook collects error texts; the other three are left empty.
    dm.setHooks({[&errors](const QString &text, const QString &) { errors << text; }, {}, {}, {}});
    // The data module fails to start and reports exactly the same single message the CLI prints.
    QVERIFY(!dm.DataModuleCreate());
    QCOMPARE(errors, QStringList{missingFileMessage()});
}

void TstHomeSetup::lostRegisterIsNotReplaced()
{
    TestHome home;
    started(home);
    // A second account set is made first, so that its data file outlives the removed register.
    AccountSetStore::openLocal(home.path())->create(QStringLiteral("分店"), QString(), QStringLiteral("二号店"));
    QVERIFY(QFile::remove(home.file(Register)));

    // prepare runs without recreating the register and leaves the other account set's file in
    // place.
    HomeSetup::prepare(home.path());
    QVERIFY(!QFile::exists(home.file(Register)));
    QVERIFY(QFile::exists(home.file(QStringLiteral("data/分店.db"))));
    // Opening the store must throw SalesError with the registerMissing message; reaching the next
    // line fails the test.
    try {
        AccountSetStore::openLocal(home.path());
        QFAIL("the register was opened");
    } catch (const SalesError &e) {
        QCOMPARE(e.message(), AccountSetMessages::registerMissing());
    }

    // A home with its settings but no data folder is not new either.
    TestHome settingsOnly;
    // Any SysSet.ini marks the home as not new, so prepare creates neither the default set nor the
    // register.
    settingsOnly.writeFile(QStringLiteral("SysSet.ini"), "[SysSet]\nDBType=326\n");
    QVERIFY(!HomeSetup::prepare(settingsOnly.path()).newHome);
    QVERIFY(!QFile::exists(settingsOnly.file(DefaultSet)));
    QVERIFY(!QFile::exists(settingsOnly.file(Register)));
}

void TstHomeSetup::initCreatesWhatIsMissing()
{
    TestHome home;
    started(home);
    QVERIFY(QFile::remove(home.file(DefaultSet)));
    // init, unlike the other commands, recreates the missing default account set.
    const Result r = cli(home, {QStringLiteral("init")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // init prints a "created: " line with the full path of each file it made.
    QVERIFY2(r.out.contains(QStringLiteral("created: ") + home.file(DefaultSet)), qPrintable(r.out));
    QCOMPARE(cli(home, {QStringLiteral("check")}).out.trimmed(), QStringLiteral("OK"));
}

void TstHomeSetup::deliveryNotesOnlyIntoANewHome()
{
    TestHome home;
    started(home);
    const QString note = QStringLiteral("Reports/送货单A4半张.report");
    const QString fixed = QStringLiteral("Reports/销售出货.report");
    // One delivery-note template is renamed, another removed, and the fixed sales template
    // removed.
    QVERIFY(QFile::rename(home.file(note), home.file(QStringLiteral("Reports/我的送货单.report"))));
    QVERIFY(QFile::remove(home.file(QStringLiteral("Reports/送货单241三联.report"))));
    QVERIFY(QFile::remove(home.file(fixed)));

    // Delivery-note templates are put only into a new home, so prepare restores neither of them
    // and leaves the user's renamed copy alone.
    const HomeSetup::Result r = HomeSetup::prepare(home.path());
    QVERIFY(!QFile::exists(home.file(note)));
    QVERIFY(!QFile::exists(home.file(QStringLiteral("Reports/送货单241三联.report"))));
    QVERIFY(QFile::exists(home.file(QStringLiteral("Reports/我的送货单.report"))));
    // The fixed template of a print kind is the program's own: it comes back.
    QCOMPARE(r.created, QStringList{home.file(fixed)});
    // Renaming back works, since nothing took the name meanwhile.
    QVERIFY(QFile::rename(home.file(QStringLiteral("Reports/我的送货单.report")), home.file(note)));
}

// Each value is a point where an account-set creation or deletion stopped: a .part copy with or
// without its register row, a .part that is not a database, or a file parked as .deleting with its
// row kept or already deleted.
enum class Interrupted { CreatedRowCommitted, CreatedNoRow, CreatedUnusableCopy, DeletedRowKept, DeletedRowGone };
Q_DECLARE_METATYPE(Interrupted)

void TstHomeSetup::interruptedChangesAreFinished_data()
{
    QTest::addColumn<Interrupted>("state");
    QTest::addColumn<bool>("fileAfter");
    QTest::addColumn<bool>("rowAfter");
    QTest::addColumn<QString>("notice");
    const QString n = QStringLiteral("分店");
    // A committed row with a good copy is completed, with the copy renamed into place; a missing
    // row or an unusable copy undoes the creation; a parked file whose row remains is restored,
    // and one whose row is gone finishes the deletion.
    QTest::newRow("created: row committed, file not yet renamed")
        << Interrupted::CreatedRowCommitted << true << true << AccountSetMessages::creationCompleted(n);
    QTest::newRow("created: copy made, row never committed")
        << Interrupted::CreatedNoRow << false << false << AccountSetMessages::creationUndone(n);
    QTest::newRow("created: row committed, copy unusable")
        << Interrupted::CreatedUnusableCopy << false << false << AccountSetMessages::creationUndone(n);
    QTest::newRow("deleted: file parked, row kept") << Interrupted::DeletedRowKept << true << true
                                                    << AccountSetMessages::deletionUndone(n);
    QTest::newRow("deleted: file parked, row gone") << Interrupted::DeletedRowGone << false << false
                                                    << AccountSetMessages::deletionCompleted(n);
}

void TstHomeSetup::interruptedChangesAreFinished()
{
    QFETCH(Interrupted, state);
    QFETCH(bool, fileAfter);
    QFETCH(bool, rowAfter);
    QFETCH(QString, notice);
    TestHome home;
    started(home);
    const QString name = QStringLiteral("分店");
    const QString file = home.file(QStringLiteral("data/分店.db"));
    const QString part = file + QStringLiteral(".part");
    const QString parked = file + QStringLiteral(".deleting");
    {
        // The store lives in its own block, so it is released before prepare runs.
        auto store = AccountSetStore::openLocal(home.path());
        switch (state) {
        case Interrupted::CreatedRowCommitted:
            QVERIFY(QFile::copy(home.file(QStringLiteral("data/zvSale.db")), part));
            store->registerAccountSet(name, QString(), QString());
            break;
        case Interrupted::CreatedNoRow:
            QVERIFY(QFile::copy(home.file(QStringLiteral("data/zvSale.db")), part));
            break;
        case Interrupted::CreatedUnusableCopy:
            // A .part file that holds text instead of a database.
            home.writeFile(QStringLiteral("data/分店.db.part"), QByteArray("half a copy"));
            store->registerAccountSet(name, QString(), QString());
            break;
        case Interrupted::DeletedRowKept:
            store->create(name, QString(), QString());
            QVERIFY(QFile::rename(file, parked));
            break;
        case Interrupted::DeletedRowGone:
            store->create(name, QString(), QString());
            QVERIFY(QFile::rename(file, parked));
            // Deletes the register row directly, leaving the parked file in place as a deletion
            // stopped after its commit would.
            store->db().run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName = :n"), {{QStringLiteral("n"), name}});
            break;
        }
    }

    const HomeSetup::Result r = HomeSetup::prepare(home.path());
    // Each state gives exactly one notice, naming the account set.
    QCOMPARE(r.notices, QStringList{notice});
    QCOMPARE(QFile::exists(file), fileAfter);
    QCOMPARE(registered(home, name), rowAfter);
    // In every case, both kinds of leftover file are gone afterwards.
    QVERIFY(!QFile::exists(part));
    QVERIFY(!QFile::exists(parked));
    // A file that is kept must open as a working database that holds the SXCH table.
    if (fileAfter)
        QVERIFY(Database::openSqlite(file)->hasTable(QStringLiteral("SXCH")));
    // Nothing is left to finish at the start after.
    QVERIFY(HomeSetup::prepare(home.path()).notices.isEmpty());
}

QTEST_GUILESS_MAIN(TstHomeSetup)
#include "tst_homesetup.moc"

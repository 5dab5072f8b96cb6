/*
 * Tests the account-set store: making a set by copying the template and adding a register row,
 * refusing bad names, deleting, changing passwords, checking server names, and setting up a
 * PostgreSQL server through the command line. Each test builds a Fixture, which is a fresh program
 * home holding copies of databases seeded once per process, with the register on SQLite or on a
 * PostgreSQL database depending on the engine under test. Failure tests put a trigger on the
 * register so that a write fails. They then check that the file and the row are still consistent.
 * Tests whose names start with "pg" run only against PostgreSQL and drop what they made through a
 * scope guard.
 */
#include "app/inifile.h"
#include "app/inputmethods.h"
#include "app/startup.h"
#include "data/accountsetfactory.h"
#include "data/accountsets.h"
#include "data/datamodule.h"
#include "security/passwordhash.h"
#include "testdb.h"
#include "testhome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

using NameCheck = AccountSetStore::NameCheck;
using RemoveResult = AccountSetStore::RemoveResult;
// Lets QTest::addColumn and QFETCH carry NameCheck values in the data-driven rows of refusedNames.
Q_DECLARE_METATYPE(AccountSetStore::NameCheck)

namespace {

/**
 * A program home with the template and a register on the engine under test:
 * the register file itself on SQLite, a register database on PostgreSQL (the
 * account-set files stay in the home's data folder either way).
 */
struct Fixture
{
    // Declared first, so it is destroyed last, after the store and the register database.
    TestHome home;
    // Set only when PostgreSQL is under test; the store's register connection comes from it.
    std::unique_ptr<TestDb> pgRegister;
    std::unique_ptr<AccountSetStore> store;

    Fixture()
    {
        // Building the databases takes a while; each home gets copies of one set.
        static TestHome seed;
        // Function-local statics are built only on the first Fixture, so ensureLocalDatabases runs
        // once per process and later fixtures just copy the listed files into their own data
        // folder.
        static const QStringList seeded = AccountSetFactory::ensureLocalDatabases(seed.path());
        QDir().mkpath(home.file(QStringLiteral("data")));
        for (const QString &path : seeded)
            QFile::copy(path, home.file(QStringLiteral("data/")) + QFileInfo(path).fileName());
        if (engineUnderTest() == Engine::PostgreSQL) {
            pgRegister = std::make_unique<TestDb>(TestDb::Kind::Register);
            // Even with a server register, the data folder path is passed, so account-set files
            // are still made locally.
            store = std::make_unique<AccountSetStore>(pgRegister->connect(), home.file(QStringLiteral("data/")));
        } else {
            store = AccountSetStore::openLocal(home.path());
        }
    }
    // Drops the store and its register connection while pgRegister and home still exist.
    ~Fixture() { store.reset(); }

    // Maps a set name to its file, e.g. "Shop A" gives data/Shop A.db in this home.
    QString file(const QString &name) const { return home.file(QStringLiteral("data/%1.db").arg(name)); }
    int rowCount() const { return store->db().scalar(QStringLiteral("SELECT count(*) FROM MultiDBTable")).toInt(); }
    bool hasRow(const QString &name) const
    {
        // Relies on scalar giving an invalid QVariant when no row matches, while a match selects
        // 1.
        return store->db().scalar(QStringLiteral("SELECT 1 FROM MultiDBTable WHERE DBName=:n"), {{QStringLiteral("n"), name}})
            .isValid();
    }
    // Returns the raw DBPwd column so tests can check whether it holds a hash or plain text.
    QString storedPassword(const QString &name) const
    {
        return store->db()
            .scalar(QStringLiteral("SELECT DBPwd FROM MultiDBTable WHERE DBName=:n"), {{QStringLiteral("n"), name}})
            .toString();
    }
    QStringList dataFiles() const
    {
        // The register's own WAL companions come and go with its connection.
        QStringList out = QDir(home.file(QStringLiteral("data"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Dropping the register's companions keeps before/after listings comparable whatever state
        // the live connection is in.
        out.removeAll(QStringLiteral("MultiDB.db-wal"));
        out.removeAll(QStringLiteral("MultiDB.db-shm"));
        return out;
    }
    /** Makes every write of `event` on the register fail, as a full disk or a lost server would. */
    void breakRegister(const QString &event) const
    {
        // The event is pasted into the trigger, e.g. "INSERT" gives BEFORE INSERT ON MultiDBTable.
        // SQLite can abort inline, while PostgreSQL needs a trigger function first.
        if (store->db().engine() == Engine::SQLite) {
            store->db().execute(QStringLiteral("CREATE TRIGGER broken BEFORE %1 ON MultiDBTable "
                                               "BEGIN SELECT RAISE(ABORT, 'register is broken'); END")
                                    .arg(event));
        } else {
            store->db().execute(QStringLiteral("CREATE FUNCTION broken() RETURNS trigger LANGUAGE plpgsql AS "
                                               "$$BEGIN RAISE EXCEPTION 'register is broken'; END$$"));
            store->db().execute(
                QStringLiteral("CREATE TRIGGER broken BEFORE %1 ON MultiDBTable FOR EACH ROW EXECUTE FUNCTION broken()")
                    .arg(event));
        }
    }
};

QString uniqueName(const QString &prefix)
{
    // Id128 gives 32 hex digits without braces; keeping ten makes names like "slreg_" plus ten hex
    // digits, distinct enough for runs that share one server.
    return prefix + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Removes the register row and then drops the database. A register failure only warns, so the drop
// still runs.
void forgetServerAccountSet(const QString &name)
{
    try {
        auto reg = Database::openPostgres(testServer(), AccountSetFactory::ServerRegisterName);
        reg->run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName=:n"), {{QStringLiteral("n"), name}});
    } catch (const SalesError &e) {
        qWarning("could not unregister %s: %s", qPrintable(name), e.what());
    }
    dropPgDatabase(name);
}

}

class TstAccountSets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Installs a provider that reports no input methods for the whole run.
    void initTestCase() { InputMethods::setProvider([] { return QStringList(); }); }
    // Destroys the shared fixture that refusedNames builds lazily.
    void cleanupTestCase() { m_refusals.reset(); }
    void init()
    {
        SL_REQUIRE_ENGINE();
        // Chosen by name prefix: renaming a "pg" test removes its skip on other engines.
        const bool pgTest = QByteArray(QTest::currentTestFunction()).startsWith("pg");
        if (pgTest && engineUnderTest() != Engine::PostgreSQL)
            QSKIP("needs the PostgreSQL server");
    }

    void createCopiesTemplateAndRegisters_data();
    void createCopiesTemplateAndRegisters();
    void refusedNames_data();
    void refusedNames();
    void failedInsertLeavesNoFile();
    void failedCopyLeavesNoRow();
    void deleteWithWrongPasswordKeepsBoth_data();
    void deleteWithWrongPasswordKeepsBoth();
    void deleteWithRightPasswordRemovesBoth();
    void deleteKeepsBothWhenTheRowCannotGo();
    void deleteKeepsBothWhenTheFileCannotGo();
    void changePassword();
    void plainPasswordOfAnOlderRegister();
    void serverNames_data();
    void serverNames();

    void pgServerRegisterListsAccountSets();
    void pgServerInitEndToEnd();
    void pgServerInitRefusesExistingDatabase();

private:
    // Refused names change nothing, so one home serves every row.
    std::unique_ptr<Fixture> m_refusals;
};

void TstAccountSets::createCopiesTemplateAndRegisters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    // Each row pairs what is typed with the password that should take effect. Empty or blank input
    // falls back to DefaultPassword.
    QTest::newRow("empty gives the default") << QString() << AccountSetStore::DefaultPassword;
    QTest::newRow("blanks give the default") << QStringLiteral("   ") << AccountSetStore::DefaultPassword;
    // Only the outer blanks go, e.g. "  s3 cret " becomes "s3 cret" with the inner space kept.
    QTest::newRow("typed, trimmed") << QStringLiteral("  s3 cret ") << QStringLiteral("s3 cret");
}

void TstAccountSets::createCopiesTemplateAndRegisters()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    Fixture f;
    const int before = f.rowCount();
    // One second earlier, plus another second of slack below, covers timestamps stored without
    // fractions of a second.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    // Name and note are padded; the checks below use "Shop A" and the note without its blanks, so
    // create trims both.
    f.store->create(QStringLiteral("  Shop A "), typed, QStringLiteral(" 门店 A "));

    QVERIFY(QFile::exists(f.file(QStringLiteral("Shop A"))));
    // No file with a .part suffix may be left beside the new set.
    QVERIFY(!QFile::exists(f.file(QStringLiteral("Shop A")) + QStringLiteral(".part")));
    QCOMPARE(f.rowCount(), before + 1);
    {
        // A copy of the template: same tables, the built-in user.
        auto made = Database::openSqlite(f.file(QStringLiteral("Shop A")));
        QCOMPARE(made->scalar(QStringLiteral("SELECT UserCode FROM ZlUserInfo")).toString(), QStringLiteral("admin"));
        QVERIFY(made->scalar(QStringLiteral("SELECT count(*) FROM ZlFunModule")).toInt() > 0);
    }

    const QString stored = f.storedPassword(QStringLiteral("Shop A"));
    // The message prints the stored value if it is not in hash form.
    QVERIFY2(PasswordHash::isHash(stored), qPrintable(stored));
    QVERIFY(PasswordHash::verify(password, stored));
    // Blanks around the typed password are ignored, but case is not, and an empty password never
    // matches a set made with one.
    QVERIFY(f.store->checkPassword(QStringLiteral("Shop A"), QStringLiteral(" ") + password + QStringLiteral(" ")));
    QVERIFY(!f.store->checkPassword(QStringLiteral("Shop A"), password.toUpper()));
    QVERIFY(!f.store->checkPassword(QStringLiteral("Shop A"), QString()));

    const QList<AccountSetEntry> entries = f.store->list();
    const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                 [](const AccountSetEntry &e) { return e.name == QLatin1String("Shop A"); });
    QVERIFY(it != entries.cend());
    QCOMPARE(it->note, QStringLiteral("门店 A"));
    // The created field must have exactly the yyyy-MM-dd HH:mm:ss shape before it is parsed and
    // checked against the time window.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(it->created).hasMatch(),
             qPrintable(it->created));
    const QDateTime created = QDateTime::fromString(it->created, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(created >= start.addSecs(-1) && created <= QDateTime::currentDateTime().addSecs(1));
}

void TstAccountSets::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<NameCheck>("expected");
    QTest::newRow("empty") << QString() << NameCheck::Empty;
    QTest::newRow("blanks") << QStringLiteral("   ") << NameCheck::Empty;
    // Case is ignored: the upper-case spellings map to the same result as the mixed-case ones.
    QTest::newRow("template file name") << QStringLiteral("zvSale.MDB") << NameCheck::Template;
    QTest::newRow("template upper case") << QStringLiteral("ZVSALE.MDB") << NameCheck::Template;
    QTest::newRow("template file here") << QStringLiteral(" zvsale.db ") << NameCheck::Template;
    QTest::newRow("template without extension") << QStringLiteral("zvSale") << NameCheck::FileExists;
    QTest::newRow("template other case") << QStringLiteral("ZVSALE") << NameCheck::FileExists;
    QTest::newRow("register") << QStringLiteral("multidb") << NameCheck::FileExists;
    QTest::newRow("register file name") << QStringLiteral("MultiDB.db") << NameCheck::Reserved;
    QTest::newRow("default set") << QStringLiteral("默认账套") << NameCheck::FileExists;
    // The fixture registers "Ghost" with no file, so this row also shows that the register lookup
    // ignores case.
    QTest::newRow("registered without file") << QStringLiteral("GHOST") << NameCheck::Registered;
    const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Nine characters, one row each, named after the character, e.g. "character :" with the name
    // "a:b".
    for (const QChar c : forbidden)
        QTest::addRow("character %c", c.toLatin1()) << QStringLiteral("a%1b").arg(c) << NameCheck::Invalid;
    QTest::newRow("tab") << QStringLiteral("a\tb") << NameCheck::Invalid;
    // The literal is split so the b is not read as a third hex digit of the \x01 escape.
    QTest::newRow("control character") << QStringLiteral("a\x01" "b") << NameCheck::Invalid;
    QTest::newRow("delete character") << QStringLiteral("a\x7f" "b") << NameCheck::Invalid;
    QTest::newRow("dot") << QStringLiteral(".") << NameCheck::Invalid;
    QTest::newRow("dot dot") << QStringLiteral("..") << NameCheck::Invalid;
    QTest::newRow("trailing dot") << QStringLiteral("Shop.") << NameCheck::Invalid;
    QTest::newRow("device name") << QStringLiteral("con") << NameCheck::Invalid;
    QTest::newRow("device name with extension") << QStringLiteral("LPT1.old") << NameCheck::Invalid;
    // A name of 201 copies of one character.
    QTest::newRow("too long") << QString(201, u'账') << NameCheck::Invalid;
}

void TstAccountSets::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(NameCheck, expected);
    // Built once and reused, because a refused name changes neither files nor rows.
    if (!m_refusals) {
        m_refusals = std::make_unique<Fixture>();
        // Gives the "registered without file" row a row without a file.
        m_refusals->store->registerAccountSet(QStringLiteral("Ghost"), QString(), QString());
    }
    const Fixture &f = *m_refusals;
    const QStringList files = f.dataFiles();
    const int rows = f.rowCount();

    // checkNewName and create must agree: create throws exactly the message for the same
    // NameCheck.
    QCOMPARE(f.store->checkNewName(name), expected);
    try {
        f.store->create(name, QString(), QString());
        QFAIL("a refused name was created");
    } catch (const SalesError &e) {
        QCOMPARE(e.message(), AccountSetStore::nameCheckMessage(expected));
    }
    // Nothing may appear in the data folder or the register after the refusal.
    QCOMPARE(f.dataFiles(), files);
    QCOMPARE(f.rowCount(), rows);
}

void TstAccountSets::failedInsertLeavesNoFile()
{
    Fixture f;
    const QStringList files = f.dataFiles();
    // With inserts failing, create must undo its file copy, so the folder listing is unchanged.
    f.breakRegister(QStringLiteral("INSERT"));
    QVERIFY_THROWS_EXCEPTION(SalesError, f.store->create(QStringLiteral("Shop B"), QString(), QString()));
    QCOMPARE(f.dataFiles(), files);
    QVERIFY(!f.hasRow(QStringLiteral("Shop B")));
}

void TstAccountSets::failedCopyLeavesNoRow()
{
    Fixture f;
    // Without the template the copy fails, and no register row may be written for it.
    QVERIFY(QFile::remove(f.file(AccountSetFactory::TemplateName)));
    const QStringList files = f.dataFiles();
    QVERIFY_THROWS_EXCEPTION(SalesError, f.store->create(QStringLiteral("Shop B"), QString(), QString()));
    QCOMPARE(f.dataFiles(), files);
    QVERIFY(!f.hasRow(QStringLiteral("Shop B")));
}

void TstAccountSets::deleteWithWrongPasswordKeepsBoth_data()
{
    QTest::addColumn<QString>("password");
    // Empty, upper-cased and one character longer: matching is exact, with no case folding and no
    // prefix match.
    QTest::newRow("empty") << QString();
    QTest::newRow("other case") << AccountSetStore::DefaultPassword.toUpper();
    QTest::newRow("longer") << AccountSetStore::DefaultPassword + u'1';
}

void TstAccountSets::deleteWithWrongPasswordKeepsBoth()
{
    QFETCH(QString, password);
    Fixture f;
    f.store->create(QStringLiteral("Shop A"), QString(), QString());
    // A wrong password gives WrongPassword, not an exception, and both file and row stay.
    QCOMPARE(f.store->remove(QStringLiteral("Shop A"), password), RemoveResult::WrongPassword);
    QVERIFY(QFile::exists(f.file(QStringLiteral("Shop A"))));
    QVERIFY(f.hasRow(QStringLiteral("Shop A")));
}

void TstAccountSets::deleteWithRightPasswordRemovesBoth()
{
    Fixture f;
    f.store->create(QStringLiteral("Shop A"), QString(), QString());
    // Taken before the open, so the companions made by the open are expected to go along with the
    // set file.
    const QStringList files = f.dataFiles();
    {
        // Opened once, as the program does: the file gets WAL companions.
        auto opened = Database::openSqlite(f.file(QStringLiteral("Shop A")));
        opened->execute(QStringLiteral("CREATE TABLE scratch (x integer)"));
    }
    // Name and password are both accepted with surrounding blanks.
    QCOMPARE(f.store->remove(QStringLiteral(" Shop A "), QStringLiteral(" wn-t.qzx ")), RemoveResult::Removed);
    QVERIFY(!f.hasRow(QStringLiteral("Shop A")));
    QStringList expected = files;
    expected.removeAll(QStringLiteral("Shop A.db"));
    // Only "Shop A.db" is missing afterwards; its WAL companions must be gone too.
    QCOMPARE(f.dataFiles(), expected);
    // Another delete finds nothing to delete.
    QCOMPARE(f.store->remove(QStringLiteral("Shop A"), AccountSetStore::DefaultPassword), RemoveResult::FileMissing);
}

void TstAccountSets::deleteKeepsBothWhenTheRowCannotGo()
{
    Fixture f;
    f.store->create(QStringLiteral("Shop A"), QString(), QString());
    // With deletes failing, remove throws, and the file must still be in place, so the file is not
    // removed before the row.
    f.breakRegister(QStringLiteral("DELETE"));
    QVERIFY_THROWS_EXCEPTION(SalesError, f.store->remove(QStringLiteral("Shop A"), AccountSetStore::DefaultPassword));
    QVERIFY(QFile::exists(f.file(QStringLiteral("Shop A"))));
    QVERIFY(f.hasRow(QStringLiteral("Shop A")));
}

void TstAccountSets::deleteKeepsBothWhenTheFileCannotGo()
{
    Fixture f;
    f.store->create(QStringLiteral("Shop A"), QString(), QString());
    // The file is moved aside while the row goes; a folder in that place makes the move fail.
    const QString aside = f.file(QStringLiteral("Shop A")) + QStringLiteral(".deleting");
    // Creates a non-empty folder at the aside path so that moving the set file there fails.
    QVERIFY(QDir().mkpath(aside + QStringLiteral("/blocker")));
    // That failure is reported as FileNotRemoved rather than thrown, and the file is back as a
    // regular file with its row kept.
    QCOMPARE(f.store->remove(QStringLiteral("Shop A"), AccountSetStore::DefaultPassword), RemoveResult::FileNotRemoved);
    QVERIFY(QFileInfo(f.file(QStringLiteral("Shop A"))).isFile());
    QVERIFY(f.hasRow(QStringLiteral("Shop A")));
}

void TstAccountSets::changePassword()
{
    Fixture f;
    f.store->create(QStringLiteral("Shop A"), QString(), QString());
    const QString before = f.storedPassword(QStringLiteral("Shop A"));

    // A wrong old password returns false and leaves the stored value untouched.
    QVERIFY(!f.store->changePassword(QStringLiteral("Shop A"), QStringLiteral("wrong"), QStringLiteral("n1")));
    QCOMPARE(f.storedPassword(QStringLiteral("Shop A")), before);

    // The new password is trimmed, so " n1 " becomes "n1".
    QVERIFY(f.store->changePassword(QStringLiteral("Shop A"), AccountSetStore::DefaultPassword, QStringLiteral(" n1 ")));
    QVERIFY(f.store->checkPassword(QStringLiteral("Shop A"), QStringLiteral("n1")));
    QVERIFY(!f.store->checkPassword(QStringLiteral("Shop A"), AccountSetStore::DefaultPassword));
    QVERIFY(PasswordHash::isHash(f.storedPassword(QStringLiteral("Shop A"))));

    // An empty new password is allowed and is then the password.
    QVERIFY(f.store->changePassword(QStringLiteral("Shop A"), QStringLiteral("n1"), QString()));
    QVERIFY(f.store->checkPassword(QStringLiteral("Shop A"), QString()));
    // The blanks trim to the empty password just set, so the delete succeeds.
    QCOMPARE(f.store->remove(QStringLiteral("Shop A"), QStringLiteral("  ")), RemoveResult::Removed);
}

void TstAccountSets::plainPasswordOfAnOlderRegister()
{
    Fixture f;
    f.store->create(QStringLiteral("Shop A"), QString(), QString());
    // Writes the password as plain text into the register, not as a hash.
    f.store->db().run(QStringLiteral("UPDATE MultiDBTable SET DBPwd='abc' WHERE DBName='Shop A'"));
    // Plain stored passwords are still compared case-sensitively.
    QVERIFY(!f.store->checkPassword(QStringLiteral("Shop A"), QStringLiteral("ABC")));
    // Changing from a plain password is accepted and stores the new one as a hash.
    QVERIFY(f.store->changePassword(QStringLiteral("Shop A"), QStringLiteral("abc"), QStringLiteral("xyz")));
    QVERIFY(PasswordHash::isHash(f.storedPassword(QStringLiteral("Shop A"))));
    f.store->db().run(QStringLiteral("UPDATE MultiDBTable SET DBPwd=NULL WHERE DBName='Shop A'"));
    // A NULL password matches nothing, not even an empty one.
    QCOMPARE(f.store->remove(QStringLiteral("Shop A"), QString()), RemoveResult::WrongPassword);
}

void TstAccountSets::serverNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("Shop A") << true;
    QTest::newRow("chinese") << QStringLiteral("二〇二四年账套") << true;
    QTest::newRow("register") << QStringLiteral("mutildb") << false;
    QTest::newRow("maintenance") << QStringLiteral("postgres") << false;
    QTest::newRow("template") << QStringLiteral("template1") << false;
    QTest::newRow("quote") << QStringLiteral("a\"b") << false;
    // PostgreSQL identifiers hold at most 63 bytes. This character takes 3 bytes in UTF-8, so 21
    // copies make 63 bytes and pass, while 22 make 66 and fail.
    QTest::newRow("63 bytes") << QString(21, u'账') << true;
    QTest::newRow("66 bytes") << QString(22, u'账') << false;
}

void TstAccountSets::serverNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(AccountSetStore::isValidServerName(name), valid);
}

void TstAccountSets::pgServerRegisterListsAccountSets()
{
    AccountSetStore::ensureServerRegister(testServer());
    // Another run may just have made it: a second call changes nothing.
    const auto again = AccountSetStore::ensureServerRegister(testServer());
    // The first call may or may not create anything, but the second must report that neither
    // database nor tables were made.
    QVERIFY(!again.createdDatabase && !again.createdTables);

    auto store = AccountSetStore::openServer(testServer());
    // A server store has no local account-set files.
    QVERIFY(!store->hasFiles());
    const QString name = uniqueName(QStringLiteral("slreg"));
    store->registerAccountSet(name, QString(), QStringLiteral("分店"));
    // The guard also runs when a failed QVERIFY returns early.
    const auto cleanup = qScopeGuard([&] { forgetServerAccountSet(name); });

    const QList<AccountSetEntry> entries = store->list();
    QVERIFY(std::any_of(entries.cbegin(), entries.cend(), [&](const AccountSetEntry &e) {
        return e.name == name && e.note == QStringLiteral("分店");
    }));
    // Registered with an empty password, the set takes DefaultPassword.
    QVERIFY(store->checkPassword(name, AccountSetStore::DefaultPassword));
    // A name differing only in case counts as a duplicate.
    QVERIFY_THROWS_EXCEPTION(SalesError, store->registerAccountSet(name.toUpper(), QString(), QString()));
    // Networked account sets are made on the server, never from a local template.
    QVERIFY_THROWS_EXCEPTION(SalesError, store->create(uniqueName(QStringLiteral("slreg")), QString(), QString()));
}

void TstAccountSets::pgServerInitEndToEnd()
{
    TestHome home;
    const QString name = uniqueName(QStringLiteral("slinit"));
    const auto cleanup = qScopeGuard([&] { forgetServerAccountSet(name); });
    // --write-settings makes the run write the home's settings, which the startup checks below
    // read.
    const CliResult r = runCli(home, {QStringLiteral("server-init"), QStringLiteral("--pg"), testServerConnInfo(),
                                      QStringLiteral("--account"), name, QStringLiteral("--write-settings")});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // Both the database creation and the register entry must be reported on standard output.
    QVERIFY2(r.out.contains(QStringLiteral("account set database %1: created").arg(name)), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("account set %1: registered in MultiDBTable").arg(name)), qPrintable(r.out));

    {
        auto store = AccountSetStore::openServer(testServer());
        QVERIFY(store->isRegistered(name));
        QVERIFY(store->checkPassword(name, AccountSetStore::DefaultPassword));
        auto account = Database::openPostgres(testServer(), name);
        QCOMPARE(account->scalar(QStringLiteral("SELECT UserCode FROM ZlUserInfo")).toString(), QStringLiteral("admin"));
    }

    // The home now starts networked and connects to the new account set.
    AppContext ctx;
    ctx.AppPath = home.path();
    Startup::readEditionFlags(ctx);
    // The written settings switch the home to the networked edition, which then asks for an
    // account set.
    QCOMPARE(ctx.DBType, Edition::On);
    QVERIFY(Startup::needsChooser(ctx));
    ctx.AccountSet = name;
    QStringList errors;
    Tdm dm(ctx);
    // Only the first hook is set; it collects error texts so a failed connect shows them.
    dm.setHooks({[&errors](const QString &text, const QString &) { errors << text; }, {}, {}, {}});
    // DataModuleCreate must connect to the PostgreSQL database named after the new account set.
    QVERIFY2(dm.DataModuleCreate(), qPrintable(errors.join(u'\n')));
    QCOMPARE(dm.ADOCon().engine(), Engine::PostgreSQL);
    QCOMPARE(dm.ADOCon().target(), name);
    dm.closeConnections();
}

void TstAccountSets::pgServerInitRefusesExistingDatabase()
{
    TestHome home;
    const QString name = uniqueName(QStringLiteral("slinit"));
    const auto cleanup = qScopeGuard([&] { forgetServerAccountSet(name); });
    const QStringList args = {QStringLiteral("server-init"), QStringLiteral("--pg"), testServerConnInfo(),
                              QStringLiteral("--account"), name, QStringLiteral("--password"), QStringLiteral("p1")};
    const CliResult first = runCli(home, args);
    QVERIFY2(first.code == 0, qPrintable(first.out + first.err));
    {
        // Something written into the account set must survive the refused second run.
        auto account = Database::openPostgres(testServer(), name);
        account->run(QStringLiteral("INSERT INTO ZlCompany (CompanyName) VALUES ('kept')"));
    }
    const CliResult second = runCli(home, args);
    // The second run must fail with exit code 1 and an error naming the database, leaving its
    // contents alone.
    QCOMPARE(second.code, 1);
    QVERIFY2(second.err.contains(QStringLiteral("服务器上已有数据库“%1”").arg(name)), qPrintable(second.err));
    auto account = Database::openPostgres(testServer(), name);
    QCOMPARE(account->scalar(QStringLiteral("SELECT CompanyName FROM ZlCompany")).toString(), QStringLiteral("kept"));
    auto store = AccountSetStore::openServer(testServer());
    // The register row is kept too, still with the first run's password.
    QVERIFY(store->checkPassword(name, QStringLiteral("p1")));
    // Without --write-settings the home is left alone.
    QVERIFY(!QFile::exists(home.file(QStringLiteral("SysSet.ini"))));
}

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class lives in
// this .cpp file.
QTEST_GUILESS_MAIN(TstAccountSets)
#include "tst_accountsets.moc"

/*
 * Tests settings handling in two layers. The first is the INI reader and writer on its own:
 * section and key names match without regard to case, comments and line order survive a save,
 * integers parse with a fallback default, and ANSI-encoded text loads. The second is the start-up
 * path, which seeds a home, reads the edition flags and builds the data module. That path writes
 * the settings file on a first run and reads an existing file without completing it. Started
 * bundles a temporary home, an AppContext and a Tdm, and records each error text so failed starts
 * can be checked.
 */
#include "app/inifile.h"
#include "app/inputmethods.h"
#include "app/programhome.h"
#include "app/startup.h"
#include "data/accountsetfactory.h"
#include "data/datamodule.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QtTest>

namespace {

/** A home with the databases a first start makes, and a data module over it. */
struct Started
{
    TestHome home;
    AppContext ctx;
    std::unique_ptr<Tdm> dm;
    // Collects the first argument of every call to the data module's first hook; tests assert on
    // its count and on the file name in the text.
    QStringList errors;

    // Replays the start-up order: seed the home, ensure the local databases, read the edition
    // flags into ctx, then build and create the data module. Hooks are set before DataModuleCreate
    // so errors raised while it runs reach errors. Returns DataModuleCreate's result.
    bool start()
    {
        ctx.AppPath = home.path();
        ProgramHome::seedDefaults(ctx.AppPath);
        AccountSetFactory::ensureLocalDatabases(ctx.AppPath);
        Startup::readEditionFlags(ctx);
        dm = std::make_unique<Tdm>(ctx);
        dm->setHooks({[this](const QString &t, const QString &) { errors << t; }, {}, {}, {}});
        return dm->DataModuleCreate();
    }
};

}

class TstSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every test starts with a provider that lists no installed input methods, so ImeName stays
    // empty unless a test installs its own; cleanup clears the provider again.
    void init() { InputMethods::setProvider([] { return QStringList(); }); }
    void cleanup() { InputMethods::setProvider({}); }

    void iniIsCaseInsensitiveAndKeepsLines();
    void iniEraseKeyRemovesRepeatedLines();
    void iniReadsIntegers_data();
    void iniReadsIntegers();
    void iniReadsAnsiFile();
    void firstRunWritesExactlyTheFirstRunKeys();
    void existingFileIsReadWithDefaults();
    void editionFlagsNeedTheSysSetSection_data();
    void editionFlagsNeedTheSysSetSection();
    void inputMethodFallsBackToFirstInstalled();
    void companyRowIsLoaded();
    void unwritableSettingsFileIsReported();
    void unreadableSettingsFileIsReported();
};

// Writes under differently cased names replace the existing line in place. A new key is appended
// at the end of its section, and a new section with non-ASCII names is added at the end. The saved
// file keeps its leading comment and the untouched section with CRLF endings.
void TstSettings::iniIsCaseInsensitiveAndKeepsLines()
{
    TestHome home;
    home.writeFile(QStringLiteral("a.ini"), "; comment kept\r\n[servercfg]\r\nServerIp=10.0.0.5\r\nOther=x\r\n\r\n[Z]\r\nk=v\r\n");
    IniFile ini(home.file(QStringLiteral("a.ini")));
    QVERIFY(ini.load());
    QCOMPARE(ini.readString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP")), QStringLiteral("10.0.0.5"));
    ini.writeString(QStringLiteral("SERVERCFG"), QStringLiteral("serverip"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QStringLiteral("5433"));
    ini.writeString(QStringLiteral("新节"), QStringLiteral("名称"), QStringLiteral("张三"));
    QVERIFY(ini.save());

    IniFile again(home.file(QStringLiteral("a.ini")));
    QVERIFY(again.load());
    // The key keeps its first spelling, ServerIp, even though it was written as serverip;
    // ServerPort lands after Other.
    QCOMPARE(again.keys(QStringLiteral("Servercfg")),
             QStringList({QStringLiteral("ServerIp"), QStringLiteral("Other"), QStringLiteral("ServerPort")}));
    QCOMPARE(again.readString(QStringLiteral("servercfg"), QStringLiteral("SERVERIP")), QStringLiteral("127.0.0.1"));
    QCOMPARE(again.readString(QStringLiteral("新节"), QStringLiteral("名称")), QStringLiteral("张三"));
    const QByteArray text = home.readFile(QStringLiteral("a.ini"));
    QVERIFY(text.startsWith("; comment kept\r\n"));
    QVERIFY(text.contains("[Z]\r\nk=v"));
}

// A key written twice (by hand, or under a section header that was damaged)
// reads as its first line; erased, it must not come back as the second.
void TstSettings::iniEraseKeyRemovesRepeatedLines()
{
    TestHome home;
    home.writeFile(QStringLiteral("a.ini"), "[Set]\r\nc01=100\r\nkeep=1\r\nC01=1;5\r\n[Other]\r\nc01=x\r\n");
    IniFile ini(home.file(QStringLiteral("a.ini")));
    QVERIFY(ini.load());
    QCOMPARE(ini.readString(QStringLiteral("Set"), QStringLiteral("c01")), QStringLiteral("100"));
    // Erasing under different case drops both the c01 and C01 lines in Set, but the c01 under
    // Other must stay.
    ini.eraseKey(QStringLiteral("set"), QStringLiteral("C01"));
    QVERIFY(!ini.hasKey(QStringLiteral("Set"), QStringLiteral("c01")));
    QCOMPARE(ini.keys(QStringLiteral("Set")), QStringList{QStringLiteral("keep")});
    QCOMPARE(ini.readString(QStringLiteral("Other"), QStringLiteral("c01")), QStringLiteral("x"));
}

// A value that is not a whole integer reads as the default passed in, 8. That covers letters, an
// empty value and a decimal such as 9.5; a leading minus sign is accepted.
void TstSettings::iniReadsIntegers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << QByteArray("12") << 12;
    QTest::newRow("letters read as default") << QByteArray("abc") << 8;
    QTest::newRow("empty read as default") << QByteArray("") << 8;
    QTest::newRow("decimal read as default") << QByteArray("9.5") << 8;
    QTest::newRow("negative") << QByteArray("-3") << -3;
}

void TstSettings::iniReadsIntegers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    TestHome home;
    // LF-only line endings here, unlike the CRLF files above, so load has to accept both.
    home.writeFile(QStringLiteral("SysSet.ini"), "[SysSet]\nFontSize=" + value + "\n");
    IniFile ini(home.file(QStringLiteral("SysSet.ini")));
    QVERIFY(ini.load());
    QCOMPARE(ini.readInteger(QStringLiteral("SysSet"), QStringLiteral("FontSize"), 8), expected);
}

void TstSettings::iniReadsAnsiFile()
{
    TestHome home;
    // "DefaultEmp=张三" in the Chinese ANSI code page.
    home.writeFile(QStringLiteral("SysSet.ini"), QByteArray("[SysSet]\r\nDefaultEmp=\xD5\xC5\xC8\xFD\r\n"));
    IniFile ini(home.file(QStringLiteral("SysSet.ini")));
    QVERIFY(ini.load());
    QCOMPARE(ini.readString(QStringLiteral("SysSet"), QStringLiteral("DefaultEmp")), QStringLiteral("张三"));
}

// With no settings file, start-up writes it byte for byte as expected: three sections in fixed
// order with CRLF endings. The context holds the same values, and AutoDir, which is not written,
// is built from the home path plus Backup.
void TstSettings::firstRunWritesExactlyTheFirstRunKeys()
{
    Started s;
    QVERIFY(!QFile::exists(s.home.file(QStringLiteral("SysSet.ini"))));
    QVERIFY2(s.start(), qPrintable(s.errors.join(u'\n')));
    const QByteArray expected =
        "[FloatSet]\r\nPriceSet=0.00\r\nCountSet=0.\r\nMoneySet=0.00\r\n"
        "[SysSet]\r\nUpdataCnt=0\r\nDefaultEmp=\r\nFontSize=8\r\nSelectPrice=1\r\nMultiDB=326\r\nOutIfTip=0\r\n"
        "IfLogin=0\r\nAutoBackup=0\r\nFirstRun=0\r\nHelpTip=0\r\nDBType=326\r\nLastLoginUser=admin\r\n"
        "[Servercfg]\r\nLinkFlag=1\r\nServerIP=127.0.0.1\r\nLoginNetName=postgres\r\nPWD=\r\n";
    QCOMPARE(s.home.readFile(QStringLiteral("SysSet.ini")), expected);
    // The written CountSet value 0. is what the context holds, unlike the two-decimal fallback
    // that existingFileIsReadWithDefaults sees when the key is absent.
    QCOMPARE(s.ctx.CountSet, QStringLiteral("0."));
    QCOMPARE(s.ctx.PriceSet, QStringLiteral("0.00"));
    QCOMPARE(s.ctx.FontSize, 8);
    QCOMPARE(s.ctx.LastLoginUser, QStringLiteral("admin"));
    QCOMPARE(s.ctx.AutoDir, s.home.path() + QStringLiteral("Backup"));
    // Empty because init's provider lists no input methods and the file has no IME key.
    QCOMPARE(s.ctx.ImeName, QString());
    QCOMPARE(s.ctx.CompanyName, QString());
}

// A hand-written file with lower-case section and key names, an unparsable FontSize, a padded name
// and a non-default LinkFlag. Each value is read without regard to case, trimmed, or replaced by
// its default, and the file is left as found.
void TstSettings::existingFileIsReadWithDefaults()
{
    Started s;
    s.home.writeFile(QStringLiteral("SysSet.ini"),
                     "[sysset]\nfontsize=abc\nDefaultEmp= 李四 \nAutoDir=/srv/backup\n[Servercfg]\nLinkFlag=2\n");
    QVERIFY(s.start());
    QCOMPARE(s.ctx.FontSize, 8);
    QCOMPARE(s.ctx.CountSet, QStringLiteral("0.00")); // absent: two decimals
    QCOMPARE(s.ctx.DefaultEmp, QStringLiteral("李四"));
    QCOMPARE(s.ctx.AutoDir, QStringLiteral("/srv/backup"));
    QCOMPARE(s.ctx.LinkFlag, 2);
    // An existing file is not completed with first-run keys.
    QVERIFY(!s.home.readFile(QStringLiteral("SysSet.ini")).contains("SelectPrice"));
}

// Edition flags come only from a SysSet section. With no file, another section, or values that are
// not numbers, both flags stay 326. In these rows the chooser is expected exactly when either flag
// is not 326.
void TstSettings::editionFlagsNeedTheSysSetSection_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("multiDB");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<bool>("chooser");
    QTest::newRow("no file") << QByteArray() << 326 << 326 << false;
    QTest::newRow("no SysSet section") << QByteArray("[Other]\nDBType=929\n") << 326 << 326 << false;
    QTest::newRow("network") << QByteArray("[SysSet]\nDBType=929\n") << 326 << 929 << true;
    QTest::newRow("several sets") << QByteArray("[SysSet]\nMultiDB=929\nDBType=326\n") << 929 << 326 << true;
    QTest::newRow("garbage") << QByteArray("[SysSet]\nMultiDB=x\nDBType=\n") << 326 << 326 << false;
}

void TstSettings::editionFlagsNeedTheSysSetSection()
{
    QFETCH(QByteArray, content);
    QFETCH(int, multiDB);
    QFETCH(int, dbType);
    QFETCH(bool, chooser);
    TestHome home;
    if (!content.isNull())
        home.writeFile(QStringLiteral("SysSet.ini"), content);
    AppContext ctx;
    ctx.AppPath = home.path();
    Startup::readEditionFlags(ctx);
    QCOMPARE(ctx.MultiDB, multiDB);
    QCOMPARE(ctx.DBType, dbType);
    QCOMPARE(Startup::needsChooser(ctx), chooser);
    // Reading the flags must not create a settings file that was missing.
    QCOMPARE(QFile::exists(home.file(QStringLiteral("SysSet.ini"))), !content.isNull());
}

// With no IME saved, the first name the provider lists is used, trimmed of its spaces. After
// SysSet/IME is written straight to the file, GetIME returns the new value, so it picks up later
// changes to the file.
void TstSettings::inputMethodFallsBackToFirstInstalled()
{
    InputMethods::setProvider([] { return QStringList{QStringLiteral(" pinyin "), QStringLiteral("wubi")}; });
    Started s;
    QVERIFY(s.start());
    QCOMPARE(s.ctx.ImeName, QStringLiteral("pinyin"));

    // settingsPath names the same SysSet.ini that start wrote under the home.
    IniFile ini(s.ctx.settingsPath());
    QVERIFY(ini.load());
    ini.writeString(QStringLiteral("SysSet"), QStringLiteral("IME"), QStringLiteral("wubi"));
    QVERIFY(ini.save());
    QCOMPARE(s.dm->GetIME(), QStringLiteral("wubi"));
}

// A company row inserted after start is picked up by InitVar, which copies name, address and email
// into the context and trims the padded name.
void TstSettings::companyRowIsLoaded()
{
    Started s;
    QVERIFY(s.start());
    s.dm->ADOCon().run(QStringLiteral("INSERT INTO ZlCompany (CompanyName, CompanyAddr, CompanyEMail) VALUES (:n, :a, :e)"),
                       {{QStringLiteral("n"), QStringLiteral(" 东方商贸 ")},
                        {QStringLiteral("a"), QStringLiteral("上海")},
                        {QStringLiteral("e"), QStringLiteral("a@b.cn")}});
    s.dm->InitVar();
    QCOMPARE(s.ctx.CompanyName, QStringLiteral("东方商贸"));
    QCOMPARE(s.ctx.CompanyAddr, QStringLiteral("上海"));
    QCOMPARE(s.ctx.CompanyEmail, QStringLiteral("a@b.cn"));
}

void TstSettings::unwritableSettingsFileIsReported()
{
    Started s;
    // A folder where the file should be: it can be neither read nor written.
    QVERIFY(QDir(s.home.path()).mkdir(QStringLiteral("SysSet.ini")));
    QVERIFY(!s.start());
    // Exactly one error is reported, it names the file, and the data module asks for the program
    // to terminate.
    QCOMPARE(s.errors.size(), 1);
    QVERIFY2(s.errors.first().contains(QStringLiteral("SysSet.ini")), qPrintable(s.errors.first()));
    QVERIFY(s.dm->terminationRequested());
}

void TstSettings::unreadableSettingsFileIsReported()
{
    // Root ignores file mode bits, so clearing them would not make the file unreadable.
    if (geteuid() == 0)
        QSKIP("root reads files regardless of their mode");
    Started s;
    s.home.writeFile(QStringLiteral("SysSet.ini"), "[SysSet]\n");
    // An empty Permissions value clears every read and write bit, so start must fail and report
    // the file by name.
    QFile::setPermissions(s.home.file(QStringLiteral("SysSet.ini")), QFileDevice::Permissions());
    QVERIFY(!s.start());
    QVERIFY(s.errors.first().contains(QStringLiteral("SysSet.ini")));
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"

// The backup, restore and compaction commands of the main menu and the exit backup of "备份退出".
#include "tst_maintenance_common.h"

#include "app/application.h"
#include "app/closedialog.h"
#include "app/mainwindow.h"
#include "app/session.h"
#include "maintenance/maintenancecommands.h"
#include "maintenance/progressscope.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testsession.h"

#include <QAbstractButton>
#include <QAction>
#include <QProgressDialog>
#include <QRegularExpression>

namespace Msg = MaintenanceCommands::Messages;

// Qt Test fixture that drives the maintenance commands through a real TfrmMain. Each case gets a
// fresh demo book, a fresh main window and a stubbed file chooser that answers from m_answers.
class TstMaintenanceWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void networkEditionSendsToTheServer_data();
    void networkEditionSendsToTheServer();
    void backupFromTheMenu();
    void restoreFromTheMenu();
    void restoreRefusesAFileThatIsNoAccountSet();
    void compactionAsksForABackupFirst();
    void compactionFromTheMenu();
    void exitBackupFromTheExitDialog();
    void exitBackupIntoAMissingFolder();
    void networkExitBackup();
    void progressShowsTheStep();

private:
    // Only the SQLite engine counts as the stand-alone edition here; every other engine runs only
    // the network-edition cases.
    bool standAlone() const { return engineUnderTest() == Engine::SQLite; }
    void run(const QString &menu);
    /** The next file dialog answers `file` (empty: Cancel); records what was asked. */
    void answerFile(const QString &file);

    std::unique_ptr<TestSession> m_session;
    std::unique_ptr<TfrmMain> m_main;
    // Every FileRequest the commands handed to the stubbed chooser, in order, so cases can check
    // its title, folder and save mode.
    QList<MaintenanceCommands::FileRequest> m_asked;
    // Queue of chooser replies: answerFile appends, and the chooser takes from the front.
    QStringList m_answers;
};

// The order matters. The session and demo book must exist before the window is built, and the
// window is handed to Session and Application before any command runs. The chooser lambda records
// each request and pops the first queued answer; when the queue is empty it returns an empty
// QString, so an unplanned dialog behaves like Cancel.
void TstMaintenanceWindows::init()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
    fillSmallDemoBook(m_session->db());
    m_main = std::make_unique<TfrmMain>();
    Session::setMainWindow(m_main.get());
    Application::registerWindows(*m_main);
    m_asked.clear();
    m_answers.clear();
    MaintenanceCommands::setFileChooser([this](const MaintenanceCommands::FileRequest &r) {
        m_asked << r;
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
}

// Reverses init. The chooser and the main-window registration are cleared before the window is
// destroyed, so neither global is left pointing at a deleted TfrmMain. The window then goes before
// the session it reads.
void TstMaintenanceWindows::cleanup()
{
    MaintenanceCommands::setFileChooser({});
    Session::setMainWindow(nullptr);
    m_main.reset();
    m_session.reset();
}

// QVERIFY marks the case failed and returns from this helper only, so a missing or disabled item
// leaves the caller running and its later checks fail too.
void TstMaintenanceWindows::run(const QString &menu)
{
    QAction *a = m_main->menuItem(menu);
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

void TstMaintenanceWindows::answerFile(const QString &file)
{
    m_answers << file;
}

// Each row pairs a maintenance menu item with the warning that the network edition shows in place
// of doing the work.
void TstMaintenanceWindows::networkEditionSendsToTheServer_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("warning");
    QTest::newRow("backup") << "mmBackup" << Msg::BackupNetwork;
    QTest::newRow("restore") << "mmRest" << Msg::RestoreNetwork;
    QTest::newRow("compaction") << "mmReBuildData" << Msg::CompactNetwork;
}

// With DBType set to Edition::On, the command must show exactly one warning, never ask for a file
// and leave the book's digest unchanged.
void TstMaintenanceWindows::networkEditionSendsToTheServer()
{
    QFETCH(QString, menu);
    QFETCH(QString, warning);
    m_session->ctx().DBType = Edition::On;
    const QByteArray digest = bookDigest(m_session->db());
    MessageRecorder rec;
    run(menu);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), warning);
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(bookDigest(m_session->db()), digest);
}

// Three runs share one recorder. A cancelled chooser gives no message, a plain name is saved with
// ".db" added, and naming an existing file fails without touching it.
void TstMaintenanceWindows::backupFromTheMenu()
{
    if (!standAlone())
        QSKIP("the stand-alone edition's command (the network edition's answer is tested above)");
    const QString folder = m_session->home().file(QStringLiteral("Backup"));
    MessageRecorder rec;
    answerFile(QString());
    run(QStringLiteral("mmBackup"));
    QCOMPARE(rec.count(), 0);  // cancelled
    QCOMPARE(m_asked.size(), 1);
    QVERIFY(m_asked[0].save);
    QCOMPARE(m_asked[0].title, QStringLiteral("备份当前帐套"));
    QCOMPARE(QDir::cleanPath(m_asked[0].folder), QDir::cleanPath(folder));

    // The answer has no extension, yet the check below opens 月底.db, so the command appends ".db".
    answerFile(folder + QStringLiteral("/月底"));
    run(QStringLiteral("mmBackup"));
    QCOMPARE(rec.lastText(), Msg::BackupDone);
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    QCOMPARE(bookDigest(*Database::openSqlite(folder + QStringLiteral("/月底.db"))), bookDigest(m_session->db()));

    const QByteArray bytes = fileBytes(folder + QStringLiteral("/月底.db"));
    // Backing up onto the copy just made must fail; the byte comparison below shows the earlier
    // copy survives unchanged.
    answerFile(folder + QStringLiteral("/月底.db"));
    run(QStringLiteral("mmBackup"));
    QCOMPARE(rec.lastText(), Msg::BackupFailed);
    QCOMPARE(rec.lastTitle(), QStringLiteral("错误提示"));
    QCOMPARE(fileBytes(folder + QStringLiteral("/月底.db")), bytes);
    // The open windows' connection keeps working.
    QVERIFY(rowCount(Session::db(), QStringLiteral("SXCH")) > 0);
}

// Makes a backup first, then deletes every SXSK row so the restore has something to undo. The
// digest taken before the delete is what the restored book must match.
void TstMaintenanceWindows::restoreFromTheMenu()
{
    if (!standAlone())
        QSKIP("the stand-alone edition's command");
    const QString folder = m_session->home().file(QStringLiteral("Backup"));
    QDir().mkpath(folder);
    MessageRecorder rec;
    const QByteArray original = bookDigest(m_session->db());
    answerFile(folder + QStringLiteral("/b.db"));
    run(QStringLiteral("mmBackup"));
    // The delete goes through the session's connection, so it changes the live account set that
    // the restore has to replace.
    Session::db().write(QStringLiteral("DELETE FROM SXSK"));

    // An open window holds the connection; it stays the same object and reads the restored set.
    const Database *held = &Session::db();
    // The address of the session's Database is kept so the restore can be shown to reuse the same
    // object rather than swap in a new one.
    answerFile(folder + QStringLiteral("/b.db"));
    run(QStringLiteral("mmRest"));
    QCOMPARE(&Session::db(), held);
    QCOMPARE(bookDigest(*held), original);
    QCOMPARE(m_asked.last().title, QStringLiteral("恢复当前帐套文件"));
    QVERIFY(!m_asked.last().save);
    QVERIFY2(rec.lastText().startsWith(Msg::RestoreDone), qPrintable(rec.lastText()));
    // Reconnected: the program goes on with the restored set.
    QVERIFY(Session::dm().isConnected());
    QCOMPARE(bookDigest(Session::db()), original);

    // A path that does not exist gives the SourceMissing error with the error title.
    answerFile(folder + QStringLiteral("/nosuch.db"));
    run(QStringLiteral("mmRest"));
    QCOMPARE(rec.lastText(), Msg::SourceMissing);
    QCOMPARE(rec.lastTitle(), QStringLiteral("错误提示"));
}

// A plain text file named like an account set must be turned down with one message, leaving the
// connection up and the digest unchanged.
void TstMaintenanceWindows::restoreRefusesAFileThatIsNoAccountSet()
{
    if (!standAlone())
        QSKIP("the stand-alone edition's command");
    m_session->home().writeFile(QStringLiteral("notes.db"), "text, not an account set");
    const QByteArray digest = bookDigest(m_session->db());
    MessageRecorder rec;
    answerFile(m_session->home().file(QStringLiteral("notes.db")));
    run(QStringLiteral("mmRest"));
    QCOMPARE(rec.count(), 1);
    QVERIFY2(rec.lastText().startsWith(Msg::RestoreNotAccountSet), qPrintable(rec.lastText()));
    QVERIFY(Session::dm().isConnected());
    QCOMPARE(bookDigest(Session::db()), digest);
}

// Answering No to the compaction question leads into the backup command. The chooser is asked once
// with the backup title, and cancelling it ends the run without a second message.
void TstMaintenanceWindows::compactionAsksForABackupFirst()
{
    if (!standAlone())
        QSKIP("the stand-alone edition's command");
    MessageRecorder rec;
    rec.answerNext(false);  // No: back up first
    answerFile(QString());
    run(QStringLiteral("mmReBuildData"));
    QCOMPARE(rec.messages().first().text, Msg::CompactQuestion);
    QCOMPARE(rec.messages().first().title, QStringLiteral("系统询问"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked[0].title, QStringLiteral("备份当前帐套"));
}

// The first run compacts with the connection and the digest intact. The second run meets the
// account set file already held by another connection and must stop with the CompactError warning.
void TstMaintenanceWindows::compactionFromTheMenu()
{
    if (!standAlone())
        QSKIP("the stand-alone edition's command");
    const QByteArray digest = bookDigest(m_session->db());
    MessageRecorder rec;
    run(QStringLiteral("mmReBuildData"));
    QCOMPARE(rec.lastText(), Msg::CompactDone);
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    QVERIFY(Session::dm().isConnected());
    QCOMPARE(bookDigest(Session::db()), digest);

    // Another program holding the set: the compaction stops and says why; the set stays.
    auto other = Database::openSqlite(Session::dm().accountSetFile());
    run(QStringLiteral("mmReBuildData"));
    QVERIFY2(rec.lastText().startsWith(Msg::CompactError), qPrintable(rec.lastText()));
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QVERIFY(Session::dm().isConnected());
    QCOMPARE(bookDigest(Session::db()), digest);
}

// Each pass closes the main window and presses 备份退出 in the exit dialog through ModalDriver.
// Together the two passes must leave exactly two copies in AutoDir, each matching the live book.
void TstMaintenanceWindows::exitBackupFromTheExitDialog()
{
    if (!standAlone())
        QSKIP("the network exit backup is tested below");
    const QString folder = m_session->home().file(QStringLiteral("auto"));
    QDir().mkpath(folder);
    m_session->ctx().AutoDir = folder;
    m_main->show();
    for (int i = 0; i < 2; ++i) {
        m_main->show();
        bool enabled = false;
        ModalDriver<TfrmClose> driver([&](TfrmClose *d) {
            auto *b = d->findChild<QAbstractButton *>(QStringLiteral("btnBackupExit"));
            // The enabled state is read before the click because a click on a disabled button does
            // nothing, and the case would then test nothing.
            enabled = b->isEnabled();
            b->click();
        });
        QVERIFY(m_main->close());
        QVERIFY(driver.ran());
        QVERIFY(enabled);
    }
    // Two exits within the same second or not: two checked copies.
    const QStringList made = filesIn(folder);
    QCOMPARE(made.size(), 2);
    for (const QString &f : made) {
        // Names have the form date, space, time with underscores, and ".db". The optional "-2"
        // covers a second exit in the same second, so the two copies do not overwrite each other.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}_\d{2}_\d{2}(-2)?\.db$)")).match(f).hasMatch(),
                 qPrintable(f));
        QCOMPARE(bookDigest(*Database::openSqlite(folder + u'/' + f)), bookDigest(m_session->db()));
    }
}

void TstMaintenanceWindows::exitBackupIntoAMissingFolder()
{
    if (!standAlone())
        QSKIP("the network exit backup is tested below");
    MessageRecorder rec;
    // A folder the user chose that has gone: the notice, no copy, the program still ends.
    m_session->ctx().AutoDir = m_session->home().file(QStringLiteral("gone"));
    // Called directly with a null parent. A folder that is missing gives only the notice, and the
    // folder is not created.
    MaintenanceCommands::exitBackup(nullptr);
    QCOMPARE(rec.lastText(), Msg::ExitFolderMissing);
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    QVERIFY(!QFileInfo::exists(m_session->ctx().AutoDir));

    // The default folder is made when missing.
    rec.clear();
    m_session->ctx().AutoDir = m_session->home().path() + QStringLiteral("Backup");
    // The folder is removed first, so a single file inside it afterwards proves exitBackup created
    // it and wrote the copy.
    QDir(m_session->ctx().AutoDir).removeRecursively();
    MaintenanceCommands::exitBackup(nullptr);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(filesIn(m_session->ctx().AutoDir).size(), 1);
}

// Network exit backup. With LinkFlag 1, two calls leave two files named after the account set with
// "_Dbak" and ".Bak" in the server's Backup folder, and show no message.
void TstMaintenanceWindows::networkExitBackup()
{
    if (standAlone())
        QSKIP("the network edition's exit backup needs the server");
    // The server settings are written before the context is switched to the network edition.
    writeServerSettings(m_session->ctx().settingsPath());
    AppContext &ctx = m_session->ctx();
    ctx.DBType = Edition::On;
    ctx.LinkFlag = 1;
    ctx.ServerBackupDir = m_session->home().file(QStringLiteral("server"));
    QDir().mkpath(ctx.ServerBackupDir + QStringLiteral("/Backup"));
    MessageRecorder rec;
    MaintenanceCommands::exitBackup(nullptr);
    MaintenanceCommands::exitBackup(nullptr);
    QCOMPARE(rec.count(), 0);
    const QStringList made = filesIn(ctx.ServerBackupDir + QStringLiteral("/Backup"));
    QCOMPARE(made.size(), 2);
    for (const QString &f : made)
        QVERIFY2(f.startsWith(ctx.AccountSet + QStringLiteral("_Dbak")) && f.endsWith(QStringLiteral(".Bak")), qPrintable(f));
    // Nothing on this computer's own backup folder.
    QVERIFY(!QFileInfo::exists(ctx.AppPath + QStringLiteral("Backup")) || filesIn(ctx.AppPath + QStringLiteral("Backup")).isEmpty());

    // Another LinkFlag: no backup at all.
    ctx.LinkFlag = 3;
    // With LinkFlag 3 the file count stays at two, so no third backup is made.
    MaintenanceCommands::exitBackup(nullptr);
    QCOMPARE(filesIn(ctx.ServerBackupDir + QStringLiteral("/Backup")).size(), 2);
}

// ProgressScope ties the dialog and the wait cursor to its scope. step with a percentage turns the
// dialog into a 0 to 100 bar, and step without one goes back to busy mode. Leaving the scope
// restores the cursor and removes the dialog from the main window's children.
void TstMaintenanceWindows::progressShowsTheStep()
{
    m_main->show();
    QProgressDialog *shown = nullptr;
    {
        ProgressScope progress(m_main.get(), QStringLiteral("备份当前帐套"));
        shown = progress.dialog();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->maximum(), 0);  // busy until a share is known
        progress.step(QStringLiteral("正在备份账套数据…"), 40);
        QCOMPARE(shown->labelText(), QStringLiteral("正在备份账套数据…"));
        QCOMPARE(shown->maximum(), 100);
        QCOMPARE(shown->value(), 40);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        shown->grab().save(QStringLiteral("/tmp/maint-progress.png"));
        // Without a share the dialog returns to busy mode, which shows as a maximum of 0.
        progress.step(QStringLiteral("正在检查备份文件…"));
        QCOMPARE(shown->maximum(), 0);
    }
    // Once the scope ends, no override cursor is left behind.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(m_main->findChildren<QProgressDialog *>().isEmpty());
}

QTEST_MAIN(TstMaintenanceWindows)
#include "tst_maintenance_windows.moc"

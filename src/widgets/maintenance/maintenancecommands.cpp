/*
 * Main-menu backup, restore and compaction commands, plus the exit backup, wrapped around the core
 * Maintenance and PgBackups calls. The menu commands refuse on the network edition. Each command
 * picks files through askFile, runs the core step inside a ProgressScope and turns errors into
 * message boxes. Restore and compaction give the core a callback that releases the account set.
 * They then always call reconnect while the progress window is still up, and show their message
 * only after it has closed. A process-wide FileChooser, when set, stands in for the file dialogs.
 */
#include "maintenancecommands.h"

#include "app/appcontext.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "app/vendor.h"
#include "maintenance/backups.h"
#include "maintenance/pgbackups.h"
#include "progressscope.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace MaintenanceCommands {

namespace {

FileChooser &chooser()
{
    // A function-local static, built on first use; it starts empty, so askFile uses the real
    // dialogs until a chooser is set.
    static FileChooser c;
    return c;
}

const QString kFilter = QStringLiteral("账套文件 (*.db);;所有文件 (*)");

QString defaultBackupFolder()
{
    // No separator is inserted, so the result is a folder inside AppPath only when AppPath ends
    // with one (e.g. "C:/app/" gives "C:/app/Backup").
    return Session::ctx().AppPath + QStringLiteral("Backup");
}

/** Opens the account set again after a step that let go of it, whatever happened; says so when it cannot. */
void reconnect()
{
    try {
        // Errors are reported here instead of thrown, so the callers still go on to show the
        // outcome of their own step.
        Session::dm().reopenAccountSet();
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

QString withDetail(const QString &message, const SalesError &e)
{
    return message + QStringLiteral("\r\n") + e.message();
}

}

namespace Messages {
QString sourceGone()
{
    return QStringLiteral("源数据文件已经不存在，备份数据失败，请您与开发商联系。") + Vendor::WebAddress;
}
}

QString askFile(QWidget *parent, const FileRequest &r)
{
    // A std::function converts to true only when it holds a callable.
    if (chooser())
        return chooser()(r);
    // Overwrite is not asked here; an existing target is left to backupSqlite, which reports it as
    // TargetExists.
    return r.save ? QFileDialog::getSaveFileName(parent, r.title, r.folder, r.filter, nullptr,
                                                 QFileDialog::DontConfirmOverwrite)
                  : QFileDialog::getOpenFileName(parent, r.title, r.folder, r.filter);
}

FileChooser setFileChooser(FileChooser c)
{
    // The old chooser is moved out before the new one goes in and is returned, so a test can put
    // it back afterwards.
    FileChooser previous = std::move(chooser());
    chooser() = std::move(c);
    return previous;
}

void mmBackupClick(QWidget *parent)
{
    AppContext &ctx = Session::ctx();
    if (ctx.isNetwork()) {
        ShowWarnBox(Messages::BackupNetwork);
        return;
    }
    const QString setFile = Session::dm().accountSetFile();
    // The backup needs the account set's file on disk; without it nothing else is asked.
    if (!QFileInfo(setFile).isFile()) {
        ShowErrorBox(Messages::sourceGone());
        return;
    }
    // Making the folder first lets the dialog open inside it.
    QDir().mkpath(defaultBackupFolder());
    const QString chosen = askFile(parent, {true, Messages::BackupTitle, defaultBackupFolder(), kFilter});
    if (chosen.trimmed().isEmpty())
        return;
    try {
        // The scope lives inside the try, so its window is closed before any catch handler shows a
        // box.
        ProgressScope progress(parent, Messages::BackupTitle);
        Maintenance::backupSqlite(setFile, chosen.trimmed(), progress.callback());
    } catch (const MaintenanceError &e) {
        // TargetExists gets the plain message, which already names that cause; other kinds get the
        // detail too. This handler must stay before the SalesError one, because MaintenanceError
        // is passed where a SalesError is expected and would otherwise never be reached.
        ShowErrorBox(e.kind() == MaintenanceError::Kind::TargetExists ? Messages::BackupFailed
                                                                       : withDetail(Messages::BackupFailed, e));
        return;
    } catch (const SalesError &e) {
        ShowErrorBox(withDetail(Messages::BackupFailed, e));
        return;
    }
    ShowInfoBox(Messages::BackupDone);
}

void mmRestClick(QWidget *parent)
{
    AppContext &ctx = Session::ctx();
    if (ctx.isNetwork()) {
        ShowWarnBox(Messages::RestoreNetwork);
        return;
    }
    const QString chosen = askFile(parent, {false, Messages::RestoreTitle, defaultBackupFolder(), kFilter});
    if (chosen.trimmed().isEmpty())
        return;
    // The file is checked before the progress window opens and before the account set is let go.
    if (!QFileInfo(chosen).isFile()) {
        ShowErrorBox(Messages::SourceMissing);
        return;
    }
    // Both are filled inside the scope but shown after it, so the messages appear once the
    // progress window is gone.
    QString safety;
    QString failure;
    {
        ProgressScope progress(parent, Messages::RestoreTitle);
        try {
            // The core calls the release callback when it needs the open file; the safetyCopy in
            // its result is where the replaced account set was saved.
            safety = Maintenance::restoreSqlite(Session::dm().accountSetFile(), chosen,
                                                [] { Session::dm().releaseAccountSet(); }, progress.callback())
                         .safetyCopy;
        } catch (const MaintenanceError &e) {
            switch (e.kind()) {
            case MaintenanceError::Kind::SourceMissing:
                failure = Messages::SourceMissing;
                break;
            case MaintenanceError::Kind::NotAccountSet:
                failure = withDetail(Messages::RestoreNotAccountSet, e);
                break;
            default:
                failure = withDetail(Messages::RestoreInUse, e);
            }
        } catch (const SalesError &e) {
            failure = withDetail(Messages::RestoreInUse, e);
        }
        // Runs whether or not the restore succeeded, so the program has its account set again
        // either way.
        reconnect();
    }
    if (!failure.isEmpty()) {
        ShowErrorBox(failure);
        return;
    }
    ShowInfoBox(Messages::RestoreDone + QStringLiteral("\r\n原来的账套已保存为：") + QDir::toNativeSeparators(safety));
}

void mmReBuildDataClick(QWidget *parent)
{
    AppContext &ctx = Session::ctx();
    if (ctx.isNetwork()) {
        ShowWarnBox(Messages::CompactNetwork);
        return;
    }
    // Answering No backs up instead and leaves the compaction undone.
    if (!AskYesNo(Messages::CompactQuestion)) {
        mmBackupClick(parent);
        return;
    }
    const QString setFile = Session::dm().accountSetFile();
    // Failed means the set file was missing and carries no detail; Error carries the exception's
    // message.
    enum { Done, Failed, Error } outcome = Done;
    QString detail;
    {
        ProgressScope progress(parent, QStringLiteral("压缩整理当前账套"));
        // The file check sits inside the scope, so reconnect runs even when nothing was compacted.
        if (!QFileInfo(setFile).isFile()) {
            outcome = Failed;
        } else {
            try {
                Maintenance::compactSqlite(setFile, [] { Session::dm().releaseAccountSet(); }, progress.callback());
            } catch (const SalesError &e) {
                outcome = Error;
                detail = e.message();
            }
        }
        // The set was released by the core, so it is opened again whatever the outcome.
        reconnect();
    }
    if (outcome == Done)
        ShowInfoBox(Messages::CompactDone);
    else if (outcome == Failed)
        ShowErrorBox(Messages::CompactFailed);
    else
        ShowWarnBox(Messages::CompactError + detail);
}

void exitBackup(QWidget *parent)
{
    AppContext &ctx = Session::ctx();
    Tdm &dm = Session::dm();
    const QDateTime now = QDateTime::currentDateTime();
    // The number of backups to keep is read once and serves both the server and the local branch.
    const int keep = Maintenance::exitBackupsToKeep(ctx);
    if (ctx.isNetwork()) {
        // For network links other than 1 and 2, no exit backup is made and nothing is shown.
        if (ctx.LinkFlag != 1 && ctx.LinkFlag != 2)
            return;
        const QString folder = PgBackups::exitBackupFolder(ctx.ServerBackupDir);
        if (folder.isEmpty()) {
            ShowErrorBox(Messages::ServerBackupDirMissing);
            return;
        }
        try {
            ProgressScope progress(parent, QStringLiteral("备份退出"));
            // The server's major version is read from the open connection and passed on with the
            // connection parameters.
            const int major = PgBackups::serverMajor(dm.ADOCon());
            PgBackups::exitBackup(dm.serverParams(), ctx.AccountSet, major, folder, now, keep, progress.callback());
        } catch (const SalesError &e) {
            ShowErrorBox(e.message());
        }
        return;
    }
    const QString folder = Maintenance::exitBackupFolder(ctx);
    // The default folder is ours to make; one the user chose is reported when it has gone.
    if (QDir::cleanPath(folder) == QDir::cleanPath(defaultBackupFolder()))
        QDir().mkpath(folder);
    // A chosen folder that has gone is reported without a backup; the default one was made just
    // above.
    if (!QFileInfo(folder).isDir()) {
        ShowInfoBox(Messages::ExitFolderMissing);
        return;
    }
    try {
        ProgressScope progress(parent, QStringLiteral("备份退出"));
        Maintenance::exitBackupSqlite(dm.accountSetFile(), folder, now, keep, progress.callback());
    } catch (const SalesError &e) {
        // A failed exit backup is only a warning, with the reason added.
        ShowWarnBox(withDetail(Messages::ExitBackupFailed, e));
    }
}

}

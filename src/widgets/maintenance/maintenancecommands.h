#pragma once

#include <QString>
#include <functional>

class QWidget;

/**
 * The main menu's backup, restore and compaction commands and the exit
 * backup of "备份退出", on the session's account set. The core does the work
 * (Maintenance, PgBackups); these add the questions, the file dialogs, the
 * progress window and the messages, and reconnect the program afterwards.
 */
namespace MaintenanceCommands {

/** "备份当前账套数据" (`mmBackup`). */
void mmBackupClick(QWidget *parent);
/** "恢复旧的账套数据" (`mmRest`). */
void mmRestClick(QWidget *parent);
/** "压缩整理当前账套" (`mmReBuildData`). */
void mmReBuildDataClick(QWidget *parent);
/** The backup made by "备份退出" before the program ends. */
void exitBackup(QWidget *parent);

/** The file dialogs, replaceable by tests: returns the chosen file or empty for Cancel. */
struct FileRequest
{
    bool save = false;
    QString title;
    QString folder;
    QString filter;
};
using FileChooser = std::function<QString(const FileRequest &)>;
/** Shows the file dialog of `request` (or asks the test's chooser). */
QString askFile(QWidget *parent, const FileRequest &request);
/** Replaces the file dialogs; an empty chooser restores the real ones. Returns the previous one. */
FileChooser setFileChooser(FileChooser chooser);

namespace Messages {
inline const QString BackupNetwork = QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。");
inline const QString RestoreNetwork = QStringLiteral("提示：网络版请联系管理员在服务器端的帐套管理程序中恢复帐套信息。");
inline const QString CompactNetwork = QStringLiteral("提示：网络版请在服务器端优化帐套信息。");
inline const QString BackupTitle = QStringLiteral("备份当前帐套");
inline const QString RestoreTitle = QStringLiteral("恢复当前帐套文件");
inline const QString BackupDone = QStringLiteral("已成功备份当前账套。");
inline const QString BackupFailed = QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的数据文件。");
inline const QString SourceMissing = QStringLiteral("源文件不存在。");
inline const QString RestoreDone = QStringLiteral("数据恢复成功，请重新启动本软件。");
inline const QString RestoreInUse = QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。");
inline const QString RestoreNotAccountSet = QStringLiteral("所选文件不是有效的账套备份，当前账套没有改动。");
inline const QString CompactQuestion =
    QStringLiteral("警告！在执行账套数据维护前，为了保证您的数据安全，推荐先备份一次数据后再执行此操作，点击【否】按钮执行数据备份，"
                   "\r\n点击【是】按钮放弃备份数据立即执行账套数据维护。");
inline const QString CompactDone = QStringLiteral("系统维护成功，请重新启动本软件。");
inline const QString CompactFailed = QStringLiteral("系统维护失败。");
inline const QString CompactError = QStringLiteral("系统维护失败：");
inline const QString ExitFolderMissing =
    QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。");
inline const QString ExitBackupFailed = QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。");
inline const QString ServerBackupDirMissing = QStringLiteral("尚未设置服务器备份目录，本次备份没有进行。");
QString sourceGone();
}

}

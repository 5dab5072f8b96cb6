/*
 * Finds and fills the program's home folder. homeArgument takes an explicit home from the command
 * line. resolve turns it, or the executable's location, into an absolute path that ends in "/".
 * seedDefaults then creates the standard subfolders and copies in any compiled-in default file
 * that is not already on disk. isNew tests for a home that has never been started. Callers
 * concatenate relative names directly onto the resolved path, so the trailing slash is required.
 */
#include "programhome.h"

#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

static void initDefaultResources()
{
    // Registers the compiled-in resource bundles so that ":/defaults" can be listed. It must run
    // before the iterator in seedDefaults.
    Q_INIT_RESOURCE(defaults);
    Q_INIT_RESOURCE(reports);
}

namespace ProgramHome {

QString withSlash(const QString &path)
{
    // Native separators are turned into "/" first, so a Windows path ending in a backslash does
    // not get a second separator.
    QString p = QDir::fromNativeSeparators(path.trimmed());
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

QString homeArgument(const QStringList &arguments)
{
    // Index 0 is the program itself and is skipped. A bare "--home" given as the last argument has
    // no value and is passed over.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return arguments[i + 1];
        if (a.startsWith(QLatin1String("--home=")))
            return a.mid(7);
    }
    return {};
}

QString resolve(const QString &homeArg)
{
    if (!homeArg.trimmed().isEmpty())
        return withSlash(QFileInfo(homeArg.trimmed()).absoluteFilePath());
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString installed = QFileInfo(QStringLiteral(SALESLEDGER_INSTALL_BINDIR)).canonicalFilePath();
    const QString here = QFileInfo(exeDir).canonicalFilePath();
    // Running from the configured install directory, or from anywhere under /usr/, counts as
    // installed. That location is usually not writable, so the home moves to the per-user data
    // folder.
    const bool isInstalled = (!installed.isEmpty() && here == installed) || here.startsWith(QLatin1String("/usr/"));
    if (isInstalled)
        return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/salesledger"));
    return withSlash(exeDir);
}

bool isNew(const QString &appPath)
{
    // The home counts as new only when both markers are absent; either one alone is enough to
    // treat it as started.
    return !QFileInfo::exists(appPath + QStringLiteral("SysSet.ini")) && !QFileInfo::exists(appPath + QStringLiteral("data"));
}

QStringList seedDefaults(const QString &appPath, const QStringList &leaveOut)
{
    initDefaultResources();
    QStringList written;
    QDir home(appPath);
    for (const char *sub : {"data", "GridDB", "Reports", "Excel", "Help"}) {
        // Any subfolder that cannot be created aborts the seeding before any file is copied.
        if (!home.mkpath(QString::fromLatin1(sub)))
            throw SalesError(QStringLiteral("无法在 %1 下创建文件夹 %2。").arg(appPath, QString::fromLatin1(sub)));
    }
    const QString root = QStringLiteral(":/defaults");
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString res = it.next();
        // Strips ":/defaults/" (the root plus its slash), so ":/defaults/Reports/x.report" becomes
        // "Reports/x.report". This is the form that leaveOut must use.
        const QString rel = res.mid(root.size() + 1);
        const QString target = appPath + rel;
        // A file that already exists is never overwritten, so files edited by the user survive a
        // second seeding.
        if (QFileInfo::exists(target) || leaveOut.contains(rel))
            continue;
        home.mkpath(QFileInfo(target).absolutePath());
        // The copy goes to a ".part" file that is then renamed, so an interrupted copy never
        // leaves a half-written file under the real name. A stale ".part" file from an earlier
        // attempt is removed first, because QFile::copy refuses to overwrite.
        const QString tmp = target + QStringLiteral(".part");
        QFile::remove(tmp);
        if (!QFile::copy(res, tmp) || !QFile::rename(tmp, target)) {
            QFile::remove(tmp);
            throw SalesError(QStringLiteral("无法写入文件 %1。").arg(target));
        }
        // Resource copies come out read-only.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        written << target;
    }
    return written;
}

}

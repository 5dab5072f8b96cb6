/*
 * Maps template names to files under <appPath>Reports/, supplies the templates compiled into the
 * Qt resource "reports", and keeps ZlReport delivery-note names in step with renamed files. The
 * resource is registered once through ensureResources before the compiled-in folder is listed or
 * read. writeMissingDefaults copies each compiled-in template whose file is missing and leaves
 * existing files alone; load reads through TemplateFormat::readFile; rename moves the file first
 * and the database row second, moving the file back when the update fails.
 */
#include "reporttemplates.h"

#include "app/error.h"
#include "data/database.h"
#include "reportmessages.h"
#include "templateformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

// Q_INIT_RESOURCE has to be used outside any namespace, hence this file-scope helper.
static void initReportResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace ReportTemplates {

namespace {

// The compiled-in templates, one file per name, with the same suffix as the files on disk.
const QString ResourceFolder = QStringLiteral(":/defaults/Reports/");

// The lambda initialising a function-local static runs only once, even with several threads
// calling.
void ensureResources()
{
    static const bool done = [] {
        initReportResources();
        return true;
    }();
    Q_UNUSED(done);
}

}

// appPath is used as given, so it must already end in a separator: "/home/app/" gives
// "/home/app/Reports/".
QString folder(const QString &appPath)
{
    return appPath + QStringLiteral("Reports/");
}

// No name check here; load and rename run isValidName before building a path from a caller's name.
QString filePath(const QString &appPath, const QString &name)
{
    return folder(appPath) + name + TemplateFormat::Suffix;
}

bool isValidName(const QString &name)
{
    const QString t = name.trimmed();
    if (t.isEmpty() || t != name || t.startsWith(u'.') || t.size() > 100)
        return false;
    for (QChar c : t)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

// Strips the suffix from each resource file name; sorting makes the result independent of resource
// order.
QStringList defaultNames()
{
    ensureResources();
    QStringList names;
    const QStringList files = QDir(ResourceFolder).entryList({QStringLiteral("*") + TemplateFormat::Suffix}, QDir::Files);
    for (const QString &f : files)
        names << f.left(f.size() - TemplateFormat::Suffix.size());
    names.sort();
    return names;
}

// Returns an empty array both for an unknown name and for a read failure.
QByteArray defaultText(const QString &name)
{
    ensureResources();
    QFile f(ResourceFolder + name + TemplateFormat::Suffix);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The folder is created first. QSaveFile writes a temporary file and replaces the target only on
// commit, so a failed write leaves no partial template; an existing file, edited or not, is never
// overwritten. Files written before a failure remain.
QStringList writeMissingDefaults(const QString &appPath)
{
    QStringList written;
    const QString dir = folder(appPath);
    if (!QDir().mkpath(dir))
        throw SalesError(QStringLiteral("无法创建文件夹 %1。").arg(dir));
    for (const QString &name : defaultNames()) {
        const QString target = filePath(appPath, name);
        if (QFileInfo::exists(target))
            continue;
        QSaveFile f(target);
        if (!f.open(QIODevice::WriteOnly) || f.write(defaultText(name)) < 0 || !f.commit())
            throw SalesError(QStringLiteral("无法写入文件 %1。").arg(target));
        written << target;
    }
    return written;
}

// The name is trimmed before both the check and the path, so a name with surrounding blanks loads
// the same file as the bare name. A directory of that name counts as missing.
ReportTemplate load(const QString &appPath, const QString &name)
{
    const QString path = filePath(appPath, name.trimmed());
    if (!isValidName(name.trimmed()) || !QFileInfo(path).isFile())
        throw SalesError(ReportMessages::MissingFile);
    return TemplateFormat::readFile(path);
}

// No ORDER BY, so the order is whatever the database returns; duplicates are kept.
QStringList deliveryNoteNames(const Database &db)
{
    QStringList names;
    QSqlQuery q = db.run(QStringLiteral("SELECT ReportName FROM ZlReport"));
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}

// Only btSXCH consults ZlReport; an empty table falls back to the kind's fixed template name.
QString defaultFor(const Database &db, TBillType kind)
{
    if (kind == btSXCH) {
        const QStringList notes = deliveryNoteNames(db);
        if (!notes.isEmpty())
            return notes.first();
    }
    return PrintKinds::templateName(kind);
}

// The file moves first, so a refused rename throws before the database is touched; a failed update
// moves the file back before rethrowing.
bool rename(const Database &db, const QString &appPath, const QString &oldName, const QString &newName)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    // Compared after trimming, so renaming " X" to "X " returns false and changes nothing.
    if (to.isEmpty() || to == from)
        return false;
    if (!isValidName(to))
        throw SalesError(QStringLiteral("报表名称不能以“.”开头，也不能含有 / \\ : * ? \" < > | 等字符。"));
    const QString fromPath = filePath(appPath, from);
    const QString toPath = filePath(appPath, to);
    // QFile::rename never replaces, but say so: a template of that name must survive.
    if (!isValidName(from) || QFileInfo::exists(toPath) || !QFile::rename(fromPath, toPath))
        throw SalesError(ReportMessages::RenameFileFailed);
    try {
        Transaction tx(db);
        // Matches on TRIM(ReportName) because names reach callers trimmed through
        // deliveryNoteNames and are compared trimmed here.
        db.run(QStringLiteral("UPDATE ZlReport SET ReportName=:newName WHERE TRIM(ReportName)=:oldName"),
               {{QStringLiteral("newName"), to}, {QStringLiteral("oldName"), from}});
        tx.commit();
    } catch (const SalesError &e) {
        // The result of moving back is ignored: if it fails, the thrown error still describes the
        // database failure and the file keeps the new name.
        QFile::rename(toPath, fromPath);
        throw SalesError(ReportMessages::renameFailed(e.message()));
    }
    return true;
}

}

#include "homesetup.h"

#include "accountsetfactory.h"
#include "accountsets.h"
#include "app/error.h"
#include "app/programhome.h"

#include <QFileInfo>

namespace HomeSetup {

namespace {

QStringList deliveryNoteFiles()
{
    QStringList files;
    for (const QString &name : AccountSetFactory::deliveryNoteTemplates())
        files << QStringLiteral("Reports/") + name + QStringLiteral(".report");
    return files;
}

QStringList recover(const QString &appPath)
{
    const QString reg = appPath + QStringLiteral("data/") + AccountSetFactory::RegisterName + QStringLiteral(".db");
    if (!QFileInfo(reg).isFile())
        return {};
    try {
        return AccountSetStore::openLocal(appPath)->recoverInterrupted();
    } catch (const SalesError &) {
        // A register that cannot be opened is the chooser's to report.
        return {};
    }
}

}

Result prepare(const QString &appPath)
{
    Result r;
    r.newHome = ProgramHome::isNew(appPath);
    r.created = ProgramHome::seedDefaults(appPath, r.newHome ? QStringList() : deliveryNoteFiles());
    if (r.newHome) {
        r.created += AccountSetFactory::ensureLocalDatabases(appPath);
    } else {
        if (const QString made = AccountSetFactory::ensureTemplate(appPath); !made.isEmpty())
            r.created << made;
        r.notices = recover(appPath);
    }
    return r;
}

Result create(const QString &appPath)
{
    Result r;
    r.newHome = ProgramHome::isNew(appPath);
    r.created = ProgramHome::seedDefaults(appPath, r.newHome ? QStringList() : deliveryNoteFiles());
    r.notices = recover(appPath);
    r.created += AccountSetFactory::ensureLocalDatabases(appPath);
    return r;
}

}

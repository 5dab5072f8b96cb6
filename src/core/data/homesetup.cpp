#include "homesetup.h"

#include "accountsetfactory.h"
#include "accountsets.h"
#include "app/error.h"
#include "app/programhome.h"

#include <QDir>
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
    const QString data = appPath + QStringLiteral("data/");
    const QString reg = data + AccountSetFactory::RegisterName + QStringLiteral(".db");
    // Nearly every start finds no work file: the register is opened only when there is one.
    const QStringList leftovers =
        QDir(data).entryList({QStringLiteral("*.db.part"), QStringLiteral("*.db.deleting")}, QDir::Files);
    if (leftovers.isEmpty() || !QFileInfo(reg).isFile())
        return {};
    try {
        return AccountSetStore::openLocal(appPath)->recoverInterrupted();
    } catch (const SalesError &) {
        // A register that cannot be opened is the chooser's to report.
        return {};
    }
}

/** A new home, or `init`, gets every missing database; an existing one only the template. */
Result setUp(const QString &appPath, bool createDatabases)
{
    Result r;
    r.newHome = ProgramHome::isNew(appPath);
    r.created = ProgramHome::seedDefaults(appPath, r.newHome ? QStringList() : deliveryNoteFiles());
    r.notices = recover(appPath);
    if (r.newHome || createDatabases)
        r.created += AccountSetFactory::ensureLocalDatabases(appPath);
    else if (const QString made = AccountSetFactory::ensureTemplate(appPath); !made.isEmpty())
        r.created << made;
    return r;
}

}

Result prepare(const QString &appPath)
{
    return setUp(appPath, false);
}

Result create(const QString &appPath)
{
    return setUp(appPath, true);
}

}

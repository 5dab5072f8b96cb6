/*
 * Builds SQLite account-set and register files, and the schemas inside them, from the Schema table
 * lists, and fills a new account set with its starting rows. Each file is built under a ".part"
 * work name by buildFile and renamed to the real path only after it is filled, switched out of WAL
 * mode and closed, so a failed build leaves nothing under the target name. ensureLocalDatabases
 * makes the template first, then the default account set as a file copy of it, then the register
 * that lists the default set by name. The template therefore has to exist before the copy step
 * runs. ensureIndexes works on an already open account set and adds only the non-unique indexes it
 * lacks.
 */
#include "accountsetfactory.h"

#include "app/error.h"
#include "accountsets.h"
#include "app/helpers.h"
#include "database.h"
#include "schema.h"
#include "security/loginstore.h"
#include "security/passwordhash.h"
#include "security/rightscatalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace AccountSetFactory {

namespace {

// Tables are created in the order Schema lists them; the dialect may turn one table into several
// statements, and each is run in turn.
void createTables(const Database &db, const QList<Schema::Table> &tables)
{
    for (const Schema::Table &t : tables)
        for (const QString &stmt : db.dialect().createTable(t))
            db.execute(stmt);
}

// One INSERT per value, in the order given. Table and column are spliced into the text and every
// caller here passes fixed names; only the value is bound.
void insertLookup(const Database &db, const QString &table, const QString &column, const QStringList &values)
{
    for (const QString &v : values)
        db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (:v)").arg(table, column), {{QStringLiteral("v"), v}});
}

// Starting rows of a new account set: the built-in administrator, whose password is the hash of an
// empty string, one ZlFunModule row per rights-catalogue entry, the delivery-note template names,
// and the default units, payment types and delivery types. It runs inside createAccountSchema's
// transaction.
void seedAccountSet(const Database &db)
{
    db.run(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState) "
                          "VALUES (:c, :n, :p, :note, 1)"),
           {{QStringLiteral("c"), QStringLiteral("admin")},
            {QStringLiteral("n"), QStringLiteral("超级管理员")},
            {QStringLiteral("p"), LoginStore::hashPassword(QString())},
            {QStringLiteral("note"), QStringLiteral("系统内置的超级管理员")}});
    for (const RightEntry &r : rightsCatalogue())
        db.run(QStringLiteral("INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) "
                              "VALUES (:k, :u, :en, :ch, :f)"),
               {{QStringLiteral("k"), r.MainKey},
                {QStringLiteral("u"), r.UpKey},
                {QStringLiteral("en"), r.ModuleEnName},
                {QStringLiteral("ch"), r.ModuleChName},
                {QStringLiteral("f"), r.IfForm}});
    insertLookup(db, QStringLiteral("ZlReport"), QStringLiteral("ReportName"), deliveryNoteTemplates());
    insertLookup(db, QStringLiteral("ZlDW"), QStringLiteral("DWName"),
                 {QStringLiteral("个"), QStringLiteral("件"), QStringLiteral("箱"), QStringLiteral("包"),
                  QStringLiteral("台"), QStringLiteral("套"), QStringLiteral("米"), QStringLiteral("千克")});
    insertLookup(db, QStringLiteral("ZLMoneyType"), QStringLiteral("MoneyType"),
                 {QStringLiteral("现金"), QStringLiteral("银行转账"), QStringLiteral("支票"), QStringLiteral("月结")});
    insertLookup(db, QStringLiteral("ZlShType"), QStringLiteral("ShType"),
                 {QStringLiteral("送货上门"), QStringLiteral("客户自提"), QStringLiteral("物流托运"),
                  QStringLiteral("快递")});
}

// The work name a file is built or copied under before being renamed into place;
// recoverInterrupted looks for the same ".db.part" ending.
QString tempPathFor(const QString &path)
{
    return path + QStringLiteral(".part");
}

// Deletes the database file and the SQLite side files that may sit beside it; a file that is not
// there is simply skipped.
void removeSqliteFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// build receives the open work database and fills it; any SalesError it throws is thrown again
// with the target's file name, after the work files are removed.
template<typename Build>
void buildFile(const QString &path, Build build)
{
    // Creates the target's folder first, so the work file can be made in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString tmp = tempPathFor(path);
    // Clears what an earlier failed build left, so the new file starts empty.
    removeSqliteFiles(tmp);
    try {
        auto db = Database::createSqlite(tmp);
        build(*db);
        // A self-contained file: no WAL beside it while it is renamed or copied.
        db->execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // Closed before the rename, so no connection still holds the work file.
        db->close();
    } catch (const SalesError &e) {
        removeSqliteFiles(tmp);
        throw SalesError(QStringLiteral("无法创建数据库文件 %1：%2").arg(QFileInfo(path).fileName(), e.message()));
    }
    // QFile::rename does not overwrite an existing file, so an old file at the target path is
    // removed first.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        removeSqliteFiles(tmp);
        throw SalesError(QStringLiteral("无法创建数据库文件 %1。").arg(QFileInfo(path).fileName()));
    }
}

} // namespace

// A function-local static, built on the first call and returned by reference to every caller.
const QStringList &deliveryNoteTemplates()
{
    static const QStringList names = {QStringLiteral("送货单A4半张"), QStringLiteral("送货单241三联")};
    return names;
}

// Tables and starting rows commit together; if any statement throws, the commit is not reached.
void createAccountSchema(const Database &db)
{
    Transaction tx(db);
    createTables(db, Schema::accountTables());
    seedAccountSet(db);
    tx.commit();
}

QStringList ensureIndexes(const Database &db)
{
    // The catalogue first: a CREATE INDEX IF NOT EXISTS would lock the table on the server even when there is nothing to do.
    QSet<QString> have;
    // SQLite lists every index in the file; PostgreSQL lists only those in the current schema.
    // Names are lowercased on both sides before comparing.
    QSqlQuery q = db.run(db.engine() == Engine::SQLite
                             ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")
                             : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
    while (q.next())
        have.insert(q.value(0).toString().toLower());
    QStringList made;
    for (const Schema::Table &t : Schema::accountTables()) {
        // hasTable is asked at most once per table, and only when the table still has an index to
        // make.
        bool tableChecked = false, tableExists = false;
        for (const Schema::Index &ix : t.indexes) {
            if (ix.unique || have.contains(ix.name.toLower()))
                continue;
            if (!tableChecked) {
                tableExists = db.hasTable(t.name);
                tableChecked = true;
            }
            // A missing table skips all its remaining indexes.
            if (!tableExists)
                break;
            try {
                // Columns are joined by commas, e.g. columns A and B give "CREATE INDEX name ON
                // table (A,B)".
                db.execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(ix.name, t.name, ix.columns.join(u',')));
                made << ix.name;
            } catch (const SalesError &) {
                // Left for a later opening; the queries work without it.
            }
        }
    }
    return made;
}

void createRegisterSchema(const Database &db)
{
    Transaction tx(db);
    createTables(db, Schema::registerTables());
    tx.commit();
}

void createSqliteAccountSet(const QString &path)
{
    buildFile(path, [](const Database &db) { createAccountSchema(db); });
}

// The default set's row gets the current time as its date, the hash of the default password, and
// its own name as the note.
void createSqliteRegister(const QString &path, const QString &defaultSetName)
{
    buildFile(path, [&](const Database &db) {
        createRegisterSchema(db);
        if (!defaultSetName.isEmpty())
            db.run(QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES (:n, :d, :p, :note)"),
                   {{QStringLiteral("n"), defaultSetName},
                    {QStringLiteral("d"), dateTimeText(QDateTime::currentDateTime())},
                    {QStringLiteral("p"), PasswordHash::hash(AccountSetStore::DefaultPassword)},
                    {QStringLiteral("note"), defaultSetName}});
    });
}

// Returns empty when the file already exists, so a caller can tell a fresh template from one
// already there.
QString ensureTemplate(const QString &appPath)
{
    const QString templ = appPath + QStringLiteral("data/") + TemplateName + QStringLiteral(".db");
    if (QFileInfo::exists(templ))
        return {};
    createSqliteAccountSet(templ);
    return templ;
}

// Only the files this call made are returned, in creation order: template, default set, register.
QStringList ensureLocalDatabases(const QString &appPath)
{
    QStringList created;
    const QString dataDir = appPath + QStringLiteral("data/");
    const QString templ = dataDir + TemplateName + QStringLiteral(".db");
    const QString def = dataDir + DefaultSetName + QStringLiteral(".db");
    const QString reg = dataDir + RegisterName + QStringLiteral(".db");
    if (const QString made = ensureTemplate(appPath); !made.isEmpty())
        created << made;
    if (!QFileInfo::exists(def)) {
        // A new account set is a copy of the template.
        const QString tmp = tempPathFor(def);
        QFile::remove(tmp);
        // The copy goes under a work name and is then renamed, so an interrupted copy never shows
        // up as the default set. QFile::copy does not overwrite, which is why the work name is
        // removed just before.
        if (!QFile::copy(templ, tmp) || !QFile::rename(tmp, def)) {
            QFile::remove(tmp);
            throw SalesError(QStringLiteral("无法创建数据库文件 %1。").arg(QFileInfo(def).fileName()));
        }
        // Owner may read and write; group and others may only read.
        QFile(def).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        created << def;
    }
    if (!QFileInfo::exists(reg)) {
        // The register is built last and lists the default set by name.
        createSqliteRegister(reg, DefaultSetName);
        created << reg;
    }
    return created;
}

}

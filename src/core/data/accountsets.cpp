/*
 * Keeps the register of account sets, the MultiDBTable rows in a SQLite file under the data folder
 * or in a PostgreSQL database, and for the local kind the account-set files beside it. Creating
 * and deleting each change both a register row and a file, and each is ordered so that a crash can
 * be recovered. Creation copies the template to a ".part" work file, commits the row, then renames
 * the file; deletion deletes the row, parks the file under ".deleting", commits, then removes it.
 * At start-up recoverInterrupted finds those work names and finishes or undoes each step,
 * depending on whether the row is there. Passwords are stored hashed, rows written in plain text
 * still match, and the server half makes and drops PostgreSQL databases and the server register.
 */
#include "accountsets.h"

#include "accountsetfactory.h"
#include "app/error.h"
#include "app/helpers.h"
#include "app/vendor.h"
#include "schema.h"
#include "security/passwordhash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace AccountSetMessages {
// Text for a local register file that cannot be found; openLocal throws it.
QString registerMissing()
{
    return QStringLiteral("账套管理文件不存在，不能启动应用程序！请您与软件开发商联系 ") + Vendor::WebAddress + u'。';
}

// This and the next three texts report what recoverInterrupted did with an interrupted creation or
// deletion of the named set.
QString creationCompleted(const QString &name)
{
    return QStringLiteral("上次建立账套“%1”时程序意外中断，现已完成建立。").arg(name);
}

QString creationUndone(const QString &name)
{
    return QStringLiteral("上次建立账套“%1”时程序意外中断，未完成的账套已撤销，请重新建立。").arg(name);
}

QString deletionCompleted(const QString &name)
{
    return QStringLiteral("上次删除账套“%1”时程序意外中断，现已完成删除。").arg(name);
}

QString deletionUndone(const QString &name)
{
    return QStringLiteral("上次删除账套“%1”时程序意外中断，账套未被删除，已恢复原状。").arg(name);
}
}

// Used as the account-set password whenever the typed one is blank (see effectivePassword), and
// hashed for the default set's register row.
const QString AccountSetStore::DefaultPassword = QStringLiteral("wn-t.qzx");

namespace {

const QString kDb = QStringLiteral(".db");
// Where a file waits while its register row is deleted; renamed back if the row stays.
const QString kParked = QStringLiteral(".deleting");
// Work suffix a new account set's copy carries until its register row is committed.
const QString kPart = QStringLiteral(".part");

// Room for the ".db" and the work suffixes within the 255 bytes of a file name.
constexpr int MaxNameBytes = 200;
// PostgreSQL cuts identifiers at 63 bytes.
constexpr int MaxServerNameBytes = 63;

// The password is trimmed and a blank one falls back to the default, so " ab " and "ab" are the
// same password.
QString effectivePassword(const QString &password)
{
    const QString p = password.trimmed();
    return p.isEmpty() ? AccountSetStore::DefaultPassword : p;
}

// Only the part before the first dot, trimmed, is tested, so "con.txt" and "NUL .db" match while
// "console" does not.
bool isWindowsDeviceName(const QString &name)
{
    // Windows keeps these for devices, whatever the extension.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name.section(u'.', 0, 0).trimmed()).hasMatch();
}

void removeWithCompanions(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// Doubles every double quote and wraps the result in quotes, e.g. a"b becomes "a""b", so the whole
// name reads as one identifier.
QString quotedIdentifier(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

// Only the register file has to exist here; the data folder is kept for the account-set files. The
// check run on opening rejects a SQLite file without MultiDBTable, and every open failure is
// reported after ConnectFailed.
std::unique_ptr<AccountSetStore> AccountSetStore::openLocal(const QString &appPath)
{
    const QString dataDir = appPath + QStringLiteral("data/");
    const QString path = dataDir + AccountSetFactory::RegisterName + kDb;
    if (!QFileInfo(path).isFile())
        throw SalesError(AccountSetMessages::registerMissing());
    std::unique_ptr<Database> db;
    try {
        db = Database::openSqlite(path, [](const Database &d) {
            if (!d.hasTable(QStringLiteral("MultiDBTable")))
                throw SalesError(QStringLiteral("文件不是有效的账套管理文件。"));
        });
    } catch (const SalesError &e) {
        throw SalesError(AccountSetMessages::ConnectFailed + e.message());
    }
    return std::make_unique<AccountSetStore>(std::move(db), dataDir);
}

std::unique_ptr<AccountSetStore> AccountSetStore::openServer(const ServerParams &server)
{
    return std::make_unique<AccountSetStore>(Database::openPostgres(server, AccountSetFactory::ServerRegisterName),
                                             QString());
}

AccountSetStore::AccountSetStore(std::unique_ptr<Database> registerDb, QString dataDir)
    : m_db(std::move(registerDb)), m_dataDir(std::move(dataDir))
{
}

AccountSetStore::~AccountSetStore() = default;

QString AccountSetStore::fileOf(const QString &name) const
{
    // The name is trimmed, so " Shop " maps to data/Shop.db.
    return m_dataDir + name.trimmed() + kDb;
}

bool AccountSetStore::fileExists(const QString &name) const
{
    // Returns false without touching the file system when the store keeps no files.
    return hasFiles() && QFileInfo(fileOf(name)).isFile();
}

QList<AccountSetEntry> AccountSetStore::list() const
{
    QList<AccountSetEntry> out;
    QSqlQuery q = m_db->run(QStringLiteral("SELECT DBName, DBData, DBNote FROM MultiDBTable ORDER BY DBData, DBName"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

bool AccountSetStore::isRegistered(const QString &name) const
{
    // Trims the name and compares in lower case, so "Shop" and "shop" count as the same registered
    // set.
    return m_db->scalar(QStringLiteral("SELECT 1 FROM MultiDBTable WHERE lower(DBName)=lower(:n)"),
                        {{QStringLiteral("n"), name.trimmed()}})
        .isValid();
}

// A name must work as a file name on every platform: not empty, no edge spaces, not . or .., no
// trailing dot, no control or path characters, no Windows device name, and at most MaxNameBytes in
// UTF-8. A Chinese character takes 3 bytes, so about 66 of them fit.
bool AccountSetStore::isValidFileName(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed())
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Windows drops a trailing dot, so "a." and "a" would be the same file there.
    if (name.endsWith(u'.'))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    }
    if (isWindowsDeviceName(name))
        return false;
    return name.toUtf8().size() <= MaxNameBytes;
}

bool AccountSetStore::isValidServerName(const QString &name)
{
    // Adds PostgreSQL's identifier limit and refuses names the server or this program already
    // uses, compared without regard to letter case.
    if (!isValidFileName(name) || name.toUtf8().size() > MaxServerNameBytes)
        return false;
    for (const QString &reserved : {QStringLiteral("postgres"), QStringLiteral("template0"),
                                    QStringLiteral("template1"), AccountSetFactory::ServerRegisterName})
        if (name.compare(reserved, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

AccountSetStore::NameCheck AccountSetStore::checkNewName(const QString &name) const
{
    // The checks run in a fixed order and the first one that fails is returned, so "zvsale.db"
    // reports Template rather than FileExists. The template and register names are refused with
    // either an .mdb or a .db ending typed in.
    const QString n = name.trimmed();
    if (n.isEmpty())
        return NameCheck::Empty;
    const QString upper = n.toUpper();
    const QString templ = AccountSetFactory::TemplateName.toUpper();
    if (upper == templ + QStringLiteral(".MDB") || upper == templ + QStringLiteral(".DB"))
        return NameCheck::Template;
    const QString reg = AccountSetFactory::RegisterName.toUpper();
    if (upper == reg + QStringLiteral(".MDB") || upper == reg + QStringLiteral(".DB"))
        return NameCheck::Reserved;
    if (!isValidFileName(n))
        return NameCheck::Invalid;
    if (hasFiles()) {
        // Letter case is ignored: on Windows "zvsale.db" is the template itself.
        const QString file = n + kDb;
        // The folder is listed rather than probed with exists(), so letter case is ignored even on
        // case-sensitive file systems.
        const QStringList entries =
            QDir(m_dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &e : entries)
            if (e.compare(file, Qt::CaseInsensitive) == 0)
                return NameCheck::FileExists;
    }
    if (isRegistered(n))
        return NameCheck::Registered;
    return NameCheck::Ok;
}

QString AccountSetStore::nameCheckMessage(NameCheck check)
{
    // One text per NameCheck; Ok gives an empty string.
    switch (check) {
    case NameCheck::Ok:
        return {};
    case NameCheck::Empty:
        return QStringLiteral("请输入账套名称！");
    case NameCheck::Template:
        return QStringLiteral("系统演示账套，不能建立，请重新输入。");
    case NameCheck::Reserved:
        return QStringLiteral("这是账套管理文件的名称，不能建立，请重新输入。");
    case NameCheck::Invalid:
        return QStringLiteral("账套名称不能用作文件名，请重新输入。\n"
                              "名称中不能含有 \\ / : * ? \" < > | 和控制字符，不能以“.”结尾，"
                              "不能是 CON、NUL、COM1 等设备名，也不能过长。");
    case NameCheck::FileExists:
        return QStringLiteral("该账套文件已存在，请重新输入。");
    case NameCheck::Registered:
        return QStringLiteral("该账套已登记在账套管理文件中，请重新输入。");
    }
    return {};
}

void AccountSetStore::create(const QString &name, const QString &password, const QString &note)
{
    // Only a store with files creates account sets here. The name is trimmed and put through
    // checkNewName before any file is touched.
    if (!hasFiles())
        throw SalesError(QStringLiteral("网络版的账套只能在服务器上建立。"));
    const QString n = name.trimmed();
    if (const NameCheck c = checkNewName(n); c != NameCheck::Ok)
        throw SalesError(nameCheckMessage(c));

    const QString templ = m_dataDir + AccountSetFactory::TemplateName + kDb;
    const QString target = fileOf(n);
    const QString part = target + kPart;
    if (!QFileInfo(templ).isFile())
        throw SalesError(QStringLiteral("账套模板文件 %1 不存在。").arg(QFileInfo(templ).fileName()));
    // Clears a work file from an earlier try, since QFile::copy will not overwrite it.
    removeWithCompanions(part);
    QFile source(templ);
    if (!source.copy(part)) {
        const QString why = source.errorString();
        QFile::remove(part);
        throw SalesError(QStringLiteral("无法复制账套模板文件：%1").arg(why));
    }
    // The same permissions ensureLocalDatabases gives the default set.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    // The copy is made under a work name and takes the real name only after
    // the register row is committed. A crash in between leaves the row and the
    // work file, which recoverInterrupted() completes at the next start; a
    // crash before the commit leaves only the work file, which it removes.
    try {
        Transaction tx(*m_db);
        m_db->run(QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES (:n, :d, :p, :note)"),
                  {{QStringLiteral("n"), n},
                   {QStringLiteral("d"), dateTimeText(QDateTime::currentDateTime())},
                   {QStringLiteral("p"), PasswordHash::hash(effectivePassword(password))},
                   {QStringLiteral("note"), note.trimmed()}});
        tx.commit();
    } catch (const SalesError &) {
        // A failed insert leaves only the work file, which is removed here before the error goes
        // on.
        QFile::remove(part);
        throw;
    }
    // The row is already committed. If the rename fails, the work file is dropped and the row
    // deleted again; a failing delete is ignored, so the rename error is the one reported.
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        // Take the row back so the name can be used again.
        try {
            m_db->run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName=:n"), {{QStringLiteral("n"), n}});
        } catch (const SalesError &) {
        }
        throw SalesError(QStringLiteral("无法建立账套文件 %1。").arg(QFileInfo(target).fileName()));
    }
}

QStringList AccountSetStore::recoverInterrupted()
{
    // Does nothing on a store without files. Returns one notice per set it finished or undid;
    // every other file in the folder is left untouched.
    QStringList notices;
    if (!hasFiles())
        return notices;
    const QDir dir(m_dataDir);
    // Strips the work suffix and ".db", e.g. "Shop.db.part" gives "Shop".
    const auto baseName = [](const QString &file, const QString &suffix) {
        return file.left(file.size() - suffix.size() - kDb.size());
    };

    // A creation stopped between the register row and the file's real name.
    for (const QString &file : dir.entryList({QStringLiteral("*") + kDb + kPart}, QDir::Files)) {
        const QString name = baseName(file, kPart);
        const QString part = m_dataDir + file;
        const QString target = fileOf(name);
        if (name == AccountSetFactory::TemplateName || name == AccountSetFactory::RegisterName
            || name == AccountSetFactory::DefaultSetName)
            continue; // work files of the program's own databases: made again when needed
        if (QFileInfo::exists(target)) {
            removeWithCompanions(part); // a leftover beside a complete account set
            continue;
        }
        if (!isRegistered(name)) {
            // The copy never got its row: the creation did not happen.
            removeWithCompanions(part);
            notices << AccountSetMessages::creationUndone(name);
            continue;
        }
        // A work file counts as sound only if it opens and has the SXCH table; any open error
        // leaves it unsound.
        bool sound = false;
        try {
            sound = Database::openSqlite(part)->hasTable(QStringLiteral("SXCH"));
        } catch (const SalesError &) {
        }
        // The file is renamed into place under its row, or else removed and its row deleted.
        if (sound && QFile::rename(part, target)) {
            notices << AccountSetMessages::creationCompleted(name);
        } else {
            removeWithCompanions(part);
            m_db->run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName=:n"), {{QStringLiteral("n"), name}});
            notices << AccountSetMessages::creationUndone(name);
        }
    }

    // A deletion stopped between parking the file and committing the register.
    for (const QString &file : dir.entryList({QStringLiteral("*") + kDb + kParked}, QDir::Files)) {
        const QString name = baseName(file, kParked);
        const QString parked = m_dataDir + file;
        const QString target = fileOf(name);
        // A row still there means the deletion never committed, so the parked file is put back. No
        // row means the commit happened, so the parked file and any side files of the old name are
        // removed.
        if (isRegistered(name)) {
            if (QFileInfo::exists(target))
                continue; // both present: not ours to choose between
            // If this rename fails, the parked file stays for the next start and no notice is
            // added.
            if (QFile::rename(parked, target))
                notices << AccountSetMessages::deletionUndone(name);
        } else {
            QFile::remove(parked);
            removeWithCompanions(target);
            notices << AccountSetMessages::deletionCompleted(name);
        }
    }
    return notices;
}

void AccountSetStore::registerAccountSet(const QString &name, const QString &password, const QString &note)
{
    // Adds a row without making a file. The duplicate check and the insert share one transaction.
    const QString n = name.trimmed();
    Transaction tx(*m_db);
    if (isRegistered(n))
        throw SalesError(nameCheckMessage(NameCheck::Registered));
    m_db->run(QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES (:n, :d, :p, :note)"),
              {{QStringLiteral("n"), n},
               {QStringLiteral("d"), dateTimeText(QDateTime::currentDateTime())},
               {QStringLiteral("p"), PasswordHash::hash(effectivePassword(password))},
               {QStringLiteral("note"), note.trimmed()}});
    tx.commit();
}

bool AccountSetStore::passwordMatches(const QString &name, const QString &password) const
{
    // A name without a row, or a row whose DBPwd is NULL, never matches. The typed password is
    // trimmed before comparing.
    QSqlQuery q = m_db->run(QStringLiteral("SELECT DBPwd FROM MultiDBTable WHERE DBName=:n"),
                            {{QStringLiteral("n"), name.trimmed()}});
    if (!q.next() || q.value(0).isNull())
        return false;
    const QString stored = q.value(0).toString();
    const QString typed = password.trimmed();
    // A register written before passwords were hashed holds them as typed.
    return PasswordHash::isHash(stored) ? PasswordHash::verify(typed, stored) : stored == typed;
}

bool AccountSetStore::checkPassword(const QString &name, const QString &password) const
{
    return passwordMatches(name, password);
}

AccountSetStore::RemoveResult AccountSetStore::remove(const QString &name, const QString &password)
{
    const QString n = name.trimmed();
    // A missing file is reported before the register is read, so an unregistered name with no file
    // gives FileMissing rather than WrongPassword.
    if (!fileExists(n))
        return RemoveResult::FileMissing;
    Transaction tx(*m_db);
    if (!passwordMatches(n, password))
        return RemoveResult::WrongPassword;
    // Exactly one row must be deleted; any other count returns WrongPassword.
    if (m_db->write(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName=:n"), {{QStringLiteral("n"), n}}) != 1)
        return RemoveResult::WrongPassword;

    // Park the file first: it can be put back if the row cannot go.
    const QString file = fileOf(n);
    const QString parked = file + kParked;
    // A parked file left by an earlier try is dropped, so the rename can go through.
    QFile::remove(parked);
    if (!QFile::rename(file, parked))
        return RemoveResult::FileNotRemoved;
    try {
        tx.commit();
    } catch (const SalesError &) {
        // If the commit fails, the file goes back under its own name and the error is passed on.
        QFile::rename(parked, file);
        throw;
    }
    // After the commit, the parked file and any side files of the real name are deleted; if the
    // program stops here, recoverInterrupted finishes the job.
    QFile::remove(parked);
    removeWithCompanions(file);
    return RemoveResult::Removed;
}

bool AccountSetStore::changePassword(const QString &name, const QString &oldPassword, const QString &newPassword)
{
    // Returns false when the old password does not match. The new one is trimmed, then hashed, and
    // the check and update share one transaction.
    const QString n = name.trimmed();
    Transaction tx(*m_db);
    if (!passwordMatches(n, oldPassword))
        return false;
    m_db->run(QStringLiteral("UPDATE MultiDBTable SET DBPwd=:p WHERE DBName=:n"),
              {{QStringLiteral("p"), PasswordHash::hash(newPassword.trimmed())}, {QStringLiteral("n"), n}});
    tx.commit();
    return true;
}

bool AccountSetStore::serverDatabaseExists(const Database &maintenance, const QString &name)
{
    // maintenance is a connection to any database on the same server; pg_database lists them all.
    return maintenance.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname=:n"), {{QStringLiteral("n"), name}})
        .isValid();
}

bool AccountSetStore::createServerDatabase(const Database &maintenance, const QString &name)
{
    // Returns true when this call made the database, and false when the create failed but the
    // database exists now, for one made by another client meanwhile; any other failure is
    // rethrown. TEMPLATE template0 lets the UTF8 encoding differ from the server's default.
    try {
        // A database name cannot be bound; names are checked by isValidServerName and quoted.
        maintenance.execute(
            QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quotedIdentifier(name)));
        return true;
    } catch (const SalesError &) {
        if (serverDatabaseExists(maintenance, name))
            return false;
        throw;
    }
}

void AccountSetStore::dropServerDatabase(const Database &maintenance, const QString &name)
{
    // WITH (FORCE) ends other sessions on the database before dropping it; IF EXISTS makes a
    // missing database no error.
    maintenance.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quotedIdentifier(name)));
}

AccountSetStore::ServerRegisterSetup AccountSetStore::ensureServerRegister(const ServerParams &server,
                                                                         const QString &maintenanceDb)
{
    // The maintenance connection is closed at the end of its block, before the register is opened.
    // Only the register tables that are missing are created, all in one transaction, and the
    // result tells whether this call made the database and the tables.
    ServerRegisterSetup made;
    {
        auto maintenance = Database::openPostgres(server, maintenanceDb);
        if (!serverDatabaseExists(*maintenance, AccountSetFactory::ServerRegisterName))
            made.createdDatabase = createServerDatabase(*maintenance, AccountSetFactory::ServerRegisterName);
    }
    auto reg = Database::openPostgres(server, AccountSetFactory::ServerRegisterName);
    const auto missingTables = [&reg] {
        QList<Schema::Table> missing;
        for (const Schema::Table &t : Schema::registerTables())
            if (!reg->hasTable(t.name))
                missing.append(t);
        return missing;
    };
    const QList<Schema::Table> missing = missingTables();
    if (missing.isEmpty())
        return made;
    try {
        Transaction tx(*reg);
        for (const Schema::Table &t : missing)
            for (const QString &stmt : reg->dialect().createTable(t))
                reg->execute(stmt);
        tx.commit();
        made.createdTables = true;
    } catch (const SalesError &) {
        // Another client may have made them at the same moment.
        if (!missingTables().isEmpty())
            throw;
    }
    return made;
}

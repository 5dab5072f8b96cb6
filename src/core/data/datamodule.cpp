/*
 * Opens and holds the program's database connections and loads the settings that depend on them.
 * DataModuleCreate chooses by edition: the network edition first opens the PostgreSQL register
 * database (m_mutilCon), then the account set's own PostgreSQL database (m_con); otherwise m_con
 * is the SQLite file under data/. InitVar must follow a successful connect, since it reads company
 * details through ADOCon() and copies settings-file values into the shared AppContext. The
 * remaining queries all go through ADOCon(), which throws until m_con is set.
 */
#include "datamodule.h"

#include "accountsetfactory.h"
#include "app/error.h"
#include "app/homesecret.h"
#include "app/inifile.h"
#include "app/inputmethods.h"
#include "app/vendor.h"
#include "app/money.h"
#include "billcodes.h"
#include "schema.h"
#include "schemacheck.h"
#include "settings/companystore.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace ConnectionMessages {
QString missingFile()
{
    return QStringLiteral("账套文件不存在，不能启动应用程序！请您与软件开发商联系 ") + Vendor::WebAddress + u'。';
}
}

namespace {
const QString kSysSet = QStringLiteral("SysSet");
const QString kFloatSet = QStringLiteral("FloatSet");
const QString kServercfg = QStringLiteral("Servercfg");
}

Tdm::Tdm(AppContext &context)
    : m_ctx(context)
{
}

Tdm::~Tdm() = default;

// Resetting the unique_ptrs destroys both Database objects, so any reference obtained from
// ADOCon() earlier dangles after this.
void Tdm::closeConnections()
{
    m_con.reset();
    m_mutilCon.reset();
}

// Suspends instead of destroying, so references handed out by ADOCon() stay valid while the file
// is replaced; does nothing when no account set is connected.
void Tdm::releaseAccountSet()
{
    if (m_con)
        m_con->suspend();
}

// Without a connection this does a full SQLite open; otherwise it resumes the suspended one with
// its original settings. Resume errors carry the same AccessFailed prefix ConnToAccess uses.
// InitVar then reloads the company and settings, which may differ in the replaced file.
void Tdm::reopenAccountSet()
{
    if (!m_con) {
        ConnToAccess();
    } else {
        try {
            m_con->resume();
        } catch (const SalesError &e) {
            throw SalesError(ConnectionMessages::AccessFailed + QStringLiteral("\r\n") + e.message());
        }
    }
    InitVar();
}

// Throws rather than dereferencing a null m_con, so every query helper below fails with a readable
// message before connecting.
const Database &Tdm::ADOCon() const
{
    if (!m_con)
        throw SalesError(QStringLiteral("数据库尚未连接。"));
    return *m_con;
}

// The stored text is trimmed; an unscrambled value is returned as it is. An empty result from
// unscrambling is treated as a lost or damaged key and thrown, so no connection is attempted with
// a wrong password.
QString Tdm::storedServerPassword(const QString &appPath, const QString &stored)
{
    const QString value = stored.trimmed();
    if (!HomeSecret::isScrambled(value))
        return value; // a file written before passwords were scrambled
    const QString plain = HomeSecret::unscramble(appPath, value);
    if (plain.isEmpty())
        throw SalesError(QStringLiteral("设置文件中的服务器密码无法解开（密钥文件 Security/mail.key 丢失或已损坏），请在网络设置中重新输入服务器密码。"));
    return plain;
}

// Trims before scrambling, matching the trim storedServerPassword applies when reading.
QString Tdm::serverPasswordToStore(const QString &appPath, const QString &password)
{
    return HomeSecret::scramble(appPath, password.trimmed());
}

// For example AppPath "C:/app/" and AccountSet " shop " give "C:/app/data/shop.db"; AppPath is
// joined directly, so it must end with a separator.
QString Tdm::accountSetFile() const
{
    return m_ctx.AppPath + QStringLiteral("data/") + m_ctx.AccountSet.trimmed() + QStringLiteral(".db");
}

// Reads the Servercfg section again on each call, so edits made in the network settings take
// effect on the next connect. Defaults match ServerParams' own.
ServerParams Tdm::serverParams() const
{
    IniFile ini(m_ctx.settingsPath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    ServerParams p;
    p.host = ini.readString(kServercfg, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1")).trimmed();
    const QString port = ini.readString(kServercfg, QStringLiteral("ServerPort"), QStringLiteral("5432")).trimmed();
    bool ok = false;
    p.port = port.toInt(&ok);
    // A port such as "5432x" fails toInt, and "70000" is out of range; either way the text as
    // typed is named in the error.
    if (!ok || p.port <= 0 || p.port > 65535)
        throw SalesError(QStringLiteral("端口“%1”不是有效的端口号。").arg(port));
    p.user = ini.readString(kServercfg, QStringLiteral("LoginNetName"), QStringLiteral("postgres")).trimmed();
    p.password = storedServerPassword(m_ctx.AppPath, ini.readString(kServercfg, QStringLiteral("PWD")));
    return p;
}

// The file is checked first because openSqlite requires an existing file.
void Tdm::ConnToAccess()
{
    const QString file = accountSetFile();
    if (!QFileInfo(file).isFile())
        throw SalesError(ConnectionMessages::missingFile());
    m_con.reset();
    try {
        // SchemaCheck runs inside openSqlite before anything is written, so a file that is not an
        // account set is refused unchanged; indexes are added only after it passes.
        m_con = Database::openSqlite(file, [&file](const Database &db) {
            SchemaCheck::verify(db, QFileInfo(file).fileName());
        });
        AccountSetFactory::ensureIndexes(*m_con);
    } catch (const SalesError &e) {
        m_con.reset();
        throw SalesError(ConnectionMessages::AccessFailed + QStringLiteral("\r\n") + e.message());
    }
}

void Tdm::ConnToMSSQL2000()
{
    // Shows the busy hook on entry and hides it in the destructor, so the indicator is removed
    // even when the connect throws.
    struct Banner {
        const Tdm::Hooks &h;
        explicit Banner(const Tdm::Hooks &hooks) : h(hooks) { if (h.busyShow) h.busyShow(); }
        ~Banner() { if (h.busyHide) h.busyHide(); }
    } banner(m_hooks);
    m_con.reset();
    try {
        m_con = Database::openPostgres(serverParams(), m_ctx.AccountSet.trimmed());
        // Indexes are ensured only when the SXCH table exists, so a database without it is opened
        // without being altered.
        if (m_con->hasTable(QStringLiteral("SXCH")))
            AccountSetFactory::ensureIndexes(*m_con);
    } catch (const SalesError &e) {
        m_con.reset();
        throw SalesError(ConnectionMessages::ServerFailed + QStringLiteral("\r\n") + e.message());
    }
}

// The register database has a fixed name from AccountSetFactory; its error text follows the prefix
// with no line break, unlike the other connects.
void Tdm::ConnToMutil()
{
    m_mutilCon.reset();
    try {
        m_mutilCon = Database::openPostgres(serverParams(), AccountSetFactory::ServerRegisterName);
    } catch (const SalesError &e) {
        m_mutilCon.reset();
        throw SalesError(ConnectionMessages::RegisterFailed + e.message());
    }
}

// Records the message, shows it through the hooks, and offers the network settings when asked. It
// always returns false, so callers can return its result directly.
bool Tdm::fail(const QString &message, bool network)
{
    m_lastError = message;
    if (m_hooks.showError)
        m_hooks.showError(message, QStringLiteral("错误提示"));
    if (network && m_hooks.showNetConfig)
        m_hooks.showNetConfig();
    m_terminate = true;
    return false;
}

bool Tdm::DataModuleCreate()
{
    // Cleared first so a repeated call does not report an earlier failure.
    m_terminate = false;
    m_lastError.clear();
    m_ctx.HelpFile = m_ctx.AppPath + QStringLiteral("Help/index.html");
    // Flags other than 929 work as the stand-alone edition.
    const bool network = m_ctx.DBType == Edition::On;
    try {
        // The register database is opened first; if it fails, the account set is not tried.
        if (network) {
            ConnToMutil();
            ConnToMSSQL2000();
        } else {
            ConnToAccess();
        }
    } catch (const SalesError &e) {
        return fail(e.message(), network);
    }
    try {
        InitVar();
    } catch (const SalesError &e) {
        // Passes false because the connection already succeeded, so offering the network settings
        // would not help.
        return fail(e.message(), false);
    }
    return true;
}

void Tdm::InitVar()
{
    // The same row the settings dialog shows and saves.
    const CompanyInfo company = CompanyStore(ADOCon()).load();
    m_ctx.CompanyName = company.CompanyName;
    m_ctx.CompanyAddr = company.CompanyAddr;
    m_ctx.CompanyPhone = company.CompanyPhone;
    m_ctx.CompanyFax = company.CompanyFax;
    m_ctx.CompanyMan = company.CompanyMan;
    m_ctx.CompanyEmail = company.CompanyEMail;
    // The network check uses the DBType held before this call; it is read again from the settings
    // file further down. No row in OtherInfo leaves ServerBackupDir empty.
    if (m_ctx.DBType == Edition::On && m_mutilCon) {
        QSqlQuery q = m_mutilCon->run(QStringLiteral("SELECT web003 FROM OtherInfo"));
        m_ctx.ServerBackupDir = q.next() ? q.value(0).toString().trimmed() : QString();
    }

    IniFile ini(m_ctx.settingsPath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    // A settings file that did not exist gets a full set of defaults saved before anything is
    // read, so later reads find every key.
    if (!ini.existed()) {
        ini.writeString(kFloatSet, QStringLiteral("PriceSet"), QStringLiteral("0.00"));
        ini.writeString(kFloatSet, QStringLiteral("CountSet"), QStringLiteral("0."));
        ini.writeString(kFloatSet, QStringLiteral("MoneySet"), QStringLiteral("0.00"));
        ini.writeInteger(kSysSet, QStringLiteral("UpdataCnt"), 0);
        ini.writeString(kSysSet, QStringLiteral("DefaultEmp"), QString());
        ini.writeInteger(kSysSet, QStringLiteral("FontSize"), 8);
        ini.writeInteger(kSysSet, QStringLiteral("SelectPrice"), 1);
        ini.writeInteger(kSysSet, QStringLiteral("MultiDB"), Edition::Off);
        ini.writeInteger(kSysSet, QStringLiteral("OutIfTip"), 0);
        ini.writeInteger(kSysSet, QStringLiteral("IfLogin"), 0);
        ini.writeInteger(kSysSet, QStringLiteral("AutoBackup"), 0);
        ini.writeInteger(kSysSet, QStringLiteral("FirstRun"), 0);
        ini.writeInteger(kSysSet, QStringLiteral("HelpTip"), 0);
        ini.writeInteger(kSysSet, QStringLiteral("DBType"), Edition::Off);
        ini.writeString(kSysSet, QStringLiteral("LastLoginUser"), QStringLiteral("admin"));
        ini.writeInteger(kServercfg, QStringLiteral("LinkFlag"), 1);
        ini.writeString(kServercfg, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
        ini.writeString(kServercfg, QStringLiteral("LoginNetName"), QStringLiteral("postgres"));
        ini.writeString(kServercfg, QStringLiteral("PWD"), QString());
        if (!ini.save())
            throw SalesError(ini.errorString());
    }

    m_ctx.PriceSet = ini.readString(kFloatSet, QStringLiteral("PriceSet"), QStringLiteral("0.00")).trimmed();
    m_ctx.MoneySet = ini.readString(kFloatSet, QStringLiteral("MoneySet"), QStringLiteral("0.00")).trimmed();
    m_ctx.CountSet = ini.readString(kFloatSet, QStringLiteral("CountSet"), QStringLiteral("0.00")).trimmed();
    m_ctx.ImeName = GetIME();
    m_ctx.MultiDB = ini.readInteger(kSysSet, QStringLiteral("MultiDB"), Edition::Off);
    m_ctx.OutIfTip = ini.readInteger(kSysSet, QStringLiteral("OutIfTip"), 0);
    m_ctx.IfLogin = ini.readInteger(kSysSet, QStringLiteral("IfLogin"), 0);
    m_ctx.AutoBackup = ini.readInteger(kSysSet, QStringLiteral("AutoBackup"), 0);
    m_ctx.LastLoginUser = ini.readString(kSysSet, QStringLiteral("LastLoginUser"), QStringLiteral("admin")).trimmed();
    m_ctx.AutoDir = ini.readString(kSysSet, QStringLiteral("AutoDir"), m_ctx.AppPath + QStringLiteral("Backup")).trimmed();
    m_ctx.FirstRun = ini.readInteger(kSysSet, QStringLiteral("FirstRun"), 0);
    m_ctx.HelpTip = ini.readInteger(kSysSet, QStringLiteral("HelpTip"), 0);
    m_ctx.DBType = ini.readInteger(kSysSet, QStringLiteral("DBType"), Edition::Off);
    m_ctx.FontSize = ini.readInteger(kSysSet, QStringLiteral("FontSize"), 8);
    m_ctx.DefaultEmp = ini.readString(kSysSet, QStringLiteral("DefaultEmp")).trimmed();
    m_ctx.LinkFlag = ini.readInteger(kServercfg, QStringLiteral("LinkFlag"), 1);
}

// Any blank argument returns an empty code without touching the database.
QString Tdm::GetBillCode(const QString &ATableName, const QString &AFieldName, const QString &ABillCodeHeader,
                         const QDate &day) const
{
    if (ATableName.trimmed().isEmpty() || AFieldName.trimmed().isEmpty() || ABillCodeHeader.trimmed().isEmpty())
        return {};
    return BillCodes::next(ADOCon(), ATableName, AFieldName, ABillCodeHeader, day);
}

bool Tdm::HaveValue(const QString &ATableName, const QString &AFieldName, const QString &AFieldValue) const
{
    // Table and column names cannot be bound, so both are looked up in Schema before going into
    // the SQL text and the schema's spelling is used; only the value is bound. Any row makes
    // scalar return a valid QVariant, hence true.
    const Schema::Table *t = Schema::findTable(ATableName.trimmed());
    if (!t || !t->column(AFieldName.trimmed()))
        throw SalesError(QStringLiteral("未知的数据表或字段：%1.%2").arg(ATableName, AFieldName));
    return ADOCon()
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2=:v LIMIT 1").arg(t->name, t->column(AFieldName.trimmed())->name),
                {{QStringLiteral("v"), AFieldValue.trimmed()}})
        .isValid();
}

QString Tdm::GetSpField(const QString &SpCode, const QString &SpField) const
{
    // The field is checked against ZlSpInfo's schema before it is placed in the SQL text.
    const Schema::Column *c = Schema::findTable(QStringLiteral("ZlSpInfo"))->column(SpField.trimmed());
    if (!c)
        throw SalesError(QStringLiteral("未知的货品字段：%1").arg(SpField));
    const QVariant v = ADOCon().scalar(QStringLiteral("SELECT %1 FROM ZlSpInfo WHERE SpCode=:sCode LIMIT 1").arg(c->name),
                                       {{QStringLiteral("sCode"), SpCode.trimmed()}});
    // No matching row and a NULL column both give an empty string; Currency columns are formatted
    // through Money instead of the raw stored value.
    if (!v.isValid() || v.isNull())
        return {};
    if (c->type == Schema::Type::Currency)
        return Money::fromDb(v).toPlainString();
    return v.toString();
}

// True when the table has at least one row, since scalar gives an invalid QVariant when there is
// none.
bool Tdm::CheckEmp() const
{
    return ADOCon().scalar(QStringLiteral("SELECT EmpCode FROM ZlEmployee LIMIT 1")).isValid();
}

bool Tdm::CheckSp() const
{
    return ADOCon().scalar(QStringLiteral("SELECT SpCode FROM ZlSpInfo LIMIT 1")).isValid();
}

bool Tdm::CheckCus() const
{
    return ADOCon().scalar(QStringLiteral("SELECT CusCode FROM ZlCustom LIMIT 1")).isValid();
}

// Returns the configured name only when an employee with exactly that name exists; otherwise the
// invalid QVariant converts to an empty string.
QString Tdm::GetDefaultEmp() const
{
    const QString name = m_ctx.DefaultEmp.trimmed();
    if (name.isEmpty())
        return {};
    return ADOCon()
        .scalar(QStringLiteral("SELECT EmpName FROM ZlEmployee WHERE EmpName=:sName"), {{QStringLiteral("sName"), name}})
        .toString()
        .trimmed();
}

// The IME key in the settings wins; otherwise the first installed input method is used, and an
// empty string when none is installed.
QString Tdm::GetIME() const
{
    QString ime = iniReadString(m_ctx.settingsPath(), kSysSet, QStringLiteral("IME")).trimmed();
    if (ime.isEmpty()) {
        const QStringList methods = InputMethods::installed();
        if (!methods.isEmpty())
            ime = methods.first().trimmed();
    }
    return ime;
}

/*
 * Reads and writes customer rows in ZlCustom and decides when a customer may be deleted. Every
 * single-row write trims the incoming record, validates it with check() and runs inside
 * m_db.transact, stamping OperMan and the database time from now(). Deletion refuses a customer
 * that SXCH or SXSK rows name, and removeOrRetire() turns that refusal into disabling the
 * customer. BulkInsert skips the checks and hands trimmed, stamped rows to a BatchInsert over
 * bulkColumns(). Those columns follow the order of Columns, the same list fromRow() reads by
 * position.
 */
#include "customerstore.h"

#include "batchinsert.h"
#include "data/database.h"
#include "storesupport.h"

#include <QSqlQuery>

using namespace StoreSupport;

namespace {

// This table name goes to requireFits and BatchInsert; the SQL strings below spell ZlCustom out
// themselves.
const QString Table = QStringLiteral("ZlCustom");
// load(), fromRow() and bulkColumns() share this one column list. fromRow() reads values by
// position in this order and BulkInsert::append() writes them in it, so a column added or moved
// here must move in both places.
const QString Columns = QStringLiteral("CusCode, CusName, CusMan, CusPhone, CusFax, CusAddr, CusEmail, CusUrl, "
                                       "CusBank, CusAccNo, CusTaxNo, CusNote, CusType, CusState, YsMoney, YfMoney, "
                                       "OperMan, InputDate, LastModDate");

ZlCustom fromRow(const QSqlQuery &q)
{
    ZlCustom c;
    // The first fourteen columns are all text and are read by index i. The index then continues
    // through the balances, OperMan and the two dates.
    QString *texts[] = {&c.CusCode,  &c.CusName, &c.CusMan,   &c.CusPhone, &c.CusFax,  &c.CusAddr, &c.CusEmail,
                        &c.CusUrl,   &c.CusBank, &c.CusAccNo, &c.CusTaxNo, &c.CusNote, &c.CusType, &c.CusState};
    int i = 0;
    for (QString *s : texts)
        *s = q.value(i++).toString();
    // Indexes 14 and 15 hold YsMoney and YfMoney, each converted by Money::fromDb.
    c.YsMoney = Money::fromDb(q.value(i++));
    c.YfMoney = Money::fromDb(q.value(i++));
    c.OperMan = q.value(i++).toString();
    c.InputDate = Dialect::readDateTime(q.value(i++));
    c.LastModDate = Dialect::readDateTime(q.value(i++));
    return c;
}

// Takes the record by value and returns the trimmed copy, leaving the caller's object untouched.
ZlCustom trimmed(ZlCustom c)
{
    // CusType is left out of the trimming because it is overwritten next.
    for (QString *s : {&c.CusCode, &c.CusName, &c.CusMan, &c.CusPhone, &c.CusFax, &c.CusAddr, &c.CusEmail, &c.CusUrl,
                       &c.CusBank, &c.CusAccNo, &c.CusTaxNo, &c.CusNote, &c.CusState})
        *s = s->trimmed();
    // Whatever the caller passed, CusType becomes CustomerMessages::MyCustomer. This holds on
    // insert, update and bulk append alike.
    c.CusType = CustomerMessages::MyCustomer;
    return c;
}

void requireState(const QString &state)
{
    requireText(state, CustomerMessages::EmptyState);
    // Once requireText has rejected an empty state, only MasterState::InUse or
    // MasterState::Disabled pass. Any other text throws BadState.
    if (state != MasterState::InUse && state != MasterState::Disabled)
        throw SalesError(CustomerMessages::BadState);
}

/** The text columns both insert and update write, with their bound values. */
QVariantMap textParams(const ZlCustom &c)
{
    // The keys match the named placeholders of both the INSERT and the UPDATE statement. In
    // update, :code appears only in the WHERE clause.
    return {{QStringLiteral("code"), c.CusCode},   {QStringLiteral("name"), c.CusName},
            {QStringLiteral("man"), c.CusMan},     {QStringLiteral("phone"), c.CusPhone},
            {QStringLiteral("fax"), c.CusFax},     {QStringLiteral("addr"), c.CusAddr},
            {QStringLiteral("email"), c.CusEmail}, {QStringLiteral("url"), c.CusUrl},
            {QStringLiteral("bank"), c.CusBank},   {QStringLiteral("accno"), c.CusAccNo},
            {QStringLiteral("taxno"), c.CusTaxNo}, {QStringLiteral("note"), c.CusNote},
            {QStringLiteral("type"), c.CusType},   {QStringLiteral("state"), c.CusState}};
}

} // namespace

std::optional<ZlCustom> CustomerStore::load(const QString &code) const
{
    // The code is trimmed before the lookup, as every write trims it, so " C001 " finds the row
    // stored as C001.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM ZlCustom WHERE CusCode=:c").arg(Columns),
                           {{QStringLiteral("c"), code.trimmed()}});
    // A missing row gives an empty optional rather than an error.
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

void CustomerStore::check(const ZlCustom &c) const
{
    requireText(c.CusCode, CustomerMessages::EmptyCode);
    requireText(c.CusName, CustomerMessages::EmptyName);
    requireState(c.CusState);
    // State and type are not in this list: requireState checks the state, and the type is a fixed
    // text.
    const std::pair<const char *, const QString *> fields[] = {
        {"CusCode", &c.CusCode},   {"CusName", &c.CusName},   {"CusMan", &c.CusMan},     {"CusPhone", &c.CusPhone},
        {"CusFax", &c.CusFax},     {"CusAddr", &c.CusAddr},   {"CusEmail", &c.CusEmail}, {"CusUrl", &c.CusUrl},
        {"CusBank", &c.CusBank},   {"CusAccNo", &c.CusAccNo}, {"CusTaxNo", &c.CusTaxNo}, {"CusNote", &c.CusNote}};
    static const QStringList labels{
        QStringLiteral("客户编码"), QStringLiteral("客户名称"), QStringLiteral("联系人"),  QStringLiteral("电话"),
        QStringLiteral("传真"),     QStringLiteral("联系地址"), QStringLiteral("电子邮箱"), QStringLiteral("企业网址"),
        QStringLiteral("开户行"),   QStringLiteral("帐号"),     QStringLiteral("税号"),     QStringLiteral("备注")};
    // labels and fields both hold twelve entries in the same order, so entry i of one names entry
    // i of the other. requireFits gets the table, the column, the value and that label.
    for (int i = 0; i < labels.size(); ++i)
        requireFits(Table, QLatin1String(fields[i].first), *fields[i].second, labels.at(i));
}

void CustomerStore::insert(const ZlCustom &customer, const QString &operMan) const
{
    // The check, the duplicate test and the insert run in one transaction.
    m_db.transact([&](const Transaction &) {
        const ZlCustom c = trimmed(customer);
        check(c);
        // This pre-check gives the DuplicateCode message in the common case. A duplicate that
        // slips past it reaches the catch below as a DbError.
        if (exists(m_db, QStringLiteral("SELECT 1 FROM ZlCustom WHERE CusCode=:c"), {{QStringLiteral("c"), c.CusCode}}))
            throw SalesError(CustomerMessages::DuplicateCode);
        QVariantMap p = textParams(c);
        // One stamp serves both InputDate and LastModDate, so a new customer's two dates are
        // equal.
        const QVariant stamp = now(m_db);
        p.insert(QStringLiteral("oper"), operMan.trimmed());
        p.insert(QStringLiteral("input"), stamp);
        p.insert(QStringLiteral("mod"), stamp);
        try {
            m_db.run(QStringLiteral("INSERT INTO ZlCustom (CusCode, CusName, CusMan, CusPhone, CusFax, CusAddr, CusEmail, "
                                    "CusUrl, CusBank, CusAccNo, CusTaxNo, CusNote, CusType, CusState, YsMoney, YfMoney, "
                                    "OperMan, InputDate, LastModDate) VALUES (:code, :name, :man, :phone, :fax, :addr, "
                                    ":email, :url, :bank, :accno, :taxno, :note, :type, :state, 0, 0, :oper, :input, :mod)"),
                     p);
        } catch (const DbError &e) {
            // rethrowDuplicate gets DuplicateCode as the message to use for this failure.
            rethrowDuplicate(m_db, e, CustomerMessages::DuplicateCode);
        }
    });
}

void CustomerStore::update(const ZlCustom &customer, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        const ZlCustom c = trimmed(customer);
        check(c);
        // Uses the same text parameters as insert. CusCode is only matched, never set, so the key
        // cannot change, and the balances and InputDate are not written.
        QVariantMap p = textParams(c);
        p.insert(QStringLiteral("oper"), operMan.trimmed());
        p.insert(QStringLiteral("mod"), now(m_db));
        const int n = m_db.write(QStringLiteral("UPDATE ZlCustom SET CusName=:name, CusMan=:man, CusPhone=:phone, "
                                                "CusFax=:fax, CusAddr=:addr, CusEmail=:email, CusUrl=:url, CusBank=:bank, "
                                                "CusAccNo=:accno, CusTaxNo=:taxno, CusNote=:note, CusType=:type, "
                                                "CusState=:state, OperMan=:oper, LastModDate=:mod WHERE CusCode=:code"),
                                 p);
        // Zero rows updated means no customer has this code.
        if (n == 0)
            throw SalesError(CustomerMessages::NotFound);
    });
}

bool CustomerStore::isInUse(const QString &code) const
{
    const QVariantMap p{{QStringLiteral("c"), code.trimmed()}};
    // Either table naming the code is enough; the second query runs only when the first finds
    // nothing.
    return exists(m_db, QStringLiteral("SELECT 1 FROM SXCH WHERE UnitCode=:c"), p)
        || exists(m_db, QStringLiteral("SELECT 1 FROM SXSK WHERE UnitCode=:c"), p);
}

void CustomerStore::remove(const QString &code) const
{
    // The use test and the delete are one statement, so no bill can appear between the check and
    // the delete.
    m_db.transact([&](const Transaction &) {
        // Receipts count too: deleting their customer would orphan them in the receivables.
        const int n = m_db.write(QStringLiteral("DELETE FROM ZlCustom WHERE CusCode=:c "
                                                "AND NOT EXISTS (SELECT 1 FROM SXCH WHERE SXCH.UnitCode = ZlCustom.CusCode) "
                                                "AND NOT EXISTS (SELECT 1 FROM SXSK WHERE SXSK.UnitCode = ZlCustom.CusCode)"),
                                 {{QStringLiteral("c"), code.trimmed()}});
        // When nothing was deleted, load() tells the two causes apart: if the row still exists, a
        // bill names it; otherwise it is gone.
        if (n > 0)
            return;
        if (load(code))
            throw SalesError(CustomerMessages::InUse);
        throw SalesError(CustomerMessages::NotFound);
    });
}

RemoveOutcome CustomerStore::removeOrRetire(const QString &code, const QString &operMan) const
{
    return m_db.transact([&](const Transaction &) {
        RemoveOutcome outcome = RemoveOutcome::Deleted;
        try {
            // remove() opens its own transact call inside this one.
            remove(code);
        } catch (const SalesError &e) {
            // The InUse case is recognised by its message text. NotFound and any other SalesError
            // pass through unchanged.
            if (e.message() != CustomerMessages::InUse)
                throw;
            // Retiring writes CusState = MasterState::Disabled with the operator and the time,
            // inside the same outer transaction.
            setState(code, MasterState::Disabled, operMan);
            outcome = RemoveOutcome::Retired;
        }
        return outcome;
    });
}

void CustomerStore::setState(const QString &code, const QString &state, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        // The state is trimmed both for the check and for the bound value, so " 停用 " is stored as
        // 停用.
        requireState(state.trimmed());
        const int n = m_db.write(QStringLiteral("UPDATE ZlCustom SET CusState=:s, OperMan=:oper, LastModDate=:mod "
                                                "WHERE CusCode=:c"),
                                 {{QStringLiteral("s"), state.trimmed()},
                                  {QStringLiteral("oper"), operMan.trimmed()},
                                  {QStringLiteral("mod"), now(m_db)},
                                  {QStringLiteral("c"), code.trimmed()}});
        if (n == 0)
            throw SalesError(CustomerMessages::NotFound);
    });
}

const QStringList &CustomerStore::bulkColumns()
{
    // "CusCode, CusName, ..." loses its spaces and splits on commas into the 19 column names. The
    // list is built once, on the first call.
    static const QStringList columns = QString(Columns).remove(u' ').split(u',');
    return columns;
}

CustomerStore::BulkInsert::BulkInsert(const Database &db, const QString &operMan)
    : m_batch(std::make_unique<BatchInsert>(db, Table, bulkColumns())), m_operMan(operMan.trimmed()), m_stamp(now(db))
{
}

CustomerStore::BulkInsert::~BulkInsert() = default;

void CustomerStore::BulkInsert::append(const ZlCustom &customer)
{
    const ZlCustom c = trimmed(customer);
    // Values follow bulkColumns() order. Both balances are a default Money converted with toDb(),
    // and both dates take m_stamp.
    m_batch->append({c.CusCode, c.CusName, c.CusMan, c.CusPhone, c.CusFax, c.CusAddr, c.CusEmail, c.CusUrl, c.CusBank,
                     c.CusAccNo, c.CusTaxNo, c.CusNote, c.CusType, c.CusState, Money().toDb(), Money().toDb(),
                     m_operMan, m_stamp, m_stamp});
}

void CustomerStore::BulkInsert::finish()
{
    // Must run before the caller commits, or the rows still buffered in the batch are lost.
    m_batch->finish();
}

qint64 CustomerStore::BulkInsert::written() const
{
    return m_batch->written();
}

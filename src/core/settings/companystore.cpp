/*
 * Loads and saves the single company record in ZlCompany and, after a save, copies it into the
 * application context. CompanyInfo::trimmed gives the cleaned copy that save writes, and load
 * returns an empty CompanyInfo when the table has no row. Inside one transaction, save locks the
 * table on engines other than SQLite, then keeps one row and updates it, or inserts a row when
 * there is none.
 */
#include "companystore.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "data/database.h"

#include <QSqlQuery>

namespace {

const QString kColumns = QStringLiteral(
    "CompanyName, CompanyAddr, CompanyMan, CompanyPhone, CompanyFax, CompanyEMail, CompanyYB, CompanyUrl, CompanyNote");

// These placeholder names must match the ones in the UPDATE and INSERT statements of save.
QVariantMap bindings(const CompanyInfo &c)
{
    return {{QStringLiteral("name"), c.CompanyName}, {QStringLiteral("addr"), c.CompanyAddr},
            {QStringLiteral("man"), c.CompanyMan},   {QStringLiteral("phone"), c.CompanyPhone},
            {QStringLiteral("fax"), c.CompanyFax},   {QStringLiteral("email"), c.CompanyEMail},
            {QStringLiteral("yb"), c.CompanyYB},     {QStringLiteral("url"), c.CompanyUrl},
            {QStringLiteral("note"), c.CompanyNote}};
}

}

CompanyInfo CompanyInfo::trimmed() const
{
    return {CompanyName.trimmed(), CompanyAddr.trimmed(), CompanyMan.trimmed(),
            CompanyPhone.trimmed(), CompanyFax.trimmed(),  CompanyEMail.trimmed(),
            CompanyYB.trimmed(),    CompanyUrl.trimmed(),  CompanyNote.trimmed()};
}

CompanyStore::CompanyStore(const Database &db)
    : m_db(db)
{
}

QString CompanyStore::nameRequiredMessage()
{
    return QStringLiteral("企业名称不能为空，这里将作为所有报表的标题信息打印。");
}

CompanyInfo CompanyStore::load() const
{
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM ZlCompany LIMIT 1").arg(kColumns));
    if (!q.next())
        return {};
    // Column i follows the order in kColumns, which is the same order trimmed() builds a
    // CompanyInfo in.
    const auto field = [&](int i) { return q.value(i).toString().trimmed(); };
    return {field(0), field(1), field(2), field(3), field(4), field(5), field(6), field(7), field(8)};
}

void CompanyStore::save(const CompanyInfo &info, AppContext &ctx) const
{
    const CompanyInfo c = info.trimmed();
    // A blank or all-space name is refused before the transaction starts.
    if (c.CompanyName.isEmpty())
        throw SalesError(nameRequiredMessage());

    const bool sqlite = m_db.engine() == Engine::SQLite;
    Transaction tx(m_db);
    // Two clients saving into an empty table must not both insert. SQLite's
    // write transaction already excludes other writers; readers stay unblocked.
    if (!sqlite)
        m_db.execute(QStringLiteral("LOCK TABLE ZlCompany IN SHARE ROW EXCLUSIVE MODE"));

    // No key column, so which of several rows comes first is up to the engine and
    // changes after an update on PostgreSQL: the company printed could flip.
    // The row shown (the first) is kept and any stray rows made by hand go.
    const QVariant first = m_db.scalar(sqlite ? QStringLiteral("SELECT rowid FROM ZlCompany LIMIT 1")
                                              : QStringLiteral("SELECT CAST(ctid AS text) FROM ZlCompany LIMIT 1"));
    if (first.isValid()) {
        m_db.run(sqlite ? QStringLiteral("DELETE FROM ZlCompany WHERE rowid<>:rowAddr")
                        : QStringLiteral("DELETE FROM ZlCompany WHERE ctid<>CAST(:rowAddr AS tid)"),
                 {{QStringLiteral("rowAddr"), first}});
        // There is no WHERE clause because, after the delete above, only the kept row is left, so
        // this updates exactly that row.
        m_db.run(QStringLiteral("UPDATE ZlCompany SET CompanyName=:name, CompanyAddr=:addr, CompanyMan=:man, "
                                "CompanyPhone=:phone, CompanyFax=:fax, CompanyEMail=:email, CompanyYB=:yb, "
                                "CompanyUrl=:url, CompanyNote=:note"),
                 bindings(c));
    } else {
        m_db.run(QStringLiteral("INSERT INTO ZlCompany (%1) VALUES (:name, :addr, :man, :phone, :fax, :email, :yb, "
                                ":url, :note)")
                     .arg(kColumns),
                 bindings(c));
    }
    tx.commit();

    // The context changes only after commit, so a throw leaves it as it was. CompanyYB, CompanyUrl
    // and CompanyNote are not copied into it.
    ctx.CompanyName = c.CompanyName;
    ctx.CompanyAddr = c.CompanyAddr;
    ctx.CompanyPhone = c.CompanyPhone;
    ctx.CompanyFax = c.CompanyFax;
    ctx.CompanyMan = c.CompanyMan;
    ctx.CompanyEmail = c.CompanyEMail;
}

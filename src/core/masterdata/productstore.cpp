/*
 * Reads and writes product rows in ZlSpInfo and refuses writes that break the product rules. Reads
 * go through the shared Columns list and fromRow, which must stay in the same order. insert() and
 * update() each trim a copy, run check() and write inside one transaction, and both bind their
 * values through editableParams. remove() and removeOrRetire() both delegate to removeLocked(),
 * which locks the product row before it looks for bill lines. BulkInsert skips every check and
 * passes rows to BatchInsert in bulkColumns() order, stamped with one operator and one time.
 */
#include "productstore.h"

#include "batchinsert.h"
#include "data/database.h"
#include "storesupport.h"

#include <QSqlQuery>

using namespace StoreSupport;

namespace {

// The table name is used by requireFits to look up column widths in the schema and by BulkInsert
// as the insert target.
const QString Table = QStringLiteral("ZlSpInfo");
// The order here is the index order fromRow reads (0 to 14), and it matches bulkColumns().
// Reordering one without the others would put values into the wrong fields.
const QString Columns = QStringLiteral("SpCode, SpName, SpSn, SpKg, SpDw, SpClass, SpOutPrice, SpCount, SpState, "
                                       "SpNote, SpPinPai, SpColor, OperMan, InputDate, LastModDate");

// Maps one row by position, so the query must select exactly Columns in its order. Time stamps are
// converted through Dialect so both engines give a QDateTime.
ZlSpInfo fromRow(const QSqlQuery &q)
{
    ZlSpInfo p;
    p.SpCode = q.value(0).toString();
    p.SpName = q.value(1).toString();
    p.SpSn = q.value(2).toString();
    p.SpKg = q.value(3).toString();
    p.SpDw = q.value(4).toString();
    p.SpClass = q.value(5).toInt();
    p.SpOutPrice = Money::fromDb(q.value(6));
    p.SpCount = Money::fromDb(q.value(7));
    p.SpState = q.value(8).toString();
    p.SpNote = q.value(9).toString();
    p.SpPinPai = q.value(10).toString();
    p.SpColor = q.value(11).toString();
    p.OperMan = q.value(12).toString();
    p.InputDate = Dialect::readDateTime(q.value(13));
    p.LastModDate = Dialect::readDateTime(q.value(14));
    return p;
}

// Works on a copy. Only the text fields are trimmed: SpClass, the Money fields, OperMan and the
// dates pass through unchanged, and callers trim the operator on its own.
ZlSpInfo trimmed(ZlSpInfo p)
{
    for (QString *s : {&p.SpCode, &p.SpName, &p.SpSn, &p.SpKg, &p.SpDw, &p.SpState, &p.SpNote, &p.SpPinPai,
                       &p.SpColor})
        *s = s->trimmed();
    return p;
}

// A blank state gives EmptyState before the value test, so "" never reports BadState. Any other
// text must equal one of the two MasterState values exactly, for example a lower-case or padded
// variant is refused.
void requireState(const QString &state)
{
    requireText(state, ProductMessages::EmptyState);
    if (state != MasterState::InUse && state != MasterState::Disabled)
        throw SalesError(ProductMessages::BadState);
}

} // namespace

// The code is trimmed before binding, so " A01 " finds the row stored as "A01". Returns nullopt
// when no row matches.
std::optional<ZlSpInfo> ProductStore::load(const QString &code) const
{
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1 FROM ZlSpInfo WHERE SpCode=:c").arg(Columns),
                           {{QStringLiteral("c"), code.trimmed()}});
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

// The anchor row is the class id itself, so products filed directly under it are included. For
// example, class 3 with child 7 and grandchild 9 yields SpClass IN (3, 7, 9). The CAST makes the
// bound parameter compare as an integer with MainID.
QString ProductStore::classCondition(const QString &param)
{
    // UNION rather than UNION ALL: a cycle written by hand outside the program ends instead of looping.
    return QStringLiteral("SpClass IN (WITH RECURSIVE sub(id) AS (SELECT CAST(%1 AS INTEGER) "
                          "UNION SELECT c.MainID FROM ZlSpClass c JOIN sub ON c.ParentID = sub.id) "
                          "SELECT id FROM sub)")
        .arg(param);
}

// Class 0 is no row, so it reads the whole table without the recursive subquery. Both branches
// sort by SpCode, so the order is the same either way.
QList<ZlSpInfo> ProductStore::inClass(int classId) const
{
    QSqlQuery q = classId == 0
        ? m_db.run(QStringLiteral("SELECT %1 FROM ZlSpInfo ORDER BY SpCode").arg(Columns))
        : m_db.run(QStringLiteral("SELECT %1 FROM ZlSpInfo WHERE %2 ORDER BY SpCode")
                       .arg(Columns, classCondition(QStringLiteral(":cls"))),
                   {{QStringLiteral("cls"), classId}});
    QList<ZlSpInfo> out;
    while (q.next())
        out << fromRow(q);
    return out;
}

// Expects an already trimmed product. The order of tests decides which message the user sees
// first; the length checks run only after every rule has passed. Duplicate codes are not tested
// here, because update() must accept the existing code.
void ProductStore::check(const ZlSpInfo &p) const
{
    requireText(p.SpCode, ProductMessages::EmptyCode);
    requireText(p.SpName, ProductMessages::EmptyName);
    // A class id of 0 or below, or one whose row has since been deleted, is reported with the same
    // EmptyClass text.
    if (p.SpClass <= 0
        || !exists(m_db, QStringLiteral("SELECT 1 FROM ZlSpClass WHERE MainID=:id"), {{QStringLiteral("id"), p.SpClass}}))
        throw SalesError(ProductMessages::EmptyClass);
    requireState(p.SpState);
    if (p.SpOutPrice.isNegative())
        throw SalesError(ProductMessages::NegativePrice);
    requireFits(Table, QStringLiteral("SpCode"), p.SpCode, QStringLiteral("货品编码"));
    requireFits(Table, QStringLiteral("SpName"), p.SpName, QStringLiteral("货品名称"));
    requireFits(Table, QStringLiteral("SpSn"), p.SpSn, QStringLiteral("条形码"));
    requireFits(Table, QStringLiteral("SpKg"), p.SpKg, QStringLiteral("规格型号"));
    requireFits(Table, QStringLiteral("SpDw"), p.SpDw, QStringLiteral("计量单位"));
    requireFits(Table, QStringLiteral("SpNote"), p.SpNote, QStringLiteral("备注说明"));
    requireFits(Table, QStringLiteral("SpPinPai"), p.SpPinPai, QStringLiteral("品牌"));
    requireFits(Table, QStringLiteral("SpColor"), p.SpColor, QStringLiteral("颜色"));
}

namespace {
/** The columns an editor writes, bound by the insert and the update alike. */
QVariantMap editableParams(const ZlSpInfo &p, const QString &operMan, const QVariantMap &more)
{
    // Keys passed in `more` are inserted afterwards and replace any key of the same name. update()
    // binds only these keys plus the stamp, so brand and colour never reach its SQL.
    QVariantMap params{{QStringLiteral("code"), p.SpCode},   {QStringLiteral("name"), p.SpName},
            {QStringLiteral("sn"), p.SpSn},       {QStringLiteral("kg"), p.SpKg},
            {QStringLiteral("dw"), p.SpDw},       {QStringLiteral("cls"), p.SpClass},
            {QStringLiteral("price"), p.SpOutPrice.toDb()}, {QStringLiteral("state"), p.SpState},
            {QStringLiteral("note"), p.SpNote},   {QStringLiteral("oper"), operMan.trimmed()}};
    params.insert(more);
    return params;
}
}

// The existence test and the insert share one transaction. The product is trimmed before check(),
// so a code made only of spaces is reported as empty.
void ProductStore::insert(const ZlSpInfo &product, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        const ZlSpInfo p = trimmed(product);
        check(p);
        // This pre-check gives the friendly DuplicateCode text in the common case. The catch below
        // covers a row that appears between this test and the insert.
        if (exists(m_db, QStringLiteral("SELECT 1 FROM ZlSpInfo WHERE SpCode=:c"), {{QStringLiteral("c"), p.SpCode}}))
            throw SalesError(ProductMessages::DuplicateCode);
        // One stamp is bound to both InputDate and LastModDate, so a new row shows the same
        // creation and modification time.
        const QVariant stamp = now(m_db);
        // rethrowDuplicate never returns: a unique-key violation becomes DuplicateCode, and any
        // other DbError is thrown again unchanged.
        try {
            m_db.run(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpKg, SpDw, SpClass, SpOutPrice, SpCount, "
                                    "SpState, SpNote, SpPinPai, SpColor, OperMan, InputDate, LastModDate) VALUES "
                                    "(:code, :name, :sn, :kg, :dw, :cls, :price, 0, :state, :note, :pinpai, :color, "
                                    ":oper, :input, :mod)"),
                     editableParams(p, operMan,
                                    {{QStringLiteral("pinpai"), p.SpPinPai},
                                     {QStringLiteral("color"), p.SpColor},
                                     {QStringLiteral("input"), stamp},
                                     {QStringLiteral("mod"), stamp}}));
        } catch (const DbError &e) {
            // Another client stored the same code between the check and the insert.
            rethrowDuplicate(m_db, e, ProductMessages::DuplicateCode);
        }
    });
}

// The WHERE uses the code, so a product's code cannot be changed through update(). SpCount,
// SpPinPai, SpColor and InputDate are left out of the SET list and keep their stored values.
void ProductStore::update(const ZlSpInfo &product, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        const ZlSpInfo p = trimmed(product);
        check(p);
        const int n = m_db.write(QStringLiteral("UPDATE ZlSpInfo SET SpName=:name, SpSn=:sn, SpKg=:kg, SpDw=:dw, "
                                                "SpClass=:cls, SpOutPrice=:price, SpState=:state, SpNote=:note, "
                                                "OperMan=:oper, LastModDate=:mod WHERE SpCode=:code"),
                                 editableParams(p, operMan, {{QStringLiteral("mod"), now(m_db)}}));
        // No matching row means the product was deleted after it was loaded, so NotFound is thrown
        // instead of silently doing nothing.
        if (n == 0)
            throw SalesError(ProductMessages::NotFound);
    });
}

// Only SXCH_2 lines count as use; any other table that refers to the code is not consulted.
bool ProductStore::isInUse(const QString &code) const
{
    return exists(m_db, QStringLiteral("SELECT 1 FROM SXCH_2 WHERE SpCode=:c"), {{QStringLiteral("c"), code.trimmed()}});
}

// The transaction keeps the row lock taken in removeLocked() until the delete commits.
void ProductStore::remove(const QString &code) const
{
    m_db.transact([&](const Transaction &) {
        removeLocked(code);
    });
}

// Must run inside an open transaction; otherwise the lock would be released before the check and
// the delete.
void ProductStore::removeLocked(const QString &code) const
{
    const QString c = code.trimmed();
    // The row lock comes first: a bill saving a line of this product holds a
    // share lock on it until it commits, so the look at the lines below (a
    // statement of its own, reading what is committed when it starts) sees
    // that line. A check inside the DELETE could not.
    const QVariant found = m_db.scalar(QStringLiteral("SELECT SpCode FROM ZlSpInfo WHERE SpCode=:c")
                                           + m_db.dialect().rowLock(Dialect::RowLock::Update),
                                       {{QStringLiteral("c"), c}});
    // An invalid scalar means the SELECT returned no row, so the product does not exist.
    if (!found.isValid())
        throw SalesError(ProductMessages::NotFound);
    if (isInUse(c))
        throw SalesError(ProductMessages::InUse);
    m_db.write(QStringLiteral("DELETE FROM ZlSpInfo WHERE SpCode=:c"), {{QStringLiteral("c"), c}});
}

// Only the InUse refusal, recognised by its message text, turns into retirement. NotFound, field
// errors and DbError propagate unchanged.
RemoveOutcome ProductStore::removeOrRetire(const QString &code, const QString &operMan) const
{
    return m_db.transact([&](const Transaction &) {
        RemoveOutcome outcome = RemoveOutcome::Deleted;
        try {
            removeLocked(code);
        } catch (const SalesError &e) {
            if (e.message() != ProductMessages::InUse)
                throw;
            // Disables the product and stamps the operator instead of deleting it; outcome then
            // reports Retired.
            setState(code, MasterState::Disabled, operMan);
            outcome = RemoveOutcome::Retired;
        }
        return outcome;
    });
}

// The state is trimmed both for the test and for the written value, so " 停用 " is stored without
// the spaces.
void ProductStore::setState(const QString &code, const QString &state, const QString &operMan) const
{
    m_db.transact([&](const Transaction &) {
        requireState(state.trimmed());
        const int n = m_db.write(QStringLiteral("UPDATE ZlSpInfo SET SpState=:s, OperMan=:oper, LastModDate=:mod "
                                                "WHERE SpCode=:c"),
                                 {{QStringLiteral("s"), state.trimmed()},
                                  {QStringLiteral("oper"), operMan.trimmed()},
                                  {QStringLiteral("mod"), now(m_db)},
                                  {QStringLiteral("c"), code.trimmed()}});
        // No matching row throws NotFound rather than reporting success.
        if (n == 0)
            throw SalesError(ProductMessages::NotFound);
    });
}

// Built once on first use. Its order must match the value list in BulkInsert::append().
const QStringList &ProductStore::bulkColumns()
{
    static const QStringList columns{
        QStringLiteral("SpCode"),     QStringLiteral("SpName"),   QStringLiteral("SpSn"),
        QStringLiteral("SpKg"),       QStringLiteral("SpDw"),     QStringLiteral("SpClass"),
        QStringLiteral("SpOutPrice"), QStringLiteral("SpCount"),  QStringLiteral("SpState"),
        QStringLiteral("SpNote"),     QStringLiteral("SpPinPai"), QStringLiteral("SpColor"),
        QStringLiteral("OperMan"),    QStringLiteral("InputDate"), QStringLiteral("LastModDate")};
    return columns;
}

// Takes the time once, so every row written by this batch carries the same InputDate and
// LastModDate.
ProductStore::BulkInsert::BulkInsert(const Database &db, const QString &operMan)
    : m_batch(std::make_unique<BatchInsert>(db, Table, bulkColumns())), m_operMan(operMan.trimmed()), m_stamp(now(db))
{
}

ProductStore::BulkInsert::~BulkInsert() = default;

// None of insert()'s checks run here: the class, state, price and code uniqueness are the caller's
// responsibility. SpCount is always written as a default Money, and the trimmed operator from the
// constructor is used for every row.
void ProductStore::BulkInsert::append(const ZlSpInfo &product)
{
    const ZlSpInfo p = trimmed(product);
    m_batch->append({p.SpCode, p.SpName, p.SpSn, p.SpKg, p.SpDw, p.SpClass, p.SpOutPrice.toDb(), Money().toDb(),
                     p.SpState, p.SpNote, p.SpPinPai, p.SpColor, m_operMan, m_stamp, m_stamp});
}

// Whatever the BatchInsert still holds is written only when this call reaches it.
void ProductStore::BulkInsert::finish()
{
    m_batch->finish();
}

qint64 ProductStore::BulkInsert::written() const
{
    return m_batch->written();
}

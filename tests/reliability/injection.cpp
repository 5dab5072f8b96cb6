// injection: hostile text (quotes, SQL fragments, LIKE wildcards, NUL, very
// long text, direction and zero-width marks, emoji, characters only GB18030
// has, surrounding white space, look-alike numbers and dates) typed into
// every search, filter, editor and import of the core. A search must return
// exactly the rows a plain comparison of the same rule gives on the same
// book; a saved text must read back as typed (trimmed, which every store
// documents) or be refused with the program's own message; and no table the
// operation was not meant to write may change.

#include "reliability.h"

#include "bills/billlists.h"
#include "bills/pickerqueries.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/searchclause.h"
#include "data/workbookreader.h"
#include "data/xlsxexport.h"
#include "masterdata/customerstore.h"
#include "masterdata/employeestore.h"
#include "masterdata/importservice.h"
#include "masterdata/listsupport.h"
#include "masterdata/lookupstore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "reports/salesreports.h"
#include "security/operatorstore.h"

#include <QAbstractTableModel>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

namespace Injection {

namespace {

// One hostile input: label names it in every report line, text is what gets typed into each path,
// and inShortRun keeps it in the reduced set that run() takes when env.shortRun is set.
struct Hostile
{
    QString label;
    QString text;
    bool inShortRun = false;
};

// Builds the whole list afresh on each call, so seed() and run() get the same 28 texts in the same
// order; 13 of them are marked for the short run.
QList<Hostile> hostileStrings()
{
    // 99999 copies of one CJK character followed by a quote make a 100000-character text whose
    // last character is the quote, so a store that cuts text to a column width loses the quote and
    // reads back differently.
    QString longText(99999, QChar(0x957F)); // 长
    longText += u'\'';
    return {
        {QStringLiteral("quote"), QStringLiteral("O'Brien"), true},
        {QStringLiteral("two-quotes"), QStringLiteral("''"), false},
        {QStringLiteral("double-quote"), QStringLiteral("说\"好\""), false},
        {QStringLiteral("drop"), QStringLiteral("'; DROP TABLE ZlCustom; --"), true},
        {QStringLiteral("delete"), QStringLiteral("x'); DELETE FROM SXCH; --"), false},
        {QStringLiteral("or-true"), QStringLiteral("' OR '1'='1"), true},
        {QStringLiteral("percent"), QStringLiteral("%"), true},
        {QStringLiteral("underscore"), QStringLiteral("_"), true},
        {QStringLiteral("wildcards"), QStringLiteral("5%_折"), false},
        {QStringLiteral("backslash"), QStringLiteral("\\"), true},
        {QStringLiteral("escaped-percent"), QStringLiteral("a\\%b"), false},
        {QStringLiteral("dashes"), QStringLiteral("--"), false},
        {QStringLiteral("semicolon"), QStringLiteral(";"), false},
        {QStringLiteral("comment"), QStringLiteral("/*"), false},
        {QStringLiteral("dollar-quote"), QStringLiteral("$$; SELECT 1; $$"), false},
        {QStringLiteral("placeholder"), QStringLiteral(":code ?"), false},
        {QStringLiteral("nul"), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), true},
        {QStringLiteral("long"), longText, true},
        {QStringLiteral("right-to-left"), QStringLiteral(u"\u202E客户abc"), true},
        {QStringLiteral("rl-mark"), QStringLiteral(u"a\u200Fb"), false},
        {QStringLiteral("zero-width"), QStringLiteral(u"\u200B"), false},
        {QStringLiteral("emoji"), QStringLiteral(u"\U0001F600\U0001F44D\U0001F3FD"), true},
        {QStringLiteral("gb18030"), QStringLiteral(u"\u3400\U00020000\U0002A6A5"), true},
        {QStringLiteral("spaces"), QStringLiteral("  两边空格  "), true},
        {QStringLiteral("tabs-newlines"), QStringLiteral("\t甲\n乙\r\n"), false},
        {QStringLiteral("only-space"), QStringLiteral("   "), false},
        {QStringLiteral("number"), QStringLiteral("00123.50"), false},
        {QStringLiteral("date"), QStringLiteral("2026-12-01"), true},
    };
}

/** Plain texts that wildcards or a cut-off pattern would wrongly match. */
const QStringList &decoys()
{
    // Nine plain texts that seed() stores beside the hostile ones as names, specs and notes, so a
    // search that matches too loosely returns extra rows; seed() also falls back to one of them
    // when a bill with a hostile text is refused.
    static const QStringList d{QStringLiteral("普通客户"), QStringLiteral("AxB"),      QStringLiteral("100 percent"),
                               QStringLiteral("ab"),       QStringLiteral("abXcd"),    QStringLiteral("O Brien"),
                               QStringLiteral("drop table"), QStringLiteral("2026-12-01 到货"), QStringLiteral("5折")};
    return d;
}

// Lowers only code points below 128: "O'BRIEN" becomes "o'brien", while a character such as 'Ä' or
// a full-width letter is left as it is and must match exactly.
QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toLower();
    return out;
}

/** The rule of a "contains" search: the trimmed text, case ignored for ASCII; a blank text matches every row. */
bool containsRule(const QVariant &stored, const QString &typed)
{
    // Trimming removes only surrounding white space: "  两边空格  " searches for "两边空格", and "   " or
    // "\t" become blank.
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return true;
    // A NULL column never contains a text that is not blank, even though toString would turn it
    // into an empty string.
    if (stored.isNull())
        return false;
    // A plain substring test, so % and _ are literal characters here; a list search built on LIKE
    // has to escape them to give the same rows.
    return asciiLower(stored.toString()).contains(asciiLower(t));
}

/** The rule of an exact search or filter: equal to the trimmed text; a blank text matches every row. */
bool equalsRule(const QVariant &stored, const QString &typed, bool trim = true)
{
    // With trim false the text is compared as typed, spaces included; "  两边空格  " then equals only
    // a stored value with the same spaces.
    const QString t = trim ? typed.trimmed() : typed;
    // The blank test always trims, even when trim is false, so an all-space text still means no
    // filter.
    if (typed.trimmed().isEmpty())
        return true;
    // NULL never equals a text that is not blank.
    return !stored.isNull() && stored.toString() == t;
}

using Row = QVariantMap;

// Runs sql with its bound params and turns each result row into a map from lower-cased column name
// to value.
QList<Row> readRows(const Database &db, const QString &sql, const QVariantMap &params = {})
{
    QList<Row> rows;
    QSqlQuery q = db.run(sql, params);
    while (q.next()) {
        Row r;
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c)
            r.insert(rec.fieldName(c).toLower(), q.value(c));
        rows << r;
    }
    return rows;
}

// Missing columns give an empty part; the 0x1f separator keeps two columns from running together,
// so ("ab","c") and ("a","bc") give different keys.
QString keyOf(const Row &r, const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << r.value(k.toLower()).toString();
    return parts.join(u'\x1f');
}

// Sorting makes the comparison ignore row order while duplicates still count: a key that appears
// twice must appear twice on both sides.
QStringList sortedKeys(const QList<Row> &rows, const QStringList &keys)
{
    QStringList out;
    for (const Row &r : rows)
        out << keyOf(r, keys);
    out.sort();
    return out;
}

// Runs a list query exactly as the program would, with its own SQL and bound parameters.
QList<Row> runList(const Database &db, const ListQuery &q)
{
    return readRows(db, q.selectSql(), q.params());
}

/** Every row of every table as a sorted list of row digests. */
using Snapshot = std::map<QString, QList<QByteArray>>;

// Takes each account table in turn and hashes each row with SHA-1 over its columns in order; each
// table's digests are sorted so storage order does not matter, and table names are lowered to
// match WriteScope.tables.
Snapshot snapshot(const Database &db)
{
    Snapshot s;
    for (const Schema::Table &t : Schema::accountTables()) {
        QList<QByteArray> rows;
        QSqlQuery q = db.run(QStringLiteral("SELECT * FROM ") + t.name);
        while (q.next()) {
            QCryptographicHash h(QCryptographicHash::Sha1);
            const int n = q.record().count();
            for (int c = 0; c < n; ++c) {
                const QVariant v = q.value(c);
                // NULL hashes as a marker, not as an empty string, so a column that turns from
                // NULL into "" counts as changed.
                h.addData(v.isNull() ? QByteArrayView("\x01null") : QByteArrayView(v.toString().toUtf8()));
                // A separator after each column keeps ("ab","c") and ("a","bc") from hashing
                // alike.
                h.addData(QByteArrayView("\x1f"));
            }
            rows << h.result();
        }
        std::sort(rows.begin(), rows.end());
        s[t.name.toLower()] = rows;
    }
    return s;
}

/** What a write may do to the tables it owns. */
struct WriteScope
{
    // Any table not listed here must keep exactly the same rows.
    QStringList tables;  ///< tables the operation writes (lower case)
    // An update changes a row's digest, so its old digest vanishes once; customer-update sets 1
    // for the one customer it rewrites.
    int replaced = 0;    ///< rows it may change in place (an update)
};

/** Describes how `after` differs from `before` beyond what the scope allows; empty when it does not. */
QString unexpectedChanges(const Snapshot &before, const Snapshot &after, const WriteScope &scope)
{
    QStringList out;
    for (const auto &[table, rows] : before) {
        // Both snapshots come from snapshot() over the same table list, so at() finds each table.
        const QList<QByteArray> &now = after.at(table);
        if (now == rows)
            continue;
        if (!scope.tables.contains(table)) {
            out << table;
            continue;
        }
        // Rows of an owned table may be added; only `replaced` of the old ones may be gone.
        QMultiHash<QByteArray, int> left;
        for (const QByteArray &r : now)
            left.insert(r, 0);
        // Example: before {A,B}, after {A,B',C}: A is matched, B is not, missing is 1; with
        // replaced 0 the table is reported, with replaced 1 it passes, and the added C is always
        // allowed.
        int missing = 0;
        for (const QByteArray &r : rows) {
            auto it = left.find(r);
            if (it == left.end())
                ++missing;
            else
                left.erase(it);
        }
        if (missing > scope.replaced)
            out << table + QStringLiteral("(%1 rows changed)").arg(missing);
    }
    // Empty when nothing unexpected changed, otherwise the table names joined by commas.
    return out.join(u',');
}

/** Texts a driver puts in its errors; a message holding one is the driver's, not the program's. */
bool looksLikeDriverText(const QString &message)
{
    // Matched case-insensitively anywhere in the message, so a program message that happens to
    // contain "violates" also counts as the driver's.
    static const char *const markers[] = {"ERROR:", "QPSQL", "QSQLITE", "syntax error", "Unable to", "invalid byte",
                                          "unrecognized token", "SQL logic", "violates", "too long for type"};
    for (const char *m : markers)
        if (message.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}

struct Tally
{
    // cases counts path() calls; changed counts wrong results, refused searches, refusals without
    // a message and changed tables; unhandled counts driver errors, other exceptions and a
    // database that stops answering; refused counts refusals in the program's own words, which
    // pass.
    qint64 cases = 0, changed = 0, unhandled = 0, refused = 0;
};

/** A tiny sheet for the xlsx import: one title row and data rows. */
class SheetModel : public QAbstractTableModel
{
public:
    SheetModel(QStringList titles, QList<QStringList> rows) : m_titles(std::move(titles)), m_rows(std::move(rows)) {}
    // A valid parent has no children, as a flat table needs.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_titles.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The same string is given for display and edit, so the exporter gets the cell as typed
        // whichever role it reads.
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(m_rows.at(index.row()).at(index.column())) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(m_titles.at(section)) : QVariant();
    }

private:
    QStringList m_titles;
    QList<QStringList> m_rows;
};

// Wraps the text in double quotes and doubles each quote inside, so commas, line breaks and quotes
// stay in one CSV field: 说"好" is written as "说""好""".
QString csvField(const QString &s)
{
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Runs every path for each hostile string against one open book and counts outcomes in m_tally;
// seed() must run first, since it sets m_class, m_customer, m_product and m_approvedBill for the
// later paths.
class Runner
{
public:
    // Holds a reference to db, which must stay open for the whole life of the Runner.
    Runner(const Database &db, QString engine, QString workDir)
        : m_db(db), m_engine(std::move(engine)), m_dir(std::move(workDir))
    {
    }

    void seed();
    void runAll(const QList<Hostile> &strings);
    const Tally &tally() const { return m_tally; }
    QStringList pathNames() const { return m_pathNames; }

private:
    using Check = std::function<QString()>; // empty: as expected; else what differed
    // Runs one check for one string, sorts its outcome into the tally, then checks the database
    // still answers and that only scope's tables changed.
    void path(const QString &name, const Hostile &h, const WriteScope &scope, bool mayRefuse, const Check &check);
    QString compareSearch(const QList<Row> &got, const QList<Row> &all, const QStringList &keys,
                          const std::function<bool(const Row &)> &rule) const;
    // Example: the first call gives "WC00001" and the next one "WP00002"; one counter serves every
    // prefix, so no two codes in a run are equal.
    QString next(const char *prefix) { return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++m_counter, 5, 10, QLatin1Char('0')); }

    void searches(const Hostile &h);
    void editors(const Hostile &h);
    void imports(const Hostile &h);

    const Database &m_db;
    QString m_engine;
    QString m_dir;
    Tally m_tally;
    QStringList m_pathNames;
    int m_counter = 0;
    // Filled by seed() with the id of the class it adds; product inserts and imports file products
    // under it.
    int m_class = 0; ///< a class products may name
    QString m_customer;        ///< a customer whose bills receipts may pay
    QString m_product;         ///< an enabled product for bill lines
    QString m_approvedBill;    ///< an approved shipment bill of m_customer
    // The search date range; every date that seed() gives a bill falls inside it.
    const QDate m_from{2026, 1, 1};
    const QDate m_to{2026, 12, 31};
};

void Runner::path(const QString &name, const Hostile &h, const WriteScope &scope, bool mayRefuse, const Check &check)
{
    // Each name is recorded once, however many strings run through it, so pathNames counts
    // distinct paths.
    if (!m_pathNames.contains(name))
        m_pathNames << name;
    ++m_tally.cases;
    // Taken before check runs so the later comparison sees every row check writes, even one left
    // behind by a write that failed partway.
    const Snapshot before = snapshot(m_db);
    const auto report = [&](const char *what, const QString &detail) {
        std::fprintf(stderr, "injection[%s] %s %s/%s: %s\n", qPrintable(m_engine), what, qPrintable(name),
                     qPrintable(h.label), qPrintable(detail.left(300)));
    };
    try {
        const QString diff = check();
        if (!diff.isEmpty()) {
            ++m_tally.changed;
            report("changed", diff);
        }
    } catch (const DbError &e) {
        ++m_tally.unhandled;
        report("driver error", e.message());
    } catch (const SalesError &e) {
        // Tested before mayRefuse: a refusal that carries the driver's text is counted as
        // unhandled even where refusing is allowed.
        if (looksLikeDriverText(e.message())) {
            ++m_tally.unhandled;
            report("driver text", e.message());
        } else if (!mayRefuse) {
            ++m_tally.changed;
            report("refused a search", e.message());
        } else if (e.message().trimmed().isEmpty()) {
            ++m_tally.changed;
            report("refused without a message", {});
        } else {
            ++m_tally.refused;
        }
    } catch (const std::exception &e) {
        ++m_tally.unhandled;
        report("exception", QString::fromUtf8(e.what()));
    } catch (...) {
        ++m_tally.unhandled;
        report("exception", QStringLiteral("unknown"));
    }
    // Runs whether or not check threw, so a failed write is still checked for side effects.
    try {
        // A trivial query proves the connection still answers after the hostile text; if it does
        // not, the path is counted as unhandled.
        if (m_db.scalar(QStringLiteral("SELECT 1")).toInt() != 1)
            throw SalesError(QStringLiteral("no answer"));
        const QString changes = unexpectedChanges(before, snapshot(m_db), scope);
        if (!changes.isEmpty()) {
            ++m_tally.changed;
            report("other data changed", changes);
        }
    } catch (const SalesError &e) {
        ++m_tally.unhandled;
        report("database unusable", e.message());
    }
}

// Filters all through rule to get the rows a plain comparison gives, then compares the sorted key
// lists of those rows and of got; the report gives only the two counts.
QString Runner::compareSearch(const QList<Row> &got, const QList<Row> &all, const QStringList &keys,
                              const std::function<bool(const Row &)> &rule) const
{
    QList<Row> expected;
    for (const Row &r : all)
        if (rule(r))
            expected << r;
    const QStringList g = sortedKeys(got, keys);
    const QStringList e = sortedKeys(expected, keys);
    if (g == e)
        return {};
    return QStringLiteral("got %1 rows, the rule gives %2").arg(g.size()).arg(e.size());
}

// Builds the book the searches read: one product class, a customer, a product and an employee for
// each of the 9 decoys and 28 hostile texts, a bill for each text, and a receipt for each approved
// shipment.
void Runner::seed()
{
    const QString oper = QStringLiteral("admin");
    // Parent 0 places the class at the top; its id becomes m_class.
    m_class = ProductClassStore(m_db).addChild(0, QStringLiteral("常用"), oper);
    const int cls = m_class;
    QStringList texts = decoys();
    for (const Hostile &h : hostileStrings())
        texts << h.text;
    CustomerStore customers(m_db);
    ProductStore products(m_db);
    EmployeeStore employees(m_db);
    QStringList custCodes, prodCodes, empNames;
    // Counts from 1, so codes run C001, P001, E001 upward; with 37 texts three digits are enough.
    int i = 0;
    // A text that one store refuses may still be accepted by another, so the three code lists can
    // differ in length.
    for (const QString &t : texts) {
        ++i;
        // Every text the stores accept becomes data the searches run over; the refused ones are left out.
        ZlCustom c;
        c.CusCode = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
        c.CusName = t;
        c.CusMan = t;
        try {
            customers.insert(c, oper);
            custCodes << c.CusCode;
        } catch (const SalesError &) {
        }
        ZlSpInfo p;
        p.SpCode = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        p.SpName = t;
        p.SpKg = t;
        p.SpSn = t;
        p.SpClass = cls;
        p.SpOutPrice = Money::fromInt(10 + i);
        // Every fifth product is disabled, so searches limited to enabled products have rows to
        // leave out.
        if (i % 5 == 0)
            p.SpState = MasterState::Disabled;
        try {
            products.insert(p, oper);
            prodCodes << p.SpCode;
        } catch (const SalesError &) {
        }
        ZlEmployee e;
        e.EmpCode = QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        e.EmpName = t;
        // Every fourth employee is marked as left, for the same reason in employee searches.
        if (i % 4 == 0)
            e.EmpState = MasterState::Left;
        try {
            employees.insert(e, oper);
            // Kept trimmed, as the stores save it, so the SXMan of each bill below matches a
            // stored employee name.
            empNames << e.EmpName.trimmed();
        } catch (const SalesError &) {
        }
    }
    // The first customer and product the stores accepted; first() needs at least one of each to
    // have been saved.
    m_customer = custCodes.first();
    m_product = prodCodes.first();
    const SalesBillStore shipments(m_db, BillKind::Shipment);
    const SalesBillStore returns(m_db, BillKind::Return);
    const ReceiptStore receipts(m_db);
    int n = 0;
    for (const QString &t : texts) {
        // k counts from 0, one bill per text.
        const int k = n++;
        SalesBill b;
        // k = 2, 5, 8 … make returns; all other bills are shipments.
        b.BillType = k % 3 == 2 ? BillKind::Return : BillKind::Shipment;
        // Spreads the dates over 2026: k = 13 gives month 1 + 13 % 12 = 2 and day 1 + 13 % 27 =
        // 14, so 14 February; the day never passes 27, so every month has it.
        b.dDate = QDate(2026, 1 + k % 12, 1 + k % 27);
        // value() with a modulo index wraps round the accepted names and codes, whatever their
        // counts.
        b.SXMan = empNames.value(k % empNames.size());
        b.UnitCode = custCodes.value(k % custCodes.size());
        b.TheUnit = t;
        b.SxNote = t;
        b.DBillCode = t;
        SalesBillLine l;
        l.SH = 1;
        l.SpCode = prodCodes.value(k % prodCodes.size());
        l.SpName = t;
        l.SpKg = t;
        l.SpDW = QStringLiteral("件");
        l.SpQty = Money::fromInt(2);
        l.SpPrice = Money::fromInt(5);
        l.JKPrice = l.SpPrice;
        l.SpMoney = Money::fromInt(10);
        b.lines << l;
        const SalesBillStore &store = b.BillType == BillKind::Return ? returns : shipments;
        QString code;
        try {
            code = store.saveNew(b, {}, oper, b.dDate);
        } catch (const SalesError &) {
            // When the hostile text is refused, every text field takes a decoy so each text still
            // yields one bill; a second refusal is not caught here and ends the run in runEngine.
            b.TheUnit = b.SxNote = b.DBillCode = l.SpName = l.SpKg = decoys().value(k % decoys().size());
            b.lines = {l};
            code = store.saveNew(b, {}, oper, b.dDate);
        }
        // Bills with even k stay unapproved, so the Approved report filter and the open-bill
        // lookup have rows to exclude.
        if (k % 2 == 0)
            continue;
        store.approve(code, oper);
        // The first approved shipment of m_customer is the bill receipt-save pays against.
        if (b.BillType == BillKind::Shipment && m_approvedBill.isEmpty() && b.UnitCode == m_customer)
            m_approvedBill = code;
        if (b.BillType == BillKind::Shipment) {
            ReceiptBill r;
            r.dDate = b.dDate;
            r.SKMan = b.SXMan;
            r.UnitCode = b.UnitCode;
            r.TheUnit = t;
            r.SKNote = t;
            ReceiptLine rl;
            rl.SH = 1;
            rl.BusBillCode = code;
            rl.BillType = QStringLiteral("销售出货单");
            // Pays 4 against the line total of 10.
            rl.ThisGet = Money::fromInt(4);
            r.lines << rl;
            r.GetedMoney = rl.ThisGet;
            try {
                receipts.saveNew(r, oper, r.dDate);
            } catch (const SalesError &) {
                // A refused receipt text is replaced by a decoy the same way as for bills.
                r.TheUnit = r.SKNote = decoys().value(k % decoys().size());
                receipts.saveNew(r, oper, r.dDate);
            }
        }
    }
    // Only when no approved shipment of m_customer came out of the loop: one is made for 100 × 100
    // = 10000, approved, and kept as m_approvedBill.
    if (m_approvedBill.isEmpty()) {
        SalesBill b;
        b.dDate = QDate(2026, 6, 1);
        b.SXMan = empNames.first();
        b.UnitCode = m_customer;
        b.TheUnit = QStringLiteral("普通客户");
        SalesBillLine l;
        l.SH = 1;
        l.SpCode = m_product;
        l.SpName = QStringLiteral("货品");
        l.SpQty = Money::fromInt(100);
        l.SpPrice = Money::fromInt(100);
        l.JKPrice = l.SpPrice;
        l.SpMoney = Money::fromInt(10000);
        b.lines << l;
        m_approvedBill = shipments.saveNew(b, {}, oper, b.dDate);
        shipments.approve(m_approvedBill, oper);
    }
}

// Every path here only reads: the empty scope reports a change to any table, and mayRefuse false
// counts any refusal as a wrong result.
void Runner::searches(const Hostile &h)
{
    const Dialect &dialect = m_db.dialect();
    const QString s = h.text;
    const WriteScope none;

    // The master-data lists' field search, contains and exact.
    const struct {
        const char *name;
        ListQuery list;
        const char *field;
        bool exact;
    } masterLists[] = {
        {"customer-list-contains", ListSupport::customerList(), "CusName", false},
        {"customer-list-exact", ListSupport::customerList(), "CusName", true},
        {"customer-list-contact", ListSupport::customerList(), "CusMan", false},
        {"product-list-contains", ListSupport::productList(), "SpName", false},
        {"product-list-barcode-exact", ListSupport::productList(), "SpSn", true},
        {"employee-list-contains", ListSupport::employeeList(QString()), "EmpName", false},
    };
    for (const auto &m : masterLists) {
        path(QLatin1String(m.name), h, none, false, [&] {
            const QList<Row> all = runList(m_db, m.list);
            ListQuery q = m.list;
            // fieldSearch builds its condition for the engine's dialect; a refusal is rethrown so
            // path() counts it as a refused search.
            const SearchConditions c = SearchClause::fieldSearch(q, dialect, QLatin1String(m.field), s, m.exact);
            if (!c.ok())
                throw SalesError(c.error);
            q.addConditions(c.conditions);
            // Lower case, because readRows lowers every column name.
            const QString field = QString::fromLatin1(m.field).toLower();
            return compareSearch(runList(m_db, q), all, q.keyFields(), [&](const Row &r) {
                return m.exact ? equalsRule(r.value(field), s) : containsRule(r.value(field), s);
            });
        });
    }

    // The bill lists' search, one text field per kind, contains and exact.
    const struct {
        const char *name;
        BillKind kind;
        const char *field;
        bool like;
    } billLists[] = {
        {"shipment-list-customer-contains", BillKind::Shipment, "TheUnit", true},
        {"shipment-list-order-exact", BillKind::Shipment, "DBillCode", false},
        {"return-list-handler-exact", BillKind::Return, "SXMan", false},
        {"return-list-customer-contains", BillKind::Return, "TheUnit", true},
        {"receipt-list-customer-contains", BillKind::Receipt, "TheUnit", true},
        {"receipt-list-code-exact", BillKind::Receipt, "UnitCode", false},
    };
    for (const auto &b : billLists) {
        path(QLatin1String(b.name), h, none, false, [&] {
            TSearchObj so;
            so.FBeginDate = m_from.toString(Qt::ISODate);
            so.FEndDate = m_to.toString(Qt::ISODate);
            // The same date range without a field gives the full set the rule filters; only the
            // field, value and like flag differ between the two queries.
            const ListQuery all = BillLists::search(b.kind, dialect, so);
            so.FFieldName = QLatin1String(b.field);
            so.FFieldValue = s;
            so.FLike = b.like;
            const ListQuery q = BillLists::search(b.kind, dialect, so);
            const QString field = QString::fromLatin1(b.field).toLower();
            return compareSearch(runList(m_db, q), runList(m_db, all), q.keyFields(), [&](const Row &r) {
                return b.like ? containsRule(r.value(field), s) : equalsRule(r.value(field), s);
            });
        });
    }

    // The pickers: the caption's column contains the keyword, among the rows a bill may use.
    const struct {
        const char *name;
        const PickerSource &source;
        const char *caption;
        const char *field;
    } pickers[] = {
        {"product-picker-name", PickerQueries::products(), "商品名称", "SpName"},
        {"product-picker-spec", PickerQueries::products(), "规格型号", "SpKg"},
        {"partner-picker-name", PickerQueries::partners(), "往来单位名称", "CusName"},
        {"employee-picker-name", PickerQueries::employees(), "姓名", "EmpName"},
    };
    for (const auto &p : pickers) {
        path(QLatin1String(p.name), h, none, false, [&] {
            // The caption picks the column searched; no query is allowed only for a blank keyword,
            // and then there is nothing to compare.
            const std::optional<ListQuery> q = p.source.search(dialect, QString::fromUtf8(p.caption), s);
            if (!q)
                return s.trimmed().isEmpty() ? QString() : QStringLiteral("no search for a keyword that is not blank");
            const QString field = QString::fromLatin1(p.field).toLower();
            // The expected rows come from the picker's own list, so rows a bill may not use are
            // already left out of both sides.
            return compareSearch(runList(m_db, *q), runList(m_db, p.source.list()), q->keyFields(),
                                 [&](const Row &r) { return containsRule(r.value(field), s); });
        });
    }
    // An exact barcode lookup returning products; unlike equalsRule, a blank code must find
    // nothing, which the rule below states first.
    path(QStringLiteral("product-picker-barcode"), h, none, false, [&] {
        QList<Row> got;
        for (const ZlSpInfo &p : PickerQueries::enabledProductsWithBarcode(m_db, s))
            got << Row{{QStringLiteral("spcode"), p.SpCode}};
        const QList<Row> all = runList(m_db, PickerQueries::products().list());
        // The key is lowered in keyOf, matching the spcode key of got and the lowered columns of
        // all.
        return compareSearch(got, all, {QStringLiteral("SpCode")}, [&](const Row &r) {
            return !s.trimmed().isEmpty() && equalsRule(r.value(QStringLiteral("spsn")), s);
        });
    });

    // The report filters: the detail report by each filter, the handler summary by the name as typed.
    const struct {
        const char *name;
        SalesReports::Filter filter;
        const char *column; // of the detail rows read below
    } filters[] = {
        {"report-customer", SalesReports::Filter::Customer, "unitcode"},
        {"report-handler", SalesReports::Filter::Handler, "sxman"},
        {"report-product-code", SalesReports::Filter::ProductCode, "spcode"},
        {"report-product-name", SalesReports::Filter::ProductName, "spname"},
        {"report-product-spec", SalesReports::Filter::ProductSpec, "spkg"},
    };
    // Every SXCH row with BillType 1 joined to its SXCH_2 lines, one row per line, under the same
    // lower-case names the filters compare.
    const QString linesSql = QStringLiteral(
        "SELECT a.BillCode AS billcode, b.ID AS lineid, a.UnitCode AS unitcode, a.SXMan AS sxman, b.SpCode AS spcode, "
        "b.SpName AS spname, b.SpKg AS spkg, a.IsSH AS issh FROM SXCH a JOIN SXCH_2 b ON a.BillCode = b.BillCode "
        "WHERE a.BillType = 1");
    for (const auto &f : filters) {
        // Each filter runs twice, over all bills and over approved bills only, as separately named
        // paths.
        for (const SalesReports::Approval approval : {SalesReports::Approval::All, SalesReports::Approval::Approved}) {
            const QString name = QLatin1String(f.name)
                + (approval == SalesReports::Approval::All ? QStringLiteral("-all") : QStringLiteral("-approved"));
            path(name, h, none, false, [&] {
                SalesReports::Conditions c;
                c.from = m_from;
                c.to = m_to;
                c.approval = approval;
                // The customer box reads "code)name"; the hostile text stands where the code does.
                const QString box = f.filter == SalesReports::Filter::Customer ? s + QStringLiteral(")名称") : s;
                c.filters.insert(f.filter, box);
                const ListQuery q = SalesReports::query(SalesReports::ReportId::SXCHDetail, dialect, c);
                // With no ")" in s, indexOf gives -1 and left(-1) keeps the whole text, so code is
                // then just s trimmed.
                const QString code = s.left(s.indexOf(u')')).trimmed(); // the text before the first ")"
                const QList<Row> all = readRows(m_db, linesSql);
                const QList<Row> got = runList(m_db, q);
                return compareSearch(got, all, {QStringLiteral("billcode"), QStringLiteral("lineid")}, [&](const Row &r) {
                    // For the approved run a line counts only when IsSH of its bill is true.
                    if (approval == SalesReports::Approval::Approved && !r.value(QStringLiteral("issh")).toBool())
                        return false;
                    if (f.filter == SalesReports::Filter::Customer)
                        return !code.isEmpty() && r.value(QStringLiteral("unitcode")).toString() == code;
                    return equalsRule(r.value(QLatin1String(f.column)), s);
                });
            });
        }
    }
    // The handler summary filtered by the name as typed; only its SXMan values are compared,
    // against the distinct handlers of the same bills.
    path(QStringLiteral("report-handler-summary"), h, none, false, [&] {
        SalesReports::Conditions c;
        c.from = m_from;
        c.to = m_to;
        c.approval = SalesReports::Approval::All;
        c.filters.insert(SalesReports::Filter::Handler, s);
        const ListQuery q = SalesReports::query(SalesReports::ReportId::EmpSum, dialect, c);
        QList<Row> got;
        // The index serves only to prove the column exists before its values are read.
        const int col = q.columnIndex(QStringLiteral("SXMan"));
        if (col < 0)
            return QStringLiteral("the handler summary has no SXMan column");
        for (const Row &r : runList(m_db, q))
            got << Row{{QStringLiteral("sxman"), r.value(QStringLiteral("sxman"))}};
        QList<Row> all;
        for (const Row &r : readRows(m_db, QStringLiteral("SELECT DISTINCT SXMan AS sxman FROM SXCH WHERE BillType = 1")))
            all << r;
        // The summaries compare the name as it was typed.
        return compareSearch(got, all, {QStringLiteral("sxman")},
                             [&](const Row &r) { return equalsRule(r.value(QStringLiteral("sxman")), s, false); });
    });

    // Lookups by a typed code.
    path(QStringLiteral("receipt-names-bill"), h, none, false, [&] {
        // Expected is true when any receipt line's BusBillCode, trimmed, equals the typed code
        // trimmed.
        const bool got = ListSupport::receiptRefersToBill(m_db, s);
        bool expected = false;
        for (const Row &r : readRows(m_db, QStringLiteral("SELECT BusBillCode AS c FROM SXSK_2")))
            expected = expected || r.value(QStringLiteral("c")).toString().trimmed() == s.trimmed();
        return got == expected ? QString() : QStringLiteral("answered %1").arg(got);
    });
    path(QStringLiteral("receipt-open-bills"), h, none, false, [&] {
        QList<Row> got;
        // openBills lists the bills of the customer whose code is typed.
        for (const OpenBill &b : ReceiptStore(m_db).openBills(s))
            got << Row{{QStringLiteral("billcode"), b.BillCode}};
        const QList<Row> all = readRows(m_db, QStringLiteral("SELECT BillCode AS billcode, UnitCode AS unitcode, IsSH AS "
                                                             "issh, YsMoney AS ys, GetedMoney AS geted FROM SXCH"));
        return compareSearch(got, all, {QStringLiteral("billcode")}, [&](const Row &r) {
            // A bill counts when it is approved, what is received differs from what is due, and
            // its customer code equals the typed text trimmed; a blank text finds no bill.
            return r.value(QStringLiteral("issh")).toBool() && r.value(QStringLiteral("ys")) != r.value(QStringLiteral("geted"))
                && !s.trimmed().isEmpty() && r.value(QStringLiteral("unitcode")).toString() == s.trimmed();
        });
    });
}

// Each path writes only its own tables and may refuse the text in its own words; a saved text must
// read back as t, the typed text trimmed.
void Runner::editors(const Hostile &h)
{
    const QString s = h.text;
    const QString t = s.trimmed();
    const QString oper = QStringLiteral("admin");
    // Pairs each read-back value with t by position and lists the names of the fields that differ,
    // e.g. "read back differently: CusName,CusNote".
    const auto differs = [](const QStringList &names, const QList<QPair<QString, QString>> &pairs) {
        QStringList out;
        for (int i = 0; i < pairs.size(); ++i)
            if (pairs[i].first != pairs[i].second)
                out << names.value(i);
        return out.isEmpty() ? QString() : QStringLiteral("read back differently: ") + out.join(u',');
    };

    path(QStringLiteral("customer-insert"), h, {{QStringLiteral("zlcustom")}}, true, [&] {
        ZlCustom c;
        c.CusCode = next("WC");
        // All eleven text fields take the hostile text; five of them are read back and compared.
        for (QString *f : {&c.CusName, &c.CusMan, &c.CusPhone, &c.CusFax, &c.CusAddr, &c.CusEmail, &c.CusUrl, &c.CusBank,
                           &c.CusAccNo, &c.CusTaxNo, &c.CusNote})
            *f = s;
        CustomerStore(m_db).insert(c, oper);
        const auto r = CustomerStore(m_db).load(c.CusCode);
        if (!r)
            return QStringLiteral("saved customer not found");
        return differs({"CusName", "CusMan", "CusAddr", "CusNote", "CusTaxNo"},
                       {{r->CusName, t}, {r->CusMan, t}, {r->CusAddr, t}, {r->CusNote, t}, {r->CusTaxNo, t}});
    });
    path(QStringLiteral("customer-code"), h, {{QStringLiteral("zlcustom")}}, true, [&] {
        ZlCustom c;
        // The hostile text itself becomes the customer code.
        c.CusCode = s;
        c.CusName = QStringLiteral("编码测试");
        CustomerStore store(m_db);
        // A code that is already stored is skipped: nothing is written and nothing compared.
        if (store.load(s))
            return QString(); // a code that exists is refused elsewhere; nothing to write
        store.insert(c, oper);
        const auto r = store.load(s);
        if (!r)
            return QStringLiteral("saved customer not found by its code");
        const QString back = r->CusCode;
        // Removed before the comparison so the next string can use the same code.
        store.remove(back);
        return back == t ? QString() : QStringLiteral("code read back differently");
    });
    // Replaced 1, because every string rewrites the same customer row, changing its digest once.
    path(QStringLiteral("customer-update"), h, {{QStringLiteral("zlcustom")}, 1}, true, [&] {
        CustomerStore store(m_db);
        auto c = store.load(m_customer);
        c->CusName = s;
        c->CusNote = s;
        store.update(*c, oper);
        const auto r = store.load(m_customer);
        return differs({"CusName", "CusNote"}, {{r->CusName, t}, {r->CusNote, t}});
    });
    path(QStringLiteral("product-insert"), h, {{QStringLiteral("zlspinfo")}}, true, [&] {
        ZlSpInfo p;
        p.SpCode = next("WP");
        p.SpClass = m_class;
        for (QString *f : {&p.SpName, &p.SpSn, &p.SpKg, &p.SpDw, &p.SpNote, &p.SpPinPai, &p.SpColor})
            *f = s;
        ProductStore(m_db).insert(p, oper);
        const auto r = ProductStore(m_db).load(p.SpCode);
        if (!r)
            return QStringLiteral("saved product not found");
        return differs({"SpName", "SpSn", "SpKg", "SpDw", "SpNote", "SpPinPai", "SpColor"},
                       {{r->SpName, t}, {r->SpSn, t}, {r->SpKg, t}, {r->SpDw, t}, {r->SpNote, t}, {r->SpPinPai, t},
                        {r->SpColor, t}});
    });
    path(QStringLiteral("product-class-add"), h, {{QStringLiteral("zlspclass")}}, true, [&] {
        const ProductClassStore store(m_db);
        const int id = store.addChild(0, s, oper);
        // addChild returns 0 when it adds nothing, which is right only for a blank name.
        if (id == 0) // a blank name adds nothing
            return t.isEmpty() ? QString() : QStringLiteral("no class added for a name that is not blank");
        const auto r = store.load(id);
        if (!r)
            return QStringLiteral("saved class not found");
        return r->ClsName == t ? QString() : QStringLiteral("class name read back differently");
    });
    path(QStringLiteral("employee-insert"), h, {{QStringLiteral("zlemployee")}}, true, [&] {
        ZlEmployee e;
        e.EmpCode = next("WE");
        for (QString *f : {&e.EmpName, &e.EmpPhone, &e.EmpAddr, &e.EmpNote})
            *f = s;
        EmployeeStore(m_db).insert(e, oper);
        const auto r = EmployeeStore(m_db).load(e.EmpCode);
        if (!r)
            return QStringLiteral("saved employee not found");
        return differs({"EmpName", "EmpPhone", "EmpAddr", "EmpNote"},
                       {{r->EmpName, t}, {r->EmpPhone, t}, {r->EmpAddr, t}, {r->EmpNote, t}});
    });
    // Numbers 1 to 7 each name a lookup kind through kindFromNumber; the result is dereferenced
    // without a check.
    for (int k = 1; k <= 7; ++k) {
        const LookupKind kind = *LookupStore::kindFromNumber(k);
        const LookupInfo &info = LookupStore::info(kind);
        // The path name carries the lookup's table, so each kind is counted and reported on its
        // own.
        path(QStringLiteral("lookup-add-") + info.table.toLower(), h, {{info.table.toLower()}}, true, [&] {
            const LookupStore store(m_db, kind);
            // A name already listed has nothing new to add.
            if (store.contains(s))
                return QString();
            // A blank name is not added: false, nothing written.
            if (!store.add(s))
                return t.isEmpty() ? QString() : QStringLiteral("a name not yet listed was not added");
            // The list must hold the trimmed name; it is removed again so each string starts from
            // the same list.
            const bool found = store.names().contains(t);
            if (found)
                store.remove(t);
            return found ? QString() : QStringLiteral("added name not listed as typed");
        });
    }

    const QStringList billTables{QStringLiteral("sxch"), QStringLiteral("sxch_2")};
    for (const BillKind kind : {BillKind::Shipment, BillKind::Return}) {
        // A new bill per string with every header and line text set to s, including SXMan, which
        // names no stored employee.
        path(kind == BillKind::Shipment ? QStringLiteral("shipment-save") : QStringLiteral("return-save"), h,
             {billTables}, true, [&] {
                 const SalesBillStore store(m_db, kind);
                 SalesBill b;
                 b.BillType = kind;
                 b.dDate = QDate(2026, 7, 1);
                 b.SXMan = s;
                 b.UnitCode = m_customer;
                 for (QString *f : {&b.TheUnit, &b.UnitAddr, &b.UnitMan, &b.UnitPhone, &b.DBillCode, &b.SxNote})
                     *f = s;
                 SalesBillLine l;
                 l.SH = 1;
                 l.SpCode = m_product;
                 l.SpName = s;
                 l.SpKg = s;
                 l.SpDW = s;
                 l.SpNote = s;
                 l.SpQty = Money::fromInt(1);
                 l.SpPrice = Money::fromInt(3);
                 l.JKPrice = l.SpPrice;
                 l.SpMoney = Money::fromInt(3);
                 b.lines << l;
                 SalesBillOptions options;
                 options.useContact = true;
                 // saveNew returns the new bill's code, used to load it back whole.
                 const QString code = store.saveNew(b, options, oper, b.dDate);
                 const auto r = store.load(code);
                 if (!r || r->lines.size() != 1)
                     return QStringLiteral("saved bill not found whole");
                 const SalesBillLine &rl = r->lines.first();
                 return differs({"SXMan", "TheUnit", "UnitAddr", "UnitMan", "DBillCode", "SxNote", "SpName", "SpKg",
                                 "SpDW", "SpNote"},
                                {{r->SXMan, t}, {r->TheUnit, t}, {r->UnitAddr, t}, {r->UnitMan, t}, {r->DBillCode, t},
                                 {r->SxNote, t}, {rl.SpName, t}, {rl.SpKg, t}, {rl.SpDW, t}, {rl.SpNote, t}});
             });
    }
    // Pays 1 against m_approvedBill, reads the receipt back, and compares header texts and the
    // line note.
    path(QStringLiteral("receipt-save"), h, {{QStringLiteral("sxsk"), QStringLiteral("sxsk_2")}}, true, [&] {
        const ReceiptStore store(m_db);
        ReceiptBill r;
        r.dDate = QDate(2026, 7, 2);
        r.SKMan = s;
        r.UnitCode = m_customer;
        r.TheUnit = s;
        r.SKNote = s;
        ReceiptLine l;
        l.SH = 1;
        l.BusBillCode = m_approvedBill;
        l.BillType = QStringLiteral("销售出货单");
        l.ThisGet = Money::fromInt(1);
        l.GetNote = s;
        r.lines << l;
        r.GetedMoney = l.ThisGet;
        const QString code = store.saveNew(r, oper, r.dDate);
        const auto back = store.load(code);
        if (!back || back->lines.size() != 1)
            return QStringLiteral("saved receipt not found whole");
        const QString diff = differs({"SKMan", "TheUnit", "SKNote", "GetNote"}, {{back->SKMan, t},
                                                                               {back->TheUnit, t},
                                                                               {back->SKNote, t},
                                                                               {back->lines.first().GetNote, t}});
        store.remove(code); // keeps the paid bill payable for the next string
        return diff;
    });
    path(QStringLiteral("operator-add"), h, {{QStringLiteral("zluserinfo"), QStringLiteral("zlusermodule")}}, true, [&] {
        OperatorStore store(m_db, OperatorStore::AdminCode);
        OperatorInput in;
        // next("op") is "op" with five digits, seven characters, so right(8) keeps it whole, e.g.
        // "op00012".
        in.UserCode = next("op").right(8);
        in.UserName = s;
        in.Password = in.PasswordAgain = QStringLiteral("pw123");
        in.UserNote = s;
        in.UserWenTi = s;
        in.UserDaan = s;
        store.add(in);
        const auto r = store.find(in.UserCode);
        if (!r)
            return QStringLiteral("saved operator not found");
        const QString diff = differs({"UserName", "UserNote", "UserWenTi"},
                                     {{r->UserName, t}, {r->UserNote, t}, {store.question(in.UserCode), t}});
        store.remove(in.UserCode);
        return diff;
    });
    path(QStringLiteral("operator-code"), h, {{QStringLiteral("zluserinfo"), QStringLiteral("zlusermodule")}}, true, [&] {
        OperatorStore store(m_db, OperatorStore::AdminCode);
        OperatorInput in;
        in.UserCode = s;
        in.UserName = QStringLiteral("编码测试");
        in.Password = in.PasswordAgain = QStringLiteral("pw123");
        in.UserWenTi = in.UserDaan = QStringLiteral("问答");
        // A code already stored is skipped, as in customer-code.
        if (store.find(s))
            return QString();
        store.add(in);
        // Looked up by the trimmed code, the form the store must have saved.
        const auto r = store.find(t);
        if (!r)
            return QStringLiteral("saved operator not found by its code");
        // Removed so the next string can use the same code.
        store.remove(t);
        return r->UserCode == t ? QString() : QStringLiteral("code read back differently");
    });
}

// For customers and products, as CSV and as xlsx, writes a one-row sheet holding a new code and
// the hostile text in three text columns, imports it by its titles, and checks the record reads
// back as the text trimmed.
void Runner::imports(const Hostile &h)
{
    const QString s = h.text;
    // An xlsx cell is XML text, which cannot hold the control characters below
    // space other than tab and line breaks: the sheet holds the text without them.
    QString inSheet;
    for (const QChar c : s)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            inSheet += c;
    for (const ImportTarget target : {ImportTarget::Customers, ImportTarget::Products}) {
        for (const bool xlsx : {false, true}) {
            const QString name = QStringLiteral("import-%1-%2")
                                     .arg(target == ImportTarget::Customers ? QStringLiteral("customers") : QStringLiteral("products"),
                                          xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv"));
            const QString table = target == ImportTarget::Customers ? QStringLiteral("zlcustom") : QStringLiteral("zlspinfo");
            path(name, h, {{table}}, true, [&] {
                // The xlsx case expects inSheet trimmed; the CSV case expects s trimmed.
                const QString t = (xlsx ? inSheet : s).trimmed();
                const bool customers = target == ImportTarget::Customers;
                const QString code = next(customers ? "IC" : "IP");
                const QStringList titles = customers
                    ? QStringList{QStringLiteral("单位编码"), QStringLiteral("单位名称"), QStringLiteral("联系人"), QStringLiteral("备注")}
                    : QStringList{QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("规格型号"), QStringLiteral("备注")};
                // The same row goes to both formats; for xlsx only the expected read-back leaves
                // out control characters.
                const QStringList row{code, s, s, s};
                // One file per path name in the work directory, overwritten by each string.
                const QString file = QDir(m_dir).filePath(name + (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv")));
                if (xlsx) {
                    SheetModel model(titles, {row});
                    QString error;
                    // exportToXlsx returns an empty value when it fails, with the reason in error.
                    if (exportToXlsx(&model, {}, file, &error).isEmpty())
                        throw SalesError(QStringLiteral("the sheet was not written: ") + error);
                } else {
                    QFile f(file);
                    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        return QStringLiteral("cannot write the sheet");
                    QStringList a, b;
                    for (const QString &c : titles)
                        a << csvField(c);
                    for (const QString &c : row)
                        b << csvField(c);
                    // The UTF-8 byte order mark goes first, so a reader that looks for it takes
                    // the file as UTF-8.
                    f.write("\xEF\xBB\xBF");
                    // One title line and one data line, each ended by CRLF.
                    f.write((a.join(u',') + QStringLiteral("\r\n") + b.join(u',') + QStringLiteral("\r\n")).toUtf8());
                }
                WorkbookReader reader;
                if (!reader.open(file))
                    throw SalesError(reader.errorString());
                // The titles of sheet 0; without them no columns can be mapped.
                const auto found = reader.columnTitles(0);
                if (!found)
                    throw SalesError(reader.errorString());
                ImportOptions options;
                // The columns are mapped by their titles, as an import of a user's sheet would be.
                options.columns = ImportService::mapByTitles(target, *found);
                options.classId = m_class;
                const ImportReport report = ImportService(m_db, target).run(reader, 0, options, QStringLiteral("admin"));
                // Nothing imported is a refusal: reasons are thrown for path() to sort, and a
                // refusal without any reason is a wrong result.
                if (!report.imported) {
                    // A refusal lists its reasons; one without any would leave the user guessing.
                    if (report.lines().isEmpty())
                        return QStringLiteral("nothing imported and no reason given");
                    throw SalesError(report.lines().join(u'\n'));
                }
                if (customers) {
                    const auto r = CustomerStore(m_db).load(code);
                    if (!r)
                        return QStringLiteral("imported customer not found");
                    return r->CusName == t && r->CusMan == t && r->CusNote == t
                        ? QString()
                        : QStringLiteral("imported customer reads back differently");
                }
                const auto r = ProductStore(m_db).load(code);
                if (!r)
                    return QStringLiteral("imported product not found");
                return r->SpName == t && r->SpKg == t && r->SpNote == t ? QString()
                                                                         : QStringLiteral("imported product reads back differently");
            });
        }
    }
}

void Runner::runAll(const QList<Hostile> &strings)
{
    // Searches first, over the seeded book; the writes only add rows afterwards.
    for (const Hostile &h : strings)
        searches(h);
    // Each string runs its editors and then its imports; inserted rows stay in the book for the
    // later strings.
    for (const Hostile &h : strings) {
        editors(h);
        imports(h);
    }
}

std::unique_ptr<Database> openPg(const ServerParams &server, const QString &name)
{
    return Database::openPostgres(server, name);
}

// Runs every path on a fresh book of one engine, removes the book, and reports the tally; returns
// the result reportResult gives.
bool runEngine(const ReliabilityEnv &env, bool postgres, const QList<Hostile> &strings)
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    QString pgName;
    ServerParams server;
    if (postgres) {
        server = ServerParams::fromConnInfo(env.pgConnInfo);
        // A random 32-bit number as eight zero-padded hex digits gives each run its own database
        // name, e.g. slinj_0000abcd.
        pgName = QStringLiteral("slinj_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Created through the postgres maintenance database with UTF8 encoding from template0;
        // that connection is a temporary and closes at the end of the statement.
        Database::openPostgres(server, QStringLiteral("postgres"))
            ->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(pgName));
        db = openPg(server, pgName);
        AccountSetFactory::createAccountSchema(*db);
    } else {
        // The SQLite book lives in the temporary directory and goes with it.
        const QString file = dir.filePath(QStringLiteral("book.db"));
        AccountSetFactory::createSqliteAccountSet(file);
        db = Database::openSqlite(file);
    }
    const QString engine = postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    Tally tally;
    QStringList paths;
    try {
        // Inside the try, a refusal in seed() or one not caught in a path ends the run with one
        // unhandled error; tally and paths then stay as they were before the run.
        Runner runner(*db, engine, dir.path());
        runner.seed();
        runner.runAll(strings);
        tally = runner.tally();
        paths = runner.pathNames();
    } catch (const SalesError &e) {
        std::fprintf(stderr, "injection[%s]: the run stopped: %s\n", qPrintable(engine), e.what());
        ++tally.unhandled;
    }
    // The book's connection is closed before the database is dropped.
    db.reset();
    if (postgres) {
        try {
            Database::openPostgres(server, QStringLiteral("postgres"))
                ->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
        } catch (const SalesError &) {
        }
    }
    std::fprintf(stderr, "injection[%s] paths (%lld): %s\n", qPrintable(engine), qint64(paths.size()),
                 qPrintable(paths.join(u' ')));
    // The second list names changed_results and errors_unhandled, the counters of outcomes that
    // are not as expected; refused is reported but not among them.
    return reportResult(QStringLiteral("injection engine=") + engine,
                        {{QStringLiteral("strings"), qint64(strings.size())},
                         {QStringLiteral("paths"), qint64(paths.size())},
                         {QStringLiteral("cases"), tally.cases},
                         {QStringLiteral("refused"), tally.refused},
                         {QStringLiteral("changed_results"), tally.changed},
                         {QStringLiteral("errors_unhandled"), tally.unhandled}},
                        {QStringLiteral("changed_results"), QStringLiteral("errors_unhandled")});
}

}

// Runs the SQLite engine always and PostgreSQL only when a connection string is given, and returns
// 0 only when every engine run was clean.
int run(const ReliabilityEnv &env)
{
    QList<Hostile> strings;
    // On a short run only the strings marked inShortRun are kept.
    for (const Hostile &h : hostileStrings())
        if (!env.shortRun || h.inShortRun)
            strings << h;
    bool clean = runEngine(env, false, strings);
    // Without a server the PostgreSQL run is reported as skipped.
    if (env.pgConnInfo.isEmpty())
        std::printf("RESULT injection engine=postgresql skipped=1 reason=no_server\n");
    else
        clean = runEngine(env, true, strings) && clean;
    std::fflush(stdout);
    return clean ? 0 : 1;
}

}

/*
 * Generates reproducible demo records. fillMasterData fills an empty book with lookups, a product
 * class tree, employees, products and customers in one transaction. fillBills then builds shipment
 * and return bills and receipts from the enabled master records it reads back, and it throws when
 * there are none. Each record kind draws from its own splitmix64 stream, seeded with the caller's
 * seed XORed with a constant for that kind, so equal options and equal data give equal records.
 * LargeCache enlarges SQLite's page cache during both fills, and Statistics re-reads PostgreSQL
 * planner statistics as bills accumulate.
 */
#include "demodata.h"

#include "app/error.h"
#include "app/appcontext.h"
#include "bills/billcalc.h"
#include "settings/companystore.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "customerstore.h"
#include "data/database.h"
#include "democatalogue.h"
#include "employeestore.h"
#include "lookupstore.h"
#include "productclassstore.h"
#include "productstore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace {

/** splitmix64: small, fast and the same on every platform and Qt version. */
class Random
{
public:
    // The whole sequence follows from this one seed. Callers XOR their seed with a stream
    // constant, so each fill gets a sequence of its own.
    explicit Random(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        // Each call adds a fixed increment to the state and then mixes the sum. The output depends
        // only on how many calls came before, so draws taken in a different order change every
        // later record.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /** 0 .. n-1 */
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Inclusive at both ends: between(1, 3) is 1 + below(3), which gives 1, 2 or 3. The result is
    // only meaningful when hi >= lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // below(100) gives 0..99, so chance(0) is never true and chance(100) is always true.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty, because below(0) gives 0 and at(0) then needs an element.
    // fillBills checks the employee list, and makeBill checks the optional lookup lists, before
    // picking.
    const QString &pick(const QStringList &list) { return list.at(below(list.size())); }
    // Each character is one decimal digit drawn on its own, so the string may start with zero.
    // digits(0) gives an empty string.
    QString digits(int count)
    {
        QString s;
        s.reserve(count);
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }
    // Only the 26 lowercase ASCII letters, one draw per character.
    QString letters(int count)
    {
        QString s;
        s.reserve(count);
        for (int i = 0; i < count; ++i)
            s += QChar(u'a' + below(26));
        return s;
    }

private:
    // Advanced on every next(), which every other helper goes through.
    quint64 m_state;
};

// Separate streams, so changing one count leaves the records of the others as they were.
constexpr quint64 ProductStream = 0x5350ULL;
constexpr quint64 CustomerStream = 0x4B48ULL;
constexpr quint64 EmployeeStream = 0x5947ULL;
constexpr quint64 BillStream = 0x4244ULL;

// Coprime to 10^9: i -> (offset + i * step) mod 10^9 never repeats for i below 10^9.
constexpr quint64 BarcodeStep = 387420489ULL;
// The number of nine-digit barcode bodies. fillMasterData caps products at 9,999,999, which is far
// below this, so no two products share a barcode.
constexpr quint64 BarcodeSpace = 1000000000ULL;

// Zero-pads n to at least six digits, or to as many digits as total has. For example code("SP", 5,
// 1234567) gives width 7 and "SP0000005", and code("SP", 5, 500) gives "SP000005". Equal widths
// keep the codes in numeric order when sorted as text.
QString code(const QString &prefix, qint64 n, qint64 total)
{
    const int width = std::max<int>(6, int(QString::number(total).size()));
    return prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Drops the first listed suffix that matches, and only when at least two characters remain. "新区"
// is tried before "区" so that the whole suffix goes. A two-character name ending in "市" is
// returned unchanged.
QString shortPlace(QString name)
{
    for (const QString &suffix : {QStringLiteral("新区"), QStringLiteral("街道"), QStringLiteral("区"),
                                  QStringLiteral("镇"), QStringLiteral("市")})
        if (name.size() > suffix.size() + 1 && name.endsWith(suffix))
            return name.chopped(suffix.size());
    return name;
}

// Surname plus a given name from the list for that sex. Names can repeat, and callers that need
// them distinct retry.
QString personName(Random &r, bool male)
{
    return r.pick(DemoCatalogue::surnames()) + r.pick(male ? DemoCatalogue::maleGiven() : DemoCatalogue::femaleGiven());
}

QString mobile(Random &r)
{
    // A three-digit prefix plus eight digits gives an eleven-digit number.
    static const QStringList prefixes{QStringLiteral("130"), QStringLiteral("135"), QStringLiteral("137"),
                                      QStringLiteral("138"), QStringLiteral("139"), QStringLiteral("150"),
                                      QStringLiteral("152"), QStringLiteral("158"), QStringLiteral("186"),
                                      QStringLiteral("188"), QStringLiteral("177"), QStringLiteral("199")};
    return r.pick(prefixes) + r.digits(8);
}

QString landline(Random &r, const DemoCatalogue::City &c)
{
    // The local number is eight digits, with the first one drawn from 2..8, after the city's area
    // code and a hyphen.
    return c.areaCode + u'-' + QChar(u'2' + r.below(7)) + r.digits(7);
}

QString address(Random &r, const DemoCatalogue::City &c)
{
    // For the municipalities province is empty, so the address then begins with the city.
    return c.province + c.city + r.pick(c.districts) + r.pick(DemoCatalogue::roads())
        + QString::number(r.between(1, 999)) + QStringLiteral("号");
}

/** Around the usual price, rounded the way shops price: dimes, .90 or whole yuan. */
Money price(Random &r, int usualCents)
{
    // The price is 85% to 120% of the usual one. For example, 350 fen at 110% is 385, which rounds
    // to 390. At 93%, 2500 fen is 2325, which becomes 2300 or 2390. At 100%, 15049 fen becomes
    // 15000. Prices under ten yuan never fall below 10 fen.
    int cents = int(qint64(usualCents) * r.between(85, 120) / 100);
    if (cents < 1000)
        cents = std::max(10, (cents + 5) / 10 * 10);
    else if (cents < 10000)
        cents = cents / 100 * 100 + (r.chance(50) ? 90 : 0);
    else
        cents = (cents + 50) / 100 * 100;
    // Scales fen to Money's internal units by Money::Unit / 100 per fen.
    return Money::fromUnits(qint64(cents) * (Money::Unit / 100));
}

// Creates the class tree that DemoCatalogue's leaves describe. Shared upper levels are created
// once. The return value counts the classes created. leafIds gets one id per leaf, in the order of
// leaves().
int fillClasses(const ProductClassStore &classes, const QString &operMan, QList<int> &leafIds)
{
    // Keys are built by putting '/' before each name on the path, so a name that appears under two
    // parents gives two classes.
    QHash<QString, int> ids; // "食品/粮油调味" -> MainID
    int made = 0;
    for (const DemoCatalogue::Leaf &leaf : DemoCatalogue::leaves()) {
        // Zero is the parent passed for top-level classes.
        int parent = 0;
        QString path;
        for (const QString &name : leaf.path) {
            path += u'/' + name;
            auto it = ids.constFind(path);
            if (it == ids.constEnd()) {
                // The result of addChild becomes the parent id for the next name on the path.
                it = ids.insert(path, classes.addChild(parent, name, operMan));
                ++made;
            }
            parent = it.value();
        }
        // fillProducts looks a product's class up by the index of its leaf, so this list must stay
        // in leaves() order.
        leafIds << parent;
    }
    return made;
}

// Adds the names from each catalogue list to its lookup kind. Units, specs and brands are
// collected from every leaf first.
void fillLookups(const Database &db)
{
    const auto addAll = [&](LookupKind kind, const QStringList &names) {
        const LookupStore store(db, kind);
        for (const QString &n : names)
            store.add(n);
    };
    // These lists keep repeats, because many variants share a unit. Each entry goes to store.add
    // as it is.
    QStringList units, specs, brands;
    for (const DemoCatalogue::Leaf &leaf : DemoCatalogue::leaves()) {
        brands += leaf.brands;
        for (const DemoCatalogue::Item &item : leaf.items)
            for (const DemoCatalogue::Variant &v : item.variants) {
                units << v.unit;
                specs << v.spec;
            }
    }
    addAll(LookupKind::DW, units);
    addAll(LookupKind::SpKg, specs);
    addAll(LookupKind::SpPinPai, brands);
    addAll(LookupKind::SpColor, DemoCatalogue::colours());
    addAll(LookupKind::InOutType, DemoCatalogue::inOutTypes());
    addAll(LookupKind::MoneyType, DemoCatalogue::moneyTypes());
    addAll(LookupKind::ShType, DemoCatalogue::deliveryTypes());
}

// Employee codes run YG001, YG002 and so on; numbers past 999 simply get more digits. Uses no bulk
// insert, because the count is at most 99,999.
int fillEmployees(const Database &db, const DemoOptions &o)
{
    static const QStringList titles{QStringLiteral("业务员"), QStringLiteral("业务员"), QStringLiteral("销售经理"),
                                    QStringLiteral("区域主管"), QStringLiteral("仓库主管"), QStringLiteral("送货员"),
                                    QStringLiteral("财务")};
    const EmployeeStore store(db);
    Random r(o.seed ^ EmployeeStream);
    QSet<QString> names;
    for (int i = 1; i <= o.employees; ++i) {
        ZlEmployee e;
        e.EmpCode = QStringLiteral("YG%1").arg(i, 3, 10, QLatin1Char('0'));
        // 55% of employees are male. The sex picks both the name list and EmpSex.
        const bool male = r.chance(55);
        // Bills name handlers by name; keep the names apart while the lists allow it.
        for (int attempt = 0; attempt < 50; ++attempt) {
            e.EmpName = personName(r, male);
            if (!names.contains(e.EmpName))
                break;
        }
        // After 50 failed tries the last name drawn is kept, even though it repeats.
        names.insert(e.EmpName);
        e.EmpSex = male ? QStringLiteral("男性") : QStringLiteral("女性");
        e.EmpPhone = mobile(r);
        const DemoCatalogue::City &c = DemoCatalogue::cities().at(r.below(DemoCatalogue::cities().size()));
        e.EmpAddr = c.city + r.pick(c.districts) + r.pick(DemoCatalogue::roads()) + QString::number(r.between(1, 300))
            + QStringLiteral("号");
        // A day within twelve 365-day years after the fixed start date.
        e.EmpInDate = QDate(2012, 1, 1).addDays(r.below(12 * 365));
        e.EmpNote = r.pick(titles);
        // Every ninth employee (YG009, YG018, ...) has left. employedNames skips them, so they
        // never handle demo bills.
        e.EmpState = i % 9 == 0 ? MasterState::Left : MasterState::Employed;
        store.insert(e, o.operMan);
    }
    // The requested count is returned as it is, not a count reported by the store.
    return o.employees;
}

// Builds o.products products, each from a random leaf, item and variant. leafIds must come from
// fillClasses in the same run.
qint64 fillProducts(const Database &db, const DemoOptions &o, const QList<int> &leafIds)
{
    const QList<DemoCatalogue::Leaf> &leaves = DemoCatalogue::leaves();
    Random r(o.seed ^ ProductStream);
    // Drawn before any product, so every barcode depends on the seed alone.
    const quint64 barcodeOffset = r.next() % BarcodeSpace;
    ProductStore::BulkInsert out(db, o.operMan);
    for (qint64 i = 0; i < o.products; ++i) {
        // The same index selects the leaf and its class id in leafIds.
        const int li = r.below(leaves.size());
        const DemoCatalogue::Leaf &leaf = leaves.at(li);
        ZlSpInfo p;
        p.SpCode = code(QStringLiteral("SP"), i + 1, o.products);
        const DemoCatalogue::Item &item = leaf.items.at(r.below(leaf.items.size()));
        const DemoCatalogue::Variant &v = item.variants.at(r.below(item.variants.size()));
        p.SpPinPai = r.pick(leaf.brands);
        // A product gets a flavour only when its leaf has flavours. Then the flavour is forced if
        // the item needs one, and otherwise used three times in four.
        const bool flavoured = !leaf.flavours.isEmpty() && (item.needsFlavour || !r.chance(25));
        p.SpName = p.SpPinPai + (flavoured ? r.pick(leaf.flavours) : QString()) + item.stem;
        p.SpKg = v.spec;
        p.SpDw = v.unit;
        p.SpClass = leafIds.at(li);
        p.SpOutPrice = price(r, v.cents);
        // For example, with an offset of 5, product i = 1 has body 5 + 387420489 = 387420494, so
        // the twelve digits are "690387420494".
        const quint64 body = (barcodeOffset + quint64(i) * BarcodeStep) % BarcodeSpace;
        const QString twelve = QStringLiteral("690%1").arg(body, 9, 10, QLatin1Char('0'));
        // The thirteenth digit is the EAN-13 check digit of those twelve, so isValidEan13 accepts
        // every demo barcode.
        p.SpSn = twelve + QString::number(DemoData::ean13CheckDigit(twelve));
        // 3% of products are disabled. enabledProducts leaves them out of demo bills.
        p.SpState = r.chance(3) ? MasterState::Disabled : MasterState::InUse;
        p.SpNote = r.chance(10) ? r.pick(DemoCatalogue::productNotes()) : QString();
        out.append(p);
    }
    // Returns what the bulk inserter reports as written, not o.products.
    out.finish();
    return out.written();
}

// Builds o.customers customers. A city is drawn first, and then its district and region code shape
// the name, phone, address, bank branch and tax number alike.
qint64 fillCustomers(const Database &db, const DemoOptions &o)
{
    // Digits and uppercase letters without I, O, S, V and Z, 31 characters in all.
    static const QString taxChars = QStringLiteral("0123456789ABCDEFGHJKLMNPQRTUWXY");
    const QList<DemoCatalogue::City> &cities = DemoCatalogue::cities();
    Random r(o.seed ^ CustomerStream);
    CustomerStore::BulkInsert out(db, o.operMan);
    for (qint64 i = 0; i < o.customers; ++i) {
        const DemoCatalogue::City &city = cities.at(r.below(cities.size()));
        const QString district = r.pick(city.districts);
        const QString trade = r.pick(DemoCatalogue::tradeNameChars()) + r.pick(DemoCatalogue::tradeNameChars());
        ZlCustom c;
        c.CusCode = code(QStringLiteral("KH"), i + 1, o.customers);
        // About two in three customers are companies named after their city. The others are shops
        // with their district in full-width brackets after the name.
        if (r.chance(65))
            c.CusName = shortPlace(city.city) + trade + r.pick(DemoCatalogue::industries())
                + r.pick(DemoCatalogue::companyForms());
        else
            c.CusName = trade + r.pick(DemoCatalogue::shopForms()) + QStringLiteral("（") + shortPlace(district)
                + QStringLiteral("店）");
        c.CusMan = personName(r, r.chance(55));
        // Half get a mobile, and the rest a landline with their city's area code.
        c.CusPhone = r.chance(50) ? mobile(r) : landline(r, city);
        c.CusFax = r.chance(30) ? landline(r, city) : QString();
        c.CusAddr = city.province + city.city + district + r.pick(DemoCatalogue::roads())
            + QString::number(r.between(1, 999)) + QStringLiteral("号");
        if (r.chance(60))
            c.CusEmail = r.letters(r.between(4, 8)) + r.digits(r.between(0, 3)) + u'@'
                + r.pick(DemoCatalogue::mailDomains());
        if (r.chance(20))
            c.CusUrl = QStringLiteral("http://www.") + r.letters(r.between(4, 9)) + u'.'
                + r.pick(DemoCatalogue::mailDomains());
        // Bank, account and tax number are set together or not at all.
        if (r.chance(60)) {
            c.CusBank = r.pick(DemoCatalogue::banks()) + shortPlace(city.city) + shortPlace(district)
                + QStringLiteral("支行");
            // A leading digit from 1..9 and eighteen more digits make nineteen digits, never
            // starting with zero.
            c.CusAccNo = QString(QChar(u'1' + r.below(9))) + r.digits(18);
            // "91" + six region digits + ten drawn characters give eighteen characters.
            QString tax = QStringLiteral("91") + city.regionCode;
            for (int k = 0; k < 10; ++k)
                tax += taxChars.at(r.below(taxChars.size()));
            c.CusTaxNo = tax;
        }
        c.CusNote = r.chance(15) ? r.pick(DemoCatalogue::customerNotes()) : QString();
        // 5% of customers are disabled, and enabledCustomers leaves them out of bills.
        c.CusState = r.chance(5) ? MasterState::Disabled : MasterState::InUse;
        out.append(c);
    }
    out.finish();
    return out.written();
}


// hasMasterData finds a book non-empty as soon as any of these four tables holds a row.
const QStringList &masterTables()
{
    static const QStringList tables{QStringLiteral("ZlSpInfo"), QStringLiteral("ZlSpClass"), QStringLiteral("ZlCustom"),
                                    QStringLiteral("ZlEmployee")};
    return tables;
}

/**
 * A large book outgrows SQLite's default page cache within one transaction,
 * which then spills pages to the log again and again: a bigger cache while
 * the fill runs.
 */
class LargeCache
{
public:
    // Only on SQLite is the old size read and the cache enlarged. On other engines m_old stays
    // empty and the destructor does nothing.
    explicit LargeCache(const Database &db) : m_db(db)
    {
        if (db.engine() == Engine::SQLite) {
            m_old = db.scalar(QStringLiteral("PRAGMA cache_size")).toInt();
            // SQLite reads a negative cache_size as a size in KiB rather than in pages, so this
            // asks for 128 MiB for this connection.
            db.execute(QStringLiteral("PRAGMA cache_size=-131072"));
        }
    }
    ~LargeCache()
    {
        try {
            // Restores the size read in the constructor. Any SalesError is swallowed, because a
            // throwing destructor would end the program during unwinding.
            if (m_old)
                m_db.execute(QStringLiteral("PRAGMA cache_size=%1").arg(*m_old));
        } catch (const SalesError &) {
            // Only a cache size; the fill's own outcome is what counts.
        }
    }
    // Not copyable, because a copy would restore the cache size a second time.
    LargeCache(const LargeCache &) = delete;
    LargeCache &operator=(const LargeCache &) = delete;

private:
    const Database &m_db;
    std::optional<int> m_old;
};

// The fields of an enabled product that bill lines copy.
struct DemoProduct
{
    QString code, name, model, unit;
    Money price;
};

// The customer fields that a bill header copies.
struct DemoCustomer
{
    QString code, name, address, contact, phone;
};

// A bill decided before any is saved. customer is an index into the list enabledCustomers
// returned.
struct BillPlan
{
    BillKind kind;
    QDate date;
    int customer;
};

// An approved bill chosen to be paid. amount is the bill's BillMoney, without a sign.
struct PayableBill
{
    QString code;
    BillKind kind;
    int customer;
    QDate date;
    Money amount;
};

struct ReceiptPlan
{
    int customer;
    QDate date;
    QList<int> bills; ///< indexes into the payable bills
};

// Ordered by code, so that indexes drawn by Random name the same product for the same seed and
// data.
QList<DemoProduct> enabledProducts(const Database &db)
{
    QList<DemoProduct> out;
    QSqlQuery q = db.run(QStringLiteral("SELECT SpCode, SpName, SpKg, SpDw, SpOutPrice FROM ZlSpInfo WHERE SpState = :s "
                                        "ORDER BY SpCode"),
                         {{QStringLiteral("s"), MasterState::InUse}});
    while (q.next())
        out << DemoProduct{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           Money::fromDb(q.value(4))};
    return out;
}

QList<DemoCustomer> enabledCustomers(const Database &db)
{
    QList<DemoCustomer> out;
    QSqlQuery q = db.run(QStringLiteral("SELECT CusCode, CusName, CusAddr, CusMan, CusPhone FROM ZlCustom WHERE CusState = :s "
                                        "ORDER BY CusCode"),
                         {{QStringLiteral("s"), MasterState::InUse}});
    while (q.next())
        out << DemoCustomer{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString()};
    return out;
}

// Only employees still employed, ordered by code. Their names, not their codes, go on bills and
// receipts.
QStringList employedNames(const Database &db)
{
    QStringList out;
    QSqlQuery q = db.run(QStringLiteral("SELECT EmpName FROM ZlEmployee WHERE EmpState = :s ORDER BY EmpCode"),
                         {{QStringLiteral("s"), MasterState::Employed}});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

/**
 * PostgreSQL plans by table statistics, and a book that grows from empty
 * within one run keeps the statistics of the empty tables until autovacuum
 * comes by: scanning whole tables meanwhile. Reading the statistics again
 * each time the bills have doubled keeps the plans right; more often would
 * cost more than it saves, as ANALYZE samples and sorts every column.
 */
class Statistics
{
public:
    explicit Statistics(const Database &db) : m_db(db) {}
    // rows counts every row passed in, whatever the engine. Only PostgreSQL runs ANALYZE.
    void written(qint64 rows)
    {
        m_rows += rows;
        if (m_db.engine() != Engine::PostgreSQL || m_rows < 2 * m_analyzedAt)
            return;
        m_db.execute(QStringLiteral("ANALYZE SXCH, SXCH_2, SXSK, SXSK_2"));
        // With a floor of 500 the next ANALYZE comes at 1000 rows. With batches of 250, 250, 500
        // and 1000 it runs at 250, 1000 and 2000 rows.
        m_analyzedAt = std::max<qint64>(m_rows, 500);
    }

private:
    const Database &m_db;
    qint64 m_rows = 0;
    // Starts at 125, so the first ANALYZE comes once 250 rows are written.
    qint64 m_analyzedAt = 125;
};

/** Most bills have one to three lines, a few up to five; returns one or two. */
int lineCount(Random &r, BillKind kind)
{
    // Returns draw one or two lines without the weight table.
    if (kind == BillKind::Return)
        return r.between(1, 2);
    // The weights add up to 100. For example, a roll of 65 passes 30 (35 left) and 30 (5 left),
    // and 5 < 20 gives 3 lines.
    static const int weights[] = {30, 30, 20, 12, 8};
    int roll = r.below(100);
    for (int n = 0; n < 5; ++n) {
        if (roll < weights[n])
            return n + 1;
        roll -= weights[n];
    }
    return 1;
}

// Draws the line's JK multiplier: Money::fromInt(1) for 70% of lines, otherwise one of five values
// given in Money units.
Money discount(Random &r)
{
    static const int tenThousandths[] = {9800, 9500, 9000, 8800, 8500};
    if (r.chance(70))
        return Money::fromInt(1);
    return Money::fromUnits(tenThousandths[r.below(5)]);
}

// Builds a bill from a plan, with header data copied from the customer and lines drawn from
// distinct products. It throws SalesError when BillCalc cannot work out a line. Nothing is saved
// here.
SalesBill makeBill(Random &r, const BillPlan &plan, const QList<DemoProduct> &products,
                   const QList<DemoCustomer> &customers, const QStringList &employees, const QStringList &moneyTypes,
                   const QStringList &deliveryTypes, const NumberPatterns &patterns, int linesPerBill)
{
    static const QStringList notes{QStringLiteral("月结客户"), QStringLiteral("加急，当天送达"), QStringLiteral("送货上门"),
                                   QStringLiteral("电话确认后发货"), QStringLiteral("客户自提")};
    static const QStringList returnNotes{QStringLiteral("包装破损"), QStringLiteral("临近保质期"),
                                         QStringLiteral("型号发错"), QStringLiteral("客户退订")};
    const DemoCustomer &c = customers.at(plan.customer);
    SalesBill b;
    b.BillType = plan.kind;
    b.dDate = plan.date;
    b.SXMan = r.pick(employees);
    b.UnitCode = c.code;
    b.TheUnit = c.name;
    b.UnitAddr = c.address;
    b.UnitMan = c.contact;
    b.UnitPhone = c.phone;
    if (r.chance(40))
        b.DBillCode = QStringLiteral("PO") + plan.date.toString(QStringLiteral("yyyyMMdd")) + r.digits(4);
    if (!moneyTypes.isEmpty())
        b.MoneyType = r.pick(moneyTypes);
    if (!deliveryTypes.isEmpty())
        b.ShType = r.pick(deliveryTypes);
    // One shipment in four gets a carrier, which is another customer drawn at random.
    if (plan.kind == BillKind::Shipment && r.chance(25)) {
        // Carriers are kept as partners.
        const DemoCustomer &carrier = customers.at(r.below(customers.size()));
        // Only the first 50 characters of the carrier's name are kept.
        b.WlUnit = carrier.name.left(50);
        b.WLMan = carrier.contact;
        b.WLPhone = carrier.phone;
        b.WLBillCode = r.digits(12);
        b.WLMoney = Money::fromInt(r.between(10, 200));
    }
    if (r.chance(35))
        b.FpCode = r.digits(8);
    if (r.chance(12))
        b.SxNote = r.pick(plan.kind == BillKind::Return ? returnNotes : notes);

    // A fixed linesPerBill applies only to shipments. Zero means lines are drawn by lineCount, and
    // returns always draw them.
    const int lines = linesPerBill > 0 && plan.kind == BillKind::Shipment ? linesPerBill : lineCount(r, plan.kind);
    // Capped at the product count, so a bill never asks for more distinct products than there are.
    const int count = std::min<int>(lines, products.size());
    QSet<int> used;
    for (int sh = 1; sh <= count; ++sh) {
        int p = r.below(products.size());
        // Steps to the next unused product, wrapping at the end. Because count is at most the
        // product count, a free one always exists.
        while (used.contains(p))
            p = (p + 1) % products.size();
        used.insert(p);
        const DemoProduct &product = products.at(p);
        SalesBillLine l;
        l.SH = sh;
        l.SpCode = product.code;
        l.SpName = product.name;
        l.SpKg = product.model;
        l.SpDW = product.unit;
        if (plan.kind == BillKind::Return)
            l.SpQty = Money::fromInt(r.between(1, 3));
        else
            l.SpQty = Money::fromInt(r.chance(15) ? 12 * r.between(1, 4) : r.between(1, 20));
        l.SpPrice = product.price;
        l.JK = discount(r);
        // An empty result means the amounts fall outside what the patterns allow. The throw leaves
        // the caller's batch transaction uncommitted.
        const auto a = BillCalc::lineAmounts(l.SpQty, l.SpPrice, l.JK, patterns);
        if (!a)
            throw SalesError(QStringLiteral("货品 %1 的价格超出了允许的范围。").arg(product.code));
        l.JKPrice = a->JKPrice;
        l.SpMoney = a->SpMoney;
        b.lines << l;
    }
    return b;
}

} // namespace

namespace DemoData {

// True as soon as one master table yields a row; an empty book gives an invalid value for each of
// the four queries.
bool hasMasterData(const Database &db)
{
    for (const QString &table : masterTables())
        // Table names are our own constants.
        if (db.scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).isValid())
            return true;
    return false;
}

BillDemoSummary fillBills(const Database &db, const BillDemoOptions &o)
{
    QElapsedTimer timer;
    timer.start();
    const auto percent = [](int p) { return p >= 0 && p <= 100; };
    // Checked before anything is read or written. The caps keep the loop counts and date offsets
    // bounded.
    if (o.bills < 0 || o.bills > 10'000'000 || o.linesPerBill < 0 || o.linesPerBill > 100 || o.days < 1 || o.days > 36500 || o.batch < 1 || !o.today.isValid()
        || !percent(o.returnPercent) || !percent(o.approvePercent) || !percent(o.paidPercent)
        || !percent(o.receiptApprovePercent))
        throw SalesError(QStringLiteral("演示单据的数量超出范围。"));

    const QList<DemoProduct> products = enabledProducts(db);
    const QList<DemoCustomer> customers = enabledCustomers(db);
    const QStringList employees = employedNames(db);
    // Bills need an enabled product, an enabled customer and an employed clerk, so fillMasterData
    // must have run first.
    if (products.isEmpty() || customers.isEmpty() || employees.isEmpty())
        throw SalesError(QStringLiteral("演示单据需要启用的货品、客户和在职的职员，请先填入演示资料。"));
    // These lookups may be empty, and makeBill then leaves the fields unset.
    const QStringList moneyTypes = LookupStore(db, LookupKind::MoneyType).names();
    const QStringList deliveryTypes = LookupStore(db, LookupKind::ShType).names();

    Random r(o.seed ^ BillStream);
    // The first day, chosen so that o.days days end on o.today. With days 1 it is today itself.
    const QDate first = o.today.addDays(1 - o.days);
    QList<BillPlan> plans;
    plans.reserve(o.bills);
    // Bills are spread evenly over the days. With 4 bills over 2 days, offsets i*2/4 are 0, 0, 1
    // and 1. The braced list evaluates its draws left to right, so the kind is drawn before the
    // customer.
    for (qint64 i = 0; i < o.bills; ++i)
        plans << BillPlan{r.chance(o.returnPercent) ? BillKind::Return : BillKind::Shipment,
                          first.addDays(i * o.days / std::max(1, o.bills)), r.below(customers.size())};

    // Constructed before the loops and destroyed after them, so the larger cache covers every
    // batch.
    const LargeCache cache(db);
    // Small transactions first, so the statistics are read while the tables are small.
    const auto batchAt = [&](qsizetype done) { return std::min<qsizetype>(o.batch, std::max<qsizetype>(250, done)); };
    Statistics billStatistics(db);
    BillDemoSummary s;
    const SalesBillStore shipments(db, BillKind::Shipment);
    const SalesBillStore returns(db, BillKind::Return);
    QList<PayableBill> payable;
    // All plans exist before any bill is saved, so batch sizes do not change which bills are
    // drawn.
    for (qsizetype start = 0, end = 0; start < plans.size(); start = end) {
        // One transaction per batch. Bills saved and approved in it share this tx.
        Transaction tx(db);
        // batchAt(done) is min(o.batch, max(250, done)). With o.batch 5000 the batches are 250,
        // 250, 500, 1000, 2000, 4000 and then 5000 each.
        end = std::min<qsizetype>(plans.size(), start + batchAt(start));
        for (qsizetype i = start; i < end; ++i) {
            const BillPlan &plan = plans.at(i);
            const SalesBill bill = makeBill(r, plan, products, customers, employees, moneyTypes, deliveryTypes, o.patterns,
                                            o.linesPerBill);
            const SalesBillStore &store = plan.kind == BillKind::Return ? returns : shipments;
            // The store assigns the bill code, which approve and the later receipts refer to.
            const QString code = store.saveNew(tx, bill, SalesBillOptions::all(), o.operMan, plan.date);
            (plan.kind == BillKind::Return ? s.returns : s.shipments)++;
            s.lines += bill.lines.size();
            // The approval draw is taken for every bill. The payment draw below is taken only for
            // approved ones, so only approved bills are ever paid.
            if (!r.chance(o.approvePercent))
                continue;
            store.approve(tx, code, o.operMan);
            ++s.approved;
            if (r.chance(o.paidPercent))
                payable << PayableBill{code, plan.kind, plan.customer, plan.date, SalesBill::sumLines(bill.lines).BillMoney};
        }
        tx.commit();
        // Called after the commit, so ANALYZE sees the rows just written.
        billStatistics.written(end - start);
    }

    // Time spent on the bills alone, before any receipt is planned.
    s.billsMs = timer.elapsed();

    // A receipt pays one to three bills of one customer, some time after the last of them.
    std::stable_sort(payable.begin(), payable.end(), [](const PayableBill &a, const PayableBill &b) {
        // Grouped by customer and then by date, so that consecutive bills of one customer can
        // share a receipt.
        return a.customer != b.customer ? a.customer < b.customer : a.date < b.date;
    });
    QList<ReceiptPlan> receipts;
    for (qsizetype i = 0; i < payable.size();) {
        ReceiptPlan plan{payable.at(i).customer, payable.at(i).date, {}};
        // A receipt takes up to this many bills, and fewer when the customer's run ends first.
        const int take = r.between(1, 3);
        while (i < payable.size() && payable.at(i).customer == plan.customer && plan.bills.size() < take) {
            // The receipt date starts at the latest date among its bills.
            plan.date = std::max(plan.date, payable.at(i).date);
            plan.bills << int(i++);
        }
        // Set 0 to 20 days after that date, but never after o.today. For example, with bills on
        // days 3 and 5 and a draw of 18, the date is day 23 unless that lies past today.
        plan.date = std::min(o.today, plan.date.addDays(r.below(21)));
        receipts << plan;
    }
    // Receipts are saved in date order, so the codes the store assigns follow the dates.
    std::stable_sort(receipts.begin(), receipts.end(),
                     [](const ReceiptPlan &a, const ReceiptPlan &b) { return a.date < b.date; });

    const ReceiptStore receiptStore(db);
    Statistics receiptStatistics(db);
    for (qsizetype start = 0, end = 0; start < receipts.size(); start = end) {
        Transaction tx(db);
        end = std::min<qsizetype>(receipts.size(), start + batchAt(start));
        for (qsizetype i = start; i < end; ++i) {
            const ReceiptPlan &plan = receipts.at(i);
            const DemoCustomer &c = customers.at(plan.customer);
            ReceiptBill rb;
            rb.dDate = plan.date;
            rb.SKMan = r.pick(employees);
            rb.UnitCode = c.code;
            rb.TheUnit = c.name;
            int sh = 0;
            // Receipt lines are numbered from 1, in the sorted order of the bills.
            for (int index : plan.bills) {
                const PayableBill &bill = payable.at(index);
                ReceiptLine l;
                l.SH = ++sh;
                l.BusBillCode = bill.code;
                l.BillType = BillTypes::receiptLineType(bill.kind);
                // receiptSign gives the sign for the bill kind, so that shipments and returns
                // count in opposite directions. A part payment is half of that, rounded to the
                // money decimals of the patterns.
                const Money full = Money::fromUnits(BillTypes::receiptSign(bill.kind) * bill.amount.units());
                // Now and then a customer pays part of a bill.
                l.ThisGet = r.chance(15) ? Money::fromUnits(full.units() / 2).rounded(o.patterns.moneyDecimals()) : full;
                rb.lines << l;
            }
            // Uses the same tx as approve, so a receipt and its approval commit together with the
            // batch.
            const QString code = receiptStore.saveNew(tx, rb, o.operMan, plan.date);
            ++s.receipts;
            if (r.chance(o.receiptApprovePercent)) {
                receiptStore.approve(tx, code, o.operMan);
                ++s.receiptsApproved;
            }
        }
        tx.commit();
        receiptStatistics.written(end - start);
    }
    // Measured once, so bills and receipts add up exactly to the total.
    s.elapsedMs = timer.elapsed();
    s.receiptsMs = s.elapsedMs - s.billsMs;
    return s;
}

// Returns -1 for anything other than twelve ASCII digits. For example "690000000001": 6·1 + 9·3 +
// 1·3 = 36, and (10 − 6) % 10 gives 4.
int ean13CheckDigit(const QString &twelveDigits)
{
    if (twelveDigits.size() != 12)
        return -1;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = twelveDigits.at(i);
        if (c < u'0' || c > u'9')
            return -1;
        // Positions counted from the left: odd ones weigh 1, even ones 3.
        sum += (c.unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer % 10 turns a sum ending in 0 into a check digit of 0 rather than 10.
    return (10 - sum % 10) % 10;
}

// False for any length other than 13, and for any non-digit in the first twelve characters.
bool isValidEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    // The check digit is worked out from the first twelve characters, then compared as a character
    // with the thirteenth.
    const int check = ean13CheckDigit(code.left(12));
    return check >= 0 && code.at(12) == QChar(u'0' + check);
}

// Refuses a book that already has master data. It fills lookups, classes, employees, products and
// customers in one transaction. Company details are added afterwards, and only when none exist
// yet.
DemoSummary fillMasterData(const Database &db, const DemoOptions &o)
{
    QElapsedTimer timer;
    timer.start();
    // The upper limits keep the width that code() gives within seven digits for products and
    // customers, and within five digits for employees.
    if (o.products < 0 || o.customers < 0 || o.employees < 0 || o.products > 9999999 || o.customers > 9999999
        || o.employees > 99999)
        throw SalesError(QStringLiteral("演示数据的数量超出范围。"));

    // The cache is declared before the transaction, so it is destroyed after it, and the old size
    // comes back only once the transaction has ended.
    const LargeCache cache(db);
    Transaction tx(db);
    // Checked inside the transaction, so the emptiness test and the inserts are part of the same
    // unit.
    if (hasMasterData(db))
        throw SalesError(QStringLiteral("演示数据只能填入空账套：当前账套已有货品、分类、客户或职员资料。"));

    DemoSummary s;
    fillLookups(db);
    QList<int> leafIds;
    // Classes come before products, which need the leaf ids that fillClasses returns.
    s.classes = fillClasses(ProductClassStore(db), o.operMan, leafIds);
    s.employees = fillEmployees(db, o);
    s.products = fillProducts(db, o, leafIds);
    s.customers = fillCustomers(db, o);
    // Nothing is kept unless every step succeeded. A throw before this line leaves the transaction
    // uncommitted.
    tx.commit();
    // A demo shop prints its name and address on its delivery notes; a company already entered stays.
    const CompanyStore company(db);
    // Only a book without a company name gets the demo details. Any name already entered stays.
    if (company.load().CompanyName.isEmpty()) {
        CompanyInfo demo;
        demo.CompanyName = QStringLiteral("武汉恒信商贸有限公司");
        demo.CompanyAddr = QStringLiteral("湖北省武汉市江汉区解放大道688号");
        demo.CompanyMan = QStringLiteral("王建国");
        demo.CompanyPhone = QStringLiteral("027-85551234");
        demo.CompanyFax = QStringLiteral("027-85551235");
        demo.CompanyEMail = QStringLiteral("sales@hengxin.example");
        // A default AppContext, used only because save asks for one.
        AppContext unused;
        company.save(demo, unused);
    }
    s.elapsedMs = timer.elapsed();
    return s;
}

}

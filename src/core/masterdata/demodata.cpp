#include "demodata.h"

#include "app/error.h"
#include "customerstore.h"
#include "data/database.h"
#include "democatalogue.h"
#include "employeestore.h"
#include "lookupstore.h"
#include "productclassstore.h"
#include "productstore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <optional>

namespace {

/** splitmix64: small, fast and the same on every platform and Qt version. */
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /** 0 .. n-1 */
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    const QString &pick(const QStringList &list) { return list.at(below(list.size())); }
    QString digits(int count)
    {
        QString s;
        s.reserve(count);
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }
    QString letters(int count)
    {
        QString s;
        s.reserve(count);
        for (int i = 0; i < count; ++i)
            s += QChar(u'a' + below(26));
        return s;
    }

private:
    quint64 m_state;
};

// Separate streams, so changing one count leaves the records of the others as they were.
constexpr quint64 ProductStream = 0x5350ULL;
constexpr quint64 CustomerStream = 0x4B48ULL;
constexpr quint64 EmployeeStream = 0x5947ULL;

// Coprime to 10^9: i -> (offset + i * step) mod 10^9 never repeats for i below 10^9.
constexpr quint64 BarcodeStep = 387420489ULL;
constexpr quint64 BarcodeSpace = 1000000000ULL;

QString code(const QString &prefix, qint64 n, qint64 total)
{
    const int width = std::max<int>(6, int(QString::number(total).size()));
    return prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

QString shortPlace(QString name)
{
    for (const QString &suffix : {QStringLiteral("新区"), QStringLiteral("街道"), QStringLiteral("区"),
                                  QStringLiteral("镇"), QStringLiteral("市")})
        if (name.size() > suffix.size() + 1 && name.endsWith(suffix))
            return name.chopped(suffix.size());
    return name;
}

QString personName(Random &r, bool male)
{
    return r.pick(DemoCatalogue::surnames()) + r.pick(male ? DemoCatalogue::maleGiven() : DemoCatalogue::femaleGiven());
}

QString mobile(Random &r)
{
    static const QStringList prefixes{QStringLiteral("130"), QStringLiteral("135"), QStringLiteral("137"),
                                      QStringLiteral("138"), QStringLiteral("139"), QStringLiteral("150"),
                                      QStringLiteral("152"), QStringLiteral("158"), QStringLiteral("186"),
                                      QStringLiteral("188"), QStringLiteral("177"), QStringLiteral("199")};
    return r.pick(prefixes) + r.digits(8);
}

QString landline(Random &r, const DemoCatalogue::City &c)
{
    return c.areaCode + u'-' + QChar(u'2' + r.below(7)) + r.digits(7);
}

QString address(Random &r, const DemoCatalogue::City &c)
{
    return c.province + c.city + r.pick(c.districts) + r.pick(DemoCatalogue::roads())
        + QString::number(r.between(1, 999)) + QStringLiteral("号");
}

/** Around the usual price, rounded the way shops price: dimes, .90 or whole yuan. */
Money price(Random &r, int usualCents)
{
    int cents = int(qint64(usualCents) * r.between(85, 120) / 100);
    if (cents < 1000)
        cents = std::max(10, (cents + 5) / 10 * 10);
    else if (cents < 10000)
        cents = cents / 100 * 100 + (r.chance(50) ? 90 : 0);
    else
        cents = (cents + 50) / 100 * 100;
    return Money::fromUnits(qint64(cents) * (Money::Unit / 100));
}

int fillClasses(const ProductClassStore &classes, const QString &operMan, QList<int> &leafIds)
{
    QHash<QString, int> ids; // "食品/粮油调味" -> MainID
    int made = 0;
    for (const DemoCatalogue::Leaf &leaf : DemoCatalogue::leaves()) {
        int parent = 0;
        QString path;
        for (const QString &name : leaf.path) {
            path += u'/' + name;
            auto it = ids.constFind(path);
            if (it == ids.constEnd()) {
                it = ids.insert(path, classes.addChild(parent, name, operMan));
                ++made;
            }
            parent = it.value();
        }
        leafIds << parent;
    }
    return made;
}

void fillLookups(const Database &db)
{
    const auto addAll = [&](LookupKind kind, const QStringList &names) {
        const LookupStore store(db, kind);
        for (const QString &n : names)
            store.add(n);
    };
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
        const bool male = r.chance(55);
        // Bills name handlers by name; keep the names apart while the lists allow it.
        for (int attempt = 0; attempt < 50; ++attempt) {
            e.EmpName = personName(r, male);
            if (!names.contains(e.EmpName))
                break;
        }
        names.insert(e.EmpName);
        e.EmpSex = male ? QStringLiteral("男性") : QStringLiteral("女性");
        e.EmpPhone = mobile(r);
        const DemoCatalogue::City &c = DemoCatalogue::cities().at(r.below(DemoCatalogue::cities().size()));
        e.EmpAddr = c.city + r.pick(c.districts) + r.pick(DemoCatalogue::roads()) + QString::number(r.between(1, 300))
            + QStringLiteral("号");
        e.EmpInDate = QDate(2012, 1, 1).addDays(r.below(12 * 365));
        e.EmpNote = r.pick(titles);
        e.EmpState = i % 9 == 0 ? MasterState::Left : MasterState::Employed;
        store.insert(e, o.operMan);
    }
    return o.employees;
}

qint64 fillProducts(const Database &db, const DemoOptions &o, const QList<int> &leafIds)
{
    const QList<DemoCatalogue::Leaf> &leaves = DemoCatalogue::leaves();
    Random r(o.seed ^ ProductStream);
    const quint64 barcodeOffset = r.next() % BarcodeSpace;
    ProductStore::BulkInsert out(db, o.operMan);
    for (qint64 i = 0; i < o.products; ++i) {
        const int li = r.below(leaves.size());
        const DemoCatalogue::Leaf &leaf = leaves.at(li);
        ZlSpInfo p;
        p.SpCode = code(QStringLiteral("SP"), i + 1, o.products);
        const DemoCatalogue::Item &item = leaf.items.at(r.below(leaf.items.size()));
        const DemoCatalogue::Variant &v = item.variants.at(r.below(item.variants.size()));
        p.SpPinPai = r.pick(leaf.brands);
        p.SpName = p.SpPinPai + (leaf.flavours.isEmpty() || r.chance(25) ? QString() : r.pick(leaf.flavours))
            + item.stem;
        p.SpKg = v.spec;
        p.SpDw = v.unit;
        p.SpClass = leafIds.at(li);
        p.SpOutPrice = price(r, v.cents);
        const quint64 body = (barcodeOffset + quint64(i) * BarcodeStep) % BarcodeSpace;
        const QString twelve = QStringLiteral("690%1").arg(body, 9, 10, QLatin1Char('0'));
        p.SpSn = twelve + QString::number(DemoData::ean13CheckDigit(twelve));
        p.SpState = r.chance(3) ? MasterState::Disabled : MasterState::InUse;
        p.SpNote = r.chance(10) ? r.pick(DemoCatalogue::productNotes()) : QString();
        out.append(p);
    }
    out.finish();
    return out.written();
}

qint64 fillCustomers(const Database &db, const DemoOptions &o)
{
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
        if (r.chance(65))
            c.CusName = shortPlace(city.city) + trade + r.pick(DemoCatalogue::industries())
                + r.pick(DemoCatalogue::companyForms());
        else
            c.CusName = trade + r.pick(DemoCatalogue::shopForms()) + QStringLiteral("（") + shortPlace(district)
                + QStringLiteral("店）");
        c.CusMan = personName(r, r.chance(55));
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
        if (r.chance(60)) {
            c.CusBank = r.pick(DemoCatalogue::banks()) + shortPlace(city.city) + shortPlace(district)
                + QStringLiteral("支行");
            c.CusAccNo = QString(QChar(u'1' + r.below(9))) + r.digits(18);
            QString tax = QStringLiteral("91") + city.regionCode;
            for (int k = 0; k < 10; ++k)
                tax += taxChars.at(r.below(taxChars.size()));
            c.CusTaxNo = tax;
        }
        c.CusNote = r.chance(15) ? r.pick(DemoCatalogue::customerNotes()) : QString();
        c.CusState = r.chance(5) ? MasterState::Disabled : MasterState::InUse;
        out.append(c);
    }
    out.finish();
    return out.written();
}

} // namespace

namespace DemoData {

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
    return (10 - sum % 10) % 10;
}

bool isValidEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    const int check = ean13CheckDigit(code.left(12));
    return check >= 0 && code.at(12) == QChar(u'0' + check);
}

DemoSummary fillMasterData(const Database &db, const DemoOptions &o)
{
    QElapsedTimer timer;
    timer.start();
    if (o.products < 0 || o.customers < 0 || o.employees < 0 || o.products > 9999999 || o.customers > 9999999
        || o.employees > 99999)
        throw SalesError(QStringLiteral("演示数据的数量超出范围。"));

    // A large book outgrows SQLite's default page cache within the one
    // transaction, which then spills pages to the log again and again.
    std::optional<int> oldCache;
    if (db.engine() == Engine::SQLite) {
        oldCache = db.scalar(QStringLiteral("PRAGMA cache_size")).toInt();
        db.execute(QStringLiteral("PRAGMA cache_size=-131072"));
    }
    const auto restoreCache = qScopeGuard([&] {
        try {
            if (oldCache)
                db.execute(QStringLiteral("PRAGMA cache_size=%1").arg(*oldCache));
        } catch (const SalesError &) {
            // Only a cache size; the fill's own outcome is what counts.
        }
    });

    Transaction tx(db);
    for (const QString &table : {QStringLiteral("ZlSpInfo"), QStringLiteral("ZlSpClass"), QStringLiteral("ZlCustom"),
                                 QStringLiteral("ZlEmployee")})
        // Table names are our own constants.
        if (db.scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).isValid())
            throw SalesError(QStringLiteral("演示数据只能填入空账套：当前账套已有货品、分类、客户或职员资料。"));

    DemoSummary s;
    fillLookups(db);
    QList<int> leafIds;
    s.classes = fillClasses(ProductClassStore(db), o.operMan, leafIds);
    s.employees = fillEmployees(db, o);
    s.products = fillProducts(db, o, leafIds);
    s.customers = fillCustomers(db, o);
    tx.commit();
    s.elapsedMs = timer.elapsed();
    return s;
}

}

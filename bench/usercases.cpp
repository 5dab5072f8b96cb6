/*
 * Times the rights save of the operator window through OperatorStore against the same updates
 * issued with the sqlite3 C interface. Two separately seeded books receive the same operators, so
 * each side writes only to its own file. RawRights keeps one prepared update and wraps each
 * operator's save in a single transaction. saveRights builds a tick pattern over the rights tree
 * in each round, saves it for every operator on both sides, swaps which side runs first from round
 * to round, and reports saves per second.
 */
#include "usercases.h"

#include "bench.h"
#include "security/operatorstore.h"

#include <sqlite3.h>

namespace UserCases {

namespace {

// Operators added to each book, coded c000 to c039.
constexpr int kOperators = 40;
constexpr int kRounds = 5;

/**
 * The same writes with the engine's own interface: per operator one
 * transaction, the update prepared once, bound and stepped per node.
 */
class RawRights
{
public:
    explicit RawRights(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw BenchError(QStringLiteral("raw open failed"));
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA foreign_keys=ON");
        exec("PRAGMA synchronous=FULL");
        sqlite3_prepare_v2(m_db, "UPDATE ZlUserModule SET CanPop=?1 WHERE MainKey=?2 AND UserCode=?3", -1, &m_update,
                           nullptr);
    }
    ~RawRights()
    {
        sqlite3_finalize(m_update);
        sqlite3_close(m_db);
    }
    void save(const QByteArray &code, const QList<QPair<int, bool>> &states)
    {
        // IMMEDIATE takes the write lock when the transaction begins, not at the first update.
        exec("BEGIN IMMEDIATE");
        for (const auto &[key, on] : states) {
            sqlite3_bind_int(m_update, 1, on ? 1 : 0);
            sqlite3_bind_int(m_update, 2, key);
            // SQLITE_TRANSIENT makes sqlite copy the code bytes when it binds them.
            sqlite3_bind_text(m_update, 3, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            // Every node's update must change exactly one row, or the save throws.
            if (sqlite3_step(m_update) != SQLITE_DONE || sqlite3_changes(m_db) != 1)
                throw BenchError(QStringLiteral("raw update failed"));
            // Reset readies the statement for the next node; all three parameters are bound again
            // each time.
            sqlite3_reset(m_update);
        }
        exec("COMMIT");
    }

private:
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw BenchError(QString::fromUtf8(sql) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_update = nullptr;
};

// Seeds a home under name, adds kOperators active operators, and returns the account-set file; the
// codes are zero-padded to three digits, so i = 7 gives c007.
QString bookWithOperators(const BenchEnv &env, const QString &name)
{
    const QString file = defaultSetFile(env.seededHome(name));
    const auto db = Database::openSqlite(file);
    OperatorStore store(*db, OperatorStore::AdminCode);
    for (int i = 0; i < kOperators; ++i) {
        OperatorInput in;
        in.UserCode = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
        in.UserName = in.UserCode;
        in.UseState = 1;
        in.UserWenTi = QStringLiteral("q");
        in.UserDaan = QStringLiteral("a");
        store.add(in);
    }
    return file;
}

}

void saveRights(const BenchEnv &env)
{
    // Two books, so that neither side's updates meet rows the other side has already set.
    const QString oursFile = bookWithOperators(env, QStringLiteral("rights-ours"));
    const QString rawFile = bookWithOperators(env, QStringLiteral("rights-raw"));
    const auto db = Database::openSqlite(oursFile);
    OperatorStore store(*db, OperatorStore::AdminCode);
    // The node keys come from c000's rights; every operator then gets the same states.
    const QList<ModuleRight> tree = store.rights(QStringLiteral("c000"));
    RawRights raw(rawFile);

    // Each round ticks every other node, shifted by one each time, so every save changes rows.
    double oursMs = 0, rawMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        QList<QPair<int, bool>> states;
        for (int i = 0; i < tree.size(); ++i)
            states.append({tree[i].MainKey, (i + round) % 2 == 0});
        const auto ours = [&] {
            for (int i = 0; i < kOperators; ++i)
                store.saveRights(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), states);
        };
        const auto theirs = [&] {
            for (int i = 0; i < kOperators; ++i)
                raw.save(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1(), states);
        };
        // The order alternates from round to round, so neither side always runs first.
        if (round % 2 == 0) {
            oursMs += elapsedMs(ours);
            rawMs += elapsedMs(theirs);
        } else {
            rawMs += elapsedMs(theirs);
            oursMs += elapsedMs(ours);
        }
    }
    // Example: 40 operators times 5 rounds is 200 saves; 2,000 ms in total gives 100 saves per
    // second.
    const int saves = kOperators * kRounds;
    const double ours = saves / (oursMs / 1000.0);
    const double theirs = saves / (rawMs / 1000.0);
    printResult(QStringLiteral("save-rights"), {{QStringLiteral("nodes"), double(tree.size())},
                                                {QStringLiteral("saves_per_s"), ours},
                                                {QStringLiteral("raw_saves_per_s"), theirs},
                                                {QStringLiteral("ratio"), ratio(ours, theirs)}});
}

}

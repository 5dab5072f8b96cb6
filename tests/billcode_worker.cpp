// Draws bill codes the way a saving bill window does, from its own process:
//   billcode_worker sqlite|pg TARGET COUNT [ATTEMPTS]
// ATTEMPTS (default 20) bounds the draws per code; 1 shows that clients never race for one.
// TARGET is the SQLite file or the PostgreSQL database on SALESLEDGER_TEST_PG.
#include "data/billcodes.h"
#include "data/database.h"
#include "testdb.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 && args.size() != 5)
        return 2;
    const int attempts = args.size() == 5 ? args[4].toInt() : 20;
    try {
        auto db = args[1] == QLatin1String("pg") ? Database::openPostgres(testServer(), args[2])
                                                  : Database::openSqlite(args[2]);
        const int count = args[3].toInt();
        for (int i = 0; i < count; ++i) {
            Transaction tx(*db);
            const QString code = BillCodes::insertWithNewCode(
                *db, QStringLiteral("SXSK"), QStringLiteral("BillCode"), QStringLiteral("SK."),
                [&](const QString &c) {
                    db->run(QStringLiteral("INSERT INTO SXSK (BillCode, dDate, GetedMoney) VALUES (:c, :d, 10000)"),
                            {{QStringLiteral("c"), c}, {QStringLiteral("d"), db->dialect().dateValue(QDate::currentDate())}});
                },
                QDate(2016, 3, 15), attempts);
            db->run(QStringLiteral("INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, ThisGet) VALUES (:c, 1, 'No.x', 10000)"),
                    {{QStringLiteral("c"), code}});
            tx.commit();
            std::printf("%s\n", qPrintable(code));
        }
    } catch (const SalesError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Saves and approves bills from its own process, as another client would:
//   bill_worker sqlite|pg TARGET save COUNT          shipment bills, one transaction each
//   bill_worker sqlite|pg TARGET bulk COUNT          shipment bills, five to a transaction
//   bill_worker sqlite|pg TARGET approve CODE AT     approves the receipt at AT (ms since the epoch)
//   bill_worker sqlite|pg TARGET unapprove CODE AT
// TARGET is the SQLite file or the PostgreSQL database on SALESLEDGER_TEST_PG.
// Prints each stored code, or "applied" / "refused: <message>"; exit 3 when refused.
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "data/database.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

namespace {

const QDate Day(2016, 3, 15);

SalesBill twoLines()
{
    SalesBill b;
    b.BillType = BillKind::Shipment;
    b.dDate = Day;
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = QStringLiteral("KH001");
    b.TheUnit = QStringLiteral("华联超市");
    for (int sh = 1; sh <= 2; ++sh) {
        SalesBillLine l;
        l.SH = sh;
        l.SpCode = QStringLiteral("SP%1").arg(sh);
        l.SpName = QStringLiteral("货品");
        l.SpQty = Money::fromInt(sh);
        l.SpPrice = Money::fromInt(10);
        l.JKPrice = l.SpPrice;
        l.SpMoney = Money::fromInt(10 * sh);
        b.lines << l;
    }
    return b;
}

void waitUntil(qint64 at)
{
    const qint64 left = at - QDateTime::currentMSecsSinceEpoch();
    if (left > 0)
        QThread::msleep(quint64(left));
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5)
        return 2;
    const QString mode = args[3];
    try {
        auto db = args[1] == QLatin1String("pg") ? Database::openPostgres(testServer(), args[2])
                                                  : Database::openSqlite(args[2]);
        if (mode == QLatin1String("save") || mode == QLatin1String("bulk")) {
            const SalesBillStore store(*db, BillKind::Shipment);
            const int count = args[4].toInt();
            if (mode == QLatin1String("save")) {
                for (int i = 0; i < count; ++i)
                    std::printf("%s\n", qPrintable(store.saveNew(twoLines(), {}, QStringLiteral("worker"), Day)));
            } else {
                for (int i = 0; i < count; i += 5) {
                    Transaction tx(*db);
                    QStringList codes;
                    for (int k = i; k < std::min(count, i + 5); ++k)
                        codes << store.saveNew(tx, twoLines(), {}, QStringLiteral("worker"), Day);
                    tx.commit();
                    for (const QString &c : codes)
                        std::printf("%s\n", qPrintable(c));
                }
            }
            return 0;
        }
        if ((mode == QLatin1String("approve") || mode == QLatin1String("unapprove")) && args.size() == 6) {
            const ReceiptStore store(*db);
            waitUntil(args[5].toLongLong());
            try {
                if (mode == QLatin1String("approve"))
                    store.approve(args[4], QStringLiteral("worker"));
                else
                    store.unapprove(args[4], QStringLiteral("worker"));
            } catch (const SalesError &e) {
                std::printf("refused: %s\n", e.what());
                return 3;
            }
            std::printf("applied\n");
            return 0;
        }
    } catch (const SalesError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}

/*
 * Tests how Database::transact retries a failing body and how stores behave across a restarting
 * PostgreSQL server. The retry cases run on a throwaway SQLite file and inject DbError values by
 * SQL state and cause, then count runs and leftover rows. A nested transact must join the caller's
 * open Transaction instead of starting its own. The server cases use one PrivateServer, started in
 * initTestCase, which also creates an account database with the full schema. Each case then
 * restarts or stops the server, or kills a session, under a live connection and checks that saves
 * and master-data writes land exactly once. Without a server these cases are skipped.
 */
#include "bills/salesbillstore.h"
#include "masterdata/customerstore.h"
#include "masterdata/employeestore.h"
#include "masterdata/lookupstore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "privateserver.h"
#include "testdb.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

// One shipment with a single line whose code and quantity come from n, so successive saves differ;
// the amount is quantity times the discount price, e.g. n = 2 gives 2 × 3 = 6.
SalesBill oneLineBill(int n)
{
    SalesBill b;
    b.BillType = BillKind::Shipment;
    b.dDate = QDate(2026, 12, 1);
    b.SXMan = QStringLiteral("张三");
    b.UnitCode = QStringLiteral("KH001");
    b.TheUnit = QStringLiteral("华联超市");
    SalesBillLine l;
    l.SH = 1;
    l.SpCode = QStringLiteral("SP%1").arg(n);
    l.SpName = QStringLiteral("大米");
    l.SpQty = Money::fromInt(n);
    l.SpPrice = Money::fromInt(3);
    l.JKPrice = l.SpPrice;
    l.SpMoney = l.SpQty.multipliedBy(l.JKPrice);
    b.lines << l;
    return b;
}

}

class TstReconnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void transactionRetries_data();
    void transactionRetries();
    void transactionJoinsAnOpenOne();
    void serverRestartBetweenTwoSaves();
    void connectionDroppedInsideATransaction();
    void masterDataWritesAfterRestart_data();
    void masterDataWritesAfterRestart();

private:
    std::unique_ptr<PrivateServer> m_server;
    QString m_account;
};

void TstReconnect::initTestCase()
{
    // The retry rule is checked on any engine; the server cases need a server of their own.
    m_server = std::make_unique<PrivateServer>();
    // When the server cannot start, m_server is reset so the server cases skip instead of failing,
    // while the SQLite cases still run.
    if (!m_server->start()) {
        qWarning("no private server: %s", qPrintable(m_server->why()));
        m_server.reset();
        return;
    }
    m_account = QStringLiteral("reconnect_test");
    // The account database is created over a connection to the maintenance database, then given
    // the account schema over a connection of its own.
    Database::openPostgres(m_server->params(), QStringLiteral("postgres"))
        ->execute(QStringLiteral("CREATE DATABASE ") + m_account);
    AccountSetFactory::createAccountSchema(*Database::openPostgres(m_server->params(), m_account));
}

void TstReconnect::transactionRetries_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("cause");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("done");
    using C = DbError::Cause;
    // state is the SQL state carried by the injected error, and a trailing ! makes every run
    // throw; runs is the expected number of calls to the body, and done says whether it finally
    // succeeded. Deadlock, serialization failure and connection loss before commit are run again;
    // a unique-key error and CommitUncertain are not; a persistent deadlock stops after three
    // runs.
    QTest::newRow("deadlock, then done") << "40P01" << int(C::Statement) << 2 << true;
    QTest::newRow("serialization failure, then done") << "40001" << int(C::Statement) << 2 << true;
    QTest::newRow("connection lost before commit, then done") << "" << int(C::ConnectionLost) << 2 << true;
    QTest::newRow("unique key: not run again") << "23505" << int(C::Statement) << 1 << false;
    QTest::newRow("lost during commit: not run again") << "" << int(C::CommitUncertain) << 1 << false;
    QTest::newRow("deadlock every time: three runs, then the error") << "40P01!" << int(C::Statement) << 3 << false;
}

void TstReconnect::transactionRetries()
{
    QFETCH(QString, state);
    QFETCH(int, cause);
    QFETCH(int, runs);
    QFETCH(bool, done);
    QTemporaryDir dir;
    const auto db = Database::createSqlite(dir.filePath(QStringLiteral("t.db")));
    db->execute(QStringLiteral("CREATE TABLE t (n INTEGER)"));
    // Splits the data string, e.g. "40P01!" gives the code "40P01", thrown on every run.
    const bool always = state.endsWith(u'!');
    const QString code = always ? state.chopped(1) : state;
    int ran = 0;
    bool threw = false;
    try {
        db->transact([&](const Transaction &) {
            ++ran;
            db->run(QStringLiteral("INSERT INTO t VALUES (:n)"), {{QStringLiteral("n"), ran}});
            // Each run inserts before it throws, so only a committed run leaves a row: deadlock
            // then done gives two runs and one row.
            if (ran == 1 || always)
                throw DbError(QSqlError(QString(), QStringLiteral("injected"), QSqlError::StatementError, code),
                              QStringLiteral("injected"), DbError::Cause(cause));
        });
    } catch (const DbError &) {
        threw = true;
    }
    QCOMPARE(ran, runs);
    QCOMPARE(threw, !done);
    // Only the run that committed left its row.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), done ? 1 : 0);
    // After both success and the final error no transaction may remain open, or the next transact
    // would join it.
    QVERIFY(!db->inTransaction());
}

void TstReconnect::transactionJoinsAnOpenOne()
{
    QTemporaryDir dir;
    const auto db = Database::createSqlite(dir.filePath(QStringLiteral("t.db")));
    db->execute(QStringLiteral("CREATE TABLE t (n INTEGER)"));
    {
        // outer opens a transaction on db, so the transact below sees it and runs its body once
        // inside it.
        Transaction outer(*db);
        int ran = 0;
        // A store's write inside a caller's transaction is part of it: no second BEGIN, no commit of its own.
        db->transact([&](const Transaction &tx) {
            ++ran;
            // The body receives outer itself, which shows that no new Transaction was made.
            QCOMPARE(&tx, &outer);
            db->run(QStringLiteral("INSERT INTO t VALUES (1)"));
        });
        QCOMPARE(ran, 1);
        QVERIFY(db->inTransaction());
        // Rolling back outer also removes the row written inside transact, showing that the write
        // had no commit of its own.
        outer.rollback();
    }
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
    // Closed, the next one is a transaction of its own again.
    db->transact([&](const Transaction &) { db->run(QStringLiteral("INSERT INTO t VALUES (2)")); });
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    QVERIFY(!db->inTransaction());
}

void TstReconnect::serverRestartBetweenTwoSaves()
{
    if (!m_server)
        QSKIP("no private PostgreSQL server");
    const auto db = Database::openPostgres(m_server->params(), m_account);
    const SalesBillStore store(*db, BillKind::Shipment);
    // saveNew returns the new bill code; the second must differ from the first, so numbering
    // carries on across the restart.
    const QString first = store.saveNew(oneLineBill(1), {}, QStringLiteral("tester"), QDate(2026, 12, 1));

    // The bill window's connection outlives a restart of the server: the next save just works.
    QVERIFY(m_server->restart());
    const QString second = store.saveNew(oneLineBill(2), {}, QStringLiteral("tester"), QDate(2026, 12, 1));
    QVERIFY(second != first);

    // A read after a restart as well.
    QVERIFY(m_server->restart());
    // A plain read straight after a restart must also get through; two bills exist by now.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 2);

    // While the server is away a save fails with one clear sentence and keeps nothing half-done...
    QVERIFY(m_server->stop());
    // With the server stopped, the save surfaces as a SalesError carrying
    // Database::ConnectionLostMessage rather than as a raw DbError.
    try {
        store.saveNew(oneLineBill(3), {}, QStringLiteral("tester"), QDate(2026, 12, 1));
        QFAIL("a save without a server succeeded");
    } catch (const SalesError &e) {
        QCOMPARE(e.message(), Database::ConnectionLostMessage);
    }
    // No transaction may be left open on the dead connection.
    QVERIFY(!db->inTransaction());
    // ...and the same save goes through once it is back.
    QVERIFY(m_server->startAgain());
    const QString third = store.saveNew(oneLineBill(3), {}, QStringLiteral("tester"), QDate(2026, 12, 1));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 3);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH_2 WHERE BillCode = :c"), {{QStringLiteral("c"), third}})
                 .toInt(),
             1);
}

void TstReconnect::connectionDroppedInsideATransaction()
{
    if (!m_server)
        QSKIP("no private PostgreSQL server");
    const auto db = Database::openPostgres(m_server->params(), m_account);
    const auto admin = Database::openPostgres(m_server->params(), QStringLiteral("postgres"));
    const int before = db->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt();
    const SalesBillStore store(*db, BillKind::Shipment);
    int runs = 0;
    // saveNew takes the caller's tx here, so the whole closure, save included, is what transact
    // runs again.
    const QString code = db->transact([&](const Transaction &tx) {
        ++runs;
        const QString c = store.saveNew(tx, oneLineBill(7), {}, QStringLiteral("tester"), QDate(2026, 12, 2));
        if (runs == 1) {
            // The server ends this session half-way: the transaction is gone with it.
            const int pid = db->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            admin->run(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}});
            db->run(QStringLiteral("SELECT 1"));
        }
        return c;
    });
    // Two runs but only one new bill: the first run's insert was lost with its session.
    QCOMPARE(runs, 2);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), before + 1);
    // The returned code comes from the run that succeeded, and exactly one bill carries it.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE BillCode = :c"), {{QStringLiteral("c"), code}})
                 .toInt(),
             1);
}

void TstReconnect::masterDataWritesAfterRestart_data()
{
    // Each write is the first statement after the restart, so it meets the dead connection itself.
    QTest::addColumn<QString>("write");
    QTest::newRow("customer edited") << "customer";
    QTest::newRow("employee retired") << "employee";
    QTest::newRow("product state") << "product";
    QTest::newRow("class renamed") << "class";
    QTest::newRow("lookup name removed") << "lookup";
}

void TstReconnect::masterDataWritesAfterRestart()
{
    if (!m_server)
        QSKIP("no private PostgreSQL server");
    QFETCH(QString, write);
    const QString oper = QStringLiteral("tester");
    const auto db = Database::openPostgres(m_server->params(), m_account);
    // Every row uses the same account database, so a tag taken from the millisecond clock keeps
    // codes and names from clashing with earlier rows.
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
    std::function<void()> run;
    std::function<bool()> done;
    if (write == QLatin1String("customer")) {
        ZlCustom c;
        c.CusCode = QStringLiteral("C") + tag;
        c.CusName = QStringLiteral("华联超市");
        CustomerStore(*db).insert(c, oper);
        c.CusName = QStringLiteral("华联超市二店");
        // run and done copy the record but use db by reference; both are called only after the
        // restart below.
        run = [&, c] { CustomerStore(*db).update(c, oper); };
        done = [&, c] { return CustomerStore(*db).load(c.CusCode)->CusName == QStringLiteral("华联超市二店"); };
    } else if (write == QLatin1String("employee")) {
        ZlEmployee e;
        e.EmpCode = QStringLiteral("E") + tag;
        e.EmpName = QStringLiteral("王五") + tag;
        e.EmpInDate = QDate(2024, 1, 1);
        EmployeeStore(*db).insert(e, oper);
        // The expected outcome is Deleted, which done then confirms by the employee no longer
        // loading.
        run = [&, e] { QCOMPARE(EmployeeStore(*db).removeOrRetire(e.EmpCode, oper), RemoveOutcome::Deleted); };
        done = [&, e] { return !EmployeeStore(*db).load(e.EmpCode).has_value(); };
    } else if (write == QLatin1String("product")) {
        ZlSpInfo p;
        p.SpCode = QStringLiteral("P") + tag;
        p.SpName = QStringLiteral("大米");
        // A product needs a class, so one is first added under parent 0.
        p.SpClass = ProductClassStore(*db).addChild(0, QStringLiteral("粮油") + tag, oper);
        ProductStore(*db).insert(p, oper);
        run = [&, p] { ProductStore(*db).setState(p.SpCode, MasterState::Disabled, oper); };
        done = [&, p] { return ProductStore(*db).load(p.SpCode)->SpState == MasterState::Disabled; };
    } else if (write == QLatin1String("class")) {
        const int id = ProductClassStore(*db).addChild(0, QStringLiteral("日用") + tag, oper);
        run = [&, id] { QVERIFY(ProductClassStore(*db).rename(id, QStringLiteral("日化") + tag, oper)); };
        done = [&, id] { return ProductClassStore(*db).load(id)->ClsName == QStringLiteral("日化") + tag; };
    } else {
        const LookupStore units(*db, LookupKind::DW);
        QVERIFY(units.add(QStringLiteral("箱") + tag));
        run = [&] { QVERIFY(LookupStore(*db, LookupKind::DW).remove(QStringLiteral("箱") + tag)); };
        done = [&] { return !LookupStore(*db, LookupKind::DW).contains(QStringLiteral("箱") + tag); };
    }
    QVERIFY(m_server->restart());
    // QVERIFY and QCOMPARE inside the lambdas only return from the lambda, so the failure flag is
    // checked here to stop the test.
    run();
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(done());
    // A write that recovered from the dead connection must not leave its transaction open.
    QVERIFY(!db->inTransaction());
}

QTEST_GUILESS_MAIN(TstReconnect)
#include "tst_reconnect.moc"

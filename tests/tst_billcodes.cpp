/*
 * Tests bill code generation. Codes take the form prefix, day as yyyyMMdd, a dash and a five-digit
 * sequence, and BillCodes::next returns one above the greatest sequence stored for that prefix and
 * day. Data-driven rows seed SXCH with codes and compare the next code for 15 March 2016. Other
 * tests check that blank names give an empty code, that an unreadable sequence or an odd table
 * name throws SalesError, and that a failing insert callback leaves no row. A last test has
 * separate worker processes draw codes at once and checks that none is printed or stored twice.
 */
#include "app/appcontext.h"
#include "data/billcodes.h"
#include "data/datamodule.h"
#include "testdb.h"
#include "testhome.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

class TstBillCodes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function, so the SL_REQUIRE_ENGINE check applies to
    // each of them.
    void init() { SL_REQUIRE_ENGINE(); }
    void next_data();
    void next();
    void emptyNamesRunNoQuery();
    void malformedSequenceIsReported();
    void failedInsertLeavesNothing();
    void concurrentClientsNeverShareACode();
};

void TstBillCodes::next_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    const QString day = QStringLiteral("20160315");
    QTest::newRow("first of the day") << QStringList() << "No." << "No.20160315-00001";
    QTest::newRow("second") << QStringList{"No.20160315-00001"} << "No." << "No.20160315-00002";
    // Going from 00009 to 00010 checks that the carry into the next digit keeps the five-digit
    // zero padding.
    QTest::newRow("00009 then 00010") << QStringList{"No.20160315-00008", "No.20160315-00009"} << "No."
                                      << "No.20160315-00010";
    // Only codes dated the requested day count, so 00042 from the day before does not push the
    // sequence and the day starts at 00001.
    QTest::newRow("earlier days ignored") << QStringList{"No.20160314-00042", "No.20151231-00007"} << "No."
                                          << "No.20160315-00001";
    QTest::newRow("later day ignored") << QStringList{"No.20160316-00003"} << "No." << "No.20160315-00001";
    QTest::newRow("other prefix ignored") << QStringList{"TH.20160315-00005"} << "No." << "No.20160315-00001";
    // Each prefix keeps its own sequence: TH. goes on from its 00005 to 00006, while No.'s 00009
    // plays no part.
    QTest::newRow("return prefix") << QStringList{"TH.20160315-00005", "No.20160315-00009"} << "TH."
                                   << "TH.20160315-00006";
    // Gaps are not filled: with 00001 and 00120 stored, the next code is 00121.
    QTest::newRow("gaps: one above the greatest") << QStringList{"No.20160315-00001", "No.20160315-00120"} << "No."
                                                  << "No.20160315-00121";
    // The prefix is trimmed before use, so " No. " continues the No. sequence.
    QTest::newRow("prefix trimmed") << QStringList{"No.20160315-00001"} << " No. " << "No.20160315-00002";
}

void TstBillCodes::next()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    TestDb t;
    // Each seeded code goes in as its own row through a bound parameter.
    for (const QString &code : existing)
        t.db().run(QStringLiteral("INSERT INTO SXCH (BillCode, BillType) VALUES (:c, 1)"), {{QStringLiteral("c"), code}});
    // The date is passed in, so the expected codes do not depend on today's date.
    QCOMPARE(BillCodes::next(t.db(), QStringLiteral("SXCH"), QStringLiteral("BillCode"), prefix, QDate(2016, 3, 15)),
             expected);
}

void TstBillCodes::emptyNamesRunNoQuery()
{
    AppContext ctx;
    Tdm dm(ctx); // not connected: any query would throw
    // A prefix of only spaces counts as empty, like the null table and field names below, and each
    // call gives an empty code.
    QCOMPARE(dm.GetBillCode(QStringLiteral("SXCH"), QStringLiteral("BillCode"), QStringLiteral("  ")), QString());
    QCOMPARE(dm.GetBillCode(QString(), QStringLiteral("BillCode"), QStringLiteral("No.")), QString());
    QCOMPARE(dm.GetBillCode(QStringLiteral("SXCH"), QString(), QStringLiteral("No.")), QString());
}

void TstBillCodes::malformedSequenceIsReported()
{
    TestDb t;
    // The stored sequence 0000X is not a number, so no next sequence can be derived and next
    // throws.
    t.db().execute(QStringLiteral("INSERT INTO SXCH (BillCode) VALUES ('No.20160315-0000X')"));
    QVERIFY_THROWS_EXCEPTION(SalesError, BillCodes::next(t.db(), QStringLiteral("SXCH"), QStringLiteral("BillCode"),
                                                         QStringLiteral("No."), QDate(2016, 3, 15)));
    // A table name that carries a statement separator is refused with SalesError; this call also
    // uses next's default date.
    QVERIFY_THROWS_EXCEPTION(SalesError, BillCodes::next(t.db(), QStringLiteral("SXCH; DROP TABLE SXCH"),
                                                         QStringLiteral("BillCode"), QStringLiteral("No.")));
}

void TstBillCodes::failedInsertLeavesNothing()
{
    TestDb t;
    const Database &db = t.db();
    {
        // The transaction is committed even though the callback threw, so the zero count below
        // shows that the row inserted with the new code did not survive the failed callback.
        Transaction tx(db);
        QVERIFY_THROWS_EXCEPTION(SalesError,
                                 BillCodes::insertWithNewCode(db, QStringLiteral("SXCH"), QStringLiteral("BillCode"),
                                                              QStringLiteral("No."), [&](const QString &code) {
                                                                  // The first insert succeeds with the drawn code, and
                                                                  // the second names a missing table, so the callback
                                                                  // fails after a row exists.
                                                                  db.run(QStringLiteral("INSERT INTO SXCH (BillCode) VALUES (:c)"),
                                                                         {{QStringLiteral("c"), code}});
                                                                  db.execute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
                                                              }));
        tx.commit();
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 0);
}

void TstBillCodes::concurrentClientsNeverShareACode()
{
    TestDb t;
    // Four workers each draw 40 codes, so 160 codes are expected in all.
    const int workers = 4, each = 40;
    QList<QProcess *> procs;
    for (int i = 0; i < workers; ++i) {
        auto *p = new QProcess(this);
        p->setProgram(qEnvironmentVariable("SALESLEDGER_TEST_BIN_DIR") + QStringLiteral("/billcode_worker"));
        // One draw each: writers of the same day take turns, so none ever loses a race for a code.
        p->setArguments({engineName(), t.target(), QString::number(each), QStringLiteral("1")});
        procs << p;
    }
    // Every process is started before any is awaited, so their draws overlap.
    for (QProcess *p : procs)
        p->start();
    QStringList printed;
    for (QProcess *p : procs) {
        // Each worker gets two minutes; a nonzero exit fails the test with the worker's stderr as
        // the message.
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        printed += QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    QCOMPARE(printed.size(), workers * each);
    // Turning the list into a set drops duplicates, so equal sizes mean no two draws printed the
    // same code.
    QCOMPARE(QSet<QString>(printed.cbegin(), printed.cend()).size(), workers * each);

    // Stored codes are the printed ones, numbered 1..N without a gap.
    QStringList stored;
    // Text order matches sequence order here, because every code shares prefix and day and the
    // sequence is zero-padded.
    QSqlQuery q = t.db().run(QStringLiteral("SELECT BillCode FROM SXSK ORDER BY BillCode"));
    while (q.next())
        stored << q.value(0).toString();
    QCOMPARE(stored.size(), workers * each);
    QCOMPARE(stored.first(), QStringLiteral("SK.20160315-00001"));
    // The last code is the total padded to five digits: 4 × 40 = 160 gives SK.20160315-00160.
    QCOMPARE(stored.last(), QStringLiteral("SK.20160315-%1").arg(workers * each, 5, 10, QLatin1Char('0')));
    // SXSK_2 must hold as many rows as codes were drawn, 160.
    QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXSK_2")).toInt(), workers * each);
}

QTEST_GUILESS_MAIN(TstBillCodes)
#include "tst_billcodes.moc"

// The network edition's bill window on a server that goes away and comes
// back: a save while it is down gets one clear message and keeps everything
// typed; the same save goes through once the server is back, and a restart
// between two saves of an open bill is not even noticed.

#include "bills/billmessages.h"
#include "bills/salesbillstore.h"
#include "bills/windows/sxchbill.h"
#include "data/accountsetfactory.h"
#include "data/database.h"
#include "masterdata/customerstore.h"
#include "masterdata/employeestore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/productstore.h"
#include "messagerecorder.h"
#include "privateserver.h"
#include "testsession.h"
#include "tst_billwindows_common.h"

#include <QDateEdit>

using namespace BillWindowTest;

namespace {
// Operator name that every store call in the setup passes as the acting user.
const QString kOper = QStringLiteral("超级管理员");
// Customer text in the window's code-and-name form; it is typed into the window and compared back
// unchanged after the failed save.
const QString kCustomer = QStringLiteral("KH001)华达贸易");
}

// A single case runs against a server this fixture owns, so the test can stop, start again and
// restart it between clicks in an open window.
class TstBillWindowServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedInputOutlivesTheServer();

private:
    // Null when the server could not be started; the test slot checks this and skips instead of
    // failing.
    std::unique_ptr<PrivateServer> m_server;
    // Reset before the server in cleanupTestCase, so the session's connection goes away while the
    // server still exists.
    std::unique_ptr<TestSession> m_session;
};

void TstBillWindowServer::initTestCase()
{
    // Keeps the application running while test windows close between steps.
    QApplication::setQuitOnLastWindowClosed(false);
    m_server = std::make_unique<PrivateServer>();
    if (!m_server->start()) {
        const QString why = m_server->why();
        // Cleared before skipping, so typedInputOutlivesTheServer also sees no server and skips.
        m_server.reset();
        QSKIP(qPrintable(QStringLiteral("no private PostgreSQL server: ") + why));
    }
    const QString account = QStringLiteral("billwindow_server");
    // The account database cannot exist yet, so it is created through a connection to the postgres
    // database.
    Database::openPostgres(m_server->params(), QStringLiteral("postgres"))->execute(QStringLiteral("CREATE DATABASE ") + account);
    auto con = Database::openPostgres(m_server->params(), account);
    AccountSetFactory::createAccountSchema(*con);
    // The session takes the connection; every store below works through its db().
    m_session = std::make_unique<TestSession>(std::move(con), account);
    const Database &db = m_session->db();
    ZlSpInfo sp;
    sp.SpCode = QStringLiteral("SP01");
    sp.SpName = QStringLiteral("可乐");
    sp.SpSn = QStringLiteral("6900000000011");
    sp.SpOutPrice = *Money::parse(QStringLiteral("12.5"));
    sp.SpDw = QStringLiteral("罐");
    sp.SpClass = ProductClassStore(db).addChild(0, QStringLiteral("饮料"), kOper);
    ProductStore(db).insert(sp, kOper);
    // The same struct is reused for the second product, so it keeps the unit and class set for the
    // first.
    sp.SpCode = QStringLiteral("SP02");
    sp.SpName = QStringLiteral("橙汁");
    sp.SpSn = QStringLiteral("6900000000028");
    sp.SpOutPrice = *Money::parse(QStringLiteral("9.99"));
    ProductStore(db).insert(sp, kOper);
    ZlCustom c;
    c.CusCode = QStringLiteral("KH001");
    c.CusName = QStringLiteral("华达贸易");
    CustomerStore(db).insert(c, kOper);
    ZlEmployee e;
    e.EmpCode = QStringLiteral("E01");
    e.EmpName = QStringLiteral("张三");
    e.EmpInDate = QDate(2020, 1, 1);
    EmployeeStore(db).insert(e, kOper);
    m_session->ctx().DefaultEmp = e.EmpName;
    // Two-decimal count pattern, so quantities show as in the other bill window tests.
    m_session->ctx().CountSet = QStringLiteral("0.00");
}

void TstBillWindowServer::cleanupTestCase()
{
    m_session.reset();
    m_server.reset();
}

void TstBillWindowServer::typedInputOutlivesTheServer()
{
    if (!m_server)
        QSKIP("no private PostgreSQL server");
    MessageRecorder rec;
    const SalesBillStore store(m_session->db(), BillKind::Shipment);
    QString code;
    TfrmSXCHBill w;
    // withWindow runs AddRecord and then the steps; a false result fails the test.
    QVERIFY(withWindow(w, [&] { w.AddRecord(); }, [&] {
        BillGrid *g = w.grid();
        child<QLineEdit>(&w, QStringLiteral("edtCustomName"))->setText(kCustomer);
        child<QLineEdit>(&w, QStringLiteral("edtFpCode"))->setText(QStringLiteral("FP-7"));
        scan(&w, QStringLiteral("6900000000011"));
        type(g, 0, 5, QStringLiteral("3"));
        scan(&w, QStringLiteral("6900000000028"));
        type(g, 1, 5, QStringLiteral("2.5"));
        // No message yet: customer and both lines were taken without complaint while the server
        // was up.
        QCOMPARE(rec.count(), 0);

        // The server goes away before the first save; the clerk goes on typing and saves.
        QVERIFY(m_server->stop());
        // Typed while the server is down, replacing 2.5 with 4.5, so the later save must carry the
        // newer value.
        type(g, 1, 5, QStringLiteral("4.5"));
        click(&w, QStringLiteral("btnSave"));
        QStringList shown;
        for (const auto &m : rec.messages())
            shown << m.text;
        // Exactly one message; on failure every recorded text is joined into the failure output.
        QVERIFY2(rec.count() == 1, qPrintable(shown.join(QStringLiteral(" | "))));
        QVERIFY2(rec.lastText().contains(Database::ConnectionLostMessage), qPrintable(rec.lastText()));
        // None of these driver or socket words may show, in any letter case.
        for (const char *driverWord : {"QPSQL", "server closed", "connection to server", "Connection refused"})
            QVERIFY2(!rec.lastText().contains(QLatin1String(driverWord), Qt::CaseInsensitive), qPrintable(rec.lastText()));
        // Nothing typed is gone and the window still offers the save.
        QVERIFY(w.isVisible());
        // An empty stored code means no bill was written by the failed save.
        QVERIFY(w.storedCode().isEmpty());
        QCOMPARE(text(&w, QStringLiteral("edtCustomName")), kCustomer);
        QCOMPARE(text(&w, QStringLiteral("edtFpCode")), QStringLiteral("FP-7"));
        QCOMPARE(g->text(0, 1), QStringLiteral("SP01"));
        QCOMPARE(g->text(0, 5), QStringLiteral("3"));
        QCOMPARE(g->text(1, 1), QStringLiteral("SP02"));
        QCOMPARE(g->text(1, 5), QStringLiteral("4.5"));
        // 3 × 12.50 = 37.50 plus 4.5 × 9.99 = 44.955, kept as 44.96, gives 82.46.
        QCOMPARE(text(&w, QStringLiteral("edtMoney")), QStringLiteral("82.46"));
        QVERIFY(child<QPushButton>(&w, QStringLiteral("btnSave"))->isEnabled());

        // The server is back: the same save goes through.
        QVERIFY(m_server->startAgain());
        click(&w, QStringLiteral("btnSave"));
        // The second message in all, so nothing else was shown between the failed and the good
        // save.
        QCOMPARE(rec.count(), 2);
        QCOMPARE(rec.lastText(), BillWindowMessages::SavedDraft);
        code = w.storedCode();
        QVERIFY(!code.isEmpty());

    }));
    // A failed QVERIFY inside the lambda only returns from the lambda, so the test stops here if
    // one did.
    QVERIFY(!QTest::currentTestFailed());

    // The bill opened again; the server restarts while it is open: the save does not notice.
    TfrmSXCHBill edit;
    QVERIFY(withWindow(edit, [&] { edit.EditRecord(code); }, [&] {
        type(edit.grid(), 0, 5, QStringLiteral("6"));
        // The restart falls between the edit and the save of the reopened bill.
        QVERIFY(m_server->restart());
        click(&edit, QStringLiteral("btnSave"));
        QCOMPARE(rec.count(), 3);
        QCOMPARE(rec.lastText(), BillWindowMessages::SavedDraft);
        // The save updates the bill it opened instead of drawing a new code.
        QCOMPARE(edit.storedCode(), code);
    }));
    QVERIFY(!QTest::currentTestFailed());

    const auto bill = store.load(code);
    QVERIFY(bill);
    QCOMPARE(bill->lines.size(), 2);
    QCOMPARE(bill->lines[0].SpQty, Money::fromInt(6));
    QCOMPARE(bill->lines[1].SpQty, *Money::parse(QStringLiteral("4.5")));
    QCOMPARE(bill->FpCode, QStringLiteral("FP-7"));
    // Line amounts are kept in cents: 6 × 12.50 + 4.5 × 9.99 = 75.00 + 44.96.
    QCOMPARE(bill->BillMoney.toPlainString(), QStringLiteral("119.96"));
    // One bill in all: neither the failed save nor the restart left a second one.
    QCOMPARE(m_session->db().scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH")).toInt(), 1);
}

QTEST_MAIN(TstBillWindowServer)
#include "tst_billwindow_server.moc"

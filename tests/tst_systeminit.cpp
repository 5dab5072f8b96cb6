// System initialisation: the window, the clearing of each table and the backup made first.
#include "tst_maintenance_common.h"

#include "app/session.h"
#include "bills/accountcheck.h"
#include "maintenance/backups.h"
#include "maintenance/initsys.h"
#include "maintenance/pgbackups.h"
#include "maintenance/systeminit.h"
#include "messagerecorder.h"
#include "testsession.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Table names in the order the window lists them, row 0 first; rowOf and listsTheSixTables both
// depend on this order matching the window's rows.
const QStringList kTables = {QStringLiteral("ZlEmployee"), QStringLiteral("ZlCustom"), QStringLiteral("ZlSpClass"),
                             QStringLiteral("ZlSpInfo"), QStringLiteral("SXCH"), QStringLiteral("SXSK")};

// Maps a table name to its list row through its position in kTables; QStringList::indexOf gives -1
// for a name that is not in kTables.
int rowOf(const QString &table)
{
    return int(kTables.indexOf(table));
}

/** Every account table's rows, by table. */
QHash<QString, QStringList> snapshot(const Database &db)
{
    // Keyed by table name, so two snapshots compare equal only when every account table holds the
    // same rows in the form tableRows returns them.
    QHash<QString, QStringList> out;
    for (const Schema::Table &t : Schema::accountTables())
        out.insert(t.name, tableRows(db, t.name));
    return out;
}

/** The book restored from `backup` into a database or file of its own, for comparison. */
std::unique_ptr<Database> openBackup(const QString &backup, QStringList &dropAfter)
{
    // On SQLite the backup is itself a database file and is opened directly; on PostgreSQL it has
    // to be restored with pg_restore into a new scratch database first.
    if (engineUnderTest() != Engine::PostgreSQL)
        return Database::openSqlite(backup);
    const QString name = createPgDatabase(QStringLiteral("slinit"));
    // Recorded at once so cleanup() drops the scratch database even when a later QCOMPARE fails
    // and returns from the test early.
    dropAfter << name;
    QProcess r;
    // pg_restore takes its connection from these libpq environment variables, so the child process
    // reaches the test server rather than the host's defaults.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), testServer().host);
    env.insert(QStringLiteral("PGPORT"), QString::number(testServer().port));
    env.insert(QStringLiteral("PGUSER"), testServer().user);
    r.setProcessEnvironment(env);
    // --no-owner skips ownership commands, and --exit-on-error stops at the first error so a
    // partial restore gives a nonzero exit code.
    r.start(PgBackups::program(QStringLiteral("pg_restore"), 15),
            {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("-d"), name, backup});
    // Waits at most 120000 ms, two minutes.
    r.waitForFinished(120000);
    // A failed restore only logs pg_restore's stderr; the database is still opened, and the
    // caller's snapshot comparison is what then fails.
    if (r.exitCode() != 0)
        qWarning("%s", r.readAllStandardError().constData());
    return Database::openPostgres(testServer(), name);
}

}

// Drives the system initialisation window and SystemInit::clearTable against a demo book, checking
// which tables are emptied, which stay, and the backup taken before clearing.
class TstSystemInit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsTheSixTables();
    void receiptsAloneClearOnlyReceipts();
    void clearingTwiceSaysClearedAgain();
    void tickAllThenNoDeletesNothing();
    void nothingTickedWarns();
    void billsStillPaidAreKept();
    void eachMasterTableClearsAlone_data();
    void eachMasterTableClearsAlone();
    void keyboardTicks();

private:
    /** Ticks the rows, answers the question, presses 开始清除. */
    void run(TfrmInitSys &w, const QStringList &tables, bool yes = true);

    // Made fresh for each test function: init() builds it and fills the demo book, cleanup()
    // destroys it.
    std::unique_ptr<TestSession> m_session;
    // PostgreSQL databases created by openBackup during one test function, dropped in cleanup().
    QStringList m_drop;
};

void TstSystemInit::init()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
    writeServerSettings(m_session->ctx().settingsPath());
    // Filled before every test function, so each one starts with rows in the tables it clears.
    fillSmallDemoBook(m_session->db());
}

void TstSystemInit::cleanup()
{
    m_session.reset();
    for (const QString &d : m_drop)
        dropPgDatabase(d);
    m_drop.clear();
}

// Ticks are added to whatever the window already has ticked; an empty list presses the button with
// the current ticks, which clearingTwiceSaysClearedAgain and tickAllThenNoDeletesNothing rely on.
void TstSystemInit::run(TfrmInitSys &w, const QStringList &tables, bool yes)
{
    for (const QString &t : tables)
        w.setTicked(rowOf(t), true);
    // Made before the click so it records the confirmation; answerNext(yes) is the reply given to
    // the next question.
    MessageRecorder rec;
    rec.answerNext(yes);
    w.findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    // Only the first message is checked: others may follow it, but the confirmation under the
    // question title must come first.
    QVERIFY(rec.count() >= 1);
    QCOMPARE(rec.messages().first().text, TfrmInitSys::Question);
    QCOMPARE(rec.messages().first().title, QStringLiteral("系统询问"));
}

void TstSystemInit::listsTheSixTables()
{
    TfrmInitSys w;
    QCOMPARE(w.windowTitle(), QStringLiteral("系统初始化\\清除所有系统数据"));
    QTableWidget *list = w.list();
    QCOMPARE(list->objectName(), QStringLiteral("lstView"));
    QCOMPARE(list->rowCount(), 6);
    const QStringList descriptions = {QStringLiteral("清空员工资料"), QStringLiteral("清空客户资料"),
                                      QStringLiteral("清空货品分类资料"), QStringLiteral("清空货品资料"),
                                      QStringLiteral("清空送货单据"), QStringLiteral("清空收款单据")};
    // Column 0 holds the table name, column 1 its description, and state(row) the status text,
    // blank until something is cleared.
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(list->item(row, 0)->text(), kTables[row]);
        QCOMPARE(list->item(row, 1)->text(), descriptions[row]);
        QCOMPARE(w.state(row), QString());
        QVERIFY(!w.isTicked(row));
    }
    QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("表名描述"));
    QCOMPARE(list->horizontalHeaderItem(2)->text(), QStringLiteral("状态"));
    QCOMPARE(list->columnWidth(0), 20);
    QCOMPARE(w.findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->text(), QStringLiteral("全选"));
    QCOMPARE(w.findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->text(), QStringLiteral("全不选"));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("btnYes"))->text(), QStringLiteral("开始清除(&Y)"));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("btnClose"))->text(), QStringLiteral("关闭(&C)"));
}

void TstSystemInit::receiptsAloneClearOnlyReceipts()
{
    const Database &db = m_session->db();
    // Preconditions: the demo book must hold receipts and bills that have received money, or the
    // reset checked below would prove nothing.
    QVERIFY(rowCount(db, QStringLiteral("SXSK")) > 0);
    QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE GetedMoney <> 0")).toInt() > 0);
    const auto before = snapshot(db);
    // The bills with the GetedMoney and IsOver columns left out; after clearing they must match
    // this exactly, so only those two columns may change.
    const QStringList billsWithoutReceived =
        tableRows(db, QStringLiteral("SXCH"), {QStringLiteral("GetedMoney"), QStringLiteral("IsOver")});

    TfrmInitSys w;
    run(w, {QStringLiteral("SXSK")});
    // Only the SXSK row reports Cleared; every other row's status stays blank.
    for (int row = 0; row < 6; ++row)
        QCOMPARE(w.state(row), row == rowOf(QStringLiteral("SXSK")) ? TfrmInitSys::Cleared : QString());

    QCOMPARE(rowCount(db, QStringLiteral("SXSK")), 0);
    // SXSK_2 is emptied together with SXSK, though it has no row of its own in the window.
    QCOMPARE(rowCount(db, QStringLiteral("SXSK_2")), 0);
    // Every other account table, bar SXCH which is checked column by column below, must be
    // unchanged row for row.
    for (const Schema::Table &t : Schema::accountTables())
        if (t.name != QLatin1String("SXSK") && t.name != QLatin1String("SXSK_2") && t.name != QLatin1String("SXCH"))
            QCOMPARE(tableRows(db, t.name), before.value(t.name));
    // The bills stay; with no receipt left none has received anything, and the book checks out.
    QCOMPARE(tableRows(db, QStringLiteral("SXCH"), {QStringLiteral("GetedMoney"), QStringLiteral("IsOver")}),
             billsWithoutReceived);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SXCH WHERE GetedMoney <> 0")).toInt(), 0);
    QCOMPARE(checkAccountSet(db), QStringList());

    // The backup made first holds what was cleared.
    QVERIFY(!w.lastBackup().isEmpty());
    // The label shows the path with native separators, so lastBackup is converted the same way
    // before the search.
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("lblBackup"))->text().contains(QDir::toNativeSeparators(w.lastBackup())));
    // The restored backup equals the snapshot taken before clearing, so it was made before
    // anything was deleted.
    auto restored = openBackup(w.lastBackup(), m_drop);
    QCOMPARE(snapshot(*restored), before);
}

void TstSystemInit::clearingTwiceSaysClearedAgain()
{
    TfrmInitSys w;
    run(w, {QStringLiteral("SXSK")});
    QCOMPARE(w.state(rowOf(QStringLiteral("SXSK"))), TfrmInitSys::Cleared);
    const QString first = w.lastBackup();
    // Nothing new is ticked; the SXSK tick from the first run is still set, so the second press
    // clears the already empty table again and still reports Cleared.
    run(w, {});
    QCOMPARE(w.state(rowOf(QStringLiteral("SXSK"))), TfrmInitSys::Cleared);
    // Each run writes a new backup file and leaves the previous one in place.
    QVERIFY(w.lastBackup() != first);
    QVERIFY(QFileInfo::exists(first));
}

void TstSystemInit::tickAllThenNoDeletesNothing()
{
    const auto before = snapshot(m_session->db());
    TfrmInitSys w;
    // RadioButton1 ticks every row and RadioButton2 below unticks them all.
    w.findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->click();
    for (int row = 0; row < 6; ++row)
        QVERIFY(w.isTicked(row));
    // Answering No stops before the backup as well as before any deletion, so lastBackup stays
    // empty.
    run(w, {}, false);
    QCOMPARE(snapshot(m_session->db()), before);
    QVERIFY(w.lastBackup().isEmpty());
    w.findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->click();
    for (int row = 0; row < 6; ++row)
        QVERIFY(!w.isTicked(row));
}

void TstSystemInit::nothingTickedWarns()
{
    const auto before = snapshot(m_session->db());
    TfrmInitSys w;
    MessageRecorder rec;
    w.findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    // Exactly two messages are expected, the last being the NothingTicked warning; no backup is
    // made and no table changes.
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.lastText(), TfrmInitSys::NothingTicked);
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QCOMPARE(snapshot(m_session->db()), before);
    QVERIFY(w.lastBackup().isEmpty());
}

void TstSystemInit::billsStillPaidAreKept()
{
    const Database &db = m_session->db();
    const auto before = snapshot(db);
    {
        TfrmInitSys w;
        // SXCH alone is refused while receipts remain: its row reports Failed and no table changes
        // at all.
        run(w, {QStringLiteral("SXCH")});
        QCOMPARE(w.state(rowOf(QStringLiteral("SXCH"))), TfrmInitSys::Failed);
        QCOMPARE(snapshot(db), before);
    }
    TfrmInitSys w;
    // With SXSK ticked as well both clear, their _2 tables empty too, customers are untouched and
    // the account check still passes.
    run(w, {QStringLiteral("SXCH"), QStringLiteral("SXSK")});
    QCOMPARE(w.state(rowOf(QStringLiteral("SXCH"))), TfrmInitSys::Cleared);
    QCOMPARE(w.state(rowOf(QStringLiteral("SXSK"))), TfrmInitSys::Cleared);
    for (const char *t : {"SXCH", "SXCH_2", "SXSK", "SXSK_2"})
        QCOMPARE(rowCount(db, QLatin1String(t)), 0);
    QCOMPARE(tableRows(db, QStringLiteral("ZlCustom")), before.value(QStringLiteral("ZlCustom")));
    QCOMPARE(checkAccountSet(db), QStringList());
}

void TstSystemInit::eachMasterTableClearsAlone_data()
{
    QTest::addColumn<QString>("table");
    for (const char *t : {"ZlEmployee", "ZlCustom", "ZlSpClass", "ZlSpInfo"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TstSystemInit::eachMasterTableClearsAlone()
{
    QFETCH(QString, table);
    const Database &db = m_session->db();
    auto expected = snapshot(db);
    QVERIFY(!expected.value(table).isEmpty());
    // The expectation is the full snapshot with only this table emptied, so clearTable may touch
    // no other table.
    expected[table] = QStringList();
    SystemInit::clearTable(db, table);
    QCOMPARE(snapshot(db), expected);
    // A table outside the clearable set makes clearTable throw SalesError.
    QVERIFY_THROWS_EXCEPTION(SalesError, SystemInit::clearTable(db, QStringLiteral("ZlUserInfo")));
}

void TstSystemInit::keyboardTicks()
{
    TfrmInitSys w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.list()->setFocus();
    // Row 5 is SXSK; the current cell is in the description column, and Space there toggles the
    // row's tick on and then off again.
    w.list()->setCurrentCell(5, 1);
    QTest::keyClick(w.list(), Qt::Key_Space);
    QVERIFY(w.isTicked(5));
    QTest::keyClick(w.list(), Qt::Key_Space);
    QVERIFY(!w.isTicked(5));
    w.grab().save(QStringLiteral("/tmp/maint-initsys.png"));
}

QTEST_MAIN(TstSystemInit)
#include "tst_systeminit.moc"

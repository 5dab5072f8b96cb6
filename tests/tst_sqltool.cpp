// The SQL maintenance tool: update scripts, queries in a lazily filled grid, the window's rules.
#include "tst_maintenance_common.h"

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/session.h"
#include "maintenance/frmsql.h"
#include "maintenance/maintenancecommands.h"
#include "maintenance/sqltool.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testsession.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// Callers sort the expected list before comparing it with this, so the checks rely on tableRows
// giving the rows in that same order.
QStringList units(const Database &db)
{
    return tableRows(db, QStringLiteral("ZlDW"));
}

// A recursive query that yields one million rows, with i running from 1 to 1000000 and a constant
// text column named t, so it can only open quickly if the grid reads its rows in batches.
const QString kMillion = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) SELECT i, 'row' AS t FROM n");

}

class TstSqlTool : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets a new session with ZlDW emptied, so the unit lists checked later hold only
    // what that test wrote.
    void init();
    // Dropping the session here lets the next init build a new one, with nothing carried over from
    // the previous test.
    void cleanup() { m_session.reset(); }

    void updateScripts_data();
    void updateScripts();
    void queryOverAMillionRowsOpensAtOnce();
    void queryFailureIsShown();
    void noModeDoesNothing();
    void emptyTextWarns();
    void loadAndClear();
    void enterStartsANewLine();
    void onlyWithTheRight_data();
    void onlyWithTheRight();

private:
    // Types the text, chooses the mode and presses the run button, in that order, because the
    // click runs the command at once with whatever is set.
    void runIn(TfrmSQL &w, const QString &text, const char *mode);
    std::unique_ptr<TestSession> m_session;
};

void TstSqlTool::init()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
    m_session->db().write(QStringLiteral("DELETE FROM ZlDW"));
}

// mode is the object name of a radio button. A null mode leaves both buttons as they are, which is
// how noModeDoesNothing runs with neither one checked.
void TstSqlTool::runIn(TfrmSQL &w, const QString &text, const char *mode)
{
    w.findChild<QPlainTextEdit *>(QStringLiteral("mmSQL"))->setPlainText(text);
    if (mode)
        w.findChild<QRadioButton *>(QLatin1String(mode))->setChecked(true);
    w.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
}

void TstSqlTool::updateScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QString>("message");  // what the window says; "failed" for the failure prefix
    QTest::newRow("a blank line between two commands runs both")
        << "INSERT INTO ZlDW (DWName) VALUES ('箱')\n\n   \nINSERT INTO ZlDW (DWName) VALUES ('袋')\n"
        << QStringList{QStringLiteral("箱"), QStringLiteral("袋")} << "更新成功。";
    QTest::newRow("a statement over two lines runs as two broken commands")
        << "INSERT INTO ZlDW (DWName)\nVALUES ('箱')" << QStringList() << "failed";
    QTest::newRow("a failing third line keeps the first two")
        << "INSERT INTO ZlDW (DWName) VALUES ('箱')\nINSERT INTO ZlDW (DWName) VALUES ('袋')\n"
           "INSERT INTO nosuch VALUES (1)\nINSERT INTO ZlDW (DWName) VALUES ('个')"
        << QStringList{QStringLiteral("箱"), QStringLiteral("袋")} << "failed";
}

void TstSqlTool::updateScripts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, units);
    QFETCH(QString, message);
    TfrmSQL w;
    MessageRecorder rec;
    runIn(w, script, "RadioButton2");
    // A run shows exactly one message box, whether it succeeds or fails.
    QCOMPARE(rec.count(), 1);
    if (message == QLatin1String("failed")) {
        // The failure text has to carry the UpdateFailed prefix followed by at least some detail,
        // and not the bare prefix alone.
        QVERIFY2(rec.lastText().startsWith(TfrmSQL::UpdateFailed) && rec.lastText().size() > TfrmSQL::UpdateFailed.size(),
                 qPrintable(rec.lastText()));
        QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    } else {
        QCOMPARE(rec.lastText(), message);
        QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    }
    units.sort();
    QCOMPARE(::units(m_session->db()), units);

    // The same through the core: where it stopped and how much was done.
    m_session->db().write(QStringLiteral("DELETE FROM ZlDW"));
    if (message == QLatin1String("failed")) {
        try {
            SqlTool::runUpdates(m_session->db(), script);
            QFAIL("the failing line went through");
        } catch (const SqlTool::UpdateError &e) {
            // units.size() doubles as the number of commands done before the failure: 0 for the
            // split statement and 2 for the failing third line, with line() 1-based, giving 1 and
            // 3.
            QCOMPARE(e.done(), int(units.size()));
            QCOMPARE(e.line(), units.isEmpty() ? 1 : 3);
        }
    } else {
        // The blank-line script counts 2, so whitespace lines are neither run nor counted.
        QCOMPARE(SqlTool::runUpdates(m_session->db(), script), 2);
    }
}

void TstSqlTool::queryOverAMillionRowsOpensAtOnce()
{
    TfrmSQL w;
    w.show();
    MessageRecorder rec;
    QElapsedTimer t;
    t.start();
    runIn(w, kMillion, "RadioButton1");
    // Three seconds is the limit for opening, which only holds if the million rows are not all
    // read up front.
    QVERIFY2(t.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms to open").arg(t.elapsed())));
    QCOMPARE(rec.count(), 0);
    SqlResultModel *model = w.resultModel();
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("t"));
    // The first fill may hold one or two batches but never the whole result, and canFetchMore
    // confirms rows remain.
    QVERIFY(model->rowCount() <= 2 * SqlResultModel::BatchSize);
    QVERIFY(model->canFetchMore());
    const int first = model->rowCount();

    // The account set's own connection stays free while the result is open.
    m_session->db().write(QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('箱')"));
    model->fetchMore();
    // One fetchMore adds exactly BatchSize rows. Because i starts at 1, the first new row at index
    // first holds first + 1; for example, if first were 500, that row would read 501.
    QCOMPARE(model->rowCount(), first + SqlResultModel::BatchSize);
    QCOMPARE(model->data(model->index(first, 0)).toString(), QString::number(first + 1));
    auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGridEh1"));
    QCOMPARE(grid->model(), model);
    w.grab().save(QStringLiteral("/tmp/maint-sqltool.png"));

    // Exit ends the query.
    w.findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click();
    // An empty model shows that leaving drops the open result and does not only hide the window.
    QCOMPARE(model->rowCount(), 0);
}

void TstSqlTool::queryFailureIsShown()
{
    TfrmSQL w;
    MessageRecorder rec;
    runIn(w, QStringLiteral("SELECT * FROM nosuch"), "RadioButton1");
    QCOMPARE(rec.count(), 1);
    // The message names the missing table, so it must carry the database's own error text after
    // the QueryFailed prefix.
    QVERIFY2(rec.lastText().startsWith(TfrmSQL::QueryFailed) && rec.lastText().contains(QStringLiteral("nosuch")),
             qPrintable(rec.lastText()));
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QCOMPARE(w.resultModel()->rowCount(), 0);
}

void TstSqlTool::noModeDoesNothing()
{
    TfrmSQL w;
    // Both mode buttons start unchecked, and running with no mode neither executes the insert nor
    // shows any message.
    QVERIFY(!w.findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->isChecked());
    QVERIFY(!w.findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->isChecked());
    MessageRecorder rec;
    runIn(w, QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('箱')"), nullptr);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(units(m_session->db()), QStringList());
}

void TstSqlTool::emptyTextWarns()
{
    TfrmSQL w;
    w.show();
    // The window has to be exposed before focus can move, since the check is that focus goes from
    // the run button back to the editor.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->setFocus();
    MessageRecorder rec;
    // Text made only of spaces and line breaks counts as empty and gives the Empty warning instead
    // of running.
    runIn(w, QStringLiteral("  \n "), "RadioButton2");
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), TfrmSQL::Empty);
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QCOMPARE(QApplication::focusWidget(), w.findChild<QPlainTextEdit *>(QStringLiteral("mmSQL")));
}

void TstSqlTool::loadAndClear()
{
    TestHome files;
    files.writeFile(QStringLiteral("script.sql"), "INSERT INTO ZlDW (DWName) VALUES ('箱')\nSELECT 1\n");
    MaintenanceCommands::FileRequest asked;
    // Replaces the file dialog with a lambda that records the request and returns the prepared
    // file. The scope guard puts the default chooser back even if a check fails midway.
    MaintenanceCommands::setFileChooser([&](const MaintenanceCommands::FileRequest &r) {
        asked = r;
        return files.file(QStringLiteral("script.sql"));
    });
    const auto restore = qScopeGuard([] { MaintenanceCommands::setFileChooser({}); });
    TfrmSQL w;
    auto *text = w.findChild<QPlainTextEdit *>(QStringLiteral("mmSQL"));
    text->setPlainText(QStringLiteral("old text"));
    w.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    // The load button asks for an open and not a save, with both .txt and .sql offered, and the
    // file's text replaces the old text entirely.
    QVERIFY(!asked.save);
    QVERIFY(asked.filter.contains(QStringLiteral("*.txt")) && asked.filter.contains(QStringLiteral("*.sql")));
    QCOMPARE(text->toPlainText(), QStringLiteral("INSERT INTO ZlDW (DWName) VALUES ('箱')\nSELECT 1\n"));
    // The clear button empties the editor.
    w.findChild<QPushButton *>(QStringLiteral("BitBtn4"))->click();
    QCOMPARE(text->toPlainText(), QString());
}

void TstSqlTool::enterStartsANewLine()
{
    TfrmSQL w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *text = w.findChild<QPlainTextEdit *>(QStringLiteral("mmSQL"));
    QCOMPARE(QApplication::focusWidget(), text);
    QTest::keyClicks(text, "SELECT 1");
    // Return inside the editor inserts a line break rather than running or closing, so the window
    // stays open with focus in the editor.
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "SELECT 2");
    QCOMPARE(text->toPlainText(), QStringLiteral("SELECT 1\nSELECT 2"));
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), text);
    // Leaving with text that never ran asks first.
    MessageRecorder rec;
    // Answering no to the question asked by Escape, when the text has not been run, keeps the
    // window open.
    rec.answerNext(false);
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QCOMPARE(rec.lastText(), TfrmSQL::LeaveUnrun);
}

void TstSqlTool::onlyWithTheRight_data()
{
    QTest::addColumn<int>("canPop");
    QTest::newRow("granted") << 1;
    QTest::newRow("denied") << 0;
}

void TstSqlTool::onlyWithTheRight()
{
    QFETCH(int, canPop);
    // Grants or denies the admin user the mmSQL module through CanPop. allowed() follows that
    // flag, and the menu item opens the window only when it is 1. ModalDriver closes the window as
    // soon as it opens; when access is denied, one message is shown instead.
    m_session->db().write(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
                                         "IfForm, CanPop) VALUES ('admin', 9001, 0, 'mmSQL', 'SQL命令维护工具', 1, :p)"),
                          {{QStringLiteral("p"), canPop}});
    QCOMPARE(TfrmSQL::allowed(), canPop == 1);
    TfrmMain main;
    Application::registerWindows(main);
    MessageRecorder rec;
    ModalDriver<TfrmSQL> driver([](TfrmSQL *w) { w->close(); });
    main.menuItem(QStringLiteral("mmSQL"))->trigger();
    QCOMPARE(driver.ran(), canPop == 1);
    QCOMPARE(rec.count(), canPop == 1 ? 0 : 1);
}

QTEST_MAIN(TstSqlTool)
#include "tst_sqltool.moc"

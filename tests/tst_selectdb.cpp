/*
 * Widget tests for the account-set chooser and the server settings form, each run against a
 * private test home seeded with copies of one shared set of databases. Each test builds a Home or
 * TestHome, opens TfrmSelectDB or TfrmNetConfig, clicks buttons by object name, and checks the
 * grid, the recorded message boxes, the register and the settings file. Message boxes go through
 * MessageRecorder and are counted without blocking. Nested modal dialogs such as the password box,
 * the new-set form and the server form are answered by a ModalDriver, which must exist before the
 * click that opens them.
 */
#include "app/appcontext.h"
#include "app/inifile.h"
#include "data/accountsetfactory.h"
#include "data/accountsets.h"
#include "data/datamodule.h"
#include "app/error.h"
#include "data/adddb.h"
#include "data/dbpasswordbox.h"
#include "data/netconfig.h"
#include "data/selectdb.h"
#include "messagerecorder.h"
#include "testdb.h"
#include "testhome.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QUuid>
#include <QtTest>
#include <functional>

namespace {

/**
 * Drives modal dialogs as they come up, one step per dialog, in order. A dialog
 * nobody expected is rejected (and counted) so a test fails instead of hanging.
 */
class ModalDriver
{
public:
    using Step = std::function<void(QWidget *)>;

    // Polls every 10 ms instead of hooking dialog creation, so steps apply to any modal widget
    // however it is opened. The timer keeps firing inside the nested event loop that exec()
    // starts, which is what lets a step act while the code under test is blocked.
    ModalDriver()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(10);
    }
    // Steps are consumed first in, first out, one per newly seen modal widget, so queue them in
    // the order the dialogs will appear.
    void then(Step step) { m_steps.append(std::move(step)); }
    // Zero after a click means every queued step ran, which proves each expected dialog actually
    // appeared.
    int pending() const { return int(m_steps.size()); }
    int unexpected() const { return m_unexpected; }

private:
    // A step may itself open another modal dialog and spin a nested loop, so tick can re-enter
    // while a step is still running.
    void tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        // Skipping m_busy stops a second step being spent on the dialog whose step is still
        // running in an outer tick.
        if (!w || !w->isVisible() || w == m_busy)
            return;
        if (m_steps.isEmpty()) {
            // Non-dialog modal widgets are counted but left open, so they are counted again on
            // each tick while they stay up.
            ++m_unexpected;
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            return;
        }
        const Step step = m_steps.takeFirst();
        // Saved and restored rather than cleared, so an outer step's dialog stays marked busy
        // after a nested step returns.
        const QPointer<QWidget> previous = m_busy;
        m_busy = w;
        step(w);
        m_busy = previous;
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QPointer<QWidget> m_busy;
    int m_unexpected = 0;
};

/** Answers one "账套密码" box. */
ModalDriver::Step answerPassword(const QString &text, QString *prompt = nullptr)
{
    // The prompt is recorded as title|label|echo mode as an integer, e.g. a normal-echo box gives
    // a string ending in "|0".
    return [text, prompt](QWidget *w) {
        auto *box = qobject_cast<TfrmDBPassword *>(w);
        if (!box) {
            qWarning("expected the password box, got %s", w->metaObject()->className());
            // Any other modal widget is assumed to be a QDialog and rejected so the code under
            // test can go on.
            static_cast<QDialog *>(w)->reject();
            return;
        }
        if (prompt)
            *prompt = box->windowTitle() + u'|' + box->labelText() + u'|'
                      + QString::number(int(box->textEchoMode()));
        box->setTextValue(text);
        box->accept();
    };
}

// Looks a child up by object name at any depth; returns null when no child of that type has the
// name, so the callers' chained calls rely on the name existing.
template<typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

// One isolated application home per test: its own data folder, register and settings file, plus an
// AppContext pointed at it in multi-set mode.
struct Home
{
    TestHome home;
    AppContext ctx;

    Home()
    {
        // Building the databases takes a while; each home gets copies of one set.
        static TestHome seed;
        static const QStringList seeded = AccountSetFactory::ensureLocalDatabases(seed.path());
        QDir().mkpath(home.file(QStringLiteral("data")));
        // QFile::copy does not overwrite, but the target folder is fresh for each home, so every
        // seeded file lands.
        for (const QString &path : seeded)
            QFile::copy(path, home.file(QStringLiteral("data/")) + QFileInfo(path).fileName());
        ctx.AppPath = home.path();
        ctx.MultiDB = Edition::On;
    }
    // Maps an account-set name to its database file, e.g. "Shop A" gives data/Shop A.db inside the
    // home.
    QString file(const QString &name) const { return home.file(QStringLiteral("data/%1.db").arg(name)); }
    // Registers and creates a set straight through the store, bypassing the dialog; the tests
    // using it later answer the old-password prompt with AccountSetStore::DefaultPassword.
    void createSet(const QString &name) const
    {
        AccountSetStore::openLocal(home.path())->create(name, QString(), QStringLiteral("说明"));
    }
    bool registered(const QString &name) const { return AccountSetStore::openLocal(home.path())->isRegistered(name); }
    // Writes the network edition and the given server parameters into the context's settings file
    // so the chooser takes the server path.
    void writeServer(const ServerParams &p) const
    {
        IniFile ini(ctx.settingsPath());
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), Edition::On);
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerIP"), p.host);
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("ServerPort"), QString::number(p.port));
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("LoginNetName"), p.user);
        ini.writeString(QStringLiteral("Servercfg"), QStringLiteral("PWD"), p.password);
        // QVERIFY in a void helper only returns from the helper; the failure is still recorded
        // against the running test.
        QVERIFY(ini.save());
    }
};

// Linear search over column 0, skipping empty cells; -1 when no row carries the name, e.g. after a
// deletion.
int rowOf(QTableWidget *grid, const QString &name)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            return r;
    return -1;
}

// The "<absent>" default tells a missing key apart from one saved as an empty string.
QString ini(const TestHome &home, const QString &key)
{
    IniFile f(home.file(QStringLiteral("SysSet.ini")));
    f.load();
    return f.readString(QStringLiteral("Servercfg"), key, QStringLiteral("<absent>"));
}

// Same order as the expected captions in standaloneFormListsAndChooses, which pairs them by index.
const QStringList kChooserButtons = {QStringLiteral("btnIn"), QStringLiteral("btnNew"), QStringLiteral("btnDel"),
                                     QStringLiteral("btnMod"), QStringLiteral("btnClose")};

}

class TstSelectDB : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test. Tests whose names start with "pg" run only when PostgreSQL is the
    // engine under test, and all others only when it is not, so each test runs in exactly one
    // engine's run.
    void init()
    {
        SL_REQUIRE_ENGINE();
        const bool pgTest = QByteArray(QTest::currentTestFunction()).startsWith("pg");
        if (pgTest != (engineUnderTest() == Engine::PostgreSQL))
            QSKIP("covered by the run for the other engine");
    }

    void standaloneFormListsAndChooses();
    void chooseWithoutAccountSets();
    void missingRegisterEndsStartup();
    void createThroughDialog();
    void createRefusesNames_data();
    void createRefusesNames();
    void deleteWithWrongPasswordKeepsBoth();
    void deleteWithRightPasswordRemovesBoth();
    void deleteAnsweredNoKeepsBoth();
    void changePassword_data();
    void changePassword();
    void networkFormUnreachableServer();
    void pgNetworkFormListsServerRegister();

    void netConfigShowsDefaults();
    void netConfigLocalSavesLinkFlag1();
    void netConfigSavesTrimmed();
    void serverPasswordAsStored();
    void netConfigRequiredFields_data();
    void netConfigRequiredFields();
    void netConfigUnwritableSettings_data();
    void netConfigUnwritableSettings();
};

void TstSelectDB::standaloneFormListsAndChooses()
{
    // The seeded databases already hold one set, so adding "Shop A" gives the two rows checked
    // below.
    Home h;
    h.createSet(QStringLiteral("Shop A"));
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("账套文件管理"));
    QCOMPARE(dlg.size(), QSize(565, 313));
    const QStringList texts = {QStringLiteral("登陆当前账套"), QStringLiteral("建立新的账套"), QStringLiteral("删除选中账套"),
                               QStringLiteral("修改账套密码"), QStringLiteral("退出系统")};
    for (int i = 0; i < kChooserButtons.size(); ++i) {
        auto *b = dlg.findChild<QPushButton *>(kChooserButtons[i]);
        QVERIFY2(b, qPrintable(kChooserButtons[i]));
        QCOMPARE(b->text(), texts[i]);
        QVERIFY(b->isVisibleTo(&dlg));
    }
    QVERIFY(child<QPushButton>(&dlg, "btnIn")->isDefault());

    auto *grid = child<QTableWidget>(&dlg, "DBGrid1");
    QVERIFY(grid);
    QCOMPARE(grid->columnCount(), 3);
    const QList<QPair<QString, int>> columns = {
        {QStringLiteral("账套名称"), 80}, {QStringLiteral("建日时间"), 110}, {QStringLiteral("账套说明"), 235}};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(grid->horizontalHeaderItem(c)->text(), columns[c].first);
        QCOMPARE(grid->columnWidth(c), columns[c].second);
    }
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(rowOf(grid, QStringLiteral("默认账套")) >= 0);
    const int row = rowOf(grid, QStringLiteral("Shop A"));
    QVERIFY(row >= 0);
    QCOMPARE(grid->item(row, 2)->text(), QStringLiteral("说明"));
    // The creation time column must be a full timestamp such as 2000-01-31 08:05:09.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(grid->item(row, 1)->text())
                .hasMatch());

    grid->selectRow(row);
    // Selecting a row alone does not allow login; only the In button sets it and stores the choice
    // in the context.
    QVERIFY(!dlg.CanLogin());
    child<QPushButton>(&dlg, "btnIn")->click();
    QVERIFY(dlg.CanLogin());
    QCOMPARE(h.ctx.AccountSet, QStringLiteral("Shop A"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // A successful choice shows no message box at all.
    QCOMPARE(rec.count(), 0);
}

void TstSelectDB::chooseWithoutAccountSets()
{
    Home h;
    // Empties the register table while keeping the file, so the form opens but lists nothing.
    AccountSetStore::openLocal(h.home.path())->db().run(QStringLiteral("DELETE FROM MultiDBTable"));
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    child<QPushButton>(&dlg, "btnIn")->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Error);
    QCOMPARE(rec.lastText(), QStringLiteral("当前没有账套信息，不能进入系统。"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY(!dlg.CanLogin());
    // A refused login leaves the context's account set at the value it already held.
    QCOMPARE(h.ctx.AccountSet, QStringLiteral("默认账套"));

    child<QPushButton>(&dlg, "btnClose")->click();
    QVERIFY(!dlg.CanLogin());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TstSelectDB::missingRegisterEndsStartup()
{
    Home h;
    // Deleting the register file makes opening fail before any form is shown.
    QVERIFY(QFile::remove(h.file(AccountSetFactory::RegisterName)));
    MessageRecorder rec;
    ModalDriver driver;
    QVERIFY(!TfrmSelectDB::choose(h.ctx));
    // No modal widget came up: the only feedback is the recorded warning.
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Warning);
    QCOMPARE(rec.lastText(), AccountSetMessages::registerMissing());
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
}

void TstSelectDB::createThroughDialog()
{
    Home h;
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    // Created after openRegister because only the New button opens a modal form here.
    ModalDriver driver;
    QString title;
    driver.then([&title](QWidget *w) {
        title = w->windowTitle();
        // Surrounding spaces are typed on purpose; the grid and the file name below expect "Shop
        // A", so the name is trimmed before use.
        child<QLineEdit>(w, "edtName")->setText(QStringLiteral(" Shop A "));
        child<QPlainTextEdit>(w, "mmNote")->setPlainText(QStringLiteral("一号店"));
        child<QPushButton>(w, "btnYes")->click();
    });
    child<QPushButton>(&dlg, "btnNew")->click();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(title, QStringLiteral("新建账套"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), QStringLiteral("建立账套成功。"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));

    auto *grid = child<QTableWidget>(&dlg, "DBGrid1");
    const int row = rowOf(grid, QStringLiteral("Shop A"));
    QVERIFY(row >= 0);
    QCOMPARE(grid->item(row, 2)->text(), QStringLiteral("一号店"));
    QVERIFY(QFile::exists(h.file(QStringLiteral("Shop A"))));
    // A set made through the dialog starts with the default password.
    QVERIFY(AccountSetStore::openLocal(h.home.path())
                ->checkPassword(QStringLiteral("Shop A"), AccountSetStore::DefaultPassword));
}

void TstSelectDB::createRefusesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Each row types one refused name and expects one warning; a blank name checks trimming before
    // the empty test.
    QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("请输入账套名称！");
    QTest::newRow("template") << QStringLiteral("ZVSALE.MDB") << QStringLiteral("系统演示账套，不能建立，请重新输入。");
    QTest::newRow("template file") << QStringLiteral("zvSale") << QStringLiteral("该账套文件已存在，请重新输入。");
    QTest::newRow("not a file name") << QStringLiteral("A/B")
                                     << AccountSetStore::nameCheckMessage(AccountSetStore::NameCheck::Invalid);
}

void TstSelectDB::createRefusesNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    Home h;
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    const int rows = child<QTableWidget>(&dlg, "DBGrid1")->rowCount();
    ModalDriver driver;
    bool stayedOpen = false;
    QString selected;
    QWidget *focus = nullptr, *nameBox = nullptr;
    // The step records state right after Yes, before closing the form itself, so it can see
    // whether the refusal kept the form open and where focus went.
    driver.then([&](QWidget *w) {
        nameBox = child<QLineEdit>(w, "edtName");
        child<QLineEdit>(w, "edtName")->setText(name);
        child<QPushButton>(w, "btnYes")->click();
        stayedOpen = w->isVisible();
        selected = child<QLineEdit>(w, "edtName")->selectedText();
        focus = w->focusWidget();
        child<QPushButton>(w, "btnClose")->click();
    });
    child<QPushButton>(&dlg, "btnNew")->click();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Warning);
    QCOMPARE(rec.lastText(), message);
    QVERIFY(stayedOpen);
    QCOMPARE(focus, nameBox);
    // A blank name leaves nothing to select, so the selection check only applies to names with
    // text.
    if (!name.trimmed().isEmpty())
        QCOMPARE(selected, name);
    // A refused name adds no row.
    QCOMPARE(child<QTableWidget>(&dlg, "DBGrid1")->rowCount(), rows);
}

void TstSelectDB::deleteWithWrongPasswordKeepsBoth()
{
    Home h;
    h.createSet(QStringLiteral("Shop A"));
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    auto *grid = child<QTableWidget>(&dlg, "DBGrid1");
    grid->selectRow(rowOf(grid, QStringLiteral("Shop A")));
    ModalDriver driver;
    QString prompt;
    // One step only: after the confirmation question the password box is the single modal dialog
    // expected.
    driver.then(answerPassword(QStringLiteral("wrong"), &prompt));
    child<QPushButton>(&dlg, "btnDel")->click();
    QCOMPARE(driver.pending(), 0);
    // The label's default hint and a Normal echo mode mean the typed password is shown in clear.
    QCOMPARE(prompt, QStringLiteral("账套密码|输入账套密码:(默认为 wn-t.qzx)|%1").arg(int(QLineEdit::Normal)));
    // Two messages in order: the recorded yes/no confirmation, then the refusal.
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.messages()[0].kind, MessageBoxSeam::Kind::Question);
    QCOMPARE(rec.messages()[0].text, QStringLiteral("是否真的要删除当前选中的账套文件：[ Shop A ]"));
    QCOMPARE(rec.messages()[0].title, QStringLiteral("系统询问"));
    QCOMPARE(rec.lastText(), QStringLiteral("您提供的账套密码不正确，不能删除。"));
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Warning);
    QVERIFY(QFile::exists(h.file(QStringLiteral("Shop A"))));
    QVERIFY(h.registered(QStringLiteral("Shop A")));
    // Both the file and the register row survive a wrong password.
    QVERIFY(rowOf(grid, QStringLiteral("Shop A")) >= 0);
}

void TstSelectDB::deleteWithRightPasswordRemovesBoth()
{
    Home h;
    h.createSet(QStringLiteral("Shop A"));
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    auto *grid = child<QTableWidget>(&dlg, "DBGrid1");
    grid->selectRow(rowOf(grid, QStringLiteral("Shop A")));
    ModalDriver driver;
    // The correct password is typed with surrounding spaces and still accepted, so the delete path
    // trims its input.
    driver.then(answerPassword(QStringLiteral(" wn-t.qzx ")));
    child<QPushButton>(&dlg, "btnDel")->click();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(rec.lastText(), QStringLiteral("该账套已删除。"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    QVERIFY(!QFile::exists(h.file(QStringLiteral("Shop A"))));
    QVERIFY(!h.registered(QStringLiteral("Shop A")));
    QCOMPARE(rowOf(grid, QStringLiteral("Shop A")), -1);
    // Only the seeded default set is left.
    QCOMPARE(grid->rowCount(), 1);
}

void TstSelectDB::deleteAnsweredNoKeepsBoth()
{
    Home h;
    h.createSet(QStringLiteral("Shop A"));
    MessageRecorder rec;
    // Makes the recorder answer the next question with no, so the deletion stops at the
    // confirmation.
    rec.answerNext(false);
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    auto *grid = child<QTableWidget>(&dlg, "DBGrid1");
    grid->selectRow(rowOf(grid, QStringLiteral("Shop A")));
    ModalDriver driver;
    child<QPushButton>(&dlg, "btnDel")->click();
    // No password box was shown after the refusal.
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(rec.count(), 1);
    QVERIFY(QFile::exists(h.file(QStringLiteral("Shop A"))));
    QVERIFY(h.registered(QStringLiteral("Shop A")));
}

void TstSelectDB::changePassword_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("passwordAfter");
    const QString def = AccountSetStore::DefaultPassword;
    // New and repeat differ only in spaces, so they match after trimming and the stored password
    // is "n1".
    QTest::newRow("changed") << def << QStringLiteral(" n1") << QStringLiteral("n1 ")
                             << QStringLiteral("该账套的新密码修改成功，请记住新密码。") << QStringLiteral("n1");
    QTest::newRow("repeat differs") << def << QStringLiteral("n1") << QStringLiteral("n2")
                                    << QStringLiteral("两次输入的新密码不一致，请重新输入。") << def;
    // A wrong old password leaves the stored password at the default.
    QTest::newRow("wrong old") << QStringLiteral("bad") << QStringLiteral("n1") << QStringLiteral("n1")
                               << QStringLiteral("输入的账套旧密码不正确，请重试。") << def;
    // Empty new passwords are accepted and the set then checks against an empty password.
    QTest::newRow("empty new") << def << QString() << QString()
                               << QStringLiteral("该账套的新密码修改成功，请记住新密码。") << QString();
}

void TstSelectDB::changePassword()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(QString, passwordAfter);
    Home h;
    h.createSet(QStringLiteral("Shop A"));
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.openRegister());
    auto *grid = child<QTableWidget>(&dlg, "DBGrid1");
    grid->selectRow(rowOf(grid, QStringLiteral("Shop A")));
    ModalDriver driver;
    QString p1, p2, p3;
    // Three boxes in order: old, new and repeat. Every row, including wrong old, expects all three
    // to be answered, so the old password is checked only after the repeat is typed.
    driver.then(answerPassword(oldPassword, &p1));
    driver.then(answerPassword(newPassword, &p2));
    driver.then(answerPassword(repeat, &p3));
    child<QPushButton>(&dlg, "btnMod")->click();
    QCOMPARE(driver.pending(), 0);
    // startsWith skips the trailing echo mode field of the recorded prompt.
    QVERIFY(p1.startsWith(QStringLiteral("账套密码|请输入旧密码：(默认为 wn-t.qzx)|")));
    QVERIFY(p2.startsWith(QStringLiteral("账套密码|请输入新密码：|")));
    QVERIFY(p3.startsWith(QStringLiteral("账套密码|请再次输入新密码：|")));
    // One message whatever the outcome: success or the first failing check.
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), message);
    QVERIFY(AccountSetStore::openLocal(h.home.path())->checkPassword(QStringLiteral("Shop A"), passwordAfter));
}

void TstSelectDB::networkFormUnreachableServer()
{
    Home h;
    ServerParams nowhere;
    // Other fields keep ServerParams defaults; port 1 is expected to refuse the connection.
    nowhere.port = 1; // nothing listens there
    h.writeServer(nowhere);
    h.ctx.DBType = Edition::On;
    MessageRecorder rec;
    // Must exist before openRegister, which opens the server form modally on failure.
    ModalDriver driver;
    QString shown;
    driver.then([&shown](QWidget *w) {
        shown = QString::fromLatin1(w->metaObject()->className());
        // Cancelling the server form makes openRegister give up and return false.
        child<QPushButton>(w, "btnNo")->click();
    });
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(!dlg.openRegister());
    QCOMPARE(shown, QStringLiteral("TfrmNetConfig"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Warning);
    const QString prefix = QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。");
    // The fixed text must be followed by more text, so the warning carries detail beyond its
    // prefix.
    QVERIFY2(rec.lastText().startsWith(prefix) && rec.lastText().size() > prefix.size(), qPrintable(rec.lastText()));
    QVERIFY(!dlg.CanLogin());
}

void TstSelectDB::pgNetworkFormListsServerRegister()
{
    AccountSetStore::ensureServerRegister(testServer());
    // A fresh random name per run keeps the server register free of clashes with other runs.
    const QString name = QStringLiteral("slpick_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    AccountSetStore::openServer(testServer())->registerAccountSet(name, QString(), QStringLiteral("网络账套"));
    // The scope guard removes the server row even when a check below fails and returns early.
    const auto cleanup = qScopeGuard([&] {
        AccountSetStore::openServer(testServer())
            ->db()
            .run(QStringLiteral("DELETE FROM MultiDBTable WHERE DBName=:n"), {{QStringLiteral("n"), name}});
    });

    Home h;
    h.writeServer(testServer());
    h.ctx.DBType = Edition::On;
    // With multi-set mode off on a network edition, only the In button stays visible.
    h.ctx.MultiDB = Edition::Off;
    MessageRecorder rec;
    TfrmSelectDB dlg(h.ctx);
    QVERIFY(dlg.isNetwork());
    QVERIFY(dlg.openRegister());
    QCOMPARE(rec.count(), 0);
    for (const QString &b : kChooserButtons)
        QCOMPARE(dlg.findChild<QPushButton *>(b)->isVisibleTo(&dlg), b == QLatin1String("btnIn"));

    auto *grid = child<QTableWidget>(&dlg, "DBGrid1");
    const int row = rowOf(grid, name);
    QVERIFY(row >= 0);
    QCOMPARE(grid->item(row, 2)->text(), QStringLiteral("网络账套"));
    grid->selectRow(row);
    child<QPushButton>(&dlg, "btnIn")->click();
    QVERIFY(dlg.CanLogin());
    QCOMPARE(h.ctx.AccountSet, name);
}

void TstSelectDB::netConfigShowsDefaults()
{
    TestHome home;
    // A fresh home has no settings file, so every field shows its built-in default.
    TfrmNetConfig dlg(home.path());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("服务器配置程序"));
    QCOMPARE(dlg.size(), QSize(384, 347));
    QVERIFY(child<QRadioButton>(&dlg, "btnLocal")->isChecked());
    QCOMPARE(child<QRadioButton>(&dlg, "btnLocal")->text(), QStringLiteral("登陆到本机"));
    QCOMPARE(child<QRadioButton>(&dlg, "btnNet")->text(), QStringLiteral("登陆到其它服务器"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtIP")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtPort")->text(), QStringLiteral("5432"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtName")->text(), QStringLiteral("postgres"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtPwd")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dlg, "edtPwd")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QPushButton>(&dlg, "btnYes")->text(), QStringLiteral("保存(&Y)"));
    QCOMPARE(child<QPushButton>(&dlg, "btnNo")->text(), QStringLiteral("取消(&C)"));
    // Opening it never writes the file.
    QVERIFY(!QFile::exists(home.file(QStringLiteral("SysSet.ini"))));
}

void TstSelectDB::netConfigLocalSavesLinkFlag1()
{
    TestHome home;
    // The file spells the key ServerIp, yet the form shows its value; LinkFlag=2 selects the
    // network option.
    home.writeFile(QStringLiteral("SysSet.ini"),
                   "[SysSet]\nDBType=929\n[Servercfg]\nLinkFlag=2\nServerIp=10.0.0.5\nServerPort=6000\n");
    MessageRecorder rec;
    TfrmNetConfig dlg(home.path());
    QVERIFY(child<QRadioButton>(&dlg, "btnNet")->isChecked());
    QCOMPARE(child<QLineEdit>(&dlg, "edtIP")->text(), QStringLiteral("10.0.0.5"));

    // Choosing local puts the local address back in the IP field.
    child<QRadioButton>(&dlg, "btnLocal")->click();
    QCOMPARE(child<QLineEdit>(&dlg, "edtIP")->text(), QStringLiteral("127.0.0.1"));
    child<QPushButton>(&dlg, "btnYes")->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.lastText(), QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(ini(home, QStringLiteral("LinkFlag")), QStringLiteral("1"));
    QCOMPARE(ini(home, QStringLiteral("ServerIP")), QStringLiteral("127.0.0.1"));
    // The port typed earlier is kept, and the save leaves the SysSet section's DBType as it was.
    QCOMPARE(ini(home, QStringLiteral("ServerPort")), QStringLiteral("6000"));
    IniFile f(home.file(QStringLiteral("SysSet.ini")));
    QVERIFY(f.load());
    QCOMPARE(f.readInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), 0), 929);
}

void TstSelectDB::netConfigSavesTrimmed()
{
    TestHome home;
    MessageRecorder rec;
    TfrmNetConfig dlg(home.path());
    child<QRadioButton>(&dlg, "btnNet")->click();
    // Switching to the network option clears the local default address.
    QCOMPARE(child<QLineEdit>(&dlg, "edtIP")->text(), QString());
    child<QLineEdit>(&dlg, "edtIP")->setText(QStringLiteral("  db.example.lan "));
    child<QLineEdit>(&dlg, "edtPort")->setText(QStringLiteral(" 6543 "));
    child<QLineEdit>(&dlg, "edtName")->setText(QStringLiteral(" ledger "));
    child<QLineEdit>(&dlg, "edtPwd")->setText(QStringLiteral("  p w  "));
    child<QPushButton>(&dlg, "btnYes")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(ini(home, QStringLiteral("LinkFlag")), QStringLiteral("2"));
    QCOMPARE(ini(home, QStringLiteral("ServerIP")), QStringLiteral("db.example.lan"));
    QCOMPARE(ini(home, QStringLiteral("ServerPort")), QStringLiteral("6543"));
    QCOMPARE(ini(home, QStringLiteral("LoginNetName")), QStringLiteral("ledger"));
    // The password is kept scrambled with the home's key, never as typed, and reads back trimmed.
    const QString stored = ini(home, QStringLiteral("PWD"));
    QVERIFY2(!stored.contains(QStringLiteral("p w")), qPrintable(stored));
    QVERIFY(stored.startsWith(QStringLiteral("enc1:")));
    // Decoding needs the same home, whose key file the save used.
    QCOMPARE(Tdm::storedServerPassword(home.path(), stored), QStringLiteral("p w"));
    // A new form decodes the stored password back into the field.
    TfrmNetConfig again(home.path());
    QCOMPARE(child<QLineEdit>(&again, "edtPwd")->text(), QStringLiteral("p w"));
}

void TstSelectDB::serverPasswordAsStored()
{
    TestHome home;
    // A settings file written before passwords were scrambled holds the password as typed.
    QCOMPARE(Tdm::storedServerPassword(home.path(), QStringLiteral(" legacy pw ")), QStringLiteral("legacy pw"));
    // Empty stays empty rather than being treated as scrambled.
    QCOMPARE(Tdm::storedServerPassword(home.path(), QString()), QString());
    const QString stored = Tdm::serverPasswordToStore(home.path(), QStringLiteral("s3cret"));
    QCOMPARE(Tdm::storedServerPassword(home.path(), stored), QStringLiteral("s3cret"));
    // Without the key a scrambled password cannot be read: a clear message, not an empty password sent to the server.
    QVERIFY(QFile::remove(home.path() + QStringLiteral("Security/mail.key")));
    try {
        Tdm::storedServerPassword(home.path(), stored);
        QFAIL("a password without its key was accepted");
    } catch (const SalesError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("网络设置中重新输入服务器密码")), qPrintable(e.message()));
    }
    TfrmNetConfig dlg(home.path());
    // The form does not let the thrown error escape; it opens with an empty password field.
    QCOMPARE(child<QLineEdit>(&dlg, "edtPwd")->text(), QString());
}

void TstSelectDB::netConfigRequiredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // One field per row is blanked or set out of range while the others keep values loaded from
    // the file.
    QTest::newRow("server") << QStringLiteral("edtIP") << QStringLiteral("  ") << QStringLiteral("服务器名或IP地址不能为空。");
    QTest::newRow("port") << QStringLiteral("edtPort") << QString() << QStringLiteral("请输入服务器端口号。");
    // 70000 is above the highest TCP port, 65535.
    QTest::newRow("port out of range") << QStringLiteral("edtPort") << QStringLiteral("70000")
                                       << QStringLiteral("服务器端口号应在 1 到 65535 之间，请重新输入。");
    QTest::newRow("user") << QStringLiteral("edtName") << QStringLiteral(" ")
                          << QStringLiteral("数据库用户名不能为空。默认为：postgres");
}

void TstSelectDB::netConfigRequiredFields()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TestHome home;
    // Only a server address is present; the byte comparison at the end proves a refused save
    // writes nothing.
    const QByteArray before = "[Servercfg]\nServerIP=10.0.0.9\n";
    home.writeFile(QStringLiteral("SysSet.ini"), before);
    MessageRecorder rec;
    TfrmNetConfig dlg(home.path());
    // Shown and waited on so the focus check below runs against a live window.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *edit = dlg.findChild<QLineEdit *>(field);
    edit->setText(value);
    child<QPushButton>(&dlg, "btnYes")->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Warning);
    QCOMPARE(rec.lastText(), message);
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    // Focus returns to the field that failed, so the user can correct it at once.
    QCOMPARE(dlg.focusWidget(), edit);
    QVERIFY(dlg.isVisible());
    QCOMPARE(home.readFile(QStringLiteral("SysSet.ini")), before);
}

void TstSelectDB::netConfigUnwritableSettings_data()
{
    QTest::addColumn<bool>("settingsIsFolder");
    QTest::addColumn<QString>("named");
    // The password's key is the first file the save needs in a home that cannot hold files.
    QTest::newRow("home cannot hold files") << false << QStringLiteral("Security/mail.key");
    QTest::newRow("settings file unreadable") << true << QStringLiteral("SysSet.ini");
}

void TstSelectDB::netConfigUnwritableSettings()
{
    QFETCH(bool, settingsIsFolder);
    QFETCH(QString, named);
    TestHome home;
    // Built per row: either the settings path is a folder, or the home itself lies below a plain
    // file.
    QString appPath;
    if (settingsIsFolder) {
        // A folder where the file should be: it can be neither read nor replaced.
        QVERIFY(QDir().mkpath(home.file(QStringLiteral("SysSet.ini/keep"))));
        appPath = home.path();
    } else {
        // A home below a plain file: nothing can be created there, not even by root.
        home.writeFile(QStringLiteral("plain"), "x");
        // The trailing slash makes the app path the file "plain" used as a folder, so nothing
        // under it can be created.
        appPath = home.file(QStringLiteral("plain/"));
    }
    MessageRecorder rec;
    TfrmNetConfig dlg(appPath);
    // A password makes the save need the key file, which is why that file is named first in the
    // first row.
    child<QLineEdit>(&dlg, "edtPwd")->setText(QStringLiteral("secret"));
    child<QPushButton>(&dlg, "btnYes")->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, MessageBoxSeam::Kind::Error);
    QCOMPARE(rec.lastTitle(), QStringLiteral("错误提示"));
    // The error names the file that failed and says the settings were not saved.
    QVERIFY2(rec.lastText().contains(named), qPrintable(rec.lastText()));
    QVERIFY2(rec.lastText().contains(QStringLiteral("没有保存")), qPrintable(rec.lastText()));
    QVERIFY(dlg.result() != QDialog::Accepted);
    // The existing folder or file is left untouched by the failed save.
    if (settingsIsFolder)
        QVERIFY(QFileInfo(home.file(QStringLiteral("SysSet.ini/keep"))).isDir());
    else
        QCOMPARE(home.readFile(QStringLiteral("plain")), QByteArray("x"));
}

// Creates the QApplication the widgets need, then runs every private slot, with init before each.
QTEST_MAIN(TstSelectDB)
#include "tst_selectdb.moc"

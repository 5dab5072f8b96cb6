/*
 * Exercises the operator windows and dialogs through their widgets, found by object name: the user
 * manager with its rights tree, the add and edit dialog, the own-password dialog, the lock screen,
 * the password recovery dialog and the main window under limited rights. One TestSession serves
 * the whole run; init() resets it before each test function to the admin plus the operators c01
 * and c02 with no rights, and logs in as admin. A MessageRecorder made in init catches every
 * message box, and tests queue its replies with answerNext before the click that asks. What was
 * stored is checked by counting rows in ZlUserInfo and ZlUserModule.
 */
#include "app/application.h"
#include "app/locksys.h"
#include "app/mainwindow.h"
#include "data/datagrid.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "security/edituser.h"
#include "security/getpassword.h"
#include "security/loginstore.h"
#include "security/modpwd.h"
#include "security/modulerights.h"
#include "security/modwenti.h"
#include "security/operatorstore.h"
#include "security/rightscatalogue.h"
#include "security/usermanager.h"
#include "testsession.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Code of the built-in operator, used as the acting user of the OperatorStore helpers below.
const QString kAdmin = QStringLiteral("admin");

// Adds an active operator through OperatorStore acting as admin, with both password fields equal
// and the same recovery question and answer, which recoveryDialog answers against.
void addOperator(const Database &db, const QString &code, const QString &name, const QString &password)
{
    OperatorInput in;
    in.UserCode = code;
    in.UserName = name;
    in.Password = in.PasswordAgain = password;
    in.UseState = 1;
    in.UserWenTi = QStringLiteral("我的家乡在那里");
    in.UserDaan = QStringLiteral("Ningbo");
    OperatorStore(db, kAdmin).add(in);
}

// Rewrites every right of an operator at once: each ModuleRight the store lists for the code is
// granted when the predicate returns true, and saveRights writes the whole list.
void grant(const Database &db, const QString &code, const std::function<bool(const ModuleRight &)> &granted)
{
    OperatorStore store(db, kAdmin);
    QList<QPair<int, bool>> states;
    for (const ModuleRight &r : store.rights(code))
        states.append({r.MainKey, granted(r)});
    store.saveRights(code, states);
}

// Aborts the run with qFatal when the named child is missing, so callers can dereference the
// result without a check.
template<class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Sends each character as its own key event, so the widget's key filtering sees every character;
// setText would bypass it.
void typeText(QWidget *w, const QString &text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), {});
}

int countRows(const Database &db, const QString &sql)
{
    return db.scalar(sql).toInt();
}

}

class TstUserManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_session.reset(); }
    void init();
    void cleanup();

    void managerButtons_data();
    void managerButtons();
    void treeShowsTheSelectedOperatorAndSaves();
    void subRightsDisableButtons();
    void keyFilters_data();
    void keyFilters();
    void dialogValidationOrder_data();
    void dialogValidationOrder();
    void editNeverShowsTheStoredPassword();
    void addThroughTheWindow();
    void editThroughTheWindowKeepsUnsavedTicks();
    void ownPasswordAndTheLockScreen();
    void recoveryDialog();
    void clerkLimitedToShipmentBills();

private:
    TestSession &s() { return *m_session; }
    std::unique_ptr<TestSession> m_session;
    // Rebuilt in init and dropped in cleanup, so each test function starts with no recorded
    // messages and no queued replies.
    std::unique_ptr<MessageRecorder> m_messages;
};

void TstUserManager::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
}

void TstUserManager::init()
{
    const Database &db = s().db();
    // Rights rows and every operator but admin go first, then the remaining password is reset
    // through hashPassword before the two operators are added with their own passwords.
    db.run(QStringLiteral("DELETE FROM ZlUserModule"));
    db.run(QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode<>'admin'"));
    db.run(QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:p"), {{QStringLiteral("p"), LoginStore::hashPassword({})}});
    addOperator(db, QStringLiteral("c01"), QStringLiteral("张三"), QStringLiteral("pw1"));
    addOperator(db, QStringLiteral("c02"), QStringLiteral("李四"), QStringLiteral("pw2"));
    s().setUser(kAdmin, OperatorStore::AdminName);
    // Removes the Security folder under the test home so nothing an earlier test left there
    // carries over.
    QDir(s().home().path() + QStringLiteral("Security")).removeRecursively();
    m_messages = std::make_unique<MessageRecorder>();
}

void TstUserManager::cleanup()
{
    m_messages.reset();
}

void TstUserManager::managerButtons_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    using namespace OperatorMessages;
    // Each row gives who is logged in, whose row is selected, the button pressed and the warning
    // expected: a clerk may not change another operator, and admin may not clear, extend, save or
    // delete its own rights.
    QTest::newRow("clerk ticks all of another") << "c01" << "c02" << "btnSelectAll" << NotAdminChange;
    QTest::newRow("clerk saves another") << "c01" << "c02" << "btnSave" << NotAdminSave;
    QTest::newRow("clerk edits another") << "c01" << "c02" << "btnMod" << NotAdminEdit;
    QTest::newRow("clerk deletes") << "c01" << "c02" << "btnDel" << NotAdminDelete;
    QTest::newRow("admin clears admin") << "admin" << "admin" << "btnClean" << AdminNoClear;
    QTest::newRow("admin ticks all of admin") << "admin" << "admin" << "btnSelectAll" << AdminHasAll;
    QTest::newRow("admin saves admin") << "admin" << "admin" << "btnSave" << AdminNoRights;
    QTest::newRow("admin deletes admin") << "admin" << "admin" << "btnDel" << AdminNoDelete;
}

void TstUserManager::managerButtons()
{
    QFETCH(QString, current);
    QFETCH(QString, selected);
    QFETCH(QString, button);
    QFETCH(QString, message);
    // The clerk may open the window and use its buttons: the rules, not the rights, answer.
    grant(s().db(), QStringLiteral("c01"), [](const ModuleRight &) { return true; });
    s().setUser(current, current);
    TfrmUserManager w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.selectOperator(selected));
    // Messages raised while opening and selecting are dropped, so lastText is the button's
    // warning.
    m_messages->clear();
    child<QPushButton>(&w, button.toLatin1().constData())->click();
    QCOMPARE(m_messages->lastText(), message);
    QCOMPARE(m_messages->lastTitle(), QStringLiteral("系统警告"));
    // No refusal adds or removes an operator, three remain, or grants anything to anyone but c01,
    // whose grants were set above.
    QCOMPARE(countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo")), 3);
    QCOMPARE(countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode<>'c01' AND CanPop=1")), 0);
}

void TstUserManager::treeShowsTheSelectedOperatorAndSaves()
{
    TfrmUserManager w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *tree = child<QTreeWidget>(&w, "TVQX");
    QVERIFY(w.selectOperator(QStringLiteral("c02")));
    // treeCode names the operator whose rights the tree shows.
    QCOMPARE(w.treeCode(), QStringLiteral("c02"));
    int nodes = 0;
    // The tree holds one node per ZlFunModule row, and a new operator starts with none ticked.
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++nodes)
        QCOMPARE((*it)->checkState(0), Qt::Unchecked);
    QCOMPARE(nodes, countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlFunModule")));
    // No cascade: ticking a parent leaves its children.
    QTreeWidgetItem *parent = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() > 0) {
            parent = *it;
            break;
        }
    QVERIFY(parent);
    parent->setCheckState(0, Qt::Checked);
    QCOMPARE(parent->child(0)->checkState(0), Qt::Unchecked);

    // Select-all then save asks first; the reply yes writes CanPop 1 for every row of c02 and
    // leaves c01 alone.
    child<QPushButton>(&w, "btnSelectAll")->click();
    m_messages->answerNext(true);
    child<QPushButton>(&w, "btnSave")->click();
    // The first message is the confirmation naming the operator, the last the success notice.
    QCOMPARE(m_messages->messages().at(0).text, QStringLiteral("确定要更改用户：李四 的权限吗？"));
    QCOMPARE(m_messages->lastText(), QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置生效。"));
    QCOMPARE(countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c02' AND CanPop=0")), 0);
    QCOMPARE(countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c01' AND CanPop=1")), 0);

    // Leaving unsaved ticks asks first; No keeps them and the row.
    child<QPushButton>(&w, "btnClean")->click();
    m_messages->clear();
    m_messages->answerNext(false);
    // The reply No keeps the unsaved ticks, so the selection change is refused: selectOperator
    // returns false and the tree still shows c02.
    QVERIFY(!w.selectOperator(QStringLiteral("c01")));
    QCOMPARE(m_messages->lastText(), QStringLiteral("操作员权限尚未保存，确定要放弃更改吗？"));
    QCOMPARE(w.treeCode(), QStringLiteral("c02"));
    // The untick made by btnClean stays on screen.
    QCOMPARE(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

void TstUserManager::subRightsDisableButtons()
{
    // c01 gets every right except the btnDel and btnAdd controls; those two buttons are disabled
    // while Save and Modify stay usable.
    grant(s().db(), QStringLiteral("c01"), [](const ModuleRight &r) {
        return r.ModuleEnName != QLatin1String("btnDel") && r.ModuleEnName != QLatin1String("btnAdd");
    });
    s().setUser(QStringLiteral("c01"), QStringLiteral("张三"));
    TfrmUserManager w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!child<QPushButton>(&w, "btnDel")->isEnabled());
    QVERIFY(!child<QPushButton>(&w, "btnAdd")->isEnabled());
    QVERIFY(child<QPushButton>(&w, "btnSave")->isEnabled());
    QVERIFY(child<QPushButton>(&w, "btnMod")->isEnabled());
}

void TstUserManager::keyFilters_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    // Codes take only letters and digits, passwords also the four signs ! . _ ~, and the name box
    // takes anything; a rejected character is dropped with a warning while the rest is kept.
    QTest::newRow("code: letters and digits") << "edtCode" << "Ab9" << "Ab9" << QString();
    QTest::newRow("code: a dot") << "edtCode" << "a.b" << "ab" << OperatorMessages::IllegalCode;
    QTest::newRow("code: Chinese") << "edtCode" << "张" << "" << OperatorMessages::IllegalCode;
    QTest::newRow("code: a blank") << "edtCode" << "a b" << "ab" << OperatorMessages::IllegalCode;
    QTest::newRow("password: the four signs") << "edtPwd1" << "a!._~1" << "a!._~1" << QString();
    QTest::newRow("password: a hash sign") << "edtPwd1" << "a#" << "a" << OperatorMessages::IllegalPassword;
    QTest::newRow("second password: a blank") << "edtPwd2" << "x y" << "xy" << OperatorMessages::IllegalPassword;
    QTest::newRow("name takes anything") << "edtName" << "王 五." << "王 五." << QString();
}

void TstUserManager::keyFilters()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    TfrmEditUser dlg;
    dlg.prepareAdd();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *edit = dlg.findChild<QLineEdit *>(box);
    QVERIFY(edit);
    edit->setFocus();
    typeText(edit, typed);
    QCOMPARE(edit->text(), kept);
    QCOMPARE(m_messages->lastText(), message);
    // Backspace still works.
    const int before = int(edit->text().size());
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(int(edit->text().size()), std::max(0, before - 1));
}

void TstUserManager::dialogValidationOrder_data()
{
    QTest::addColumn<QStringList>("values"); // code, name, pwd1, pwd2, question, answer
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each row moves the first failing field one step further, which fixes the order: code, name,
    // question, answer, matching passwords, then a taken code; the warning and the focused widget
    // show which check fired.
    QTest::newRow("code") << QStringList{"", "", "a", "b", "", ""} << "用户编码不能为空。" << "edtCode";
    QTest::newRow("name") << QStringList{"c09", "", "a", "b", "", ""} << "用户名称不能为空。" << "edtName";
    QTest::newRow("question") << QStringList{"c09", "王五", "a", "b", "", ""} << "请输入密码提示问题，用于找回密码。" << "cbbWen";
    QTest::newRow("answer") << QStringList{"c09", "王五", "a", "b", "我的生日是多少", ""}
                            << "请输入密码提示问题的回答，用于找回客码。" << "edtTi";
    QTest::newRow("passwords") << QStringList{"c09", "王五", "a", "b", "我的生日是多少", "0101"}
                               << "两次输入的用户密码不一致，请重新输入。" << "edtPwd2";
    // C01 collides with c01, so the taken-code check ignores case.
    QTest::newRow("taken") << QStringList{"C01", "王五", "a", "a", "我的生日是多少", "0101"}
                           << "系统已存在相同的用户编码，请重新输入。" << "edtCode";
}

void TstUserManager::dialogValidationOrder()
{
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TfrmEditUser dlg;
    dlg.prepareAdd();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    child<QLineEdit>(&dlg, "edtCode")->setText(values[0]);
    child<QLineEdit>(&dlg, "edtName")->setText(values[1]);
    child<QLineEdit>(&dlg, "edtPwd1")->setText(values[2]);
    child<QLineEdit>(&dlg, "edtPwd2")->setText(values[3]);
    // The question box is editable, so the question is set as edit text rather than by index.
    child<QComboBox>(&dlg, "cbbWen")->setEditText(values[4]);
    child<QLineEdit>(&dlg, "edtTi")->setText(values[5]);
    child<QPushButton>(&dlg, "btnSave")->click();
    QCOMPARE(m_messages->lastText(), message);
    QCOMPARE(m_messages->lastTitle(), QStringLiteral("系统警告"));
    // A list that drops down holds the focus in its popup, which belongs to it.
    QWidget *expected = dlg.findChild<QWidget *>(focus);
    QWidget *focused = dlg.focusWidget();
    QVERIFY(expected && focused);
    bool inside = false;
    // Walks up from the focused widget, since the focus may sit in a child of the expected one.
    for (QWidget *w = focused; w && !inside; w = w->parentWidget())
        inside = w == expected;
    QVERIFY2(inside, qPrintable(focused->objectName()));
    // An open popup is hidden before the dialog is destroyed.
    if (auto *box = qobject_cast<QComboBox *>(expected))
        box->hidePopup();
    // A failed check leaves the dialog open and stores nothing: three operators remain.
    QVERIFY(dlg.isVisible());
    QCOMPARE(countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserInfo")), 3);
}

void TstUserManager::editNeverShowsTheStoredPassword()
{
    TfrmEditUser dlg;
    QVERIFY(dlg.prepareEdit(QStringLiteral("c01")));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("修改用户"));
    // Editing locks the code and leaves both password boxes and the answer blank instead of
    // filling them from the stored row.
    QVERIFY(child<QLineEdit>(&dlg, "edtCode")->isReadOnly());
    QCOMPARE(child<QLineEdit>(&dlg, "edtName")->text(), QStringLiteral("张三"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtPwd1")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dlg, "edtPwd2")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dlg, "edtTi")->text(), QString());
    dlg.show();
    child<QLineEdit>(&dlg, "edtName")->setText(QStringLiteral("张三丰"));
    // Saving with the password boxes blank keeps the old password, which still logs in.
    child<QPushButton>(&dlg, "btnSave")->click();
    QCOMPARE(m_messages->lastText(), QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(LoginStore(s().db()).check(QStringLiteral("c01"), QStringLiteral("x"), QStringLiteral("pw1")),
             LoginStore::Outcome::Ok);

    TfrmEditUser missing;
    // prepareEdit returns false for an unknown code and shows the no-such-user message.
    QVERIFY(!missing.prepareEdit(QStringLiteral("nobody")));
    QCOMPARE(m_messages->lastText(), QStringLiteral("没有此用户信息。"));
}

void TstUserManager::addThroughTheWindow()
{
    TfrmUserManager w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The callback fills and saves the TfrmEditUser that btnAdd opens; ran() confirms it was
    // called.
    ModalDriver<TfrmEditUser> driver([](TfrmEditUser *dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("新增用户"));
        child<QLineEdit>(dlg, "edtCode")->setText(QStringLiteral("c03"));
        child<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("王五"));
        child<QLineEdit>(dlg, "edtPwd1")->setText(QStringLiteral("p3"));
        child<QLineEdit>(dlg, "edtPwd2")->setText(QStringLiteral("p3"));
        // Index 2 picks a question from the box's list instead of typing one.
        child<QComboBox>(dlg, "cbbWen")->setCurrentIndex(2);
        child<QLineEdit>(dlg, "edtTi")->setText(QStringLiteral("Wang"));
        child<QPushButton>(dlg, "btnSave")->click();
    });
    child<QPushButton>(&w, "btnAdd")->click();
    QVERIFY(driver.ran());
    QCOMPARE(m_messages->lastText(), QStringLiteral("添加用户成功，请返回用户帐户管理界面赋予该用户权限。"));
    QVERIFY(w.selectOperator(QStringLiteral("c03")));
    // A new operator gets a rights row for every module.
    QCOMPARE(countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c03'")),
             countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlFunModule")));

    // And deleted again: the row and its rights go.
    m_messages->answerNext(true);
    // The queued yes confirms the delete question.
    child<QPushButton>(&w, "btnDel")->click();
    QCOMPARE(m_messages->lastText(), QStringLiteral("已成功删除该操作员。"));
    QVERIFY(!w.selectOperator(QStringLiteral("c03")));
    QCOMPARE(countRows(s().db(), QStringLiteral("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='c03'")), 0);
}

void TstUserManager::editThroughTheWindowKeepsUnsavedTicks()
{
    grant(s().db(), QStringLiteral("c01"), [](const ModuleRight &) { return true; });
    s().setUser(QStringLiteral("c01"), QStringLiteral("张三"), QStringLiteral("pw1"));
    TfrmUserManager w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // c01 edits itself; unticking the first top-level node leaves a change that is not yet saved.
    QVERIFY(w.selectOperator(QStringLiteral("c01")));
    auto *tree = child<QTreeWidget>(&w, "TVQX");
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    ModalDriver<TfrmEditUser> driver([](TfrmEditUser *dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改用户"));
        child<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("张三丰"));
        child<QPushButton>(dlg, "btnSave")->click();
    });
    child<QPushButton>(&w, "btnMod")->click();
    QVERIFY(driver.ran());
    // The grid shows the new name after the edit, so its rows were reloaded.
    QCOMPARE(child<DataGrid>(&w, "DBGrid")->model()->index(1, 1).data().toString(), QStringLiteral("张三丰"));
    // Reloading the grid did not rebuild the tree: the unsaved untick survives.
    QCOMPARE(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // Its own new name is the one it works under now.
    QCOMPARE(s().ctx().UserName, QStringLiteral("张三丰"));
    // The ticks are still unsaved: closing asks.
    m_messages->answerNext(false);
    // The reply No to discarding the changes keeps the window open.
    w.close();
    QVERIFY(w.isVisible());
    QCOMPARE(m_messages->lastText(), QStringLiteral("操作员权限尚未保存，确定要放弃更改吗？"));
}

void TstUserManager::ownPasswordAndTheLockScreen()
{
    s().setUser(QStringLiteral("c01"), QStringLiteral("张三"), QStringLiteral("pw1"));
    {
        TfrmModPWD dlg;
        dlg.show();
        QCOMPARE(child<QLineEdit>(&dlg, "edtCurUser")->text(), QStringLiteral("c01"));
        // A wrong old password is refused and the dialog stays open; the new boxes keep their text
        // for the retry below.
        child<QLineEdit>(&dlg, "edtOldPWD")->setText(QStringLiteral("pw9"));
        child<QLineEdit>(&dlg, "edtNewPWD")->setText(QStringLiteral("new1"));
        child<QLineEdit>(&dlg, "edtNewPWD2")->setText(QStringLiteral("new1"));
        child<QPushButton>(&dlg, "btnSave")->click();
        QCOMPARE(m_messages->lastText(), QStringLiteral("旧密码不正确。"));
        QVERIFY(dlg.isVisible());
        child<QLineEdit>(&dlg, "edtOldPWD")->setText(QStringLiteral("pw1"));
        child<QPushButton>(&dlg, "btnSave")->click();
        QCOMPARE(m_messages->lastText(), QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
        QVERIFY(!dlg.isVisible());
    }
    // Only c01's password changed, and the new one logs in.
    QCOMPARE(LoginStore(s().db()).check(QStringLiteral("c01"), QStringLiteral("x"), QStringLiteral("new1")),
             LoginStore::Outcome::Ok);
    // The lock takes the new password, not the one typed at login.
    TfrmLockSys lock;
    lock.show();
    auto *edit = child<QLineEdit>(&lock, "Edit1");
    edit->setText(QStringLiteral("pw1"));
    child<QPushButton>(&lock, "BitBtn1")->click();
    QVERIFY(lock.isVisible());
    edit->setText(QStringLiteral("new1"));
    child<QPushButton>(&lock, "BitBtn1")->click();
    QVERIFY(!lock.isVisible());
}

void TstUserManager::recoveryDialog()
{
    TfrmGetPassWord dlg;
    dlg.show();
    // Made active so the key clicks reach the focused line edit.
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *code = child<QLineEdit>(&dlg, "edtUserCode");
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("c02"));
    QTest::keyClick(code, Qt::Key_Return);
    // Enter went on to the answer; the question came with the code.
    QCOMPARE(dlg.focusWidget(), child<QLineEdit>(&dlg, "edtTi"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtWen")->text(), QStringLiteral("我的家乡在那里"));
    child<QLineEdit>(&dlg, "edtNewPWD")->setText(QStringLiteral("back2"));
    child<QLineEdit>(&dlg, "edtNewPWD2")->setText(QStringLiteral("back2"));
    // Five wrong answers, each refused with the same failure message.
    for (int i = 0; i < 5; ++i) {
        child<QLineEdit>(&dlg, "edtTi")->setText(QStringLiteral("Shanghai"));
        child<QPushButton>(&dlg, "btnYes")->click();
        QCOMPARE(m_messages->lastText(), QStringLiteral("密码找回失败，请正确填入您的信息。"));
    }
    // The sixth try has the right answer in other case with blanks around it, which the c01 case
    // below shows is accepted, yet it is refused for the error count alone and the password stays
    // unchanged.
    child<QLineEdit>(&dlg, "edtTi")->setText(QStringLiteral(" NINGBO "));
    child<QPushButton>(&dlg, "btnYes")->click();
    QVERIFY2(m_messages->lastText().startsWith(QStringLiteral("错误次数太多")), qPrintable(m_messages->lastText()));
    QVERIFY(dlg.isVisible());
    QCOMPARE(LoginStore(s().db()).check(QStringLiteral("c02"), QStringLiteral("x"), QStringLiteral("back2")),
             LoginStore::Outcome::WrongPassword);

    // Another code answers at once, and the new password logs in.
    code->setText(QStringLiteral("c01"));
    child<QLineEdit>(&dlg, "edtTi")->setText(QStringLiteral("ningbo"));
    child<QPushButton>(&dlg, "btnYes")->click();
    QCOMPARE(m_messages->lastText(), QStringLiteral("恭喜您！密码已重新设置，请使用新密码登陆。"));
    QCOMPARE(LoginStore(s().db()).check(QStringLiteral("c01"), QStringLiteral("x"), QStringLiteral("back2")),
             LoginStore::Outcome::Ok);
}

void TstUserManager::clerkLimitedToShipmentBills()
{
    addOperator(s().db(), QStringLiteral("ship"), QStringLiteral("出库员"), QStringLiteral("s1"));
    // The shipment command and the controls of its windows.
    int shipKey = 0;
    for (const ModuleRight &r : OperatorStore(s().db(), kAdmin).rights(QStringLiteral("ship")))
        if (r.ModuleEnName == QLatin1String("mmSXCH"))
            shipKey = r.MainKey;
    // Grants the mmSXCH row and every row whose UpKey is its MainKey.
    grant(s().db(), QStringLiteral("ship"),
          [shipKey](const ModuleRight &r) { return r.MainKey == shipKey || r.UpKey == shipKey; });
    QCOMPARE(LoginStore(s().db()).check(QStringLiteral("ship"), QStringLiteral("出库员"), QStringLiteral("s1")),
             LoginStore::Outcome::Ok);
    s().setUser(QStringLiteral("ship"), QStringLiteral("出库员"), QStringLiteral("s1"));

    TfrmMain main;
    Application::registerWindows(main);
    main.applyRights([](QMenuBar *bar) { MenuPop(bar); });
    QStringList available;
    // Of the catalogue's window entries, those with IfForm 1, only mmSXCH may be available to this
    // operator.
    for (const RightEntry &e : rightsCatalogue())
        if (e.IfForm == 1 && main.commandState(e.ModuleEnName) == CommandState::Available)
            available << e.ModuleEnName;
    QCOMPARE(available, QStringList{QStringLiteral("mmSXCH")});
    // The shipment window opens, while triggering the operator-manager menu item opens no page.
    QVERIFY(main.ShowMPIForm(QStringLiteral("mmSXCH")));
    main.menuItem(QStringLiteral("mmOperMan"))->trigger();
    QVERIFY(!main.page(QStringLiteral("mmOperMan")));
}

QTEST_MAIN(TstUserManager)
#include "tst_usermanager.moc"

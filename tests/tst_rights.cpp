/*
 * Tests MenuPop and ModuleIfTrue against rows put in the ZlUserModule table of a shared test
 * session's database. Each data row gives the user to log in as, the rights rows to insert and the
 * object names expected to be disabled afterwards. menuPop builds a small menu bar, and
 * moduleIfTrue builds a window of named buttons with one button inside a frame. Each test then
 * calls the function and lists the names of the items left disabled, in the order they were
 * created. init empties the rights table before every row, so one case's rows never affect the
 * next.
 */
#include "messagerecorder.h"
#include "security/modulerights.h"
#include "security/passwordhash.h"
#include "testsession.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace {

/** One ZlUserModule row. */
struct Right
{
    // The user code this row belongs to; rows for any other user must have no effect.
    QString user;
    int mainKey;
    // The MainKey of the parent row; the control rows below point at 30, the key of mmSXCH, and 0
    // marks a top-level row.
    int upKey;
    QString name;
    // 1 for menu rows and 0 for control rows; the "control rights leave the menu alone" case shows
    // MenuPop ignoring rows with 0.
    int ifForm;
    // 1 grants and 0 denies.
    int canPop;
};
using Rights = QList<Right>;

const QString kClerk = QStringLiteral("clerk");
// The single quote checks that a user code containing a quote still finds its own rows.
const QString kQuoted = QStringLiteral("o'b");

}

// Registers Rights as a metatype so QTest data columns can hold it.
Q_DECLARE_METATYPE(Rights)

class TstRights : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_session.reset(); }
    void init();

    void menuPop_data();
    void menuPop();
    void moduleIfTrue_data();
    void moduleIfTrue();

private:
    void insert(const Rights &rights);
    // Created once in initTestCase and used by every row; reset in cleanupTestCase.
    std::unique_ptr<TestSession> m_session;
};

void TstRights::initTestCase()
{
    SL_REQUIRE_ENGINE();
    m_session = std::make_unique<TestSession>();
    const Database &db = m_session->db();
    // "other" exists only so its rows can show that another user's rights are ignored; every user
    // gets the hash of an empty password and UseState 1.
    for (const QString &code : {kClerk, kQuoted, QStringLiteral("other")})
        db.run(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES (:c, :c, :p, 1)"),
               {{QStringLiteral("c"), code}, {QStringLiteral("p"), PasswordHash::hash(QString())}});
}

void TstRights::init()
{
    // Only the rights are cleared; the users from initTestCase stay for the whole run.
    m_session->db().run(QStringLiteral("DELETE FROM ZlUserModule"));
}

void TstRights::insert(const Rights &rights)
{
    // The name goes into both ModuleEnName and ModuleChName, so each case holds whichever of the
    // two columns the code under test reads.
    for (const Right &r : rights)
        m_session->db().run(QStringLiteral("INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, "
                                           "ModuleChName, IfForm, CanPop) VALUES (:u, :k, :up, :en, :ch, :f, :p)"),
                            {{QStringLiteral("u"), r.user},
                             {QStringLiteral("k"), r.mainKey},
                             {QStringLiteral("up"), r.upKey},
                             {QStringLiteral("en"), r.name},
                             {QStringLiteral("ch"), r.name},
                             {QStringLiteral("f"), r.ifForm},
                             {QStringLiteral("p"), r.canPop}});
}

void TstRights::menuPop_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Rights>("rights");
    // Names disabled before MenuPop runs, as a window would have them; all other items start
    // enabled.
    QTest::addColumn<QStringList>("disabledByDesign");
    QTest::addColumn<QStringList>("expectDisabled");

    const QStringList none;
    QTest::newRow("denied mmSXCH") << kClerk << Rights{{kClerk, 30, 0, "mmSXCH", 1, 0}, {kClerk, 31, 0, "mmSXTH", 1, 1}}
                                   << none << QStringList{"mmSXCH"};
    QTest::newRow("name without regard to case") << kClerk << Rights{{kClerk, 30, 0, "MMsxch", 1, 0}} << none
                                                 << QStringList{"mmSXCH"};
    // The grant enables mmSXCH even though it started disabled; mmSXSK has no row, so it keeps its
    // design state.
    QTest::newRow("grant enables an item disabled by design")
        << kClerk << Rights{{kClerk, 30, 0, "mmSXCH", 1, 1}} << QStringList{"mmSXCH", "mmSXSK"}
        << QStringList{"mmSXSK"};
    // Rows are inserted in list order, so the row with key 90 comes last in both insertion and key
    // order.
    QTest::newRow("last matching row decides: granted")
        << kClerk << Rights{{kClerk, 30, 0, "mmSXCH", 1, 0}, {kClerk, 90, 0, "mmsxch", 1, 1}} << none << none;
    QTest::newRow("last matching row decides: denied")
        << kClerk << Rights{{kClerk, 30, 0, "mmSXCH", 1, 1}, {kClerk, 90, 0, "mmSXCH", 1, 0}} << none
        << QStringList{"mmSXCH"};
    // N24 and N26 sit inside the contact submenu; denying them changes nothing.
    QTest::newRow("submenu items are not looked at")
        << kClerk << Rights{{kClerk, 40, 0, "N24", 1, 0}, {kClerk, 41, 0, "N26", 1, 0}} << none << none;
    QTest::newRow("the submenu's own item is") << kClerk << Rights{{kClerk, 40, 0, "N11", 1, 0}} << none
                                               << QStringList{"N11"};
    QTest::newRow("control rights leave the menu alone")
        << kClerk << Rights{{kClerk, 30, 0, "mmSXCH", 0, 0}} << none << none;
    QTest::newRow("another user's rights do not apply")
        << kClerk << Rights{{"other", 30, 0, "mmSXCH", 1, 0}} << none << none;
    QTest::newRow("user without rows: as designed") << kClerk << Rights{} << QStringList{"mmSXSK"}
                                                    << QStringList{"mmSXSK"};
    QTest::newRow("code with a quote") << kQuoted << Rights{{kQuoted, 30, 0, "mmSXCH", 1, 0}} << none
                                       << QStringList{"mmSXCH"};
}

void TstRights::menuPop()
{
    QFETCH(QString, user);
    QFETCH(Rights, rights);
    QFETCH(QStringList, disabledByDesign);
    QFETCH(QStringList, expectDisabled);
    insert(rights);
    m_session->setUser(user, user);

    QMenuBar bar;
    QList<QAction *> all;
    // Records each action in all in creation order, and that order fixes the order of the disabled
    // list compared below.
    auto item = [&all](QMenu *menu, const QString &name) {
        QAction *a = menu->addAction(name);
        a->setObjectName(name);
        all << a;
        return a;
    };
    QMenu *sales = bar.addMenu(QStringLiteral("【销售管理】"));
    item(sales, QStringLiteral("mmSXCH"));
    item(sales, QStringLiteral("mmSXTH"));
    sales->addSeparator();
    item(sales, QStringLiteral("mmSXSK"));
    QMenu *help = bar.addMenu(QStringLiteral("【系统帮助】"));
    QMenu *contact = help->addMenu(QStringLiteral("联系我们"));
    // The submenu's own action gets a name and joins all, so its rights apply to it, while its
    // children N24 and N26 are checked separately.
    contact->menuAction()->setObjectName(QStringLiteral("N11"));
    all << contact->menuAction();
    item(contact, QStringLiteral("N24"));
    item(contact, QStringLiteral("N26"));
    item(help, QStringLiteral("N65"));
    for (QAction *a : std::as_const(all))
        a->setEnabled(!disabledByDesign.contains(a->objectName()));

    MenuPop(&bar);

    QStringList disabled;
    for (const QAction *a : std::as_const(all))
        if (!a->isEnabled())
            disabled << a->objectName();
    // QCOMPARE compares the lists in order, so expectations follow creation order: mmSXCH, mmSXTH,
    // mmSXSK, N11, N24, N26, N65.
    QCOMPARE(disabled, expectDisabled);
}

void TstRights::moduleIfTrue_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<Rights>("rights");
    QTest::addColumn<QStringList>("expectDisabled");

    // The window disables btnSave itself; mmSXCH is key 30, mmSXTH key 31.
    const Rights menu{{kClerk, 30, 0, "mmSXCH", 1, 1}, {kClerk, 31, 0, "mmSXTH", 1, 1}};
    // btnAdd has UpKey 30, so it hangs under mmSXCH and is denied; btnSave appears because the
    // window disables it itself.
    QTest::newRow("denied child") << kClerk << "mmSXCH" << (menu + Rights{{kClerk, 301, 30, "btnAdd", 0, 0}})
                                  << QStringList{"btnAdd", "btnSave"};
    QTest::newRow("child name differs only in case")
        << kClerk << "mmSXCH" << (menu + Rights{{kClerk, 301, 30, "BTNADD", 0, 0}}) << QStringList{"btnAdd", "btnSave"};
    QTest::newRow("parent name differs only in case")
        << kClerk << "MMSXCH" << (menu + Rights{{kClerk, 301, 30, "btnAdd", 0, 0}}) << QStringList{"btnAdd", "btnSave"};
    // btnPrint is a child of the frame, not of the window, and is still found.
    QTest::newRow("control inside a frame") << kClerk << "mmSXCH"
                                            << (menu + Rights{{kClerk, 302, 30, "btnPrint", 0, 0}})
                                            << QStringList{"btnSave", "btnPrint"};
    // CanPop 1 on btnSave leaves it disabled, so a grant never overrides the window's own state.
    QTest::newRow("a grant never enables") << kClerk << "mmSXCH" << (menu + Rights{{kClerk, 303, 30, "btnSave", 0, 1}})
                                           << QStringList{"btnSave"};
    // UpKey 31 belongs to mmSXTH, not to the parent mmSXCH being tested.
    QTest::newRow("children of another parent ignored")
        << kClerk << "mmSXCH" << (menu + Rights{{kClerk, 311, 31, "btnAdd", 0, 0}}) << QStringList{"btnSave"};
    QTest::newRow("another user's denial ignored")
        << kClerk << "mmSXCH"
        << (menu + Rights{{"other", 30, 0, "mmSXCH", 1, 1}, {"other", 301, 30, "btnAdd", 0, 0}})
        << QStringList{"btnSave"};
    QTest::newRow("user without rows: as designed") << kClerk << "mmSXCH" << Rights{} << QStringList{"btnSave"};
    QTest::newRow("code with a quote")
        << kQuoted << "mmSXCH" << Rights{{kQuoted, 30, 0, "mmSXCH", 1, 1}, {kQuoted, 301, 30, "btnDel", 0, 0}}
        << QStringList{"btnDel", "btnSave"};
}

void TstRights::moduleIfTrue()
{
    QFETCH(QString, user);
    QFETCH(QString, parent);
    QFETCH(Rights, rights);
    QFETCH(QStringList, expectDisabled);
    insert(rights);
    m_session->setUser(user, user);

    QWidget window;
    QList<QWidget *> controls;
    auto button = [&controls](QWidget *owner, const QString &name) {
        auto *b = new QPushButton(name, owner);
        b->setObjectName(name);
        controls << b;
        return b;
    };
    button(&window, QStringLiteral("btnAdd"));
    button(&window, QStringLiteral("btnDel"));
    // Disabled before ModuleIfTrue runs, as the window itself would do.
    button(&window, QStringLiteral("btnSave"))->setEnabled(false);
    auto *frame = new QFrame(&window);
    button(frame, QStringLiteral("btnPrint"));

    ModuleIfTrue(parent, &window);

    QStringList disabled;
    for (const QWidget *w : std::as_const(controls))
        if (!w->isEnabled())
            disabled << w->objectName();
    // Expected lists follow creation order: btnAdd, btnDel, btnSave, btnPrint.
    QCOMPARE(disabled, expectDisabled);
    // Only the named controls may change; the window and the frame that holds btnPrint stay
    // enabled.
    QVERIFY(window.isEnabled());
    QVERIFY(frame->isEnabled());
}

// QTEST_MAIN creates a widget application, which the QMenuBar and QWidget objects need.
QTEST_MAIN(TstRights)
#include "tst_rights.moc"

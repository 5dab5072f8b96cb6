/*
 * Tests the product, partner and employee picker dialogs against a test database. initTestCase
 * seeds a class tree, products, partners and employees, including disabled rows, a barcode shared
 * by three products, and codes holding %, _ and a quote. Each test opens a picker the way a bill
 * does, usually through runPicker, and drives the modal dialog from a ModalDriver callback while
 * it is shown. It then checks the getter's text and how many message boxes the MessageRecorder
 * caught. init and cleanup give every test a fresh recorder and delete saved grid layouts.
 * unreachableAccountSet closes the database connections, so it runs last.
 */
#include "app/mainwindow.h"
#include "app/session.h"
#include "bills/pickers/pickergrid.h"
#include "bills/pickers/selectcustom.h"
#include "bills/pickers/selectemp.h"
#include "bills/pickers/selectsp.h"
#include "data/sqllistmodel.h"
#include "masterdata/customers/editcustom.h"
#include "masterdata/customerstore.h"
#include "masterdata/employees/editemployee.h"
#include "masterdata/employeestore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/products/editsp.h"
#include "masterdata/productstore.h"
#include "messagerecorder.h"
#include "testsession.h"
#include "modaldriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Kind picks which of the three pickers a data row exercises. Q_DECLARE_METATYPE below lets it be
// a QTest column.
enum class Kind { Sp, Cus, Emp };

QString keyEditName(Kind kind)
{
    // Only the product picker names its keyword box edtSpKey. The partner and employee pickers
    // both use edtCustom.
    return kind == Kind::Sp ? QStringLiteral("edtSpKey") : QStringLiteral("edtCustom");
}


// child stops the whole run with qFatal when no child of that type and name exists, so callers can
// use the pointer without a null check.
template<class T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// A real left mouse click goes through the button's usual clicked handling rather than calling a
// slot directly.
void click(QWidget *parent, const QString &name)
{
    QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
}

/** Every row's key, reading all pages. */
QStringList listed(PickerDialog *d)
{
    // The model loads in pages. Without the fetchMore loop, rowCount would count only the rows
    // loaded so far and the key list would be short.
    SqlListModel *m = d->model();
    while (m->canFetchMore())
        m->fetchMore();
    QStringList out;
    // The first key field of the query names the column that identifies a row, such as a product
    // code. Each row's value is read by that column name.
    const QString key = m->query().keyFields().first();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->value(r, key).toString();
    return out;
}

// The list is taken by value, so the caller's list is left unsorted. Tests compare against it when
// grid order does not matter.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The search field is chosen by its visible caption, the keyword is typed, and btnQuery runs the
// search exactly as a user would.
void searchFor(PickerDialog *d, Kind kind, const QString &caption, const QString &keyword)
{
    auto *field = child<QComboBox>(d, QStringLiteral("cbbField"));
    field->setCurrentIndex(field->findText(caption));
    // A failed QVERIFY2 inside this void helper is recorded and returns from the helper only. The
    // calling test goes on.
    QVERIFY2(field->currentIndex() >= 0, qPrintable(caption));
    child<QLineEdit>(d, keyEditName(kind))->setText(keyword);
    click(d, QStringLiteral("btnQuery"));
}

void selectKey(PickerDialog *d, const QString &key)
{
    // findRow only finds rows the model has loaded. The seed data is small enough for the first
    // page.
    const int row = d->model()->findRow(key);
    QVERIFY2(row >= 0, qPrintable(key));
    // Making the row current in column 0 is enough for the select, Enter and double-click paths to
    // take that row.
    d->grid()->setCurrentIndex(d->model()->index(row, 0));
}

/** Opens the picker of `kind` as a bill would, drives it, and returns its getter's text. */
QString runPicker(Kind kind, const std::function<void(PickerDialog *)> &drive)
{
    // The driver is created before the picker opens, so drive runs on the dialog while it is
    // shown. The open call returns after the dialog closes, and only then is the getter read.
    ModalDriver<PickerDialog> driver(drive);
    QString result;
    switch (kind) {
    case Kind::Sp: {
        // The product picker is opened through ShowSpInfo, as a bill does. The other two are
        // opened with exec.
        TfrmSelectSp p;
        p.ShowSpInfo();
        result = p.GetSpCode();
        break;
    }
    case Kind::Cus: {
        TfrmSelectCustom p;
        p.exec();
        result = p.GetCusCode();
        break;
    }
    case Kind::Emp: {
        TfrmSelectEmp p;
        p.exec();
        result = p.GetEmpCode();
        break;
    }
    }
    // If the dialog never opened, drive never ran. That gives only a warning, and the getter's
    // text is returned anyway.
    if (!driver.ran())
        qWarning("the picker did not open");
    return result;
}

QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    // MatchRecursive searches every level of the class tree. The first exact match wins, and
    // nullptr means the name is absent.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// These are the eight seeded products in state 启用. SP-A11-004 and SP-B-006 are disabled and
// missing from every picker list.
const QStringList kEnabledProducts = {QStringLiteral("SP-A-001"), QStringLiteral("SP-A1-002"), QStringLiteral("SP-A11-003"),
                                      QStringLiteral("SP-B-005"), QStringLiteral("SP%01"),     QStringLiteral("SP_01"),
                                      QStringLiteral("SPx01"),    QStringLiteral("Q'1")};
// SP-A11-003, SP-A11-004 and SP-B-005 all carry this barcode. SP-A11-004 is disabled, which leaves
// two usable sharers.
const QString kSharedSn = QStringLiteral("6901234567892");

} // namespace

Q_DECLARE_METATYPE(Kind)

class TstPickers : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase seeds data once for all tests. init and cleanup run around every test.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void leavingGivesEmpty_data();
    void leavingGivesEmpty();
    void search_data();
    void search();
    void searchMessages_data();
    void searchMessages();
    void enterInKeywordSearches();
    void searchFieldChosenOnOpening_data();
    void searchFieldChosenOnOpening();
    void tabReachesTheGridAndEnterTakesTheRow_data();
    void tabReachesTheGridAndEnterTakesTheRow();
    void initialListsHoldOnlyUsableRows_data();
    void initialListsHoldOnlyUsableRows();
    void classNodeListsSubtree_data();
    void classNodeListsSubtree();
    void clickOnListedNodeAfterSearch();
    void barcodeModeShowsExactlyTheSharers();
    void barcodeLookup_data();
    void barcodeLookup();
    void choosing_data();
    void choosing();
    void nothingToChoose_data();
    void nothingToChoose();
    void stockFooterAndHiddenColumns_data();
    void stockFooterAndHiddenColumns();
    void layoutSavedAndRestored_data();
    void layoutSavedAndRestored();
    void titleClickSortsAndSearchKeepsOrder();
    void addButtonFollowsMenu_data();
    void addButtonFollowsMenu();
    void addReloadsList_data();
    void addReloadsList();
    // Closes the connection: keep it last.
    void unreachableAccountSet();

private:
    // Every store in the tests shares the session's one database connection.
    const Database &db() { return m_session->db(); }
    // An unknown name gives 0 from QHash::value. 0 is also the parent id passed for top-level
    // classes.
    int classId(const QString &name) const { return m_classes.value(name); }

    // The session is created in initTestCase and destroyed in cleanupTestCase, so every test sees
    // the same seeded data.
    std::unique_ptr<TestSession> m_session;
    // The recorder is replaced before each test, so the message counts the tests check start from
    // zero every time.
    std::unique_ptr<MessageRecorder> m_rec;
    // This maps class name to the id that addChild returned. Product seeding and the class-tree
    // tests use it.
    QHash<QString, int> m_classes;
};

void TstPickers::initTestCase()
{
    SL_REQUIRE_ENGINE();
    // A closing picker may be the only window. This setting keeps the application from quitting
    // when it closes.
    QApplication::setQuitOnLastWindowClosed(false);
    m_session = std::make_unique<TestSession>();
    const QString oper = QStringLiteral("超级管理员");

    // Each addChild returns the new class id, which is the parent of the next call. That builds 饮料
    // > 果汁 > 橙汁, three levels deep, plus a second top class 日用, so the order of these calls
    // matters.
    const ProductClassStore classes(db());
    m_classes[QStringLiteral("饮料")] = classes.addChild(0, QStringLiteral("饮料"), oper);
    m_classes[QStringLiteral("果汁")] = classes.addChild(classId(QStringLiteral("饮料")), QStringLiteral("果汁"), oper);
    m_classes[QStringLiteral("橙汁")] = classes.addChild(classId(QStringLiteral("果汁")), QStringLiteral("橙汁"), oper);
    m_classes[QStringLiteral("日用")] = classes.addChild(0, QStringLiteral("日用"), oper);

    // P holds the seed rows as plain UTF-8 strings. The loop below converts them to product
    // fields.
    struct P { const char *code, *name, *cls, *sn, *dw, *price, *state, *count; };
    // The rows cover disabled products, a barcode shared by three products, one product per class
    // level, a price with four decimals, and codes containing %, _, a letter and a quote.
    const P products[] = {
        {"SP-A-001", "可乐", "饮料", "6900000000001", "瓶", "3.5", "启用", "10"},
        {"SP-A1-002", "苹果汁", "果汁", "6900000000002", "瓶", "5", "启用", "2.5"},
        {"SP-A11-003", "鲜橙汁", "橙汁", "6901234567892", "瓶", "6.8", "启用", "0"},
        {"SP-A11-004", "停售橙汁", "橙汁", "6901234567892", "瓶", "6", "停用", "100"},
        {"SP-B-005", "牙刷", "日用", "6901234567892", "支", "1234.5678", "启用", "1"},
        {"SP-B-006", "停用牙膏", "日用", "6900000000099", "支", "2", "停用", "7"},
        {"SP%01", "百分比", "日用", "", "支", "1", "启用", "0"},
        {"SP_01", "下划线", "日用", "", "支", "1", "启用", "0"},
        {"SPx01", "字母", "日用", "", "支", "1", "启用", "0"},
        {"Q'1", "O'Neil牙膏", "日用", "", "支", "1", "启用", "0"},
    };
    const ProductStore store(db());
    for (const P &p : products) {
        ZlSpInfo sp;
        sp.SpCode = QString::fromUtf8(p.code);
        sp.SpName = QString::fromUtf8(p.name);
        sp.SpClass = classId(QString::fromUtf8(p.cls));
        sp.SpSn = QString::fromUtf8(p.sn);
        sp.SpDw = QString::fromUtf8(p.dw);
        sp.SpKg = QStringLiteral("标准");
        // Money::parse is dereferenced without a check, so every seeded price must be a valid
        // number.
        sp.SpOutPrice = *Money::parse(QString::fromUtf8(p.price));
        sp.SpState = QString::fromUtf8(p.state);
        // insert writes the product. The separate UPDATE that follows sets the stock it cannot.
        store.insert(sp, oper);
        // Stock is no editor field; the picker only shows it.
        db().run(QStringLiteral("UPDATE ZlSpInfo SET SpCount = :c WHERE SpCode = :code"),
                 {{QStringLiteral("c"), Money::parse(QString::fromUtf8(p.count))->toDb()},
                  {QStringLiteral("code"), sp.SpCode}});
    }

    struct C { const char *code, *name, *state; };
    // KH002 is disabled, GY001 becomes a supplier below, and K%1, K_1 and KX1 test literal
    // matching of % and _.
    const C partners[] = {{"KH001", "华达贸易", "启用"}, {"KH002", "停用客户", "停用"}, {"GY001", "供应商甲", "启用"},
                          {"K%1", "百分公司", "启用"},  {"K_1", "下划公司", "启用"},  {"KX1", "字母公司", "启用"}};
    const CustomerStore customers(db());
    for (const C &c : partners) {
        ZlCustom cus;
        cus.CusCode = QString::fromUtf8(c.code);
        cus.CusName = QString::fromUtf8(c.name);
        cus.CusState = QString::fromUtf8(c.state);
        cus.CusMan = QStringLiteral("联系人");
        customers.insert(cus, oper);
    }
    // Suppliers and other partners are chosen like customers.
    db().run(QStringLiteral("UPDATE ZlCustom SET CusType = :t WHERE CusCode = :c"),
             {{QStringLiteral("t"), QStringLiteral("供应商")}, {QStringLiteral("c"), QStringLiteral("GY001")}});

    struct E { const char *code, *name, *state; };
    // E02 has left (离职), so the employee picker never lists them. E%4 has % in both its code and
    // its name.
    const E staff[] = {{"E01", "张三", "在职"}, {"E02", "李四", "离职"}, {"E03", "王五", "在职"}, {"E%4", "赵%六", "在职"}};
    const EmployeeStore employees(db());
    for (const E &e : staff) {
        ZlEmployee emp;
        emp.EmpCode = QString::fromUtf8(e.code);
        emp.EmpName = QString::fromUtf8(e.name);
        emp.EmpState = QString::fromUtf8(e.state);
        emp.EmpInDate = QDate(2020, 3, 1);
        employees.insert(emp, oper);
    }
}

void TstPickers::cleanupTestCase()
{
    // Destroying the session here releases the database before the application exits.
    m_session.reset();
}

void TstPickers::init()
{
    // A new recorder means each test's message count starts at 0.
    m_rec = std::make_unique<MessageRecorder>();
}

void TstPickers::cleanup()
{
    // The saved grid layouts of the three pickers are deleted after every test. That keeps resized
    // or hidden columns from carrying into other tests and lets layoutSavedAndRestored start with
    // no file.
    m_rec.reset();
    for (const char *name : {"frmSelectSp", "frmSelectCustom", "frmSelectEmp"})
        QFile::remove(m_session->home().file(QStringLiteral("GridDB/%1.db").arg(QLatin1String(name))));
}

// --- leaving and choosing ----------------------------------------------------------------------

void TstPickers::leavingGivesEmpty_data()
{
    // Three kinds times three ways of leaving gives nine rows.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("how");
    const QList<std::tuple<const char *, Kind, QString>> kinds = {
        {"product", Kind::Sp, QStringLiteral("SP-A-001")},
        {"partner", Kind::Cus, QStringLiteral("KH001")},
        {"employee", Kind::Emp, QStringLiteral("E01")}};
    for (const auto &[name, kind, key] : kinds)
        for (const char *how : {"return button", "escape", "window frame"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(how))))
                << kind << key << QString::fromLatin1(how);
}

void TstPickers::leavingGivesEmpty()
{
    QFETCH(Kind, kind);
    QFETCH(QString, key);
    QFETCH(QString, how);

    // The same window is used twice: a choice made the first time must not survive leaving the second.
    const auto chooseThenLeave = [&](auto &picker, const auto &open, const auto &result) {
        {
            // The first driver chooses the row with btnSelect. Its inner scope destroys it before
            // the second driver exists, so only one driver is waiting at a time.
            ModalDriver<PickerDialog> first([&](PickerDialog *d) {
                selectKey(d, key);
                click(d, QStringLiteral("btnSelect"));
            });
            open(picker);
        }
        // The first opening must produce a choice, or emptiness after leaving would prove nothing.
        QVERIFY(!result(picker).isEmpty());
        // The same row is selected again before leaving, so an empty result shows that leaving
        // clears the choice and not just that nothing was selected.
        ModalDriver<PickerDialog> second([&](PickerDialog *d) {
            selectKey(d, key);
            if (how == QLatin1String("return button"))
                click(d, QStringLiteral("btnClose"));
            else if (how == QLatin1String("escape"))
                QTest::keyClick(d->grid(), Qt::Key_Escape);
            else
                d->close();
            // Visibility is checked inside the callback because the dialog is still alive there.
            QVERIFY(!d->isVisible());
        });
        open(picker);
        // second.ran() confirms the second opening actually happened on the same object.
        QVERIFY(second.ran());
        // Leaving by btnClose, Escape on the grid, or closing the window all give an empty result.
        QCOMPARE(result(picker), QString());
    };
    switch (kind) {
    case Kind::Sp: {
        TfrmSelectSp p;
        chooseThenLeave(p, [](TfrmSelectSp &s) { s.ShowSpInfo(); }, [](TfrmSelectSp &s) { return s.GetSpCode(); });
        // For products, the full record getter is also empty after leaving, not only the code.
        QVERIFY(!p.GetSpInfo());
        break;
    }
    case Kind::Cus: {
        TfrmSelectCustom p;
        chooseThenLeave(p, [](TfrmSelectCustom &s) { s.exec(); }, [](TfrmSelectCustom &s) { return s.GetCusCode(); });
        break;
    }
    case Kind::Emp: {
        TfrmSelectEmp p;
        chooseThenLeave(p, [](TfrmSelectEmp &s) { s.exec(); }, [](TfrmSelectEmp &s) { return s.GetEmpCode(); });
        break;
    }
    }
    // Leaving is silent: no message box is shown in any of the nine ways.
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::choosing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    // Each getter answers in its own form: the product picker gives the code, the partner picker
    // gives code, a parenthesis and name, and the employee picker gives the name.
    const QList<std::tuple<const char *, Kind, QString, QString>> kinds = {
        {"product", Kind::Sp, QStringLiteral("SP-B-005"), QStringLiteral("SP-B-005")},
        {"partner", Kind::Cus, QStringLiteral("GY001"), QStringLiteral("GY001)供应商甲")},
        {"employee", Kind::Emp, QStringLiteral("E03"), QStringLiteral("王五")}};
    for (const auto &[name, kind, key, expected] : kinds)
        for (const char *how : {"select button", "double click", "enter"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(how))))
                << kind << key << QString::fromLatin1(how) << expected;
    // A double click on the dialog's own surface, at the centre of lblHint, also takes the current
    // row.
    QTest::newRow("partner, double click on the window")
        << Kind::Cus << QStringLiteral("KX1") << QStringLiteral("window") << QStringLiteral("KX1)字母公司");
}

void TstPickers::choosing()
{
    QFETCH(Kind, kind);
    QFETCH(QString, key);
    QFETCH(QString, how);
    QFETCH(QString, expected);

    // The dialog is destroyed once runPicker returns, so whether it closed is recorded inside the
    // callback.
    bool closed = false;
    const QString result = runPicker(kind, [&](PickerDialog *d) {
        selectKey(d, key);
        const QModelIndex index = d->grid()->currentIndex();
        if (how == QLatin1String("select button")) {
            click(d, QStringLiteral("btnSelect"));
        } else if (how == QLatin1String("double click")) {
            // visualRect is invalid for a row that is not in view. The check keeps the double
            // click from landing on nothing.
            const QRect cell = d->grid()->visualRect(index);
            QVERIFY(cell.isValid());
            QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        } else if (how == QLatin1String("window")) {
            const QWidget *hint = child<QWidget>(d, QStringLiteral("lblHint"));
            QTest::mouseDClick(d, Qt::LeftButton, {}, hint->geometry().center());
        } else {
            // The grid gets focus first so that Return reaches the grid and not the keyword box.
            d->grid()->setFocus();
            QTest::keyClick(d->grid(), Qt::Key_Return);
        }
        closed = !d->isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(result, expected);
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::nothingToChoose_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    // Each row pairs the picker's first search field caption with the message it shows when the
    // list is empty.
    QTest::newRow("product") << Kind::Sp << QStringLiteral("商品编码") << QStringLiteral("没有商品信息。");
    QTest::newRow("partner") << Kind::Cus << QStringLiteral("往来单位简码") << QStringLiteral("没有往来单位信息。");
    QTest::newRow("employee") << Kind::Emp << QStringLiteral("工号") << QStringLiteral("没有经手人信息。");
}

void TstPickers::nothingToChoose()
{
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QString, message);

    const QString result = runPicker(kind, [&](PickerDialog *d) {
        // No seeded code contains this keyword, so the search leaves the list empty.
        searchFor(d, kind, caption, QStringLiteral("无此编码"));
        QCOMPARE(d->model()->rowCount(), 0);
        // Choosing from an empty list keeps the dialog open and shows one warning titled 系统警告.
        click(d, QStringLiteral("btnSelect"));
        QVERIFY(d->isVisible());
        QCOMPARE(m_rec->count(), 1);
        QCOMPARE(m_rec->lastText(), message);
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("系统警告"));
        // A double click below the (missing) rows answers the same.
        QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(d->isVisible());
        // The double click on the empty grid adds a second message with the same text.
        QCOMPARE(m_rec->count(), 2);
        QCOMPARE(m_rec->lastText(), message);
    });
    // Neither attempt chose anything, so the getter is empty.
    QCOMPARE(result, QString());
}

// --- searching ---------------------------------------------------------------------------------

void TstPickers::search_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected");

    const QString code = QStringLiteral("商品编码");
    // "-00" occurs in six codes. SP-A11-004 and SP-B-006 are disabled, which leaves four, and
    // these come from two top classes.
    QTest::newRow("product code anywhere, every class")
        << Kind::Sp << code << QStringLiteral("-00")
        << QStringList{"SP-A-001", "SP-A1-002", "SP-A11-003", "SP-B-005"};
    QTest::newRow("product code inside, disabled left out")
        << Kind::Sp << code << QStringLiteral("A1") << QStringList{"SP-A1-002", "SP-A11-003"};
    // "  sp-b " is trimmed and matched without case. SP-B-006 also matches but is disabled, so
    // only SP-B-005 remains.
    QTest::newRow("product code, keyword trimmed and case ignored")
        << Kind::Sp << code << QStringLiteral("  sp-b ") << QStringList{"SP-B-005"};
    // % is matched as a plain character. As an SQL LIKE wildcard it would match every row.
    QTest::newRow("percent is literal") << Kind::Sp << code << QStringLiteral("%") << QStringList{"SP%01"};
    // "P_0" must not match SPx01 or SP%01 through _ as a single-character wildcard. Only SP_01
    // contains it literally.
    QTest::newRow("underscore is literal") << Kind::Sp << code << QStringLiteral("P_0") << QStringList{"SP_01"};
    QTest::newRow("quote is literal") << Kind::Sp << code << QStringLiteral("'") << QStringList{"Q'1"};
    // "p%0" matches SP%01 only when % is literal and case is ignored.
    QTest::newRow("percent inside a keyword") << Kind::Sp << code << QStringLiteral("p%0") << QStringList{"SP%01"};
    QTest::newRow("product name, disabled left out")
        << Kind::Sp << QStringLiteral("商品名称") << QStringLiteral("橙汁") << QStringList{"SP-A11-003"};
    QTest::newRow("product name with a quote")
        << Kind::Sp << QStringLiteral("商品名称") << QStringLiteral("O'Neil") << QStringList{"Q'1"};
    QTest::newRow("product unit")
        << Kind::Sp << QStringLiteral("单位") << QStringLiteral("瓶") << QStringList{"SP-A-001", "SP-A1-002", "SP-A11-003"};
    QTest::newRow("only a disabled product matches") << Kind::Sp << code << QStringLiteral("B-006") << QStringList{};
    QTest::newRow("product barcode, disabled left out")
        << Kind::Sp << QStringLiteral("条码") << kSharedSn << QStringList{"SP-A11-003", "SP-B-005"};
    // A search matches any part of the barcode. This prefix occurs in the first two products'
    // barcodes only.
    QTest::newRow("product barcode, part of it")
        << Kind::Sp << QStringLiteral("条码") << QStringLiteral("690000000000") << QStringList{"SP-A-001", "SP-A1-002"};

    QTest::newRow("partner code percent")
        << Kind::Cus << QStringLiteral("往来单位简码") << QStringLiteral("%") << QStringList{"K%1"};
    QTest::newRow("partner code underscore")
        << Kind::Cus << QStringLiteral("往来单位简码") << QStringLiteral("_") << QStringList{"K_1"};
    // Only the disabled partner's name contains 客户, so nothing is listed.
    QTest::newRow("partner name, disabled left out")
        << Kind::Cus << QStringLiteral("往来单位名称") << QStringLiteral("客户") << QStringList{};
    // A supplier is listed by the partner picker just as a customer is.
    QTest::newRow("partner name, a supplier too")
        << Kind::Cus << QStringLiteral("往来单位名称") << QStringLiteral("供应商") << QStringList{"GY001"};

    // Only E02 has 李 in the name, and E02 has left, so nothing is listed.
    QTest::newRow("employee name, one who left is left out")
        << Kind::Emp << QStringLiteral("姓名") << QStringLiteral("李") << QStringList{};
    QTest::newRow("employee name percent")
        << Kind::Emp << QStringLiteral("姓名") << QStringLiteral("%") << QStringList{"E%4"};
    // "e0" ignores case and matches E01 and E03. E02 is left out because that employee has left.
    QTest::newRow("employee code")
        << Kind::Emp << QStringLiteral("工号") << QStringLiteral("e0") << QStringList{"E01", "E03"};
}

void TstPickers::search()
{
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);

    runPicker(kind, [&](PickerDialog *d) {
        // The tree is narrowed to the leaf class first, to show that the search then looks in
        // every class, not only the selected one.
        if (kind == Kind::Sp) {
            // The search replaces the class filter: it looks in every class.
            auto *tree = child<QTreeWidget>(d, QStringLiteral("tvClass"));
            tree->setCurrentItem(node(tree, QStringLiteral("橙汁")));
            QCOMPARE(listed(d), QStringList{"SP-A11-003"});
        }
        searchFor(d, kind, caption, keyword);
        // Both sides are sorted, so the grid's own order does not matter here.
        QCOMPARE(sorted(listed(d)), sorted(expected));
    });
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::searchMessages_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("message");
    // The caption is a field whose blank-keyword case is checked. The no-field case uses an empty
    // caption.
    const QList<std::tuple<const char *, Kind, QString>> kinds = {
        {"product", Kind::Sp, QStringLiteral("商品名称")},
        {"partner", Kind::Cus, QStringLiteral("联系人")},
        {"employee", Kind::Emp, QStringLiteral("性别")}};
    for (const auto &[name, kind, caption] : kinds) {
        // Each kind gets two rows: a keyword with no field chosen, and a field chosen with a
        // keyword of only spaces.
        QTest::newRow(qPrintable(QStringLiteral("%1, no field").arg(QLatin1String(name))))
            << kind << QString() << QStringLiteral("可") << QStringLiteral("请选择一个查询字段。");
        QTest::newRow(qPrintable(QStringLiteral("%1, blank keyword").arg(QLatin1String(name))))
            << kind << caption << QStringLiteral("   ") << QStringLiteral("请输入查询关键字。");
    }
}

void TstPickers::searchMessages()
{
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QString, keyword);
    QFETCH(QString, message);

    runPicker(kind, [&](PickerDialog *d) {
        // The list before the search is kept to show that a rejected search changes nothing.
        const QStringList before = listed(d);
        QVERIFY(!before.isEmpty());
        auto *field = child<QComboBox>(d, QStringLiteral("cbbField"));
        // The combo is not editable, so setCurrentIndex(-1) leaves it with no text at all.
        QVERIFY(!field->isEditable());
        // The window opens with the first field chosen; the program may still leave none.
        field->setCurrentIndex(caption.isEmpty() ? -1 : field->findText(caption));
        auto *key = child<QLineEdit>(d, keyEditName(kind));
        key->setText(keyword);
        // The grid takes focus before the click. A later focus check on the keyword box then shows
        // that the dialog moved focus there after the blank-keyword warning.
        d->grid()->setFocus();
        click(d, QStringLiteral("btnQuery"));
        QCOMPARE(m_rec->count(), 1);
        QCOMPARE(m_rec->lastText(), message);
        QCOMPARE(m_rec->lastTitle(), QStringLiteral("系统警告"));
        if (caption.isEmpty())
            field->hidePopup();
        else
            QCOMPARE(d->focusWidget(), key);
        // After either warning, the list is exactly as it was before the search.
        QCOMPARE(listed(d), before);
    });
}

void TstPickers::enterInKeywordSearches()
{
    runPicker(Kind::Cus, [&](PickerDialog *d) {
        auto *field = child<QComboBox>(d, QStringLiteral("cbbField"));
        // Enter in the combo goes on to the keyword.
        field->setCurrentIndex(field->findText(QStringLiteral("往来单位简码")));
        field->setFocus();
        // Return in the field combo moves focus on to the keyword box and does not search or
        // close.
        QTest::keyClick(field, Qt::Key_Return);
        auto *key = child<QLineEdit>(d, QStringLiteral("edtCustom"));
        QCOMPARE(d->focusWidget(), key);

        key->setText(QStringLiteral("KH"));
        // Return in the keyword box runs the search. The dialog stays open and shows only KH001.
        QTest::keyClick(key, Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(listed(d), QStringList{"KH001"});
        QCOMPARE(d->focusWidget(), key);
        // The keyword stays focused and selected, so the next thing typed replaces it.
        QCOMPARE(key->selectedText(), QStringLiteral("KH"));
    });
    QCOMPARE(m_rec->count(), 0);
}

// --- what is listed ------------------------------------------------------------------------------

void TstPickers::searchFieldChosenOnOpening_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("keyword"); // searched in the first field
    // The found lists are compared against sorted lists, so they are written in sorted order.
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("otherField");
    QTest::addColumn<QString>("otherKeyword");
    QTest::addColumn<QStringList>("otherFound");
    QTest::newRow("product") << Kind::Sp << "SP-B" << QStringList{"SP-B-005"} << "商品名称" << "橙汁"
                             << QStringList{"SP-A11-003"};
    QTest::newRow("partner") << Kind::Cus << "KH" << QStringList{"KH001"} << "往来单位名称" << "供应商"
                             << QStringList{"GY001"};
    QTest::newRow("employee") << Kind::Emp << "E0" << QStringList{"E01", "E03"} << "姓名" << "王"
                              << QStringList{"E03"};
}

void TstPickers::searchFieldChosenOnOpening()
{
    QFETCH(Kind, kind);
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    QFETCH(QString, otherField);
    QFETCH(QString, otherKeyword);
    QFETCH(QStringList, otherFound);

    // Straight into the keyword and Enter: a field is chosen already.
    const auto typeAndEnter = [&](PickerDialog *d, const QString &text) {
        // The box gets focus before the text is typed so that Return goes to it.
        auto *key = child<QLineEdit>(d, keyEditName(kind));
        key->setFocus();
        key->setText(text);
        QTest::keyClick(key, Qt::Key_Return);
    };
    // Twice, as a bill opens a new picker each time.
    for (int opening = 0; opening < 2; ++opening) {
        // Each runPicker builds a new dialog, as a bill does. Both times the first field is
        // current and the search works without choosing one.
        runPicker(kind, [&](PickerDialog *d) {
            auto *field = child<QComboBox>(d, QStringLiteral("cbbField"));
            QCOMPARE(field->currentIndex(), 0);
            typeAndEnter(d, keyword);
            QCOMPARE(sorted(listed(d)), found);
        });
    }
    QCOMPARE(m_rec->count(), 0);

    // The same window opened again keeps the field last chosen in it.
    const auto reopened = [&](PickerDialog &d, const std::function<void()> &show) {
        {
            // On the first opening of this one object, another field is chosen and searched.
            ModalDriver<PickerDialog> first([&](PickerDialog *p) {
                auto *field = child<QComboBox>(p, QStringLiteral("cbbField"));
                field->setCurrentIndex(field->findText(otherField));
                typeAndEnter(p, otherKeyword);
            });
            show();
            QVERIFY(first.ran());
        }
        ModalDriver<PickerDialog> second([&](PickerDialog *p) {
            // The second opening of the same object still shows the field chosen last time, and
            // searching with it gives otherFound.
            QCOMPARE(child<QComboBox>(p, QStringLiteral("cbbField"))->currentText(), otherField);
            typeAndEnter(p, otherKeyword);
            QCOMPARE(sorted(listed(p)), otherFound);
        });
        show();
        QVERIFY(second.ran());
    };
    switch (kind) {
    case Kind::Sp: {
        TfrmSelectSp p;
        reopened(p, [&] { p.ShowSpInfo(); });
        break;
    }
    case Kind::Cus: {
        TfrmSelectCustom p;
        reopened(p, [&] { p.exec(); });
        break;
    }
    case Kind::Emp: {
        TfrmSelectEmp p;
        reopened(p, [&] { p.exec(); });
        break;
    }
    }
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::tabReachesTheGridAndEnterTakesTheRow_data()
{
    QTest::addColumn<Kind>("kind");
    // The expected values are in each getter's own form: code, code)name, or name.
    QTest::addColumn<QString>("expected"); // the second row's key, taken with Enter
    QTest::newRow("product") << Kind::Sp << "SP%01";
    QTest::newRow("partner") << Kind::Cus << "K%1)百分公司";
    QTest::newRow("employee") << Kind::Emp << "张三";
}

void TstPickers::tabReachesTheGridAndEnterTakesTheRow()
{
    QFETCH(Kind, kind);
    QFETCH(QString, expected);
    const QString result = runPicker(kind, [&](PickerDialog *d) {
        // The window must be active for the key events sent to windowHandle to reach its focused
        // widget.
        QVERIFY(QTest::qWaitForWindowActive(d));
        auto *key = child<QLineEdit>(d, keyEditName(kind));
        key->setFocus();
        const auto inGrid = [d] { return d->focusWidget() == d->grid(); };
        // At most twelve Tabs are sent, so a focus chain that never reaches the grid fails the
        // check below instead of looping forever.
        for (int i = 0; i < 12 && !inGrid(); ++i)
            QTest::keyClick(d->windowHandle(), Qt::Key_Tab);
        QVERIFY(inGrid());
        // Tab goes on past the grid, and Shift+Tab comes back to it.
        QTest::keyClick(d->windowHandle(), Qt::Key_Tab);
        QVERIFY(!inGrid());
        QTest::keyClick(d->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(inGrid());
        // Down to the second row of the list as it is sorted, then Enter.
        d->grid()->setCurrentIndex(d->model()->index(0, d->grid()->currentIndex().column()));
        QTest::keyClick(d->windowHandle(), Qt::Key_Down);
        QCOMPARE(d->grid()->currentIndex().row(), 1);
        // Return on the grid takes the current row and closes the dialog.
        QTest::keyClick(d->windowHandle(), Qt::Key_Return);
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(result, expected);
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::initialListsHoldOnlyUsableRows_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("expected");
    // The product picker opens on the root class, so it lists every enabled product.
    QTest::newRow("enabled products") << Kind::Sp << kEnabledProducts;
    // Partners of every type are listed, the supplier GY001 among them, and the disabled KH002 is
    // left out.
    QTest::newRow("enabled partners of every type")
        << Kind::Cus << QStringList{"KH001", "GY001", "K%1", "K_1", "KX1"};
    QTest::newRow("employed staff") << Kind::Emp << QStringList{"E01", "E03", "E%4"};
}

void TstPickers::initialListsHoldOnlyUsableRows()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, expected);
    runPicker(kind, [&](PickerDialog *d) { QCOMPARE(sorted(listed(d)), sorted(expected)); });
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::classNodeListsSubtree_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("expected");
    // The root node lists every enabled product from every class.
    QTest::newRow("root") << QStringLiteral("所有类别") << kEnabledProducts;
    // Choosing a class lists its whole subtree, so 饮料 includes the products of 果汁 and 橙汁 below it.
    QTest::newRow("top class with two levels below")
        << QStringLiteral("饮料") << QStringList{"SP-A-001", "SP-A1-002", "SP-A11-003"};
    QTest::newRow("middle class") << QStringLiteral("果汁") << QStringList{"SP-A1-002", "SP-A11-003"};
    QTest::newRow("leaf, disabled left out") << QStringLiteral("橙汁") << QStringList{"SP-A11-003"};
    QTest::newRow("other top class")
        << QStringLiteral("日用") << QStringList{"SP-B-005", "SP%01", "SP_01", "SPx01", "Q'1"};
}

void TstPickers::classNodeListsSubtree()
{
    QFETCH(QString, node);
    QFETCH(QStringList, expected);
    runPicker(Kind::Sp, [&](PickerDialog *d) {
        auto *tree = child<QTreeWidget>(d, QStringLiteral("tvClass"));
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0)); // the root is selected on opening
        // Start from another node so that the root row really changes the list.
        tree->setCurrentItem(node == QLatin1String("橙汁") ? ::node(tree, QStringLiteral("日用"))
                                                          : ::node(tree, QStringLiteral("橙汁")));
        // The local QString named node hides the helper function, so the helper is called with
        // ::node.
        QTreeWidgetItem *item = ::node(tree, node);
        QVERIFY(item);
        // The starting node differs from the target in every row, so setting the target always
        // changes the current item and reloads the list.
        tree->setCurrentItem(item);
        QCOMPARE(sorted(listed(d)), sorted(expected));
    });
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::clickOnListedNodeAfterSearch()
{
    runPicker(Kind::Sp, [&](PickerDialog *d) {
        auto *tree = child<QTreeWidget>(d, QStringLiteral("tvClass"));
        QTreeWidgetItem *juice = node(tree, QStringLiteral("果汁"));
        // A search replaces the class filter but leaves the tree's current item on 果汁.
        tree->setCurrentItem(juice);
        searchFor(d, Kind::Sp, QStringLiteral("商品编码"), QStringLiteral("SPx"));
        QCOMPARE(listed(d), QStringList{"SPx01"});
        // The node is still the selected one; clicking it again lists its class again.
        tree->scrollToItem(juice);
        // setCurrentItem on the already current item would change nothing, so a real click is
        // used. It must reload the class list anyway.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(juice).center());
        // The list is the 果汁 subtree again: its own product and the one in 橙汁 below it.
        QCOMPARE(sorted(listed(d)), sorted(QStringList{"SP-A1-002", "SP-A11-003"}));
    });
}

void TstPickers::barcodeModeShowsExactlyTheSharers()
{
    QStringList shown;
    bool treeLoaded = false;
    // This drives the picker that pickByBarcode opens when more than one enabled product has the
    // barcode.
    ModalDriver<TfrmSelectSp> driver([&](TfrmSelectSp *d) {
        // bIsSnScan being true shows that the picker was opened in barcode mode.
        QVERIFY(d->bIsSnScan());
        shown = listed(d);
        auto *tree = child<QTreeWidget>(d, QStringLiteral("tvClass"));
        // Even in barcode mode the class tree is loaded and its root is the current item.
        treeLoaded = node(tree, QStringLiteral("橙汁")) != nullptr && tree->currentItem() == tree->topLevelItem(0);
        selectKey(d, QStringLiteral("SP-B-005"));
        // A double click on SP-B-005's cell picks it and closes the picker.
        QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {},
                           d->grid()->visualRect(d->grid()->currentIndex()).center());
    });
    // The spaces around the barcode are trimmed before it is looked up.
    const TfrmSelectSp::BarcodePick pick = TfrmSelectSp::pickByBarcode(QStringLiteral(" 6901234567892 "));
    QVERIFY(driver.ran());
    // Two enabled products share the code; the disabled third never shows.
    QCOMPARE(sorted(shown), sorted(QStringList{"SP-A11-003", "SP-B-005"}));
    QVERIFY(treeLoaded);
    // matches counts the enabled products with this barcode: 2, because SP-A11-004 is disabled.
    QCOMPARE(pick.matches, 2);
    QVERIFY(pick.product);
    // The bill reads the chosen product's fields from the result.
    const ZlSpInfo &p = *pick.product;
    QCOMPARE(p.SpCode, QStringLiteral("SP-B-005"));
    QCOMPARE(p.SpName, QStringLiteral("牙刷"));
    QCOMPARE(p.SpSn, kSharedSn);
    QCOMPARE(p.SpKg, QStringLiteral("标准"));
    QCOMPARE(p.SpDw, QStringLiteral("支"));
    QCOMPARE(p.SpClass, classId(QStringLiteral("日用")));
    // The price keeps all four of its seeded decimals.
    QCOMPARE(p.SpOutPrice, *Money::parse(QStringLiteral("1234.5678")));
    // The stock is the 1 that initTestCase set with its direct UPDATE.
    QCOMPARE(p.SpCount, Money::fromInt(1));
    QCOMPARE(p.SpState, QStringLiteral("启用"));
    // The seed never set InputDate, yet the returned product has a valid one.
    QVERIFY(p.InputDate.isValid());
    QCOMPARE(m_rec->count(), 0);
}

void TstPickers::barcodeLookup_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("product");
    // A barcode that exactly one enabled product has is returned directly, with the spaces trimmed
    // and no picker shown.
    QTest::newRow("one product, no picker") << QStringLiteral(" 6900000000002 ") << 1 << QStringLiteral("SP-A1-002");
    QTest::newRow("unknown code") << QStringLiteral("6999999999999") << 0 << QString();
    // SP-B-006 alone has this barcode and it is disabled, so nothing is found.
    QTest::newRow("only a disabled product has it") << QStringLiteral("6900000000099") << 0 << QString();
    // After trimming, a barcode of only spaces is empty, which gives 0 matches.
    QTest::newRow("blank") << QStringLiteral("  ") << 0 << QString();
}

void TstPickers::barcodeLookup()
{
    QFETCH(QString, barcode);
    QFETCH(int, matches);
    QFETCH(QString, product);
    // A driver for any QDialog with an empty callback just records whether some dialog opened.
    ModalDriver<QDialog> noPicker([](QDialog *) {});
    const TfrmSelectSp::BarcodePick pick = TfrmSelectSp::pickByBarcode(barcode);
    // Pending events are processed so that a dialog opened late would still be seen before
    // checking ran().
    QCoreApplication::processEvents();
    QVERIFY(!noPicker.ran());
    QCOMPARE(pick.matches, matches);
    QCOMPARE(pick.product ? pick.product->SpCode : QString(), product);
}

// --- grid ----------------------------------------------------------------------------------------

void TstPickers::stockFooterAndHiddenColumns_data()
{
    QTest::addColumn<QString>("countSet");
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("found");
    // CountSet is the stock number format. With "0.00" the total 10 + 2.5 + 1 is shown as 13.50,
    // and the A1 search total 2.5 + 0 as 2.50.
    QTest::newRow("two decimals") << QStringLiteral("0.00") << QStringLiteral("13.50") << QStringLiteral("2.50");
    // A total keeps the decimals its stock has: 13.5, not 14.
    QTest::newRow("whole numbers") << QStringLiteral("0") << QStringLiteral("13.5") << QStringLiteral("2.5");
}

void TstPickers::stockFooterAndHiddenColumns()
{
    QFETCH(QString, countSet);
    QFETCH(QString, all);
    QFETCH(QString, found);
    // The session's CountSet is saved and restored at the end, so later tests see the setting they
    // started with.
    const QString saved = m_session->ctx().CountSet;
    m_session->ctx().CountSet = countSet;
    runPicker(Kind::Sp, [&](PickerDialog *d) {
        DataGrid *grid = d->grid();
        SqlListModel *m = d->model();
        QStringList visible;
        // The loop walks the header's visual positions and maps each to its logical column, so the
        // names come out in the order shown on screen.
        for (int v = 0; v < grid->horizontalHeader()->count(); ++v) {
            const int c = grid->horizontalHeader()->logicalIndex(v);
            if (!grid->isColumnHidden(c))
                visible << m->headerData(c, Qt::Horizontal).toString();
        }
        // The stock column is not among the visible columns, yet its footer is still filled in.
        QCOMPARE(visible, (QStringList{"货品编码", "货品名称", "规格型号", "条码", "单位", "送货单价", "状态"}));
        // Enabled stock only: 10 + 2.5 + 1; the disabled products' 107 stay out.
        const int stock = m->columnOf(QStringLiteral("SpCount"));
        QCOMPARE(m->headerData(stock, Qt::Horizontal).toString(), QStringLiteral("库存数量"));
        QCOMPARE(grid->footerText(stock), all);
        // Column 0's footer shows the 合计 label next to the totals.
        QCOMPARE(grid->footerText(0), QStringLiteral("合计"));
        // The footer follows the list.
        searchFor(d, Kind::Sp, QStringLiteral("商品编码"), QStringLiteral("A1"));
        // After the A1 search only SP-A1-002 (2.5) and SP-A11-003 (0) remain, so the total becomes
        // 2.5.
        QCOMPARE(grid->footerText(stock), found);
    });
    m_session->ctx().CountSet = saved;
}

void TstPickers::layoutSavedAndRestored_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("resized");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<QString>("shown");
    // Each row gives a column to widen and one to hide. For products, SpCount is also shown
    // because it starts hidden.
    QTest::newRow("product") << Kind::Sp << QStringLiteral("frmSelectSp") << QStringLiteral("SpName")
                             << QStringLiteral("SpKg") << QStringLiteral("SpCount");
    QTest::newRow("partner") << Kind::Cus << QStringLiteral("frmSelectCustom") << QStringLiteral("CusName")
                             << QStringLiteral("CusMan") << QString();
    QTest::newRow("employee") << Kind::Emp << QStringLiteral("frmSelectEmp") << QStringLiteral("EmpName")
                              << QStringLiteral("EmpSex") << QString();
}

void TstPickers::layoutSavedAndRestored()
{
    QFETCH(Kind, kind);
    QFETCH(QString, file);
    QFETCH(QString, resized);
    QFETCH(QString, hidden);
    QFETCH(QString, shown);

    const QString path = m_session->home().file(QStringLiteral("GridDB/%1.db").arg(file));
    // cleanup deleted this file after the previous test, so the picker starts with no saved
    // layout.
    QVERIFY(!QFile::exists(path));
    runPicker(kind, [&](PickerDialog *d) {
        SqlListModel *m = d->model();
        // Without a saved layout every column is 100 wide.
        QCOMPARE(d->grid()->columnWidth(m->columnOf(resized)), 100);
        // The column is widened to 233, a value no default width could produce, so its return
        // below proves the layout was restored.
        d->grid()->setColumnWidth(m->columnOf(resized), 233);
        d->grid()->setColumnHidden(m->columnOf(hidden), true);
        if (!shown.isEmpty())
            d->grid()->setColumnHidden(m->columnOf(shown), false);
        // Leaving with btnClose writes the layout file, as the exists check after the run
        // confirms.
        click(d, QStringLiteral("btnClose"));
    });
    QVERIFY(QFile::exists(path));
    // A new dialog of the same kind reads the saved file back.
    runPicker(kind, [&](PickerDialog *d) {
        SqlListModel *m = d->model();
        QCOMPARE(d->grid()->columnWidth(m->columnOf(resized)), 233);
        QVERIFY(d->grid()->isColumnHidden(m->columnOf(hidden)));
        if (!shown.isEmpty())
            QVERIFY(!d->grid()->isColumnHidden(m->columnOf(shown)));
        // A search keeps the layout.
        searchFor(d, kind, child<QComboBox>(d, QStringLiteral("cbbField"))->itemText(0), QStringLiteral("1"));
        QCOMPARE(d->grid()->columnWidth(m->columnOf(resized)), 233);
        QVERIFY(d->grid()->isColumnHidden(m->columnOf(hidden)));
    });
}

void TstPickers::titleClickSortsAndSearchKeepsOrder()
{
    const auto prices = [](PickerDialog *d) {
        // listed is called only to load every page first. Its return value is not used.
        listed(d);
        QList<Money> out;
        for (int r = 0; r < d->model()->rowCount(); ++r)
            out << d->model()->value(r, QStringLiteral("SpOutPrice")).value<Money>();
        return out;
    };
    const auto ascending = [](const QList<Money> &l) { return std::is_sorted(l.begin(), l.end()); };
    const auto descending = [](const QList<Money> &l) { return std::is_sorted(l.rbegin(), l.rend()); };

    runPicker(Kind::Sp, [&](PickerDialog *d) {
        QHeaderView *titles = d->grid()->horizontalHeader();
        const int price = d->model()->columnOf(QStringLiteral("SpOutPrice"));
        // The click point is 5 pixels inside the price section's left edge, at half the header
        // height, so it lands on that column's title.
        const QPoint at(titles->sectionViewportPosition(price) + 5, titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
        QList<Money> shown = prices(d);
        QVERIFY(ascending(shown));
        // The first price must be strictly lower than the last. That rules out a list whose prices
        // are all equal.
        QVERIFY(shown.first() < shown.last());
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
        shown = prices(d);
        QVERIFY(descending(shown));
        // The second click on the title reverses the order, so the highest price, 1234.5678, comes
        // first.
        QCOMPARE(shown.first(), *Money::parse(QStringLiteral("1234.5678")));
        // A new list keeps the chosen order.
        searchFor(d, Kind::Sp, QStringLiteral("商品编码"), QStringLiteral("SP-"));
        shown = prices(d);
        QCOMPARE(shown.size(), 4);
        QVERIFY(descending(shown));
        QVERIFY(shown.first() > shown.last());
    });
    QCOMPARE(m_rec->count(), 0);
}

// --- adding ----------------------------------------------------------------------------------------

void TstPickers::addButtonFollowsMenu_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    // item is the object name of the main window's menu command. caption is the text the add
    // button shows.
    QTest::newRow("product") << Kind::Sp << QStringLiteral("mmSpInfo") << QStringLiteral("增加(&A)");
    QTest::newRow("partner") << Kind::Cus << QStringLiteral("mmCustom") << QStringLiteral("新增(&A)");
    QTest::newRow("employee") << Kind::Emp << QStringLiteral("mmEmp") << QStringLiteral("增加员工");
}

void TstPickers::addButtonFollowsMenu()
{
    QFETCH(Kind, kind);
    QFETCH(QString, item);
    QFETCH(QString, caption);

    // Each call opens a new picker and reports whether its add button was enabled.
    const auto addEnabled = [&] {
        bool enabled = false;
        runPicker(kind, [&](PickerDialog *d) {
            auto *add = child<QPushButton>(d, QStringLiteral("btnAdd"));
            QCOMPARE(add->text(), caption);
            enabled = add->isEnabled();
        });
        return enabled;
    };
    // No main window exists at first, and with none the add button is enabled.
    QVERIFY(!Session::mainWindow());
    QVERIFY(addEnabled());
    {
        // Creating the main window makes the pickers consult its menu. Its destruction at the end
        // of this block leaves Session::mainWindow null again.
        TfrmMain main;
        QVERIFY(main.menuItem(item));
        // A command with nothing behind it stays disabled, and the add button with it.
        QVERIFY(!main.menuItem(item)->isEnabled());
        QVERIFY(!addEnabled());
        // Registering a page factory for the command enables it, and the picker's add button
        // becomes enabled with it.
        main.registerPage(item, [] { return new QWidget; });
        QVERIFY(main.menuItem(item)->isEnabled());
        QVERIFY(addEnabled());
    }
    QVERIFY(!Session::mainWindow());
}

void TstPickers::addReloadsList_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("product") << Kind::Sp;
    QTest::newRow("partner") << Kind::Cus;
    QTest::newRow("employee") << Kind::Emp;
}

void TstPickers::addReloadsList()
{
    QFETCH(Kind, kind);
    const QString oper = QStringLiteral("超级管理员");
    const QString code = QStringLiteral("NEW-01");
    // The editor stands in for the user: the record appears while it is open.
    const auto addWhileEditorOpen = [&] {
        // The store inserts a minimal record with code NEW-01 directly, as if the user had saved
        // it in the editor.
        switch (kind) {
        case Kind::Sp: {
            ZlSpInfo p;
            p.SpCode = code;
            p.SpName = QStringLiteral("新商品");
            p.SpClass = classId(QStringLiteral("日用"));
            ProductStore(db()).insert(p, oper);
            break;
        }
        case Kind::Cus: {
            ZlCustom c;
            c.CusCode = code;
            c.CusName = QStringLiteral("新客户");
            CustomerStore(db()).insert(c, oper);
            break;
        }
        case Kind::Emp: {
            ZlEmployee e;
            e.EmpCode = code;
            e.EmpName = QStringLiteral("新员工");
            EmployeeStore(db()).insert(e, oper);
            break;
        }
        }
    };

    bool editorOpened = false;
    QStringList after;
    runPicker(kind, [&](PickerDialog *d) {
        // The list is narrowed first, by class for products and by a search for the others. The
        // reload then shows up as a return to the full list.
        if (kind == Kind::Sp) {
            auto *tree = child<QTreeWidget>(d, QStringLiteral("tvClass"));
            tree->setCurrentItem(node(tree, QStringLiteral("橙汁")));
        } else {
            searchFor(d, kind, child<QComboBox>(d, QStringLiteral("cbbField"))->itemText(0), QStringLiteral("1"));
        }
        // NEW-01 must be absent before adding, or finding it afterwards would prove nothing.
        QVERIFY(!listed(d).contains(code));
        // The editor is cancelled after the record is inserted. The picker must reload even though
        // the editor did not accept.
        const auto onEditor = [&](QDialog *editor) {
            editorOpened = true;
            addWhileEditorOpen();
            editor->reject();
        };
        switch (kind) {
        case Kind::Sp: {
            // Each driver is scoped to its case, so it waits only for the editor that this click
            // opens.
            ModalDriver<TfrmEditSp> drv(onEditor);
            click(d, QStringLiteral("btnAdd"));
            break;
        }
        case Kind::Cus: {
            ModalDriver<TfrmEditCustom> drv(onEditor);
            click(d, QStringLiteral("btnAdd"));
            break;
        }
        case Kind::Emp: {
            ModalDriver<TfrmEditEmployee> drv(onEditor);
            click(d, QStringLiteral("btnAdd"));
            break;
        }
        }
        // The list is read inside the callback, while the picker that reloaded it is still open.
        after = listed(d);
    });
    QVERIFY(editorOpened);
    // Reloaded as the window first showed it: every usable row, the new one among them.
    QStringList expected;
    switch (kind) {
    case Kind::Sp: expected = kEnabledProducts; break;
    case Kind::Cus: expected = QStringList{"KH001", "GY001", "K%1", "K_1", "KX1"}; break;
    case Kind::Emp: expected = QStringList{"E01", "E03", "E%4"}; break;
    }
    // The expected list is the full usable list plus NEW-01, not the narrowed list from before
    // adding.
    expected << code;
    QCOMPARE(sorted(after), sorted(expected));

    // NEW-01 is deleted again so that the expected lists in other rows and tests still hold.
    switch (kind) {
    case Kind::Sp: ProductStore(db()).remove(code); break;
    case Kind::Cus: CustomerStore(db()).remove(code); break;
    case Kind::Emp: EmployeeStore(db()).remove(code); break;
    }
}

// --- failures ------------------------------------------------------------------------------------

void TstPickers::unreachableAccountSet()
{
    // With the connections closed, every picker built from here on fails to load its data. That is
    // why this test must be the last slot.
    m_session->dm().closeConnections();
    {
        // Building the partner picker already shows one error message, which starts with the
        // connection-failure text and adds detail after it.
        TfrmSelectCustom partners;
        QCOMPARE(m_rec->count(), 1);
        QCOMPARE(m_rec->last().kind, MessageBoxSeam::Kind::Error);
        QVERIFY2(m_rec->lastText().startsWith(QStringLiteral("连接数据源失败，请重试。")), qPrintable(m_rec->lastText()));
        QVERIFY(m_rec->lastText().size() > QStringLiteral("连接数据源失败，请重试。").size());
        // The failed picker has no model at all.
        QVERIFY(!partners.model());
    }
    {
        TfrmSelectEmp staff;
        // The employee picker reports its own failure as a second message.
        QCOMPARE(m_rec->count(), 2);
        QVERIFY(m_rec->lastText().startsWith(QStringLiteral("连接数据源失败，请重试。")));
        // Nothing to choose from, and saying so is all that happens.
        ModalDriver<TfrmSelectEmp> driver([](TfrmSelectEmp *d) { click(d, QStringLiteral("btnSelect")); });
        staff.exec();
        QVERIFY(driver.ran());
        // The last message is the same nothing-to-choose warning an empty list gives, and the
        // getter stays empty.
        QCOMPARE(m_rec->lastText(), QStringLiteral("没有经手人信息。"));
        QCOMPARE(staff.GetEmpCode(), QString());
    }
}

// QTEST_MAIN builds the QApplication and runs the private slots in the order they are declared,
// which keeps unreachableAccountSet last.
QTEST_MAIN(TstPickers)
#include "tst_pickers.moc"

/*
 * Tests the customer, employee and product master-data editor dialogs through their AddRecord,
 * EditRecord and ViewRecord entry points. An EditorKind table gives, for each kind, its table and
 * columns, a factory for the dialog, a function that seeds records through the store, and the
 * messages the checks must show. Data-driven tests use that table to run one scenario for all
 * kinds. Each test arms whenModal with a callback that drives the dialog while it runs modally,
 * then opens it. Afterwards it checks the recorded message boxes, the rows in the database and,
 * where given, the list model the editor updates. init builds a fresh Fixture before every test
 * and cleanup drops it, so every test starts from its own state.
 */
#include "app/inifile.h"
#include "data/listquery.h"
#include "data/sqllistmodel.h"
#include "masterdata/addrecord.h"
#include "masterdata/customerstore.h"
#include "masterdata/customers/editcustom.h"
#include "masterdata/employees/editemployee.h"
#include "masterdata/employeestore.h"
#include "masterdata/productclassstore.h"
#include "masterdata/products/editsp.h"
#include "masterdata/productstore.h"
#include "settings/syssetstore.h"
#include "tst_editors_common.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

using namespace EditorTest;
using Kind = MessageBoxSeam::Kind;

namespace {

/** What the tests need to know of one master-data editor. */
struct EditorKind
{
    // Table name and key and name column names; nameOf, rows and listOf splice them into SQL text.
    QString table, key, nameColumn;
    // Builds the editor with its parent and an optional list model; tests pass nullptr when they
    // check no list.
    std::function<TfrmBaseBaseInfoInput *(QWidget *, SqlListModel *)> make;
    /** Stores a record through the store, as another window would. */
    std::function<void(const QString &code, const QString &name, const QString &state)> seed;
    // Expected texts of the empty-code, empty-name, empty-state and duplicate-code warnings,
    // compared exactly.
    QString emptyCode, emptyName, emptyState, duplicate;
    QString disableQuestion;   ///< empty: saving a retired record asks nothing
    QString retired;           ///< the state that retires a record
    QString extraEdit;         ///< an optional plain edit
};

// Returns the smallest class id when it is positive; otherwise it adds a class under parent 0 and
// returns its id, so products always have a class to refer to.
int firstClass()
{
    const QVariant id = Session::db().scalar(QStringLiteral("SELECT MIN(MainID) FROM ZlSpClass"));
    // MIN over an empty table is NULL, which leads to the branch that creates a class.
    if (!id.isNull() && id.toInt() > 0)
        return id.toInt();
    return ProductClassStore(Session::db()).addChild(0, QStringLiteral("饮料"), QStringLiteral("测试"));
}

const EditorKind &editorKind(const QString &name)
{
    // Built once, on the first call; the lambdas capture nothing and call Session::db() only when
    // run, so they use the database current at that moment.
    static const QHash<QString, EditorKind> kinds{
        {QStringLiteral("customer"),
         {QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), QStringLiteral("CusName"),
          [](QWidget *p, SqlListModel *l) -> TfrmBaseBaseInfoInput * { return new TfrmEditCustom(p, l); },
          [](const QString &code, const QString &name, const QString &state) {
              ZlCustom c;
              c.CusCode = code;
              c.CusName = name;
              // An empty state argument means the kind's in-use state.
              c.CusState = state.isEmpty() ? MasterState::InUse : state;
              // Seeded rows carry a different operator name, so counts by the editor's OperMan see
              // only rows the editor saved.
              CustomerStore(Session::db()).insert(c, QStringLiteral("别的操作员"));
          },
          CustomerMessages::EmptyCode, CustomerMessages::EmptyName, CustomerMessages::EmptyState,
          CustomerMessages::DuplicateCode,
          QStringLiteral("是否要停用该客户信息？停用后在业务单据中将不能使用本信息，继续吗？"), MasterState::Disabled,
          QStringLiteral("edtPhone")}},
        {QStringLiteral("employee"),
         {QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), QStringLiteral("EmpName"),
          [](QWidget *p, SqlListModel *l) -> TfrmBaseBaseInfoInput * { return new TfrmEditEmployee(p, l); },
          [](const QString &code, const QString &name, const QString &state) {
              ZlEmployee e;
              e.EmpCode = code;
              e.EmpName = name;
              // A fixed hire date.
              e.EmpInDate = QDate(2014, 5, 6);
              e.EmpState = state.isEmpty() ? MasterState::Employed : state;
              EmployeeStore(Session::db()).insert(e, QStringLiteral("别的操作员"));
          },
          EmployeeMessages::EmptyCode, EmployeeMessages::EmptyName, EmployeeMessages::EmptyState,
          EmployeeMessages::DuplicateCode, QString(), MasterState::Left, QStringLiteral("edtPhone")}},
        {QStringLiteral("product"),
         {QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"), QStringLiteral("SpName"),
          [](QWidget *p, SqlListModel *l) -> TfrmBaseBaseInfoInput * { return new TfrmEditSp(p, l); },
          [](const QString &code, const QString &name, const QString &state) {
              ZlSpInfo sp;
              sp.SpCode = code;
              sp.SpName = name;
              // A product needs an existing class id.
              sp.SpClass = firstClass();
              sp.SpState = state.isEmpty() ? MasterState::InUse : state;
              ProductStore(Session::db()).insert(sp, QStringLiteral("别的操作员"));
          },
          ProductMessages::EmptyCode, ProductMessages::EmptyName, ProductMessages::EmptyState,
          ProductMessages::DuplicateCode,
          QStringLiteral("是否真的要停用该货品资料？停用后将不能在业务单据中使用本货品资料，继续吗？"),
          MasterState::Disabled, QStringLiteral("edtSn")}},
    };
    // An unknown kind aborts the run through qFatal; otherwise the reference points into the
    // static table and stays valid.
    const auto it = kinds.constFind(name);
    if (it == kinds.constEnd())
        qFatal("no editor kind %s", qPrintable(name));
    return *it;
}

/** Types what every editor requires: code and name (and, for products, a class). */
void fillRequired(QWidget *d, const QString &code, const QString &name)
{
    setText(d, QStringLiteral("edtCode"), code);
    setText(d, QStringLiteral("edtName"), name);
    // Only the product editor has a cbbCls line edit; for the other kinds findChild returns null
    // and nothing is done. An existing class text is left as it is.
    if (auto *cls = d->findChild<QLineEdit *>(QStringLiteral("cbbCls")); cls && cls->text().isEmpty())
        cls->setText(ProductClassStore::displayText(firstClass(), QStringLiteral("饮料")));
}

// Code is bound as a parameter; the table and column names come from EditorKind. A missing code
// gives an empty string, which retiringAsksEveryTime expects after a refused new record.
QString nameOf(const EditorKind &k, const QString &code)
{
    return Session::db()
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=:c").arg(k.nameColumn, k.table, k.key),
                {{QStringLiteral("c"), code}})
        .toString();
}

int rows(const EditorKind &k)
{
    // Counts every row in the kind's table, including seeded ones.
    return count(Session::db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(k.table));
}

std::unique_ptr<SqlListModel> listOf(const EditorKind &k)
{
    // A list model over the kind's table with the code and name columns; editors given this model
    // must show their saves in it without a reload.
    auto model = std::make_unique<SqlListModel>(Session::db());
    model->setQuery(ListQuery(k.table, {ListColumn{k.key, QStringLiteral("编码")}, ListColumn{k.nameColumn, QStringLiteral("名称")}},
                              {k.key}));
    return model;
}

QStringList listNames(SqlListModel &model)
{
    // Reads the name column, query column 1, of every row in model order.
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.value(r, model.query().column(1).field).toString();
    return out;
}

// One data row per kind, named after the kind.
void addKindRows()
{
    QTest::addColumn<QString>("kind");
    for (const char *k : {"customer", "employee", "product"})
        QTest::newRow(k) << QString::fromLatin1(k);
}

QString iniDefaultEmp(TestSession &s)
{
    // Reads the settings file from disk, so checks see the persisted default and not just the
    // in-memory context; a failed load returns a marker that no expected name matches.
    IniFile ini(s.ctx().settingsPath());
    if (!ini.load())
        return QStringLiteral("<unreadable>");
    return ini.readString(QStringLiteral("SysSet"), QStringLiteral("DefaultEmp"));
}

}

class TstEditors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Closing a test's last dialog must not make the application quit between tests.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    // Drops the fixture after every test, so state never carries over to the next one.
    void cleanup() { m_fixture.reset(); }

    void firstDialogDimsAndDisablesAdd();
    void nestedDialogAddsNoLayer();

    void twoNewRecordsInARow_data() { addKindRows(); }
    void twoNewRecordsInARow();
    void checkInputOrder_data();
    void checkInputOrder();
    void changeModeKeepsCodeAndSkipsDuplicateTest_data() { addKindRows(); }
    void changeModeKeepsCodeAndSkipsDuplicateTest();
    void viewModeWritesNothing_data() { addKindRows(); }
    void viewModeWritesNothing();
    void recordGoneOpensNothing_data();
    void recordGoneOpensNothing();
    void duplicateFromRaceKeepsTypedData_data();
    void duplicateFromRaceKeepsTypedData();
    void databaseFailure_data();
    void databaseFailure();
    void retiringAsksEveryTime_data();
    void retiringAsksEveryTime();

    void customerFieldsRoundTrip();
    void employeeFieldsRoundTrip();

    void defaultBoxShowsCurrentDefault_data();
    void defaultBoxShowsCurrentDefault();
    void defaultBoxOnSave_data();
    void defaultBoxOnSave();
    void failedSaveLeavesDefault();

    void addFunctionsOpenNewMode_data();
    void addFunctionsOpenNewMode();

private:
    std::unique_ptr<Fixture> m_fixture;
};

void TstEditors::init()
{
    SL_REQUIRE_ENGINE();
    m_fixture = std::make_unique<Fixture>();
}

void TstEditors::firstDialogDimsAndDisablesAdd()
{
    MessageRecorder rec;
    // The input method name is set before the editor is built, and every edit of the dialog must
    // carry it.
    m_fixture->s().ctx().ImeName = QStringLiteral("测试输入法");
    TfrmEditCustom editor(m_fixture->main.get());
    // The first editor over the main window owns a layer as soon as it is constructed, before it
    // is shown.
    QVERIFY(editor.ownsLayer());
    QCOMPARE(layerCount(m_fixture->main.get()), 1);
    bool ran = false;
    whenModal(
        [&](QDialog *d) {
            QCOMPARE(d, static_cast<QDialog *>(&editor));
            QCOMPARE(d->windowTitle(), QStringLiteral("新增记录"));
            // The dialog background is an exact fixed colour.
            QCOMPARE(d->palette().color(QPalette::Window), QColor(221, 222, 230));
            // Equal minimum and maximum sizes make the dialog fixed in size, and it has no
            // minimise or maximise buttons.
            QCOMPARE(d->minimumSize(), d->maximumSize());
            QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QCOMPARE(button(d, "btnAdd")->text(), QStringLiteral("新增(&A)"));
            QCOMPARE(button(d, "btnSave")->text(), QStringLiteral("保存(&S)"));
            QCOMPARE(button(d, "btnClose")->text(), QStringLiteral("关闭(&C)"));
            // In new mode Add starts disabled while Save is enabled.
            QVERIFY(!button(d, "btnAdd")->isEnabled());
            QVERIFY(button(d, "btnSave")->isEnabled());
            // Right-aligned in this order.
            QVERIFY(button(d, "btnAdd")->x() < button(d, "btnSave")->x());
            QVERIFY(button(d, "btnSave")->x() < button(d, "btnClose")->x());
            // The Close button ends within 40 pixels of the dialog's right edge.
            QVERIFY(button(d, "btnClose")->geometry().right() > d->width() - 40);
            QCOMPARE(get<QLabel>(d, "lblCode")->text(), QStringLiteral("编码\\编号"));
            QCOMPARE(focusName(d), QStringLiteral("edtCode"));
            for (const char *name : {"edtCode", "edtName", "edtRemark"})
                QCOMPARE(edit(d, name)->property("ImeName").toString(), QStringLiteral("测试输入法"));
            QCOMPARE(layerCount(m_fixture->main.get()), 1);
            click(d, "btnClose");
            QVERIFY(!d->isVisible());
        },
        &ran);
    // AddRecord runs the dialog modally; the callback runs inside and closes it, so AddRecord
    // returns with nothing saved and no message shown.
    editor.AddRecord();
    QVERIFY(ran);
    QVERIFY(rec.messages().isEmpty());
    QCOMPARE(rows(editorKind("customer")), 0);
}

void TstEditors::nestedDialogAddsNoLayer()
{
    MessageRecorder rec;
    m_fixture->s().ctx().ImeName = QStringLiteral("测试输入法");
    // The inner dialog's facts are captured into locals and checked after both dialogs have
    // closed.
    bool innerRan = false;
    int layersInside = -1, layersAfterInner = -1;
    bool innerNested = false, innerAddEnabled = false, innerHasIme = true;
    // The outer callback arms the inner whenModal before it builds the inner editor, so the inner
    // callback fires for that dialog.
    whenModal([&](QDialog *outer) {
        whenModal(
            [&](QDialog *inner) {
                // Still one layer while both dialogs are open.
                layersInside = layerCount(m_fixture->main.get());
                innerNested = static_cast<TfrmBaseInput *>(inner)->isNested();
                innerAddEnabled = button(inner, "btnAdd")->isEnabled();
                // A nested editor gets no input-method property, although the context has a name
                // set.
                innerHasIme = edit(inner, "edtName")->property("ImeName").isValid();
                click(inner, "btnClose");
            },
            &innerRan);
        // An editor parented to another editor does not own a layer.
        TfrmEditEmployee inner(outer);
        QVERIFY(!inner.ownsLayer());
        inner.AddRecord();
        layersAfterInner = layerCount(m_fixture->main.get());
    });
    {
        // The outer editor lives only inside this block; its destruction takes the layer with it,
        // as the last two checks show.
        TfrmEditCustom outer(m_fixture->main.get());
        outer.AddRecord();
    }
    QVERIFY(innerRan);
    QCOMPARE(layersInside, 1);
    QVERIFY(innerNested);
    QVERIFY(innerAddEnabled);
    QVERIFY(!innerHasIme);
    // The outer dialog's layer outlives the inner dialog and goes with the outer one.
    QCOMPARE(layersAfterInner, 1);
    QCOMPARE(layerCount(m_fixture->main.get()), 0);
    QVERIFY(!TfrmLayer::current(m_fixture->main.get()));
}

void TstEditors::twoNewRecordsInARow()
{
    QFETCH(QString, kind);
    const EditorKind &k = editorKind(kind);
    MessageRecorder rec;
    auto list = listOf(k);
    // The table starts empty, so the list has no rows.
    QCOMPARE(list->rowCount(), 0);
    std::unique_ptr<TfrmBaseBaseInfoInput> editor(k.make(m_fixture->main.get(), list.get()));
    QStringList afterFirst;
    QString focusAfterFirst;
    bool addAfterFirst = true, openAfterFirst = false;
    whenModal([&](QDialog *d) {
        // Padded code and name; the saved values must be trimmed, as nameOf shows for A01.
        fillRequired(d, QStringLiteral(" A01 "), QStringLiteral(" 第一 "));
        setText(d, k.extraEdit, QStringLiteral("123"));
        click(d, "btnSave");
        openAfterFirst = d->isVisible();
        // After a successful save in new mode the dialog stays open with its fields cleared, focus
        // back on the code, and Add still disabled.
        afterFirst = {edit(d, "edtCode")->text(), edit(d, "edtName")->text(), edit(d, k.extraEdit)->text()};
        focusAfterFirst = focusName(d);
        addAfterFirst = button(d, "btnAdd")->isEnabled();
        fillRequired(d, QStringLiteral("A02"), QStringLiteral("第二"));
        click(d, "btnSave");
        // After the second save the dialog is still open and still titled for a new record.
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("新增记录"));
        click(d, "btnClose");
    });
    editor->AddRecord();

    QVERIFY(openAfterFirst);
    QCOMPARE(afterFirst, QStringList({QString(), QString(), QString()}));
    QCOMPARE(focusAfterFirst, QStringLiteral("edtCode"));
    QVERIFY(!addAfterFirst);
    // Each save shows the same continue-entering message, with the title checked on the first one.
    QCOMPARE(texts(rec.messages()), QStringList({QStringLiteral("保存成功，可继续录入下笔记录。"),
                                                 QStringLiteral("保存成功，可继续录入下笔记录。")}));
    QCOMPARE(rec.messages().first().title, QStringLiteral("友情提示"));
    QCOMPARE(rows(k), 2);
    QCOMPARE(nameOf(k, QStringLiteral("A01")), QStringLiteral("第一"));
    QCOMPARE(nameOf(k, QStringLiteral("A02")), QStringLiteral("第二"));
    // Both rows carry the current user as OperMan.
    QCOMPARE(count(m_fixture->db(),
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OperMan=:o").arg(k.table),
                   {{QStringLiteral("o"), m_fixture->s().ctx().UserName}}),
             2);
    // The list was told about both rows and shows them without a reload.
    QCOMPARE(listNames(*list), QStringList({QStringLiteral("第一"), QStringLiteral("第二")}));
}

void TstEditors::checkInputOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // Names of combo boxes or other fields that are cleared after the required fields are filled.
    QTest::addColumn<QStringList>("blank");     // combo boxes and pick fields left empty
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    for (const char *kk : {"customer", "employee", "product"}) {
        const QString kind = QString::fromLatin1(kk);
        const EditorKind &k = editorKind(kind);
        // Adds a row named after the kind and the case, with the kind already streamed in.
        const auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s %s", kk, what) << kind; };
        row("empty code") << "" << "甲" << QStringList() << k.emptyCode << "edtCode";
        // A code of only spaces counts as empty and is reported before the missing name.
        row("code before name") << "  " << "" << QStringList() << k.emptyCode << "edtCode";
        row("empty name") << "N1" << "  " << QStringList() << k.emptyName << "edtName";
        row("name before state") << "N1" << "" << QStringList{"cbbState"} << k.emptyName << "edtName";
        row("empty state") << "N1" << "甲" << QStringList{"cbbState"} << k.emptyState << "cbbState";
        // D1 exists because the test seeds it, but the empty state is reported before the
        // duplicate code.
        row("state before duplicate") << "D1" << "甲" << QStringList{"cbbState"} << k.emptyState << "cbbState";
        // The padded code matches the seeded D1 after trimming.
        row("duplicate") << " D1 " << "甲" << QStringList() << k.duplicate << "edtCode";
    }
    QTest::newRow("employee empty sex") << "employee" << "N1" << "甲" << QStringList{"cbbSex"}
                                        << EmployeeMessages::EmptySex << "cbbSex";
    QTest::newRow("employee sex before state") << "employee" << "N1" << "甲" << QStringList{"cbbSex", "cbbState"}
                                               << EmployeeMessages::EmptySex << "cbbSex";
    QTest::newRow("product empty class") << "product" << "N1" << "甲" << QStringList{"cbbCls"}
                                         << ProductMessages::EmptyClass << "cbbCls";
    QTest::newRow("product class before state") << "product" << "N1" << "甲" << QStringList{"cbbCls", "cbbState"}
                                                << ProductMessages::EmptyClass << "cbbCls";
}

void TstEditors::checkInputOrder()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, blank);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const EditorKind &k = editorKind(kind);
    // Seeds D1 so the duplicate rows collide with it; the final row count of 1 shows no failed
    // save wrote anything.
    k.seed(QStringLiteral("D1"), QStringLiteral("已有"), {});
    MessageRecorder rec;
    std::unique_ptr<TfrmBaseBaseInfoInput> editor(k.make(m_fixture->main.get(), nullptr));
    bool popup = false, stillOpen = false;
    QString focused, selected, typedName;
    whenModal([&](QDialog *d) {
        fillRequired(d, code, name);
        for (const QString &b : blank) {
            // Combo boxes are cleared by index -1; any other name gets empty text, which is how
            // cbbCls is cleared, because it is a line edit.
            if (auto *c = d->findChild<QComboBox *>(b))
                c->setCurrentIndex(-1);
            else
                setText(d, b, QString());
        }
        click(d, "btnSave");
        stillOpen = d->isVisible();
        focused = focusName(d);
        // When the focus target is a combo box, the test records whether its popup list is showing
        // and hides it; cbbCls is no combo, so popup stays false for it, as the check below
        // expects.
        if (auto *c = d->findChild<QComboBox *>(focus)) {
            popup = c->view()->isVisible();
            c->hidePopup();
        }
        // The selected code text is checked only for the duplicate case, where the whole code must
        // be selected.
        selected = edit(d, "edtCode")->selectedText();
        typedName = edit(d, "edtName")->text();
    });
    editor->AddRecord();

    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, Kind::Warning);
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QCOMPARE(rec.lastText(), message);
    QVERIFY(stillOpen);
    QCOMPARE(focused, focus);
    QCOMPARE(popup, focus.startsWith(QLatin1String("cbb")) && focus != QLatin1String("cbbCls"));
    if (message == k.duplicate)
        QCOMPARE(selected, code);
    // The name field keeps exactly what was typed, spaces included.
    QCOMPARE(typedName, name);
    QCOMPARE(rows(k), 1);
}

void TstEditors::changeModeKeepsCodeAndSkipsDuplicateTest()
{
    QFETCH(QString, kind);
    const EditorKind &k = editorKind(kind);
    // Two records, so the save must change E1 and leave E2 alone.
    k.seed(QStringLiteral("E1"), QStringLiteral("旧名"), {});
    k.seed(QStringLiteral("E2"), QStringLiteral("别的"), {});
    MessageRecorder rec;
    auto list = listOf(k);
    std::unique_ptr<TfrmBaseBaseInfoInput> editor(k.make(m_fixture->main.get(), list.get()));
    bool codeEnabled = true, addEnabled = true;
    QString title, focus, loadedCode, loadedName;
    int result = -1;
    // Records the dialog's result code when it finishes.
    connect(editor.get(), &QDialog::finished, this, [&](int r) { result = r; });
    whenModal([&](QDialog *d) {
        title = d->windowTitle();
        codeEnabled = edit(d, "edtCode")->isEnabled();
        addEnabled = button(d, "btnAdd")->isEnabled();
        focus = focusName(d);
        loadedCode = edit(d, "edtCode")->text();
        loadedName = edit(d, "edtName")->text();
        setText(d, QStringLiteral("edtName"), QStringLiteral(" 新名 "));
        click(d, "btnSave");
    });
    // Opens the dialog in change mode on E1.
    editor->EditRecord(QStringLiteral("E1"));

    QCOMPARE(title, QStringLiteral("修改记录"));
    // In change mode the code cannot be edited, Add is disabled, and focus starts on the name.
    QVERIFY(!codeEnabled);
    QVERIFY(!addEnabled);
    QCOMPARE(focus, QStringLiteral("edtName"));
    QCOMPARE(loadedCode, QStringLiteral("E1"));
    QCOMPARE(loadedName, QStringLiteral("旧名"));
    // The code exists (it is this record): a duplicate test would have refused the save.
    QCOMPARE(texts(rec.messages()), QStringList{QStringLiteral("保存成功，即将关闭该窗口。")});
    // A change-mode save closes the dialog with Accepted.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(nameOf(k, QStringLiteral("E1")), QStringLiteral("新名"));
    QCOMPARE(nameOf(k, QStringLiteral("E2")), QStringLiteral("别的"));
    QCOMPARE(rows(k), 2);
    // The list model was updated in place and keeps the row order E1, E2.
    QCOMPARE(listNames(*list), QStringList({QStringLiteral("新名"), QStringLiteral("别的")}));
}

void TstEditors::viewModeWritesNothing()
{
    QFETCH(QString, kind);
    const EditorKind &k = editorKind(kind);
    k.seed(QStringLiteral("V1"), QStringLiteral("只看"), {});
    // The table holds only V1, so this reads its modification stamp.
    const QString stampSql = QStringLiteral("SELECT LastModDate FROM %1").arg(k.table);
    const QVariant stamp = m_fixture->db().scalar(stampSql);
    MessageRecorder rec;
    std::unique_ptr<TfrmBaseBaseInfoInput> editor(k.make(m_fixture->main.get(), nullptr));
    QStringList enabled;
    QString title, shownName;
    bool openAfterSave = false;
    whenModal([&](QDialog *d) {
        title = d->windowTitle();
        shownName = edit(d, "edtName")->text();
        // Collects the names of all enabled named children; only btnClose may be enabled in view
        // mode.
        for (QWidget *w : d->findChildren<QWidget *>())
            if (w->isEnabled() && !w->objectName().isEmpty())
                enabled << w->objectName();
        setText(d, QStringLiteral("edtName"), QStringLiteral("改了"));
        // Save and Add are disabled, so these clicks leave the dialog open and write nothing.
        click(d, "btnSave");
        click(d, "btnAdd");
        openAfterSave = d->isVisible();
        click(d, "btnClose");
        QVERIFY(!d->isVisible());
    });
    editor->ViewRecord(QStringLiteral("V1"));

    QCOMPARE(title, QStringLiteral("查看记录"));
    QCOMPARE(shownName, QStringLiteral("只看"));
    QCOMPARE(enabled, QStringList{QStringLiteral("btnClose")});
    QVERIFY(openAfterSave);
    QVERIFY(rec.messages().isEmpty());
    QCOMPARE(nameOf(k, QStringLiteral("V1")), QStringLiteral("只看"));
    // The modification stamp is the same as before the dialog opened.
    QCOMPARE(m_fixture->db().scalar(stampSql), stamp);
}

void TstEditors::recordGoneOpensNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("view");
    QTest::addColumn<QString>("message");
    QTest::newRow("customer change") << "customer" << false << CustomerMessages::NotFound;
    QTest::newRow("employee view") << "employee" << true << EmployeeMessages::NotFound;
    QTest::newRow("product change") << "product" << false << ProductMessages::NotFound;
}

void TstEditors::recordGoneOpensNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, view);
    QFETCH(QString, message);
    MessageRecorder rec;
    std::unique_ptr<TfrmBaseBaseInfoInput> editor(editorKind(kind).make(m_fixture->main.get(), nullptr));
    bool shown = false;
    // The empty callback only sets the flag, which stays false when no dialog is shown.
    whenModal([](QDialog *) {}, &shown);
    if (view)
        editor->ViewRecord(QStringLiteral("NOPE"));
    else
        editor->EditRecord(QStringLiteral("NOPE"));
    // Processes events briefly, so a dialog shown late would still set the flag before the check.
    QTest::qWait(10);
    QVERIFY(!shown);
    // Exactly one message, the kind's not-found warning.
    QCOMPARE(texts(rec.messages()), QStringList{message});
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
}

void TstEditors::duplicateFromRaceKeepsTypedData_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("customer") << "customer";
    QTest::newRow("product") << "product";
}

void TstEditors::duplicateFromRaceKeepsTypedData()
{
    QFETCH(QString, kind);
    const EditorKind &k = editorKind(kind);
    MessageRecorder rec;
    // Another client stores the same code while this user answers the retiring question.
    MessageBoxSeam::Handler recorder;
    recorder = MessageBoxSeam::install([&](const MessageBoxSeam::Message &m) {
        if (m.kind == Kind::Question)
            k.seed(QStringLiteral("R1"), QStringLiteral("别人的"), {});
        return recorder(m);
    });
    std::unique_ptr<TfrmBaseBaseInfoInput> editor(k.make(m_fixture->main.get(), nullptr));
    bool open = false;
    QString typed, focus, selected;
    whenModal([&](QDialog *d) {
        fillRequired(d, QStringLiteral("R1"), QStringLiteral("我的"));
        // The retired state makes saving ask the retiring question; only customers and products
        // ask it, so employees have no row here.
        combo(d, "cbbState")->setCurrentText(k.retired);
        click(d, "btnSave");
        open = d->isVisible();
        typed = edit(d, "edtName")->text();
        focus = focusName(d);
        selected = edit(d, "edtCode")->selectedText();
    });
    editor->AddRecord();
    // Restores the recorder's own handler before the checks.
    MessageBoxSeam::install(recorder);

    // First the retiring question, then the duplicate warning; the typed name is kept, and the
    // code is focused and selected.
    QCOMPARE(texts(rec.messages()), QStringList({k.disableQuestion, k.duplicate}));
    QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
    QVERIFY(open);
    QCOMPARE(typed, QStringLiteral("我的"));
    QCOMPARE(focus, QStringLiteral("edtCode"));
    QCOMPARE(selected, QStringLiteral("R1"));
    // The other client's record is what stays stored under R1.
    QCOMPARE(nameOf(k, QStringLiteral("R1")), QStringLiteral("别人的"));
}

void TstEditors::databaseFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prefix");
    // The duplicate test of the check reads the table: its failure is the framework's to report.
    QTest::newRow("check fails") << "drop" << false << int(Kind::Error) << "保存失败，错误信息：";
    // breakWrites makes statements of the given kind fail on ZlCustom; the failure text must reach
    // the warning, as the check on its contents shows.
    QTest::newRow("insert fails") << "INSERT" << false << int(Kind::Warning) << "提示：";
    QTest::newRow("update fails") << "UPDATE" << true << int(Kind::Warning) << "提示：";
}

void TstEditors::databaseFailure()
{
    QFETCH(QString, failure);
    QFETCH(bool, change);
    QFETCH(int, kind);
    QFETCH(QString, prefix);
    // The record to change is seeded before the table is broken.
    if (change)
        editorKind(QStringLiteral("customer")).seed(QStringLiteral("F1"), QStringLiteral("旧名"), {});
    if (failure == QLatin1String("drop"))
        m_fixture->db().execute(QStringLiteral("DROP TABLE ZlCustom"));
    else
        breakWrites(m_fixture->db(), QStringLiteral("ZlCustom"), failure);
    MessageRecorder rec;
    TfrmEditCustom editor(m_fixture->main.get());
    bool open = false;
    QString typed;
    whenModal([&](QDialog *d) {
        if (change)
            setText(d, QStringLiteral("edtName"), QStringLiteral("新名"));
        else
            fillRequired(d, QStringLiteral("F1"), QStringLiteral("新名"));
        click(d, "btnSave");
        open = d->isVisible();
        typed = edit(d, "edtName")->text();
    });
    if (change)
        editor.EditRecord(QStringLiteral("F1"));
    else
        editor.AddRecord();
    QVERIFY(open);
    QCOMPARE(typed, QStringLiteral("新名"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(int(rec.last().kind), kind);
    QVERIFY2(rec.lastText().startsWith(prefix), qPrintable(rec.lastText()));
    // The message must hold more than the prefix: at least four more characters of error detail.
    QVERIFY2(rec.lastText().size() > prefix.size() + 3, qPrintable(rec.lastText()));
    // After a dropped table no rows can be counted, so these checks apply only to the write
    // failures.
    if (failure != QLatin1String("drop")) {
        QVERIFY2(rec.lastText().contains(QStringLiteral("disk is broken")), qPrintable(rec.lastText()));
        // The failed write changed nothing: one row for the change case, none for the insert.
        QCOMPARE(rows(editorKind(QStringLiteral("customer"))), change ? 1 : 0);
    }
    if (change)
        QCOMPARE(nameOf(editorKind(QStringLiteral("customer")), QStringLiteral("F1")), QStringLiteral("旧名"));
}

void TstEditors::retiringAsksEveryTime_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("change");
    QTest::newRow("customer new") << "customer" << false;
    QTest::newRow("customer change of a disabled one") << "customer" << true;
    QTest::newRow("product new") << "product" << false;
    QTest::newRow("product change of a disabled one") << "product" << true;
}

void TstEditors::retiringAsksEveryTime()
{
    QFETCH(QString, kind);
    QFETCH(bool, change);
    const EditorKind &k = editorKind(kind);
    if (change)
        k.seed(QStringLiteral("S1"), QStringLiteral("旧名"), k.retired);
    MessageRecorder rec;
    // Only the first question is answered no; the later saves succeed, so the recorder accepts the
    // questions after it.
    rec.answerNext(false);
    std::unique_ptr<TfrmBaseBaseInfoInput> editor(k.make(m_fixture->main.get(), nullptr));
    int rowsAfterNo = -1;
    QString nameAfterNo, stateShown, stateKept;
    bool openAfterNo = false;
    whenModal([&](QDialog *d) {
        if (change) {
            stateShown = combo(d, "cbbState")->currentText();
            setText(d, QStringLiteral("edtName"), QStringLiteral("新名"));
        } else {
            fillRequired(d, QStringLiteral("S1"), QStringLiteral("新名"));
            combo(d, "cbbState")->setCurrentText(k.retired);
        }
        click(d, "btnSave"); // No
        // After No the dialog stays open and the database is as it was.
        openAfterNo = d->isVisible();
        rowsAfterNo = rows(k);
        nameAfterNo = nameOf(k, QStringLiteral("S1"));
        click(d, "btnSave"); // Yes
        if (!change) {
            // The state keeps its choice for the next record, which asks again.
            stateKept = combo(d, "cbbState")->currentText();
            fillRequired(d, QStringLiteral("S2"), QStringLiteral("再一个"));
            click(d, "btnSave");
        }
    });
    if (change)
        editor->EditRecord(QStringLiteral("S1"));
    else
        editor->AddRecord();

    QVERIFY(openAfterNo);
    QCOMPARE(rowsAfterNo, change ? 1 : 0);
    QCOMPARE(nameAfterNo, change ? QStringLiteral("旧名") : QString());
    // Both rows start with two questions, the refused one and the accepted one; the new rows then
    // save, ask again for S2, and save once more.
    QStringList expected{k.disableQuestion, k.disableQuestion};
    if (change) {
        QCOMPARE(stateShown, k.retired);
        expected << QStringLiteral("保存成功，即将关闭该窗口。");
    } else {
        QCOMPARE(stateKept, k.retired);
        expected << QStringLiteral("保存成功，可继续录入下笔记录。") << k.disableQuestion
                 << QStringLiteral("保存成功，可继续录入下笔记录。");
    }
    QCOMPARE(texts(rec.messages()), expected);
    QCOMPARE(rec.messages().first().title, QStringLiteral("系统询问"));
    QCOMPARE(rec.messages().first().kind, Kind::Question);
    QCOMPARE(nameOf(k, QStringLiteral("S1")), QStringLiteral("新名"));
    QCOMPARE(rows(k), change ? 1 : 2);
    // Retiring rows exist only for customers and products, so the state column is chosen between
    // those two tables.
    const QString stateColumn = k.table == QLatin1String("ZlCustom") ? QStringLiteral("CusState") : QStringLiteral("SpState");
    // Counts rows stored in the retired state: S1 alone when changing, S1 and S2 when adding.
    QCOMPARE(count(m_fixture->db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :s").arg(k.table, stateColumn),
                   {{QStringLiteral("s"), k.retired}}),
             change ? 1 : 2);
}

void TstEditors::customerFieldsRoundTrip()
{
    MessageRecorder rec;
    // edits and columns are parallel lists: the text typed into edits[i] must be stored in
    // columns[i].
    const QStringList edits{"edtCode", "edtName", "edtMan", "edtPhone", "edtFax", "edtAddr",
                            "edtEmail", "edtUrl", "edtBank", "edtAcc", "edtTax", "edtRemark"};
    const QStringList columns{"CusCode", "CusName", "CusMan", "CusPhone", "CusFax", "CusAddr",
                              "CusEmail", "CusUrl", "CusBank", "CusAccNo", "CusTaxNo", "CusNote"};
    QStringList typed;
    // Each typed value is padded with spaces, and storage must trim it.
    for (int i = 0; i < edits.size(); ++i)
        typed << QStringLiteral(" 值%1 ").arg(i);
    {
        TfrmEditCustom editor(m_fixture->main.get());
        whenModal([&](QDialog *d) {
            for (int i = 0; i < edits.size(); ++i)
                setText(d, edits[i], typed[i]);
            click(d, "btnSave");
        });
        editor.AddRecord();
    }
    // The twelve listed columns come first, so CusType through LastModDate are read at indices 12
    // to 18.
    QSqlQuery q = m_fixture->db().run(
        QStringLiteral("SELECT %1, CusType, CusState, YsMoney, YfMoney, OperMan, InputDate, LastModDate FROM ZlCustom")
            .arg(columns.join(u',')));
    QVERIFY(q.next());
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(q.value(i).toString(), typed[i].trimmed());
    // Type and state get default values, neither of which was typed.
    QCOMPARE(q.value(12).toString(), QStringLiteral("我的客户"));
    QCOMPARE(q.value(13).toString(), QStringLiteral("启用"));
    // Both money columns start at zero.
    QCOMPARE(q.value(14).toLongLong(), 0);
    QCOMPARE(q.value(15).toLongLong(), 0);
    QCOMPARE(q.value(16).toString(), m_fixture->s().ctx().UserName);
    // Input date and last modification date are both set.
    QVERIFY(!q.value(17).isNull());
    QVERIFY(!q.value(18).isNull());

    // Every field comes back into its own edit.
    QStringList shown;
    TfrmEditCustom editor(m_fixture->main.get());
    whenModal([&](QDialog *d) {
        for (const QString &e : edits)
            shown << edit(d, e)->text();
    });
    // Reopens the record by the trimmed first value, which was typed as the code.
    editor.EditRecord(QStringLiteral("值0"));
    for (int i = 0; i < edits.size(); ++i)
        QCOMPARE(shown.value(i), typed[i].trimmed());
}

void TstEditors::employeeFieldsRoundTrip()
{
    MessageRecorder rec;
    {
        TfrmEditEmployee editor(m_fixture->main.get());
        whenModal([&](QDialog *d) {
            // A new employee starts with today's date and default sex and state selections.
            QCOMPARE(get<QDateEdit>(d, "dDate")->date(), QDate::currentDate());
            QCOMPARE(combo(d, "cbbSex")->currentText(), QStringLiteral("男性"));
            QCOMPARE(combo(d, "cbbState")->currentText(), QStringLiteral("在职"));
            // The combo boxes are not editable, so setCurrentText only selects one of their
            // existing items.
            QVERIFY(!combo(d, "cbbSex")->isEditable());
            QVERIFY(!combo(d, "cbbState")->isEditable());
            setText(d, QStringLiteral("edtCode"), QStringLiteral(" 007 "));
            setText(d, QStringLiteral("edtName"), QStringLiteral(" 王五 "));
            combo(d, "cbbSex")->setCurrentText(QStringLiteral("女性"));
            setText(d, QStringLiteral("edtPhone"), QStringLiteral(" 555 "));
            setText(d, QStringLiteral("edtAddr"), QStringLiteral(" 北京 "));
            get<QDateEdit>(d, "dDate")->setDate(QDate(2015, 3, 2));
            combo(d, "cbbState")->setCurrentText(QStringLiteral("离职"));
            setText(d, QStringLiteral("mmNote"), QStringLiteral(" 调走了 "));
            click(d, "btnSave");
            // Leaving asks nothing: one message, the saved one.
            QCOMPARE(rec.count(), 1);
        });
        editor.AddRecord();
    }
    // Loads the record back through the store; every text field is stored trimmed.
    const std::optional<ZlEmployee> e = EmployeeStore(m_fixture->db()).load(QStringLiteral("007"));
    QVERIFY(e);
    QCOMPARE(QStringList({e->EmpName, e->EmpSex, e->EmpPhone, e->EmpAddr, e->EmpState, e->EmpNote, e->OperMan}),
             QStringList({"王五", "女性", "555", "北京", "离职", "调走了", m_fixture->s().ctx().UserName}));
    QCOMPARE(e->EmpInDate, QDate(2015, 3, 2));
    QCOMPARE(texts(rec.messages()), QStringList{QStringLiteral("保存成功，可继续录入下笔记录。")});

    QStringList shown;
    QDate date;
    TfrmEditEmployee editor(m_fixture->main.get());
    whenModal([&](QDialog *d) {
        for (const char *n : {"edtCode", "edtName", "edtPhone", "edtAddr"})
            shown << edit(d, n)->text();
        shown << combo(d, "cbbSex")->currentText() << combo(d, "cbbState")->currentText()
              << get<QPlainTextEdit>(d, "mmNote")->toPlainText();
        date = get<QDateEdit>(d, "dDate")->date();
    });
    // Reopening in change mode shows every stored value in its own widget.
    editor.EditRecord(QStringLiteral("007"));
    QCOMPARE(shown, QStringList({"007", "王五", "555", "北京", "女性", "离职", "调走了"}));
    QCOMPARE(date, QDate(2015, 3, 2));
}

void TstEditors::defaultBoxShowsCurrentDefault_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("mode");   // 0 new, 1 change, 2 view
    QTest::addColumn<bool>("ticked");
    QTest::newRow("the default, change") << "E1" << 1 << true;
    QTest::newRow("the default, view") << "E1" << 2 << true;
    QTest::newRow("another, change") << "E2" << 1 << false;
    QTest::newRow("new") << "" << 0 << false;
}

void TstEditors::defaultBoxShowsCurrentDefault()
{
    QFETCH(QString, code);
    QFETCH(int, mode);
    QFETCH(bool, ticked);
    const EditorKind &k = editorKind(QStringLiteral("employee"));
    k.seed(QStringLiteral("E1"), QStringLiteral("张三"), {});
    k.seed(QStringLiteral("E2"), QStringLiteral("李四"), {});
    // The default name has spaces around it, yet the box is ticked for E1, so the comparison
    // ignores them.
    m_fixture->s().ctx().DefaultEmp = QStringLiteral(" 张三 ");
    MessageRecorder rec;
    TfrmEditEmployee editor(m_fixture->main.get());
    std::optional<bool> shown;
    // shown stays empty when no dialog opens, which the check below catches.
    whenModal([&](QDialog *d) { shown = get<QCheckBox>(d, "btnDefault")->isChecked(); });
    if (mode == 0)
        editor.AddRecord();
    else if (mode == 1)
        editor.EditRecord(code);
    else
        editor.ViewRecord(code);
    QVERIFY(shown);
    QCOMPARE(*shown, ticked);
}

void TstEditors::defaultBoxOnSave_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("expected");
    // The default is 张三 (E1). A change renames E1 to 张三丰; a new record is 赵六.
    QTest::newRow("new, ticked") << false << true << "赵六";
    QTest::newRow("new, not ticked") << false << false << "张三";
    QTest::newRow("change of the default, left ticked") << true << true << "张三丰";
    QTest::newRow("change of the default, unticked") << true << false << "张三";
}

void TstEditors::defaultBoxOnSave()
{
    QFETCH(bool, change);
    QFETCH(bool, tick);
    QFETCH(QString, expected);
    const EditorKind &k = editorKind(QStringLiteral("employee"));
    k.seed(QStringLiteral("E1"), QStringLiteral("张三"), {});
    TestSession &s = m_fixture->s();
    // Stores the default in both the context and the settings file; the checks read both.
    SysSetStore::saveDefaultEmp(s.ctx(), QStringLiteral("张三"));
    MessageRecorder rec;
    TfrmEditEmployee editor(m_fixture->main.get());
    std::optional<bool> tickedAfterSave;
    whenModal([&](QDialog *d) {
        auto *box = get<QCheckBox>(d, "btnDefault");
        // The box starts ticked only when the dialog opens on the current default employee.
        QCOMPARE(box->isChecked(), change);
        if (change) {
            setText(d, QStringLiteral("edtName"), QStringLiteral("张三丰"));
        } else {
            // The padded name must become the trimmed new default when the box is ticked.
            fillRequired(d, QStringLiteral("E9"), QStringLiteral(" 赵六 "));
        }
        box->setChecked(tick);
        click(d, "btnSave");
        // After a new-mode save the box is unticked, ready for the next record.
        if (!change)
            tickedAfterSave = box->isChecked();
    });
    if (change)
        editor.EditRecord(QStringLiteral("E1"));
    else
        editor.AddRecord();

    QCOMPARE(s.ctx().DefaultEmp, expected);
    QCOMPARE(iniDefaultEmp(s), expected);
    if (!change)
        QVERIFY(tickedAfterSave.has_value() && !*tickedAfterSave);
    // The last message is the informational save message.
    QCOMPARE(rec.last().kind, Kind::Info);
}

void TstEditors::failedSaveLeavesDefault()
{
    TestSession &s = m_fixture->s();
    SysSetStore::saveDefaultEmp(s.ctx(), QStringLiteral("张三"));
    MessageRecorder rec;
    TfrmEditEmployee editor(m_fixture->main.get());
    bool open = false;
    whenModal([&](QDialog *d) {
        // Passes the editor's checks, refused by the store: the name is too long for its column.
        fillRequired(d, QStringLiteral("E7"), QString(51, u'名'));
        get<QCheckBox>(d, "btnDefault")->setChecked(true);
        click(d, "btnSave");
        open = d->isVisible();
    });
    editor.AddRecord();
    QVERIFY(open);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, Kind::Warning);
    QCOMPARE(rec.lastText(), QStringLiteral("职员姓名太长，最多50个字。"));
    // A save refused by the store leaves the default unchanged in the context and in the file, and
    // writes no row.
    QCOMPARE(s.ctx().DefaultEmp, QStringLiteral("张三"));
    QCOMPARE(iniDefaultEmp(s), QStringLiteral("张三"));
    QCOMPARE(rows(editorKind(QStringLiteral("employee"))), 0);
}

void TstEditors::addFunctionsOpenNewMode_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("className");
    QTest::newRow("AddCus") << "customer" << "TfrmEditCustom";
    QTest::newRow("AddEmp") << "employee" << "TfrmEditEmployee";
    QTest::newRow("AddSp") << "product" << "TfrmEditSp";
}

void TstEditors::addFunctionsOpenNewMode()
{
    QFETCH(QString, kind);
    QFETCH(QString, className);
    MessageRecorder rec;
    QString opened, title;
    whenModal([&](QDialog *d) {
        // The class name comes from the meta-object, so each editor class must declare Q_OBJECT
        // for this to match.
        opened = QString::fromLatin1(d->metaObject()->className());
        title = d->windowTitle();
        fillRequired(d, QStringLiteral("B1"), QStringLiteral("开单时加的"));
        click(d, "btnSave");
    });
    if (kind == QLatin1String("customer"))
        AddCus(m_fixture->main.get());
    else if (kind == QLatin1String("employee"))
        AddEmp(m_fixture->main.get());
    else
        AddSp(m_fixture->main.get());
    QCOMPARE(opened, className);
    QCOMPARE(title, QStringLiteral("新增记录"));
    QCOMPARE(nameOf(editorKind(kind), QStringLiteral("B1")), QStringLiteral("开单时加的"));
    // The layer the dialog used is gone once the add function returns.
    QCOMPARE(layerCount(m_fixture->main.get()), 0);
}

QTEST_MAIN(TstEditors)
#include "tst_editors.moc"

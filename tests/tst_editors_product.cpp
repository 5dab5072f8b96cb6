/*
 * Tests the product editor dialog (TfrmEditSp), the product class dialog (TfrmEditSpClass) and the
 * ClassTree helpers against a fresh Fixture database for each test. Each test seeds classes or
 * products through the stores. It then registers a whenModal callback before the call that opens a
 * modal dialog, and drives the widgets from inside that callback while the dialog's loop runs. A
 * MessageRecorder captures every message box and input prompt, and can queue answers for them.
 * Results are checked in widget state and in ZlSpClass and ZlSpInfo rows read back with direct
 * queries.
 */
#include "masterdata/editframe/group.h"
#include "masterdata/productclassstore.h"
#include "masterdata/products/classtree.h"
#include "masterdata/products/editsp.h"
#include "masterdata/products/editspclass.h"
#include "masterdata/productstore.h"
#include "tst_editors_common.h"

#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

using namespace EditorTest;
using Kind = MessageBoxSeam::Kind;

namespace {

// Operator name passed to every store write made by the helpers below.
const QString Oper = QStringLiteral("测试员");

// Returns the id the store gives the new class; a parent of 0 puts it at top level, which is what
// parentOf later reports as 0.
int addClass(const Database &db, int parent, const QString &name)
{
    return ProductClassStore(db).addChild(parent, name, Oper);
}

// Files a product whose name equals its code under class cls; the tests use it only to make a
// class non-empty.
void addProduct(const Database &db, const QString &code, int cls)
{
    ZlSpInfo p;
    p.SpCode = code;
    p.SpName = code;
    p.SpClass = cls;
    ProductStore(db).insert(p, Oper);
}

// Searches the whole tree for the item whose column-0 text equals name. It warns when there are
// zero or several matches, and returns the first hit, or null when none matched.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> hits = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    if (hits.size() != 1)
        qWarning("%d nodes named %s", int(hits.size()), qPrintable(name));
    return hits.value(0);
}

/** "name(child,child(...))" from a node down, for comparing whole trees. */
QString shape(const QTreeWidgetItem *item)
{
    // Leaves come back as bare text. For example, a root whose children are A (holding A1) and B
    // gives "root(A(A1),B)".
    QString out = item->text(0);
    if (item->childCount() == 0)
        return out;
    QStringList kids;
    for (int i = 0; i < item->childCount(); ++i)
        kids << shape(item->child(i));
    // Children are joined in tree order, so the string also checks sibling order.
    return out + u'(' + kids.join(u',') + u')';
}

void doubleClickNode(QTreeWidget *tree, QTreeWidgetItem *item)
{
    doubleClick(tree, tree->indexFromItem(item));
}

// The class dialog's tree is found by its object name, the same in the picker and in the
// standalone dialog.
QTreeWidget *treeOf(QWidget *d)
{
    return get<QTreeWidget>(d, QStringLiteral("tvClass"));
}

// Reads ParentID by class name, or -1 when no row matches; tests use -1 to mean "never written" or
// "deleted". Names in the test data are unique, so at most one row is expected.
int parentOf(const Database &db, const QString &name)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT ParentID FROM ZlSpClass WHERE ClsName=:n"),
                                 {{QStringLiteral("n"), name}});
    return v.isValid() ? v.toInt() : -1;
}

/** A class tree over the session's account set: A > A1 > A1x, and B. */
struct Classes
{
    // Initialisers run in field declaration order (A, A1, A1x, B), so each parent id is already
    // set when its child is added. Reordering the fields would pass an unset id.
    explicit Classes(const Database &db)
        : A(addClass(db, 0, QStringLiteral("A")))
        , A1(addClass(db, A, QStringLiteral("A1")))
        , A1x(addClass(db, A1, QStringLiteral("A1x")))
        , B(addClass(db, 0, QStringLiteral("B")))
    {
    }
    // Ids returned by the store, used to check stored parents and the tree's UserRole data.
    int A, A1, A1x, B;
};

}

class TstEditorsProduct : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Stops the application from quitting when the last dialog of a test closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup() { m_fixture.reset(); }

    void priceFieldTakesDigitsAndPointsOnly_data();
    void priceFieldTakesDigitsAndPointsOnly();
    void priceIsStoredExactly_data();
    void priceIsStoredExactly();
    void productFieldsRoundTrip();
    void pickFieldsStayForNextProduct();
    void lookupPickButtons_data();
    void lookupPickButtons();
    void classPickFromEditor_data();
    void classPickFromEditor();

    void classDialogLooks();
    void classCreatedAndPickedInOneVisit();
    void classDialogDeleteAsks_data();
    void classDialogDeleteAsks();

    void loadTreeBuildsHierarchy();
    void loadTreeStopsAtMissingParent();
    void addClassRules_data();
    void addClassRules();
    void renameClassRules_data();
    void renameClassRules();
    void deleteClassRules();

private:
    std::unique_ptr<Fixture> m_fixture;
};

// Each test gets a new Fixture and cleanup drops it, so no rows or dialogs carry over between
// tests.
void TstEditorsProduct::init()
{
    SL_REQUIRE_ENGINE();
    m_fixture = std::make_unique<Fixture>();
}

void TstEditorsProduct::priceFieldTakesDigitsAndPointsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Only digits and points get through, e.g. "12a-3.5x" keeps 1,2,3,.,5 for "123.5", and "+1,000
    // e2" keeps "10002".
    QTest::newRow("letters and minus") << "12a-3.5x" << "123.5";
    QTest::newRow("signs and separators") << "+1,000 e2" << "10002";
    // A '\b' in the typed string stands for a Backspace press: "12.5" minus two characters is
    // "12", then "7" makes "127".
    QTest::newRow("backspace") << "12.5\b\b7" << "127";
}

void TstEditorsProduct::priceFieldTakesDigitsAndPointsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    MessageRecorder rec;
    TfrmEditSp editor(m_fixture->main.get());
    QString text, afterPaste;
    // The callback is registered first and runs once AddRecord opens the editor modally; the
    // captured values are compared only after the dialog has closed.
    whenModal([&](QDialog *d) {
        QLineEdit *price = edit(d, "edtOutPrice");
        price->setFocus();
        for (const QChar c : typed) {
            if (c == u'\b')
                QTest::keyClick(price, Qt::Key_Backspace);
            else
                QTest::keyClick(price, c.toLatin1());
        }
        text = price->text();
        // Pasted text goes through the same filter.
        price->clear();
        price->insert(QStringLiteral("-5"));
        // The pasted "-5" is refused as a whole rather than stripped to "5", so the field stays
        // empty.
        afterPaste = price->text();
    });
    editor.AddRecord();
    QCOMPARE(text, shown);
    QCOMPARE(afterPaste, QString());
}

void TstEditorsProduct::priceIsStoredExactly_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<qlonglong>("units");   // -1: refused
    QTest::addColumn<QString>("fieldAfter");
    QTest::newRow("empty is 0") << "" << 0LL << "";
    // Prices are stored as integer units of 0.0001, so 12.5 becomes 125000 and 0.0001 becomes 1.
    QTest::newRow("plain") << "12.5" << 125000LL << "";
    QTest::newRow("smallest step") << "0.0001" << 1LL << "";
    QTest::newRow("large, exact") << "12345678.1234" << 123456781234LL << "";
    // Malformed prices are refused: no row is written, a warning is shown, focus returns to the
    // price field and its text is left as typed.
    QTest::newRow("two points") << "1.2.3" << -1LL << "1.2.3";
    QTest::newRow("a point alone") << "." << -1LL << ".";
}

void TstEditorsProduct::priceIsStoredExactly()
{
    QFETCH(QString, price);
    QFETCH(qlonglong, units);
    QFETCH(QString, fieldAfter);
    const int cls = addClass(m_fixture->db(), 0, QStringLiteral("饮料"));
    MessageRecorder rec;
    TfrmEditSp editor(m_fixture->main.get());
    QString focus, field;
    whenModal([&](QDialog *d) {
        setText(d, QStringLiteral("edtCode"), QStringLiteral("P1"));
        setText(d, QStringLiteral("edtName"), QStringLiteral("可乐"));
        // The class field takes the text ProductClassStore::displayText builds, which the
        // round-trip test shows as "id)name".
        setText(d, QStringLiteral("cbbCls"), ProductClassStore::displayText(cls, QStringLiteral("饮料")));
        setText(d, QStringLiteral("edtOutPrice"), price);
        click(d, "btnSave");
        // Focus and field text are read inside the callback because the dialog is gone once
        // AddRecord returns.
        focus = focusName(d);
        field = edit(d, "edtOutPrice")->text();
    });
    editor.AddRecord();
    const QVariant stored =
        m_fixture->db().scalar(QStringLiteral("SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode='P1'"));
    // A units value of -1 marks the refused rows; in that case no ZlSpInfo row for P1 may exist.
    if (units < 0) {
        QVERIFY(!stored.isValid());
        QCOMPARE(texts(rec.messages()), QStringList{ProductEditorMessages::BadPrice});
        QCOMPARE(rec.lastTitle(), QStringLiteral("系统警告"));
        QCOMPARE(focus, QStringLiteral("edtOutPrice"));
        QCOMPARE(field, fieldAfter);
    } else {
        QCOMPARE(stored.toLongLong(), units);
        QCOMPARE(texts(rec.messages()), QStringList{QStringLiteral("保存成功，可继续录入下笔记录。")});
        QCOMPARE(field, fieldAfter);   // cleared for the next product
    }
}

// Values typed with surrounding spaces are stored trimmed. State defaults to the first combo
// entry, the operator is the session's user, and SpCount starts at zero Money.
void TstEditorsProduct::productFieldsRoundTrip()
{
    const int cls = addClass(m_fixture->db(), 0, QStringLiteral("饮料"));
    MessageRecorder rec;
    {
        TfrmEditSp editor(m_fixture->main.get());
        whenModal([&](QDialog *d) {
            QCOMPARE(combo(d, "cbbState")->currentText(), QStringLiteral("启用"));
            // The class field is read-only to the user, so the pick button is the normal way to
            // fill it; setText still works here.
            QVERIFY(edit(d, "cbbCls")->isReadOnly());
            setText(d, QStringLiteral("edtCode"), QStringLiteral(" P9 "));
            setText(d, QStringLiteral("edtName"), QStringLiteral(" 雪碧 "));
            setText(d, QStringLiteral("edtSn"), QStringLiteral(" 690123 "));
            setText(d, QStringLiteral("edtKg"), QStringLiteral(" 500ml "));
            setText(d, QStringLiteral("cbbCls"), ProductClassStore::displayText(cls, QStringLiteral("饮料")));
            setText(d, QStringLiteral("edtDW"), QStringLiteral(" 瓶 "));
            setText(d, QStringLiteral("edtOutPrice"), QStringLiteral("3.25"));
            setText(d, QStringLiteral("edtRemark"), QStringLiteral(" 冷藏 "));
            click(d, "btnSave");
        });
        editor.AddRecord();
    }
    const std::optional<ZlSpInfo> p = ProductStore(m_fixture->db()).load(QStringLiteral("P9"));
    QVERIFY(p);
    QCOMPARE(QStringList({p->SpName, p->SpSn, p->SpKg, p->SpDw, p->SpNote, p->SpState, p->OperMan}),
             QStringList({"雪碧", "690123", "500ml", "瓶", "冷藏", "启用", m_fixture->s().ctx().UserName}));
    QCOMPARE(p->SpClass, cls);
    // "3.25" is kept exactly as 32500 units of 0.0001.
    QCOMPARE(p->SpOutPrice, Money::fromUnits(32500));
    QCOMPARE(p->SpCount, Money());

    QStringList shown;
    // A second editor, opened through EditRecord on the stored code, must show the same values,
    // with the class field rebuilt as "id)name".
    TfrmEditSp editor(m_fixture->main.get());
    whenModal([&](QDialog *d) {
        for (const char *n : {"edtCode", "edtName", "edtSn", "edtKg", "cbbCls", "edtDW", "edtOutPrice", "edtRemark"})
            shown << edit(d, n)->text();
        shown << combo(d, "cbbState")->currentText();
    });
    editor.EditRecord(QStringLiteral("P9"));
    QCOMPARE(shown, QStringList({"P9", "雪碧", "690123", "500ml", QStringLiteral("%1)饮料").arg(cls), "瓶", "3.25",
                                 "冷藏", "启用"}));
}

// After a successful save, code, name, serial, price and remark are cleared. Model, class, unit
// and state stay set, ready for the next product of the same kind.
void TstEditorsProduct::pickFieldsStayForNextProduct()
{
    const int cls = addClass(m_fixture->db(), 0, QStringLiteral("饮料"));
    MessageRecorder rec;
    TfrmEditSp editor(m_fixture->main.get());
    QStringList after;
    QString state;
    whenModal([&](QDialog *d) {
        setText(d, QStringLiteral("edtCode"), QStringLiteral("P1"));
        setText(d, QStringLiteral("edtName"), QStringLiteral("可乐"));
        setText(d, QStringLiteral("edtSn"), QStringLiteral("111"));
        setText(d, QStringLiteral("edtKg"), QStringLiteral("330ml"));
        setText(d, QStringLiteral("cbbCls"), ProductClassStore::displayText(cls, QStringLiteral("饮料")));
        setText(d, QStringLiteral("edtDW"), QStringLiteral("罐"));
        setText(d, QStringLiteral("edtOutPrice"), QStringLiteral("2"));
        setText(d, QStringLiteral("edtRemark"), QStringLiteral("备注"));
        combo(d, "cbbState")->setCurrentText(QStringLiteral("停用"));
        click(d, "btnSave");
        for (const char *n : {"edtCode", "edtName", "edtSn", "edtKg", "cbbCls", "edtDW", "edtOutPrice", "edtRemark"})
            after << edit(d, n)->text();
        state = combo(d, "cbbState")->currentText();
    });
    editor.AddRecord();
    // Order follows the list of names read above: code, name, serial, model, class, unit, price,
    // remark.
    QCOMPARE(after, QStringList({"", "", "", "330ml", QStringLiteral("%1)饮料").arg(cls), "罐", "", ""}));
    QCOMPARE(state, QStringLiteral("停用"));
}

void TstEditorsProduct::lookupPickButtons_data()
{
    QTest::addColumn<QString>("pickButton");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("pick");
    QTest::addColumn<QString>("expected");
    // The unit rows expect the old text kept when the list is closed. The model rows expect the
    // field emptied when its list is closed.
    QTest::newRow("unit picked") << "btnDW" << "edtDW" << "计量单位管理" << true << "个";
    QTest::newRow("unit list closed") << "btnDW" << "edtDW" << "计量单位管理" << false << "旧值";
    QTest::newRow("model picked") << "btnKg" << "edtKg" << "商品规格管理" << true << "大号";
    QTest::newRow("model list closed") << "btnKg" << "edtKg" << "商品规格管理" << false << "";
}

void TstEditorsProduct::lookupPickButtons()
{
    QFETCH(QString, pickButton);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    QFETCH(bool, pick);
    QFETCH(QString, expected);
    // Seeds one model entry, so row 0 of the model list is that value.
    LookupStore(m_fixture->db(), LookupKind::SpKg).add(QStringLiteral("大号"));
    MessageRecorder rec;
    TfrmEditSp editor(m_fixture->main.get());
    QString shown, listCaption;
    int layers = -1;
    // The outer callback registers the inner one before clicking the pick button, so the list
    // dialog is handled when it opens inside the editor's modal loop.
    whenModal([&](QDialog *outer) {
        setText(outer, field, QStringLiteral("旧值"));
        whenModal([&](QDialog *list) {
            listCaption = list->windowTitle();
            // Sampled while the list is open; the test expects one layer even though two dialogs
            // are showing.
            layers = layerCount(m_fixture->main.get());
            if (pick) {
                auto *grid = get<QTableView>(list, "DBGrid");
                doubleClick(grid, grid->model()->index(0, 0));
            } else {
                click(list, "btnClose");
            }
        });
        click(outer, pickButton);
        shown = edit(outer, field)->text();
    });
    editor.AddRecord();
    QCOMPARE(listCaption, caption);
    QCOMPARE(layers, 1);
    QCOMPARE(shown, expected);
}

void TstEditorsProduct::classPickFromEditor_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("root refused, then a class picked") << true;
    QTest::newRow("closed without a pick") << false;
}

// Double-clicking the root is refused with a notice and the picker stays open. Double-clicking A1
// then closes it and fills the field with "id)A1". Closing without a pick leaves the old text and
// shows no message.
void TstEditorsProduct::classPickFromEditor()
{
    QFETCH(bool, pick);
    const Classes c(m_fixture->db());
    MessageRecorder rec;
    TfrmEditSp editor(m_fixture->main.get());
    QString shown;
    bool nested = false, addEnabled = false, openAfterRoot = false;
    int layersInside = -1, layersAfter = -1;
    whenModal([&](QDialog *outer) {
        setText(outer, QStringLiteral("cbbCls"), QStringLiteral("旧值"));
        whenModal([&](QDialog *dialog) {
            // The picker opened from the editor must report itself as nested, and this cast relies
            // on the dialog being a TfrmBaseInput.
            nested = static_cast<TfrmBaseInput *>(dialog)->isNested();
            addEnabled = button(dialog, "btnAdd")->isEnabled();
            layersInside = layerCount(m_fixture->main.get());
            QTreeWidget *tree = treeOf(dialog);
            if (!pick) {
                click(dialog, "btnClose");
                // Returning here skips the double clicks, so the closed-without-pick row records
                // no messages.
                return;
            }
            // Top-level item 0 is the root node, which carries id 0 and cannot be picked.
            doubleClickNode(tree, tree->topLevelItem(0));
            // Read straight after the refused root pick, to prove that the refusal did not close
            // the picker.
            openAfterRoot = dialog->isVisible();
            doubleClickNode(tree, node(tree, QStringLiteral("A1")));
        });
        click(outer, "btnCls");
        shown = edit(outer, "cbbCls")->text();
        layersAfter = layerCount(m_fixture->main.get());
    });
    editor.AddRecord();
    QVERIFY(nested);
    QVERIFY(addEnabled);
    QCOMPARE(layersInside, 1);
    QCOMPARE(layersAfter, 1);
    if (pick) {
        QVERIFY(openAfterRoot);
        QCOMPARE(texts(rec.messages()), QStringList{QStringLiteral("当前选中的已经是项级分类，不能选择，请重新选择。")});
        QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
        QCOMPARE(shown, QStringLiteral("%1)A1").arg(c.A1));
    } else {
        QVERIFY(rec.messages().isEmpty());
        QCOMPARE(shown, QStringLiteral("旧值"));
    }
}

// Checks the standalone class dialog: its title, a hidden code field, button captions from left to
// right, and the root selected at open. Its FClassName stays empty when it is closed without a
// pick.
void TstEditorsProduct::classDialogLooks()
{
    addClass(m_fixture->db(), 0, QStringLiteral("A"));
    MessageRecorder rec;
    TfrmEditSpClass dialog(m_fixture->main.get());
    // Unlike the nested picker, the standalone dialog owns its own layer.
    QVERIFY(dialog.ownsLayer());
    QString title, tree;
    QStringList captions;
    bool codeHidden = false, addEnabled = false;
    whenModal([&](QDialog *d) {
        title = d->windowTitle();
        codeHidden = edit(d, "edtCode")->isHidden();
        addEnabled = button(d, "btnAdd")->isEnabled();
        QList<QPushButton *> buttons = d->findChildren<QPushButton *>();
        // Sorting by x position compares the buttons in the order they appear on screen, whatever
        // their creation order.
        std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        for (QPushButton *b : buttons)
            captions << b->objectName() + u'=' + b->text();
        tree = shape(treeOf(d)->topLevelItem(0));
        QCOMPARE(treeOf(d)->currentItem(), treeOf(d)->topLevelItem(0));
    });
    // exec runs the modal loop in which the registered callback fires.
    dialog.exec();
    QCOMPARE(title, QStringLiteral("商品分类管理"));
    QVERIFY(codeHidden);
    QVERIFY(addEnabled);
    QCOMPARE(captions, QStringList({"btnAdd=新增同级分类", "btnAddSubClass=新增下级分类", "btnSave=修改当前分类",
                                    "btnDel=删除当前分类", "btnClose=退出"}));
    QCOMPARE(tree, QStringLiteral("所有类别(A)"));
    QVERIFY(dialog.FClassName().isEmpty());
}

void TstEditorsProduct::classCreatedAndPickedInOneVisit()
{
    MessageRecorder rec;
    // Queues the text the next input prompt returns; the surrounding spaces must be trimmed before
    // the class is stored.
    rec.answerInput(QStringLiteral(" 新类 "));
    QString picked;
    QString treeAfterAdd;
    whenModal([&](QDialog *d) {
        // The root is the current item when the dialog opens, so the new class goes under it with
        // parent 0.
        click(d, "btnAddSubClass");   // under the root, which is selected
        treeAfterAdd = shape(treeOf(d)->topLevelItem(0));
        doubleClickNode(treeOf(d), node(treeOf(d), QStringLiteral("新类")));
    });
    // pick opens the dialog modally and returns the display text of the class that was
    // double-clicked.
    picked = TfrmEditSpClass::pick(m_fixture->main.get());
    const int id = m_fixture->db().scalar(QStringLiteral("SELECT MainID FROM ZlSpClass WHERE ClsName='新类'")).toInt();
    QCOMPARE(treeAfterAdd, QStringLiteral("所有类别(新类)"));
    QCOMPARE(picked, QStringLiteral("%1)新类").arg(id));
    QCOMPARE(parentOf(m_fixture->db(), QStringLiteral("新类")), 0);
    QVERIFY(rec.messages().isEmpty());
}

void TstEditorsProduct::classDialogDeleteAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// Deleting asks a Question first. Yes removes A from both the tree and the table and adds a
// success notice; No leaves both unchanged.
void TstEditorsProduct::classDialogDeleteAsks()
{
    QFETCH(bool, yes);
    addClass(m_fixture->db(), 0, QStringLiteral("A"));
    addClass(m_fixture->db(), 0, QStringLiteral("B"));
    MessageRecorder rec;
    // Sets the reply the recorder gives to the next question box.
    rec.answerNext(yes);
    QString tree;
    whenModal([&](QDialog *d) {
        treeOf(d)->setCurrentItem(node(treeOf(d), QStringLiteral("A")));
        click(d, "btnDel");
        tree = shape(treeOf(d)->topLevelItem(0));
    });
    TfrmEditSpClass::pick(m_fixture->main.get());
    QStringList expected{QStringLiteral("确定要删除吗？")};
    if (yes)
        expected << QStringLiteral("删除成功。");
    QCOMPARE(texts(rec.messages()), expected);
    QCOMPARE(rec.messages().first().kind, Kind::Question);
    QCOMPARE(tree, yes ? QStringLiteral("所有类别(B)") : QStringLiteral("所有类别(A,B)"));
    QCOMPARE(parentOf(m_fixture->db(), QStringLiteral("A")), yes ? -1 : 0);
}

// LoadTree builds a single root with id 0 in UserRole, selects it, and expands it and the nodes
// beneath it. currentClassId returns -1 on an empty tree and the selected node's id otherwise.
void TstEditorsProduct::loadTreeBuildsHierarchy()
{
    const Classes c(m_fixture->db());
    MessageRecorder rec;
    QTreeWidget tree;
    QCOMPARE(ClassTree::currentClassId(&tree), -1);
    QVERIFY(ClassTree::LoadTree(&tree));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    QCOMPARE(shape(root), QStringLiteral("所有类别(A(A1(A1x)),B)"));
    QCOMPARE(root->data(0, Qt::UserRole).toInt(), 0);
    QCOMPARE(tree.currentItem(), root);
    QCOMPARE(ClassTree::currentClassId(&tree), 0);
    QCOMPARE(node(&tree, QStringLiteral("A1x"))->data(0, Qt::UserRole).toInt(), c.A1x);
    QVERIFY(node(&tree, QStringLiteral("A1"))->isExpanded());
    QVERIFY(root->isExpanded());
    tree.setCurrentItem(node(&tree, QStringLiteral("B")));
    QCOMPARE(ClassTree::currentClassId(&tree), c.B);
    // A second load starts over rather than adding to the tree.
    QVERIFY(ClassTree::LoadTree(&tree));
    QCOMPARE(tree.topLevelItemCount(), 1);
    // Reloading resets the selection to the root.
    QCOMPARE(ClassTree::currentClassId(&tree), 0);
    QVERIFY(rec.messages().isEmpty());
}

void TstEditorsProduct::loadTreeStopsAtMissingParent()
{
    addClass(m_fixture->db(), 0, QStringLiteral("A"));
    // Written around the program: a class under a parent that does not exist, then a sound one.
    m_fixture->db().run(QStringLiteral("INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (9999, '孤儿')"));
    // C is added after the orphan row, yet the loaded tree is expected to hold only A.
    addClass(m_fixture->db(), 0, QStringLiteral("C"));
    MessageRecorder rec;
    QTreeWidget tree;
    // LoadTree reports failure, shows one Error naming the orphan class, and keeps the nodes it
    // built before stopping.
    QVERIFY(!ClassTree::LoadTree(&tree));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, Kind::Error);
    QCOMPARE(rec.lastTitle(), QStringLiteral("错误提示"));
    QVERIFY2(rec.lastText().contains(QStringLiteral("孤儿")), qPrintable(rec.lastText()));
    QCOMPARE(shape(tree.topLevelItem(0)), QStringLiteral("所有类别(A)"));
    QCOMPARE(ClassTree::currentClassId(&tree), 0);
}

void TstEditorsProduct::addClassRules_data()
{
    // Each row chooses sibling or child, the selection, and the queued input answer, where an
    // empty optional stands for a cancelled prompt.
    QTest::addColumn<bool>("child");
    QTest::addColumn<QString>("selected");   // "" none, "root", or a class name
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("parent");     // expected parent of the new class ("" none written, "0" top)
    QTest::addColumn<QString>("message");
    using A = std::optional<QString>;
    const A name(QStringLiteral(" 新类 "));
    const QString select = QStringLiteral("请选中一个分类再执行操作。");
    QTest::newRow("sibling, nothing selected") << false << "" << name << "" << select;
    QTest::newRow("sibling of the root") << false << "root" << name << "" << ProductClassMessages::SiblingOfRoot;
    // A sibling of a top-level class is itself top level (parent 0), and a sibling of A1 gets A1's
    // parent, A.
    QTest::newRow("sibling of a top-level class") << false << "A" << name << "0" << "";
    QTest::newRow("sibling of a child class") << false << "A1" << name << "A" << "";
    // A blank answer, like a cancelled one, writes nothing and shows no message, although the
    // prompt was shown.
    QTest::newRow("sibling, blank answer") << false << "A" << A(QStringLiteral("  ")) << "" << "";
    QTest::newRow("child, nothing selected") << true << "" << name << "" << select;
    QTest::newRow("child of the root") << true << "root" << name << "0" << "";
    QTest::newRow("child of a class") << true << "A1" << name << "A1" << "";
    QTest::newRow("child, cancelled") << true << "A" << A() << "" << "";
}

void TstEditorsProduct::addClassRules()
{
    QFETCH(bool, child);
    QFETCH(QString, selected);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, parent);
    QFETCH(QString, message);
    const Classes c(m_fixture->db());
    const QHash<QString, int> ids{{"A", c.A}, {"A1", c.A1}};
    MessageRecorder rec;
    rec.answerInput(answer);
    QTreeWidget tree;
    QVERIFY(ClassTree::LoadTree(&tree));
    // An empty value clears the selection, and "root" keeps the root that LoadTree selected.
    if (selected.isEmpty())
        tree.setCurrentItem(nullptr);
    else if (selected != QLatin1String("root"))
        tree.setCurrentItem(node(&tree, selected));
    if (child)
        ClassTree::AddChildClass(&tree);
    else
        ClassTree::AddSiblingClass(&tree);

    // Maps the parent column: "" to -1 (no row), "0" to top level, and otherwise the class id from
    // ids.
    const int expectedParent = parent.isEmpty() ? -1 : parent == QLatin1String("0") ? 0 : ids.value(parent);
    QCOMPARE(parentOf(m_fixture->db(), QStringLiteral("新类")), expectedParent);
    if (message.isEmpty()) {
        QVERIFY(rec.messages().isEmpty());
        // Whenever no message is expected, exactly one prompt was shown, with an empty default.
        QCOMPARE(rec.inputs().size(), 1);
        QCOMPARE(rec.inputs().first().title, QStringLiteral("增加分类"));
        QCOMPARE(rec.inputs().first().prompt, QStringLiteral("请输入该分类下的不同名称分类："));
        QCOMPARE(rec.inputs().first().defaultValue, QString());
    } else {
        QCOMPARE(texts(rec.messages()), QStringList{message});
        QCOMPARE(rec.lastTitle(), QStringLiteral("友情提示"));
        QVERIFY(rec.inputs().isEmpty());
    }
    // Classes seeds 4 rows, so 5 means exactly one class was added.
    QCOMPARE(count(m_fixture->db(), QStringLiteral("SELECT COUNT(*) FROM ZlSpClass")), parent.isEmpty() ? 4 : 5);
}

void TstEditorsProduct::renameClassRules_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("nameAfter");   // of class A1
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("setup");
    using A = std::optional<QString>;
    QTest::newRow("nothing selected") << "" << A(QStringLiteral("X")) << "A1"
                                      << QStringList{QStringLiteral("请选择一个要修改的分类")} << "";
    QTest::newRow("the root") << "root" << A(QStringLiteral("X")) << "A1"
                              << QStringList{ProductClassMessages::RenameRoot} << "";
    // A trimmed answer equal to the current name, or a blank one, changes nothing and shows no
    // message.
    QTest::newRow("same name") << "A1" << A(QStringLiteral(" A1 ")) << "A1" << QStringList() << "";
    QTest::newRow("blank") << "A1" << A(QStringLiteral(" ")) << "A1" << QStringList() << "";
    QTest::newRow("new name") << "A1" << A(QStringLiteral(" 果汁 ")) << "果汁" << QStringList{QStringLiteral("修改成功")}
                              << "";
    // A1x is removed after the tree is loaded, so the rename targets a node whose row is gone and
    // fails with the store's not-found text.
    QTest::newRow("deleted meanwhile") << "A1x" << A(QStringLiteral("果汁")) << "A1"
                                       << QStringList{QStringLiteral("保存失败：") + ProductClassMessages::NotFound}
                                       << "delete A1x";
    QTest::newRow("database failure") << "A1" << A(QStringLiteral("果汁")) << "A1" << QStringList{"保存失败："}
                                      << "break";
}

void TstEditorsProduct::renameClassRules()
{
    QFETCH(QString, selected);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, nameAfter);
    QFETCH(QStringList, messages);
    QFETCH(QString, setup);
    const Classes c(m_fixture->db());
    MessageRecorder rec;
    rec.answerInput(answer);
    QTreeWidget tree;
    QVERIFY(ClassTree::LoadTree(&tree));
    if (selected.isEmpty())
        tree.setCurrentItem(nullptr);
    else if (selected != QLatin1String("root"))
        tree.setCurrentItem(node(&tree, selected));
    // Setup runs after LoadTree so that the tree still shows the stale state the failure rows
    // depend on.
    if (setup == QLatin1String("delete A1x"))
        ProductClassStore(m_fixture->db()).remove(c.A1x);
    else if (setup == QLatin1String("break"))
        breakWrites(m_fixture->db(), QStringLiteral("ZlSpClass"), QStringLiteral("UPDATE"));
    ClassTree::RenameClass(&tree);

    QCOMPARE(ProductClassStore(m_fixture->db()).load(c.A1)->ClsName, nameAfter);
    QCOMPARE(rec.messages().size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(rec.messages()[i].text.startsWith(messages[i]), qPrintable(rec.messages()[i].text));
    if (!messages.isEmpty()) {
        const bool failure = messages.first().startsWith(QStringLiteral("保存失败"));
        // Failures use the error title, while refusals and success use the notice title.
        QCOMPARE(rec.lastTitle(), failure ? QStringLiteral("错误提示") : QStringLiteral("友情提示"));
    }
    // Names starting with 'A' are real classes, so exactly one prompt was shown, prefilled with
    // the current name.
    if (selected.startsWith(u'A')) {
        QCOMPARE(rec.inputs().size(), 1);
        QCOMPARE(rec.inputs().first().title, QStringLiteral("分类修改"));
        QCOMPARE(rec.inputs().first().prompt, QStringLiteral("请输入新的分类名称："));
        QCOMPARE(rec.inputs().first().defaultValue, selected);
    } else {
        QVERIFY(rec.inputs().isEmpty());
    }
}

// Runs the steps in order: the refusals (none selected, root, has children, has products) leave
// all 4 rows. Classes are then deleted leaf first, so A can go once A1 is gone. Finally a failing
// DELETE keeps B.
void TstEditorsProduct::deleteClassRules()
{
    const Classes c(m_fixture->db());
    addProduct(m_fixture->db(), QStringLiteral("P1"), c.B);
    MessageRecorder rec;
    QTreeWidget tree;
    // Reloads the tree on every call so the selection reflects the current table, then selects by
    // name as in the other rule tests.
    const auto deleteNamed = [&](const QString &name) {
        rec.clear();
        QVERIFY(ClassTree::LoadTree(&tree));
        if (name.isEmpty())
            tree.setCurrentItem(nullptr);
        else if (name != QLatin1String("root"))
            tree.setCurrentItem(node(&tree, name));
        ClassTree::DeleteClass(&tree);
    };
    const auto expect = [&](const QString &text, const QString &title) {
        QCOMPARE(texts(rec.messages()), QStringList{text});
        QCOMPARE(rec.lastTitle(), title);
    };
    const QString info = QStringLiteral("友情提示");

    deleteNamed(QString());
    expect(QStringLiteral("请选中一个待删除的分类。"), info);
    deleteNamed(QStringLiteral("root"));
    expect(ProductClassMessages::DeleteRoot, info);
    deleteNamed(QStringLiteral("A"));
    expect(ProductClassMessages::HasChildren, info);
    deleteNamed(QStringLiteral("B"));
    expect(ProductClassMessages::HasProducts, info);
    QCOMPARE(count(m_fixture->db(), QStringLiteral("SELECT COUNT(*) FROM ZlSpClass")), 4);

    deleteNamed(QStringLiteral("A1x"));
    expect(QStringLiteral("删除成功。"), info);
    deleteNamed(QStringLiteral("A1"));
    expect(QStringLiteral("删除成功。"), info);
    // With its child gone the class goes too.
    deleteNamed(QStringLiteral("A"));
    expect(QStringLiteral("删除成功。"), info);
    QCOMPARE(parentOf(m_fixture->db(), QStringLiteral("A")), -1);

    // Removes P1 so that B is empty and only the broken write can stop its deletion.
    ProductStore(m_fixture->db()).remove(QStringLiteral("P1"));
    breakWrites(m_fixture->db(), QStringLiteral("ZlSpClass"), QStringLiteral("DELETE"));
    deleteNamed(QStringLiteral("B"));
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.last().kind, Kind::Error);
    QVERIFY2(rec.lastText().startsWith(QStringLiteral("删除失败：")), qPrintable(rec.lastText()));
    // The database error text set up by breakWrites must reach the message after the fixed prefix.
    QVERIFY2(rec.lastText().contains(QStringLiteral("disk is broken")), qPrintable(rec.lastText()));
    QCOMPARE(parentOf(m_fixture->db(), QStringLiteral("B")), 0);
}

QTEST_MAIN(TstEditorsProduct)
#include "tst_editors_product.moc"

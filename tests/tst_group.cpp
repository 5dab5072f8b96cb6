/*
 * Drives the TfrmGroup lookup-list dialog through its modal loop and checks its grid, its add,
 * change, delete and find actions, and what it returns when a name is picked or the dialog is
 * closed. Each case first queues the answers a MessageRecorder gives to input and yes/no prompts.
 * It then registers a whenModal callback that acts on the open dialog, calls ShowME with a list
 * number, and compares what the callback captured with what the database holds afterwards. init
 * builds a new Fixture before every case and cleanup drops it, so one case's inserts, renames and
 * deletes never reach the next. The helpers in the anonymous namespace find the grid by object
 * name and read or move its rows by the text of column 0.
 */
#include "masterdata/editframe/group.h"
#include "tst_editors_common.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

using namespace EditorTest;
using Kind = MessageBoxSeam::Kind;

namespace {

// Every helper below reaches the grid through this object-name lookup, so renaming the dialog's
// table breaks all of them together.
QTableView *gridOf(QDialog *d)
{
    return get<QTableView>(d, QStringLiteral("DBGrid"));
}

// Walks the model row by row, so the list keeps the order the dialog shows; the cases compare it
// with the stored or sorted names.
QStringList shownNames(QDialog *d)
{
    QStringList out;
    // The model is read afresh on each call, so a call made after a button click sees the rows the
    // dialog reloaded.
    QAbstractItemModel *m = gridOf(d)->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

// With no current row, currentIndex() is invalid and its data() is an empty QVariant, so this
// returns an empty string.
QString currentName(QDialog *d)
{
    return gridOf(d)->currentIndex().data().toString();
}

void selectName(QDialog *d, const QString &name)
{
    QTableView *grid = gridOf(d);
    // With hits set to 1 and MatchExactly, the search stops at the first row whose column-0
    // display text equals name in full, so a partial name selects nothing.
    const QModelIndexList hits = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                      Qt::MatchExactly);
    // A missing name only logs a warning and leaves the cursor where it was, so the case fails
    // later on its comparisons rather than here.
    if (hits.isEmpty())
        qWarning("no row %s", qPrintable(name));
    else
        grid->setCurrentIndex(hits.first());
}

void doubleClickRow(QDialog *d, int row)
{
    QTableView *grid = gridOf(d);
    // Double-clicks column 0 of the given row; pickOrClose uses it on row 0 to pick a name.
    doubleClick(grid, grid->model()->index(row, 0));
}

QStringList names(const Database &db, LookupKind kind)
{
    // Reads the names straight from the database through the store, independent of the dialog, to
    // serve as the expected contents of the grid.
    return LookupStore(db, kind).names();
}

int rowsNamed(const Database &db, LookupKind kind, const QString &name)
{
    // Builds the count query from the kind's table and column, so it counts rows holding exactly
    // name; addName uses it to prove that an answer is stored once, and trimmed.
    const LookupInfo &i = LookupStore::info(kind);
    return count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:n").arg(i.table, i.column),
                 {{QStringLiteral("n"), name}});
}

}

class TstGroup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Keeps the application from quitting when a test dialog, the last visible window, closes
    // between cases.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup() { m_fixture.reset(); }

    void showsEachList_data();
    void showsEachList();
    void addName_data();
    void addName();
    void changeName_data();
    void changeName();
    void deleteName_data();
    void deleteName();
    void pickOrClose_data();
    void pickOrClose();
    void findMovesToName();

private:
    // Created in init and reset in cleanup, so its db() and main belong to one case only.
    std::unique_ptr<Fixture> m_fixture;
};

void TstGroup::init()
{
    SL_REQUIRE_ENGINE();
    // A fresh fixture per case means every data row starts from the same stored lists, whatever
    // the previous row changed.
    m_fixture = std::make_unique<Fixture>();
}

void TstGroup::showsEachList_data()
{
    // Each row pairs a list number with the window title the dialog must show for that list.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::newRow("1 colours") << 1 << "商品颜色管理";
    QTest::newRow("2 brands") << 2 << "商品品牌管理";
    QTest::newRow("3 models and sizes") << 3 << "商品规格管理";
    QTest::newRow("4 stock movements") << 4 << "出入库类型管理";
    QTest::newRow("5 units") << 5 << "计量单位管理";
    QTest::newRow("6 settlement ways") << 6 << "结算方式管理";
    QTest::newRow("7 delivery ways") << 7 << "提货方式管理";
}

void TstGroup::showsEachList()
{
    QFETCH(int, type);
    QFETCH(QString, caption);
    // Dereferencing assumes every list number used in the data maps to a kind.
    const LookupKind kind = *LookupStore::kindFromNumber(type);
    const QStringList stored = names(m_fixture->db(), kind);
    MessageRecorder rec;
    TfrmGroup dialog(m_fixture->main.get());
    QString title, header;
    QStringList shown, captions;
    int width = 0, rowHeight = 0;
    bool emptyShown = false, readOnly = false;
    // Captures the dialog's state while it is open and ends with btnClose, after which ShowME
    // returns and the captured values are compared.
    whenModal([&](QDialog *d) {
        title = d->windowTitle();
        header = gridOf(d)->model()->headerData(0, Qt::Horizontal).toString();
        shown = shownNames(d);
        width = gridOf(d)->columnWidth(0);
        rowHeight = gridOf(d)->verticalHeader()->defaultSectionSize();
        // Read-only counts only when no edit trigger at all is set on the grid.
        readOnly = gridOf(d)->editTriggers() == QAbstractItemView::NoEditTriggers;
        // The empty-list label must be visible exactly when the stored list has no names, which
        // the comparison below checks in both directions.
        emptyShown = get<QLabel>(d, "lblEmpty")->isVisible();
        for (const char *b : {"btnAdd", "btnMod", "btnDel", "btnClose"})
            captions << button(d, b)->text();
        click(d, "btnClose");
    });
    dialog.ShowME(type);
    // FTableType reports back the list number ShowME was given.
    QCOMPARE(dialog.FTableType(), type);
    QCOMPARE(title, caption);
    QCOMPARE(header, QStringLiteral("名称"));
    QCOMPARE(shown, stored);
    QCOMPARE(width, 225);
    QCOMPARE(rowHeight, 20);
    QVERIFY(readOnly);
    QCOMPARE(emptyShown, stored.isEmpty());
    QCOMPARE(captions, QStringList({"新增(&A)", "修改(&M)", "删除(&D)", "关闭(&C)"}));
    // Closing without a pick leaves FClassName empty.
    QVERIFY(dialog.FClassName().isEmpty());
    QVERIFY(rec.messages().isEmpty());
}

void TstGroup::addName_data()
{
    QTest::addColumn<int>("type");
    // An empty optional stands for cancelling the input box; a string is the text typed.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("added");      // names that are new afterwards
    QTest::addColumn<QString>("current");        // the row the cursor is on afterwards
    using A = std::optional<QString>;
    // The answer " 打 " is trimmed to "打", which is added and becomes the current row.
    QTest::newRow("unit") << 5 << A(QStringLiteral(" 打 ")) << QStringList{"打"} << "打";
    QTest::newRow("model into an empty list") << 3 << A(QStringLiteral("大号")) << QStringList{"大号"} << "大号";
    // A blank answer adds nothing and leaves the cursor on the row it started on.
    QTest::newRow("blanks only") << 5 << A(QStringLiteral("   ")) << QStringList() << "个";
    QTest::newRow("cancelled") << 6 << A() << QStringList() << "支票";
    // One row per name: the list's rows are addressed by their name.
    QTest::newRow("a name listed already") << 5 << A(QStringLiteral("箱")) << QStringList() << "箱";
}

void TstGroup::addName()
{
    QFETCH(int, type);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QStringList, added);
    QFETCH(QString, current);
    const LookupKind kind = *LookupStore::kindFromNumber(type);
    const QStringList before = names(m_fixture->db(), kind);
    MessageRecorder rec;
    // Each input box the dialog opens takes the next queued answer, so exactly one input is
    // expected below.
    rec.answerInput(answer);
    TfrmGroup dialog(m_fixture->main.get());
    QStringList shown;
    QString cursor;
    whenModal([&](QDialog *d) {
        click(d, "btnAdd");
        shown = shownNames(d);
        cursor = currentName(d);
    });
    dialog.ShowME(type);

    QCOMPARE(rec.inputs().size(), 1);
    QCOMPARE(rec.inputs().first().title, QStringLiteral("新增记录"));
    QCOMPARE(rec.inputs().first().prompt, LookupStore::info(kind).addPrompt);
    QCOMPARE(rec.inputs().first().defaultValue, QString());
    QVERIFY(rec.messages().isEmpty());
    // The expected list is the stored one plus the new names, sorted, so both the store and the
    // grid must list names in sorted order after an add.
    QStringList expected = before + added;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names(m_fixture->db(), kind), expected);
    QCOMPARE(shown, expected);
    QCOMPARE(cursor, current);
    // Only a non-blank answer is counted in the table; the row that answers with a name already
    // listed proves no second row was inserted.
    if (answer && !answer->trimmed().isEmpty())
        QCOMPARE(rowsNamed(m_fixture->db(), kind, answer->trimmed()), 1);
}

// removed and added describe how the stored list changes; error is the one message expected, empty
// when none is.
void TstGroup::changeName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("select");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("error");
    using A = std::optional<QString>;
    QTest::newRow("rename") << 6 << "支票" << A(QStringLiteral(" 汇票 ")) << QStringList{"支票"} << QStringList{"汇票"}
                            << "";
    QTest::newRow("blank answer") << 6 << "支票" << A(QStringLiteral("  ")) << QStringList() << QStringList() << "";
    QTest::newRow("cancelled") << 6 << "支票" << A() << QStringList() << QStringList() << "";
    QTest::newRow("empty list adds the answer") << 1 << "" << A(QStringLiteral("红")) << QStringList()
                                                << QStringList{"红"} << "";
    QTest::newRow("to a name listed already") << 6 << "支票" << A(QStringLiteral("现金")) << QStringList()
                                              << QStringList() << "列表中已有“现金”，不能重复。";
}

void TstGroup::changeName()
{
    QFETCH(int, type);
    QFETCH(QString, select);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    QFETCH(QString, error);
    const LookupKind kind = *LookupStore::kindFromNumber(type);
    // The expected list is built before the dialog runs, from the stored names minus removed plus
    // added, then sorted.
    QStringList expected = names(m_fixture->db(), kind);
    for (const QString &r : removed)
        expected.removeAll(r);
    expected += added;
    std::sort(expected.begin(), expected.end());
    MessageRecorder rec;
    rec.answerInput(answer);
    TfrmGroup dialog(m_fixture->main.get());
    QStringList shown;
    whenModal([&](QDialog *d) {
        // An empty select leaves the cursor where the dialog put it; the "empty list" row relies
        // on list 1 holding no names.
        if (!select.isEmpty())
            selectName(d, select);
        click(d, "btnMod");
        shown = shownNames(d);
    });
    dialog.ShowME(type);

    QCOMPARE(rec.inputs().size(), 1);
    QCOMPARE(rec.inputs().first().title, QStringLiteral("修改记录"));
    QCOMPARE(rec.inputs().first().prompt, LookupStore::info(kind).changePrompt);
    // The input box starts with the selected name, or empty when nothing was selected.
    QCOMPARE(rec.inputs().first().defaultValue, select);
    QCOMPARE(names(m_fixture->db(), kind), expected);
    QCOMPARE(shown, expected);
    // A rename to a name already listed shows one error message under its title and leaves both
    // database and grid unchanged.
    if (error.isEmpty()) {
        QVERIFY(rec.messages().isEmpty());
    } else {
        QCOMPARE(texts(rec.messages()), QStringList{error});
        QCOMPARE(rec.lastTitle(), QStringLiteral("错误提示"));
    }
}

void TstGroup::deleteName_data()
{
    QTest::addColumn<int>("type");
    // The answer given to the delete confirmation.
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("messages");
    const QString question = QStringLiteral("确定要删除选中的项目吗？");
    QTest::newRow("yes") << 7 << true << "快递" << QStringList{question};
    QTest::newRow("no") << 7 << false << "快递" << QStringList{question};
    // With an empty list the question is still asked first, then a second message reports that
    // nothing is selected.
    QTest::newRow("empty list") << 2 << true << "" << QStringList{question, QStringLiteral("没有选中的项目，不能删除。")};
}

void TstGroup::deleteName()
{
    QFETCH(int, type);
    QFETCH(bool, yes);
    QFETCH(QString, select);
    QFETCH(QStringList, messages);
    const LookupKind kind = *LookupStore::kindFromNumber(type);
    QStringList expected = names(m_fixture->db(), kind);
    // Only a confirmed delete drops the selected name from the expected list.
    if (yes)
        expected.removeAll(select);
    MessageRecorder rec;
    rec.answerNext(yes);
    TfrmGroup dialog(m_fixture->main.get());
    QStringList shown;
    QString cursor;
    // -2 marks a row not read yet; an invalid current index gives -1.
    int cursorRow = -2;
    whenModal([&](QDialog *d) {
        if (!select.isEmpty())
            selectName(d, select);
        // The cursor's row before the delete, used below to predict where it ends up.
        cursorRow = gridOf(d)->currentIndex().row();
        click(d, "btnDel");
        shown = shownNames(d);
        cursor = currentName(d);
    });
    dialog.ShowME(type);
    QCOMPARE(texts(rec.messages()), messages);
    // The first message is the confirmation question, whatever the answer or the list.
    QCOMPARE(rec.messages().first().title, QStringLiteral("系统询问"));
    QCOMPARE(names(m_fixture->db(), kind), expected);
    QCOMPARE(shown, expected);
    // The cursor stays where it was: on the kept row, or on the row that took the deleted one's place.
    if (!select.isEmpty())
        QCOMPARE(cursor, expected.value(std::min<int>(cursorRow, int(expected.size()) - 1)));
}

void TstGroup::pickOrClose_data()
{
    QTest::addColumn<bool>("pick");
    // The name FClassName must hold afterwards, empty when the dialog is closed without a pick.
    QTest::addColumn<QString>("picked");
    QTest::newRow("double click") << true << "大号";
    QTest::newRow("closed") << false << "";
}

void TstGroup::pickOrClose()
{
    QFETCH(bool, pick);
    QFETCH(QString, picked);
    // Written by another program, blanks and all: the pick is trimmed.
    m_fixture->db().run(QStringLiteral("INSERT INTO ZlKg (SpKg) VALUES (' 大号 ')"));
    m_fixture->db().run(QStringLiteral("INSERT INTO ZlKg (SpKg) VALUES ('小号')"));
    MessageRecorder rec;
    TfrmGroup dialog(m_fixture->main.get());
    int result = -1;
    // Records the dialog's result code: Accepted for a double-click pick, Rejected for a close.
    connect(&dialog, &QDialog::finished, this, [&](int r) { result = r; });
    whenModal([&](QDialog *d) {
        if (pick)
            doubleClickRow(d, 0);
        else
            click(d, "btnClose");
    });
    // List 3 is the list these two rows were inserted into, so row 0 of the grid is one of them.
    dialog.ShowME(3);
    QCOMPARE(dialog.FClassName(), picked);
    QCOMPARE(result, pick ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(rec.messages().isEmpty());
}

void TstGroup::findMovesToName()
{
    MessageRecorder rec;
    // The two queued answers feed the two Ctrl+F prompts in order.
    rec.answerInput(QStringLiteral("千"));
    rec.answerInput(QStringLiteral("吨"));
    TfrmGroup dialog(m_fixture->main.get());
    QString found, afterMiss;
    whenModal([&](QDialog *d) {
        // "千" finds "千克", a name that only begins with it, and moves the cursor there.
        QTest::keyClick(gridOf(d), Qt::Key_F, Qt::ControlModifier);
        found = currentName(d);
        // "吨" finds nothing: the cursor stays on "千克" and a single not-found message is shown.
        QTest::keyClick(gridOf(d), Qt::Key_F, Qt::ControlModifier);
        afterMiss = currentName(d);
    });
    dialog.ShowME(5);
    QCOMPARE(found, QStringLiteral("千克"));
    QCOMPARE(afterMiss, QStringLiteral("千克"));
    QCOMPARE(texts(rec.messages()), QStringList{QStringLiteral("没有找到“吨”。")});
}

// Creates the application and runs each private slot as a case, with its _data rows.
QTEST_MAIN(TstGroup)
#include "tst_group.moc"

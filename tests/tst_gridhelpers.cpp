/*
 * Tests the grid helpers: footer sums written by DBGridEhSum, DataGrid totals over lazily fetched
 * rows, footer placement, FitFieldWidths, saving and restoring column layouts, ExportGridToXls,
 * ClearEditors and SetViewOnly. fillSales builds the shared four-column, three-row sales model
 * with the amount column's field name in its header's UserRole. SummingModel, LazyModel and
 * ShownModel each single out one path: a model that totals columns itself, rows revealed only
 * through fetchMore, and shown texts that differ from stored values. footerTexts collects one
 * footer text per model column for comparison.
 */
#include "app/editorhelpers.h"
#include "app/error.h"
#include "app/money.h"
#include "data/columnsum.h"
#include "data/datagrid.h"
#include "data/gridhelpers.h"
#include "data/xlsxreader.h"
#include "messagerecorder.h"
#include "testhome.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QVariant money(const char *text)
{
    // The text is parsed as Money and dereferenced; every call passes a literal that parses.
    return QVariant::fromValue(*Money::parse(QString::fromLatin1(text)));
}

/** 名称 | 数量 | Amount (field "amount") | 备注, three rows. */
void fillSales(QStandardItemModel *model, const QString &amountTitle = QStringLiteral("Amount"))
{
    // clear() also drops the header labels and header data from an earlier fill, so the model can
    // be filled again with another amount title.
    model->clear();
    model->setColumnCount(4);
    model->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("数量"), amountTitle, QStringLiteral("备注")});
    // The field name is held apart from the title, so a layout can find the amount column after
    // its title changes.
    model->setHeaderData(2, Qt::Horizontal, QStringLiteral("amount"), Qt::UserRole);
    // Quantities total 3 + 4 = 7, with the third row left empty, and amounts total 12.5 + 0.25 - 2
    // = 10.75.
    const QList<QList<QVariant>> rows = {
        {QStringLiteral("苹果"), 3, money("12.5"), QStringLiteral("甲")},
        {QStringLiteral("梨"), 4, money("0.25"), QStringLiteral("乙")},
        {QStringLiteral("桃"), QVariant(), money("-2"), QStringLiteral("丙")},
    };
    for (const auto &r : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : r) {
            auto *item = new QStandardItem;
            // An invalid value leaves the item without EditRole data, so the third row has no
            // quantity at all rather than a zero.
            if (v.isValid())
                item->setData(v, Qt::EditRole);
            items << item;
        }
        model->appendRow(items);
    }
}

/** Totals the amount column "in the database"; fails for the quantity. */
class SummingModel : public QStandardItemModel, public ColumnSumSource
{
public:
    // Column 1 throws SalesError as a failed database total would, column 2 returns 999, and any
    // other column returns nullopt so the rows are summed instead.
    std::optional<Money> columnSum(int column) const override
    {
        ++calls;
        if (column == 1)
            throw SalesError(QStringLiteral("连接已断开"));
        if (column == 2)
            return Money::fromInt(999);
        return std::nullopt;
    }
    // Mutable because columnSum is const; footerSumUsesModelTotal expects one call per listed
    // column.
    mutable int calls = 0;
};

/** Reveals ten rows per fetch up to 95; column 0 holds 1..95. */
class LazyModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(index.row() + 1) : QVariant();
    }
    QVariant headerData(int, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(QStringLiteral("序号")) : QVariant();
    }
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_shown < 95; }
    void fetchMore(const QModelIndex &) override
    {
        // Each fetch reveals up to ten rows, so the last one adds 95 - 90 = 5, and canFetchMore
        // turns false at 95.
        const int n = std::min(10, 95 - m_shown);
        beginInsertRows({}, m_shown, m_shown + n - 1);
        m_shown += n;
        endInsertRows();
    }

private:
    int m_shown = 0;
};

/** One column of amounts with the texts a grid shows for them. */
class ShownModel : public QAbstractTableModel
{
public:
    explicit ShownModel(QList<QPair<QString, QString>> rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto &[value, shown] = m_rows.at(index.row());
        // EditRole gives the parsed amount and DisplayRole the text as shown, so a total can be
        // compared against the decimals the rows show.
        if (role == Qt::EditRole)
            return QVariant::fromValue(*Money::parse(value));
        return role == Qt::DisplayRole ? QVariant(shown) : QVariant();
    }
    QVariant headerData(int, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(QStringLiteral("数量")) : QVariant();
    }

private:
    QList<QPair<QString, QString>> m_rows;
};

QStringList footerTexts(const DataGrid &grid)
{
    QStringList out;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        out << grid.footerText(c);
    return out;
}

} // namespace

class TestGridHelpers : public QObject
{
    Q_OBJECT

private slots:
    void footerSums_data();
    void footerSums();
    void footerSumUsesModelTotal();
    void footerKeepsTheDecimalsOfItsTotal_data();
    void footerKeepsTheDecimalsOfItsTotal();
    void columnTotalFetchesLazyModel();
    void footerSitsUnderRows();

    void fitFieldWidths();

    void layoutRoundTrip();
    void layoutMissingFileGivesWidth100();

    void exportVisibleColumnsInOrder();
    void exportFailureIsShown();

    void clearEditors();
    void setViewOnly();
};

void TestGridHelpers::footerSums_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<FooterKind>("kind");
    QTest::addColumn<QStringList>("footer");

    const QString total = QStringLiteral("合计");
    QTest::newRow("two columns") << QStringLiteral("数量,Amount") << FooterKind::Sum
                                 << QStringList{total, "7", "10.75", ""};
    // Titles match without regard to case or surrounding blanks, and empty pieces are skipped.
    QTest::newRow("case, blanks, empty pieces") << QStringLiteral(" amount , ,数量,") << FooterKind::Sum
                                               << QStringList{total, "7", "10.75", ""};
    QTest::newRow("unknown title changes nothing") << QStringLiteral("不存在,Amount") << FooterKind::Sum
                                                   << QStringList{total, "", "10.75", ""};
    QTest::newRow("empty list") << QString() << FooterKind::Sum << QStringList{total, "", "", ""};
    // Count writes the number of rows, 3, under 备注.
    QTest::newRow("count") << QStringLiteral("备注") << FooterKind::Count << QStringList{total, "", "", "3"};
}

void TestGridHelpers::footerSums()
{
    QFETCH(QString, list);
    QFETCH(FooterKind, kind);
    QFETCH(QStringList, footer);

    QStandardItemModel model;
    fillSales(&model);
    DataGrid grid;
    grid.setModel(&model);
    // Each call rewrites every footer cell, so this stale text must be gone afterwards.
    grid.setFooterText(3, QStringLiteral("旧值")); // a previous call's text must not linger
    DBGridEhSum(&grid, list, kind);
    QVERIFY(grid.isFooterVisible());
    QCOMPARE(footerTexts(grid), footer);
}

void TestGridHelpers::footerSumUsesModelTotal()
{
    SummingModel model;
    fillSales(&model);
    DataGrid grid;
    grid.setModel(&model);
    // With column 0 hidden, the 合计 label goes to column 1. Column 1's model total then fails, so
    // its cell keeps that label.
    grid.hideColumn(0); // "合计" moves to the first column shown
    DBGridEhSum(&grid, QStringLiteral("名称,数量,amount"), FooterKind::Sum);
    QCOMPARE(model.calls, 3);
    // 名称: the model declines, so the rows are added (no numbers: 0);
    // 数量: the model fails, the cell stays as it was; amount: the model's total.
    QCOMPARE(footerTexts(grid), (QStringList{"0", QStringLiteral("合计"), "999.00", ""}));
}

void TestGridHelpers::footerKeepsTheDecimalsOfItsTotal_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("total");
    // A row shows more decimals than its pattern only when its value has them.
    QTest::newRow("whole row first") << QStringList{"3", "2.5"} << QStringList{"3", "2.5"} << "5.5";
    QTest::newRow("finer row first") << QStringList{"2.5", "3"} << QStringList{"2.5", "3"} << "5.5";
    QTest::newRow("halves make a whole") << QStringList{"2.5", "0.5", "1"} << QStringList{"2.5", "0.5", "1"} << "4";
    // A whole row padded to "1.00" does not force two places onto the total beyond what 3.25 or
    // 3.125 carries.
    QTest::newRow("the pattern's decimals") << QStringList{"1", "2.25"} << QStringList{"1.00", "2.25"} << "3.25";
    QTest::newRow("finer than the pattern") << QStringList{"1", "2.125"} << QStringList{"1.00", "2.125"} << "3.125";
}

void TestGridHelpers::footerKeepsTheDecimalsOfItsTotal()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, shown);
    QFETCH(QString, total);
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append({values.at(i), shown.at(i)});
    ShownModel model(rows);
    DataGrid grid;
    grid.setModel(&model);
    DBGridEhSum(&grid, QStringLiteral("数量"), FooterKind::Sum);
    QCOMPARE(grid.footerText(0), total);
}

void TestGridHelpers::columnTotalFetchesLazyModel()
{
    LazyModel model;
    DataGrid grid;
    grid.setModel(&model);
    // The total fetches every row before summing: 1 + 2 + … + 95 = 95 × 96 / 2 = 4560, and the
    // model ends up showing all 95 rows.
    QCOMPARE(grid.columnTotal(0), Money::fromInt(95 * 96 / 2));
    QCOMPARE(model.rowCount(), 95);
}

void TestGridHelpers::footerSitsUnderRows()
{
    QStandardItemModel model;
    fillSales(&model);
    DataGrid grid;
    grid.setModel(&model);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The height before the footer appears is the base against which the footer's room is
    // measured.
    const int plainHeight = grid.viewport()->height();

    auto checkPlacement = [&grid] {
        const QWidget *footer = grid.footerWidget();
        const QRect vp = grid.viewport()->geometry();
        QVERIFY(footer->isVisible());
        QVERIFY(footer->height() > 0);
        // The footer sits directly under the viewport with the same left edge and width, and
        // inside the grid.
        QCOMPARE(footer->geometry().top(), vp.bottom() + 1);
        QCOMPARE(footer->geometry().left(), vp.left());
        QCOMPARE(footer->width(), vp.width());
        QVERIFY(footer->geometry().bottom() < grid.height());
    };
    grid.setFooterVisible(true);
    QCoreApplication::processEvents();
    checkPlacement();
    // Showing the footer shrinks the viewport by exactly the footer's height.
    QCOMPARE(grid.viewport()->height(), plainHeight - grid.footerWidget()->height());

    // Layout passes of the view (resize, new columns) must not take the room back.
    grid.resize(500, 350);
    model.appendRow(new QStandardItem(QStringLiteral("新")));
    model.setColumnCount(8);
    QCoreApplication::processEvents();
    checkPlacement();

    const int withFooter = grid.viewport()->height();
    grid.setFooterVisible(false);
    QCoreApplication::processEvents();
    QVERIFY(!grid.footerWidget()->isVisible());
    // Hiding the footer gives its height back to the viewport.
    QCOMPARE(grid.viewport()->height(), withFooter + grid.footerWidget()->height());
}

void TestGridHelpers::fitFieldWidths()
{
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("代码"), QStringLiteral("空")});
    model.appendRow({new QStandardItem(QStringLiteral("一二三四五六七八")), new QStandardItem(QStringLiteral("A1")),
                     new QStandardItem});
    model.appendRow({new QStandardItem(QStringLiteral("  短  ")), new QStandardItem(QStringLiteral("B2")),
                     new QStandardItem});
    QTableView grid;
    grid.setModel(&model);
    grid.setCurrentIndex(model.index(1, 1));
    FitFieldWidths(&grid);

    // Widths are counted in average character widths, two units for each Chinese character, plus
    // two more as a margin.
    const int cw = grid.fontMetrics().averageCharWidth();
    QVERIFY(cw > 0);
    // Two bytes per Chinese character, as the legacy code page counts them.
    QCOMPARE(grid.columnWidth(0), (16 + 2) * cw);
    QCOMPARE(grid.columnWidth(1), (4 + 2) * cw); // the title is longer than "A1"
    // A column whose title and cells give nothing to measure gets 10 + 2.
    QCOMPARE(grid.columnWidth(2), (10 + 2) * cw); // nothing to measure
    QVERIFY(grid.columnWidth(0) > grid.columnWidth(1));
    // Fitting the widths leaves the current cell where it was.
    QCOMPARE(grid.currentIndex(), model.index(1, 1));
}

void TestGridHelpers::layoutRoundTrip()
{
    TestHome home;
    QStandardItemModel first;
    fillSales(&first);
    QTableView saved;
    saved.setModel(&first);
    // Moving section 3 to the front gives the visual order 备注, 名称, 数量, Amount.
    saved.horizontalHeader()->moveSection(3, 0); // 备注 名称 数量 Amount
    saved.setColumnWidth(1, 177);
    saved.setColumnWidth(2, 66);
    saved.hideColumn(2);
    // The layout is saved under the form name in the test home.
    QVERIFY(SaveDBGridCol(home.path(), QStringLiteral("frmSaleList"), &saved));

    // The amount column is matched by its field name although its title changed.
    QStandardItemModel second;
    fillSales(&second, QStringLiteral("金额(元)"));
    QTableView restored;
    restored.setModel(&second);
    // The restored grid must match the saved one column by column in visual position, hidden state
    // and width.
    GetDBGridCol(home.path(), QStringLiteral("frmSaleList"), &restored);
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(restored.horizontalHeader()->visualIndex(c), saved.horizontalHeader()->visualIndex(c));
        QCOMPARE(restored.isColumnHidden(c), saved.isColumnHidden(c));
        QCOMPARE(restored.columnWidth(c), saved.columnWidth(c));
    }
    restored.showColumn(2);
    // A column saved while hidden keeps its width of 66 once shown again.
    QCOMPARE(restored.columnWidth(2), 66);
    QVERIFY(saved.isColumnHidden(2)); // saving does not disturb the grid
}

void TestGridHelpers::layoutMissingFileGivesWidth100()
{
    TestHome home;
    QStandardItemModel model;
    fillSales(&model);
    QTableView grid;
    grid.setModel(&model);
    grid.setColumnWidth(0, 40);
    // With no saved layout for the form, every column gets width 100, replacing the 40 set above.
    GetDBGridCol(home.path(), QStringLiteral("frmNone"), &grid);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(grid.columnWidth(c), 100);
}

void TestGridHelpers::exportVisibleColumnsInOrder()
{
    TestHome home;
    QStandardItemModel model;
    fillSales(&model);
    QTableView grid;
    grid.setModel(&model);
    grid.hideColumn(3);
    grid.horizontalHeader()->moveSection(2, 0);
    // The name is given without an extension, and the test then opens it with ".xlsx" added.
    QVERIFY(ExportGridToXls(&grid, home.file(QStringLiteral("list"))));

    XlsxReader reader;
    QVERIFY2(reader.open(home.file(QStringLiteral("list.xlsx"))), qPrintable(reader.errorString()));
    const auto rows = reader.readSheet(0);
    QVERIFY(rows);
    // A header row plus three data rows, with hidden 备注 left out and Amount exported first as it
    // is shown.
    QCOMPARE(rows->size(), 4);
    QCOMPARE(rows->at(0), (QStringList{"Amount", QStringLiteral("名称"), QStringLiteral("数量")}));
    QCOMPARE(rows->at(1), (QStringList{"12.5", QStringLiteral("苹果"), "3"}));
    // The third row's empty quantity becomes an empty cell.
    QCOMPARE(rows->at(3), (QStringList{"-2", QStringLiteral("桃"), ""}));
}

void TestGridHelpers::exportFailureIsShown()
{
    TestHome home;
    MessageRecorder messages;
    QStandardItemModel model;
    fillSales(&model);
    QTableView grid;
    grid.setModel(&model);
    // Writing into a directory that does not exist fails, returns false and shows one error box
    // whose text contains 不存在.
    QVERIFY(!ExportGridToXls(&grid, home.file(QStringLiteral("no/such/list"))));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().kind, MessageBoxSeam::Kind::Error);
    QVERIFY(messages.lastText().contains(QStringLiteral("不存在")));
}

void TestGridHelpers::clearEditors()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(QStringLiteral("旧"));
    auto *plain = new QPlainTextEdit(QStringLiteral("旧"));
    auto *rich = new QTextEdit(QStringLiteral("旧"));
    auto *date = new QDateEdit(QDate(2001, 2, 3));
    auto *dateTime = new QDateTimeEdit(QDateTime(QDate(2001, 2, 3), QTime(4, 5)));
    auto *spin = new QSpinBox;
    spin->setValue(5);
    auto *combo = new QComboBox;
    combo->setEditable(true);
    combo->addItems({QStringLiteral("现金"), QStringLiteral("转账")});
    auto *group = new QGroupBox;
    auto *nested = new QLineEdit(QStringLiteral("旧"), group);
    for (QWidget *w : std::initializer_list<QWidget *>{edit, plain, rich, date, dateTime, spin, combo, group})
        layout->addWidget(w);

    // The bounds allow one second either side of the clear, so the date-time check holds whenever
    // the clear happens.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ClearEditors(&window);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QVERIFY(edit->text().isEmpty());
    QVERIFY(nested->text().isEmpty());
    QVERIFY(plain->toPlainText().isEmpty());
    QVERIFY(rich->toPlainText().isEmpty());
    QCOMPARE(date->date(), QDate::currentDate());
    // The lower bound drops its milliseconds, so a time held to whole seconds still falls inside.
    QVERIFY(dateTime->dateTime() >= before.addMSecs(-before.time().msec()) && dateTime->dateTime() <= after);
    // Their inner line edits are not for clearing.
    QCOMPARE(spin->value(), 5);
    QCOMPARE(combo->currentText(), QStringLiteral("现金"));
}

void TestGridHelpers::setViewOnly()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *group = new QGroupBox(QStringLiteral("操作"));
    auto *groupLayout = new QVBoxLayout(group);
    auto *btnClose = new QPushButton(QStringLiteral("关闭"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *sibling = new QLineEdit;
    groupLayout->addWidget(btnClose);
    groupLayout->addWidget(sibling);
    auto *frame = new QFrame;
    auto *inner = new QFrame(frame);
    auto *btnPrint = new QPushButton(QStringLiteral("打印"), inner);
    btnPrint->setObjectName(QStringLiteral("BtnPrint"));
    auto *btnSave = new QPushButton(QStringLiteral("保存"), inner);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    auto *label = new QLabel(QStringLiteral("名称"));
    auto *combo = new QComboBox;
    auto *table = new QTableView;
    for (QWidget *w : std::initializer_list<QWidget *>{group, frame, label, combo, table})
        layout->addWidget(w);
    window.show();

    // Only btnClose and BtnPrint, with the containers holding them, are expected to stay enabled;
    // every other widget, down to labels and siblings in the same group or frame, is disabled.
    SetViewOnly(&window);

    QVERIFY(window.isEnabled());
    QVERIFY(btnClose->isEnabled());
    QVERIFY(btnPrint->isEnabled());
    // The group, inner and frame must stay enabled, since a disabled parent would disable the two
    // buttons inside it.
    const QSet<QWidget *> usable = {btnClose, group, btnPrint, inner, frame};
    const QList<QWidget *> all = window.findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!usable.contains(w))
            QVERIFY2(!w->isEnabled(), w->metaObject()->className());
    }
    QVERIFY(!sibling->isEnabled());
    QVERIFY(!btnSave->isEnabled());
    QVERIFY(!label->isEnabled());
}

QTEST_MAIN(TestGridHelpers)
#include "tst_gridhelpers.moc"

/*
 * Modal picker that lists one partner's open bills and returns the code of the one chosen.
 * setFilter, or pick, which sets the type to OUT, must come before the dialog is shown, because
 * the first showEvent loads the rows from ReceiptStore only once and then restores or fits the
 * column widths. Title clicks sort by SortRole, so dates and amounts order as values. The select
 * button, a double-click or Enter on the grid call choose, which keeps the code in FStrCode and
 * accepts. done saves the column layout when the dialog closes after having been shown.
 */
#include "selectbill.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/numberformat.h"
#include "app/session.h"
#include "bills/pickers/pickergrid.h"
#include "bills/receiptstore.h"
#include "data/gridhelpers.h"
#include "data/gridlayout.h"

#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Serves as both the object name and the key of the saved grid layout.
const QString LayoutName = QStringLiteral("frmSelectBill");
/** What a title click sorts by: dates and amounts as values, not as text. */
constexpr int SortRole = Qt::UserRole + 1;

struct Column
{
    const char *title;
    const char *field;
};
// This order fixes the indexes that showEvent widens: 0 is the code, 1 the date and 6 to 8 the
// amounts. Each field name goes into the header's UserRole.
const Column Columns[] = {{"单据编号", "BillCode"}, {"业务日期", "dDate"},      {"客户编码", "UnitCode"},
                          {"客户名称", "TheUnit"},  {"经手人", "SXMan"},        {"订单号", "DBillCode"},
                          {"单据金额", "BillMoney"}, {"已结金额", "GetedMoney"}, {"未结金额", "NoGet"},
                          {"备注", "SxNote"}};

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // With auto-default off, no button becomes the default, so Enter can reach FormKeyPress.
    b->setAutoDefault(false);
    return b;
}

QStandardItem *textItem(const QString &text)
{
    auto *i = new QStandardItem(text);
    i->setData(text, SortRole);
    return i;
}

QStandardItem *moneyItem(Money value, const QString &pattern)
{
    auto *i = new QStandardItem(NumberFormat::formatKeep(value, pattern));
    // Amounts sort by their integer units, so 1,200.00 comes after 950.00 instead of before it as
    // text would.
    i->setData(QVariant::fromValue<qlonglong>(value.units()), SortRole);
    i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

}

TfrmSelectBill::TfrmSelectBill(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(LayoutName);
    setWindowTitle(QStringLiteral("单据选择"));

    auto *hint = new QLabel(QStringLiteral("提示：双击表格可选入当前选中的单据"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    QPushButton *take = button(this, "btnSelect", QStringLiteral("选择单据(&S)"));
    QPushButton *close = button(this, "btnClose", QStringLiteral("关闭窗口(&C)"));

    m_model = new QStandardItemModel(this);
    m_model->setSortRole(SortRole);
    m_model->setColumnCount(int(std::size(Columns)));
    for (int c = 0; c < int(std::size(Columns)); ++c) {
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(Columns[c].title));
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(Columns[c].field), Qt::UserRole);
    }
    m_grid = new PickerGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setModel(m_model);
    if (Session::isInstalled())
        m_grid->setFontSize(Session::ctx().FontSize);

    auto *top = new QHBoxLayout;
    top->addWidget(hint, 1);
    top->addWidget(take);
    top->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(960, 420);

    connect(take, &QPushButton::clicked, this, &TfrmSelectBill::choose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &PickerGrid::rowDoubleClicked, this, [this](int) { choose(); });
}

void TfrmSelectBill::setFilter(const QString &type, const QString &partnerCode)
{
    m_type = type.trimmed();
    m_code = partnerCode.trimmed();
}

QString TfrmSelectBill::pick(const QString &partnerCode, QWidget *parent)
{
    TfrmSelectBill picker(parent);
    picker.setFilter(QStringLiteral("OUT"), partnerCode);
    picker.exec();
    return picker.GetBillCode();
}

void TfrmSelectBill::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Rows load only on the first show; later shows keep the rows and the current selection.
    if (m_loaded)
        return;
    m_loaded = true;
    load();
    const QString home = Session::ctx().AppPath;
    const bool saved = loadGridLayout(home, LayoutName).has_value();
    GetDBGridCol(home, LayoutName, m_grid);
    // Without a layout of the user's own, every column takes what it shows, so the amounts are in view.
    if (!saved)
        m_grid->resizeColumnsToContents();
    // Codes and amounts are read whole, whatever layout was saved: "No." + day + "-" + five digits.
    const QString anyCode = QStringLiteral("No.%1-00000").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    WidenColumnToFit(m_grid, 0, anyCode);
    // The date and the three amount columns are widened to fit their contents.
    for (int c : {1, 6, 7, 8})
        WidenColumnToFit(m_grid, c);
    // The list has the keys: arrows move, Enter takes the bill.
    m_grid->setFocus(Qt::OtherFocusReason);
}

void TfrmSelectBill::load()
{
    // The rows and any earlier choice are cleared first. Only the type OUT loads bills, compared
    // after trimming and in upper case; any other type leaves the list empty.
    m_model->removeRows(0, m_model->rowCount());
    FStrCode.clear();
    if (m_type.toUpper() != QLatin1String("OUT"))
        return;
    QList<OpenBill> bills;
    try {
        bills = ReceiptStore(Session::db()).openBills(m_code);
    } catch (const SalesError &e) {
        // A read error is shown and leaves the list empty, so choose then reports that there is no
        // bill.
        ShowErrorBox(e.message());
        return;
    }
    const QString pattern = NumberPatterns::of(Session::ctx()).money;
    for (const OpenBill &b : std::as_const(bills)) {
        auto *date = new QStandardItem(b.dDate.toString(QStringLiteral("yyyy-MM-dd")));
        date->setData(b.dDate, SortRole);
        m_model->appendRow({textItem(b.BillCode), date, textItem(b.UnitCode), textItem(b.TheUnit), textItem(b.SXMan),
                            textItem(b.DBillCode), moneyItem(b.BillMoney, pattern), moneyItem(b.GetedMoney, pattern),
                            moneyItem(b.NoGet(), pattern), textItem(b.SxNote)});
    }
    // The first row is made current so that Enter can take it at once.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void TfrmSelectBill::choose()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current row or an empty list, a message is shown and the dialog stays open.
    if (!current.isValid() || m_model->rowCount() == 0) {
        ShowInfoBox(QStringLiteral("当前没有业务单据信息。"));
        return;
    }
    FStrCode = m_model->item(current.row(), 0)->text().trimmed();
    accept();
}

bool TfrmSelectBill::FormKeyPress(QKeyEvent *event)
{
    // Enter takes the bill only while the grid has focus; every other key goes to the base
    // handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == m_grid) {
        choose();
        return true;
    }
    return TfrmBase::FormKeyPress(event);
}

void TfrmSelectBill::done(int result)
{
    // The layout is saved only after the dialog has been shown, so a dialog that was never shown
    // does not overwrite the saved widths.
    if (m_loaded)
        SaveDBGridCol(Session::ctx().AppPath, LayoutName, m_grid);
    TfrmBase::done(result);
}

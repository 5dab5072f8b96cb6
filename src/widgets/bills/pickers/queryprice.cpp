/*
 * Lists what a customer was charged for a product over a date range and hands one price back.
 * choosePrice creates the window and calls setCondition, which stores the trimmed codes and
 * queries at once, then runs it modally. takePrice copies the current row's price, discount and
 * discounted price as plain text and accepts. The model exists only when a session is installed
 * and connected; without it runQuery throws, so choosePrice reports the failure and returns
 * nullopt without showing the window.
 */
#include "queryprice.h"

#include "app/helpers.h"
#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "bills/pickerqueries.h"
#include "data/gridhelpers.h"
#include "data/sqllistmodel.h"
#include "pickergrid.h"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

namespace {
// One prefix shared by model errors, the query button and choosePrice.
const QString QueryFailed = QStringLiteral("查询近期价格失败：");
}

TfrmQueryPrice::TfrmQueryPrice(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmQueryPrice"));
    setWindowTitle(QStringLiteral("近期价格比较"));

    // The range starts on the first and last day of today's month; in a 30-day month that is day 1
    // to day 30.
    const QDate today = QDate::currentDate();
    const auto dateEdit = [](const QString &name, const QDate &date) {
        auto *e = new QDateEdit(date);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return e;
    };
    m_dt1 = dateEdit(QStringLiteral("dt1"), QDate(today.year(), today.month(), 1));
    m_dt2 = dateEdit(QStringLiteral("dt2"), LastDayOfMonth(today));

    auto *find = new QPushButton(QStringLiteral("查询"));
    find->setObjectName(QStringLiteral("BitBtn1"));
    // autoDefault is off on both buttons so that Enter does not press them; FormKeyPress handles
    // Enter in the grid.
    find->setAutoDefault(false);
    auto *take = new QPushButton(QStringLiteral("选择价格"));
    take->setObjectName(QStringLiteral("BitBtn2"));
    take->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("从")));
    row->addWidget(m_dt1);
    row->addWidget(new QLabel(QStringLiteral("至")));
    row->addWidget(m_dt2);
    row->addWidget(find);
    row->addStretch(1);
    row->addWidget(take);

    m_grid = new PickerGrid;
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setEmptyText(QStringLiteral("暂无数据显示"));

    auto *root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(m_grid, 1);
    resize(520, 320);

    connect(find, &QPushButton::clicked, this, &TfrmQueryPrice::query);
    connect(take, &QPushButton::clicked, this, &TfrmQueryPrice::takePrice);
    connect(m_grid, &PickerGrid::rowDoubleClicked, this, &TfrmQueryPrice::takePrice);

    // Without an installed, connected session no model is made: the grid stays empty and runQuery
    // throws.
    if (Session::isInstalled() && Session::dm().isConnected()) {
        const AppContext &ctx = Session::ctx();
        m_grid->setFontSize(ctx.FontSize);
        m_model = new SqlListModel(Session::db(), this);
        m_model->setNumberPatterns(ctx.PriceSet, ctx.CountSet, ctx.MoneySet);
        m_grid->setModel(m_model);
        connect(m_model, &SqlListModel::errorOccurred, this,
                [](const QString &message) { ShowInfoBox(QueryFailed + message); });
    }
}

void TfrmQueryPrice::setCondition(const QString &customerCode, const QString &productCode)
{
    m_customer = customerCode.trimmed();
    m_product = productCode.trimmed();
    runQuery();
}

void TfrmQueryPrice::runQuery()
{
    if (!m_model)
        throw SalesError(QStringLiteral("程序尚未连接账套。"));
    ListQuery q = PickerQueries::priceHistory(Session::db().dialect(), m_customer, m_product, m_dt1->date(),
                                              m_dt2->date());
    // The same column-count test as the pickers. On a reload the user's sort is kept only when a
    // column is actually sorted (sortColumn >= 0); otherwise the query's own order stays.
    const bool fresh = m_model->columnCount() != q.columnCount();
    if (!fresh && m_model->query().sortColumn() >= 0)
        q.setOrder(m_model->query().sortColumn(), m_model->query().sortOrder());
    m_model->setQuery(q);
    if (fresh) {
        m_grid->clearSort();
        // Newest first until a title is clicked.
        const bool blocked = m_grid->horizontalHeader()->blockSignals(true);
        m_grid->horizontalHeader()->setSortIndicator(q.sortColumn(), q.sortOrder());
        m_grid->horizontalHeader()->blockSignals(blocked);
        // Fixed widths for the first six columns only: hidden columns are skipped, and any column
        // past the sixth keeps its default width.
        const int widths[] = {120, 80, 80, 70, 40, 70};
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (!m_model->listColumn(c).visible)
                m_grid->setColumnHidden(c, true);
            else if (c < int(std::size(widths)))
                m_grid->setColumnWidth(c, widths[c]);
        }
        // A larger font still shows a whole bill code: "No." + day + "-" + five digits.
        WidenColumnToFit(m_grid, 0,
                         QStringLiteral("No.%1-00000").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    }
    // The first row is made current so that Enter or the take button works at once.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void TfrmQueryPrice::query()
{
    try {
        runQuery();
    } catch (const SalesError &e) {
        ShowInfoBox(QueryFailed + e.message());
    }
}

void TfrmQueryPrice::takePrice()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!m_model || m_model->rowCount() == 0 || !current.isValid()) {
        ShowInfoBox(QStringLiteral("没有数据可选择。"));
        return;
    }
    const int row = current.row();
    // Fields are read by name from the current row; both prices arrive as Money and are turned
    // into plain decimal text.
    m_price = m_model->value(row, QStringLiteral("SpPrice")).value<Money>().toPlainString();
    // The discount is a double in the table; four places are all a bill shows of it.
    m_discount = Money::fromDouble(m_model->value(row, QStringLiteral("JK")).toDouble()).toPlainString();
    m_discountedPrice = m_model->value(row, QStringLiteral("JKPrice")).value<Money>().toPlainString();
    // The rows are dropped before the dialog closes accepted.
    m_model->clear();
    accept();
}

// Plain Enter in the grid or a child of it takes the price; Enter anywhere else, such as in a date
// edit, and all other keys go to the base.
bool TfrmQueryPrice::FormKeyPress(QKeyEvent *event)
{
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier);
    QWidget *focus = focusWidget();
    if (enter && focus && (focus == m_grid || m_grid->isAncestorOf(focus))) {
        takePrice();
        return true;
    }
    return TfrmBase::FormKeyPress(event);
}

void TfrmQueryPrice::done(int result)
{
    // Any close other than accept leaves all three results empty, which choosePrice reads as
    // nothing taken.
    if (result != QDialog::Accepted) {
        m_price.clear();
        m_discount.clear();
        m_discountedPrice.clear();
    }
    TfrmBase::done(result);
}

std::optional<TfrmQueryPrice::Choice> TfrmQueryPrice::choosePrice(const QString &customerCode,
                                                                  const QString &productCode, QWidget *parent)
{
    // A local window: it lives only for this call, and the results are copied out before it is
    // destroyed.
    TfrmQueryPrice window(parent);
    try {
        window.setCondition(customerCode, productCode);
    } catch (const SalesError &e) {
        ShowInfoBox(QueryFailed + e.message());
        return std::nullopt;
    }
    // An accepted close with an empty price also counts as no price taken.
    if (window.exec() != QDialog::Accepted || window.FstrPrice().isEmpty())
        return std::nullopt;
    return Choice{window.FstrPrice(), window.FJK(), window.FJKPrice()};
}

/*
 * Product picker: the shared picker with a product class tree beside the grid. Selecting or
 * clicking a class lists its products, RefreshRecord lists by any conditions, and a barcode entry
 * lists the products with that code. Every listing goes through showList, which records which
 * class is shown and sums the stock column. ShowSpInfo and showForBarcode fill the tree, then run
 * the window modally. pickByBarcode asks the database first and opens the picker only when more
 * than one product matches.
 */
#include "selectsp.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "bills/pickerqueries.h"
#include "data/gridhelpers.h"
#include "data/sqllistmodel.h"
#include "masterdata/addrecord.h"
#include "masterdata/products/classtree.h"
#include "pickergrid.h"

#include <QGuiApplication>
#include <QSplitter>
#include <QTreeWidget>

namespace {

// Restores the cursor in its destructor, so it comes back even when setListQuery throws out of
// showList.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

TfrmSelectSp::TfrmSelectSp(QWidget *parent)
    : PickerDialog({.source = &PickerQueries::products(),
                    .name = QStringLiteral("frmSelectSp"),
                    .caption = QStringLiteral("商品选择"),
                    .hint = QStringLiteral("双击可选中商品信息"),
                    .emptyGridText = QStringLiteral("暂无数据显示"),
                    .nothingToChoose = QStringLiteral("没有商品信息。"),
                    .keyEditName = QStringLiteral("edtSpKey"),
                    .addCaption = QStringLiteral("增加(&A)"),
                    .closeCaption = QStringLiteral("返回(&E)"),
                    .addBeforeClose = false,
                    .addMenuItem = QStringLiteral("mmSpInfo"),
                    .connectFailed = {}},
                   parent)
{
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("tvClass"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree goes before the grid; with stretch 0 it keeps its width on resize while the grid
    // takes the extra space.
    body()->insertWidget(0, m_tree);
    body()->setStretchFactor(0, 0);
    body()->setStretchFactor(1, 1);
    body()->setSizes({180, 600});
    resize(900, 500);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // Filling the tree can change the current item; the flag keeps those changes from each
        // running a listing.
        if (!m_loadingTree)
            listClass(current);
    });
    // A click on the node already selected lists its class again, e.g. after a search.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // An empty m_listedClass (a search or barcode list) or another class means the grid does
        // not show this node's class.
        if (!m_listedClass || *m_listedClass != ClassTree::classIdOf(item))
            listClass(item);
    });
}

void TfrmSelectSp::loadTree()
{
    m_loadingTree = true;
    ClassTree::LoadTree(m_tree);
    m_loadingTree = false;
}

void TfrmSelectSp::ShowSpInfo()
{
    m_snScan = false;
    loadTree();
    // A tree that could not be read still leaves every product to choose from.
    if (m_tree->currentItem())
        listClass(m_tree->currentItem());
    else
        RefreshRecord();
    // The list is loaded before exec, so the window opens with rows; this class has no show
    // handler that would reload.
    exec();
}

void TfrmSelectSp::showForBarcode(const QString &barcode)
{
    m_snScan = true;
    loadTree();
    // No class is recorded, because the rows are not one class; a tree click then lists the
    // clicked class.
    showList(source().list({PickerQueries::productBarcode(barcode)}), std::nullopt);
    exec();
}

void TfrmSelectSp::listClass(QTreeWidgetItem *item)
{
    // Nodes with blank text list nothing.
    if (!item || item->text(0).trimmed().isEmpty())
        return;
    const int id = ClassTree::classIdOf(item);
    showList(source().list({PickerQueries::productClass(id)}), id);
}

bool TfrmSelectSp::RefreshRecord(const QList<ListCondition> &where)
{
    // With no conditions every product is listed and recorded as class 0; any condition leaves no
    // class recorded.
    return showList(source().list(where), where.isEmpty() ? std::optional<int>(0) : std::nullopt);
}

void TfrmSelectSp::showSearch(const ListQuery &query)
{
    showList(query, std::nullopt);
}

bool TfrmSelectSp::showList(const ListQuery &query, std::optional<int> listedClass)
{
    // Without a model nothing is listed and the cursor is left alone.
    if (!model())
        return false;
    WaitCursor wait;
    try {
        setListQuery(query);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    // Set only on success, so after a failed listing a click on the same node still retries.
    m_listedClass = listedClass;
    // The stock-quantity footer total is refreshed after each listing.
    DBGridEhSum(grid(), QStringLiteral("库存数量"));
    return true;
}

void TfrmSelectSp::takeRow(int row)
{
    const SqlListModel *m = model();
    // Fields are read from the row by name; text fields are trimmed.
    const auto text = [&](const char *field) { return m->value(row, QString::fromLatin1(field)).toString().trimmed(); };
    const auto money = [&](const char *field) { return m->value(row, QString::fromLatin1(field)).value<Money>(); };
    const auto stamp = [&](const char *field) { return m->value(row, QString::fromLatin1(field)).toDateTime(); };
    ZlSpInfo p;
    p.SpCode = text("SpCode");
    p.SpName = text("SpName");
    p.SpSn = text("SpSn");
    p.SpKg = text("SpKg");
    p.SpDw = text("SpDw");
    p.SpClass = m->value(row, QStringLiteral("SpClass")).toInt();
    p.SpOutPrice = money("SpOutPrice");
    p.SpCount = money("SpCount");
    p.SpState = text("SpState");
    p.SpNote = text("SpNote");
    p.SpPinPai = text("SpPinPai");
    p.SpColor = text("SpColor");
    p.OperMan = text("OperMan");
    p.InputDate = stamp("InputDate");
    p.LastModDate = stamp("LastModDate");
    // The code is kept alongside the full record.
    FstrSpCode = p.SpCode;
    m_chosen = p;
}

void TfrmSelectSp::clearResult()
{
    FstrSpCode.clear();
    m_chosen.reset();
}

void TfrmSelectSp::addRecord()
{
    AddSp(this);
}

// matches reports how many enabled products carry the barcode. Zero leaves product unset, one is
// taken without a window, and more opens the picker filtered by the barcode and takes whatever
// GetSpInfo gives after it closes. For example, two products sharing a barcode give matches 2 and
// the picker.
TfrmSelectSp::BarcodePick TfrmSelectSp::pickByBarcode(const QString &barcode, QWidget *parent)
{
    BarcodePick pick;
    const QList<ZlSpInfo> found = PickerQueries::enabledProductsWithBarcode(Session::db(), barcode);
    pick.matches = int(found.size());
    if (found.size() == 1) {
        pick.product = found.first();
    } else if (found.size() > 1) {
        TfrmSelectSp picker(parent);
        picker.showForBarcode(barcode);
        pick.product = picker.GetSpInfo();
    }
    return pick;
}

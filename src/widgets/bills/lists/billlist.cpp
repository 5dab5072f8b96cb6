/*
 * Implements the behaviour the bill lists share, over a header model (`mainDataSet`) and, except
 * for receipts, a line model shown in `DBGridEh1`. A search builds a `ListQuery` from `BillLists`
 * and opens it while `m_searching` holds back the line grid, then loads the lines once.
 * Current-row changes, resets, removals and data changes in the header model all reload the lines
 * through `AfterScroll`, which skips the reload when the same bill's lines are already shown.
 * Delete, approve and unapprove run the kind's store inside `changeCurrent`, which always
 * refreshes the affected row afterwards. Receipt approval changes then go out through
 * `BillEvents`, so the shipment and return lists refresh the bills concerned.
 */
#include "billlist.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "bills/billevents.h"
#include "bills/receiptstore.h"
#include "bills/salesbillstore.h"
#include "data/sqllistmodel.h"
#include "masterdata/listframe/listgrid.h"

#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These texts are prefixes: the caught error's message is appended to them.
const QString OpenFailed = QStringLiteral("打开窗体失败。");
const QString ApproveFailed = QStringLiteral("单据审核失败。");
const QString UnapproveFailed = QStringLiteral("单据去审失败。");
const QString Deleted = QStringLiteral("已成功删除本张单据信息。");
const QString NothingToPrint = QStringLiteral("没有数据可打印。");

/** Widths of the line grid's columns in pixels; the two sales lists differ in three. */
QHash<QString, int> lineWidths(BillKind kind)
{
    // Only the named fields get a width; any other line column keeps the grid's default width.
    const bool shipment = kind == BillKind::Shipment;
    return {{QStringLiteral("SpCode"), 100},
            {QStringLiteral("SpName"), shipment ? 150 : 100},
            {QStringLiteral("SpKg"), 100},
            {QStringLiteral("SpDW"), 50},
            {QStringLiteral("SpPrice"), 80},
            {QStringLiteral("SpQty"), 80},
            {QStringLiteral("SpMoney"), 80},
            {QStringLiteral("SH"), shipment ? 50 : 80},
            {QStringLiteral("SpNote"), shipment ? 150 : 100},
            {QStringLiteral("JK"), 40},
            {QStringLiteral("JKPrice"), 80}};
}

// Walks the header in visual order, so a column the user has moved to the front is chosen; 0 is
// returned when every column is hidden.
int firstVisibleColumn(const QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            return logical;
    }
    return 0;
}

}

TfrmBillList::TfrmBillList(BillKind kind, const QString &headerSet, const QString &lineSet, QWidget *parent)
    : TfrmBaseDataLeftManager(parent)
    , m_kind(kind)
    , m_texts(BillMessages::listTexts(kind))
{
    SqlListModel *headers = mainDataSet();
    headers->setObjectName(headerSet);
    setDocumentQuery(BillLists::headers(kind));

    // For receipts `m_lines` stays null, and `AfterScroll` returns at once for them.
    if (kind == BillKind::Receipt) {
        // A receipt's lines are bills, seen in the receipt window only.
        DBGridEh1->hide();
    } else {
        m_lines = new SqlListModel(Session::db(), this);
        m_lines->setObjectName(lineSet);
        const AppContext &ctx = Session::ctx();
        // Prices, counts and money in the line grid use the context's number patterns.
        m_lines->setNumberPatterns(ctx.PriceSet, ctx.CountSet, ctx.MoneySet);
        DBGridEh1->setModel(m_lines);
        connect(m_lines, &SqlListModel::errorOccurred, this,
                [](const QString &message) { ShowErrorBox(readFailedPrefix() + message); });

        // Under the option buttons: the day's notes still to print, for one batch.
        cbxUnprinted = new QCheckBox(QStringLiteral("只看未打印单据"), stLeft);
        cbxUnprinted->setObjectName(QStringLiteral("cbxUnprinted"));
        // The check box is only placed in the layout when the page uses a `QVBoxLayout`; otherwise
        // it is just a child of `stLeft`.
        if (auto *page = qobject_cast<QVBoxLayout *>(stLeft->layout()))
            page->addWidget(cbxUnprinted);
        // `SearchRecord` reads the check box state when it builds the query, so each toggle starts
        // a search with the new state.
        connect(cbxUnprinted, &QCheckBox::toggled, this, &TfrmBillList::SearchCurrent);
    }

    connect(DBGridMain->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmBillList::currentRowChanged);
    connect(headers, &QAbstractItemModel::modelReset, this, &TfrmBillList::headersReset);
    // Removing rows can make another bill current, so its lines are loaded unless a search is in
    // progress.
    connect(headers, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!m_searching)
            AfterScroll();
    });
    connect(headers, &QAbstractItemModel::dataChanged, this, &TfrmBillList::headersChanged);
    // Only the shipment and return lists listen, because the signal carries the codes of the bills
    // a receipt pays.
    if (kind != BillKind::Receipt)
        connect(&BillEvents::instance(), &BillEvents::billsSettled, this, &TfrmBillList::billsSettled);
}

int TfrmBillList::currentRow() const
{
    const SqlListModel *headers = mainDataSet();
    // An invalid query means the list has not been searched yet.
    if (!headers->query().isValid() || headers->rowCount() == 0)
        return -1;
    const QModelIndex current = DBGridMain->currentIndex();
    // A current index left past the last row after a reload counts as no row.
    return current.isValid() && current.row() < headers->rowCount() ? current.row() : -1;
}

QString TfrmBillList::currentBillCode() const
{
    const int row = currentRow();
    return row < 0 ? QString() : mainDataSet()->value(row, QStringLiteral("BillCode")).toString().trimmed();
}

bool TfrmBillList::currentApproved() const
{
    const int row = currentRow();
    // With no current row the bill counts as not approved.
    return row >= 0 && mainDataSet()->value(row, QStringLiteral("IsSH")).toBool();
}

// --- search and the line grid -------------------------------------------------

void TfrmBillList::FillComboBoxField()
{
    for (const TFieldObj &field : BillLists::searchFields(m_kind))
        AddField(field.FChName, field.FEnName);
}

void TfrmBillList::SearchRecord(const QString &ABeginDate, const QString &AEndDate, const QString &AFieldName,
                                const QString &AFieldValue, bool ALike, TBillState ABs)
{
    const TSearchObj search{ABeginDate, AEndDate, AFieldName, AFieldValue, ALike, ABs};
    ListQuery query;
    // Building the query can throw `SalesError`; the message is shown as a warning and the list
    // stays as it was.
    try {
        // For receipts `cbxUnprinted` is null, so the unprinted filter is off.
        query = BillLists::search(m_kind, Session::db().dialect(), search, invoiceFilter(),
                                  cbxUnprinted && cbxUnprinted->isChecked());
    } catch (const SalesError &e) {
        ShowWarnBox(e.message());
        return;
    }
    bool opened = false;
    {
        // The grid passes through an empty state and then its first row; the lines follow once, below.
        const QScopedValueRollback<bool> searching(m_searching, true);
        // The rollback resets `m_searching` even if `openList` throws.
        opened = openList(query.conditions());
    }
    // `force` reloads the lines even when the first bill's code matches the one shown before the
    // search.
    if (opened)
        AfterScroll(true);
}

void TfrmBillList::RefreshRecord()
{
    // Resets the search to the current month, then runs it.
    FSearchObj = TSearchObj::currentMonth();
    SearchCurrent();
}

void TfrmBillList::AfterScroll(bool force)
{
    if (!m_lines)
        return;
    const QString code = currentBillCode();
    // For example, moving between two rows with the same bill code does not query the lines again.
    if (!force && m_linesShown && code == m_linesBill)
        return;
    try {
        m_lines->setQuery(BillLists::lines(m_kind, code));
    } catch (const SalesError &e) {
        // Lines of another bill under this one would mislead: show none.
        m_lines->clear();
        // Clearing `m_lineColumnsReady` makes the next successful load set up the columns again.
        m_linesShown = false;
        m_lineColumnsReady = false;
        ShowErrorBox(readFailedPrefix() + e.message());
        return;
    }
    m_linesBill = code;
    m_linesShown = true;
    // Columns are set up once per loaded model; later loads of other bills keep them as they are.
    setupLineGrid();
}

void TfrmBillList::setupLineGrid()
{
    // A model without columns yet is retried on the next load.
    if (m_lineColumnsReady || m_lines->columnCount() == 0)
        return;
    m_lineColumnsReady = true;
    const QHash<QString, int> widths = lineWidths(m_kind);
    for (int c = 0; c < m_lines->columnCount(); ++c) {
        const ListColumn &column = m_lines->listColumn(c);
        DBGridEh1->setColumnHidden(c, !column.visible);
        if (const auto width = widths.constFind(column.field); width != widths.cend())
            DBGridEh1->setColumnWidth(c, *width);
    }
}

void TfrmBillList::currentRowChanged()
{
    if (!m_searching)
        AfterScroll();
}

void TfrmBillList::headersReset()
{
    // During a search the grid's changes are ignored, because `SearchRecord` loads the lines
    // itself once the list is open.
    if (m_searching)
        return;
    // A title sort makes its first row current right after the reset; anything else gets the lines of
    // whatever is current once the reset has settled.
    if (mainDataSet()->rowCount() == 0)
        AfterScroll();
    else
        QTimer::singleShot(0, this, [this] { AfterScroll(); });
}

void TfrmBillList::headersChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_searching)
        return;
    // The current bill was saved again: its lines may have changed with it.
    const int row = currentRow();
    // `force` is needed because the current bill's code is unchanged and `AfterScroll` would
    // otherwise skip the reload.
    if (row >= topLeft.row() && row <= bottomRight.row())
        AfterScroll(true);
}

// --- bill windows ---------------------------------------------------------------

void TfrmBillList::openBill(BillMode mode, const QString &billCode)
{
    // A bill saved in the window appears in the list through refreshRow; the newest becomes current.
    SqlListModel *headers = mainDataSet();
    // Each insert of a single row overwrites `added`, so the last one saved wins; an insert of
    // several rows at once is ignored.
    QVariantList added;
    const QMetaObject::Connection watch =
        connect(headers, &QAbstractItemModel::rowsInserted, this, [headers, &added](const QModelIndex &, int first, int last) {
            if (first == last)
                added = headers->rowKey(first);
        });
    try {
        openBillWindow(mode, billCode);
    } catch (const SalesError &e) {
        // The header model keeps any rows already inserted before the failure.
        ShowErrorBox(OpenFailed + e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(OpenFailed + QString::fromLocal8Bit(e.what()));
    }
    disconnect(watch);
    if (added.isEmpty())
        return;
    // Looked up by key, because sorting can place the new row anywhere; -1 means the row is not in
    // this list.
    const int row = headers->findRow(added);
    if (row < 0)
        return;
    const QModelIndex current = DBGridMain->currentIndex();
    // Keeps the current column, so the grid does not scroll sideways; with no current index the
    // first visible column is used.
    DBGridMain->setCurrentIndex(headers->index(row, current.isValid() ? current.column() : firstVisibleColumn(DBGridMain)));
    DBGridMain->scrollTo(DBGridMain->currentIndex());
}

void TfrmBillList::AddRecord()
{
    openBill(BillMode::Add, QString());
}

void TfrmBillList::openCurrent(BillMode mode)
{
    // The checks run in a fixed order: no current row, then an approved bill (edit only), then an
    // empty code.
    if (currentRow() < 0) {
        ShowWarnBox(m_texts.noBill);
        return;
    }
    if (mode == BillMode::Edit && currentApproved()) {
        ShowWarnBox(BillMessages::ApprovedCannotEdit);
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty()) {
        // For receipts an empty code returns without a message.
        if (m_kind != BillKind::Receipt)
            ShowWarnBox(BillMessages::EmptyCode);
        return;
    }
    openBill(mode, code);
}

void TfrmBillList::EditRecord()
{
    openCurrent(BillMode::Edit);
}

void TfrmBillList::ViewRecord()
{
    openCurrent(BillMode::View);
}

void TfrmBillList::PrintRecord()
{
    if (currentRow() < 0) {
        ShowWarnBox(NothingToPrint);
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty())
        return;
    // The key is taken before printing, so the refresh after it still runs on this bill when
    // `printBill` throws, because the error is caught.
    const QVariantList key = mainDataSet()->rowKey(currentRow());
    try {
        printBill(code);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
    // Printing on paper marks the bill printed.
    refreshCurrentRow(key);
}

// --- changes through the stores -------------------------------------------------

void TfrmBillList::refreshCurrentRow(const QVariantList &key)
{
    try {
        // A failed refresh is swallowed: it leaves the row as it was.
        mainDataSet()->refreshRow(key);
    } catch (const SalesError &) {
        // The next search shows the list as it is.
    }
}

bool TfrmBillList::changeCurrent(const std::function<void()> &change, const QString &failPrefix,
                                 const QStringList &refusals)
{
    // The key is taken before the change, so the refresh afterwards targets the same bill.
    const QVariantList key = mainDataSet()->rowKey(currentRow());
    QString refusal;
    QString failure;
    // A store error whose message is one of `refusals` becomes a warning without a prefix; any
    // other becomes an error after `failPrefix`. For example, a bill approved meanwhile by another
    // client gives a warning.
    try {
        change();
    } catch (const SalesError &e) {
        (refusals.contains(e.message()) ? refusal : failure) = e.message();
    }
    // Whatever happened, the row shows what the database holds now (also another client's change).
    refreshCurrentRow(key);
    // Only one of the two can be set, because a single exception is caught.
    if (!refusal.isEmpty()) {
        ShowWarnBox(refusal);
        return false;
    }
    if (!failure.isEmpty()) {
        ShowErrorBox(failPrefix + failure);
        return false;
    }
    return true;
}

void TfrmBillList::DelRecord()
{
    if (currentRow() < 0) {
        ShowWarnBox(m_texts.noBill);
        return;
    }
    // Receipts use their own text; that text is also passed as a refusal, so the store's matching
    // error shows as a warning.
    const QString approvedText =
        m_kind == BillKind::Receipt ? BillMessages::ApprovedReceiptCannotDelete : BillMessages::ApprovedCannotDelete;
    if (currentApproved()) {
        ShowWarnBox(approvedText);
        return;
    }
    const QString code = currentBillCode();
    // Answering no to the question cancels the deletion without a message.
    if (code.isEmpty() || !AskYesNo(m_texts.deleteQuestion))
        return;
    const Database &db = Session::db();
    // `db` and `code` are captured by reference; this is valid because `changeCurrent` runs the
    // lambda before returning.
    const bool deleted = changeCurrent(
        [this, &db, &code] {
            // Header and lines go together in the store's transaction.
            if (m_kind == BillKind::Receipt)
                ReceiptStore(db).remove(code);
            else
                SalesBillStore(db, m_kind).remove(code);
        },
        m_texts.deleteFailed, {approvedText, BillMessages::ReceivedCannotDelete});
    // The success message only appears when the store call did not throw.
    if (deleted)
        ShowInfoBox(Deleted);
}

void TfrmBillList::ConfirRecord()
{
    // For the same text, receipts get a warning and the other kinds an information box.
    if (currentRow() < 0) {
        if (m_kind == BillKind::Receipt)
            ShowWarnBox(m_texts.noBillToApprove);
        else
            ShowInfoBox(m_texts.noBillToApprove);
        return;
    }
    if (currentApproved()) {
        ShowWarnBox(BillMessages::AlreadyApproved);
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty())
        return;
    const Database &db = Session::db();
    // The trimmed user name is passed to the store with the approval.
    const QString user = Session::ctx().UserName.trimmed();
    const bool approved = changeCurrent(
        [this, &db, &code, &user] {
            // A receipt's approval applies its lines to the bills it pays, in the same transaction.
            if (m_kind == BillKind::Receipt)
                ReceiptStore(db).approve(code, user);
            else
                SalesBillStore(db, m_kind).approve(code, user);
        },
        ApproveFailed, {BillMessages::AlreadyApproved});
    if (!approved)
        return;
    // Only receipts notify, after the store call succeeded and the row was refreshed;
    // `receiptApplied` reads the receipt again from the database.
    if (m_kind == BillKind::Receipt)
        BillEvents::receiptApplied(code);
    ShowInfoBox(m_texts.approved);
}

void TfrmBillList::CancelRecord()
{
    if (currentRow() < 0) {
        if (m_kind == BillKind::Receipt)
            ShowWarnBox(m_texts.noBillToApprove);
        else
            ShowInfoBox(m_texts.noBillToApprove);
        return;
    }
    if (!currentApproved()) {
        ShowWarnBox(BillMessages::AlreadyUnapproved);
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty())
        return;
    // For shipment and return bills, `CheckSXSKBill` is asked first; when it returns true the
    // unapproval is refused, and if it throws the unapproval is abandoned with an error.
    if (m_kind != BillKind::Receipt) {
        try {
            if (CheckSXSKBill(code)) {
                ShowWarnBox(BillMessages::ReceivedCannotUnapprove);
                return;
            }
        } catch (const SalesError &e) {
            ShowErrorBox(UnapproveFailed + e.message());
            return;
        }
    }
    const Database &db = Session::db();
    const QString user = Session::ctx().UserName.trimmed();
    const bool unapproved = changeCurrent(
        [this, &db, &code, &user] {
            if (m_kind == BillKind::Receipt)
                ReceiptStore(db).unapprove(code, user);
            else
                SalesBillStore(db, m_kind).unapprove(code, user);
        },
        UnapproveFailed, {BillMessages::AlreadyUnapproved, BillMessages::ReceivedCannotUnapprove});
    if (!unapproved)
        return;
    if (m_kind == BillKind::Receipt)
        BillEvents::receiptApplied(code);
    ShowInfoBox(m_texts.unapproved);
}

void TfrmBillList::billsSettled(const QStringList &codes)
{
    // Only the rows this list shows: a bill it does not hold stays for its next search.
    SqlListModel *headers = mainDataSet();
    // A list that has not been searched yet holds no rows to refresh.
    if (!headers->query().isValid())
        return;
    for (const QString &code : codes) {
        // The key is just the code, so it only matches rows whose `rowKey` is that one-element
        // list; for example, a code `"X1"` matches the key `{"X1"}`.
        const QVariantList key{code};
        for (int r = 0; r < headers->rowCount(); ++r) {
            if (headers->rowKey(r) == key) {
                // Refreshes the matched row, which need not be the current row, then stops
                // scanning for this code.
                refreshCurrentRow(key);
                break;
            }
        }
    }
}

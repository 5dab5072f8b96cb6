#pragma once

#include "bills/billlists.h"
#include "bills/billmessages.h"
#include "bills/billtypes.h"
#include "masterdata/listframe/basedataleftmanager.h"

#include <functional>

class QCheckBox;
class SqlListModel;

/**
 * What the three bill lists share: the search over the kind's headers, the
 * line grid that follows the current bill (shipment and return lists), the
 * checks before a bill window opens, deletion, approval and unapproval
 * through the kind's store, and the row refresh afterwards (the list is not
 * read again). The shipment and return lists also read again the rows of
 * bills whose received money a receipt's approval or unapproval changed,
 * wherever it was done.
 *
 * A concrete list names itself, opens its bill window and prints.
 */
class TfrmBillList : public TfrmBaseDataLeftManager
{
    Q_OBJECT
public:
    /** How a bill window is opened from the list. */
    enum class BillMode { Add, Edit, View };

    BillKind billKind() const { return m_kind; }

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord() override;
    void PrintRecord() override;
    void ConfirRecord() override;
    void CancelRecord() override;
    void FillComboBoxField() override;
    void SearchRecord(const QString &ABeginDate, const QString &AEndDate, const QString &AFieldName,
                      const QString &AFieldValue, bool ALike, TBillState ABs) override;

    /** The lines of the current bill; null for the receipt list, which has none. */
    SqlListModel *linesDataSet() const { return m_lines; }
    /** The trimmed code of the current bill; empty when there is none. */
    QString currentBillCode() const;

    /** "只看未打印单据": the shipment and return lists can show the bills never printed; null for receipts. */
    QCheckBox *cbxUnprinted = nullptr;

protected:
    /**
     * `headerSet` and `lineSet` name the data sets (the line set is ignored
     * for receipts). The kind fixes the query, the search fields and texts.
     */
    TfrmBillList(BillKind kind, const QString &headerSet, const QString &lineSet, QWidget *parent);

    /** Creates the kind's bill window over this list's header data set and runs it in `mode`. */
    virtual void openBillWindow(BillMode mode, const QString &billCode) = 0;
    /** Prints the bill through the kind's print entry. */
    virtual void printBill(const QString &billCode) = 0;
    /** The shipment list's invoice buttons; the others filter nothing. */
    virtual BillLists::InvoiceFilter invoiceFilter() const { return BillLists::InvoiceFilter::All; }

    /** Runs a bill window of type W in `mode`; W takes (parent, list model). */
    template<class W>
    void runBillWindow(BillMode mode, const QString &billCode)
    {
        W window(this, mainDataSet());
        switch (mode) {
        case BillMode::Add: window.AddRecord(); break;
        case BillMode::Edit: window.EditRecord(billCode); break;
        case BillMode::View: window.ViewRecord(billCode); break;
        }
    }

    /**
     * Reads the lines of the current bill into the line grid, unless they are
     * already shown; `force` reads them again (the bill may have changed).
     */
    void AfterScroll(bool force = false);

private:
    /** The current row; -1 when the list is closed, empty or has no current row. */
    int currentRow() const;
    bool currentApproved() const;
    /** Runs a bill window; a failure to open it shows why. */
    void openBill(BillMode mode, const QString &billCode);
    /** Edit and view share their checks; edit also refuses an approved bill. */
    void openCurrent(BillMode mode);
    /**
     * Runs a store operation on the current bill and shows the row as the
     * database now has it. A refusal the list's own checks would have given
     * (`refusals`) is a warning; any other failure an error after `failPrefix`.
     */
    bool changeCurrent(const std::function<void()> &change, const QString &failPrefix, const QStringList &refusals);
    void refreshCurrentRow(const QVariantList &key);
    /** A receipt approved or unapproved elsewhere changed these bills: their rows are read again. */
    void billsSettled(const QStringList &codes);
    void setupLineGrid();
    void currentRowChanged();
    void headersReset();
    void headersChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    BillKind m_kind;
    BillMessages::ListTexts m_texts;
    SqlListModel *m_lines = nullptr;
    QString m_linesBill;        ///< the bill whose lines the line grid shows
    bool m_linesShown = false;
    bool m_lineColumnsReady = false;
    bool m_searching = false;   ///< inside SearchRecord: the grid's moves are followed afterwards
};

#pragma once

#include "basedatamanager.h"
#include "data/searchclause.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class TFieldCombo;

/**
 * TfrmBaseDataLeftManager: a document list with the query panel on the left
 * (year and month ranges, field search, approval filter) and the lines of the
 * current document in `DBGridEh1` under the main grid.
 *
 * Every change of the query state `FSearchObj` calls SearchRecord with its six
 * values; a concrete list rebuilds its query from them (OpenSearch does it
 * for a query with a date and an approval column). The first search, over the
 * current month, runs when the window is first shown, before the rights.
 */
class TfrmBaseDataLeftManager : public TfrmBaseDataManager
{
    Q_OBJECT
public:
    explicit TfrmBaseDataLeftManager(QWidget *parent = nullptr);

    virtual void FillComboBoxField() {}
    virtual void SearchRecord(const QString &ABeginDate, const QString &AEndDate, const QString &AFieldName,
                              const QString &AFieldValue, bool ALike, TBillState ABs)
    {
        Q_UNUSED(ABeginDate) Q_UNUSED(AEndDate) Q_UNUSED(AFieldName) Q_UNUSED(AFieldValue) Q_UNUSED(ALike)
        Q_UNUSED(ABs)
    }

    const TSearchObj &searchObj() const { return FSearchObj; }
    /** The grid of the current document's lines; its model is the concrete list's. */
    ListGrid *linesGrid() const { return DBGridEh1; }

protected:
    void FormShow() override;

    /** Calls SearchRecord with the six values of FSearchObj. */
    void SearchCurrent();
    /**
     * Opens the list's query for the six values: the range on `dateField`, the
     * field filter, the approval filter on `approvalField`. A search the rules
     * refuse (a bad date, an unknown field) shows why and changes nothing.
     */
    bool OpenSearch(const QString &ABeginDate, const QString &AEndDate, const QString &AFieldName,
                    const QString &AFieldValue, bool ALike, TBillState ABs,
                    const QString &dateField = QStringLiteral("dDate"),
                    const QString &approvalField = QStringLiteral("IsSH"));
    void AddField(const QString &chName, const QString &enName);

    TSearchObj FSearchObj;

    QTabWidget *pgLeft = nullptr;
    QWidget *stLeft = nullptr;
    QSplitter *Splitter1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QListWidget *lsbYear = nullptr;
    QListWidget *lsbMonth = nullptr;
    TFieldCombo *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *btnShed = nullptr;
    QRadioButton *btnNotSh = nullptr;
    QRadioButton *btnAll = nullptr;
    ListGrid *DBGridEh1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void periodClicked(QListWidget *list);
    void btnSearchClick();
    void setApprovalFilter(TBillState state);
    void placeRadioButtons();
};

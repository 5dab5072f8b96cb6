#pragma once

#include "basebillinput.h"
#include "bills/receiptbill.h"

namespace ReceiptWindowMessages {
inline const QString CustomerChangeClearsLines =
    QStringLiteral("更换收款客户后，表格中已选入的业务单据将被清除。是否继续？");
}

/**
 * TfrmSXSKBill, the receipt ("销售收款单"): money received from a customer
 * against its approved shipment and return bills, one line per bill picked
 * from the open-bill picker. The receivable, received and outstanding
 * columns are read from the bill whenever a line is picked or the receipt
 * opened; a return bill's amounts are negative. Approval adds each line to
 * its bill's received money.
 *
 * The lines belong to the customer in the header: choosing another customer
 * once bills are picked asks, and Yes clears the lines while No keeps
 * customer and lines; leaving the partner picker without a choice changes
 * nothing then.
 */
class TfrmSXSKBill : public TfrmBaseBillInput
{
    Q_OBJECT
public:
    enum Column {
        ColSH = 0,
        ColBusBillCode,
        ColBillType,
        ColReceivable,
        ColReceived,
        ColOutstanding,
        ColThisGet,
        ColNote,
    };

    /** `list`: the list's header model (may be null). After a save the window calls list->refreshRow(code). */
    explicit TfrmSXSKBill(QWidget *parent = nullptr, SqlListModel *list = nullptr);

    void AddRecord() override;
    void EditRecord(const QString &ABillCode) override;
    void ViewRecord(const QString &ABillCode) override;

    QList<ReceiptLineText> gridLines() const;
    ReceiptBill headerBill() const;

protected:
    QString rightsKey() const override { return QStringLiteral("mmSXSK"); }
    void InitGrid() override;
    bool NewBill() override;
    bool CheckInput() override;
    bool SaveNewBill() override;
    bool SaveEditBill() override;
    bool AuditBill() override;
    void PrintBill() override;
    void Recompute() override;
    void pickIntoGrid() override;
    bool loadBill(const QString &code) override;

    QLineEdit *edtCustomName = nullptr;
    QToolButton *btnCustomName = nullptr;
    QLineEdit *edtMoney = nullptr;

private:
    void customerButtonClick();
    bool hasPickedBills() const;

    ReceiptBill m_checked;
};

#pragma once

#include "basebillinput.h"
#include "bills/salesbill.h"

class QCheckBox;

/**
 * What the shipment bill (`TfrmSXCHBill`) and the return bill
 * (`TfrmSHTHBill`) share: the header with customer, settlement and delivery
 * ways, receiver contact, carrier and invoice number; the eleven-column
 * product grid; the recomputation of discounted prices, amounts and totals;
 * the checks; and saving, approving and printing through SalesBillStore.
 *
 * Products come from the product picker or by bar code: scanning a product
 * already in the grid raises its quantity by one, another product takes the
 * first free row, and a full grid grows by a row (a scan never replaces a
 * line). A product already in the grid cannot be picked again.
 *
 * "开单" empties the window for the next bill but keeps its settlement and
 * delivery ways.
 *
 * The two check boxes "使用物流信息" and "使用客户联系信息" show the carrier
 * and contact rows; both bills keep them in the same keys of SysSet.ini.
 */
class TfrmSalesBillInput : public TfrmBaseBillInput
{
    Q_OBJECT
public:
    /** Grid columns. */
    enum Column {
        ColSH = 0,
        ColSpCode,
        ColSpName,
        ColSpKg,
        ColSpDw,
        ColQty,
        ColPrice,
        ColJK,
        ColJKPrice,
        ColMoney,
        ColNote,
    };

    /** `kind`: BillKind::Shipment or BillKind::Return. */
    TfrmSalesBillInput(BillKind kind, QWidget *parent, SqlListModel *list);

    /** The grid's rows as the core reads them. */
    QList<SalesLineText> gridLines() const;
    /** The header as it would be saved (lines not included). */
    SalesBill headerBill() const;
    SalesBillOptions options() const;

protected:
    void InitGrid() override;
    bool NewBill() override;
    bool CheckInput() override;
    bool SaveNewBill() override;
    bool SaveEditBill() override;
    bool AuditBill() override;
    void PrintBill() override;
    void Recompute() override;
    void pickIntoGrid() override;
    void cellSelected(int row, int column) override;
    bool loadBill(const QString &code) override;

    bool isShipment() const { return billKind() == BillKind::Shipment; }

    QCheckBox *CheckBox1 = nullptr; ///< "使用物流信息"
    QCheckBox *CheckBox2 = nullptr; ///< "使用客户联系信息"
    QLineEdit *edtCustomName = nullptr;
    QToolButton *btnCustomName = nullptr;
    QLineEdit *edtDBillCode = nullptr;
    QLineEdit *edtMoneyType = nullptr;
    QToolButton *btnMoneyType = nullptr;
    QLineEdit *edtShType = nullptr;
    QToolButton *btnShType = nullptr;
    QLabel *lblCusAddr = nullptr;
    QLineEdit *edtCusAddr = nullptr;
    QLabel *lblCusMan = nullptr;
    QLineEdit *edtCusMan = nullptr;
    QLabel *lblCusPhone = nullptr;
    QLineEdit *edtCusPhone = nullptr;
    QLineEdit *edtWLUnit = nullptr;
    QToolButton *btnWLUnit = nullptr;
    QLineEdit *edtUnitMan = nullptr;
    QLineEdit *edtWLPhone = nullptr;
    QLineEdit *edtWLBillCode = nullptr;
    QLineEdit *edtWlMoney = nullptr;
    QLineEdit *edtMoney = nullptr;
    QLineEdit *edtBillQty = nullptr;
    /** Shipment bills only. */
    QLineEdit *edtYhMoney = nullptr;
    QLineEdit *edtYsMoney = nullptr;
    QLineEdit *edtGetedMoney = nullptr;

private:
    void setGridLines(const QList<SalesLineText> &lines);
    void showOptionRows();
    void optionClicked(QCheckBox *box, const QString &key);
    void customerButtonClick();
    void carrierButtonClick();
    void queryPrice();
    void barcodeEntered();
    void gridEnter(int row, int column);
    /** Focus on the first unreadable number cell of a row, else on its code. */
    void focusBadCell(int row);

    /** What CheckInput accepted, for the save that follows. */
    SalesBill m_checked;
};

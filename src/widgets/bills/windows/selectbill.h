#pragma once

#include "app/formbase.h"

#include <QString>

class PickerGrid;
class QStandardItemModel;

/**
 * TfrmSelectBill, "单据选择": the receipt's picker of a customer's open
 * bills, the approved shipment and return bills whose amount differs from
 * what was received (returns with negated amounts). Create, setFilter(),
 * exec() (the list loads when the window shows), then GetBillCode().
 */
class TfrmSelectBill : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSelectBill(QWidget *parent = nullptr);

    /** `type`: the kind of bills wanted ("OUT", any case, is the only kind); `partnerCode`: the customer. */
    void setFilter(const QString &type, const QString &partnerCode);
    QString FType() const { return m_type; }
    QString FCode() const { return m_code; }
    /** The chosen bill's code; empty when none was taken. */
    QString GetBillCode() const { return FStrCode; }

    PickerGrid *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }

    /** The whole visit: shows the open bills of the customer and returns the code taken (or empty). */
    static QString pick(const QString &partnerCode, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool FormKeyPress(QKeyEvent *event) override;

private:
    void load();
    void choose();

    PickerGrid *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QString m_type;
    QString m_code;
    QString FStrCode;
    bool m_loaded = false;
};

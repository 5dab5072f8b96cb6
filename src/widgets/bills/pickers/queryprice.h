#pragma once

#include "app/formbase.h"

#include <QString>
#include <optional>

class PickerGrid;
class QDateEdit;
class SqlListModel;

/**
 * TfrmQueryPrice, "近期价格比较": what a customer was charged for a product
 * on earlier shipment and return bills, and taking one of those prices over.
 * The days `dt1`..`dt2` start as the current month.
 */
class TfrmQueryPrice : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmQueryPrice(QWidget *parent = nullptr);

    /**
     * The sales to look at (the caller's condition): this customer, this
     * product. Lists them for the chosen days at once; throws SalesError when
     * the query fails.
     */
    void setCondition(const QString &customerCode, const QString &productCode);

    /** The taken unit price, discount and discounted price as plain decimal text; all empty when none was taken. */
    const QString &FstrPrice() const { return m_price; }
    const QString &FJK() const { return m_discount; }
    const QString &FJKPrice() const { return m_discountedPrice; }

    PickerGrid *grid() const { return m_grid; }

    struct Choice
    {
        QString price;
        QString discount;
        QString discountedPrice;
    };
    /**
     * The whole visit as a bill makes it: the current month's sales of the
     * product to the customer, shown modally. nullopt when no price was taken;
     * a failure is shown as "查询近期价格失败：" and the message.
     */
    static std::optional<Choice> choosePrice(const QString &customerCode, const QString &productCode,
                                             QWidget *parent = nullptr);

protected:
    void done(int result) override;
    bool FormKeyPress(QKeyEvent *event) override;

private:
    void runQuery();
    void query();
    void takePrice();

    QDateEdit *m_dt1 = nullptr;
    QDateEdit *m_dt2 = nullptr;
    PickerGrid *m_grid = nullptr;
    SqlListModel *m_model = nullptr;
    QString m_customer;
    QString m_product;
    QString m_price;
    QString m_discount;
    QString m_discountedPrice;
};

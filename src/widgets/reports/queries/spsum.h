#pragma once

#include "salesreportwindow.h"

/** TfrmSpSum "按货品统计报表": shipment lines totalled per product, the leaders charted. */
class TfrmSpSum : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmSpSum(QWidget *parent = nullptr);
};

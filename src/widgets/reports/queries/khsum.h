#pragma once

#include "salesreportwindow.h"

/** TfrmKhSum "按客户统计报表": shipment lines totalled per customer, the leaders charted. */
class TfrmKhSum : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmKhSum(QWidget *parent = nullptr);
};

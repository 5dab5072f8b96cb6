#pragma once

#include "salesreportwindow.h"

/** TfrmMonthSale "每月销售统计报表": shipment bills totalled per year and month, with the period box "cbbMonth". */
class TfrmMonthSale : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmMonthSale(QWidget *parent = nullptr);
};

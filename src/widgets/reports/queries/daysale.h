#pragma once

#include "salesreportwindow.h"

/** TfrmDaySale "每日销售统计报表": shipment bills totalled per day, with their chart. */
class TfrmDaySale : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmDaySale(QWidget *parent = nullptr);
};

#pragma once

#include "salesreportwindow.h"

/** TfrmYearSale "年终销售统计报表": shipment bills totalled per year, with the period box "cbbYear". */
class TfrmYearSale : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmYearSale(QWidget *parent = nullptr);
};

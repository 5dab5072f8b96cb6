#pragma once

#include "salesreportwindow.h"

/** TfrmEmpSum "按经手人统计报表": shipment lines totalled per handler, the leaders charted. */
class TfrmEmpSum : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmEmpSum(QWidget *parent = nullptr);
};

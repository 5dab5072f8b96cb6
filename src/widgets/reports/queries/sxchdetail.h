#pragma once

#include "salesreportwindow.h"

/** TfrmSXCHDetail "销售单明细报表": the lines of shipment bills; view opens the shipment bill. */
class TfrmSXCHDetail : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmSXCHDetail(QWidget *parent = nullptr);
};

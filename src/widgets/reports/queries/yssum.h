#pragma once

#include "salesreportwindow.h"

/** TfrmYsSum "应收客户账款总帐": the open receivables of the period per customer. */
class TfrmYsSum : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmYsSum(QWidget *parent = nullptr);
};

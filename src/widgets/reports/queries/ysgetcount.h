#pragma once

#include "salesreportwindow.h"

/** TfrmYsGetCount "应收客户账款对账单": the open bills themselves; view opens the bill by its code. */
class TfrmYsGetCount : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmYsGetCount(QWidget *parent = nullptr);
};

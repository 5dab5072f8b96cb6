#pragma once

#include "salesreportwindow.h"

/** TfrmSXTHDETAIL "退货明细报表": the lines of return bills; view opens the return bill. */
class TfrmSXTHDETAIL : public TfrmSalesReport
{
    Q_OBJECT
public:
    explicit TfrmSXTHDETAIL(QWidget *parent = nullptr);
};

#pragma once

#include "excelimport.h"

class QComboBox;

/**
 * TfrmExcelToSp "货品资料导入": products from a workbook. Every product gets
 * the class chosen in `cbbSpClass`, which lists the classes anew each time
 * it drops down (a class made meanwhile in the product list shows).
 */
class TfrmExcelToSp : public TfrmExcelImport
{
    Q_OBJECT
public:
    explicit TfrmExcelToSp(QWidget *parent = nullptr);

protected:
    bool chooseClass(ImportOptions &options) override;

private:
    QComboBox *cbbSpClass = nullptr;
};

#pragma once

#include "excelimport.h"

/** TfrmExcelToCustom "往来单位EXCEL文件导入": customers from a workbook. */
class TfrmExcelToCustom : public TfrmExcelImport
{
    Q_OBJECT
public:
    explicit TfrmExcelToCustom(QWidget *parent = nullptr);
};

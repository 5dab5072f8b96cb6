/*
 * Declares the customer list window, which overrides the base manager's hooks for adding, editing,
 * deleting and viewing records and for filling the field list.
 */
#pragma once

#include "masterdata/listframe/baseinfoleftmanager.h"

/** TfrmZlCustom "客户资料管理": the customer list over `ZlCustom`. */
class TfrmZlCustom : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT
public:
    explicit TfrmZlCustom(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void FillFieldList() override;
};

#pragma once

#include "masterdata/listframe/baseinfoleftmanager.h"

/** TfrmZlEmployee "员工资料管理": the employee list over `ZlEmployee`. */
class TfrmZlEmployee : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT
public:
    explicit TfrmZlEmployee(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void FillFieldList() override;
};

#pragma once

#include "masterdata/listframe/baseinfoleftmanager.h"

/**
 * TfrmZlEmployee "员工资料管理": the employee list over `ZlEmployee`. Its
 * "是否默认" marks the default handler of the application context, and follows
 * it when an editor (here or a bill's) makes another employee the default.
 */
class TfrmZlEmployee : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT
public:
    explicit TfrmZlEmployee(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const QList<ListCondition> &AWhere = {}) override;
    void FillFieldList() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    /** Reads the list again, in its search, order and row, when the default handler has changed. */
    void followDefaultHandler();

    QString m_defaultShown;
};

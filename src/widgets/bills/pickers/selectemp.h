#pragma once

#include "pickerdialog.h"

/**
 * TfrmSelectEmp: picks an employed handler. Create, exec(), then GetEmpCode().
 */
class TfrmSelectEmp : public PickerDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectEmp(QWidget *parent = nullptr);

    /** The chosen employee's name (bills store the handler by name); empty when nothing was chosen. */
    QString GetEmpCode() const { return FstrEmpCode.trimmed(); }

protected:
    void takeRow(int row) override;
    void clearResult() override { FstrEmpCode.clear(); }
    void addRecord() override;
    void reloadAfterAdd() override { loadList(); }
    void showSearch(const ListQuery &query) override { loadList(&query); }

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    /** The employed staff, or the rows of a search. */
    void loadList(const ListQuery *query = nullptr);

    QString FstrEmpCode;
};

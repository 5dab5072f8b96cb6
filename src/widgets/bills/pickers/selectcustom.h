#pragma once

#include "pickerdialog.h"

/**
 * TfrmSelectCustom: picks an enabled partner (customers, suppliers and other
 * partners alike). Create, exec(), then GetCusCode().
 */
class TfrmSelectCustom : public PickerDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectCustom(QWidget *parent = nullptr);

    /** The chosen partner as code + ")" + name, both trimmed; empty when nothing was chosen. */
    QString GetCusCode() const { return FstrCusCode.trimmed(); }

protected:
    void takeRow(int row) override;
    void clearResult() override { FstrCusCode.clear(); }
    void addRecord() override;
    void reloadAfterAdd() override { loadList(); }
    void showSearch(const ListQuery &query) override;

    void showEvent(QShowEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void done(int result) override;

private:
    void loadList();

    QString FstrCusCode;
};

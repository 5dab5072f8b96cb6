#pragma once

#include "masterdata/editframe/baseinfoinput.h"

class QComboBox;
class QLineEdit;
struct ZlCustom;

/** TfrmEditCustom: the customer editor (`ZlCustom`). */
class TfrmEditCustom : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    /**
     * `list`: the list's model (may be null, e.g. from AddCus). After every
     * successful save the editor calls list->refreshRow(code) so the list
     * shows the saved row without a reload.
     */
    explicit TfrmEditCustom(QWidget *parent = nullptr, SqlListModel *list = nullptr);

    void AddRecord() override;
    void EditRecord(const QString &ACode) override;
    void ViewRecord(const QString &ACode) override;

protected:
    bool CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditedRecord() override;

private:
    /** Fills the fields from the stored customer; false (reported) when it is gone or unreadable. */
    bool loadRecord(const QString &code);
    ZlCustom collect() const;

    QLineEdit *edtName, *edtMan, *edtPhone, *edtFax, *edtAddr, *edtEmail, *edtUrl, *edtBank, *edtAcc, *edtTax,
        *edtRemark;
    QComboBox *cbbState;
};

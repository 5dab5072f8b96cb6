#pragma once

#include "masterdata/editframe/baseinfoinput.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
struct ZlEmployee;

/**
 * TfrmEditEmployee: the employee editor (`ZlEmployee`). Its box "设为默认经手人"
 * makes the saved employee the default handler of new bills.
 */
class TfrmEditEmployee : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    /** `list`: as for TfrmEditCustom; refreshed with the saved number. */
    explicit TfrmEditEmployee(QWidget *parent = nullptr, SqlListModel *list = nullptr);

    void AddRecord() override;
    void EditRecord(const QString &ACode) override;
    void ViewRecord(const QString &ACode) override;

protected:
    bool CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditedRecord() override;

private:
    bool loadRecord(const QString &code);
    ZlEmployee collect() const;
    /** Once the row is stored: a ticked box makes this employee the default handler. */
    void applyDefaultBox(const QString &name);

    QLineEdit *edtName, *edtPhone, *edtAddr;
    QComboBox *cbbSex, *cbbState;
    QDateEdit *dDate;
    QPlainTextEdit *mmNote;
    QCheckBox *btnDefault;
};

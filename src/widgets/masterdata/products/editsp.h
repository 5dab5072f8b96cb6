#pragma once

#include "masterdata/editframe/baseinfoinput.h"

class QComboBox;
class QLineEdit;
class QToolButton;
struct ZlSpInfo;

/** The texts of the product editor beyond the store's. */
namespace ProductEditorMessages {
inline const QString BadPrice = QStringLiteral("销售价格格式不正确，请输入数字，例如 12.50（只能有一个小数点）。");
}

/**
 * TfrmEditSp: the product editor (`ZlSpInfo`). The model (规格), unit and
 * class fields are filled from their pick buttons (the lookup lists and the
 * class dialog) and keep their values from one new product to the next.
 */
class TfrmEditSp : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    /** `list`: as for TfrmEditCustom; refreshed with the saved code. */
    explicit TfrmEditSp(QWidget *parent = nullptr, SqlListModel *list = nullptr);

    void AddRecord() override;
    void EditRecord(const QString &ACode) override;
    void ViewRecord(const QString &ACode) override;

protected:
    bool CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditedRecord() override;

private:
    bool loadRecord(const QString &code);
    /** The product as typed; the price must have passed CheckInput. */
    ZlSpInfo collect() const;
    void edtKgButtonClick();
    void edtDWButtonClick();
    void cbbClsButtonClick();

    QLineEdit *edtName, *edtSn, *edtKg, *cbbCls, *edtDW, *edtOutPrice, *edtRemark;
    QToolButton *btnKg, *btnDW, *btnCls;
    QComboBox *cbbState;
};

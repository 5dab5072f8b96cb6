#pragma once

#include "baseinfomanager.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TFieldCombo;

/**
 * TfrmBaseBaseInfoLeftManager: a master-data list with a search bar above
 * the grid. FillFieldList() names the searchable fields (AddField); a search
 * replaces the list's conditions with the field's condition, the typed value
 * bound as a parameter.
 */
class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager
{
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoLeftManager(QWidget *parent = nullptr);

    virtual void FillFieldList() {}
    /**
     * Lists the rows whose field matches: every row for an empty value; a date
     * field matches the whole day of a yyyy-mm-dd date (an invalid date warns
     * and leaves the list as it was); other fields equal the value (AExact) or
     * contain it, wildcard characters matching themselves.
     */
    virtual void SearchByField(const QString &AFieldName, const QString &AFieldValue, bool AExact);

protected:
    void AddField(const QString &chName, const QString &enName);

    TFieldCombo *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;

private:
    void btnSearchClick();
};

#pragma once

#include "masterdata/editframe/baseinfoinput.h"
#include "securitywidgets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/**
 * TfrmEditUser: one operator's record, new ("新增用户") or changed ("修改用户").
 * The checks run in the core (OperatorStore::validate) in the dialog's order;
 * the dialog shows the first fault and puts the focus on its field. The
 * password boxes are never filled from the database: left blank while
 * editing, they keep the stored password; so do a blank question and answer.
 */
class TfrmEditUser : public TfrmGuardedDialog
{
    Q_OBJECT
public:
    explicit TfrmEditUser(QWidget *parent = nullptr);

    /** Empties the boxes, selects "使用" and shows the dialog modally. */
    void AddUser();
    /** Reads the operator and shows the dialog modally; false (after "没有此用户信息。") when there is none. */
    bool EditUser(const QString &code);
    /** True after a successful save. */
    bool saved() const { return m_saved; }
    TOpType mode() const { return FOpType; }

    /** Prepares the dialog without showing it (tests drive it shown by show()). */
    void prepareAdd();
    bool prepareEdit(const QString &code);

protected:
    QString unsavedQuestion() const override { return QStringLiteral("用户信息尚未保存，确定要关闭吗？"); }

private:
    void btnSaveClick();
    void focusField(int field);

    TOpType FOpType = otAdd;
    bool m_modeSet = false;
    bool m_saved = false;

    QLineEdit *edtCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPwd1 = nullptr;
    QLineEdit *edtPwd2 = nullptr;
    QComboBox *cbbState = nullptr;
    QPlainTextEdit *mmNote = nullptr;
    QComboBox *cbbWen = nullptr;
    QLineEdit *edtTi = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnExit = nullptr;
};

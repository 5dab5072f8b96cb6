#pragma once

#include "baseinput.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class SqlListModel;

/** The mode of an editor or bill window. */
enum TOpType { otAdd, otEdit, otView };

/** The texts of the editor framework. */
namespace EditorMessages {
inline const QString CaptionAdd = QStringLiteral("新增记录");
inline const QString CaptionEdit = QStringLiteral("修改记录");
inline const QString CaptionView = QStringLiteral("查看记录");
inline const QString SavedNext = QStringLiteral("保存成功，可继续录入下笔记录。");
inline const QString SavedClose = QStringLiteral("保存成功，即将关闭该窗口。");
inline const QString AddFailed = QStringLiteral("保存失败，错误信息：");
inline const QString EditFailed = QStringLiteral("修改失败，错误信息：");
inline const QString NotEditing = QStringLiteral("保存失败，不是新增或修改状态。");
inline const QString WriteFailed = QStringLiteral("提示：");
inline const QString UnsavedClose = QStringLiteral("资料尚未保存，确定要关闭吗？");
}

/**
 * TfrmBaseBaseInfoInput: a master-data editor with its three modes and the
 * save protocol. The caller creates it, calls exactly one of AddRecord,
 * EditRecord or ViewRecord (each returns when the dialog closes) and frees it.
 *
 * New mode may save any number of records in a row: each successful save
 * clears the dialog for the next. Change mode closes after one successful
 * save. View mode never writes.
 *
 * Closing by the user asks first when a field differs from what the dialog
 * showed when it opened (with its defaults or the loaded record) or after
 * its last save; a dialog not shown through showModal never asks.
 */
class TfrmBaseBaseInfoInput : public TfrmBaseInput
{
    Q_OBJECT
public:
    /**
     * `list`: the list the editor was opened from, or null. After every
     * successful save the editor asks it to show the saved row.
     */
    explicit TfrmBaseBaseInfoInput(QWidget *parent = nullptr, SqlListModel *list = nullptr);

    TOpType opType() const { return FOpt; }

    /** New mode; the concrete editor sets its defaults and shows the dialog modally. */
    virtual void AddRecord();
    /** Change mode for the record `ACode`; the code stays fixed. */
    virtual void EditRecord(const QString &ACode);
    /** Read-only view of the record `ACode`. */
    virtual void ViewRecord(const QString &ACode);

protected:
    /** Writes the dialog as a new record; false when it failed and was reported. */
    virtual bool SaveNewRecord() { return true; }
    /** Writes the dialog over the record being changed; false when it failed and was reported. */
    virtual bool SaveEditedRecord() { return true; }
    /**
     * Checks the fields in the editor's order. At the first failure the
     * editor shows its warning, moves the focus there and returns false: the
     * save is abandoned without a further message.
     */
    virtual bool CheckInput() { return true; }

    virtual void btnAddClick();
    virtual void btnSaveClick();

    /**
     * Empties the edits for a new record (ClearEditors). The pick fields
     * registered with keepOnClear are buttoned edits: they keep their text.
     */
    void ClearDialog();
    void keepOnClear(QLineEdit *edit);

    /** Shows the dialog modally with the focus on `focus` (when it can take it). */
    void showModal(QWidget *focus);

    /**
     * Runs a store write. A database failure shows "提示：" + the driver's
     * text, a rule the store refused its own message ("系统警告"); a refused
     * duplicate also puts the focus on the selected code. Returns whether
     * the write went through.
     */
    bool writeRecord(const std::function<void()> &write, const QString &duplicateMessage = {});
    /** Tells the list the row with this key changed; its failures are not the editor's. */
    void refreshListRow(const QString &code);
    /** Warns and moves the focus (a combo box drops down instead); returns false for CheckInput. */
    bool refuse(const QString &message, QWidget *field);

    void showEvent(QShowEvent *event) override;
    bool hasUnsavedInput() const override;
    QString unsavedQuestion() const override { return EditorMessages::UnsavedClose; }
    /** The fields as they are now hold nothing to lose. */
    void markClean();

    TOpType FOpt = otAdd;

private:
    QPointer<SqlListModel> m_list;
    /** The fields when the dialog was filled or last saved; empty until showModal. */
    std::optional<QStringList> m_cleanState;
    QList<QPointer<QLineEdit>> m_keepOnClear;
    QPointer<QWidget> m_initialFocus;
};

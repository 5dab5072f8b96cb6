/*
 * Implements the three editor modes and the save flow shared by the master-data editors.
 * AddRecord, EditRecord and ViewRecord set FOpt and the caption. The concrete editor then fills
 * its fields and calls showModal, which takes a snapshot of the fields and runs the dialog.
 * btnSaveClick runs CheckInput and then SaveNewRecord or SaveEditedRecord, which use writeRecord
 * and refreshListRow. hasUnsavedInput compares the fields with that snapshot, so markClean must
 * follow every point where the fields count as saved.
 */
#include "baseinfoinput.h"

#include "app/editorhelpers.h"
#include "app/error.h"
#include "app/messagebox.h"
#include "data/database.h"
#include "data/sqllistmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(QWidget *parent, SqlListModel *list)
    : TfrmBaseInput(parent), m_list(list)
{
    // Clearing through the button also takes a new clean snapshot, so the emptied dialog does not
    // count as unsaved input.
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        btnAddClick();
        markClean();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

void TfrmBaseBaseInfoInput::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(EditorMessages::CaptionAdd);
    ClearDialog();
}

void TfrmBaseBaseInfoInput::EditRecord(const QString &)
{
    FOpt = otEdit;
    // The code is the record's key, so it stays locked in change mode, and 新增 is disabled so the
    // dialog cannot drop the edit for a new record.
    edtCode->setEnabled(false);
    btnAdd->setEnabled(false);
    setWindowTitle(EditorMessages::CaptionEdit);
}

void TfrmBaseBaseInfoInput::ViewRecord(const QString &)
{
    SetViewOnly(this);
    FOpt = otView;
    setWindowTitle(EditorMessages::CaptionView);
}

void TfrmBaseBaseInfoInput::btnAddClick()
{
    FOpt = otAdd;
    setWindowTitle(EditorMessages::CaptionAdd);
    ClearDialog();
    if (!edtCode->isHidden() && edtCode->isEnabled())
        edtCode->setFocus();
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
}

void TfrmBaseBaseInfoInput::btnSaveClick()
{
    // Checked before the fields: a read-only record is never checked, let alone written.
    if (FOpt == otView) {
        ShowErrorBox(EditorMessages::NotEditing);
        return;
    }
    // The message prefix is chosen once, before any step that can throw, so every failure is
    // reported under the mode the save started in.
    const QString failure = FOpt == otAdd ? EditorMessages::AddFailed : EditorMessages::EditFailed;
    try {
        if (!CheckInput())
            return;
        if (FOpt == otAdd) {
            if (SaveNewRecord()) {
                ShowInfoBox(EditorMessages::SavedNext);
                // Resets to an empty new record; markClean then makes that empty state the
                // baseline, so closing right after a save does not ask.
                btnAddClick();
                markClean();
            }
        } else if (SaveEditedRecord()) {
            ShowInfoBox(EditorMessages::SavedClose);
            accept();
        }
    } catch (const SalesError &e) {
        ShowErrorBox(failure + e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(failure + QString::fromUtf8(e.what()));
    }
}

void TfrmBaseBaseInfoInput::ClearDialog()
{
    // The texts of the registered pick fields are saved before ClearEditors empties every editor,
    // and written back afterwards; an edit that has been destroyed is skipped by the QPointer
    // check.
    QList<QPair<QLineEdit *, QString>> kept;
    for (const QPointer<QLineEdit> &e : std::as_const(m_keepOnClear))
        if (e)
            kept.append({e.data(), e->text()});
    ClearEditors(this);
    for (const auto &[edit, text] : std::as_const(kept))
        edit->setText(text);
}

void TfrmBaseBaseInfoInput::keepOnClear(QLineEdit *edit)
{
    m_keepOnClear.append(edit);
}

void TfrmBaseBaseInfoInput::showModal(QWidget *focus)
{
    // A hidden or disabled widget cannot take the focus, so it is not remembered; showEvent
    // applies the remembered widget once the dialog is visible.
    m_initialFocus = (focus && !focus->isHidden() && focus->isEnabled()) ? focus : nullptr;
    markClean();
    exec();
}

void TfrmBaseBaseInfoInput::markClean()
{
    m_cleanState = InputState(this);
}

bool TfrmBaseBaseInfoInput::hasUnsavedInput() const
{
    // View mode, and a dialog never shown through showModal (no snapshot), never report unsaved
    // input.
    return FOpt != otView && m_cleanState && InputState(this) != *m_cleanState;
}

void TfrmBaseBaseInfoInput::showEvent(QShowEvent *event)
{
    TfrmBaseInput::showEvent(event);
    if (m_initialFocus) {
        m_initialFocus->setFocus(Qt::OtherFocusReason);
        m_initialFocus = nullptr;
    }
}

bool TfrmBaseBaseInfoInput::writeRecord(const std::function<void()> &write, const QString &duplicateMessage)
{
    try {
        write();
        return true;
    } catch (const DbError &e) {
        ShowWarnBox(EditorMessages::WriteFailed + e.message());
    } catch (const SalesError &e) {
        ShowWarnBox(e.message());
        // Another client stored the code since the check: the typed data stays for a new code.
        if (!duplicateMessage.isEmpty() && e.message() == duplicateMessage && edtCode->isEnabled()) {
            edtCode->setFocus();
            edtCode->selectAll();
        }
    }
    return false;
}

void TfrmBaseBaseInfoInput::refreshListRow(const QString &code)
{
    if (!m_list)
        return;
    try {
        m_list->refreshRow(QVariant(code.trimmed()));
    } catch (const SalesError &) {
        // The row is stored; the list shows it at its next refresh.
    }
}

bool TfrmBaseBaseInfoInput::refuse(const QString &message, QWidget *field)
{
    ShowWarnBox(message);
    // A combo box drops its list so the user sees the choices; a line edit gets its text selected
    // so typing replaces it.
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        combo->setFocus();
        combo->showPopup();
    } else if (field) {
        field->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
    }
    return false;
}

#pragma once

#include "app/formbase.h"
#include "app/layer.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

/**
 * TfrmBaseInput: the root of the record editors and bill windows. A fixed
 * dialog with the code field `edtCode` ("编码"), a line, and the buttons
 * `btnAdd`, `btnSave`, `btnClose` at the bottom right.
 *
 * The first of these dialogs dims the main window (TfrmLayer), starts with
 * "新增(&A)" disabled and hands the edits the input method of the context. A
 * dialog opened from another one finds the layer in place and does none of
 * this: one layer for the whole stack, gone with the dialog that made it.
 *
 * Esc, "关闭" and the window frame all end in reject(): while the dialog
 * holds input that closing would drop, it asks first, and No keeps it open
 * as it was. The program itself closes a dialog with done() or accept().
 */
class TfrmBaseInput : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseInput(QWidget *parent = nullptr);
    ~TfrmBaseInput() override;

    /** True when this dialog made the dimming layer. */
    bool ownsLayer() const { return frmLayer.ownsLayer(); }
    /** True when a layer was already up at creation: this dialog was opened from another one. */
    bool isNested() const { return m_nested; }

    /** Asks before unsaved input is dropped (see the class comment); No keeps the dialog. */
    void reject() override;

    /** Background of these dialogs. */
    static QColor backgroundColor();
    /** Dynamic property naming the input method on edits (kept and shown only on this platform). */
    static const char *const ImeNameProperty;

protected:
    /** The grid that holds the fields; `lblCode`/`edtCode` sit in row 0, columns 0 and 1. */
    QGridLayout *fieldGrid() const { return m_fields; }
    /** The bottom row: a stretch, then the buttons. */
    QHBoxLayout *buttonRow() const { return m_buttons; }
    /** A push button in the dialog's style, not a default button (Enter moves on). */
    QPushButton *makeButton(const QString &name, const QString &caption);
    /** A field label; required fields have red labels. */
    QLabel *makeLabel(const QString &caption, bool required = false);

    void showEvent(QShowEvent *event) override;

    /** Input that closing now would drop: typed since the dialog was filled or last saved. None here. */
    virtual bool hasUnsavedInput() const { return false; }
    /** The question asked before such input is dropped. */
    virtual QString unsavedQuestion() const = 0;

    QLabel *lblCode = nullptr;
    QLineEdit *edtCode = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void applyImeName();

    TfrmLayer::Guard frmLayer;
    QGridLayout *m_fields = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    bool m_nested = false;
    bool m_imePending = false;
};

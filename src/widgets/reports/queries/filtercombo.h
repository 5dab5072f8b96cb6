#pragma once

#include <QComboBox>

/**
 * A condition box of the report windows: it holds one text and never shows a
 * list. Dropping it down (the arrow, F4, Alt+Down) asks for a picker instead,
 * whose result the window puts into the box. A read-only box discards every
 * typed key, so only the picker fills it.
 */
class TFilterCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TFilterCombo(QWidget *parent = nullptr);

    void setReadOnlyText(bool readOnly);
    bool isReadOnlyText() const;

    QString text() const { return currentText(); }
    void setText(const QString &text);

    void showPopup() override;

Q_SIGNALS:
    /** The user dropped the box down: open the picker now. */
    void pickRequested();
};

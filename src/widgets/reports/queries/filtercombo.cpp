/*
 * Makes an editable combo box into a one-text condition field: no completer, no inserted entries,
 * and a drop-down that emits pickRequested instead of opening a list, except while the box is
 * disabled.
 */
#include "filtercombo.h"

#include <QLineEdit>

TFilterCombo::TFilterCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed text is a condition, never an entry to complete against.
    setCompleter(nullptr);
}

void TFilterCombo::setReadOnlyText(bool readOnly)
{
    lineEdit()->setReadOnly(readOnly);
}

bool TFilterCombo::isReadOnlyText() const
{
    return lineEdit()->isReadOnly();
}

void TFilterCombo::setText(const QString &text)
{
    setEditText(text);
}

void TFilterCombo::showPopup()
{
    if (!isEnabled())
        return;
    Q_EMIT pickRequested();
}

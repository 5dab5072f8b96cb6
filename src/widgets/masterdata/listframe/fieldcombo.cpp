/*
 * Combo box of searchable fields in which each entry shows a caption and keeps the field name as
 * item data; it starts with no choice, and showPopup keeps the user's choice across the refill
 * that aboutToDropDown asks for.
 */
#include "fieldcombo.h"

TFieldCombo::TFieldCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
}

void TFieldCombo::addField(const TFieldObj &field)
{
    const bool first = count() == 0;
    addItem(field.FChName, field.FEnName);
    // A combo box picks its first entry by itself; the user has to choose.
    if (first)
        setCurrentIndex(-1);
}

std::optional<TFieldObj> TFieldCombo::selectedField() const
{
    const int i = currentIndex();
    if (i < 0)
        return std::nullopt;
    // Rebuilds the field from the current entry: item data gives the field name, item text the
    // caption.
    return TFieldObj{itemData(i).toString(), itemText(i)};
}

// Linear scan where the first case-insensitive match wins; with no match the current choice is
// left as it is.
bool TFieldCombo::selectField(const QString &enName)
{
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).toString().compare(enName, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TFieldCombo::showPopup()
{
    // The choice is taken before listeners refill the box and chosen again by field name
    // afterwards; if the refill lacks it, whatever the refill left current stays.
    const std::optional<TFieldObj> chosen = selectedField();
    Q_EMIT aboutToDropDown();
    if (chosen)
        selectField(chosen->FEnName);
    QComboBox::showPopup();
}

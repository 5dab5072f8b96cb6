#pragma once

#include "data/searchclause.h"

#include <QComboBox>
#include <optional>

/**
 * The search-field box of the list windows: one entry per searchable column
 * (its caption shown, its field kept), typing blocked, and refilled each time
 * it drops down (the chosen field stays chosen when the refill still has it).
 */
class TFieldCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TFieldCombo(QWidget *parent = nullptr);

    void addField(const TFieldObj &field);
    /** The chosen entry; nullopt when none is chosen. */
    std::optional<TFieldObj> selectedField() const;
    /** Chooses the entry of this field (case ignored); false when there is none. */
    bool selectField(const QString &enName);

    void showPopup() override;

Q_SIGNALS:
    /** The box is about to drop down: refill it now. */
    void aboutToDropDown();
};

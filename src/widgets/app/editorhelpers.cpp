/*
 * Three walks over all descendants of a window, found with findChildren: ClearEditors resets
 * editors for a new entry, SetViewOnly disables everything but the close and print buttons, and
 * InputState turns editable values into name=value strings so two snapshots can be compared. None
 * of them keeps state between calls, and a null window does nothing or yields an empty list.
 */
#include "editorhelpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>

void ClearEditors(QWidget *window)
{
    if (!window)
        return;
    // Read once, so every date editor in the window gets the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QWidget *owner = edit->parentWidget();
            // QDateTimeEdit derives from QAbstractSpinBox, so this one test also skips the line
            // edit inside date editors.
            if (qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner))
                continue;
            edit->clear();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->clear();
        } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
            text->clear();
        } else if (auto *date = qobject_cast<QDateTimeEdit *>(w)) {
            date->setDateTime(now);
        }
    }
}

void SetViewOnly(QWidget *window)
{
    if (!window)
        return;
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->setEnabled(false);
    for (QWidget *w : children) {
        // Upper-cased, so btnClose, BtnClose and BTNCLOSE all match.
        const QString name = w->objectName().toUpper();
        if (name != QLatin1String("BTNCLOSE") && name != QLatin1String("BTNPRINT"))
            continue;
        // Each child was disabled on its own, so enabling the chain of
        // containers up to the window frees only these buttons.
        for (QWidget *p = w; p && p != window; p = p->parentWidget())
            p->setEnabled(true);
    }
}

QStringList InputState(const QWidget *window)
{
    QStringList state;
    if (!window)
        return state;
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (const QWidget *w : children) {
        bool inView = false;
        // Climbs to the window, not past it, looking for an item view among the ancestors; its
        // in-place editors are skipped.
        for (const QWidget *up = w->parentWidget(); up && up != window && !inView; up = up->parentWidget())
            inView = qobject_cast<const QAbstractItemView *>(up) != nullptr;
        if (inView)
            continue;
        // Example: a line edit named edtName holding "Li" gives "edtName=Li". Unnamed widgets give
        // "=..." entries, so only the list order tells them apart.
        const QString name = w->objectName() + u'=';
        if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
            const QWidget *owner = edit->parentWidget();
            if (qobject_cast<const QAbstractSpinBox *>(owner) || qobject_cast<const QComboBox *>(owner))
                continue;
            state << name + edit->text();
        } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            state << name + combo->currentText();
        } else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) {
            state << name + spin->text();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && button->isCheckable()) {
            state << name + (button->isChecked() ? u'1' : u'0');
        } else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w)) {
            state << name + plain->toPlainText();
        } else if (const auto *text = qobject_cast<const QTextEdit *>(w)) {
            state << name + text->toPlainText();
        }
    }
    return state;
}

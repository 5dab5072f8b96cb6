#include "editorhelpers.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

void ClearEditors(QWidget *window)
{
    if (!window)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QWidget *owner = edit->parentWidget();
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
        const QString name = w->objectName().toUpper();
        if (name != QLatin1String("BTNCLOSE") && name != QLatin1String("BTNPRINT"))
            continue;
        // Each child was disabled on its own, so enabling the chain of
        // containers up to the window frees only these buttons.
        for (QWidget *p = w; p && p != window; p = p->parentWidget())
            p->setEnabled(true);
    }
}

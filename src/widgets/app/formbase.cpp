#include "formbase.h"

#include "session.h"
#include "windowfit.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

TfrmBase::TfrmBase(QWidget *parent)
    : QDialog(parent)
{
    setFont(QFont(font().family(), 9));
}

void TfrmBase::watch(QObject *object)
{
    if (object->isWidgetType()) {
        object->installEventFilter(this);
        for (QObject *child : object->children())
            watch(child);
    }
}

void TfrmBase::childEvent(QChildEvent *event)
{
    QDialog::childEvent(event);
    if (event->added())
        watch(event->child());
}

bool TfrmBase::FormKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    QWidget *focus = focusWidget();
    // Multi-line editors and item views keep Enter for themselves.
    if (qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QAbstractItemView *>(focus))
        return false;
    focusNextChild();
    return true;
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        if (FormKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBase::keyPressEvent(QKeyEvent *event)
{
    if (FormKeyPress(event))
        return;
    // A dialog would otherwise accept on Enter or close on Escape inside a page.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isWindow())
        return;
    QDialog::keyPressEvent(event);
}

void TfrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (isWindow() && !m_centred) {
        m_centred = true;
        if (QWidget *main = Session::mainWindow(); main && main != this) {
            const QRect r = main->frameGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
        // Centred on a small or restored main window, a tall dialog would reach past the screen.
        WindowFit::keepOnScreen(this);
    }
}

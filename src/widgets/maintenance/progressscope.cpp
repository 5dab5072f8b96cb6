/*
 * Shows a busy window around one long step on the GUI thread and removes it when the object dies.
 * The constructor opens an application-modal dialog with no cancel button and sets the wait
 * cursor; the destructor restores the cursor and deletes the dialog. In between, step updates the
 * label and the bar and processes pending events at most once every 40 ms, leaving user input out.
 * The callback captures this, so it must not be called after the scope is destroyed.
 */
#include "progressscope.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>

ProgressScope::ProgressScope(QWidget *parent, const QString &title)
{
    m_dialog = new QProgressDialog(parent);
    m_dialog->setObjectName(QStringLiteral("dlgProgress"));
    m_dialog->setWindowTitle(title);
    // Without a cancel button, the step cannot be interrupted from the window.
    m_dialog->setCancelButton(nullptr);
    // A minimum duration of zero shows the window at once instead of after Qt's usual delay.
    m_dialog->setMinimumDuration(0);
    // Otherwise reaching the maximum would hide or reset the window while the step is still
    // running.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumWidth(420);
    // A range of 0 to 0 makes the bar a busy indicator until step passes a percentage.
    m_dialog->setRange(0, 0);
    m_dialog->setLabelText(title);
    m_dialog->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the window paint before the caller's work blocks the thread; keyboard and mouse events
    // stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceRepaint.start();
}

ProgressScope::~ProgressScope()
{
    // Pairs with the single override set in the constructor.
    QApplication::restoreOverrideCursor();
    // The QPointer is null if the dialog was already deleted, for example together with its
    // parent.
    if (m_dialog) {
        m_dialog->close();
        delete m_dialog.data();
    }
}

QProgressDialog *ProgressScope::dialog() const
{
    return m_dialog;
}

void ProgressScope::step(const QString &text, int percent)
{
    if (!m_dialog)
        return;
    // An empty text keeps the current label; an unchanged one is not set again.
    if (!text.isEmpty() && m_dialog->labelText() != text)
        m_dialog->setLabelText(text);
    // A negative percent switches to the busy bar; otherwise the bar runs 0 to 100, so step(text,
    // 50) shows half.
    if (percent < 0) {
        if (m_dialog->maximum() != 0)
            m_dialog->setRange(0, 0);
    } else {
        if (m_dialog->maximum() != 100)
            m_dialog->setRange(0, 100);
        m_dialog->setValue(percent);
    }
    // Often enough to repaint and move the busy bar, seldom enough to cost nothing.
    if (m_sinceRepaint.elapsed() >= 40) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_sinceRepaint.restart();
    }
}

Maintenance::Progress ProgressScope::callback()
{
    return [this](const QString &text, int percent) { step(text, percent); };
}

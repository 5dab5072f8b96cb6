#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>

/**
 * Runs `drive` on the next modal window of type T while its loop runs, then
 * closes it (rejected) if it is still open. The window may come up a few turns later,
 * or after another modal window under it has gone; one that is not a T after
 * three seconds is closed, so a failed case never leaves a loop hanging. The
 * timer dies with the driver, so a window that never opened cannot be driven
 * by a later case.
 */
template<class T>
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(T *)> drive)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, drive] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *window = qobject_cast<T *>(modal);
            if (!window && ++m_tries < 300) {
                m_timer.start(10);
                return;
            }
            if (!window) {
                if (modal)
                    modal->close();
                return;
            }
            m_ran = true;
            drive(window);
            // Closed by the test, not the user: no question about unsaved input.
            if (window->isVisible())
                static_cast<QDialog *>(window)->done(QDialog::Rejected);
        });
        m_timer.start(0);
    }
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    /** True once `drive` has run. */
    bool ran() const { return m_ran; }

private:
    QTimer m_timer;
    int m_tries = 0;
    bool m_ran = false;
};

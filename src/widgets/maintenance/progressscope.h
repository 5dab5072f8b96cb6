#pragma once

#include "maintenance/maintenanceerror.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

/**
 * The progress window of a long maintenance step (backup, restore,
 * compaction, initialisation): shows the step and how far it is, with the
 * wait cursor, and lets the windows repaint while the work runs on this
 * thread. Keyboard and mouse input wait until the step is over, so nothing
 * else starts on the account set meanwhile.
 */
class ProgressScope
{
public:
    ProgressScope(QWidget *parent, const QString &title);
    ~ProgressScope();
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

    /** The callback to hand to the core. */
    Maintenance::Progress callback();
    void step(const QString &text, int percent = -1);

    QProgressDialog *dialog() const;

private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceRepaint;
};

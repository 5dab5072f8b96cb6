/*
 * Sets the wait cursor and opens the busy banner; the destructor closes a still-open banner, then
 * restores the cursor.
 */
#include "waitindication.h"

#include "data/busybanner.h"

#include <QGuiApplication>

WaitIndication::WaitIndication()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_banner = TfrmProcess::showBanner();
}

WaitIndication::~WaitIndication()
{
    // The QPointer is null once the banner has been closed and deleted elsewhere, so only a banner
    // that still exists is closed here.
    if (m_banner)
        m_banner->close();
    QGuiApplication::restoreOverrideCursor();
}

/*
 * Computes the sizes and positions that keep top-level windows inside the available geometry of a
 * screen. `freeArea` picks the screen: the window's own once it is visible, otherwise its parent's
 * window's, and otherwise the primary screen. `fitting` and `filling` take off the frame margins
 * measured on the window, or a fixed estimate before the window manager has framed it.
 * `keepOnScreen` combines both: it first resizes the window, then moves it so that its frame stays
 * whole inside the area.
 */
#include "windowfit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowFit {

namespace {

/** What a window manager's frame takes before it has framed the window: a title bar and thin edges. */
const QMargins UsualFrame(4, 32, 4, 4);

QScreen *screenOf(const QWidget *window)
{
    // A hidden child window may not sit on its final screen yet, so the screen of its parent's
    // top-level window is used instead.
    if (window->isVisible() || !window->parentWidget())
        return window->screen();
    return window->parentWidget()->window()->screen();
}

QMargins frameOf(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    // The margins are the distances between the frame rectangle and the client rectangle; they
    // stay zero until the window manager has framed the window.
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
    // A top margin of zero is taken to mean the window is not framed yet (it has no title bar), so
    // the usual frame is assumed.
    return window->isVisible() && m.top() > 0 ? m : UsualFrame;
}

}

QRect freeArea(const QWidget *window)
{
    QScreen *screen = window ? screenOf(window) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fitting(const QWidget *window, QSize wanted)
{
    const QRect area = freeArea(window);
    if (area.isEmpty())
        return wanted;
    // For example, an area of 1024×728 less the usual frame (4, 32, 4, 4) allows 1016×692, so a
    // wanted size of 1200×600 becomes 1016×600.
    return wanted.boundedTo(area.size().shrunkBy(frameOf(window)));
}

QRect filling(const QWidget *window)
{
    const QRect area = freeArea(window);
    return area.isEmpty() ? area : area.marginsRemoved(frameOf(window));
}

void keepOnScreen(QWidget *window)
{
    if (!window || !window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect area = freeArea(window);
    if (area.isEmpty())
        return;
    const QMargins frame = frameOf(window);
    // `expandedTo` puts the minimum size back, so a window whose minimum exceeds the area stays
    // larger than the area.
    const QSize size = fitting(window, window->size()).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    const QSize outer = size.grownBy(frame);
    const QPoint at = window->frameGeometry().topLeft();
    // Past the right or bottom edge first, then back from the left and top, so the title bar always shows.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width()));
    // For example, with an area from 0 to 1023 and an outer width of 800, a frame left edge of x
    // 300 gives min(300, 224) = 224, then max(0, 224) = 224.
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != at)
        window->move(x, y);
}

}

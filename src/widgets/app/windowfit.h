#pragma once

#include <QSize>

class QRect;
class QWidget;

/**
 * Windows stay whole on the screen they open on, down to 1024×768 less a task
 * bar: none opens larger than the free area of its screen or reaching past it.
 */
namespace WindowFit {

/** The free area (the screen less its task bars) where the window opens: its own screen once shown, else its parent's. */
QRect freeArea(const QWidget *window);

/** `wanted`, no larger than the free area less the window manager's frame: the size to open at. */
QSize fitting(const QWidget *window, QSize wanted);

/** Where a window fills the free area with its frame: the rectangle inside that frame. */
QRect filling(const QWidget *window);

/**
 * Shrinks a top-level window to the free area (never below its minimum size)
 * and moves it in until it is whole there, title bar first. Maximised and
 * full-screen windows are the window manager's.
 */
void keepOnScreen(QWidget *window);

}

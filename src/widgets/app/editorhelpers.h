#pragma once

#include <QStringList>

class QWidget;

/**
 * Empties the editors of a window for a new entry: line edits and text edits
 * cleared, date and date-time editors set to now. The line edits inside
 * spin boxes, date editors and combo boxes are left to their owners.
 */
void ClearEditors(QWidget *window);

/**
 * Makes a window read-only: every child widget disabled except the buttons
 * named btnClose and btnPrint (any case), which stay usable together with the
 * containers that hold them.
 */
void SetViewOnly(QWidget *window);

/**
 * What the user can change in a window, as text: line edits, combo boxes,
 * spin boxes and date editors, check and radio buttons, text edits, in the
 * order they were made. Two states are equal when nothing was changed
 * between them (or the changes were undone). In-place editors of item views
 * are left to their views.
 */
QStringList InputState(const QWidget *window);

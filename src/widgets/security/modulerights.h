#pragma once

#include <QString>

class QMenuBar;
class QWidget;

/**
 * Applies the logged-in operator's rights (`Session::ctx().UserCode`) to the
 * main menu and to the controls of a window. Items and controls are found by
 * `objectName`, compared with the right's name without regard to case. An
 * operator without rights rows keeps everything as designed. Database errors
 * propagate as SalesError.
 */

/**
 * The main-menu rights: each direct item (QAction) of each top-level menu is
 * enabled or disabled by the last right naming it. Items without a right keep
 * their state; items inside submenus are not looked at.
 */
void MenuPop(QMenuBar *menuBar);

/**
 * The rights under the menu right `AParentName` for the controls of `Frm` (its
 * descendant widgets). Only disables: a control the window disabled stays so.
 */
void ModuleIfTrue(const QString &AParentName, QWidget *Frm);

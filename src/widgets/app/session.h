#pragma once

#include "app/appcontext.h"
#include "data/datamodule.h"

class QWidget;

/**
 * The process-wide context and data module, reachable from every window. The
 * start-up installs them once; tests install their own.
 */
namespace Session {

void install(AppContext *context, Tdm *dataModule);
void uninstall();
bool isInstalled();

AppContext &ctx();
Tdm &dm();
/** Shortcut for dm().ADOCon(). */
const Database &db();

/** The main window once it exists (dialogs centre on it, the dimming layer covers it); may be null. */
QWidget *mainWindow();
void setMainWindow(QWidget *window);

}

/*
 * Keeps the process-wide `AppContext`, `Tdm` and main window in file-level globals without owning
 * them. `ctx`, `dm` and `db` throw `SalesError` until `install` has set the context and data
 * module. The main window is held in a `QPointer`, so it reads null once the window is destroyed.
 */
#include "session.h"

#include "app/error.h"

#include <QPointer>
#include <QWidget>

namespace Session {

namespace {
AppContext *g_ctx = nullptr;
Tdm *g_dm = nullptr;
QPointer<QWidget> g_main;
}

void install(AppContext *context, Tdm *dataModule)
{
    g_ctx = context;
    g_dm = dataModule;
}

void uninstall()
{
    g_ctx = nullptr;
    g_dm = nullptr;
    g_main = nullptr;
}

bool isInstalled()
{
    return g_ctx && g_dm;
}

AppContext &ctx()
{
    if (!g_ctx)
        throw SalesError(QStringLiteral("程序尚未初始化。"));
    return *g_ctx;
}

Tdm &dm()
{
    if (!g_dm)
        throw SalesError(QStringLiteral("程序尚未初始化。"));
    return *g_dm;
}

const Database &db()
{
    return dm().ADOCon();
}

QWidget *mainWindow()
{
    return g_main;
}

void setMainWindow(QWidget *window)
{
    g_main = window;
}

}

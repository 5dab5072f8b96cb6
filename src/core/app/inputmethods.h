#pragma once

#include <QStringList>
#include <functional>

/**
 * The input methods the desktop reports. The platform offers no way to switch a
 * text box to a named engine, so the setting is only kept and shown.
 */
namespace InputMethods {

/** The installed engines; empty when the desktop has no input-method framework. */
QStringList installed();
/** Replaces the source of the list (tests). Pass an empty function to restore the default. */
void setProvider(std::function<QStringList()> provider);

}

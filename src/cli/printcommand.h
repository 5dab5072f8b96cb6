#pragma once

#include "commands.h"

#include <QCoreApplication>
#include <memory>

namespace Cli {

/**
 * print KIND [--bill CODE] [--template NAME] [--account N] (--pdf FILE | --png FILE [--dpi N]):
 * renders a bill of a bill kind (btSXCH, btSXTH, btSXSK) from the account set
 * through its template; without --bill the newest bill of the kind. Images
 * get one file per page: FILE, then FILE's base with "-2", "-3"...
 */
int print(const QString &appPath, const QStringList &args, Io io);

/** The lines of print for the usage text. */
QString printUsage();

/**
 * The application object for the command line: drawing reports needs fonts and
 * so a QGuiApplication, on the offscreen platform unless QT_QPA_PLATFORM says
 * otherwise; every other command runs on a QCoreApplication.
 */
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

}

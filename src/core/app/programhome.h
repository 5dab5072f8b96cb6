#pragma once

#include <QString>
#include <QStringList>

/**
 * The program home `AppPath`: beside the executable in a build tree or a copied
 * folder; the per-user data folder when the program runs from its installed
 * location; or the folder named by `--home DIR`. Always ends in "/".
 */
namespace ProgramHome {

/** Picks `--home DIR` (or `--home=DIR`) out of the arguments; empty when absent. */
QString homeArgument(const QStringList &arguments);
/** Resolves the home for this process; `homeArg` wins when given. */
QString resolve(const QString &homeArg);
/** Appends "/" unless the path already ends in one. */
QString withSlash(const QString &path);

/**
 * Creates the folders of the home and writes every compiled-in default file
 * (report templates, Excel import templates, help pages) that is missing,
 * except the paths (relative to the home, e.g. "Reports/x.report") in
 * `leaveOut`. Returns the files it wrote; throws SalesError when the home
 * cannot be written.
 */
QStringList seedDefaults(const QString &appPath, const QStringList &leaveOut = {});

/** True for a home that was never started: neither SysSet.ini nor a data/ folder. */
bool isNew(const QString &appPath);

}

#pragma once

#include <QString>
#include <QStringList>

/**
 * What every start does to the program home before it reads the settings.
 *
 * A lost book is reported, never replaced: only a home that was never started
 * (no SysSet.ini and no data/ folder) gets a new default account set and
 * register. An existing home gets only what holds no books when it is missing
 * (the template database, help pages, the fixed report template of each print
 * kind); a missing account set or register is left for the connection and
 * the chooser to report. Delivery-note templates are written into a new home
 * only, so one the user renamed or deleted stays so.
 */
namespace HomeSetup {

struct Result
{
    bool newHome = false;
    QStringList created;  ///< files written
    QStringList notices;  ///< interrupted account-set changes completed or undone
};

/** The program's and the CLI's start. Throws SalesError when the home cannot be written. */
Result prepare(const QString &appPath);

/**
 * `salesledger-cli init`: the explicit way to make a home, so it creates every
 * database that is missing, new home or not (and says so), and the default
 * files as prepare() does.
 */
Result create(const QString &appPath);

}

#pragma once

#include <QList>
#include <QString>

#include "maintenanceerror.h"

#include <QDateTime>

class Database;
class Tdm;

/**
 * System initialisation: empties chosen business tables of the open account
 * set. Each table is cleared in one transaction of its own, so one that fails
 * leaves the others' results in place.
 *
 * Clearing keeps the book consistent with what the bill stores guarantee:
 * bill lines go with their headers; clearing the receipts also sets the
 * received amount of every bill back to nothing (it is the sum of the
 * approved receipts, and there are none left); bills that receipts still pay
 * are not cleared without those receipts (the table fails instead), and when
 * both are chosen the receipts go first.
 */
namespace SystemInit {

struct Item
{
    QString table;        ///< `ZlEmployee`, ...
    QString description;  ///< "清空员工资料", ...
};

/** The clearable tables, in the order the window lists them. */
const QList<Item> &items();

/** The order in which chosen tables are cleared: receipts before the bills they pay. */
QStringList clearingOrder(const QStringList &tables);

/**
 * A checked backup of the open account set, made before anything is
 * cleared: stand-alone into the backup folder (`AutoDir`, else Backup/), on
 * the server edition by pg_dump into the server backup folder (else
 * Backup/). Returns the file. Throws MaintenanceError.
 */
QString backupBeforeClearing(Tdm &dm, const QDateTime &now = QDateTime::currentDateTime(),
                             const Maintenance::Progress &progress = {});

/** Clears one table of items() in one transaction. Throws SalesError (and has changed nothing). */
void clearTable(const Database &db, const QString &table);

}

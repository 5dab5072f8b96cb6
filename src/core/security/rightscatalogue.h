#pragma once

#include <QList>
#include <QString>

/** One row of the rights catalogue `ZlFunModule`. */
struct RightEntry
{
    int MainKey;
    int UpKey;
    QString ModuleEnName;
    QString ModuleChName;
    int IfForm;
};

/**
 * The catalogue delivered with every new account set: each second-level item of
 * the main menu (IfForm 1) and, under the menu right of each gated window, the
 * controls of that window (IfForm 0).
 */
const QList<RightEntry> &rightsCatalogue();

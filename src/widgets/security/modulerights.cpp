/*
 * Applies the session operator's rights to actions and widgets. Each function reads the rights
 * once per call, then compares every candidate's objectName with every rights row, so the work
 * grows with items times rows. Actions and widgets with an empty objectName are never matched.
 */
#include "modulerights.h"

#include "app/session.h"
#include "security/rightsstore.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

void MenuPop(QMenuBar *menuBar)
{
    if (!menuBar)
        return;
    const QList<ModuleRight> rights = RightsStore(Session::db()).menuRights(Session::ctx().UserCode);
    if (rights.isEmpty())
        return;
    const QList<QAction *> topLevel = menuBar->actions();
    for (QAction *top : topLevel) {
        QMenu *menu = top->menu();
        if (!menu)
            continue;
        const QList<QAction *> items = menu->actions();
        for (QAction *item : items) {
            const QString name = item->objectName();
            if (name.isEmpty())
                continue;
            // Each matching row is applied in turn. CanPop 1 enables the item, and any other value
            // disables it.
            for (const ModuleRight &r : rights)
                if (r.ModuleEnName.compare(name, Qt::CaseInsensitive) == 0)
                    item->setEnabled(r.CanPop == 1);
        }
    }
}

void ModuleIfTrue(const QString &AParentName, QWidget *Frm)
{
    if (!Frm)
        return;
    const QList<ModuleRight> rights =
        RightsStore(Session::db()).childRights(Session::ctx().UserCode, AParentName);
    if (rights.isEmpty())
        return;
    const QList<QWidget *> controls = Frm->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const QString name = control->objectName();
        if (name.isEmpty())
            continue;
        // Only rows whose CanPop is exactly 0 disable a control; any other value leaves it as it
        // is.
        for (const ModuleRight &r : rights)
            if (r.CanPop == 0 && r.ModuleEnName.compare(name, Qt::CaseInsensitive) == 0)
                control->setEnabled(false);
    }
}

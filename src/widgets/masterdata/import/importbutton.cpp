/*
 * Reuses a list's tool button as its import button, running open on each click for as long as the
 * button exists.
 */
#include "importbutton.h"

#include <QToolButton>

void ShowImportButton(QToolButton *button, const std::function<void()> &open)
{
    button->setText(QStringLiteral("导入"));
    button->setToolTip(QStringLiteral("从EXCEL文件导入资料"));
    button->setVisible(true);
    button->setEnabled(true);
    QObject::connect(button, &QToolButton::clicked, button, open);
}

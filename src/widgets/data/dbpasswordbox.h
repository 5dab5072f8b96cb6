#pragma once

#include <QInputDialog>

/**
 * The plain input box titled "账套密码" that the chooser uses to ask for an
 * account set's password before deleting it or changing the password. The
 * typed text stays visible, as in every box of the chooser.
 */
class TfrmDBPassword : public QInputDialog
{
    Q_OBJECT
public:
    TfrmDBPassword(const QString &prompt, QWidget *parent = nullptr);

    /** Asks once; false when the box was cancelled. `value` gets the text as typed. */
    static bool ask(QWidget *parent, const QString &prompt, QString *value);
};

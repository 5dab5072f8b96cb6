#pragma once

#include <QString>

/**
 * Passwords the program must hand on as typed (the mail account's, the
 * database server's) never stand in the settings file as typed: they are
 * scrambled with a random key kept apart from the file in
 * "Security/mail.key" of the home (owner-only; the name dates from when only
 * the mail password used it). SysSet.ini can then be shown or copied without
 * giving an account away. It is the protection the home folder gives, no more.
 */
namespace HomeSecret {

/** "enc1:" + base64(nonce + scrambled UTF-8); empty for an empty password. Throws SalesError when the key cannot be made. */
QString scramble(const QString &appPath, const QString &plain);

/** The password of a scrambled value; empty when it is not one or the key is gone. */
QString unscramble(const QString &appPath, const QString &stored);

/** Whether `stored` is a scrambled value (a file written before holds the password as typed). */
bool isScrambled(const QString &stored);

}

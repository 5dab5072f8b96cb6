#pragma once

#include <QString>

/**
 * Salted PBKDF2-SHA256 password hashes, stored as
 * "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
 * The comparison is exact: case and blanks count.
 */
namespace PasswordHash {

QString hash(const QString &plain);
bool verify(const QString &plain, const QString &stored);
/** True when the stored text is one of our hashes (not a legacy plain password). */
bool isHash(const QString &stored);

}

/*
 * Turns plain passwords into salted PBKDF2-SHA256 strings and checks a password against one. hash
 * draws a new salt on every call, so the same password gives different strings. verify reads the
 * iteration count and salt back out of the stored text, so strings made with another count still
 * check.
 */
#include "passwordhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordHash {

namespace {
constexpr int kIterations = 20000;
constexpr int kKeyLength = 32;
const QString kTag = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString &plain, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations,
                                              kKeyLength);
}
}

QString hash(const QString &plain)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Fills the 16 salt bytes as four 32-bit words from the system generator, so the size must
    // stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringList{kTag, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(plain, salt, kIterations).toBase64())}
        .join(u'$');
}

bool isHash(const QString &stored)
{
    // Three dollar signs means exactly four fields: tag, count, salt and hash.
    return stored.startsWith(kTag + u'$') && stored.count(u'$') == 3;
}

bool verify(const QString &plain, const QString &stored)
{
    if (!isHash(stored))
        return false;
    const QStringList parts = stored.split(u'$');
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A count that is not a number, is not positive or is above ten million is refused rather than
    // derived.
    if (!ok || iterations <= 0 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = derive(plain, salt, iterations);
    if (actual.size() != expected.size())
        return false;
    // Constant-time comparison.
    unsigned char diff = 0;
    for (int i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

}

/*
 * Keeps passwords in a settings file as scrambled text. It uses a 32-byte random key stored under
 * the home folder, a fresh 16-byte nonce for each value, and a SHA-256 keystream XORed over the
 * UTF-8 bytes. scramble creates the key on first use, but unscramble only reads it, so reading
 * never creates a key file. The stored form carries a tag, which lets isScrambled tell it apart
 * from a password written as typed.
 */
#include "homesecret.h"

#include "error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// The prefix that marks a scrambled value. unscramble strips exactly its length.
const QString kTag = QStringLiteral("enc1:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 16;

QString keyPath(const QString &appPath)
{
    return appPath + QStringLiteral("Security/mail.key");
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

/** The home's key; made (owner-only) the first time a password is stored. */
QByteArray homeKey(const QString &appPath, bool create)
{
    QFile f(keyPath(appPath));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.readAll();
        // A key of any other length is treated as absent.
        if (key.size() == kKeySize)
            return key;
    }
    if (!create)
        return {};
    QDir().mkpath(QFileInfo(f.fileName()).absolutePath());
    const QByteArray key = randomBytes(kKeySize);
    // Made owner-only from the first byte; a key file that is there but unreadable is not replaced.
    QFile out(f.fileName());
    // NewOnly fails if any file already sits at the path. So a key of the wrong size is reported
    // as an error rather than overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(key) != key.size() || !out.flush())
        throw SalesError(QStringLiteral("不能写入密码密钥文件：") + f.fileName());
    return key;
}

/** SHA-256 in counter mode: the same call scrambles and unscrambles. */
QByteArray xorStream(const QByteArray &key, const QByteArray &nonce, const QByteArray &data)
{
    QByteArray out = data;
    // Each 32-byte block hashes the key, the nonce and the block number as decimal text. For 70
    // bytes this uses blocks 0, 1 and 2, with the last covering 6 bytes. The same key and nonce
    // give the same stream, which is why every scramble draws a new nonce.
    for (int block = 0; block * 32 < data.size(); ++block) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(key);
        h.addData(nonce);
        h.addData(QByteArray::number(block));
        const QByteArray stream = h.result();
        for (int i = 0; i < 32 && block * 32 + i < data.size(); ++i)
            out[block * 32 + i] = char(out[block * 32 + i] ^ stream[i]);
    }
    return out;
}

}

namespace HomeSecret {

bool isScrambled(const QString &stored)
{
    return stored.startsWith(kTag);
}

QString scramble(const QString &appPath, const QString &plain)
{
    if (plain.isEmpty())
        return {};
    const QByteArray key = homeKey(appPath, true);
    const QByteArray nonce = randomBytes(kNonceSize);
    return kTag + QString::fromLatin1((nonce + xorStream(key, nonce, plain.toUtf8())).toBase64());
}

QString unscramble(const QString &appPath, const QString &stored)
{
    if (!isScrambled(stored))
        return {};
    // The first 16 decoded bytes are the nonce; the rest is the scrambled text.
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kTag.size()).toLatin1());
    const QByteArray key = homeKey(appPath, false);
    if (raw.size() < kNonceSize || key.isEmpty())
        return {};
    return QString::fromUtf8(xorStream(key, raw.left(kNonceSize), raw.mid(kNonceSize)));
}

}

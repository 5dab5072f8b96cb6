#include "attemptguard.h"

#include "app/error.h"
#include "app/inifile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

AttemptGuard::AttemptGuard(QString appPath, QString accountSet, Clock clock)
    : m_appPath(std::move(appPath))
    , m_accountSet(accountSet.trimmed().isEmpty() ? QStringLiteral("default") : accountSet.trimmed())
    , m_clock(std::move(clock))
{
}

QString AttemptGuard::filePath() const
{
    return m_appPath + QStringLiteral("Security/attempts.ini");
}

QDateTime AttemptGuard::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

AttemptGuard::Entry AttemptGuard::read(const QString &code) const
{
    IniFile ini(filePath());
    // An unreadable file must not open the door: it counts as the most wrong answers.
    if (!ini.load())
        return {FreeAttempts + 30, now().toSecsSinceEpoch()};
    const QStringList parts = ini.readString(m_accountSet, code.trimmed().toLower()).split(u';');
    Entry e;
    if (parts.size() == 2) {
        // A damaged or hand-edited line must neither wrap the count round to zero nor
        // shorten the wait: the count is kept to what failed() writes, and a time
        // before 1970 counts as now.
        e.count = std::clamp(parts[0].toInt(), 0, MaxCount);
        e.last = parts[1].toLongLong();
        if (e.last < 0)
            e.last = now().toSecsSinceEpoch();
    }
    return e;
}

void AttemptGuard::write(const QString &code, const Entry &entry)
{
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    IniFile ini(filePath());
    if (!ini.load())
        throw SalesError(ini.errorString());
    const QString key = code.trimmed().toLower();
    if (entry.count == 0)
        ini.eraseKey(m_accountSet, key);
    else
        ini.writeString(m_accountSet, key, QStringLiteral("%1;%2").arg(entry.count).arg(entry.last));
    if (!ini.save())
        throw SalesError(ini.errorString());
}

int AttemptGuard::failures(const QString &code) const
{
    return read(code).count;
}

qint64 AttemptGuard::secondsToWait(const QString &code) const
{
    const Entry e = read(code);
    if (e.count < FreeAttempts)
        return 0;
    const int doublings = std::min(e.count - FreeAttempts, 20);
    const qint64 delay = std::min<qint64>(FirstDelaySeconds << doublings, MaxDelaySeconds);
    const qint64 elapsed = now().toSecsSinceEpoch() - e.last;
    // A clock set back does not shorten the wait below a full delay.
    if (elapsed < 0)
        return delay;
    return std::max<qint64>(0, delay - elapsed);
}

void AttemptGuard::failed(const QString &code)
{
    Entry e = read(code);
    e.count = std::min(e.count + 1, MaxCount);
    e.last = now().toSecsSinceEpoch();
    write(code, e);
}

void AttemptGuard::succeeded(const QString &code)
{
    if (read(code).count != 0)
        write(code, {});
}

QString AttemptGuard::waitMessage(qint64 seconds)
{
    return QStringLiteral("错误次数太多，请在 %1 秒后再试。").arg(seconds);
}

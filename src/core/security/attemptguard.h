#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

/**
 * Slows down guessing of reminder answers and passwords: after `FreeAttempts`
 * wrong answers for one operator code the next attempt must wait, 30 seconds
 * at first and twice as long after every further wrong answer (at most an
 * hour). A right answer clears the count.
 *
 * The counts live in the program home, in "Security/attempts.ini" (section:
 * the account set; key: the code in lower case; value: the number of wrong
 * answers and the time of the last one, seconds since the epoch), so closing
 * the program does not reset them. No answer or password is written there.
 * Whoever can change the home can also reset passwords from the command line,
 * so the file needs no more protection than the home itself.
 */
class AttemptGuard
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int FreeAttempts = 5;
    static constexpr qint64 FirstDelaySeconds = 30;
    static constexpr qint64 MaxDelaySeconds = 3600;
    /** Wrong answers counted at most. */
    static constexpr int MaxCount = 1000;

    AttemptGuard(QString appPath, QString accountSet, Clock clock = {});

    /** Seconds until the next attempt for `code` is allowed; 0 when it may go ahead now. */
    qint64 secondsToWait(const QString &code) const;
    /** Counts a wrong answer. Throws SalesError when the file cannot be written. */
    void failed(const QString &code);
    /** Clears the count after a right answer. */
    void succeeded(const QString &code);
    /** Wrong answers counted for `code`. */
    int failures(const QString &code) const;

    /** The message for an attempt that must wait. */
    static QString waitMessage(qint64 seconds);
    QString filePath() const;

private:
    struct Entry
    {
        int count = 0;
        qint64 last = 0;
    };
    Entry read(const QString &code) const;
    void write(const QString &code, const Entry &entry);
    QDateTime now() const;

    QString m_appPath;
    QString m_accountSet;
    Clock m_clock;
};

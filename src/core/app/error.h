#pragma once

#include <QString>
#include <exception>

/**
 * The one exception type of the core. Operations throw it with the text the
 * user is to read; the widget layer catches it at the edge of an operation and
 * shows it through the message-box helpers.
 */
class SalesError : public std::exception
{
public:
    explicit SalesError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

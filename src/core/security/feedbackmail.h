#pragma once

#include <QString>

struct MailSettings;

/** What the feedback dialog collects. */
struct FeedbackFields
{
    QString email;
    QString im;
    QString company;
    QString phone;
    QString downloadedFrom;
    QString fax;
    QString wantedProgram;
    QString message;
};

/**
 * The feedback mail to the maker: composed from the dialog's fields (each
 * trimmed and escaped for HTML, since the body is HTML), sent over SMTP with
 * libcurl to the server of the [Mail] settings. Sending blocks; the window
 * runs it off the interface thread. The account's password never appears in
 * an error text.
 */
namespace FeedbackMail {

inline const QString Subject = QStringLiteral("Zanvo进销存-客户留言邮件");
/** The name the success message gives the recipient. */
inline const QString CustomerCentre = QStringLiteral("客户服务中心");

/** The HTML body, in the fields' fixed order with "<br>" after each of the first seven. */
QString body(const FeedbackFields &fields);
/** The whole message (headers and base64 body) as it goes to the server. */
QByteArray compose(const MailSettings &settings, const FeedbackFields &fields);

/** The result of a send: ok, or the client's error text. */
struct Result
{
    bool ok = false;
    QString error;
};
/** Sends; never throws. `timeoutSeconds` bounds the whole transfer. */
Result send(const MailSettings &settings, const FeedbackFields &fields, int timeoutSeconds = 60);

/** The messages after a send. */
QString successMessage();
QString failureMessage(const MailSettings &settings, const QString &error);

}

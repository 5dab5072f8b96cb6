/*
 * Builds the feedback mail and sends it over SMTP. body() turns the fields into an HTML fragment.
 * compose() base64-encodes that fragment under mail headers, with the subject as a UTF-8 encoded
 * word. send() gives the result to libcurl as an upload that readUpload feeds from memory.
 * libcurl's global setup runs once per process, before the first handle is created. The texts
 * shown after a send come from separate functions that the caller picks between by the Result.
 */
#include "feedbackmail.h"

#include "app/vendor.h"
#include "settings/mailsettings.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace FeedbackMail {

namespace {

// A header must stay ASCII, so the subject goes into one base64 encoded word tagged as UTF-8.
QByteArray encodedWord(const QString &text)
{
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

/** An address as it goes into a header and the envelope: angle brackets, no line breaks. */
QByteArray address(const QString &a)
{
    QString s = a.trimmed();
    s.remove(u'\r');
    s.remove(u'\n');
    s.remove(u'<');
    s.remove(u'>');
    return "<" + s.toUtf8() + ">";
}

// The finished message plus how far libcurl has read it. It lives on send's stack for the whole
// transfer.
struct Upload
{
    QByteArray data;
    qsizetype pos = 0;
};

// libcurl's read callback copies at most size*count bytes from pos and advances pos. Once pos
// reaches the end, n is 0, which tells libcurl the upload is complete.
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t room = size * count;
    const size_t left = size_t(u->data.size() - u->pos);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

// curl_global_init is not thread-safe and send runs off the interface thread, so call_once makes
// the first caller do it and any concurrent caller wait.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}

QString body(const FeedbackFields &f)
{
    // Labels and values in the fixed order that body's "<br>" count depends on.
    const QList<QPair<QString, QString>> parts = {
        {QStringLiteral("发送者邮件："), f.email},       {QStringLiteral("IM:"), f.im},
        {QStringLiteral("公司名称:"), f.company},        {QStringLiteral("联系电话："), f.phone},
        {QStringLiteral("从这里下载软件："), f.downloadedFrom}, {QStringLiteral("传真号码："), f.fax},
        {QStringLiteral("想要捅有的软件："), f.wantedProgram}, {QStringLiteral("反馈的问题："), f.message},
    };
    QString html;
    for (int i = 0; i < parts.size(); ++i) {
        // Values are trimmed and escaped, so a field holding "<b>" arrives as visible text, not
        // markup. The labels are constants and are not escaped.
        html += parts[i].first + parts[i].second.trimmed().toHtmlEscaped();
        // With eight parts, i < 7 puts "<br>" after every part except the last.
        if (i < 7)
            html += QStringLiteral("<br>");
    }
    return html;
}

QByteArray compose(const MailSettings &settings, const FeedbackFields &fields)
{
    // The encoded body is cut into lines of 76 characters, each ended by CRLF. For example, 200
    // encoded characters give lines of 76, 76 and 48.
    QByteArray b64 = body(fields).toUtf8().toBase64();
    QByteArray wrapped;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        wrapped += b64.mid(i, 76) + "\r\n";
    // The C locale keeps the day and month names in English whatever the system language. The time
    // is UTC, so the offset is always +0000.
    const QByteArray date =
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
        + " +0000";
    QByteArray msg;
    msg += "Date: " + date + "\r\n";
    msg += "From: " + address(settings.from) + "\r\n";
    msg += "To: " + address(settings.to) + "\r\n";
    // Replies go to the configured recipient address, not to the sender.
    msg += "Reply-To: " + address(settings.to) + "\r\n";
    msg += "Subject: " + encodedWord(Subject) + "\r\n";
    msg += "MIME-Version: 1.0\r\n";
    msg += "Content-Type: text/html; charset=UTF-8\r\n";
    msg += "Content-Transfer-Encoding: base64\r\n";
    // The empty line separates the headers from the body.
    msg += "\r\n";
    msg += wrapped;
    return msg;
}

Result send(const MailSettings &settings, const FeedbackFields &fields, int timeoutSeconds)
{
    // Unconfigured settings are answered before libcurl is touched.
    if (!settings.isConfigured())
        return {false, QStringLiteral("邮件服务器尚未设置。")};
    globalInit();
    CURL *curl = curl_easy_init();
    if (!curl)
        return {false, QStringLiteral("无法初始化邮件客户端。")};

    // upload, errorBuffer and recipients are locals that outlive curl_easy_perform, because
    // libcurl keeps pointers to them during the transfer.
    Upload upload{compose(settings, fields)};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = settings.url().toUtf8();
    const QByteArray from = address(settings.from);
    const QByteArray to = address(settings.to);
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Without this option, libcurl may use signals for its timeouts, which is unsafe off the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The connect phase is capped at 20 seconds. The default of 60 gives 20 for connecting and 60
    // for the whole transfer, while a timeout of 10 gives 10 for both.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::min(timeoutSeconds, 20)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(timeoutSeconds));
    // Login details are set only when a user name is configured; otherwise the server is used
    // without authentication.
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // Only StartTls sets CURLOPT_USE_SSL here, requiring TLS for the whole session; other values
    // set no TLS option.
    if (settings.security == MailSettings::Security::StartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // Upload mode makes libcurl send the message through readUpload, with its size given in
    // advance.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));

    const CURLcode code = curl_easy_perform(curl);
    Result result;
    if (code == CURLE_OK) {
        result.ok = true;
    } else {
        // The error buffer holds the more specific text. When libcurl left it empty, the generic
        // text for the code is used instead.
        QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (detail.isEmpty())
            detail = QString::fromUtf8(curl_easy_strerror(code));
        // Whatever the server echoed, the account's password is not shown.
        if (!settings.password.isEmpty())
            detail.replace(settings.password, QStringLiteral("******"));
        result.error = detail;
    }
    // The list and handle are freed on both paths, after the transfer that used them.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return result;
}

QString successMessage()
{
    return QStringLiteral("恭喜您！ 邮件已提交给") + CustomerCentre + u'\n'
           + QStringLiteral("我们会在第一时间认真审核该邮件内容并以最短的时间给您回复，感谢您对我们产品的支持。");
}

QString failureMessage(const MailSettings &settings, const QString &error)
{
    QStringList boxes;
    // Names the configured recipient, then the support address unless it equals the recipient
    // ignoring case, so no address is named twice.
    if (!settings.to.trimmed().isEmpty())
        boxes << settings.to.trimmed();
    if (!boxes.contains(Vendor::SupportEmail, Qt::CaseInsensitive))
        boxes << Vendor::SupportEmail;
    return QStringLiteral("邮件提交失败：您可以手工写邮件致 ") + boxes.join(QStringLiteral("、"))
           + QStringLiteral("，我们会认真审核您的邮件内容") + u'\n' + error;
}

}

#include "net/smtpsender.h"

#include "net/curlglobal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

#include <sys/socket.h>

namespace {

struct Exchange
{
    const SmtpSender::Progress *progress = nullptr;
    const SmtpSender::Cancelled *cancelled = nullptr;
    bool stopped = false;
    curl_socket_t socket = CURL_SOCKET_BAD; // the connection to the server
    QString lastRefusal;                    // the server's last 4xx or 5xx line
};

// What the kernel may hold of the message beyond what the server has read. Left to
// itself it grows to megabytes, and on a slow line the upload then "ends" while
// the server still has a minute of it to read: the wait for its final answer would
// run out although the message arrives whole.
constexpr int kSendBuffer = 128 * 1024;

int onSocket(void *user, curl_socket_t socket, curlsocktype purpose)
{
    auto *ex = static_cast<Exchange *>(user);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        ex->socket = socket;
        const int size = kSendBuffer;
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return CURL_SOCKOPT_OK;
}

// Keeps the server's own words for the error text. Only what the server says is
// looked at, never what is sent, so the account's password stays out of it.
int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *ex = static_cast<Exchange *>(user);
    const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
    if (!line.isEmpty() && (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5'))))
        ex->lastRefusal = line;
    return 0;
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *ex = static_cast<Exchange *>(user);
    if (ex->progress && *ex->progress)
        (*ex->progress)(qint64(ulnow), qint64(ultotal));
    // Called at least once a second, also while the server keeps silent.
    if (ex->cancelled && *ex->cancelled && (*ex->cancelled)()) {
        ex->stopped = true;
        // The connection goes at once, so curl does not wait for a silent server's
        // answer to its QUIT either.
        if (ex->socket != CURL_SOCKET_BAD)
            ::shutdown(ex->socket, SHUT_RDWR);
        return 1; // ends the transfer
    }
    return 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// "<addr>" for the envelope; an address already in angle brackets stays as it is.
QByteArray envelope(const QString &address)
{
    const QString a = address.trimmed();
    if (a.startsWith(QLatin1Char('<')))
        return a.toUtf8();
    return '<' + a.toUtf8() + '>';
}

struct CurlDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter
{
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};
struct ListDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

using Curl = std::unique_ptr<CURL, CurlDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// Why the message cannot be sent as it is; empty when it can.
QString invalidMessage(const MailMessage &message)
{
    // The addresses and the subject go into header lines: a line break in them would
    // let them add headers of their own.
    if (hasLineBreak(message.from) || hasLineBreak(message.to) || hasLineBreak(message.subject))
        return QStringLiteral("Indirizzo o oggetto non valido: contiene un a capo.");
    if (!QFileInfo(message.attachmentPath).isFile())
        return QStringLiteral("File da allegare non trovato: %1").arg(message.attachmentPath);
    return {};
}

QByteArray serverUrl(const SmtpAccount &account, bool implicitTls)
{
    QString host = account.host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // an IPv6 literal
    return QStringLiteral("%1://%2:%3/")
        .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
        .arg(account.port)
        .toUtf8();
}

// The body with every line ending as CRLF, as mail wants it.
QByteArray crlfBody(const QString &body)
{
    QString bodyText = body;
    bodyText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    bodyText.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return bodyText.toUtf8();
}

void setTransportOptions(CURL *curl, const NetOptions &options)
{
    // The connect step runs up to the login; each answer then gets its own wait, and
    // a transfer is given up only when it stalls, never for taking long: a large
    // attachment on a slow line that the server accepts is a sent mail.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.transferTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long((options.responseTimeoutMs + 999) / 1000));
    if (options.stallTimeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                         long(qMax(1L, (options.stallTimeoutMs + 999) / 1000)));
    }
    // STARTTLS when offered; without it a server is talked to in the clear only when
    // TLS is not required (it is whenever a login would travel).
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     long(options.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, options.verifyTls ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, options.verifyTls ? 2L : 0L);
}

// The message's Date, From, To and Subject lines, set on curl; the list must live
// until the transfer ends.
List setHeaderLines(CURL *curl, const MailMessage &message)
{
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(),
                                               QStringLiteral("ddd, dd MMM yyyy hh:mm:ss "));
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    const QByteArray headerLines[] = {
        "Date: " + (date + zone).toUtf8(),
        "From: " + message.from.toUtf8(),
        "To: " + message.to.toUtf8(),
        "Subject: " + message.subject.toUtf8(),
    };
    curl_slist *rawHeaders = nullptr;
    for (const QByteArray &h : headerLines)
        rawHeaders = curl_slist_append(rawHeaders, h.constData());
    List headers(rawHeaders);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    return headers;
}

// The text part and the attachment, set on curl; the parts must live until the
// transfer ends.
Mime setParts(CURL *curl, const QByteArray &body, const QByteArray &attachmentPath,
              const QByteArray &attachmentName, const QByteArray &attachmentType)
{
    Mime mime(curl_mime_init(curl));
    curl_mimepart *text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=utf-8");
    curl_mime_encoder(text, "quoted-printable");
    curl_mimepart *file = curl_mime_addpart(mime.get());
    curl_mime_filedata(file, attachmentPath.constData());
    curl_mime_filename(file, attachmentName.constData());
    curl_mime_type(file, attachmentType.constData());
    curl_mime_encoder(file, "base64");
    // curl makes the top level multipart/mixed for mail.
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    return mime;
}

// Lets the exchange hear the server's answers, report progress and stop the send.
void watchExchange(CURL *curl, Exchange &exchange)
{
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, onSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &exchange);
}

// The result of a transfer that did not end in the server's acceptance.
SmtpSender::Result failure(CURLcode code, const char *errorText, const Exchange &exchange)
{
    SmtpSender::Result result;
    // A server that failed to answer would not answer the QUIT curl sends on cleanup
    // either: the connection goes now, instead of after one more wait.
    if (exchange.socket != CURL_SOCKET_BAD)
        ::shutdown(exchange.socket, SHUT_RDWR);
    if (exchange.stopped) {
        result.cancelled = true;
        result.error = QStringLiteral("Invio annullato.");
        return result;
    }
    if (code == CURLE_USE_SSL_FAILED) {
        result.error = QStringLiteral("Il server di posta non offre una connessione protetta "
                                      "(STARTTLS): il messaggio non è stato inviato.");
        if (!exchange.lastRefusal.isEmpty())
            result.error += QLatin1Char('\n') + exchange.lastRefusal;
        return result;
    }
    QString error = errorText[0] ? QString::fromLocal8Bit(errorText).trimmed()
                                 : QString::fromUtf8(curl_easy_strerror(code));
    if (!exchange.lastRefusal.isEmpty() && !error.contains(exchange.lastRefusal))
        error += QLatin1Char('\n') + exchange.lastRefusal;
    result.error = error;
    return result;
}

} // namespace

SmtpSender::SmtpSender(SmtpAccount account, const NetOptions &options)
    : m_account(std::move(account)), m_options(options)
{
}

SmtpSender::Result SmtpSender::send(const MailMessage &message, const Progress &progress,
                                    const Cancelled &cancelled)
{
    Result result;
    result.error = invalidMessage(message);
    if (!result.error.isEmpty())
        return result;
    ensureCurlInitialised();
    Curl curlHandle(curl_easy_init());
    CURL *curl = curlHandle.get();
    if (!curl) {
        result.error = QStringLiteral("Impossibile avviare il client SMTP.");
        return result;
    }

    const QByteArray url = serverUrl(m_account, m_options.implicitTls);
    const QByteArray from = envelope(message.from);
    const QByteArray user = m_account.user.toUtf8();
    const QByteArray password = m_account.password.toUtf8();
    const QByteArray attachmentPath = QFile::encodeName(message.attachmentPath);
    const QByteArray attachmentName = message.attachmentName.toUtf8();
    const QByteArray attachmentType = message.attachmentType.toUtf8();
    const QByteArray body = crlfBody(message.body);

    char errorText[CURL_ERROR_SIZE] = {};
    Exchange exchange;
    exchange.progress = &progress;
    exchange.cancelled = &cancelled;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setTransportOptions(curl, m_options);
    if (!m_account.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    const List recipients(curl_slist_append(nullptr, envelope(message.to).constData()));
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    const List headers = setHeaderLines(curl, message);
    const Mime mime = setParts(curl, body, attachmentPath, attachmentName, attachmentType);
    watchExchange(curl, exchange);

    const CURLcode code = curl_easy_perform(curl);
    // CURLE_OK comes only after the server's 250 to the message's end.
    if (code == CURLE_OK) {
        result.ok = true;
        return result;
    }
    return failure(code, errorText, exchange);
}

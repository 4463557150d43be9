#include "net/smtpsender.h"

#include "net/curlglobal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

// Which wait ran out.
enum class Expired { None, Answer, Stall, DataEnd };

struct Exchange
{
    const SmtpSender::Progress *progress = nullptr;
    const SmtpSender::Cancelled *cancelled = nullptr;
    const SmtpSender::Waiting *waiting = nullptr;
    bool stopped = false;
    curl_socket_t socket = CURL_SOCKET_BAD; // the connection to the server
    QString lastRefusal;                    // the server's last 4xx or 5xx line

    // The waits of the exchange, kept here rather than by curl, whose one answer
    // time-out would hold the end of the message to the wait of every other answer.
    long answerMs = 0;  // any answer of the server
    long stallMs = 0;   // the message going out without a byte moving
    long dataEndMs = 0; // the answer to the message's end
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastSent = -1;
    bool inData = false;      // the server said 354: the message goes out
    bool awaitingEnd = false; // the message is out, its end's answer awaited
    Expired expired = Expired::None;

    void active() { lastActivity = Clock::now(); }
    void setAwaitingEnd(bool on)
    {
        awaitingEnd = on;
        if (waiting && *waiting)
            (*waiting)(on);
    }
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
// Every byte either way counts as the exchange moving.
int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *ex = static_cast<Exchange *>(user);
    if (type == CURLINFO_HEADER_OUT || type == CURLINFO_SSL_DATA_IN ||
        type == CURLINFO_SSL_DATA_OUT || type == CURLINFO_DATA_OUT)
        ex->active();
    if (type != CURLINFO_HEADER_IN)
        return 0;
    ex->active();
    const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
    if (!line.isEmpty() && (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5'))))
        ex->lastRefusal = line;
    if (line.startsWith(QLatin1String("354"))) {
        ex->inData = true;
    } else if (ex->inData) {
        // The answer to the message's end.
        ex->inData = false;
        if (ex->awaitingEnd)
            ex->setAwaitingEnd(false);
    }
    return 0;
}

// Bytes written to the connection that the server has not yet taken; -1 unknown.
int unsentBytes(curl_socket_t socket)
{
    int queued = -1;
    if (socket == CURL_SOCKET_BAD || ::ioctl(socket, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

// The wait that has run out, if one has.
Expired expiredWait(Exchange &ex, curl_off_t ultotal, curl_off_t ulnow)
{
    const Clock::time_point now = Clock::now();
    if (ulnow != ex.lastSent) {
        ex.lastSent = ulnow;
        ex.active();
    }
    // curl does not say when the message is out (its size is unknown to it), but a
    // message read from a file only stops moving when the connection is full: moving
    // no more with nothing left for the server to take, it is all out.
    if (ex.inData && !ex.awaitingEnd && ulnow > 0 &&
        ((ultotal > 0 && ulnow >= ultotal) ||
         (now - ex.lastActivity >= std::chrono::milliseconds(500) && unsentBytes(ex.socket) <= 0)))
        ex.setAwaitingEnd(true);
    const long limit = ex.awaitingEnd ? ex.dataEndMs : ex.inData ? ex.stallMs : ex.answerMs;
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - ex.lastActivity);
    if (limit <= 0 || idle.count() <= limit)
        return Expired::None;
    return ex.awaitingEnd ? Expired::DataEnd : ex.inData ? Expired::Stall : Expired::Answer;
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *ex = static_cast<Exchange *>(user);
    if (ex->progress && *ex->progress)
        (*ex->progress)(qint64(ulnow), qint64(ultotal));
    // Called at least once a second, also while the server keeps silent.
    const bool cancelled = ex->cancelled && *ex->cancelled && (*ex->cancelled)();
    if (cancelled)
        ex->stopped = true;
    else
        ex->expired = expiredWait(*ex, ultotal, ulnow);
    if (!cancelled && ex->expired == Expired::None)
        return 0;
    // The connection goes at once, so curl does not wait for a silent server's
    // answer to its QUIT either.
    if (ex->socket != CURL_SOCKET_BAD)
        ::shutdown(ex->socket, SHUT_RDWR);
    return 1; // ends the transfer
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
    for (const MailFile &f : message.moreFiles)
        if (!QFileInfo(f.path).isFile())
            return QStringLiteral("File da allegare non trovato: %1").arg(f.path);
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

long seconds(long ms)
{
    return (ms + 999) / 1000;
}

void setTransportOptions(CURL *curl, const NetOptions &options)
{
    // The connect step runs up to the login; each answer then gets its own wait, and
    // a transfer is given up only when it stalls, never for taking long: a large
    // attachment on a slow line that the server accepts is a sent mail. The waits
    // are the exchange's own (onProgress); curl's answer time-out is only the
    // longest of them, as a last bound.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.transferTimeoutMs);
    const long longest = qMax(options.responseTimeoutMs, options.dataEndTimeoutMs);
    if (longest > 0)
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(longest) + 5);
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
              const QByteArray &attachmentName, const QByteArray &attachmentType,
              const QList<MailFile> &moreFiles)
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
    // curl copies the names it is given.
    for (const MailFile &f : moreFiles) {
        curl_mimepart *more = curl_mime_addpart(mime.get());
        curl_mime_filedata(more, QFile::encodeName(f.path).constData());
        curl_mime_filename(more, f.name.toUtf8().constData());
        curl_mime_type(more, f.type.toUtf8().constData());
        curl_mime_encoder(more, "base64");
    }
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

// What went wrong, in the user's words; curl's own text is English.
QString italianError(CURLcode code, const SmtpAccount &account)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Server di posta \"%1\" non trovato: controllare il suo nome.")
            .arg(account.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Impossibile collegarsi al server di posta %1 sulla porta %2.")
            .arg(account.host)
            .arg(account.port);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Il server di posta non ha risposto in tempo (timeout).");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Il server di posta ha rifiutato il nome utente o la password.");
    case CURLE_AUTH_ERROR:
        return QStringLiteral("Il server di posta non accetta l'accesso con nome utente e "
                              "password (AUTH LOGIN).");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("La connessione con il server di posta si è interrotta.");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Il certificato del server di posta non è valido o non è del "
                              "server \"%1\".")
            .arg(account.host);
    case CURLE_SSL_CACERT_BADFILE:
        // A system without its store of certificate authorities (the package
        // ca-certificates) cannot verify any server: say so, not a vague TLS failure.
        return QStringLiteral("Il certificato del server di posta non si può verificare: il "
                              "sistema non ha l'elenco delle autorità di certificazione "
                              "(pacchetto ca-certificates).");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return QStringLiteral("Impossibile stabilire una connessione protetta (TLS) con il "
                              "server di posta.");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("Il server di posta ha dato una risposta inattesa.");
    case CURLE_READ_ERROR:
        return QStringLiteral("Impossibile leggere il file da allegare.");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("Memoria insufficiente per preparare il messaggio.");
    default:
        return QStringLiteral("Errore di comunicazione con il server di posta (codice %1).")
            .arg(int(code));
    }
}

// Which wait ran out, in the user's words.
QString expiredError(const Exchange &exchange)
{
    switch (exchange.expired) {
    case Expired::DataEnd:
        return QStringLiteral("Il server di posta ha ricevuto tutto il messaggio ma non ne ha "
                              "confermato l'arrivo entro %1 secondi (timeout): il messaggio "
                              "potrebbe essere arrivato comunque; verificarlo prima di inviarlo "
                              "di nuovo.")
            .arg(seconds(exchange.dataEndMs));
    case Expired::Stall:
        return QStringLiteral("L'invio del messaggio si è fermato: il server di posta non ne ha "
                              "letto nulla per %1 secondi (timeout).")
            .arg(seconds(exchange.stallMs));
    default:
        return QStringLiteral("Il server di posta non ha risposto entro %1 secondi (timeout).")
            .arg(seconds(exchange.answerMs));
    }
}

// The result of a transfer that did not end in the server's acceptance.
SmtpSender::Result failure(CURLcode code, const SmtpAccount &account, const Exchange &exchange)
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
    QString error =
        exchange.expired != Expired::None ? expiredError(exchange) : italianError(code, account);
    // The server's own refusal, in its words, says best why.
    if (!exchange.lastRefusal.isEmpty())
        error += QStringLiteral("\nRisposta del server: ") + exchange.lastRefusal;
    result.error = error;
    return result;
}

} // namespace

SmtpSender::SmtpSender(SmtpAccount account, const NetOptions &options)
    : m_account(std::move(account)), m_options(options)
{
}

SmtpSender::Result SmtpSender::send(const MailMessage &message, const Progress &progress,
                                    const Cancelled &cancelled, const Waiting &waiting)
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

    Exchange exchange;
    exchange.progress = &progress;
    exchange.cancelled = &cancelled;
    exchange.waiting = &waiting;
    exchange.answerMs = m_options.responseTimeoutMs;
    exchange.stallMs = m_options.stallTimeoutMs;
    exchange.dataEndMs = qMax(m_options.dataEndTimeoutMs, m_options.responseTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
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
    const Mime mime =
        setParts(curl, body, attachmentPath, attachmentName, attachmentType, message.moreFiles);
    watchExchange(curl, exchange);

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK)
        result = failure(code, m_account, exchange);
    // The exchange and its callbacks end here; the QUIT curl sends when the handle
    // goes waits as any other answer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, nullptr);
    if (m_options.responseTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         seconds(m_options.responseTimeoutMs));
    // CURLE_OK comes only after the server's 250 to the message's end.
    result.ok = code == CURLE_OK;
    return result;
}

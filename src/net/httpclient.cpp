/*
 * Sends blocking HTTP requests over one reusable curl handle and turns each outcome into a Reply.
 * get(), post() and download() fill a Transfer and hand it to perform(), which sets the handle up
 * afresh, runs the request and lets judge() decide between success and an error text. While curl
 * runs, receive() adds the incoming bytes to the Transfer's memory or file and leaves flags there
 * for judge(). The handle carries cookies and connections from one request to the next, so calls
 * on one object must not overlap.
 */
#include "net/httpclient.h"

#include "net/curlglobal.h"
#include "store/safewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

struct HttpClient::Transfer
{
    QString url;
    QByteArray postFields;
    bool isPost = false;
    bool noCache = false;
    QSaveFile *file = nullptr; // null: the body is collected in memory
    qint64 limit = -1;         // -1: no size bound
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    QByteArray body;
};

namespace {

// Clears the previous request's settings (the cookie store stays) and sets the
// address, the protocols allowed and the waits.
void setBasicOptions(CURL *curl, const NetOptions &options, const QByteArray &url, char *errorText)
{
    // Without the reset, options set only for some requests would leak into later ones: a get()
    // after a download() would still follow redirects.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.transferTimeoutMs);
}

// The request's header lines; null when there are none. The caller frees the list.
curl_slist *headerList(const QStringList &lines, bool noCache)
{
    curl_slist *headers = nullptr;
    QList<QByteArray> headerBytes;
    for (const QString &h : lines)
        headerBytes << h.toUtf8();
    if (noCache) {
        headerBytes << QByteArrayLiteral("Cache-Control: no-cache");
        headerBytes << QByteArrayLiteral("Pragma: no-cache");
    }
    // curl_slist_append() copies each string, so the byte arrays may go when this function
    // returns.
    for (const QByteArray &h : headerBytes)
        headers = curl_slist_append(headers, h.constData());
    return headers;
}

} // namespace

HttpClient::HttpClient(const NetOptions &options) : m_options(options)
{
    // Has to come before curl_easy_init(), which would otherwise do the global start itself,
    // outside the once-only guard.
    ensureCurlInitialised();
    CURL *curl = curl_easy_init();
    m_curl = curl;
    if (curl)
        // An empty name starts the cookie engine without reading any file.
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
}

HttpClient::~HttpClient()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

bool HttpClient::isWebAddress(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !u.host().isEmpty();
}

HttpClient::Reply HttpClient::get(const QString &url)
{
    Transfer t;
    t.url = url;
    t.limit = m_options.maxAnswerBytes;
    return perform(t);
}

HttpClient::Reply HttpClient::post(const QString &url, const Fields &fields)
{
    Transfer t;
    t.url = url;
    t.isPost = true;
    t.limit = m_options.maxAnswerBytes;
    for (const auto &[name, value] : fields) {
        if (!t.postFields.isEmpty())
            t.postFields += '&';
        // Names and values are encoded separately, so their own "&" and "=" cannot split a field:
        // ("a b", "1&2") and ("c", "3") become "a%20b=1%262&c=3".
        t.postFields += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return perform(t);
}

HttpClient::Reply HttpClient::download(const QString &url, const QString &path)
{
    Transfer t;
    t.url = url;
    t.noCache = true;
    t.limit = m_options.maxDownloadBytes;
    QSaveFile file(path);
    // Written under a temporary name and renamed by commit(), so a broken transfer
    // never leaves half a file under the final name.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        Reply r;
        r.error = QStringLiteral("Impossibile scrivere il file %1: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return r;
    }
    t.file = &file;
    Reply r = perform(t);
    if (r.ok) {
        // The transfer may succeed and the final rename still fail; the reply then loses its ok
        // but keeps the 2xx status.
        if (const QString error = SafeWrite::commit(file); !error.isEmpty()) {
            r.ok = false;
            r.error = QStringLiteral("Impossibile scrivere il file %1: %2")
                          .arg(QDir::toNativeSeparators(path), error);
        }
    }
    // The body of an error answer, a 404 page say, has gone into the temporary file too, and is
    // dropped here.
    if (!r.ok)
        file.cancelWriting();
    return r;
}

HttpClient::Reply HttpClient::perform(Transfer &t)
{
    Reply reply;
    CURL *curl = static_cast<CURL *>(m_curl);
    if (!curl) {
        reply.error = QStringLiteral("Impossibile avviare il client HTTP.");
        return reply;
    }
    if (!isWebAddress(t.url)) {
        reply.error = QStringLiteral("Indirizzo non valido: %1").arg(t.url);
        return reply;
    }

    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = t.url.toUtf8();
    setBasicOptions(curl, m_options, url, errorText);
    // Redirects are followed for downloads alone; a 302 answer to get() or post() is returned as a
    // failure with that status.
    if (t.file) {
        // A picture may sit behind a redirect of its host; a few hops at most.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    }
    // This lets curl refuse an announced length that is too large before the body arrives;
    // receive() counts the bytes actually delivered.
    if (t.limit >= 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limit));

    curl_slist *headers = headerList(m_headers, t.noCache);
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (t.isPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.postFields.size()));
        // curl does not copy the form: t.postFields must stay alive and unchanged until
        // curl_easy_perform() returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.postFields.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The handle outlives this call, but the header list and errorText do not, so both are
    // detached before the list is freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    judge(t, code, errorText, reply);
    return reply;
}

size_t HttpClient::receive(char *data, size_t size, size_t count, void *transfer)
{
    auto *tr = static_cast<Transfer *>(transfer);
    const qint64 n = qint64(size) * qint64(count);
    // Counted before anything is stored: with a limit of 8192, exactly 8192 bytes pass, while the
    // block that brings the sum to 8193 is refused whole.
    tr->received += n;
    // A server that sends no length (or lies about it) is stopped here.
    if (tr->limit >= 0 && tr->received > tr->limit) {
        tr->tooLarge = true;
        return 0;
    }
    if (tr->file) {
        if (tr->file->write(data, n) != n) {
            tr->writeFailed = true;
            return 0;
        }
    } else {
        tr->body.append(data, n);
    }
    return size_t(n);
}

void HttpClient::judge(const Transfer &t, int code, const char *errorText, Reply &reply)
{
    // Copied on failure too, so a caller can read the text sent with an error status; for a
    // download it is empty.
    reply.body = t.body;
    // The flags are tested before the general code because a refused block reaches curl only as a
    // write error, which would hide the real reason.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        reply.error =
            QStringLiteral("La risposta di %1 supera i %2 byte ammessi.").arg(t.url).arg(t.limit);
    } else if (t.writeFailed) {
        reply.error =
            QStringLiteral("Impossibile scrivere il file scaricato: %1").arg(t.file->errorString());
    } else if (code != CURLE_OK) {
        // The buffer starts zeroed, so an empty first character means curl left no detail and its
        // generic text for the code is used.
        const QString text = errorText[0] ? QString::fromLocal8Bit(errorText)
                                          : QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
        reply.error = QStringLiteral("%1: %2").arg(t.url, text);
    } else if (reply.status < 200 || reply.status > 299) {
        reply.error = QStringLiteral("%1: risposta HTTP %2").arg(t.url).arg(reply.status);
    } else {
        reply.ok = true;
    }
}

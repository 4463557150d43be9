#pragma once

#include "net/netoptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An HTTP client over libcurl, blocking. One object keeps one connection cache and
// one cookie store: cookies a server sets are sent back on the following requests of
// the same object. Only http and https addresses are followed. Every request keeps the
// connect and whole-transfer time-outs of its options, so nothing waits forever.
// An object is used by one thread at a time.
class HttpClient final
{
public:
    struct Reply
    {
        bool ok = false; // transfer done and status 2xx
        long status = 0; // 0 when no answer came
        QByteArray body; // exactly as received
        QString error;   // why it failed, in the words of the library or the server
    };
    using Fields = QList<QPair<QString, QString>>;

    explicit HttpClient(const NetOptions &options = {});
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // "Name: value" lines sent with every request.
    void setHeaders(const QStringList &headers) { m_headers = headers; }
    const NetOptions &options() const { return m_options; }

    // An answer longer than the options' maxAnswerBytes is a failure.
    Reply get(const QString &url);
    // A form post (application/x-www-form-urlencoded), its answer bounded as get()'s.
    Reply post(const QString &url, const Fields &fields);
    // Writes the body to `path` through a temporary file beside it, renamed into place
    // only when the whole answer came with a 2xx status and within the size bound;
    // bypasses caches on the way. On failure `path` is left as it was.
    Reply download(const QString &url, const QString &path);

    // True for an absolute http or https address with a host.
    static bool isWebAddress(const QString &url);

private:
    struct Transfer;
    Reply perform(Transfer &transfer);
    // curl's write callback: keeps what arrives of the answer, within its size bound.
    static size_t receive(char *data, size_t size, size_t count, void *transfer);
    // The reply's outcome from curl's code (a CURLcode) and what the transfer saw.
    static void judge(const Transfer &transfer, int code, const char *errorText, Reply &reply);

    NetOptions m_options;
    QStringList m_headers;
    void *m_curl = nullptr;
};

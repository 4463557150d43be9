// The mail server's replies: a server of 127.0.0.1 answers the sender with the
// input's lines, one line each time the sender has spoken or kept silent for a
// moment, and then hangs up. The send must end, quickly, either accepted or with a
// reason, and the reason never shows the account's password.
#include "fuzzsupport.h"

#include "net/smtpsender.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

const QString kPassword = QStringLiteral("segreto-di-prova");

// Listens on a free port of 127.0.0.1 for one connection.
struct Listener
{
    int fd = -1;
    int port = 0;
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        FUZZ_CHECK(fd >= 0, "a socket to listen on");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FUZZ_CHECK(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0, "bind");
        FUZZ_CHECK(::listen(fd, 1) == 0, "listen");
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
};

void sendAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}

void serve(int listening, const QList<QByteArray> &lines)
{
    pollfd p{listening, POLLIN, 0};
    if (::poll(&p, 1, 3000) != 1)
        return;
    const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    for (const QByteArray &line : lines) {
        sendAll(fd, line);
        // Until the sender speaks, or for a moment at most: a reply in several lines
        // gets its next line without a word from the sender.
        pollfd c{fd, POLLIN, 0};
        if (::poll(&c, 1, 3) == 1) {
            char buffer[4096];
            if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < input.size() && lines.size() < 60;) {
        const qsizetype end = input.indexOf('\n', at);
        const qsizetype next = end < 0 ? input.size() : end + 1;
        lines << input.mid(at, next - at);
        at = next;
    }
    static const QString attachment = Fuzz::fileWith(
        QByteArrayLiteral("Data;Importo\n01/03/2024;12,50\n"), QStringLiteral("prima-nota.csv"));
    Listener listener;
    std::thread server(serve, listener.fd, lines);
    SmtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = listener.port;
    account.user = QStringLiteral("studio");
    account.password = kPassword;
    NetOptions options;
    options.connectTimeoutMs = 2000;
    options.responseTimeoutMs = 2000;
    options.stallTimeoutMs = 2000;
    options.transferTimeoutMs = 5000;
    MailMessage message;
    message.from = QStringLiteral("studio@example.com");
    message.to = QStringLiteral("consulente@example.com");
    message.subject = QStringLiteral("Prima nota");
    message.body = QStringLiteral("In allegato la prima nota.");
    message.attachmentPath = attachment;
    message.attachmentName = QStringLiteral("prima-nota.csv");
    const SmtpSender::Result r = SmtpSender(account, options).send(message);
    server.join();
    if (!r.ok) {
        FUZZ_CHECK(!r.error.trimmed().isEmpty(), "a failed send says why");
    }
    const QByteArray encoded = kPassword.toUtf8().toBase64();
    if (!input.contains(kPassword.toUtf8()))
        FUZZ_CHECK(!r.error.contains(kPassword), "the password stays out of the error");
    if (!input.contains(encoded))
        FUZZ_CHECK(!r.error.contains(QString::fromLatin1(encoded)),
                   "the encoded password stays out of the error");
    return 0;
}

// The update server's answers: the latest version, compared with the installed one,
// and the addresses the program opens or downloads from.
#include "fuzzsupport.h"

#include "app/updateservice.h"
#include "net/httpclient.h"

#include <QUrl>

// Makes the answer text out of arbitrary bytes and holds the version comparison, the version check
// and the web address check to rules that no text may break.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const QString answer = UpdateService::answerText(input);
    FUZZ_CHECK(input.isEmpty() == answer.isEmpty(), "an answer's bytes all become text");
    const QString installed = QStringLiteral("1.0.1");
    FUZZ_CHECK(!UpdateService::isNewer(answer, answer), "a version is not newer than itself");
    // Both may be false, as they are for equal versions; both true would be a contradiction.
    FUZZ_CHECK(
        !(UpdateService::isNewer(answer, installed) && UpdateService::isNewer(installed, answer)),
        "of two versions at most one is the newer");
    if (UpdateService::versionNumber(answer)) {
        for (const QChar c : answer)
            FUZZ_CHECK(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                           c == QLatin1Char('+'),
                       "a version is digits and dots");
    }
    if (HttpClient::isWebAddress(answer)) {
        // StrictMode leaves out Qt's usual repair of malformed addresses, so scheme and host are
        // judged on the text as it came.
        const QUrl url(answer, QUrl::StrictMode);
        FUZZ_CHECK(url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                       url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0,
                   "only a web address is opened");
        FUZZ_CHECK(!url.host().isEmpty(), "a web address names its server");
    }
    return 0;
}

/*
 * Turns stored contact texts into URLs by refusing what does not fit rather than repairing it.
 * Both functions trim the text, reject blanks and invisible characters inside it, and return an
 * empty QUrl for a refusal.
 */
#include "contactaddresses.h"

namespace {

bool hasControlOrBlank(const QString &text)
{
    for (QChar ch : text)
        if (ch.isSpace() || ch.category() == QChar::Other_Control ||
            ch.category() == QChar::Other_Format)
            return true;
    return false;
}

} // namespace

QUrl ContactAddresses::web(const QString &stored)
{
    QString text = stored.trimmed();
    if (text.isEmpty() || hasControlOrBlank(text))
        return {};
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
    // StrictMode makes a malformed address invalid, where the default mode would try to correct
    // it.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url;
}

QUrl ContactAddresses::mail(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty() || hasControlOrBlank(text))
        return {};
    // What a mailto address may carry besides the address itself: headers and a body
    // after "?", further addresses after "," or ";", encodings with "%".
    static const QString kRefused = QStringLiteral("?#&%,;:<>()[]\\/\"");
    for (QChar ch : text)
        if (kRefused.contains(ch))
            return {};
    // Needs exactly one "@" with text on both sides: "a@b" passes, while "@b", "a@" and "a@b@c"
    // are refused.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == text.size() - 1 || text.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(text, QUrl::DecodedMode);
    if (!url.isValid())
        return {};
    return url;
}

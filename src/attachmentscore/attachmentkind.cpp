/*
 * Tells what a document is from its bytes and turns kinds, XML and sizes into text. sniff() tests
 * signatures in a fixed order and falls back to a plain file. word() and fromWord() are a pair for
 * the stored form, while label() is for display and is not read back. readableXml() does the real
 * parsing that sniff() leaves out, so bytes sniffed as XML can still be refused there.
 */
#include "attachmentscore/attachmentkind.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace AttachmentKinds {

namespace {

// Readers of PDFs accept a header a little way into the file, after junk some
// programs put first; the same leeway here.
constexpr int kPdfHeaderWindow = 1024;

bool startsXml(const QByteArray &bytes)
{
    // Skips a UTF-8 byte order mark and white space, then wants "<" and one more byte. "<?xml",
    // "<!--" and "<Fattura" pass; "<1" and a lone "<" do not. HTML passes too, since
    // well-formedness is not tested here.
    int i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    if (i + 1 >= bytes.size() || bytes[i] != '<')
        return false;
    const char next = bytes[i + 1];
    return next == '?' || next == '!' || (next >= 'A' && next <= 'Z') ||
           (next >= 'a' && next <= 'z');
}

} // namespace

AttachmentKind sniff(const QByteArray &bytes)
{
    // The whole marker must lie in the window: at offset 1019 it is found, at 1020 it is cut.
    // Being first, this test wins over an XML or picture signature in the same bytes.
    if (bytes.left(kPdfHeaderWindow).contains("%PDF-"))
        return AttachmentKind::Pdf;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return AttachmentKind::Png;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return AttachmentKind::Jpeg;
    // The length is given because the signatures hold a zero byte, at which a plain C string would
    // end.
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return AttachmentKind::Tiff;
    if (startsXml(bytes))
        return AttachmentKind::Xml;
    return AttachmentKind::File;
}

QString word(AttachmentKind kind)
{
    // No default, so that a compiler can warn about a kind added to the enum and forgotten here.
    switch (kind) {
    case AttachmentKind::Pdf:
        return QStringLiteral("PDF");
    case AttachmentKind::Png:
        return QStringLiteral("PNG");
    case AttachmentKind::Jpeg:
        return QStringLiteral("JPEG");
    case AttachmentKind::Tiff:
        return QStringLiteral("TIFF");
    case AttachmentKind::Xml:
        return QStringLiteral("XML");
    case AttachmentKind::File:
        break;
    }
    return QStringLiteral("FILE");
}

AttachmentKind fromWord(const QString &w)
{
    // Goes through word() so that the two directions cannot differ; a new kind must be added to
    // this list or its stored word reads back as a plain file.
    for (AttachmentKind k : {AttachmentKind::Pdf, AttachmentKind::Png, AttachmentKind::Jpeg,
                             AttachmentKind::Tiff, AttachmentKind::Xml})
        if (word(k) == w)
            return k;
    return AttachmentKind::File;
}

QString label(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::Pdf:
        return QStringLiteral("PDF");
    case AttachmentKind::Png:
        return QStringLiteral("Immagine PNG");
    case AttachmentKind::Jpeg:
        return QStringLiteral("Immagine JPEG");
    case AttachmentKind::Tiff:
        return QStringLiteral("Immagine TIFF");
    case AttachmentKind::Xml:
        return QStringLiteral("XML");
    case AttachmentKind::File:
        break;
    }
    return QStringLiteral("File");
}

std::optional<QString> readableXml(const QByteArray &bytes)
{
    QXmlStreamReader in(bytes);
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    while (!in.atEnd()) {
        in.readNext();
        if (in.hasError())
            return std::nullopt;
        // Stops at the DTD token, before anything it declares is used by the elements after it.
        if (in.tokenType() == QXmlStreamReader::DTD)
            return std::nullopt;
        // The source's own line breaks and indentation are dropped, or they would mix with those
        // the writer adds.
        if (in.isCharacters() && in.isWhitespace())
            continue;
        if (in.tokenType() == QXmlStreamReader::StartDocument)
            continue; // the writer's own declaration would name UTF-16
        w.writeCurrentToken(in);
    }
    if (in.hasError())
        return std::nullopt;
    return out.trimmed();
}

QString sizeText(qint64 bytes)
{
    const QLocale it(QLocale::Italian, QLocale::Italy);
    // The units change at 1024 and 1024 * 1024: 1023 gives "1023 byte", 1536 gives "1,5 KB" and
    // 1048576 gives "1,0 MB".
    if (bytes < 1024)
        return QStringLiteral("%1 byte").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(it.toString(double(bytes) / 1024, 'f', 1));
    return QStringLiteral("%1 MB").arg(it.toString(double(bytes) / (1024 * 1024), 'f', 1));
}

} // namespace AttachmentKinds

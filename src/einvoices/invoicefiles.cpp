/*
 * Turns picked paths or raw bytes into InvoiceDocument records, with a failure kept as text in the
 * record it belongs to. Control runs from the list of paths to one file, then for a zip to its
 * members, and ends in the step that unwraps a signed envelope and hands the XML to
 * FatturaPaReader. One path can give several documents but gives at least one, so a picked file
 * does not vanish from the result.
 */
#include "einvoices/invoicefiles.h"

#include "einvoices/fatturapareader.h"
#include "einvoices/invoicezip.h"
#include "einvoices/signedenvelope.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace InvoiceFiles {

namespace {

// Divides by 1024 twice and keeps one decimal, so 1572864 bytes read "1.5 MB".
QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

// Leaves original and hash empty, unlike readDocument, which fills both before it can fail.
InvoiceDocument unreadable(const QString &name, const QString &reason)
{
    InvoiceDocument d;
    d.name = name;
    d.error = reason;
    return d;
}

} // namespace

QString fileFilter()
{
    return QStringLiteral("Fatture elettroniche (*.xml *.p7m *.zip *.XML *.P7M *.ZIP);;"
                          "Tutti i file (*)");
}

InvoiceDocument readDocument(const QString &name, const QByteArray &bytes)
{
    InvoiceDocument d;
    d.name = name;
    d.original = bytes;
    // Taken from the bytes as received, before any unwrapping, so the same XML inside and outside
    // an envelope has two different hashes.
    d.hash =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Needed although readFile has a limit too: a file named .zip that is not a zip was read under
    // the larger one.
    if (bytes.size() > kMaxDocumentBytes) {
        d.error = QStringLiteral("file troppo grande (%1; una fattura elettronica è al massimo "
                                 "di %2)")
                      .arg(sizeText(bytes.size()), sizeText(kMaxDocumentBytes));
        return d;
    }
    QByteArray xml = bytes;
    const bool p7m = name.endsWith(QLatin1String(".p7m"), Qt::CaseInsensitive);
    // The content decides before the name does: a .p7m that already starts like XML is read
    // directly and signedEnvelope stays false. The extension matters only when the bytes look like
    // neither kind; a .p7m then still goes to SignedEnvelope::open, whose error gives the reason.
    if (!FatturaPaReader::looksLikeXml(bytes)) {
        if (!p7m && !SignedEnvelope::looksSigned(bytes)) {
            d.error = QStringLiteral("non è una fattura elettronica (né un documento XML né una "
                                     "busta firmata .p7m)");
            return d;
        }
        const SignedEnvelope::Result env = SignedEnvelope::open(bytes);
        if (!env.ok()) {
            d.error = env.error;
            return d;
        }
        // Set before the content is checked, so an envelope that holds something other than XML
        // still reports its signatures.
        d.signedEnvelope = true;
        d.signatures = env.signers;
        if (!FatturaPaReader::looksLikeXml(env.content)) {
            d.error = QStringLiteral("il contenuto della busta firmata non è un documento XML");
            return d;
        }
        xml = env.content;
    }
    FatturaPaReader::Result r = FatturaPaReader::read(xml);
    if (!r.ok())
        d.error = r.error;
    else
        d.invoices = std::move(r.invoices);
    return d;
}

QList<InvoiceDocument> readFile(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The name picks only the size limit; the bytes decide below whether the file is unpacked. A
    // zip under another extension is unpacked too, but held to 10 MB instead of 300 MB.
    const bool zipName = name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    const qint64 limit = zipName ? kMaxZipBytes : kMaxDocumentBytes;
    if (info.size() > limit) {
        return {unreadable(name, QStringLiteral("file troppo grande (%1; al massimo %2)")
                                     .arg(sizeText(info.size()), sizeText(limit)))};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {unreadable(name, QStringLiteral("il file non si apre: %1").arg(f.errorString()))};
    // Read to one byte past the limit: a file that grows while read is still held to it.
    const QByteArray bytes = f.read(limit + 1);
    if (bytes.size() > limit)
        return {unreadable(
            name, QStringLiteral("file troppo grande (al massimo %1)").arg(sizeText(limit)))};
    if (!InvoiceZip::looksLikeZip(bytes))
        return {readDocument(name, bytes)};
    const InvoiceZip::Result zip = InvoiceZip::read(bytes);
    if (!zip.ok())
        return {unreadable(name, zip.error)};
    QList<InvoiceDocument> docs;
    // A member that failed gets a record of its own and the loop goes on, so one bad member does
    // not cost the others.
    for (const InvoiceZip::Member &m : zip.members) {
        const QString shown = name + QStringLiteral(": ") + m.name;
        if (!m.error.isEmpty())
            docs << unreadable(shown, m.error);
        else
            docs << readDocument(shown, m.bytes);
    }
    if (docs.isEmpty())
        docs << unreadable(name, QStringLiteral("l'archivio zip è vuoto"));
    return docs;
}

QList<InvoiceDocument> readFiles(const QStringList &paths)
{
    QList<InvoiceDocument> docs;
    for (const QString &p : paths)
        docs << readFile(p);
    return docs;
}

} // namespace InvoiceFiles

#pragma once

#include "einvoices/einvoice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One invoice file as it was handed in, read: a FatturaPA document, plain or in its
// signed envelope, on its own or a member of a zip file.
struct InvoiceDocument
{
    QString name;        // "IT01234567890_00001.xml.p7m", "fatture.zip: IT…_00001.xml"
    QByteArray original; // the bytes as received (the envelope, when signed)
    QString hash;        // SHA-256 of `original`, hex
    bool signedEnvelope = false;
    int signatures = 0;
    QString error; // Italian; why it cannot be read (then no invoices)
    QList<EInvoice> invoices;

    bool ok() const { return error.isEmpty(); }
};

// Reads the files the user picked: ".xml", ".xml.p7m" (DER, base64 or PEM) and
// ".zip" files of them. Every file that cannot be read comes back with its reason.
namespace InvoiceFiles {

// No invoice the exchange system hands out is larger (its own limit is 5 MB).
constexpr qint64 kMaxDocumentBytes = 10 * 1024 * 1024;
constexpr qint64 kMaxZipBytes = 300 * 1024 * 1024;

// The file picker's filter.
QString fileFilter();

InvoiceDocument readDocument(const QString &name, const QByteArray &bytes);
QList<InvoiceDocument> readFile(const QString &path);
QList<InvoiceDocument> readFiles(const QStringList &paths);

} // namespace InvoiceFiles

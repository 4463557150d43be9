#pragma once

#include "einvoices/einvoice.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads a FatturaPA 1.2 document (FPR12 or FPA12, one or more bodies), with or
// without namespace prefixes, streamed with QXmlStreamReader. A document that
// carries a DTD is refused before any of it is used, so no entity of it is ever
// expanded or fetched. All or nothing: a body that cannot be read makes the whole
// file unreadable, with the reason.
namespace FatturaPaReader {

struct Result
{
    QList<EInvoice> invoices;
    QString error; // Italian; empty when the file was read

    bool ok() const { return error.isEmpty(); }
};

Result read(const QByteArray &xml);

// True when the bytes start like an XML document (after a byte order mark and blanks).
bool looksLikeXml(const QByteArray &bytes);

} // namespace FatturaPaReader

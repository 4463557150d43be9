#pragma once

#include <QByteArray>
#include <QString>

// The signed envelope of an invoice (".xml.p7m", CAdES): a CMS signed-data structure,
// in DER, in base64 of the DER or as PEM, holding the invoice itself. Opened with
// OpenSSL's CMS functions for its content. The signature is only seen to be there:
// it is checked against no certificate, since the exchange system has checked it
// before handing the file out.
namespace SignedEnvelope {

struct Result
{
    QByteArray content;
    int signers = 0; // the signatures present
    QString error;   // Italian; empty when the content was taken out

    bool ok() const { return error.isEmpty(); }
};

// True when the bytes look like an envelope rather than a plain XML document.
bool looksSigned(const QByteArray &bytes);

Result open(const QByteArray &bytes);

} // namespace SignedEnvelope

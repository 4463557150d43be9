// Signed envelopes (.p7m) as any sender may make them: DER, base64 or PEM.
#include "einvoices/invoicefiles.h"
#include "einvoices/signedenvelope.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const SignedEnvelope::Result r = SignedEnvelope::open(input);
    if (!r.ok() && !r.content.isEmpty())
        std::abort();
    // The whole path a picked ".p7m" file takes.
    const InvoiceDocument d = InvoiceFiles::readDocument(QStringLiteral("f.xml.p7m"), input);
    if (d.ok() == d.invoices.isEmpty())
        std::abort();
    return 0;
}

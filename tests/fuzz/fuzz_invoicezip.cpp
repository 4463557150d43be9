// Zip files of invoices as any sender may make them.
#include "einvoices/invoicefiles.h"
#include "einvoices/invoicezip.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

// Opens arbitrary bytes as a zip under small limits, aborts when the result breaks them or
// contradicts itself, and hands each member to the document reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    InvoiceZip::Limits limits;
    // 1 MiB for a member, 4 MiB for all together.
    limits.memberBytes = 1 << 20;
    limits.totalBytes = 4 << 20;
    const InvoiceZip::Result r = InvoiceZip::read(input, limits);
    qint64 total = 0;
    for (const InvoiceZip::Member &m : r.members) {
        if (m.bytes.size() > limits.memberBytes || (!m.error.isEmpty() && !m.bytes.isEmpty()))
            std::abort();
        total += m.bytes.size();
        InvoiceFiles::readDocument(m.name, m.bytes);
    }
    // A refused zip must give no members at all.
    if (total > limits.totalBytes || (!r.ok() && !r.members.isEmpty()))
        std::abort();
    return 0;
}

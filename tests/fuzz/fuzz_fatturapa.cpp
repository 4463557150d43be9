// FatturaPA documents as any sender may make them.
#include "einvoices/fatturapareader.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const FatturaPaReader::Result r = FatturaPaReader::read(input);
    // A file read has at least one invoice, each with its number and a valid date;
    // a file refused says why and gives none.
    if (r.ok() == r.invoices.isEmpty())
        std::abort();
    for (const EInvoice &inv : r.invoices) {
        if (inv.number.isEmpty() || !inv.date.isValid() || inv.body < 1 || inv.body > inv.bodies)
            std::abort();
    }
    return 0;
}

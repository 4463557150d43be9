// The QIF reader on any bytes: it must end, and every movement it gives must be
// either readable (a valid day, an amount the archive holds, not zero) or carry its
// problem.
#include "formats/formats.h"
#include "statements/qifreader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QifReader reader;
    (void)reader.recognises(bytes.left(4096));
    const StatementRead r = reader.readBytes(bytes);
    if (!r.ok() && !r.movements.isEmpty())
        std::abort();
    for (const StatementMovement &m : r.movements)
        if (m.readable() && (!m.booking.isValid() || m.cents == 0 || m.cents > Formats::kMaxCents ||
                             m.cents < -Formats::kMaxCents))
            std::abort();
    return 0;
}

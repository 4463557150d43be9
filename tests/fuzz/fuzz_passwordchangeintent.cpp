// The file a password change leaves beside an archive until it is finished, read back
// at the next opening: any bytes give an intent or none, never a crash or a hang.
#include "store/passwordchangeintent.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto intent = PasswordChangeIntent::fromText(text)) {
        // What was read writes back to the same text.
        if (PasswordChangeIntent::fromText(intent->toText())->toText() != intent->toText())
            __builtin_trap();
    }
    return 0;
}

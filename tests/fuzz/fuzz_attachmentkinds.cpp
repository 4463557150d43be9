// Documents as users attach them: any bytes under any name.
#include "attachmentscore/attachmentkind.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const AttachmentKind kind = AttachmentKinds::sniff(input);
    if (AttachmentKinds::fromWord(AttachmentKinds::word(kind)) != kind)
        std::abort();
    // What the viewer shows of XML is itself well-formed XML, laid out the same again.
    if (const std::optional<QString> text = AttachmentKinds::readableXml(input)) {
        const std::optional<QString> again = AttachmentKinds::readableXml(text->toUtf8());
        if (!text->isEmpty() && (!again || *again != *text))
            std::abort();
    }
    return 0;
}

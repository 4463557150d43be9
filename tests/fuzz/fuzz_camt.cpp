// CAMT.053 statements as a bank, or anyone, may send them.
#include "statementchecks.h"

#include "statements/camtreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const CamtReader reader;
    reader.recognises(input.left(4096));
    Fuzz::checkStatementRead(reader.read(Fuzz::fileWith(input)));
    return 0;
}

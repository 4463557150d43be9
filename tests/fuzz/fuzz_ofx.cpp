// OFX statements (1.x SGML and 2.x XML), read through libofx.
#include "statementchecks.h"

#include "statements/ofxreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const OfxReader reader;
    reader.recognises(input.left(4096));
    const StatementRead r = reader.read(Fuzz::fileWith(input));
    Fuzz::checkStatementRead(r);
    // Every transaction of the file is read, or none is.
    if (r.ok())
        FUZZ_CHECK(r.movements.size() == input.toUpper().count("<STMTTRN>"),
                   "as many movements as the file has transactions");
    return 0;
}

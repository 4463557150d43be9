// CSV statements read with a layout: the input's first line is the layout as the
// archive keeps it for a bank ("separatore=pv;decimali=,;..."), the rest the file.
#include "statementchecks.h"

#include "statements/csvreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype eol = input.indexOf('\n');
    const QByteArray layout = eol < 0 ? input : input.left(eol);
    const QByteArray file = eol < 0 ? QByteArray() : input.mid(eol + 1);
    const CsvOptions options = CsvOptions::fromText(QString::fromUtf8(layout));
    // What the archive keeps is read back the same.
    FUZZ_CHECK(CsvOptions::fromText(options.toText()) == options, "the layout's text reads back");
    const CsvReader reader(options);
    reader.recognises(file.left(4096));
    Fuzz::checkStatementRead(reader.readBytes(file));
    return 0;
}

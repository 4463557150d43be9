// The layout guessed from a CSV file's first lines, and the file read with it as the
// import window reads it before the user changes anything.
#include "statementchecks.h"

#include "statements/csvreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const CsvOptions guessed = CsvOptions::guess(input);
    FUZZ_CHECK(CsvOptions::fromText(guessed.toText()) == guessed, "the guess can be kept");
    FUZZ_CHECK(guessed.skipRows >= 0 && guessed.dateColumn >= 0 && guessed.textColumn >= 0 &&
                   guessed.amountColumn >= 0 && guessed.dareColumn >= 0 && guessed.avereColumn >= 0,
               "no negative row or column");
    FUZZ_CHECK(guessed.decimal == QLatin1Char(',') || guessed.decimal == QLatin1Char('.'),
               "the decimal mark is a comma or a point");
    // The decimal mark may be the separator: "1,50" in quotes in a file split at commas.
    Fuzz::checkStatementRead(CsvReader(guessed).readBytes(input));
    return 0;
}

// The file picked to restore an archive from: the check that it is a whole Firebird
// archive reads whatever the file holds.
#include "fuzzsupport.h"

#include "store/archivefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    if (ArchiveFiles::isFirebirdArchive(Fuzz::fileWith(input))) {
        FUZZ_CHECK(input.size() >= 1024, "an archive holds at least its header page");
        FUZZ_CHECK(quint8(input[0]) == 1, "an archive starts with its header page");
    }
    return 0;
}

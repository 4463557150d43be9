// The name typed for a new or renamed archive: a name it accepts is one file of the
// archive folder, and the engine takes it for a file, never for a server.
#include "fuzzsupport.h"

#include "store/archivefiles.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(Fuzz::bytes(data, size));
    if (!ArchiveFiles::nameProblem(name).isEmpty())
        return 0;
    const QString folder = QStringLiteral("/archivi");
    const QString path =
        QDir::cleanPath(folder + QLatin1Char('/') + name + ArchiveFiles::extension());
    FUZZ_CHECK(QFileInfo(path).path() == folder, "an accepted name stays in its folder");
    FUZZ_CHECK(!name.contains(QLatin1Char(':')), "no server part");
    for (const QChar c : name)
        FUZZ_CHECK(c.category() != QChar::Other_Control && c != QChar(0), "no control character");
    return 0;
}

// archive_holder PATH PASSWORD: attaches the archive with the embedded engine, says
// "ready" and keeps it attached until its standard input closes.
#include "store/archiveconnection.h"
#include "store/dberror.h"

#include <QString>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    ArchiveConnection db;
    try {
        db.connect(QString::fromLocal8Bit(argv[1]), QStringLiteral("SYSDBA"),
                   QString::fromLocal8Bit(argv[2]));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    db.disconnect();
    return 0;
}

#include "backups/archivebackup.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

// A second program that backs an archive up and stops dead half-way through the
// copy, so that a test can kill it there: backupworker <archive> <folder>.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    ArchiveBackup::Request request;
    request.archive = args[1];
    request.folder = args[2];
    request.user = QStringLiteral("SYSDBA");
    request.password = QStringLiteral("tallowfin");
    request.now = QDateTime::currentDateTime();
    ArchiveBackup::run(request, [](qint64 done, qint64 total) {
        if (done * 2 >= total) {
            std::printf("copying\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        return true;
    });
    return 0;
}

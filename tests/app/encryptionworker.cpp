// A second program that changes an archive's password with encryption as the password
// window does, and stops dead while the engine works through the pages, so that a
// test can kill it there: encryptionworker <program folder> <archive> <old> <new>
// <encrypt 0|1> <phase to stop in: 1 or 2 while the engine works, 1e or 2e once it is
// done with the pages and before the program goes on; 0 to open the archive only>.
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivepassword.h"
#include "store/dberror.h"
#include "store/tdm.h"
#include "support/scripteddialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7)
        return 2;
    try {
        TDM dm(args[1], std::make_shared<ScriptedDialogs>());
        dm.connectArchive(args[2], args[3]);
        if (args[6] == QLatin1String("0")) {
            std::printf("opened\n");
            return 0;
        }
        dm.upgradeSchema();
        int phase = 0;
        const int stopIn = args[6].left(1).toInt();
        const bool atTheEnd = args[6].endsWith(QLatin1Char('e'));
        const auto stop = [] {
            std::printf("working\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        ArchivePassword(dm).change(args[4], args[5] == QLatin1String("1"), [&](const QString &) {
            const bool here = ++phase == stopIn;
            if (here && !atTheEnd)
                stop();
            // Other phases finish as the window lets them.
            while (true) {
                QThread::msleep(20);
                if (!dm.Database->isConnected())
                    break;
                try {
                    if (!ArchiveEncryption(*dm.Database).state().working)
                        break;
                } catch (const DbError &) {
                    break;
                }
            }
            if (here)
                stop();
        });
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        std::fflush(stderr);
        // As the program does: a stuck engine would hold the process at its exit.
        if (ArchiveConnection::engineStuck())
            std::_Exit(1);
        return 1;
    }
    return 0;
}

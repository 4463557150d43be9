// A second program that changes an archive's password with encryption as the password
// window does, and stops dead while the engine works through the pages, so that a
// test can kill it there: encryptionworker <program folder> <archive> <old> <new>
// <encrypt 0|1> <phase to stop in, 1 or 2>.
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivepassword.h"
#include "store/dberror.h"
#include "store/tdm.h"
#include "support/scripteddialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7)
        return 2;
    try {
        TDM dm(args[1], std::make_shared<ScriptedDialogs>());
        dm.connectArchive(args[2], args[3]);
        dm.upgradeSchema();
        int phase = 0;
        const int stopIn = args[6].toInt();
        ArchivePassword(dm).change(args[4], args[5] == QLatin1String("1"), [&](const QString &) {
            if (++phase == stopIn) {
                std::printf("working\n");
                std::fflush(stdout);
                for (;;)
                    QThread::sleep(1);
            }
            // Earlier phases finish as the window lets them.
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
        });
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

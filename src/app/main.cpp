#include "app/qtdialogs.h"
#include "app/qttranslation.h"
#include "app/session.h"
#include "store/archiveconnection.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/servercalls.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "widgets/guardedapplication.h"

#include <QIcon>

#include <cstdlib>

// The program: lays out its folder, then hands over to the session, which asks for
// the archive and its password and shows the main window until the program ends.
int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    GuardedApplication::setErrorDisplay([](const QString &text) {
        if (DM)
            DM->showError(text);
    });
    installQtTranslation(app);
    // A call to a server that is slow to answer keeps the windows painted, with this.
    ServerCalls::setWaitingDisplay([](bool waiting) {
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    // The same picture and name as the installed menu entry.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/taccuro.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("taccuro"));
    const QString folder = ProgramFolder::resolve(app.arguments());
    // The file pickers keep their last folder in the settings of the data module.
    auto dialogs =
        std::make_shared<QtDialogs>([]() -> Settings * { return DM ? &DM->settings() : nullptr; });
    try {
        Settings settings(folder);
        ProgramFolder::setUp(folder, settings.adminUser(), settings.adminPassword());
    } catch (const DbError &e) {
        dialogs->error(QStringLiteral("Taccuro"), e.message());
        return 1;
    }
    TDM dm(folder, dialogs);
    Session session(dm);
    const bool started = session.start();
    const int code = started ? session.exec() : session.exitCode();
    if (started && !ArchiveConnection::engineStuck())
        session.closeArchive();
    // An engine left waiting for a lock never finishes shutting down: the program,
    // which told the user, ends without it.
    if (ArchiveConnection::engineStuck())
        std::_Exit(code);
    return code;
}

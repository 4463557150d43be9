#include "app/tfmain.h"
#include "app/tfpassword.h"
#include "app/tfsplashscreen.h"
#include "store/application.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/qtdialogs.h"
#include "store/settings.h"
#include "store/tdm.h"


int main(int argc, char **argv)
{
    TaccuroApplication app(argc, argv);
    const QString folder = ProgramFolder::resolve(app.arguments());
    auto dialogs = std::make_shared<QtDialogs>();
    try {
        Settings settings(folder);
        ProgramFolder::setUp(folder, settings.adminUser(), settings.adminPassword());
    } catch (const DbError &e) {
        dialogs->message(QStringLiteral("Taccuro"), e.message());
        return 1;
    }
    TDM dm(folder, dialogs);
    TFPassword::installAsPasswordGate(dm);
    dm.hooks().createMainWindow = [] { return new TFMain; };
    dm.hooks().createSplash = &TFSplashScreen::create;
    if (!dm.start())
        return dm.exitCode();
    return dm.exec();
}

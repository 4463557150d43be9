#include "app/tfpassword.h"
#include "store/application.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/qtdialogs.h"
#include "store/settings.h"
#include "store/tdm.h"

#include <QMainWindow>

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
    dm.hooks().createMainWindow = [] {
        auto *w = new QMainWindow;
        w->setWindowTitle(QStringLiteral("Taccuro"));
        w->resize(804, 359);
        return w;
    };
    if (!dm.start())
        return dm.exitCode();
    return dm.exec();
}

#include "app/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// Texts of Qt's print and file dialogs that Qt's Italian catalogue (qtbase_it) does
// not translate yet: Qt 6 moved them to new contexts or added them after the
// catalogue was last brought up to date. Installed before it, so that the catalogue
// wins wherever it does translate a text.
class MissingQtTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *source, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        struct Text
        {
            const char *context; // null: any context
            const char *source;
            const char *italian;
        };
        static const Text texts[] = {
            {nullptr, "Folder", "Cartella"},
            {"QAbstractFileIconProvider", "Drive", "Unità"},
            {nullptr, "Pages", "Pagine"},
            {"QPrintPropertiesWidget", "Advanced", "Avanzate"},
            {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
             "Alcune opzioni sono in conflitto: correggerle."},
            {"QPrintSettingsOutput", "Double Sided Printing", "Stampa fronte e retro"},
            {"QPrintSettingsOutput", "Off", "No"},
            {"QPrintSettingsOutput", "Long side binding", "Rilegatura sul lato lungo"},
            {"QPrintSettingsOutput", "Short side binding", "Rilegatura sul lato corto"},
            {"QPrintSettingsOutput",
             "Specify pages or ranges separated by commas. Ranges are specified by two numbers "
             "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
             "Indicare le pagine o gli intervalli separati da virgole; un intervallo è dato da "
             "due numeri separati da un trattino. Per esempio 3,5-7,9 stampa le pagine 3, 5, 6, "
             "7 e 9."},
        };
        if (!context || !source)
            return {};
        for (const Text &t : texts)
            if ((!t.context || std::strcmp(t.context, context) == 0) &&
                std::strcmp(t.source, source) == 0)
                return QString::fromUtf8(t.italian);
        return {};
    }

    bool isEmpty() const override { return false; }
};

} // namespace

bool installQtTranslation(QCoreApplication &app)
{
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

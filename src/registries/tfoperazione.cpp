/*
 * Sets up the shared text editor window for the OPERAZIONE field, with its writer and loader both
 * working on the Operations list of NameListStore.
 */
#include "registries/tfoperazione.h"

#include "store/nameliststore.h"
#include "store/tdm.h"

TFOperazione::TFOperazione(QWidget *parent)
    : TextEditorWindow(*DM->TOperazioni,
                       {QStringLiteral("Operazione :"), QStringLiteral("OPERAZIONE"), 255,
                        QStringLiteral("Attenzione, non è stata specificata nessuna operazione"),
                        QStringLiteral("EOperazione")},
                       parent)
{
    // Neither lambda captures the window: each call builds its own store from DM, so DM must be
    // valid whenever they run.
    setWriter(
        [](int id, const QString &text, const std::optional<QString> &asRead) {
            NameListStore store(*DM, NameLists::List::Operations);
            if (asRead)
                store.save(id, text, asRead);
            else
                store.addAs(id, text);
        },
        [](int id) { return NameListStore(*DM, NameLists::List::Operations).load(id); });
}

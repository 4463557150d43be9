/*
 * Sets up the shared text editor window for the DESCRIZIONE field and routes its saving and
 * reloading through NameListStore on the Categories list.
 */
#include "registries/tfdescrizione.h"

#include "store/nameliststore.h"
#include "store/tdm.h"

TFDescrizione::TFDescrizione(QWidget *parent)
    : TextEditorWindow(*DM->TDescrizioni,
                       {QStringLiteral("Categoria :"), QStringLiteral("DESCRIZIONE"), 255,
                        QStringLiteral("Attenzione, non è stata specificata nessuna categoria"),
                        QStringLiteral("EDescrizione")},
                       parent)
{
    setWriter(
        [](int id, const QString &text, const std::optional<QString> &asRead) {
            // With asRead set, the earlier text goes along to save(); without it, the text is
            // added under the given id.
            NameListStore store(*DM, NameLists::List::Categories);
            if (asRead)
                store.save(id, text, asRead);
            else
                store.addAs(id, text);
        },
        [](int id) { return NameListStore(*DM, NameLists::List::Categories).load(id); });
}

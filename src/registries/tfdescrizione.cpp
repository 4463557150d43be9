/*
 * Sets up TextEditorWindow for the DESCRIZIONE field, at most 255 characters; DM must exist first,
 * as its view is dereferenced here.
 */
#include "registries/tfdescrizione.h"

#include "store/tdm.h"

TFDescrizione::TFDescrizione(QWidget *parent)
    : TextEditorWindow(*DM->TDescrizioni,
                       {QStringLiteral("Categoria :"), QStringLiteral("DESCRIZIONE"), 255,
                        QStringLiteral("Attenzione, non è stata specificata nessuna categoria"),
                        QStringLiteral("EDescrizione")},
                       parent)
{
}

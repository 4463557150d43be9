/*
 * Sets up TextEditorWindow for the OPERAZIONE field, at most 255 characters; DM must exist first,
 * as its view is dereferenced here.
 */
#include "registries/tfoperazione.h"

#include "store/tdm.h"

TFOperazione::TFOperazione(QWidget *parent)
    : TextEditorWindow(*DM->TOperazioni,
                       {QStringLiteral("Operazione :"), QStringLiteral("OPERAZIONE"), 255,
                        QStringLiteral("Attenzione, non è stata specificata nessuna operazione"),
                        QStringLiteral("EOperazione")},
                       parent)
{
}

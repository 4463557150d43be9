#include "registries/tfnuovabanca.h"

#include "store/tdm.h"

// BANCA is 250 characters wide, not 255 as the other names.
TFNuovaBanca::TFNuovaBanca(QWidget *parent)
    : TextEditorWindow(*DM->TBanche,
                       {QStringLiteral("Banca :"), QStringLiteral("BANCA"), 250,
                        QStringLiteral("Attenzione, non è stata specificata la banca"),
                        QStringLiteral("EBanca")},
                       parent)
{
}

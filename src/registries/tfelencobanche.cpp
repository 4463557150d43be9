/*
 * Builds a one-column list over the TBanche view and leaves the work on rows to ListPanel. The
 * panel gets its table, name field, column and editor factory through a Config, so this window
 * only lays it out and gives it the focus.
 */
#include "registries/tfelencobanche.h"

#include "forms/listpanel.h"
#include "registries/tfnuovabanca.h"
#include "store/tdm.h"

#include <QVBoxLayout>

TFElencoBanche::TFElencoBanche(QWidget *parent) : FixedDialog(parent)
{
    setWindowTitle(QStringLiteral("Elenco Banche"));

    ListPanel::Config banks;
    banks.table = QStringLiteral("TBANCHE");
    banks.nameField = QStringLiteral("BANCA");
    GridColumn name;
    name.field = QStringLiteral("BANCA");
    name.title = QStringLiteral("BANCHE");
    banks.columns = {name};
    // Makes a new editor on each call, owned by the given widget; isNew changes only the caption.
    banks.editor = [](QWidget *owner, bool isNew) -> EditorWindow * {
        auto *editor = new TFNuovaBanca(owner);
        editor->setWindowTitle(isNew ? QStringLiteral("Nuova Banca")
                                     : QStringLiteral("Modifica Banca"));
        return editor;
    };
    m_banks = new ListPanel(*DM->TBanche, banks, this);
    m_banks->grid()->setObjectName(QStringLiteral("DBGBanche"));
    m_banks->grid()->setMinimumSize(380, 300);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_banks);
}

void TFElencoBanche::showEvent(QShowEvent *event)
{
    // The base class handles the event first, so the grid has the last word on the focus.
    FixedDialog::showEvent(event);
    m_banks->grid()->setFocus(Qt::OtherFocusReason);
}

/*
 * Shows the history of one entry in a read-only grid, under a title that tells whether there is
 * any. The rows are read once, in the constructor, so an open dialog does not follow later changes
 * in the archive.
 */
#include "journal/entryhistorydialog.h"

#include "journal/historymodel.h"
#include "journalcore/entryhistory.h"
#include "store/tdm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

EntryHistoryDialog::EntryHistoryDialog(qint64 entryId, QWidget *parent)
    : FixedDialog(parent), m_model(new HistoryModel(this))
{
    setWindowTitle(QStringLiteral("Storico"));
    // Read before the title is written, because the row count chooses between its two wordings.
    m_model->setRows(EntryHistory(*DM).ofEntry(entryId));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("historyTitle"));
    title->setText(m_model->rowCount() == 0
                       ? QStringLiteral("Il movimento %1 non è mai stato modificato né "
                                        "eliminato.")
                             .arg(entryId)
                       : QStringLiteral("Storico del movimento %1: i valori prima di ogni "
                                        "modifica o eliminazione.")
                             .arg(entryId));
    outer->addWidget(title);
    m_grid = newHistoryGrid(m_model, QStringLiteral("historyGrid"), this);
    outer->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
    close->setObjectName(QStringLiteral("BChiudi"));
    close->setAutoDefault(false);
    // The dialog writes nothing, so closing it by reject() discards nothing.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);
    m_grid->setFocus();
}

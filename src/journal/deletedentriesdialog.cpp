/*
 * Lists the entries deleted in a period fixed at construction and writes the selected one back.
 * reload() alone sets the rows, the count in the title and the state of the button, so a restore
 * is followed by a full new read of the archive and not by taking one row out of the model.
 */
#include "journal/deletedentriesdialog.h"

#include "formats/formats.h"
#include "journal/historymodel.h"
#include "journalcore/entryhistory.h"
#include "store/tdm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

DeletedEntriesDialog::DeletedEntriesDialog(const QDate &from, const QDate &to, QWidget *parent)
    : FixedDialog(parent), m_from(from), m_to(to), m_model(new HistoryModel(this))
{
    setWindowTitle(QStringLiteral("Movimenti eliminati"));
    auto *outer = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("deletedTitle"));
    outer->addWidget(m_title);
    m_grid = newHistoryGrid(m_model, QStringLiteral("deletedGrid"), this);
    outer->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    m_BRipristina = new QPushButton(QStringLiteral("&Ripristina"), this);
    m_BRipristina->setObjectName(QStringLiteral("BRipristina"));
    auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
    close->setObjectName(QStringLiteral("BChiudi"));
    for (QPushButton *b : {m_BRipristina, close})
        b->setAutoDefault(false);
    connect(m_BRipristina, &QPushButton::clicked, this, &DeletedEntriesDialog::BRipristinaClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_BRipristina);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);
    reload();
    m_grid->setFocus();
}

void DeletedEntriesDialog::reload()
{
    m_model->setRows(EntryHistory(*DM).deletedIn(m_from, m_to));
    m_title->setText(QStringLiteral("Movimenti eliminati dal %1 al %2: %3")
                         .arg(Formats::date(m_from), Formats::date(m_to))
                         .arg(m_model->rowCount()));
    m_BRipristina->setEnabled(m_model->rowCount() > 0);
    // The model reset clears the view's current index, so a row is selected again for the restore
    // button to act on.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void DeletedEntriesDialog::BRipristinaClick()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() >= m_model->rowCount())
        return;
    const HistoryRow row = m_model->rows().at(current.row());
    EntryHistory(*DM).restore(row);
    // Kept because reload() moves the selection to the first row.
    const int at = current.row();
    reload();
    // Stays near the restored row: if row 4 was the last of five and four remain, qMin(4, 3)
    // selects the new last one; after row 1 it selects row 1 again, now the entry that followed.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qMin(at, m_model->rowCount() - 1), 0));
}

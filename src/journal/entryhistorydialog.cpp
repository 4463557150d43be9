#include "journal/entryhistorydialog.h"

#include "journal/historymodel.h"
#include "journalcore/entryhistory.h"
#include "store/tdm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

EntryHistoryDialog::EntryHistoryDialog(qint64 entryId, QWidget *parent)
    : FixedDialog(parent), m_model(new HistoryModel(this))
{
    setWindowTitle(QStringLiteral("Storico"));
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
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("historyGrid"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->setMinimumSize(900, 260);
    outer->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
    close->setObjectName(QStringLiteral("BChiudi"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);
    m_grid->setFocus();
}

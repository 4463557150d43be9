/*
 * Presents history rows to a table view as formatted text and builds the read-only grid that shows
 * them. setRows replaces the whole content; after that data picks a field of the row by column
 * number. The titles, the alignment and the texts all hang on the order of the Column enum, so a
 * column added or moved there has to be followed here.
 */
#include "journal/historymodel.h"

#include "formats/formats.h"
#include "widgets/gridkeys.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// In the order of the Column enum, since headerData uses the section as index. They are read as
// Latin-1, so an accented letter in a UTF-8 source would come out wrong.
const char *const kTitles[] = {"Momento",       "Azione",       "ID",          "Data",
                               "Operazione",    "Controparte",  "Categoria",   "Banca",
                               "Entrate Cassa", "Uscite Cassa", "Fuori Cassa", "Entrate Banca",
                               "Uscite Banca",  "Utente",       "Postazione"};
// Stops the build when a column has no title or a title no column; two titles swapped would still
// pass.
static_assert(std::size(kTitles) == HistoryModel::ColumnCount);

// A null amount gives the same text as zero.
QString amountText(const QVariant &v)
{
    return Formats::money(v.isNull() ? 0.0 : v.toDouble());
}

} // namespace

HistoryModel::HistoryModel(QObject *parent) : QAbstractTableModel(parent) {}

void HistoryModel::setRows(QVector<HistoryRow> rows)
{
    // The rows change between the two reset calls, so that attached views drop their old indexes
    // and read everything again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and a cell has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const HistoryRow &r = m_rows[index.row()];
    const int c = index.column();
    if (role == Qt::TextAlignmentRole) {
        // Holds because the five amount columns stand together in the enum; a column put between
        // them would be right-aligned too.
        const bool amount = c >= ColEntrateCassa && c <= ColUsciteBanca;
        return int((amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case ColMomento:
        return Formats::date(r.moment.date()) + QLatin1Char(' ') +
               r.moment.time().toString(QStringLiteral("HH:mm:ss"));
    case ColAzione:
        return EntryHistory::actionText(r.action);
    case ColId:
        return QString::number(r.entryId);
    case ColData:
        return Formats::date(r.data);
    case ColOperazione:
        return r.descrizione;
    case ColControparte:
        return r.controparte;
    case ColCategoria:
        return r.gruppo;
    case ColBanca:
        return r.banca;
    case ColEntrateCassa:
        return amountText(r.cassaAvere);
    case ColUsciteCassa:
        return amountText(r.cassaDare);
    case ColFuoriCassa:
        return amountText(r.fuoriCassa);
    case ColEntrateBanca:
        return amountText(r.bancaAvere);
    case ColUsciteBanca:
        return amountText(r.bancaDare);
    case ColUtente:
        // The system's user; a row written outside the program names only the
        // engine's user it connected as.
        return r.systemUser.isEmpty() ? r.user : r.systemUser;
    case ColPostazione:
        // Machine "PC1" with address "A" gives "PC1 (A)". An empty address, or one equal to the
        // machine, gives "PC1" alone; an empty machine gives just the address.
        return r.address.isEmpty() || r.address == r.machine
                   ? r.machine
                   : (r.machine.isEmpty()
                          ? r.address
                          : r.machine + QStringLiteral(" (") + r.address + QLatin1Char(')'));
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kTitles[section]);
}

QTableView *newHistoryGrid(HistoryModel *model, const QString &objectName, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(objectName);
    // The view does not take ownership of the model, which stays with its own parent.
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    letTabLeave(grid);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->setMinimumSize(900, 260);
    return grid;
}

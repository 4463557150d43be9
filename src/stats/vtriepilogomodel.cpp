#include "stats/vtriepilogomodel.h"

#include "stats/statsmoney.h"

#include <QColor>

using namespace Stats;

VTRiepilogoModel::VTRiepilogoModel(QObject *parent) : QAbstractTableModel(parent) {}

void VTRiepilogoModel::setRows(const VTRiepilogo &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int VTRiepilogoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int VTRiepilogoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VTRiepilogoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    const VTRiepilogoRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (c == ColDescrizione)
            return r.Descrizione;
        return moneyText(c == ColTotale ? r.Totale() : r.mesi.at(size_t(c - ColGennaio)));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (c == ColDescrizione ? Qt::AlignLeft : Qt::AlignRight));
    case Qt::BackgroundRole:
        return c == ColTotale ? QVariant(QColor(0xE1, 0xE1, 0xFF)) : QVariant();
    case Qt::ToolTipRole:
        return c == ColDescrizione ? r.Descrizione : QVariant();
    default:
        return {};
    }
}

QVariant VTRiepilogoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == ColDescrizione)
        return QStringLiteral("Descrizione");
    if (section == ColTotale)
        return QStringLiteral("Totale");
    if (section >= ColGennaio && section <= ColDicembre)
        return monthName(section - ColGennaio + 1);
    return {};
}

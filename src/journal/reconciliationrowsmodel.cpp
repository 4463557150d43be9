/*
 * Shows the rows of a bank reconciliation as a table in which only the tick can be changed. The
 * model keeps no rows of its own: data() reads them from the reconciliation at each request, and
 * setData() writes a tick back to it before telling the view and the listeners of ticksChanged.
 * Changes made to the rows by other means need a call of reload().
 */
#include "journal/reconciliationrowsmodel.h"

#include "formats/formats.h"
#include "statements/bankreconciliation.h"

#include <QBrush>
#include <QColor>

ReconciliationRowsModel::ReconciliationRowsModel(BankReconciliation &reconciliation,
                                                 QObject *parent)
    : QAbstractTableModel(parent), m_reconciliation(reconciliation)
{
}

void ReconciliationRowsModel::reload()
{
    // The empty reset makes attached views read everything again, and it also drops their
    // selection and current cell.
    beginResetModel();
    endResetModel();
}

int ReconciliationRowsModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows; without this a tree-like
    // view would find the whole table under each cell.
    return parent.isValid() ? 0 : m_reconciliation.size();
}

int ReconciliationRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReconciliationRowsModel::data(const QModelIndex &index, int role) const
{
    // The check on the row covers an index kept from before the reconciliation lost rows.
    if (!index.isValid() || index.row() >= m_reconciliation.size())
        return {};
    const BankReconciliation::Row &r = m_reconciliation.row(index.row());
    const int c = index.column();
    if (role == Qt::CheckStateRole && c == ColTick)
        return r.ticked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) {
        switch (c) {
        case ColData:
            return Formats::date(r.entry.date);
        case ColOperazione:
            return r.entry.operation.simplified();
        case ColEntrate:
            return r.entry.bankIn.isZero() ? QString() : Formats::money(r.entry.bankIn);
        case ColUscite:
            return r.entry.bankOut.isZero() ? QString() : Formats::money(r.entry.bankOut);
        case ColEstratto:
            // Without a statement there is nothing to compare with, so the cell stays empty rather
            // than calling each entry absent. With one, a movement of 0 or more counts as found
            // and a negative one as missing.
            if (!m_reconciliation.statement())
                return QString();
            return r.movement >= 0 ? QStringLiteral("sì") : QStringLiteral("non presente");
        }
        return {};
    }
    // The tooltip keeps the line breaks and spacing that the cell's text drops.
    if (role == Qt::ToolTipRole && c == ColOperazione)
        return r.entry.operation;
    if (role == Qt::TextAlignmentRole) {
        if (c == ColEntrate || c == ColUscite)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c == ColData || c == ColEstratto)
            return int(Qt::AlignCenter);
    }
    if (role == Qt::ForegroundRole && (c == ColUscite || (c == ColEstratto && r.movement < 0)))
        return QBrush(QColor(0xc0, 0x00, 0x00));
    return {};
}

bool ReconciliationRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != ColTick || role != Qt::CheckStateRole)
        return false;
    // Only a full check ticks the row; a partial one counts as unticked. The change comes before
    // both signals, so a slot that reads the reconciliation finds the new tick.
    m_reconciliation.setTicked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index);
    emit ticksChanged();
    return true;
}

Qt::ItemFlags ReconciliationRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Views let the user toggle a check box only with this flag, so the one column setData()
    // accepts is also the one offered.
    if (index.column() == ColTick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ReconciliationRowsModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const
{
    // The names stand in the order of the column numbers, the first being the tick's blank
    // heading, so moving a column means moving its name here.
    static const char *const names[ColumnCount] = {"",        "Data",   "Operazione",
                                                   "Entrate", "Uscite", "Estratto conto"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return QString::fromUtf8(names[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

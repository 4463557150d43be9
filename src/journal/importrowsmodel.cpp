/*
 * Shows the rows of a statement preview in a grid and carries the user's ticks, categories and
 * counterparts back to it. The model keeps no rows of its own: data, flags and stateText read the
 * preview at each call, and setData writes to it. Whoever rebuilds the preview must therefore call
 * reload afterwards. ticksChanged is sent after a reload and after an accepted tick, so that a
 * listener can follow what is selected.
 */
#include "journal/importrowsmodel.h"

#include "formats/formats.h"
#include "statements/importpreview.h"
#include "statements/statementtext.h"
#include "store/tdm.h"
#include "store/win1252.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

// What the grid shows of a text in its cell and in its tip.
constexpr int kCellChars = 300;
// Also limits the state column, in the cell as well as in the tip.
constexpr int kTipChars = 1000;

} // namespace

// Keeps a reference, so the preview must outlive the model.
ImportRowsModel::ImportRowsModel(ImportPreview &preview, QObject *parent)
    : QAbstractTableModel(parent), m_preview(preview)
{
}

// The preview has already changed when this runs, so nothing happens between the two reset calls;
// they make the views ask for everything again. The ticks may have changed with it, hence the
// signal.
void ImportRowsModel::reload()
{
    beginResetModel();
    endResetModel();
    emit ticksChanged();
}

int ImportRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_preview.size();
}

int ImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// An unreadable row gives its problem and nothing else. For the others the notes add up: a row
// already present whose text was cut reads "già presente; testo tagliato a ... caratteri". A row
// with nothing to note gives an empty text.
QString ImportRowsModel::stateText(int row) const
{
    const ImportRow &r = m_preview.row(row);
    if (!r.movement.readable())
        return QStringLiteral("illeggibile: ") + r.movement.problem;
    QStringList notes;
    if (r.settles != 0)
        notes << QStringLiteral("salda: ") + r.settlesText;
    // A row marked both present and probable is reported as present; data picks its colour in the
    // same order.
    if (r.present)
        notes << QStringLiteral("già presente");
    else if (r.probable)
        notes << QStringLiteral("probabile doppione: una scrittura inserita a mano ha lo stesso "
                                "giorno e lo stesso importo");
    if (!r.closedReason.isEmpty())
        notes << r.closedReason;
    if (r.cut)
        notes
            << QStringLiteral("testo tagliato a %1 caratteri").arg(ImportPreview::kOperationWidth);
    if (!r.movement.replaced.isEmpty())
        notes << QStringLiteral("caratteri sostituiti: ") +
                     r.movement.replaced.join(QStringLiteral(", "));
    return notes.join(QStringLiteral("; "));
}

QVariant ImportRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_preview.size())
        return {};
    const ImportRow &r = m_preview.row(index.row());
    const StatementMovement &m = r.movement;
    const int c = index.column();
    if (role == Qt::CheckStateRole && c == ColTick)
        return r.ticked ? Qt::Checked : Qt::Unchecked;
    // The three roles share one switch. The tip differs by its longer text, the edit role by
    // giving the stored category and counterpart without the defaults.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
        switch (c) {
        case ColData:
            return m.booking.isValid() ? Formats::date(m.booking) : QString();
        case ColTesto:
            // A cell lays out all it is given, however long.
            return StatementText::shortened(m.text,
                                            role == Qt::ToolTipRole ? kTipChars : kCellChars);
        case ColEntrate:
            // The sign of the cents picks the column, and the amount is shown without it: -1250
            // leaves Entrate empty and shows 12.5, as money, under Uscite. Zero leaves both empty.
            return m.cents > 0 ? Formats::money(double(m.cents) / 100.0) : QString();
        case ColUscite:
            return m.cents < 0 ? Formats::money(double(-m.cents) / 100.0) : QString();
        case ColOperazione:
            return m.readable() ? r.operation : QString();
        case ColCategoria:
            // The editor gets what is stored, even if empty; given the default instead, it could
            // hand it back as the user's own choice. Unreadable rows show no default either.
            if (role == Qt::EditRole || !m.readable())
                return r.category;
            return r.category.isEmpty() ? m_preview.defaultCategory() : r.category;
        case ColControparte:
            if (role == Qt::EditRole || !m.readable())
                return r.counterpart;
            return r.counterpart.isEmpty() ? QStringLiteral("Generica") : r.counterpart;
        case ColStato:
            return StatementText::shortened(stateText(index.row()), kTipChars);
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && (c == ColEntrate || c == ColUscite))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::TextAlignmentRole && c == ColData)
        return int(Qt::AlignCenter);
    // The first match wins. Unreadable, present and probable colour the whole row; the green and
    // red of the amounts are left for rows that are none of these.
    if (role == Qt::ForegroundRole) {
        if (!m.readable())
            return QBrush(QColor(0xa0, 0x00, 0x00));
        if (r.present)
            return QBrush(QColor(0x80, 0x80, 0x80));
        if (r.probable)
            return QBrush(QColor(0xa0, 0x50, 0x00));
        if (c == ColEntrate)
            return QBrush(QColor(0x00, 0x80, 0x00));
        if (c == ColUscite)
            return QBrush(QColor(0xc0, 0x00, 0x00));
        // What nothing proposed is written as the defaults, shown in italics.
    }
    // The same conditions under which the display role puts in a default, so the italics mark
    // exactly those cells.
    if (role == Qt::FontRole && m.readable() &&
        ((c == ColCategoria && r.category.isEmpty()) ||
         (c == ColControparte && r.counterpart.isEmpty()))) {
        QFont f;
        f.setItalic(true);
        return f;
    }
    if (role == Qt::BackgroundRole && !m.readable())
        return QBrush(QColor(0xff, 0xec, 0xec));
    return {};
}

bool ImportRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const int row = index.row();
    if (index.column() == ColTick && role == Qt::CheckStateRole) {
        // The preview may refuse the tick; the cell then stays as it was and no signal goes out.
        if (!m_preview.setTicked(row, value.toInt() == Qt::Checked))
            return false;
        emit dataChanged(index, index);
        emit ticksChanged();
        return true;
    }
    if (role != Qt::EditRole || !m_preview.row(row).movement.readable())
        return false;
    // Checked before the preview is touched: one character that cannot be stored refuses the whole
    // text and leaves the old value. A null result means none was found.
    const QChar bad = Win1252::firstUnencodable(value.toString());
    if (!bad.isNull()) {
        DM->Notifica(
            QStringLiteral("Il carattere \"%1\" non può essere salvato nell'archivio.").arg(bad));
        return false;
    }
    if (index.column() == ColCategoria)
        m_preview.setCategory(row, value.toString());
    else if (index.column() == ColControparte)
        m_preview.setCounterpart(row, value.toString());
    else
        return false;
    // No roles are named, so the view reads them all again, the italics of a default included.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ImportRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const ImportRow &r = m_preview.row(index.row());
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColTick && r.tickable())
        f |= Qt::ItemIsUserCheckable;
    // Must agree with setData, which refuses the same columns and unreadable rows; otherwise an
    // editor would open whose text is then dropped.
    if ((index.column() == ColCategoria || index.column() == ColControparte) &&
        r.movement.readable())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // One title for each column, in the order of the enum; the tick column's is empty.
    static const char *const names[] = {
        "",           "Data",      "Testo",       "Entrate Banca", "Uscite Banca",
        "Operazione", "Categoria", "Controparte", "Stato"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QString();
}

/*
 * Turns the register's row set into what a table view asks for: formatted text, colours, alignment
 * and the paperclip. The model copies no entries; data() reads them from the register at each
 * call, so the register's before and after signals are passed on as Qt's begin and end calls. Its
 * own state is the number of documents per entry id, handed in through setDocumentCounts() and
 * used for the icon and the tooltip.
 */
#include "journal/registergridmodel.h"

#include "formats/formats.h"
#include "journalcore/journalregister.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>

namespace {

const QColor kOutColour(0xc0, 0x00, 0x00);

// An amount column: nothing where the entry moved nothing, so the eye finds the
// columns an entry really touches; balances always show.
QString amountCell(double value, bool always)
{
    // Rounding comes before the test, so a tiny floating-point remainder also leaves the cell
    // empty.
    if (!always && Formats::roundCents(value) == 0.0)
        return QString();
    return Formats::money(value);
}

// The grid shows one line per entry: line breaks of a long operation become blanks.
QString oneLine(QString text)
{
    // The pair goes first: "a\r\nb" becomes "a b", while replacing the single characters first
    // would leave two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

RegisterGridModel::RegisterGridModel(const JournalRegister &r, QObject *parent)
    : QAbstractTableModel(parent), m_register(r)
{
    // Views must hear of a change before the rows move and again afterwards, so this relies on the
    // register emitting its signals in pairs around the change. A removed row is given by its
    // position before the removal, an inserted one by the position it will take.
    connect(&r, &JournalRegister::aboutToReset, this, &RegisterGridModel::beginResetModel);
    connect(&r, &JournalRegister::reset, this, &RegisterGridModel::endResetModel);
    connect(&r, &JournalRegister::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(&r, &JournalRegister::rowRemoved, this, &RegisterGridModel::endRemoveRows);
    connect(&r, &JournalRegister::aboutToInsertRow, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(&r, &JournalRegister::rowInserted, this, &RegisterGridModel::endInsertRows);
    connect(&r, &JournalRegister::rowsChanged, this, [this](int first, int last) {
        emit dataChanged(index(first, 0), index(last, VTTotali::ColumnCount - 1));
    });
}

const VTTotali &RegisterGridModel::rows() const
{
    return m_register.rowSet();
}

int RegisterGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows().size();
}

int RegisterGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : VTTotali::ColumnCount;
}

QVariant RegisterGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const VTTotali &set = rows();
    const int r = index.row();
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (c) {
        case VTTotali::ColData:
            return Formats::date(set.date(r));
        case VTTotali::ColOperazioneControparte:
            return oneLine(set.operation(r) + QStringLiteral(" - ") + set.counterpart(r));
        case VTTotali::ColFuoriCassa:
            return amountCell(set.amount(r, VTTotali::FuoriCassa), false);
        case VTTotali::ColAvereC:
            return amountCell(set.amount(r, VTTotali::AvereC), false);
        case VTTotali::ColDareC:
            return amountCell(set.amount(r, VTTotali::DareC), false);
        case VTTotali::ColAvereB:
            return amountCell(set.amount(r, VTTotali::AvereB), false);
        case VTTotali::ColDareB:
            return amountCell(set.amount(r, VTTotali::DareB), false);
        case VTTotali::ColSaldoCassa:
            return amountCell(set.amount(r, VTTotali::SaldoCassa), true);
        case VTTotali::ColSaldoBanca:
            return amountCell(set.amount(r, VTTotali::SaldoBanca), true);
        }
        return {};
    case Qt::DecorationRole:
        // The id being present is enough for the clip, so the counts must leave out entries with
        // zero documents: such an entry would get a clip but no count in its tooltip.
        if (c == VTTotali::ColOperazioneControparte && m_documents.contains(set.id(r))) {
            // Built at the first call that needs it, when the application object exists, and
            // shared by later calls.
            static const QIcon clip(QStringLiteral(":/pictures/graffetta.svg"));
            return clip;
        }
        return {};
    case Qt::ToolTipRole:
        if (c != VTTotali::ColOperazioneControparte)
            return {};
        // value() gives 0 for an id that is not in the hash. The tooltip keeps the line breaks
        // that the cell flattens, and arg() works on the last piece alone, so a "%1" typed in an
        // operation stays as it is.
        if (const int n = m_documents.value(set.id(r)); n > 0)
            return set.operation(r) + QStringLiteral(" - ") + set.counterpart(r) +
                   (n == 1 ? QStringLiteral("\n1 documento allegato")
                           : QStringLiteral("\n%1 documenti allegati").arg(n));
        return set.operation(r) + QStringLiteral(" - ") + set.counterpart(r);
    case Qt::TextAlignmentRole:
        if (c == VTTotali::ColData)
            return int(Qt::AlignCenter);
        if (c == VTTotali::ColOperazioneControparte)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        // Just the weight is set; Qt's styled delegate takes family and size from the view.
        // RegisterStrips::fitColumns() measures the date column in bold to match.
        if (c == VTTotali::ColData) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        if (c == VTTotali::ColDareC || c == VTTotali::ColDareB)
            return QBrush(kOutColour);
        return {};
    default:
        return {};
    }
}

void RegisterGridModel::setDocumentCounts(QHash<int, int> counts)
{
    if (counts == m_documents)
        return;
    m_documents = std::move(counts);
    // With no rows there is no valid index to report. The counts affect the icon and tooltip of
    // the operation column alone, so nothing else is reported.
    if (rowCount() > 0)
        emit dataChanged(index(0, VTTotali::ColOperazioneControparte),
                         index(rowCount() - 1, VTTotali::ColOperazioneControparte),
                         {Qt::DecorationRole, Qt::ToolTipRole});
}

QVariant RegisterGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The register draws its own two-level headings above the grid; these names
    // serve screen readers and anyone showing the header.
    static const char *const names[VTTotali::ColumnCount] = {"DATA",    "OPERAZIONE", "Fuori Cassa",
                                                             "Entrate", "Uscite",     "Entrate",
                                                             "Uscite",  "Cassa",      "Banca"};
    // The range is checked before the array is read; the names must stay in the order of
    // VTTotali::Column.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < VTTotali::ColumnCount)
        return QString::fromLatin1(names[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

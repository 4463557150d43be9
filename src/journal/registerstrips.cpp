/*
 * Builds the strips that frame the register's grid, headings and opening balances above, sums and
 * closing balances below, with cells tied to ranges of grid columns. The constructor creates the
 * cells, show() writes the register's figures into them, and fitColumns() sizes the grid's columns
 * from the row values and from the widths those cell texts need. After new figures, show()
 * therefore has to run before fitColumns(), or the columns are fitted to the old texts.
 */
#include "journal/registerstrips.h"

#include "formats/formats.h"
#include "journalcore/journalregister.h"
#include "widgets/columnstrip.h"
#include "widgets/moneywidth.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

const QString kHeadingStyle =
    QStringLiteral("QLabel { background: #dfe6f1; color: #1c2b45; border: 1px solid #aab6c8;"
                   " font-weight: bold; }");

} // namespace

// The window is both the owner and the parent of the strips' widgets. It must not be null, since
// the build steps cast parent() back to a widget and read its font at once.
RegisterStrips::RegisterStrips(QTableView *grid, QWidget *window) : QObject(window), m_grid(grid)
{
    buildHeadings();
    buildTotals();
}

void RegisterStrips::buildHeadings()
{
    auto *window = static_cast<QWidget *>(parent());
    const int line = window->fontMetrics().height() + 8;
    m_above = new QWidget(window);
    auto *v = new QVBoxLayout(m_above);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    // Cells are given by first and last grid column, then row and number of rows. "CASSA" covers
    // columns 3 to 4 in row 0, above "Entrate" (3) and "Uscite" (4) in row 1, while "DATA" fills
    // both rows. The literal column numbers must follow VTTotali::Column.
    m_headings = new ColumnStrip(m_grid, 2, m_above, line);
    auto heading = [this](const QString &text, int first, int last, int row, int rows) {
        StripCell *l = m_headings->addCell(first, last, row, rows, Qt::AlignHCenter, kHeadingStyle);
        l->setWordWrap(true); // "Fuori Cassa" takes two lines when its column is narrow
        l->setFullText(text);
    };
    heading(QStringLiteral("DATA"), 0, 0, 0, 2);
    heading(QStringLiteral("OPERAZIONE"), 1, 1, 0, 2);
    heading(QStringLiteral("Fuori Cassa"), 2, 2, 0, 2);
    heading(QStringLiteral("CASSA"), 3, 4, 0, 1);
    heading(QStringLiteral("Entrate"), 3, 3, 1, 1);
    heading(QStringLiteral("Uscite"), 4, 4, 1, 1);
    heading(QStringLiteral("BANCA"), 5, 6, 0, 1);
    heading(QStringLiteral("Entrate"), 5, 5, 1, 1);
    heading(QStringLiteral("Uscite"), 6, 6, 1, 1);
    heading(QStringLiteral("SALDI"), 7, 8, 0, 1);
    heading(QStringLiteral("Cassa"), 7, 7, 1, 1);
    heading(QStringLiteral("Banca"), 8, 8, 1, 1);
    v->addWidget(m_headings);

    // Columns 3 to 6 hold movements of the period and have no opening figure. The caption's cell
    // is not kept because its text stays the same.
    m_openings = new ColumnStrip(m_grid, 1, m_above, line);
    const QString openingStyle = QStringLiteral("QLabel { font-style: italic; color: #334; }");
    m_openings->addCell(0, 1, 0, 1, Qt::AlignRight, openingStyle)
        ->setFullText(QStringLiteral("Riporti del periodo precedente :"));
    m_openingOffCash = m_openings->addCell(2, 2, 0, 1, Qt::AlignRight, openingStyle);
    m_openingCash = m_openings->addCell(7, 7, 0, 1, Qt::AlignRight, openingStyle);
    m_openingBank = m_openings->addCell(8, 8, 0, 1, Qt::AlignRight, openingStyle);
    v->addWidget(m_openings);
}

void RegisterStrips::buildTotals()
{
    // The totals line: count and sums under their columns, then the total balance.
    auto *window = static_cast<QWidget *>(parent());
    const int line = window->fontMetrics().height() + 8;
    m_totalsStrip = new ColumnStrip(m_grid, 2, window, line + 1);
    const QString totalStyle = QStringLiteral("QLabel { font-weight: bold; }");
    // The same red as kOutColour in registergridmodel.cpp; change both together, or a column and
    // its sum will differ.
    const QString outStyle = QStringLiteral("QLabel { font-weight: bold; color: #c00000; }");
    auto total = [this](int first, int last, int row, const QString &style,
                        Qt::Alignment align = Qt::AlignRight) {
        return m_totalsStrip->addCell(first, last, row, 1, align, style);
    };
    m_count = total(0, 1, 0, totalStyle, Qt::AlignLeft);
    m_count->setObjectName(QStringLiteral("movementCount"));
    m_sumOffCash = total(2, 2, 0, totalStyle);
    m_sumAvereC = total(3, 3, 0, totalStyle);
    m_sumDareC = total(4, 4, 0, outStyle);
    m_sumAvereB = total(5, 5, 0, totalStyle);
    m_sumDareB = total(6, 6, 0, outStyle);
    m_closingCash = total(7, 7, 0, totalStyle);
    m_closingBank = total(8, 8, 0, totalStyle);
    total(4, 6, 1, totalStyle)->setFullText(QStringLiteral("SALDO TOTALE :"));
    m_totalBalance = total(7, 8, 1,
                           QStringLiteral("QLabel { font-weight: bold;"
                                          " background: #fff6d5; border: 1px solid #d8c17a; }"));
}

// Only texts change here. The column widths stay as they are until fitColumns() is called.
void RegisterStrips::show(const JournalRegister &r)
{
    const VTTotali::Totals &t = r.totals();
    const BalanceSet &opening = r.openings();
    const BalanceSet &closing = r.closing();
    m_count->setFullText(QStringLiteral("NUMERO MOVIMENTI : ") + QString::number(t.count));
    m_sumOffCash->setFullText(Formats::money(r.offCashSum()));
    m_sumAvereC->setFullText(Formats::money(t.AvereC));
    m_sumDareC->setFullText(Formats::money(t.DareC));
    m_sumAvereB->setFullText(Formats::money(t.AvereB));
    m_sumDareB->setFullText(Formats::money(t.DareB));
    m_closingCash->setFullText(Formats::money(closing.cash));
    m_closingBank->setFullText(Formats::money(closing.bank));
    m_totalBalance->setFullText(Formats::money(closing.total));
    m_openingOffCash->setFullText(Formats::money(opening.offCash));
    m_openingCash->setFullText(Formats::money(opening.cash));
    m_openingBank->setFullText(Formats::money(opening.bank));
}

// Returns the width the columns need together: the fixed ones plus the minimum of the operation
// column, whose own section is not resized here. With fixed columns of 700 and a strip minimum of
// 45, the result is 760, because that column counts for at least 60.
int RegisterStrips::fitColumns(const VTTotali &rows)
{
    // Each amount column as wide as its widest value, found from the values' range in
    // one pass over the numbers rather than by measuring every cell's text; each
    // column at least as wide as the texts of the strips above and below it.
    const QFontMetrics plain(m_grid->font());
    const int padding = 10;
    int widths[VTTotali::ColumnCount] = {};
    QFont boldFont = m_grid->font();
    boldFont.setBold(true);
    // Measured in bold because the grid model shows its dates in bold.
    widths[VTTotali::ColData] =
        QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("00/00/0000")) + padding;
    double low[VTTotali::ColumnCount] = {};
    double high[VTTotali::ColumnCount] = {};
    // The amounts in the grid's order, each a column of the row set.
    const VTTotali::Amount order[7] = {VTTotali::FuoriCassa, VTTotali::AvereC, VTTotali::DareC,
                                       VTTotali::AvereB,     VTTotali::DareB,  VTTotali::SaldoCassa,
                                       VTTotali::SaldoBanca};
    // low and high are indexed by position in the order above, not by grid column: 0 belongs to
    // ColFuoriCassa and 6 to the last column. A change in the grid's column order must be made in
    // that list too, or columns get each other's widths.
    for (int i = 0; i < 7; ++i)
        std::tie(low[i], high[i]) = rows.range(order[i]);
    for (int c = VTTotali::ColFuoriCassa; c < VTTotali::ColumnCount; ++c) {
        const int i = c - VTTotali::ColFuoriCassa;
        // The second measure is a floor, so a column with no amounts or small ones still has room
        // for 1000.
        widths[c] = std::max(MoneyWidth::ofRange(plain, low[i], high[i]),
                             MoneyWidth::ofRange(plain, 0, 1000.0)) +
                    padding;
    }
    int stretchMinimum = 0;
    widenByStrips(widths, stretchMinimum);

    QHeaderView *h = m_grid->horizontalHeader();
    int fixed = 0;
    for (int c = 0; c < VTTotali::ColumnCount; ++c) {
        if (c == VTTotali::ColOperazioneControparte)
            continue;
        fixed += widths[c];
        if (h->sectionSize(c) != widths[c])
            h->resizeSection(c, widths[c]);
    }
    return fixed + std::max(stretchMinimum, 60);
}

// Expects an array of VTTotali::ColumnCount widths already filled from the values, and only ever
// raises them. The operation column's entry is neither read nor changed; its need goes into
// stretchMinimum.
void RegisterStrips::widenByStrips(int *widths, int &stretchMinimum) const
{
    // A text over one column widens that column, one over several widens the last of
    // them (or, over the operation column, that column's minimum).
    const int stretch = VTTotali::ColOperazioneControparte;
    const ColumnStrip *strips[] = {m_headings, m_openings, m_totalsStrip};
    for (int pass = 0; pass < 2; ++pass) {
        for (const ColumnStrip *strip : strips) {
            for (const ColumnStrip::Cell &cell : strip->cells()) {
                const bool single = cell.first == cell.last;
                if (single != (pass == 0))
                    continue; // single columns first, so the spans see their widths
                const int needed = cell.label->neededWidth();
                int others = 0;
                bool overStretch = false;
                for (int c = cell.first; c <= cell.last; ++c) {
                    if (c == stretch)
                        overStretch = true;
                    else
                        others += widths[c];
                }
                // If "CASSA" needs 150 over columns of 60 and 70, others is 130 and the last
                // column grows by 20 to 90. If the openings caption over columns 0 and 1 needs 220
                // and the date column has 80, the operation column's minimum becomes 140.
                if (overStretch)
                    stretchMinimum = std::max(stretchMinimum, needed - others);
                else if (needed > others)
                    widths[cell.last] += needed - others;
            }
        }
    }
}

// This and the getters below give back the formatted text that show() last wrote, not a number
// read from the register again.
QString RegisterStrips::openingCashText() const
{
    return m_openingCash->fullText();
}

QString RegisterStrips::openingBankText() const
{
    return m_openingBank->fullText();
}

QString RegisterStrips::openingOffCashText() const
{
    return m_openingOffCash->fullText();
}

QString RegisterStrips::totalBalanceText() const
{
    return m_totalBalance->fullText();
}

#pragma once

#include <QObject>
#include <QString>

class ColumnStrip;
class JournalRegister;
class QTableView;
class QWidget;
class StripCell;
class VTTotali;

// The texts kept over and under the register's grid columns: the two-level headings
// and the balances brought forward above it, the count, sums, closing balances and
// total balance below it; and the column widths that show them and every amount
// whole.
class RegisterStrips final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterStrips)
public:
    // The strips follow the columns of `grid`; they are children of `window`.
    RegisterStrips(QTableView *grid, QWidget *window);

    // Headings and openings, for the place above the grid.
    QWidget *above() const { return m_above; }
    // Count, sums and balances, for the place below the grid.
    ColumnStrip *below() const { return m_totalsStrip; }

    // The register's openings, sums and balances as texts.
    void show(const JournalRegister &journalRegister);
    // Each column as wide as its widest value and its strips' texts; returns the
    // grid width that shows every column's texts whole.
    int fitColumns(const VTTotali &rows);

    QString openingCashText() const;
    QString openingBankText() const;
    QString openingOffCashText() const;
    QString totalBalanceText() const;

private:
    void buildHeadings();
    void buildTotals();
    // The widths from the values, then widened by the texts of the strips.
    void widenByStrips(int *widths, int &stretchMinimum) const;

    QTableView *m_grid;
    QWidget *m_above;
    ColumnStrip *m_headings;
    ColumnStrip *m_openings;
    ColumnStrip *m_totalsStrip;
    StripCell *m_openingOffCash;
    StripCell *m_openingCash;
    StripCell *m_openingBank;
    StripCell *m_count;
    StripCell *m_sumOffCash;
    StripCell *m_sumAvereC;
    StripCell *m_sumDareC;
    StripCell *m_sumAvereB;
    StripCell *m_sumDareB;
    StripCell *m_closingCash;
    StripCell *m_closingBank;
    StripCell *m_totalBalance;
};

#pragma once

#include <QDate>
#include <QString>
#include <QVector>

// The register's row set: one row per selected journal entry, with its running
// balances as they stood after the last refresh, and the totals of the selection.
// The register's grid shows nine of its fields (RegisterGridModel).
class VTTotali final
{
public:
    // The grid's columns, in their order on screen.
    enum Column {
        ColData,
        ColOperazioneControparte,
        ColFuoriCassa,
        ColAvereC,
        ColDareC,
        ColAvereB,
        ColDareB,
        ColSaldoCassa,
        ColSaldoBanca,
        ColumnCount
    };

    // One entry; an empty amount of the journal is 0 here.
    struct Row
    {
        int Id = 0;
        QDate Data;
        double SaldoCassa = 0;
        double SaldoBanca = 0;
        QString Operazione;
        QString OperazioneControparte; // Operazione + " - " + Controparte
        double DareC = 0;              // cash out
        double AvereC = 0;             // cash in
        double DareB = 0;              // bank out
        double AvereB = 0;             // bank in
        QString Controparte;
        QString Banca;
        double FuoriCassa = 0;
        QString Gruppo;
    };

    // Sums of the rows, exact to the millionth like the balances.
    struct Totals
    {
        int count = 0;
        double FuoriCassa = 0;
        double AvereC = 0;
        double DareC = 0;
        double AvereB = 0;
        double DareB = 0;
    };

    // Replaces every row at once, the totals with them.
    void setRows(QVector<Row> rows);

    // One entry changed in place, for a register that follows its own writes: the
    // row of an ID goes, a row comes in at its place in the journal's order (date,
    // then ID, found by binary search). Each returns the first row whose running
    // balances are no longer right, or -1 when nothing changed; the totals follow
    // at once, the balances with runBalances().
    int removeEntry(int id);
    int insertEntry(Row row);
    // Each row's balances from `from` on, running from `cash` and `bank` (in
    // millionths) before row 0 when `from` is 0, from the row before `from` else.
    void runBalances(int from, qint64 cash, qint64 bank);

    const QVector<Row> &rows() const { return m_rows; }
    const Row &row(int index) const { return m_rows.at(index); }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const Totals &totals() const { return m_totals; }

private:
    void computeTotals();

    QVector<Row> m_rows;
    Totals m_totals;
};

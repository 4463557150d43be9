#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QVector>

// The register's row set: one row per selected journal entry, with its running
// balances as they stood after the last refresh, and the totals of the selection.
// It is also the model of the register's grid; the grid shows nine of its fields.
class VTTotali final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VTTotali)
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

    explicit VTTotali(QObject *parent = nullptr);

    // A rebuild: the rows go, new ones are appended, the totals follow at the end.
    // The grid sees one reset for the whole of it.
    void beginRebuild();
    void append(Row row);
    void endRebuild();
    // Replaces every row at once, the totals with them.
    void setRows(QVector<Row> rows);

    const QVector<Row> &rows() const { return m_rows; }
    const Row &row(int index) const { return m_rows.at(index); }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const Totals &totals() const { return m_totals; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void computeTotals();

    QVector<Row> m_rows;
    Totals m_totals;
    bool m_rebuilding = false;
};

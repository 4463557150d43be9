#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

// The register's row set: one row per selected journal entry, with its running
// balances as they stood after the last refresh, and the totals of the selection.
// The register's grid shows nine of its fields (RegisterGridModel).
//
// A whole journal is a million rows and more, so the rows are kept by column: plain
// arrays of IDs, days and amounts (in millionths, like the balances), the operations' texts in one
// block of characters, and the counterparts, banks and categories, which repeat, as numbers into a
// list of their names. A row costs about a hundred bytes beside its operation's text, in a few
// large blocks that go back to the system whole. A `Row` is made on demand.
//
// Copies share the columns until one of them changes (a report keeps the rows it
// was made from while the register goes on).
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

    // The amounts of a row, and its two running balances, by number.
    enum Amount { FuoriCassa, AvereC, DareC, AvereB, DareB, SaldoCassa, SaldoBanca, AmountCount };

    VTTotali();
    ~VTTotali();
    VTTotali(const VTTotali &);
    VTTotali &operator=(const VTTotali &);
    VTTotali(VTTotali &&) noexcept;
    VTTotali &operator=(VTTotali &&) noexcept;

    // Replaces every row at once, the totals with them (OperazioneControparte is made
    // from the operation and the counterpart, whatever the row says).
    void setRows(const QVector<Row> &rows);
    // The rows of a reader, one after the other in the journal's order: room for
    // `count` of them first, then each row, balances included; the totals follow.
    void reserve(int count);
    void append(const Row &row);
    // Gives back the room that appending left over (a little stays, for saves).
    void squeeze();

    // One entry changed in place, for a register that follows writes: the row of an
    // ID goes, a row comes in at its place in the journal's order (date, then ID,
    // found by binary search), or the row of an ID takes new values (and, for a new
    // date, a new place). Each returns the first row whose running balances are no
    // longer right, or -1 when nothing changed; the totals follow at once, the
    // balances with runBalances().
    int removeEntry(int id);
    int insertEntry(const Row &row);
    int replaceEntry(const Row &row);
    // The row at `index`, of the same ID, takes new values where it stands; false,
    // with nothing changed, when they would move it (a new date).
    bool replaceAt(int index, const Row &row);
    // Where insertEntry() would put the row.
    int placeOf(const Row &row) const;
    // Each row's balances from `from` on, running from `cash` and `bank` (in
    // millionths) before row 0 when `from` is 0, from the row before `from` else.
    void runBalances(int from, qint64 cash, qint64 bank);

    // Every row made whole: for small selections and checks, not for a whole journal.
    QVector<Row> rows() const;
    Row row(int index) const;
    int size() const;
    bool isEmpty() const { return size() == 0; }
    const Totals &totals() const;
    // The row of an ID, -1 when none.
    int indexOf(int id) const;

    // One field of a row, without making the row.
    int id(int index) const;
    QDate date(int index) const;
    double amount(int index, Amount which) const;
    // The lowest and highest of an amount over the rows, 0 included.
    std::pair<double, double> range(Amount which) const;
    QString operation(int index) const;
    QString counterpart(int index) const;
    QString bank(int index) const;
    QString category(int index) const;

    // The memory the columns take, in bytes, and the part of it that is the rows'
    // own data (their texts as characters, their amounts, dates and IDs).
    qint64 bytesUsed() const;
    qint64 dataBytes() const;

private:
    struct Data;
    Data &detach();
    void computeTotals();
    std::shared_ptr<Data> d;
};

#pragma once

#include "journalcore/journaldaysums.h"
#include "journalcore/journalmoney.h"
#include "journalcore/registerfilter.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class ArchiveConnection;
class TDM;
class TableView;
class Transaction;

// Cash, bank and off-cash figures as shown; `total` is their exact sum.
struct BalanceSet
{
    double cash = 0;
    double bank = 0;
    double offCash = 0;
    double total = 0;

    static BalanceSet of(const JournalMoney::Figures &f);
};

// The three opening balances of a register filter. When one cannot be computed it
// and those after it (cash, bank, off-cash in that order) are 0 and `failed` is set.
struct OpeningBalances
{
    BalanceSet values;
    bool failed = false;
};

// A register row's balances after its own amounts.
struct RunningValues
{
    double cash = 0;
    double bank = 0;
    double offCash = 0;
};

// What one refresh of the register found.
struct RegisterBalances
{
    OpeningBalances opening;
    BalanceSet closing; // closing.total is the register's total balance
    int rowCount = 0;
};

// The balances of the journal register over the journal view `TPNota`: it selects
// the filter's rows, and while the view reads them fills each row's `ClcSaldoC`,
// `ClcSaldoB` and `ClcFuoriCassa` from the opening balances on, in the same pass.
//
// The opening balances come from sums per day kept for the last few filter texts and
// scopes (JournalDaySums), so moving to another month or period costs no pass over
// the earlier entries; a new text or scope costs one. The sums are read in the view's
// own transaction, so they describe exactly the entries its rows come from. A row the
// view writes moves them by its old and new figures, read in that transaction before
// and after the statement, so saving an entry costs no pass either. Any other write
// in the transaction, and any rollback, drops them.
//
// One instance per register; it owns the view's calc handler while it lives. Opened
// by anyone else, the view's balances start from 0.
class JournalBalances final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalBalances)
public:
    // Called for each selected row, in row order, as the view reads it.
    using RowSink = std::function<void(int row, const RunningValues &values)>;

    explicit JournalBalances(TDM &dm, QObject *parent = nullptr);
    ~JournalBalances() override;

    // Closes the view, selects the filter's rows, opens it again and runs the pass.
    // A database error of the selection itself reaches the caller; one of the
    // opening balances only makes them 0.
    RegisterBalances refresh(const RegisterFilter &filter, const RowSink &perRow = {});

    // The opening balances, from the sums per day.
    OpeningBalances openings(const RegisterFilter &filter);
    // The same figures from three plain SUM statements over the earlier entries, run
    // in `TSGenerico`: the slow way, kept to check the sums per day against.
    static OpeningBalances referenceOpenings(TDM &dm, const RegisterFilter &filter);

    // The view's own writes since its rows were read for `filter`, when they are all
    // that changed (the same filter, the rows as read, every write looked up): by ID,
    // whether the entry now meets the filter. The caller places them in its rows
    // itself; the view's rows then stand out of order (and their balances stale)
    // until the next refresh, which orders them. False when the rows must be read
    // again. A later call gives only later writes.
    // `values`, when given, gets the columns (JournalColumns order) of those that meet
    // the filter, as read right after their last write.
    bool takeOwnWrites(const RegisterFilter &filter, QHash<qint64, bool> &written,
                       QHash<qint64, QVariantList> *values = nullptr);

    // A reader that keeps the rows itself (the register) read `filter`'s rows in the
    // view's transaction, after openings(): the view's own writes from now on are
    // noted against that filter for takeOwnWrites(), whatever rows the view holds.
    void rowsReadFor(const RegisterFilter &filter);

    // Reads the entry with this ID, just saved or deleted by the journal's writer in
    // the view's transaction, into the view's rows (TableView::placeRow), keeping
    // the view's rows as followed by takeOwnWrites().
    void placeWritten(qint64 id);

    // Also called when any program commits a change of the journal on a server
    // archive (its event): the next refresh reads the sums again.
    void dropCache();
    // How many grouped passes over the journal the cache has made so far.
    int passCount() const { return m_passes; }
    // How many refreshes read the rows from the archive (the view's, or a reader's by
    // rowsReadFor()); a refresh on the same filter after the view's own writes places
    // them in the rows held instead.
    int readCount() const { return m_reads; }

private:
    void onRow(TableView &view, int row);
    void beforeWrite(const QVector<QVariant> &stored, const QVector<QVariant> &next);
    void afterWrite();
    std::vector<RegisterFilter> cachedMembers() const;
    void onCommitted();
    // Drops the sums when the transaction ran a write they were not moved by.
    void dropIfUnaccounted();
    // Notes how the entries just written stand against the filter shown.
    void noteWrittenRows();
    bool canReorderInPlace(const RegisterFilter &filter) const;
    // The view's rows in the journal's order, less those that left the filter.
    void reorderView(const QHash<qint64, bool> &written);
    // False (and `out` all 0) when the openings cannot be computed.
    bool openingFigures(const RegisterFilter &filter, JournalMoney::Figures &out);
    const JournalDaySums &daySums(const RegisterFilter &filter);

    struct CacheEntry
    {
        RegisterFilter members;
        JournalDaySums sums;
    };

    QPointer<ArchiveConnection> m_connection;
    QPointer<TableView> m_view;
    QPointer<Transaction> m_viewTransaction;
    std::vector<CacheEntry> m_cache; // most recently used first
    int m_passes = 0;
    int m_reads = 0;
    // The filter whose rows the view shows, as of the view's generation, and how the
    // entries its own writes touched since stand against that filter (by ID: still
    // one of its rows or not). Cleared by anything the view was not told of.
    RegisterFilter m_shown;
    bool m_shownValid = false;
    bool m_shownByReader = false; // rowsReadFor(): the view's rows are not the ones shown
    quint64 m_shownGeneration = 0;
    QHash<qint64, bool> m_writtenRows;
    QHash<qint64, QVariantList> m_writtenValues; // of those still meeting the filter
    // Writes handed out by takeOwnWrites() since the rows were last ordered.
    QHash<qint64, bool> m_takenRows;
    // The transaction's write count the sums account for.
    quint64 m_accountedWrites = 0;
    // The write under way: the IDs it touches and each cached filter's figures of
    // those entries before it; `m_tracking` false when it cannot be followed.
    QVariantList m_writeIds;
    std::vector<JournalDaySums::DayFigures> m_beforeWrite;
    bool m_tracking = false;
    int m_idField = -1;

    // The pass in progress: its sink and the figures after the last row.
    bool m_refreshing = false;
    const RowSink *m_sink = nullptr;
    JournalMoney::Figures m_start;
    JournalMoney::Figures m_running;
    int m_amountFields[5] = {}; // CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, FUORICASSA
    int m_calcFields[3] = {};   // ClcSaldoC, ClcSaldoB, ClcFuoriCassa
};

#pragma once

#include "journalcore/entrysteps.h"
#include "journalcore/journalbalances.h"
#include "journalcore/registerfilter.h"
#include "journalcore/vttotali.h"
#include "store/dberror.h"

#include <QObject>
#include <QVector>

class TDM;
class TableView;

// What the register showed at one moment, for the report and the mail: its rows
// (shared with the row set, not copied), totals, balances and filter.
struct RegisterSnapshot
{
    VTTotali rows;
    VTTotali::Totals totals;
    RegisterBalances balances;
    RegisterFilter filter;
};

// The journal register without its window: the filter shown, the rows it selects
// with their running balances, the totals and the balances brought forward. It reads
// the filter's rows into the row set `VTTotali` in the journal view's transaction,
// running the balances from the openings (JournalBalances) in the same pass, so a
// whole journal is held once, compactly, and not a second time in the journal view.
//
// A window opened over the register (the entry editor, a question, a report) takes
// a hold: while one is held, or while the journal view edits an entry, the register
// neither refreshes nor lets its rows go, so what the window was opened on (and a
// filter text typed before it) is still what the register shows when it closes.
//
// The register writes no entry itself but its deletion: the entry editor saves
// through JournalStore, and the register is told the ID saved (placeEntry), which it
// reads into its rows by that ID alone.
class JournalRegister final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalRegister)
public:
    explicit JournalRegister(TDM &dm, QObject *parent = nullptr);
    ~JournalRegister() override;

    // Keeps the register where it is while it lives.
    class Hold
    {
    public:
        explicit Hold(JournalRegister &r);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        JournalRegister &m_register;
    };
    Hold hold() { return Hold(*this); }
    // True under a hold or while the journal view edits an entry.
    bool isHeld() const;

    // Rebuilds rows, totals and balances for `filter`. All or nothing: a database
    // error reaches the caller with the rows, balances and filter of the last
    // refresh kept (the journal view put back on them). False, with nothing changed,
    // while the register is held.
    bool refresh(const RegisterFilter &filter);
    // The same filter again: after a write, or to read back rows let go.
    bool refresh() { return refresh(m_filter); }

    // Gives the rows back (a whole journal is hundreds of megabytes); the filter
    // stays, for a refresh when the rows are wanted again. False while held.
    bool release();
    bool isReleased() const { return m_released; }
    // True once a refresh has succeeded.
    bool hasShown() const { return m_filter.periodStart.isValid(); }

    const RegisterFilter &filter() const { return m_filter; }
    const VTTotali &rowSet() const { return m_rows; }
    const RegisterBalances &balances() const { return m_balances; }
    const BalanceSet &openings() const { return m_balances.opening.values; }
    const BalanceSet &closing() const { return m_balances.closing; }
    const VTTotali::Totals &totals() const { return m_rows.totals(); }
    // The off-cash column's sum line: the movements with the off-cash brought forward.
    double offCashSum() const;
    RegisterSnapshot snapshot() const;

    // The entries with these IDs, which another program changed, added or deleted,
    // read again by ID and placed in the rows shown (one statement, not the whole
    // filter): a changed entry takes its new values and place, one that now meets the
    // filter comes in, one deleted or no longer meeting it goes; the openings are read
    // again. False, with nothing changed, while held or before a refresh; a database
    // error reaches the caller with the rows as they were.
    bool placeEntries(const QList<qint64> &ids);

    // The row of the entry with this ID, -1 when it is not shown.
    int rowOf(qint64 id) const;
    // An entry JournalStore has just saved or deleted in the journal view's
    // transaction, by its ID: the next refresh() of the same filter places it among
    // the rows (one read by ID) without reading the journal again. The register
    // follows every such write of the journal's writer already; this says so where
    // a window saves.
    void placeEntry(qint64 id);
    // Deletes the shown entry with this ID, as the register read it, and commits;
    // the register then shows the same filter again. The deletion steps run in the
    // same transaction, after the entry's own statement, with the entry as it was.
    // False when the entry is not shown; RowConflictError, with the journal shown
    // as it is now, when another user deleted or changed it; whatever a step throws,
    // with nothing deleted.
    bool removeEntry(qint64 id);
    // A step of every later deletion (payments reopening their due date, documents
    // let go, the guard of a reconciled entry).
    void addDeleteStep(EntryStep step) { m_deleteSteps.append(std::move(step)); }
    // A step of every save of the entry editors opened over the register (the guard
    // of a reconciled entry); the window hands them to each editor it opens.
    void addSaveStep(EntryStep step) { m_saveSteps.append(std::move(step)); }
    const QVector<EntryStep> &saveSteps() const { return m_saveSteps; }

    JournalBalances &journalBalances() { return *m_journal; }

signals:
    // Before and after the rows are replaced.
    void aboutToReset();
    void reset();
    // One row going or coming in at `row`, for a write placed in the rows shown;
    // then the rows from `first` to `last` (their balances) changed.
    void aboutToRemoveRow(int row);
    void rowRemoved();
    void aboutToInsertRow(int row);
    void rowInserted();
    void rowsChanged(int first, int last);

private:
    VTTotali readRows(const RegisterFilter &filter, RegisterBalances &balances);
    // The entries with these IDs as the archive holds them, balances aside; those
    // no longer there are missing.
    // With `where`, only those that meet it.
    QHash<qint64, VTTotali::Row>
    readEntries(const QList<qint64> &ids, const RegisterFilter::Condition *where = nullptr) const;
    // The entries with these IDs placed in the rows shown: those in `entries` replace
    // their row or come in at their place, the others' rows go; the openings read
    // again, the balances run from the first row that moved.
    void place(const QList<qint64> &ids, const QHash<qint64, VTTotali::Row> &entries);
    // The register's own writes since the last refresh placed in the rows shown,
    // without reading them again; false when the rows must be read.
    bool followOwnWrites();
    // The words for the shown row `row` changed or deleted by another user, after the
    // rows are read again.
    [[noreturn]] void conflict(int row, RowConflictError::Kind kind);

    TDM &m_dm;
    TableView &m_view;
    JournalBalances *m_journal;
    VTTotali m_rows;
    RegisterBalances m_balances;
    RegisterFilter m_filter;
    bool m_released = false;
    int m_holds = 0;
    QVector<EntryStep> m_deleteSteps;
    QVector<EntryStep> m_saveSteps;
};

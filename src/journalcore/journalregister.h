#pragma once

#include "journalcore/journalbalances.h"
#include "journalcore/registerfilter.h"
#include "journalcore/vttotali.h"
#include "store/dberror.h"

#include <QObject>

class TDM;
class TableView;

// The entry an editor works on: a new one, or the journal entry with this ID (an
// entry with ID 0 is never listed, so 0 means a new one).
struct EditedEntry
{
    qint64 id = 0;

    bool isNew() const { return id == 0; }
    static EditedEntry newEntry() { return {}; }
    static EditedEntry withId(qint64 id) { return {id}; }
};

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
// running the balances from the openings (JournalBalances) in the same pass; the
// journal view `TDM::TPNota` holds only the entry an editor works on (locate()).
//
// A window opened over the register (the entry editor, a question, a report) takes
// a hold: while one is held, or while the journal view edits an entry, the register
// neither refreshes nor lets its rows go, so the view's current entry cannot move
// under an editor that writes into it.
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
    // Puts the journal view's current row on the entry, read again by its ID, for an
    // editor; false when the register does not show it. RowConflictError (Gone), with
    // the journal shown as it is now, when another user deleted it meanwhile.
    bool locate(const EditedEntry &entry);
    // Deletes the shown entry with this ID and commits; the register then shows
    // the same filter again. False when the entry is not shown; RowConflictError,
    // with the journal shown as it is now, when another user deleted or changed it.
    bool removeEntry(qint64 id);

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
};

#pragma once

#include "journalcore/entrysteps.h"
#include "journalcore/journalbalances.h"
#include "journalcore/registerfilter.h"
#include "journalcore/vttotali.h"

#include <QObject>
#include <QVector>

class TDM;
class TableView;

// What the register showed at one moment, for the report and the mail: its rows
// (shared with the row set, not copied), totals, balances and filter.
struct RegisterSnapshot
{
    QVector<VTTotali::Row> rows;
    VTTotali::Totals totals;
    RegisterBalances balances;
    RegisterFilter filter;
};

// The journal register without its window: the filter shown, the rows it selects
// with their running balances, the totals and the balances brought forward. It sets
// the filter on the journal view `TDM::TPNota` and builds the row set `VTTotali` in
// the same pass that computes the balances (JournalBalances).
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

    // The row of the entry with this ID, -1 when it is not shown.
    int rowOf(qint64 id) const;
    // An entry JournalStore has just saved or deleted, by its ID: read into the rows
    // (one read by ID), so that the next refresh() of the same filter places it
    // among them without reading the journal again. Nothing while the rows are let
    // go or before the first refresh.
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

private:
    QVector<VTTotali::Row> readRows(const RegisterFilter &filter, RegisterBalances &balances);
    // The register's own writes since the last refresh placed in the rows shown,
    // without reading them again; false when the rows must be read.
    bool followOwnWrites();
    // The row set's entry from the journal view's row `viewRow`, balances aside.
    VTTotali::Row entryRow(int viewRow) const;
    // The view's row of the entry, -1 when it holds none.
    int viewRowOf(qint64 id) const;
    void putViewBack();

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
    // The journal view's columns the row set takes.
    struct Fields
    {
        int id, data, descrizione, controparte, banca, gruppo;
        int cassaAvere, cassaDare, bancaAvere, bancaDare, fuoriCassa;
    } m_fields;
};

#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class Query;
class Transaction;

// What a table view reads and how it writes back.
struct ViewConfig
{
    QString table;
    QStringList columns;       // select order; every statement uses all of them
    QString orderBy;           // "ORDER BY ..." or empty
    QStringList unmatched;     // columns left out of row matching (blobs)
    QStringList textColumns;   // stored as NULL when empty; filled in by open() when left empty
    bool cached = false;       // posted changes wait for applyUpdates()
    bool commitAtOnce = false; // every post and delete is committed, rows stay open
    QStringList calculated;    // fields filled by the calc handler, not stored
};

// The rows of one table, read into memory, with a current row and the insert /
// edit / post / cancel / delete cycle. Updates and deletes find their row by
// matching every matched column against the value it had when read ("IS NULL" for
// NULL), so tables without keys work too. A selection condition (SQL with ?
// parameters) narrows what open() reads.
class TableView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableView)
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using Values = QVector<QVariant>;

    TableView(Transaction &tr, ViewConfig config, QObject *parent = nullptr);
    ~TableView() override;

    const ViewConfig &config() const { return m_cfg; }
    Transaction &transaction() const { return m_tr; }

    // Statements, as sent to the engine.
    QString selectSql() const;
    QString insertSql() const;
    QString updateSql(const Values &old) const;
    QString deleteSql(const Values &old) const;
    QString refreshSql(const Values &current) const;

    void setSelection(const QString &where, const QVariantList &params = {});
    QString selection() const { return m_where; }
    QVariantList selectionParams() const { return m_whereParams; }

    // Reads the rows; starts the transaction when it is not active.
    void open();
    void close();
    // Reads again, keeping the current row on the same ID (or position) when it can.
    void reopen();
    bool isOpen() const { return m_state != State::Inactive; }
    // Grows each time the rows are read or let go (open, close): a reader that keeps
    // figures of the rows compares it to learn that they are not the ones it saw.
    quint64 generation() const { return m_generation; }
    // Puts the rows read into another order without reading them again: rows for
    // which `keep` is false go, the others are ordered by `less` (stable), the
    // current row stays the current one when kept, and the calc handler runs again
    // over every row. For a reader that knows, from the archive, how the rows its
    // own writes touched now stand. Only while browsing (not editing, not cached).
    // Empty functions keep every row, or the order.
    void rearrange(const std::function<bool(int row)> &keep,
                   const std::function<bool(int a, int b)> &less);
    // Puts the row a writer of the table just stored into the rows read, as the
    // archive holds it now (one read by ID): the row with that ID takes its values and
    // becomes the current one, or it is added at the end as the current one; a row
    // no longer in the archive goes. Only while browsing (not editing, not cached).
    void placeRow(const QVariant &id);
    // Lets go of the row with this ID, which a writer of the table just deleted (no
    // statement runs); the current row moves on as after remove().
    void forgetRow(const QVariant &id);
    // The stored columns of a row by name, for a writer's value.
    QVariantMap rowValues(int row) const;
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool locate(const QString &field, const QVariant &value);

    int fieldIndex(const QString &field) const; // stored and calculated, -1 if unknown
    bool isTextField(const QString &field) const;
    QVariant value(const QString &field) const; // of the current row
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int field) const;
    // Writes a field of the current row, entering edit state first when browsing.
    void setValue(const QString &field, const QVariant &value);
    void setCalcValue(int row, const QString &field, const QVariant &value);
    // By index (fieldIndex()), for calc handlers that run once per row read.
    void setCalcValue(int row, int field, const QVariant &value);

    void append();
    void edit();
    // Writes the row (or holds it back, cached). When the write fails, or the commit
    // of a view that commits at once, nothing is stored and the row stays in edit.
    void post();
    void cancel();
    // Deletes the current row; a failed delete or commit keeps the row.
    void remove();
    // post() and remove() throw RowConflictError when another program changed or
    // deleted the row since it was read. This reads the current row again by its ID, as
    // the archive holds it now, and keeps its state (an edit goes on from there);
    // false when the row is no longer in the archive.
    bool reloadCurrent();

    bool hasPendingUpdates() const { return !m_pending.isEmpty(); }
    // Writes the held-back changes, all or none: a failure undoes those already sent
    // and keeps every change held back, to be corrected and applied again or discarded.
    void applyUpdates();
    void discardUpdates();
    // applyUpdates() in its two steps, for WriteGuard: the changes are written but stay
    // held back until settleUpdates(), called once the commit stands, so a commit the
    // archive refuses loses none of them (they are written again, or discarded).
    void writeUpdates();
    void settleUpdates();

    // Called for every row read, in order, right after open() reads it.
    void setCalcHandler(std::function<void(TableView &, int row)> handler);

signals:
    void rowsReset();
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged();
    // A field of the current row got a new value (from any source).
    void fieldChanged(const QString &field);
    // Around each row statement of a view that writes at once (not cached): first
    // the row as stored (empty for an insert) and as it is to be (empty for a
    // delete), then `written` once the statement has succeeded.
    void aboutToWrite(const TableView::Values &stored, const TableView::Values &next);
    void written();

private:
    struct Row
    {
        Values values;
        Values original;
        Values calc;
        quint64 key = 0; // which row this is, while its values change
    };
    // The one change a cached row is waiting for: what it was in the archive (old)
    // and what it is now (values). Later changes to the same row fold into it.
    struct Pending
    {
        enum Kind { Insert, Update, Delete } kind;
        quint64 key;
        Values old;
        Values values;
    };

    QString matchClause(const Values &old, QVariantList &params) const;
    void execInsert(const Values &v);
    void execUpdate(const Values &old, const Values &v);
    void execDelete(const Values &old);
    void executeMatched(Query &q, const Values &old);
    bool rowStillThere(const Values &old) const;
    int pendingFor(quint64 key) const;
    bool isEmptyText(int field, const QVariant &v) const;
    void refreshCurrent();
    void requireCurrent() const;
    void runCalc();

    Transaction &m_tr;
    ViewConfig m_cfg;
    QVector<int> m_matched; // indexes of the matched columns
    QVector<bool> m_isText;
    QVector<bool> m_isBlob;
    QString m_where;
    QVariantList m_whereParams;
    QVector<Row> m_rows;
    QVector<Row> m_snapshot; // rows as of the last apply, for discardUpdates()
    QVector<Pending> m_pending;
    Row m_editBackup;
    int m_current = -1;
    quint64 m_generation = 0;
    int m_insertedAt = -1;
    quint64 m_lastKey = 0;
    State m_state = State::Inactive;
    bool m_typesKnown = false;
    std::function<void(TableView &, int)> m_calc;
};

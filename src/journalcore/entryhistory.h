#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

class TDM;
class Transaction;

// One row of the journal's history (`TSTORICO`): an entry as it was before a change
// or a deletion (as it came in, for an import or a restore), when, by whom, and what
// was done.
struct HistoryRow
{
    qint64 id = 0;      // of the history row, in the order written
    qint64 entryId = 0; // the entry's ID
    QString action;     // ClosingSchema::kChanged, kDeleted, kImported, kRestored
    QDateTime moment;
    QString user;
    QDate data;
    QString descrizione;
    QString controparte;
    QString banca;
    QString gruppo;
    QString tipo;
    // The five amounts as stored (NULL stays NULL): CASSAAVERE, CASSADARE,
    // BANCAAVERE, BANCADARE, FUORICASSA.
    QVariant cassaAvere, cassaDare, bancaAvere, bancaDare, fuoriCassa;
};

// Reads the journal's history and writes deleted entries back. No widgets: the
// windows "Storico" and "Movimenti eliminati" show what this reads.
class EntryHistory final
{
public:
    explicit EntryHistory(TDM &dm) : m_dm(dm) {}

    // Every history row of the entry, oldest first.
    QVector<HistoryRow> ofEntry(qint64 entryId) const;
    // The entries deleted and not restored since whose date lies in the period: the
    // last deletion of each, by date and ID. One whose ID a new entry has taken since
    // stays listed: its restore says why it cannot be done.
    QVector<HistoryRow> deletedIn(const QDate &from, const QDate &to) const;
    // The action as the windows name it ("Modificato", "Eliminato", …).
    static QString actionText(const QString &action);

    enum class Outcome { Restored, Refused, Cancelled };
    // Writes a deleted entry back with its ID and values through the journal's writer
    // (JournalStore::restore), and commits; the archive's trigger records the restore. Refused,
    // with the reason shown, when the entry's date lies in a closed period or an entry with its ID
    // exists; a bank or category deleted since is asked about first. An archive failure escapes
    // with nothing written.
    Outcome restore(const HistoryRow &row);

    // Names the action of the transaction's next writes of entries for the history
    // (ClosingSchema::kImported, kRestored), or none (null). For the journal's writer.
    static void setAction(Transaction &tr, const char *action);

private:
    static HistoryRow readRow(const class Query &q);

    TDM &m_dm;
};

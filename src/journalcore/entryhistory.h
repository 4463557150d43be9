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
    QString user;       // the engine's user (UTENTE)
    QString systemUser; // the system session's user name, NULL outside the program
    QString machine;    // the machine's name
    QString address;    // the connection's remote address, on a server archive
    qint64 origin = 0;  // for a restore: the history row of the deletion it undid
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

    // The history rows of the entry that now has the ID, oldest first. Older archives
    // gave a deleted entry's ID to a later one: the deletion that ended the first
    // tells them apart, and only the rows after it are the later entry's. An entry
    // brought back under a new ID has the rows of its life before.
    QVector<HistoryRow> ofEntry(qint64 entryId) const;
    // The entries deleted and not restored since whose date lies in the period, by
    // date and ID: each deletion on its own, so two entries that once shared an ID
    // are both listed.
    QVector<HistoryRow> deletedIn(const QDate &from, const QDate &to) const;
    // The action as the windows name it ("Modificato", "Eliminato", …).
    static QString actionText(const QString &action);

    enum class Outcome { Restored, Refused, Cancelled };
    // Writes a deleted entry back with its values through the journal's writer
    // (JournalStore::restore), and commits; the archive's trigger records the restore
    // and the deletion it undid. The entry takes back its ID unless another entry has
    // held it since; then it takes a new one, and the user is told which entry came
    // back under which ID. Refused, with the reason shown, when the entry's date lies
    // in a closed period or the deletion was undone already; a bank or category
    // deleted since is asked about first. An archive failure escapes with nothing
    // written.
    Outcome restore(const HistoryRow &row);
    // The ID the last restore gave its entry.
    qint64 restoredId() const { return m_restoredId; }

    // Sets a context variable the history's triggers read for the transaction's next
    // writes of entries (ClosingSchema::kActionVariable, kOriginVariable), or clears it
    // (null). For the journal's writer.
    static void setContext(Transaction &tr, const char *name, const QVariant &value);

private:
    static HistoryRow readRow(const class Query &q);
    QVector<HistoryRow> rowsOf(qint64 entryId) const;

    TDM &m_dm;
    qint64 m_restoredId = 0;
};

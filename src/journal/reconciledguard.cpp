/*
 * Asks before a change breaks a reconciliation and carries the answer into the save: allowsChange
 * records the consent, and the step made by breakStep acts on it within the caller's write.
 */
#include "journal/reconciledguard.h"

#include "journalcore/journalstore.h"
#include "journalcore/reconciliationstore.h"
#include "store/recordwrite.h"
#include "store/tdm.h"

namespace ReconciledGuard {

bool allowsChange(TDM &dm, const JournalEntry &changed)
{
    if (changed.id == 0)
        return true;
    ReconciliationStore store(dm);
    const std::optional<ReconciledMark> mark = store.mark(changed.id);
    if (!mark)
        return true;
    const std::optional<JournalEntry> stored = JournalStore(dm).load(changed.id);
    // The question is put only when the stored and changed entries differ in a way that breaks the
    // mark; an entry no longer stored passes without one.
    if (!stored || !ReconciliationStore::breaksMark(*stored, changed))
        return true;
    if (!dm.Conferma(QStringLiteral("Il movimento è riconciliato: cambiandone la data, la banca o "
                                    "gli importi di banca si rompe %1. Salvare comunque?")
                         .arg(ReconciliationStore::describe(*mark))))
        return false;
    store.allowBreaking(changed.id);
    return true;
}

EntryStep breakStep(bool deleted)
{
    return [deleted](RecordWrite &write, const JournalEntry &entry) {
        ReconciliationStore(write.dm(), &write).breakAllowed(entry.id, deleted);
    };
}

} // namespace ReconciledGuard

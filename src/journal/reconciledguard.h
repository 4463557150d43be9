#pragma once

#include "journalcore/entrysteps.h"
#include "journalcore/journalentry.h"

class TDM;

// The question before a reconciled entry's date, bank or bank amounts change: it
// names the reconciliation the change breaks.
namespace ReconciledGuard {

// True when saving `changed` over the stored entry breaks no reconciliation, or the
// user agreed to break it: the save may then change it, and its step breaks the mark.
bool allowsChange(TDM &dm, const JournalEntry &changed);

// The step of an entry's save (`deleted` false) or deletion that breaks the mark the
// user agreed to break, in the write's own transaction.
EntryStep breakStep(bool deleted);

} // namespace ReconciledGuard

#pragma once

#include "journalcore/journalentry.h"

class TDM;

// The question before a reconciled entry's date, bank or bank amounts change: it
// names the reconciliation the change breaks.
namespace ReconciledGuard {

// True when saving `changed` over the stored entry breaks no reconciliation, or the
// user agreed to break it: its mark is then broken, kept by the reconciliation with
// when and why.
bool allowsChange(TDM &dm, const JournalEntry &changed);

} // namespace ReconciledGuard

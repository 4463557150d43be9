#pragma once

#include <QString>

class TDM;

// The archive's reconciliations of banks with their statements: TESTRATTI (the
// balances an imported statement stated) and TESTRATTIMOVIMENTI (every movement it
// held, written or not), TRICONCILIAZIONI (one row per statement a bank was
// reconciled with) and TRICONCILIATI (one row per journal entry it marked), with the
// trigger that refuses to change or delete a marked entry before its mark is taken
// back.
namespace ReconciliationTables {

// Creates what an archive lacks; each step that fails (already there) is skipped,
// as every step of the schema upgrade is.
void upgrade(TDM &dm);

// The word the trigger's refusal starts with, before the reconciliation's ID.
inline constexpr const char *kRefusalName = "TACCURO_RICONCILIATO";

// The transaction's context variable that names the one entry whose mark the
// program is about to break.
inline constexpr const char *kBreakingVariable = "TACCURO_RICONCILIATO";

// The trigger's refusal in Italian; an empty text for any other engine text.
QString readableRefusal(const QString &engineText);

} // namespace ReconciliationTables

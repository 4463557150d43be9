#pragma once

class TDM;

// The archive's memory of statement imports: TIMPORTAZIONI (one row per import),
// TIMPORTATI (one row per journal entry an import wrote, with the movement's key)
// and TIMPORTAZIONICSV (the CSV layout last used for each bank).
namespace StatementTables {

// Creates what an archive lacks; each step that fails (already there) is skipped,
// as every step of the schema upgrade is.
void upgrade(TDM &dm);

} // namespace StatementTables

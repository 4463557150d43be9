#pragma once

class Transaction;

// The archive's memory of payments and repeated due dates: TPAGAMENTI (one row per
// journal entry that pays a due date, with the amount it pays), TRIPETIZIONI (one row
// per series of repeated due dates: how often, from when, until when or how many
// times) and TRIPETIZIONISCADENZE (which due date is which occurrence of a series).
namespace PaymentTables {

// Creates what an archive lacks; each step that fails (already there) is skipped, as
// every step of the schema upgrade is.
void upgrade(Transaction &tr);

} // namespace PaymentTables

#pragma once

class Transaction;

// The archive's memory of electronic invoices: TFATTUREIMPORTAZIONI (one row per
// import), TFATTURE (one row per invoice imported, keyed so it is imported once),
// TFATTURESCADENZE (the due dates each wrote), TFATTURECONTATTI (the contacts an import
// made), TFATTUREFILE (each original file, kept whole), TFATTUREAZIENDA (the archive's
// own VAT number) and TRUBRICAFISCALE (the contacts' fiscal data, beside TRUBRICA).
namespace InvoiceTables {

// Creates what an archive lacks; each step that fails (already there) is skipped, as
// every step of the schema upgrade is.
void upgrade(Transaction &tr);

} // namespace InvoiceTables

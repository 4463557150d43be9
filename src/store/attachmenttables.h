#pragma once

class Transaction;

// The documents attached to journal entries and due dates: TALLEGATI, one row per
// document with its content, and the trigger that lets a restored entry's documents
// follow it to its new ID.
namespace AttachmentTables {

// Creates what an archive lacks; each step that fails (already there) is skipped,
// as every step of the schema upgrade is.
void upgrade(Transaction &tr);

} // namespace AttachmentTables

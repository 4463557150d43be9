#pragma once

class Transaction;

// The next-ID rule (`ProssimoID`) reads SELECT MAX(ID) of the table it numbers; with
// only an ascending index the engine reads the whole index for it. A descending
// index on ID ("<table>_ID_DESC") gives the highest ID at once.
namespace IdIndexes {

// Gives every table the rule numbers its descending index, where it has none yet;
// one commit per index, so an index the archive cannot take leaves the others.
void add(Transaction &tr);

} // namespace IdIndexes

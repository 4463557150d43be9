#pragma once

#include "statements/csvoptions.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class ImportPreview;
class RecordWrite;
class TDM;
struct JournalEntry;

// Writing the ticked rows of a preview as journal entries, and taking an import
// back. Both run in the journal's transaction `TSTPNota` and are all or nothing.
namespace StatementImport {

struct Result
{
    int imported = 0;
    int skipped = 0;
    int importId = 0;
    QString error; // the Italian reason nothing was written; empty on success
};

// Settles the due date `dueDate` with the entry just written, inside the import's
// transaction; throwing refuses the whole import with its message.
using SettleStep = std::function<void(RecordWrite &write, int dueDate, const JournalEntry &stored)>;

// Writes every ticked row (operation, bank, amount in BANCAAVERE or BANCADARE, the
// booking date; an empty category or counterpart as the predefined category and
// "Generica"), the import and its movements' keys, in one transaction. `csv` is
// kept as the bank's CSV layout when the file was a CSV; `settle` runs for each row
// that settles a due date, in the same transaction.
Result write(TDM &dm, const ImportPreview &preview, const std::optional<CsvOptions> &csv = {},
             const SettleStep &settle = {});

struct Summary
{
    int id = 0;
    QDateTime when;
    QString bank;
    QString fileName;
    QString format;
    int entries = 0;
};

// The most recent import of the bank that is still there to be taken back.
std::optional<Summary> lastImport(TDM &dm, const QString &bank);

// Rows that go with an entry of the import before it is deleted (the due date it
// settled opened again), inside the same transaction.
using RemoveStep = std::function<void(RecordWrite &write, int entry)>;

// Deletes the entries of the import and forgets it, unless any of them was changed
// or deleted since: then nothing changes and the Italian reason comes back.
// `beforeRemove` runs for each entry, in the same transaction.
QString undo(TDM &dm, int importId, const RemoveStep &beforeRemove = {});

// The CSV layout kept for the bank.
std::optional<CsvOptions> csvOptions(TDM &dm, const QString &bank);

// What an entry's columns were when it was written, as a short text that any
// later change alters. `values` in the order of TPNOTA's columns (DESCRIZIONE,
// CONTROPARTE, BANCA, CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, DATA, TIPO, ID,
// FUORICASSA, GRUPPO).
QString fingerprint(const QVariantList &values);

} // namespace StatementImport

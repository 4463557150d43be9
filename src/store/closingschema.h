#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Transaction;

// The tables and triggers that keep the journal a book: the closing date
// (`TCHIUSURA`, one row, ID 1) up to which no entry may be added, changed or deleted,
// and the history (`TSTORICO`) of every change and deletion of an entry. Both are
// kept by the archive's own triggers on `TPNOTA`, so that no program and no plain
// statement can write past them.
namespace ClosingSchema {

// The action a writer names for the history in its transaction's context variable
// (`RDB$SET_CONTEXT('USER_TRANSACTION', 'TACCURO_AZIONE', …)`); without it an update
// is a change and a delete a deletion, and an insert leaves no history.
inline constexpr const char *kActionVariable = "TACCURO_AZIONE";
inline constexpr const char *kChanged = "MODIFICATO";
inline constexpr const char *kDeleted = "ELIMINATO";
inline constexpr const char *kImported = "IMPORTATO";
inline constexpr const char *kRestored = "RIPRISTINATO";
// The deletion (its history row's ID) a restore brings back, in the same way.
inline constexpr const char *kOriginVariable = "TACCURO_ORIGINE";
// The system's user and machine a session writes from, in its attachment's context
// (`USER_SESSION`), for the history's and the closings' rows.
inline constexpr const char *kUserVariable = "TACCURO_UTENTE";
inline constexpr const char *kMachineVariable = "TACCURO_MACCHINA";

// Adds what is missing, each step in its own guard on `tr` (a failing step, as on
// every archive that has it already, is skipped); ends with `tr` active.
void upgrade(Transaction &tr);

// Names the system's user and machine in the attachment's context, for the rows the
// triggers write; a name the archive cannot hold is left out (the row says NULL).
void nameSession(Transaction &tr);

// The triggers that keep the book, as the archive holds them now: one text for each
// that is missing, inactive or not as the program made it; empty when all are sound.
QStringList triggerProblems(Transaction &tr);

// The columns of a history row (TSTORICO), ID first: those of the entry written, who
// wrote it and from where.
QStringList historyColumns();

// "Il periodo fino al dd/mm/yyyy è chiuso: …", the one text of every refusal.
QString closedMessage(const QDate &closedUpTo);

// The engine's text of a failed statement, or the program's own words when the
// failure is a refusal of its triggers (closed period, entry without a date, an action
// word not the program's, a change to the history).
QString readableEngineText(const QString &engineText);

} // namespace ClosingSchema

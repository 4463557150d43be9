#pragma once

#include <QString>
#include <QStringList>

class TDM;
class Transaction;

// What an archive on a Firebird server needs so that several programs keep it at once:
// unique IDs where the rows allow, and triggers that post an event at each change of
// the journal, the contacts and the due dates, so that every program shows the
// others' work. IDs come from the generators of the next-ID rule (NextId), which every
// archive has.
namespace SharedArchive {

// The tables whose IDs the next-ID rule gives.
QStringList idTables();
// The event each watched table's triggers post, "TACCURO_" and the table.
QString eventName(const QString &table);
QStringList eventNames();

// The schema steps of a server archive, each committed on its own and skipped when it
// fails (it is there already, or the rows forbid it); a unique index the rows forbid is
// written to the program's log with the IDs that repeat.
void upgradeSchema(TDM &dm);

// The next ID of a table (NextId::take): no two programs ever get the same.
int nextId(Transaction &tr, const QString &table);
// The first of `count` consecutive new IDs, none of which another program gets.
int nextIds(Transaction &tr, const QString &table, int count);

} // namespace SharedArchive

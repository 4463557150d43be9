#pragma once

#include <QString>
#include <QStringList>

class Transaction;

// The next-ID rule of every archive, embedded or on a server: each table whose IDs the
// program gives has a generator (`TACCURO_ID_<table>`), started above every ID the
// table ever used, those the journal's history still names included, and never moved
// back. A deleted entry's ID is thus never given again: its history and its restore
// stay its own.
namespace NextId {

// The tables numbered by the rule.
QStringList tables();
// The generator of a table, "TACCURO_ID_" and the table.
QString generatorOf(const QString &table);

// A schema step at every opening: makes the generators an archive lacks and moves
// each one past the highest ID its table holds or its history names, so that rows
// written without it (an older release, a plain statement) are never numbered again.
void raiseGenerators(Transaction &tr);

// The first of `count` consecutive new IDs of `table`, none of which another program
// or a later call gets: the generator's next values, moved past the highest ID when
// rows were written without it. Falls back to the highest ID ever used + 1 when the
// archive has no generator for the table (a read-only archive not yet upgraded).
int take(Transaction &tr, const QString &table, int count = 1);

} // namespace NextId

#pragma once

#include "journalcore/journalentry.h"

#include <QMetaType>
#include <QVector>

#include <functional>

class RecordWrite;

// A write of other rows that belongs to the save or the deletion of an entry (a due
// date paid by it, a document attached to it, a guard of a reconciled entry): it runs
// inside the entry's one transaction, after the entry's own statement, with the entry
// as stored (its new ID known) or as it was before its deletion. A step that throws
// takes the whole write back, the entry's own statement included; its message is
// what the user is told.
using EntryStep = std::function<void(RecordWrite &write, const JournalEntry &entry)>;

// What the entry editor's screen may be given in place of a bare JournalEntry: the
// entry (ID 0: a new one, its fields a proposal) and the steps its save runs.
struct JournalEntryEdit
{
    JournalEntry entry;
    QVector<EntryStep> saveSteps;
};
Q_DECLARE_METATYPE(JournalEntryEdit)

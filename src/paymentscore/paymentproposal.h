#pragma once

#include "duedatescore/duedate.h"
#include "journalcore/journalentry.h"

#include <QDate>
#include <QString>

class TDM;

// The journal entry proposed for paying a due date, as the entry editor opens it:
// dated today, or on the due date when that has passed; the due date's counterpart,
// its description as the operation, the category of the counterpart's last entry
// (the predefined one when it has none), and the rest still due going out of the
// cash or of the bank the user last paid from.
namespace PaymentProposal {

JournalEntry entryFor(TDM &dm, const DueDate &dueDate, Money rest, const QDate &today);

// The bank the user last paid a due date from (empty: the cash), kept in the
// settings; remembered from an entry that paid one.
QString lastBank(TDM &dm);
void rememberFrom(TDM &dm, const JournalEntry &paid);

} // namespace PaymentProposal

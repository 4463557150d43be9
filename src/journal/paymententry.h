#pragma once

#include "duedatescore/duedate.h"

#include <QVariant>

class QWidget;

// The payment of a due date as a journal entry: the entry proposed for it
// (PaymentProposal), stored with the due date settled in one transaction. Gives back
// the entry stored (a JournalEntry), nothing when the user let it be.
namespace PaymentEntry {

QVariant open(const DueDate &dueDate, QWidget *parent);

// The question asked when an entry pays more than is left of its due date.
bool confirmOverpayment(Money paid, Money rest);

} // namespace PaymentEntry

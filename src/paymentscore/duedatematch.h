#pragma once

#include "duedatescore/duedate.h"

#include <QVector>

class TDM;

// Which open due date a bank movement settles: one whose rest still due equals the
// movement's amount and whose counterpart is the movement's, or whose description's
// invoice number stands in the movement's text. The best matches only: more than one
// when they match equally well, for the user to choose.
namespace DueDateMatch {

struct Candidate
{
    DueDate dueDate;
    Money rest;
    int score = 0; // 2 the counterpart, 1 the number, 3 both
};

// The open due dates with something left to pay, read once for a whole statement.
QVector<Candidate> openDueDates(TDM &dm);
QVector<Candidate> best(const QVector<Candidate> &open, Money amount, const QString &counterpart,
                        const QString &text);

// The numbers of a description that name a document ("Fattura 2026/15 del 03/05"
// names "2026/15"; dates and plain amounts name nothing).
QStringList documentNumbers(const QString &description);

} // namespace DueDateMatch

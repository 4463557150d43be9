#pragma once

#include "fuzzsupport.h"

#include "statements/statementmovement.h"

namespace Fuzz {

// What every statement reader must give for any file: either an error and no
// movements at all (no half result), or movements each of which is readable, with
// a date and an amount, or says why it is not.
inline void checkStatementRead(const StatementRead &r)
{
    FUZZ_CHECK(!r.format.isEmpty(), "the read names its format");
    if (!r.ok()) {
        FUZZ_CHECK(r.movements.isEmpty(), "a refused file gives no movements");
        return;
    }
    FUZZ_CHECK(!r.movements.isEmpty(), "a file read without error has movements");
    for (const StatementMovement &m : r.movements) {
        if (m.readable()) {
            FUZZ_CHECK(m.booking.isValid(), "a readable movement has its date");
            FUZZ_CHECK(m.cents != 0, "a readable movement has its amount");
            // The largest amount the journal's columns hold is 15 digits before the
            // decimals; any reader that reads more must refuse the movement.
            FUZZ_CHECK(m.cents > -100'000'000'000'000'000LL && m.cents < 100'000'000'000'000'000LL,
                       "a readable amount fits the journal");
        } else {
            FUZZ_CHECK(!m.problem.trimmed().isEmpty(), "an unreadable movement says why");
        }
        FUZZ_CHECK(m.line >= 0, "a movement's line is never negative");
    }
    for (const std::optional<StatementBalance> &b : {r.opening, r.closing})
        if (b) {
            FUZZ_CHECK(b->date.isValid(), "a stated balance has its day");
            FUZZ_CHECK(b->cents > -100'000'000'000'000'000LL &&
                           b->cents < 100'000'000'000'000'000LL,
                       "a stated balance fits the journal");
        }
    r.balancesDisagree(); // any sum of movements, without overflow
}

} // namespace Fuzz

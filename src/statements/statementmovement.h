#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <limits>
#include <optional>

// One movement of a bank statement as a reader found it. Amounts are signed whole
// cents: money into the account is positive, money out negative.
struct StatementMovement
{
    QDate booking;     // the booking date, which becomes the entry's date
    QString text;      // what the bank says of the movement, whole
    qint64 cents = 0;  // signed
    QString reference; // the bank's own identifier of the movement; empty when none
    // Why the movement could not be read; empty for a readable one. An unreadable
    // movement keeps whatever was read of it, to be shown beside the reason.
    QString problem;
    int line = 0; // where it starts in the file (1-based), 0 when unknown
    // Characters of the text that the archive cannot hold, as "ő → o"; filled when
    // the text is made to fit Windows-1252.
    QStringList replaced;
    // The account the movement is of (an IBAN, the bank's account number), as the
    // file names it; empty when it names none.
    QString account;

    bool readable() const { return problem.isEmpty(); }
};

// A balance the bank states, signed whole cents (an overdraft negative), with the
// day the bank gives it.
struct StatementBalance
{
    QDate date;
    qint64 cents = 0;

    bool operator==(const StatementBalance &) const = default;
};

// What a reader made of a file: its movements in file order, or, when the file as a
// whole could not be read, an error and no movements at all.
struct StatementRead
{
    QString format; // "CAMT.053", "OFX", "QIF", "CSV"
    QVector<StatementMovement> movements;
    QString error; // the Italian reason the whole file was refused; empty on success
    // The balances the file states for its account, where it states them: before its
    // first movement and after its last. A file of several accounts states none.
    std::optional<StatementBalance> opening;
    std::optional<StatementBalance> closing;

    bool ok() const { return error.isEmpty(); }
    // The readable movements' sum, in cents; a million of the largest amounts the
    // archive holds would pass what 64 bits hold, so the sum stops at their limits.
    qint64 movementsCents() const
    {
        qint64 sum = 0;
        for (const StatementMovement &m : movements)
            if (m.readable() && __builtin_add_overflow(sum, m.cents, &sum))
                return m.cents < 0 ? std::numeric_limits<qint64>::min()
                                   : std::numeric_limits<qint64>::max();
        return sum;
    }
    // True when the file states both balances and its opening balance plus its
    // readable movements does not make its closing one.
    bool balancesDisagree() const
    {
        return opening && closing &&
               __int128(opening->cents) + movementsCents() != __int128(closing->cents);
    }
    // The accounts the movements are of, each once, in file order.
    QStringList accounts() const
    {
        QStringList all;
        for (const StatementMovement &m : movements)
            if (!m.account.isEmpty() && !all.contains(m.account))
                all << m.account;
        return all;
    }
};

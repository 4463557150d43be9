#include "duedatescore/duedatestore.h"
#include "journalcore/closedperiod.h"
#include "journalcore/journalstore.h"
#include "paymentscore/duedatepayments.h"
#include "paymentscore/paymentproposal.h"
#include "paymentscore/paymentrefused.h"
#include "paymentscore/paymentstore.h"
#include "paymentscore/seriesstore.h"
#include "store/dberror.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "support/printers.h"
#include "support/serverfixture.h"

#include <functional>

namespace {

// Far enough ahead that no occurrence of a series is past when the tests run.
const int kYear = QDate::currentDate().year() + 2;

QDate d(int m, int day)
{
    return {kYear, m, day};
}

DueDate dueDate(const QDate &date, const QString &description, qint64 cents,
                const QString &counterpart = QStringLiteral("Rossi"))
{
    DueDate due;
    due.date = date;
    due.description = description;
    due.counterpart = counterpart;
    due.amount = Money::fromCents(cents);
    return due;
}

JournalEntry paying(const DueDate &due, qint64 cents, bool bank = false)
{
    JournalEntry e;
    e.date = due.date;
    e.operation = due.description;
    e.counterpart = due.counterpart;
    e.category = QStringLiteral("Generica");
    if (bank) {
        e.bank = QStringLiteral("Banca Test");
        e.bankOut = Money::fromCents(cents);
    } else {
        e.cashOut = Money::fromCents(cents);
    }
    return e;
}

} // namespace

class DueDatePaymentsTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }

    DueDate stored(const DueDate &due) { return DueDateStore(*dm).save(due); }

    // What another reader of the archive finds: the due date's completion and what
    // its payments add up to, in cents, and how many entries the journal holds.
    QVariantList state(int dueDate)
    {
        return firstRow(archive(),
                        "SELECT (SELECT COMPLETATO FROM TSCADENZE WHERE ID = ?), "
                        "(SELECT CAST(SUM(IMPORTO) * 100 AS BIGINT) FROM TPAGAMENTI WHERE "
                        "SCADENZA = ?), (SELECT COUNT(*) FROM TPNOTA) FROM RDB$DATABASE",
                        {dueDate, dueDate});
    }

    int entries() { return state(0).value(2).toInt(); }
};

// A payment in full completes the due date; payments in parts leave it open with the
// rest until they add up to it; each is one entry, linked, in one transaction.
TEST_F(DueDatePaymentsTest, PaysInFullOrInParts)
{
    QList<RecordChange> heard;
    QObject::connect(dm->Changes, &RecordChanges::changed,
                     [&](const RecordChange &c) { heard << c; });
    const int before = entries();
    const DueDate rent = stored(dueDate(d(5, 3), "Affitto", 10000));
    heard.clear();

    const JournalEntry first = payDueDate(*dm, rent, paying(rent, 3000));
    EXPECT_GT(first.id, 0);
    EXPECT_EQ(state(rent.id), QVariantList({0, 3000, before + 1}));
    QStringList tables;
    for (const RecordChange &c : heard)
        tables << c.table;
    EXPECT_EQ(tables, QStringList({"TPNOTA", "TPAGAMENTI", "TSCADENZE"}));
    RecordWrite look(*dm, *dm->TSGenerico);
    EXPECT_EQ(DueDatePayments(*dm, look).restOf(rent), Money::fromCents(7000));

    const DueDate read = *DueDateStore(*dm).load(rent.id);
    const JournalEntry second = payDueDate(*dm, read, paying(read, 7000, true));
    EXPECT_EQ(state(rent.id), QVariantList({1, 10000, before + 2}));
    const QVector<Payment> payments = PaymentStore(*dm).ofDueDate(rent.id);
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[0].entry, first.id);
    EXPECT_EQ(payments[1].entry, second.id);
    EXPECT_EQ(PaymentStore(*dm).ofEntry(second.id)->dueDate, rent.id);

    // A due date without an amount is completed by whatever pays it, unasked.
    DueDate open = dueDate(d(5, 4), "Bollo", 0);
    open.amount.reset();
    open = stored(open);
    payDueDate(*dm, open, paying(open, 1600));
    EXPECT_EQ(state(open.id).value(0), 1);
}

// Whatever refuses a payment, neither the entry nor the link nor the tick is written.
TEST_F(DueDatePaymentsTest, ARefusedPaymentWritesNothing)
{
    const struct
    {
        const char *name;
        qint64 paid;
        // Changes the archive after the due date was read; gives the entry's date.
        std::function<void(const DueDate &read)> meanwhile;
        bool overpaymentAnswer;
        QString message; // how it begins
    } cases[] = {
        {"completed since", 3000,
         [this](const DueDate &read) {
             DueDate done = read;
             done.completed = true;
             DueDateStore(*dm).save(done, read);
         },
         false, "La scadenza è già completata: "},
        {"deleted since", 3000, [this](const DueDate &read) { DueDateStore(*dm).remove(read.id); },
         false, "La scadenza è stata eliminata: "},
        {"changed by another since it was read", 3000,
         [this](const DueDate &read) {
             DueDate changed = read;
             changed.description = "Affitto giugno";
             DueDateStore(*dm).save(changed, read);
         },
         false, "La scadenza è stata modificata da un altro utente: "},
        {"more than is due, not confirmed", 12000, [](const DueDate &) {}, false,
         "Il pagamento di € 120,00 supera quanto resta da pagare della scadenza (€ 100,00)"},
        {"dated in the closed period", 3000,
         [this](const DueDate &read) { ClosedPeriod(*dm).setClosedUpTo(read.date); }, true,
         "Il periodo fino al "},
    };
    for (const auto &c : cases) {
        const DueDate read = stored(dueDate(d(6, 30), "Affitto", 10000));
        const QVariantList before = state(read.id);
        c.meanwhile(read);
        const QVariantList after = state(read.id);
        QString message;
        Money askedPaid, askedRest;
        try {
            payDueDate(*dm, read, paying(read, c.paid), [&](Money paid, Money rest) {
                askedPaid = paid;
                askedRest = rest;
                return c.overpaymentAnswer;
            });
        } catch (const DbError &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(c.message)) << c.name << ": " << message;
        EXPECT_EQ(state(read.id), after) << c.name;
        EXPECT_EQ(state(read.id).value(2), before.value(2)) << c.name;
        if (c.paid > 10000) {
            EXPECT_EQ(askedPaid, Money::fromCents(c.paid)) << c.name;
            EXPECT_EQ(askedRest, Money::fromCents(10000)) << c.name;
        }
        ClosedPeriod(*dm).setClosedUpTo(QDate());
    }

    // More than is due, confirmed: paid and completed.
    const DueDate read = stored(dueDate(d(7, 1), "Affitto", 10000));
    payDueDate(*dm, read, paying(read, 12000), [](Money, Money) { return true; });
    EXPECT_EQ(state(read.id).value(0), 1);
    EXPECT_EQ(state(read.id).value(1), 12000);
}

// Deleting an entry that paid a due date opens it again when no longer paid in full;
// deleting a due date drops its links and leaves the entries.
TEST_F(DueDatePaymentsTest, DeletionsReopenOrLeaveTheEntries)
{
    const DueDate rent = stored(dueDate(d(8, 1), "Affitto", 10000));
    const JournalEntry half = payDueDate(*dm, rent, paying(rent, 5000));
    const JournalEntry rest = payDueDate(*dm, *DueDateStore(*dm).load(rent.id), paying(rent, 5000));
    ASSERT_EQ(state(rent.id).value(0), 1);
    const auto removeEntry = [&](int id) {
        RecordWrite write(*dm, *dm->TSTPNota);
        const std::optional<DueDate> paid = DueDatePayments(*dm, write).entryRemoved(id);
        JournalStore(*dm, &write).remove(id);
        write.commit();
        return paid;
    };
    const int withBoth = entries();
    EXPECT_EQ(removeEntry(rest.id)->id, rent.id);
    EXPECT_EQ(state(rent.id), QVariantList({0, 5000, withBoth - 1}));
    removeEntry(half.id);
    EXPECT_EQ(state(rent.id), QVariantList({0, QVariant(), withBoth - 2}));

    // An entry that pays nothing changes no due date.
    const JournalEntry plain = JournalStore(*dm).save(paying(rent, 100));
    EXPECT_FALSE(removeEntry(plain.id));

    const DueDate bill = stored(dueDate(d(8, 2), "Luce", 4000));
    payDueDate(*dm, bill, paying(bill, 4000));
    const int withBill = entries();
    {
        RecordWrite write(*dm, *dm->TSTScadenze);
        DueDatePayments(*dm, write).dueDateRemoved(bill.id);
        DueDateStore(*dm, &write).remove(bill.id);
        write.commit();
    }
    EXPECT_EQ(state(bill.id), QVariantList({QVariant(), QVariant(), withBill}));
}

// A series makes its next occurrence once the last one is completed or its date has
// passed, on the series' own dates, and no more than its end allows.
TEST_F(DueDatePaymentsTest, ASeriesMakesItsNextOccurrences)
{
    DueDateSeries monthly;
    monthly.months = 1;
    monthly.start = d(1, 31);
    monthly.times = 4;
    const DueDate first = stored(dueDate(d(1, 31), "Affitto", 50000));
    {
        RecordWrite write(*dm, *dm->TSTScadenze);
        SeriesStore series(*dm, write);
        monthly = series.save(monthly);
        series.link(first.id, monthly.id, 0);
        // Nothing is due yet.
        EXPECT_TRUE(series.advance(d(1, 31)).isEmpty());
        write.commit();
    }
    // Paid in full: the next one appears at once, open, with the same words.
    payDueDate(*dm, first, paying(first, 50000));
    const auto occurrences = [&] {
        QStringList out;
        for (const QVariantList &r :
             rows(archive(), "SELECT S.DATA, S.COMPLETATO, S.DESCRIZIONE, L.NUMERO FROM "
                             "TSCADENZE S JOIN TRIPETIZIONISCADENZE L ON L.SCADENZA = S.ID "
                             "ORDER BY L.NUMERO"))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r[0].toDate().toString("dd/MM"), r[1].toString(), r[2].toString(),
                            r[3].toString());
        return out;
    };
    EXPECT_EQ(
        occurrences(),
        QStringList(
            {"31/01 1 Affitto 0",
             QString("%1 0 Affitto 1").arg(d(2, 1).daysInMonth() == 29 ? "29/02" : "28/02")}));
    // Its date passed, unpaid: the next one appears beside it; the end stops them.
    {
        RecordWrite write(*dm, *dm->TSTScadenze);
        const QVector<DueDate> made = SeriesStore(*dm, write).advance(d(12, 1));
        write.commit();
        ASSERT_EQ(made.size(), 2);
        EXPECT_EQ(made[0].date, d(3, 31));
        EXPECT_EQ(made[1].date, d(4, 30));
    }
    EXPECT_EQ(occurrences().size(), 4);
    // The last occurrence deleted: the series ends there.
    {
        RecordWrite write(*dm, *dm->TSTScadenze);
        const QVector<DueDate> after = SeriesStore(*dm, write).following(monthly.id, 2);
        ASSERT_EQ(after.size(), 1);
        const int last = after[0].id;
        DueDatePayments(*dm, write).dueDateRemoved(last);
        DueDateStore(*dm, &write).remove(last);
        monthly.times.reset();
        SeriesStore(*dm, write).save(monthly);
        EXPECT_TRUE(SeriesStore(*dm, write).advance(d(12, 1)).isEmpty());
        write.commit();
    }
}

// Two programs on one server archive pay the same due date: the first to commit
// wins, the other is told and writes nothing.
class SharedDueDatePaymentsTest : public SharedSessionFixture
{
};

TEST_F(SharedDueDatePaymentsTest, OneOfTwoProgramsPayingTheSameDueDateWins)
{
    auto otherUser = std::make_shared<ScriptedDialogs>();
    TDM other(folder(), otherUser);
    ASSERT_NO_THROW(openAllViews(other, archive()));
    const DueDate rent = DueDateStore(*dm).save(dueDate(d(5, 3), "Affitto", 10000));
    const DueDate theirRead = *DueDateStore(other).load(rent.id);
    const auto count = [&] {
        return firstRow(path, "SELECT (SELECT COUNT(*) FROM TPNOTA), (SELECT COUNT(*) FROM "
                              "TPAGAMENTI) FROM RDB$DATABASE");
    };

    // In full, one after the other.
    payDueDate(*dm, rent, paying(rent, 10000));
    const QVariantList afterMine = count();
    try {
        payDueDate(other, theirRead, paying(theirRead, 10000));
        ADD_FAILURE() << "the second payment went through";
    } catch (const PaymentRefused &e) {
        EXPECT_TRUE(e.message().startsWith("La scadenza è già completata: ")) << e.message();
    }
    EXPECT_EQ(count(), afterMine);

    // In parts, at the same moment: the other holds the row until it commits.
    const DueDate bill = DueDateStore(*dm).save(dueDate(d(5, 4), "Luce", 10000));
    const DueDate theirBill = *DueDateStore(other).load(bill.id);
    {
        RecordWrite held(other, *other.TSTPNota);
        const JournalEntry theirs = JournalStore(other, &held).save(paying(theirBill, 4000));
        DueDatePayments(other, held).settle(theirBill, theirs);
        const QVariantList beforeMine = count();
        try {
            payDueDate(*dm, bill, paying(bill, 4000));
            ADD_FAILURE() << "a payment over another program's went through";
        } catch (const RowConflictError &e) {
            EXPECT_TRUE(e.message().startsWith("La scadenza è stata modificata da un altro "
                                               "utente: "))
                << e.message();
        }
        EXPECT_EQ(count(), beforeMine);
        held.commit();
    }
    EXPECT_EQ(firstRow(path,
                       "SELECT CAST(SUM(IMPORTO) * 100 AS BIGINT) FROM TPAGAMENTI WHERE "
                       "SCADENZA = ?",
                       {bill.id})
                  .value(0),
              4000);
}

// The entry proposed for a due date: its date unless still to come, its words, the
// counterpart's last category, and the cash or the bank the user last paid from.
TEST_F(DueDatePaymentsTest, TheProposedEntry)
{
    const QDate today = QDate::currentDate();
    JournalEntry older = paying(dueDate(today.addDays(-40), "Vecchia", 100), 100);
    older.category = "Affitti";
    JournalStore(*dm).save(older);
    JournalEntry last = paying(dueDate(today.addDays(-10), "Ultima", 100), 100);
    last.category = "Utenze";
    JournalStore(*dm).save(last);
    const QString predefined =
        firstRow(archive(), "SELECT FIRST 1 TDESCRIZIONI FROM TDEF").value(0).toString();

    const struct
    {
        const char *name;
        DueDate dueDate;
        QString bankLastUsed; // empty: the cash
        QDate date;
        QString category;
    } cases[] = {
        {"past, a known counterpart", dueDate(today.addDays(-3), "Affitto", 45000), "",
         today.addDays(-3), "Utenze"},
        {"to come, from the bank", dueDate(today.addDays(9), "Affitto", 45000), "Banca Test", today,
         "Utenze"},
        {"a counterpart without entries", dueDate(today, "Luce", 8000, "Enel"), "", today,
         predefined},
    };
    for (const auto &c : cases) {
        JournalEntry used;
        used.bank = c.bankLastUsed;
        (c.bankLastUsed.isEmpty() ? used.cashOut : used.bankOut) = Money::fromCents(1);
        PaymentProposal::rememberFrom(*dm, used);
        const JournalEntry e =
            PaymentProposal::entryFor(*dm, c.dueDate, Money::fromCents(30000), today);
        EXPECT_EQ(e.id, 0) << c.name;
        EXPECT_EQ(e.date, c.date) << c.name;
        EXPECT_EQ(e.operation, c.dueDate.description) << c.name;
        EXPECT_EQ(e.counterpart, c.dueDate.counterpart) << c.name;
        EXPECT_EQ(e.category, c.category) << c.name;
        EXPECT_EQ(e.bank, c.bankLastUsed) << c.name;
        EXPECT_EQ(e.cashOut + e.bankOut, Money::fromCents(30000)) << c.name;
        EXPECT_EQ(e.bankOut.isZero(), c.bankLastUsed.isEmpty()) << c.name;
    }
}

// An entry changed after it paid: its link follows its amount, and the due date is
// completed or open again as that decides; a change of its words alone leaves both.
TEST_F(DueDatePaymentsTest, AChangedEntryPaysWhatItNowSays)
{
    const DueDate rent = stored(dueDate(d(9, 1), "Affitto", 10000));
    const JournalEntry paid = payDueDate(*dm, rent, paying(rent, 10000));
    const auto change = [&](const std::function<void(JournalEntry &)> &edit) {
        JournalEntry e = *JournalStore(*dm).load(paid.id);
        edit(e);
        RecordWrite write(*dm, *dm->TSTPNota);
        const JournalEntry now = JournalStore(*dm, &write).save(e);
        DueDatePayments(*dm, write).entryChanged(now);
        write.commit();
        return state(rent.id);
    };
    const int entries = state(rent.id).value(2).toInt();
    EXPECT_EQ(change([](JournalEntry &e) { e.cashOut = Money::fromCents(6000); }),
              QVariantList({0, 6000, entries}));
    EXPECT_EQ(change([](JournalEntry &e) { e.operation = "Affitto settembre"; }),
              QVariantList({0, 6000, entries}));
    EXPECT_EQ(change([](JournalEntry &e) { e.cashOut = Money::fromCents(10000); }),
              QVariantList({1, 10000, entries}));
    EXPECT_EQ(change([](JournalEntry &e) { e.cashOut = Money(); }),
              QVariantList({0, QVariant(), entries}));
}

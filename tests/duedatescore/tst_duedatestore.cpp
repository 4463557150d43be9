/*
 * Checks that due dates written through DueDateStore reach the archive, are announced once
 * committed, and are refused when another session got to the row first. The tests write through
 * the store, then read TSCADENZE back with plain queries and compare the notices gathered in
 * between. A store built on the data module alone commits each write itself; one that is also
 * given a RecordWrite leaves the commit to it, so several stores can share a transaction. The
 * conflict test opens a second TDM on the same archive and lets the two sessions work on one row
 * in turn.
 */
#include "contactscore/contactstore.h"
#include "duedatescore/duedatestore.h"
#include "formats/formats.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/recordchanges.h"
#include "store/recordwrite.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/printers.h"
#include "support/serverfixture.h"

#include <functional>

namespace {

// The conflict messages below spell this date out as 03/05/2026, so a new value here needs new
// texts there.
const QDate kDay(2026, 5, 3);

// Joins the changes in the order they were heard, for example "TSCADENZE added 8", so one string
// comparison checks table, kind, ID, order and number of notices at once. An empty list gives an
// empty string.
QString said(const QList<RecordChange> &changes)
{
    QStringList out;
    for (const RecordChange &c : changes)
        out << QStringLiteral("%1 %2 %3")
                   .arg(c.table)
                   .arg(c.kind == RecordChange::Kind::Added     ? "added"
                        : c.kind == RecordChange::Kind::Changed ? "changed"
                                                                : "removed")
                   .arg(c.id);
    return out.join(QStringLiteral(", "));
}

// An id left at 0 marks a row not yet stored: the "new" case saves such a value and gets its ID
// back from the store. The completed flag is not set here, and a fresh row is expected to hold 0
// for it.
DueDate dueDate(const QDate &date, const QString &description, const QString &counterpart = {},
                std::optional<Money> amount = {}, int id = 0)
{
    DueDate d;
    d.id = id;
    d.date = date;
    d.description = description;
    d.counterpart = counterpart;
    d.amount = amount;
    return d;
}

} // namespace

class DueDateStoreTest : public ArchiveFixture
{
protected:
    // The connection comes last because it needs dm and its Changes object.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        QObject::connect(dm->Changes, &RecordChanges::changed,
                         [this](const RecordChange &c) { heard << c; });
    }

    // The condition is pasted into the SQL as it stands, so it must be a complete one; the default
    // matches every row. Amounts come back as whole cents, 82.40 as 8240, which compares exactly,
    // and a NULL amount stays NULL. The order by ID lets results be compared by position.
    QList<QVariantList> stored(const QString &where = QStringLiteral("1 = 1"))
    {
        return rows(archive(), "SELECT ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, "
                               "CAST(IMPORTO * 100 AS BIGINT) FROM TSCADENZE WHERE " +
                                   where + " ORDER BY ID");
    }

    // Grows with each notice until a test clears it; the tests do so after preparing rows, so that
    // only the write under test is counted.
    QList<RecordChange> heard;
};

// Each kind of write, against what another reader of the archive then finds, and
// the notice the windows receive.
TEST_F(DueDateStoreTest, EachWriteReachesTheArchiveAndIsAnnounced)
{
    // Must equal row 7 as inserted in the loop below (800 there is 80000 cents here), because some
    // cases pass it to the store as the value last read.
    const auto rent = [] { return dueDate(kDay, "Affitto", "Rossi", Money::fromCents(80000), 7); };
    const struct
    {
        const char *name;
        std::function<int(DueDateStore &)> write; // gives the ID written
        QList<QVariantList> rows;                 // of TSCADENZE afterwards
        QString notice;
    } cases[] = {
        {"new",
         [](DueDateStore &s) {
             // No ID is given, so the store assigns one: the table holds only row 7, and 8 is
             // expected. The amount is typed with a decimal comma, and "82,40" must arrive as 8240
             // cents.
             const DueDate d = s.save(dueDate(kDay.addDays(1), "Bolletta", "Enel",
                                              Formats::parseMoney("82,40", nullptr)));
             return d.id;
         },
         {{7, "Affitto", "Rossi", kDay, 0, 80000},
          {8, "Bolletta", "Enel", kDay.addDays(1), 0, 8240}},
         "TSCADENZE added 8"},
        {"changed as read",
         [&](DueDateStore &s) {
             // The second argument of save is the row as it was read, against which the store
             // detects a conflict. Here it comes from the archive; the next case builds an equal
             // one by hand.
             DueDate d = rent();
             d.description = "Affitto maggio";
             d.completed = true;
             d.amount = Money::fromCents(-1050);
             return s.save(d, s.load(7)).id;
         },
         {{7, "Affitto maggio", "Rossi", kDay, 1, -1050}},
         "TSCADENZE changed 7"},
        {"emptied: NULL columns",
         [&](DueDateStore &s) {
             // An empty counterpart and a missing amount must be stored as NULL, not as an empty
             // text or a zero.
             DueDate d = rent();
             d.counterpart.clear();
             d.amount.reset();
             return s.save(d, rent()).id;
         },
         {{7, "Affitto", QVariant(), kDay, 0, QVariant()}},
         "TSCADENZE changed 7"},
        {"removed",
         [&](DueDateStore &s) {
             s.remove(7, rent());
             return 7;
         },
         {},
         "TSCADENZE removed 7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In the due dates' own transaction, whose snapshot a write from outside
        // would leave behind.
        Query::run(*dm->TSTScadenze, "DELETE FROM TSCADENZE");
        Query::run(*dm->TSTScadenze,
                   "INSERT INTO TSCADENZE (ID, DESCRIZIONE, CONTROPARTE, DATA, COMPLETATO, "
                   "IMPORTO) VALUES (7, 'Affitto', 'Rossi', ?, 0, 800)",
                   {kDay});
        dm->TSTScadenze->commit();
        heard.clear();
        DueDateStore store(*dm);
        const int id = c.write(store);
        EXPECT_EQ(stored(), c.rows);
        EXPECT_EQ(said(heard), c.notice);
        // The removal case expects no rows, so nothing is loaded back for it.
        if (!c.rows.isEmpty() && c.rows.last()[0] == id) {
            const std::optional<DueDate> back = store.load(id);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->id, id);
        }
    }
    // Relies on the removal being the last case, which leaves the table without row 7.
    EXPECT_FALSE(DueDateStore(*dm).load(7));
}

// Due dates and contacts written in one transaction: each new row its own ID, nothing
// seen or announced before the commit, nothing left by a write that is not committed.
TEST_F(DueDateStoreTest, SeveralRowsInOneTransaction)
{
    // Gives the new IDs a number to exceed, and the second block a row to try to remove.
    exec(archive(), "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA) VALUES (3, 'Prima', ?)", {kDay});
    {
        // Both stores are handed this write, so nothing they save is visible outside until its
        // commit.
        RecordWrite write(*dm, *dm->TSGenerico);
        DueDateStore dueDates(*dm, &write);
        Contact enel;
        enel.type = "Fornitori";
        enel.name = "Enel";
        const Contact c = ContactStore(*dm, &write).save(enel);
        const DueDate a = dueDates.save(dueDate(kDay, "Rata 1", c.name, Money::fromCents(100)));
        const DueDate b = dueDates.save(dueDate(kDay, "Rata 2", c.name, Money::fromCents(200)));
        // The second ID is taken while the first row is still uncommitted, and must differ all the
        // same.
        EXPECT_GT(a.id, 3);
        EXPECT_GT(b.id, a.id);
        EXPECT_TRUE(dueDates.load(b.id)); // the write sees its own rows
        EXPECT_EQ(stored("ID > 3"), QList<QVariantList>());
        EXPECT_TRUE(heard.isEmpty());
        write.commit();
        // The notices are held back until the commit and then arrive in the order of the writes,
        // the contact first.
        EXPECT_EQ(said(heard), QStringLiteral("TRUBRICA added %1, TSCADENZE added %2, "
                                              "TSCADENZE added %3")
                                   .arg(c.id)
                                   .arg(a.id)
                                   .arg(b.id));
        EXPECT_EQ(stored("ID > 3").size(), 2);
    }
    heard.clear();
    {
        RecordWrite write(*dm, *dm->TSGenerico);
        DueDateStore(*dm, &write).save(dueDate(kDay, "Mai scritta"));
        DueDateStore(*dm, &write).remove(3);
    } // left without commit
    EXPECT_EQ(stored("DESCRIZIONE = 'Mai scritta'"), QList<QVariantList>());
    EXPECT_EQ(stored("ID = 3").size(), 1);
    EXPECT_TRUE(heard.isEmpty());
}

// Two programs on one server archive: a due date changed, deleted or held by the
// other since it was read is refused with its message, and the other's work stays.
class SharedDueDateStoreTest : public SharedSessionFixture
{
};

TEST_F(SharedDueDateStoreTest, AWriteOverAnotherUsersChangeIsRefused)
{
    exec(path,
         "INSERT INTO TSCADENZE (ID, DESCRIZIONE, DATA, COMPLETATO, IMPORTO) "
         "VALUES (101, 'Affitto', ?, 0, 80)",
         {kDay});
    auto otherUser = std::make_shared<ScriptedDialogs>();
    TDM other(folder(), otherUser);
    ASSERT_NO_THROW(openAllViews(other, archive()));
    DueDateStore mine(*dm);
    DueDateStore theirs(other);
    const auto description = [&] {
        return firstRow(path, "SELECT DESCRIZIONE FROM TSCADENZE WHERE ID = 101").value(0);
    };
    // Runs a write that must throw RowConflictError with this kind and text. A write that succeeds
    // is recorded as a failure, and the test goes on.
    const auto refused = [&](const std::function<void()> &write, RowConflictError::Kind kind,
                             const QString &message) {
        try {
            write();
            ADD_FAILURE() << "the write went through";
        } catch (const RowConflictError &e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_EQ(e.message(), message);
        }
    };
    // The message quotes the row as this session read it: "Affitto" here, although the archive
    // already says "Affitto (loro)".
    const QString changed =
        QStringLiteral("La scadenza è stata modificata da un altro utente: 03/05/2026 Affitto.");

    // Changed and committed by the other first.
    const DueDate read = *mine.load(101);
    DueDate theirsNow = read;
    theirsNow.description = "Affitto (loro)";
    theirs.save(theirsNow, read);
    DueDate edited = read;
    edited.amount = Money::fromCents(9000);
    refused([&] { mine.save(edited, read); }, RowConflictError::Kind::Changed, changed);
    EXPECT_EQ(description(), "Affitto (loro)");
    // Read again, the change goes through.
    const DueDate again = *mine.load(101);
    // With the fresh row as its base, the same edit no longer conflicts.
    edited = again;
    edited.amount = Money::fromCents(9000);
    EXPECT_EQ(mine.save(edited, again).amount, Money::fromCents(9000));

    // Held by the other's transaction, not yet committed.
    {
        // Never committed, so mine.load still sees the old row while the save runs into the
        // pending change. Leaving the block drops that change.
        RecordWrite held(other, *other.TSGenerico);
        DueDate theirsHeld = *DueDateStore(other, &held).load(101);
        const DueDate before = theirsHeld;
        theirsHeld.completed = true;
        DueDateStore(other, &held).save(theirsHeld, before);
        const DueDate mineRead = *mine.load(101);
        DueDate mineEdited = mineRead;
        mineEdited.description = "Affitto giugno";
        refused([&] { mine.save(mineEdited, mineRead); }, RowConflictError::Kind::Changed,
                "La scadenza è stata modificata da un altro utente: 03/05/2026 Affitto (loro).");
    }

    // Deleted by the other.
    const DueDate last = *mine.load(101);
    // Row 101 is read before it is deleted, so both the save and the removal below start from a
    // row that no longer exists.
    theirs.remove(101, *theirs.load(101));
    refused([&] { mine.save(last, last); }, RowConflictError::Kind::Gone,
            "La scadenza è stata eliminata da un altro utente: 03/05/2026 Affitto (loro).");
    refused([&] { mine.remove(101, last); }, RowConflictError::Kind::Gone,
            "La scadenza è stata eliminata da un altro utente: 03/05/2026 Affitto (loro).");
    // The other's next ID is never this one's.
    const int a = mine.save(dueDate(kDay, "Mia")).id;
    const int b = theirs.save(dueDate(kDay, "Sua")).id;
    EXPECT_NE(a, b);
}

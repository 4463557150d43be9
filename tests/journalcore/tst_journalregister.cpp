#include "journalcore/journalregister.h"
#include "journalcore/journalstore.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <QSignalSpy>

#include <functional>
#include <memory>
#include <ostream>

namespace {

RegisterFilter period(const QDate &from, const QDate &to)
{
    RegisterFilter f;
    f.periodStart = from;
    f.periodEnd = to;
    return f;
}

RegisterFilter march2010()
{
    return period({2010, 3, 1}, {2010, 3, 31});
}

// The journal view on the one entry with this ID (none for 0), as a writer opens it.
void openOn(TableView &v, int id)
{
    v.close();
    v.setSelection("ID = ?", {id});
    v.open();
    if (id != 0)
        v.locate("ID", id);
}

// Keeps the order of the rows, so the comparisons made with it check the sorting as well as which
// entries are shown.
QList<int> ids(const VTTotali &rows)
{
    QList<int> out;
    for (const VTTotali::Row &r : rows.rows())
        out << r.Id;
    return out;
}

} // namespace

// The register without its window, on a real archive: what a refresh shows, the
// snapshot the report takes, the hold that keeps it still under an editor, and the
// deletion of an entry.
class JournalRegisterTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        // Cash 100 in before March; in March cash in 50, cash out 20, bank in 30,
        // off-cash 5; one April entry outside the period.
        add(1, {2010, 2, 10}, "Saldo iniziale", 100, 0, 0, 0);
        add(2, {2010, 3, 1}, "Vendita", 50, 0, 0, 0);
        add(3, {2010, 3, 5}, "Cancelleria", 0, 20, 0, 0, 5);
        add(4, {2010, 3, 9}, "Bonifico", 0, 0, 30, 0);
        add(5, {2010, 4, 2}, "Affitto", 0, 500, 0, 0);
        dm->TSTPNota->commit();
        reg = std::make_unique<JournalRegister>(*dm);
    }
    void TearDown() override
    {
        // The register was built on *dm, so it goes first, before the base class tears down what
        // it set up.
        reg.reset();
        ArchiveFixture::TearDown();
    }

    // Money in goes to the AVERE columns and money out to the DARE ones, which is why
    // totals().AvereC is 50 for March, the cash received, and DareC is 20. The category is fixed
    // to 'Varie'; the last test filters on it.
    void add(int id, const QDate &date, const QString &operation, double cashIn, double cashOut,
             double bankIn, double bankOut, double offCash = 0)
    {
        Query::run(*dm->TSTPNota,
                   "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, GRUPPO, CASSAAVERE, CASSADARE, "
                   "BANCAAVERE, BANCADARE, FUORICASSA) VALUES (?, ?, ?, 'Varie', ?, ?, ?, ?, ?)",
                   {id, date, operation, cashIn, cashOut, bankIn, bankOut, offCash});
    }

    std::unique_ptr<JournalRegister> reg;
};

TEST_F(JournalRegisterTest, RefreshGivesRowsBalancesAndTotalsAsValues)
{
    ASSERT_TRUE(reg->refresh(march2010()));
    EXPECT_EQ(ids(reg->rowSet()), (QList<int>{2, 3, 4}));
    const VTTotali::Row &second = reg->rowSet().row(1);
    EXPECT_EQ(second.Operazione, "Cancelleria");
    EXPECT_EQ(second.OperazioneControparte, "Cancelleria - ");
    EXPECT_EQ(second.SaldoCassa, 130.0); // 100 + 50 - 20
    EXPECT_EQ(reg->rowSet().row(2).SaldoBanca, 30.0);

    EXPECT_EQ(reg->openings().cash, 100.0);
    EXPECT_EQ(reg->openings().bank, 0.0);
    EXPECT_EQ(reg->closing().cash, 130.0);
    EXPECT_EQ(reg->closing().bank, 30.0);
    EXPECT_EQ(reg->closing().total, 165.0);
    EXPECT_EQ(reg->totals().count, 3);
    EXPECT_EQ(reg->totals().AvereC, 50.0);
    EXPECT_EQ(reg->totals().DareC, 20.0);
    EXPECT_EQ(reg->offCashSum(), 5.0);

    // The snapshot is what the report prints, and stays so when the register moves on.
    const RegisterSnapshot s = reg->snapshot();
    ASSERT_TRUE(reg->refresh(period({2010, 4, 1}, {2010, 4, 30})));
    EXPECT_EQ(ids(reg->rowSet()), QList<int>{5});
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(s.rows.row(0).Id, 2);
    EXPECT_EQ(s.totals.count, 3);
    EXPECT_EQ(s.balances.closing.cash, 130.0);
    EXPECT_EQ(s.balances.opening.values.cash, 100.0);
    EXPECT_EQ(s.filter, march2010());
}

// Under a hold (an editor, a question, a report open over the register) and while
// the journal view edits an entry, the register refuses to move.
TEST_F(JournalRegisterTest, HeldRegisterRefusesToRefreshOrLetItsRowsGo)
{
    ASSERT_TRUE(reg->refresh(march2010()));
    openOn(*dm->TPNota, 3);
    ASSERT_TRUE(dm->TPNota->locate("ID", 3));
    QSignalSpy resets(reg.get(), &JournalRegister::reset);
    const RegisterFilter april = period({2010, 4, 1}, {2010, 4, 30});
    {
        const JournalRegister::Hold hold = reg->hold();
        EXPECT_TRUE(reg->isHeld());
        EXPECT_FALSE(reg->refresh(april));
        EXPECT_FALSE(reg->release());
        EXPECT_FALSE(reg->removeEntry(3));
    }
    dm->TPNota->edit();
    EXPECT_TRUE(reg->isHeld());
    EXPECT_FALSE(reg->refresh(april));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(dm->TPNota->value("ID").toInt(), 3);
    EXPECT_EQ(reg->filter(), march2010());
    EXPECT_EQ(ids(reg->rowSet()), (QList<int>{2, 3, 4}));
    dm->TPNota->cancel();

    EXPECT_FALSE(reg->isHeld());
    EXPECT_TRUE(reg->refresh(april));
    EXPECT_EQ(ids(reg->rowSet()), QList<int>{5});
}

TEST_F(JournalRegisterTest, RowOfFindsOnlyShownEntries)
{
    ASSERT_TRUE(reg->refresh(march2010()));
    EXPECT_EQ(reg->rowOf(4), 2);
    for (const qint64 id : {1, 5, 99})
        EXPECT_EQ(reg->rowOf(id), -1) << id;
}

TEST_F(JournalRegisterTest, RemovedEntryLeavesTheArchiveAndTheBalances)
{
    ASSERT_TRUE(reg->refresh(march2010()));
    ASSERT_TRUE(reg->removeEntry(2));
    EXPECT_EQ(ids(reg->rowSet()), (QList<int>{3, 4}));
    // Entry 3 showed 130 while entry 2 stood before it; with those 50 gone, the running balance is
    // worked out anew.
    EXPECT_EQ(reg->rowSet().row(0).SaldoCassa, 80.0); // 100 - 20
    EXPECT_EQ(reg->closing().cash, 80.0);
    EXPECT_EQ(reg->totals().AvereC, 0.0);
    EXPECT_TRUE(firstRow(archive(), "SELECT ID FROM TPNOTA WHERE ID = 2").isEmpty());
    EXPECT_FALSE(reg->removeEntry(5)); // not shown: nothing deleted
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA")[0].toInt(), 4);
}

// A failed refresh changes nothing: rows, balances and filter stay those shown, and
// the error reaches the caller.
TEST_F(JournalRegisterTest, FailedRefreshKeepsWhatWasShown)
{
    ASSERT_TRUE(reg->refresh(march2010()));
    const RegisterSnapshot before = reg->snapshot();
    // Deleting a row of MON$ATTACHMENTS makes Firebird close that connection. CURRENT_CONNECTION
    // spares the one running this statement, so the session's own is cut and its next read fails.
    exec(archive(), "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    RegisterFilter other = march2010();
    // A different filter makes the register go to the archive; with an unchanged one it can answer
    // from what it holds, as the last test shows. Had this refresh worked, only entry 2 would
    // remain, so the three rows checked below prove that nothing moved.
    other.operation = "Vendita";
    EXPECT_THROW(reg->refresh(other), DbError);
    EXPECT_EQ(reg->filter(), march2010());
    EXPECT_EQ(ids(reg->rowSet()), (QList<int>{2, 3, 4}));
    EXPECT_EQ(reg->closing().cash, before.balances.closing.cash);
    EXPECT_EQ(reg->totals().count, 3);
}

TEST_F(JournalRegisterTest, ReleasedRowsComeBackWithTheSameFilter)
{
    ASSERT_TRUE(reg->refresh(march2010()));
    ASSERT_TRUE(reg->release());
    EXPECT_TRUE(reg->isReleased());
    EXPECT_TRUE(reg->rowSet().isEmpty());
    EXPECT_FALSE(dm->TPNota->isOpen());
    ASSERT_TRUE(reg->refresh());
    EXPECT_FALSE(reg->isReleased());
    EXPECT_EQ(ids(reg->rowSet()), (QList<int>{2, 3, 4}));
}

namespace {

// What a register shows, all of it, to compare two registers by.
struct Shown
{
    QList<int> ids;
    QList<double> cash, bank;
    double openingCash, openingBank, openingOffCash, closingCash, closingBank, closingTotal;
    int count;
    double avereC, dareC, avereB, dareB, offCash;

    static Shown of(const JournalRegister &r)
    {
        Shown s{};
        for (const VTTotali::Row &row : r.rowSet().rows()) {
            s.ids << row.Id;
            s.cash << row.SaldoCassa;
            s.bank << row.SaldoBanca;
        }
        s.openingCash = r.openings().cash;
        s.openingBank = r.openings().bank;
        s.openingOffCash = r.openings().offCash;
        s.closingCash = r.closing().cash;
        s.closingBank = r.closing().bank;
        s.closingTotal = r.closing().total;
        const VTTotali::Totals &t = r.totals();
        s.count = t.count;
        s.avereC = t.AvereC;
        s.dareC = t.DareC;
        s.avereB = t.AvereB;
        s.dareB = t.DareB;
        s.offCash = r.offCashSum();
        return s;
    }
    // Compares the doubles exactly. That works because the amounts in these tests, such as 7.25
    // and 60.5, have an exact binary form, so adding them in another order gives the same sum;
    // with 0.1 or 0.2 the two sides could differ in the last digit.
    bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Shown &s)
{
    os << "ids";
    for (int id : s.ids)
        os << ' ' << id;
    os << " cash";
    for (double v : s.cash)
        os << ' ' << v;
    return os << " opening " << s.openingCash << '/' << s.openingBank << '/' << s.openingOffCash
              << " closing " << s.closingCash << '/' << s.closingBank << '/' << s.closingTotal
              << " totals " << s.count << ' ' << s.avereC << ' ' << s.dareC << ' ' << s.avereB
              << ' ' << s.dareB << ' ' << s.offCash;
}

} // namespace

// The register's own saves and deletions are placed in the rows it shows without
// reading them again; what it then shows equals a register reading the same filter
// from the archive, whatever the write moved (a row, the openings, nothing shown).
TEST_F(JournalRegisterTest, OwnWritesPlacedInPlaceEqualTheRowsReadAgain)
{
    struct Case
    {
        const char *what;
        std::function<void(TableView &)> write;
    };
    // A write through the journal view, opened on the entry alone (the register
    // keeps its rows itself).
    const auto edit = [](int id, const char *column, const QVariant &value) {
        return [=](TableView &v) {
            openOn(v, id);
            ASSERT_EQ(v.value("ID").toInt(), id);
            v.setValue(QLatin1String(column), value);
            v.post();
        };
    };
    const Case cases[] = {
        {"new entry between two",
         [](TableView &v) {
             v.append();
             v.setValue("ID", 6);
             v.setValue("DATA", QDate(2010, 3, 5)); // same day as 3, after it by ID
             v.setValue("DESCRIZIONE", "Incasso");
             v.setValue("GRUPPO", "Varie");
             v.setValue("CASSAAVERE", 7.25);
             v.post();
         }},
        {"amount changed", edit(2, "CASSAAVERE", 60.5)},
        {"date moved later", edit(2, "DATA", QDate(2010, 3, 20))},
        {"date moved earlier", edit(4, "DATA", QDate(2010, 3, 1))},
        {"date moved before the period", edit(3, "DATA", QDate(2010, 2, 1))},
        {"moved out of the category", edit(4, "GRUPPO", "Altro")},
        {"entry deleted",
         [](TableView &v) {
             openOn(v, 2);
             v.remove();
         }},
        {"new entry of another month",
         [](TableView &v) {
             v.append();
             v.setValue("ID", 7);
             v.setValue("DATA", QDate(2010, 4, 9));
             v.setValue("DESCRIZIONE", "Incasso");
             v.setValue("GRUPPO", "Varie");
             v.setValue("BANCAAVERE", 70);
             v.post();
         }},
    };
    RegisterFilter f = march2010();
    f.category = "vari";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(reg->refresh(f));
        const int reads = reg->journalBalances().readCount();
        {
            openOn(*dm->TPNota, 0); // open, on no rows, for a new one
            WriteGuard write(*dm->TPNota);
            c.write(*dm->TPNota);
            write.commit();
        }
        ASSERT_TRUE(reg->refresh(f));
        EXPECT_EQ(reg->journalBalances().readCount(), reads); // placed, not read
        const Shown placed = Shown::of(*reg);
        reg->journalBalances().dropCache(); // the rows and sums read again
        ASSERT_TRUE(reg->refresh(f));
        EXPECT_EQ(reg->journalBalances().readCount(), reads + 1);
        EXPECT_EQ(placed, Shown::of(*reg));
    }
}

// The entry editor saves through the journal's writer and tells the register only the
// ID saved: the register places it among its rows without reading them again, and
// shows what a register reading the same filter from the archive shows.
TEST_F(JournalRegisterTest, EntriesTheWriterSavedArePlacedByTheirId)
{
    const auto changed = [this](int id, const std::function<void(JournalEntry &)> &change) {
        return [=, this] {
            JournalEntry e = *JournalStore(*dm).load(id);
            change(e);
            return JournalStore(*dm).save(e, JournalStore(*dm).load(id)).id;
        };
    };
    const auto added = [this](const QDate &date, Money cashIn) {
        return [=, this] {
            JournalEntry e;
            e.date = date;
            e.operation = "Incasso";
            e.category = "Varie";
            e.cashIn = cashIn;
            return JournalStore(*dm).save(e).id;
        };
    };
    const struct
    {
        const char *what;
        std::function<int()> write; // gives the ID written
    } cases[] = {
        {"new entry between two", added({2010, 3, 5}, Money::fromCents(725))},
        {"amount changed", changed(2, [](JournalEntry &e) { e.cashIn = Money::fromCents(6050); })},
        {"date moved later", changed(2,
                                     [](JournalEntry &e) {
                                         e.date = {2010, 3, 20};
                                     })},
        {"date moved before the period", changed(3,
                                                 [](JournalEntry &e) {
                                                     e.date = {2010, 2, 1};
                                                 })},
        {"moved out of the category", changed(4, [](JournalEntry &e) { e.category = "Altro"; })},
        {"new entry of another month", added({2010, 4, 9}, Money::fromCents(7000))},
    };
    RegisterFilter f = march2010();
    f.category = "vari";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(reg->refresh(f));
        const int reads = reg->journalBalances().readCount();
        reg->placeEntry(c.write());
        ASSERT_TRUE(reg->refresh(f));
        EXPECT_EQ(reg->journalBalances().readCount(), reads); // placed, not read
        const Shown placed = Shown::of(*reg);
        reg->journalBalances().dropCache();
        ASSERT_TRUE(reg->refresh(f));
        EXPECT_EQ(placed, Shown::of(*reg));
    }
}

// The deletion steps run in the deletion's transaction with the entry as the register
// read it; one that throws keeps the entry, its rows and the step's own writes as
// they were.
TEST_F(JournalRegisterTest, DeletionStepsStandOrFallWithTheDeletion)
{
    exec(archive(), "CREATE TABLE TPASSI (MOVIMENTO INTEGER NOT NULL, OPERAZIONE VARCHAR(80))");
    bool refuse = true;
    reg->addDeleteStep([&](RecordWrite &write, const JournalEntry &removed) {
        Query::run(write.transaction(), "INSERT INTO TPASSI (MOVIMENTO, OPERAZIONE) VALUES (?, ?)",
                   {removed.id, removed.operation});
        if (refuse)
            throw DbError("Il movimento è riconciliato con l'estratto conto.");
    });
    ASSERT_TRUE(reg->refresh(march2010()));
    try {
        reg->removeEntry(3);
        ADD_FAILURE() << "the step's refusal was not passed on";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), "Il movimento è riconciliato con l'estratto conto.");
    }
    EXPECT_EQ(ids(reg->rowSet()), (QList<int>{2, 3, 4}));
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA WHERE ID = 3")[0].toInt(), 1);
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPASSI")[0].toInt(), 0);

    refuse = false;
    ASSERT_TRUE(reg->removeEntry(3));
    EXPECT_EQ(ids(reg->rowSet()), (QList<int>{2, 4}));
    EXPECT_EQ(reg->closing().cash, 150.0);
    EXPECT_TRUE(firstRow(archive(), "SELECT ID FROM TPNOTA WHERE ID = 3").isEmpty());
    EXPECT_EQ(firstRow(archive(), "SELECT MOVIMENTO, OPERAZIONE FROM TPASSI"),
              (QVariantList{3, "Cancelleria"}));
}

#include "journalcore/closedperiod.h"
#include "journalcore/entryhistory.h"
#include "journalcore/journalstore.h"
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

const QDate kDay(2024, 4, 15);

JournalEntry entry(const QString &operation, const QDate &date, Money bankIn, Money bankOut,
                   int id = 0)
{
    JournalEntry e;
    e.id = id;
    e.date = date;
    e.operation = operation;
    e.counterpart = "Rossi";
    e.bank = "Banca Uno";
    e.category = "Ufficio";
    e.bankIn = bankIn;
    e.bankOut = bankOut;
    return e;
}

// A row of the journal or of its history, in one text.
QString text(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &r : rows) {
        QStringList parts;
        for (const QVariant &v : r)
            parts << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        out << parts.join(QLatin1Char('|'));
    }
    return out.join(QStringLiteral(" / "));
}

} // namespace

class JournalStoreTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        QObject::connect(dm->Changes, &RecordChanges::changed, [this](const RecordChange &c) {
            heard << QStringLiteral("%1 %2").arg(int(c.kind)).arg(c.id);
        });
    }

    // What another reader then finds: the journal, and the history the triggers kept.
    QString journal() const
    {
        return text(rows(archive(), "SELECT ID, DATA, DESCRIZIONE, CAST(BANCAAVERE * 100 AS "
                                    "BIGINT), CAST(BANCADARE * 100 AS BIGINT), CASSAAVERE "
                                    "FROM TPNOTA ORDER BY ID"));
    }
    // The history rows written since historyFromNow() (the history is never deleted).
    QString history() const
    {
        return text(rows(
            archive(), "SELECT IDPNOTA, AZIONE, DESCRIZIONE FROM TSTORICO WHERE ID > ? ORDER BY ID",
            {m_historyStart}));
    }
    void historyFromNow()
    {
        m_historyStart = firstRow(archive(), "SELECT COALESCE(MAX(ID), 0) FROM TSTORICO").value(0);
    }

    QVariant m_historyStart = 0;

    QStringList heard;
};

// Each kind of write against what another reader of the archive finds, the history
// row the triggers keep, the next ID and the notice the windows receive.
TEST_F(JournalStoreTest, EachWriteReachesTheArchiveItsHistoryAndIsAnnounced)
{
    const JournalEntry rent = entry("Affitto", kDay, Money(), Money::fromCents(50000), 7);
    // N1, N2: the IDs the write gave its new entries, each past every ID there.
    const struct
    {
        const char *name;
        std::function<QList<int>(JournalStore &)> write; // the IDs of new entries
        const char *journal;
        const char *history;
        const char *notice; // kind (0 added, 1 changed, 2 removed) and ID
    } cases[] = {
        {"new",
         [](JournalStore &s) {
             return QList<int>{s.save(entry("Incasso", kDay, Money::fromCents(12050), Money())).id};
         },
         "7|2024-04-15|Affitto|0|50000|0 / N1|2024-04-15|Incasso|12050|0|0", "", "0 N1"},
        {"changed as read",
         [&](JournalStore &s) {
             JournalEntry e = rent;
             e.operation = "Affitto aprile";
             e.bankOut = Money::fromCents(51000);
             s.save(e, *s.load(7));
             return QList<int>();
         },
         "7|2024-04-15|Affitto aprile|0|51000|0", "7|MODIFICATO|Affitto", "1 7"},
        {"removed",
         [&](JournalStore &s) {
             s.remove(7, rent);
             return QList<int>();
         },
         "", "7|ELIMINATO|Affitto", "2 7"},
        {"imported, two in one transaction",
         [](JournalStore &s) {
             QList<int> ids;
             for (const JournalEntry &e :
                  s.import({entry("Bonifico", kDay, Money::fromCents(100), Money()),
                            entry("Commissione", kDay, Money(), Money::fromCents(150))}))
                 ids << e.id;
             return ids;
         },
         "7|2024-04-15|Affitto|0|50000|0 / N1|2024-04-15|Bonifico|100|0|0 / "
         "N2|2024-04-15|Commissione|0|150|0",
         "N1|IMPORTATO|Bonifico / N2|IMPORTATO|Commissione", "0 N1 / 0 N2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In the journal's own transaction, whose snapshot a write from outside would
        // leave behind.
        Query::run(*dm->TSTPNota, "DELETE FROM TPNOTA");
        Query::run(*dm->TSTPNota,
                   "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CONTROPARTE, "
                   "BANCA, GRUPPO, CASSAAVERE, CASSADARE, BANCAAVERE, BANCADARE, "
                   "FUORICASSA) VALUES (7, ?, 'Affitto', 'Rossi', 'Banca Uno', "
                   "'Ufficio', 0, 0, 0, 500, 0)",
                   {kDay});
        dm->TSTPNota->commit();
        historyFromNow();
        heard.clear();
        JournalStore store(*dm);
        const QList<int> ids = c.write(store);
        const auto withIds = [&](QString t) {
            for (int i = int(ids.size()); i > 0; --i)
                t.replace(QStringLiteral("N%1").arg(i), QString::number(ids[i - 1]));
            return t;
        };
        for (const int id : ids)
            EXPECT_GT(id, 7);
        if (ids.size() == 2) {
            EXPECT_NE(ids[0], ids[1]);
        }
        EXPECT_EQ(journal(), withIds(c.journal));
        EXPECT_EQ(history(), withIds(c.history));
        EXPECT_EQ(heard.join(" / "), withIds(c.notice));
        // A plain change afterwards is the user's own again, not an import.
        Query::run(*dm->TSTPNota, "UPDATE TPNOTA SET TIPO = NULL");
        dm->TSTPNota->commit();
        EXPECT_FALSE(history().contains("IMPORTATO|Affitto"));
    }
}

// A deleted entry comes back under its ID with the values its history kept (a NULL
// amount stays NULL), recorded as restored; a write dated in the closed period is
// refused in Italian and leaves nothing.
TEST_F(JournalStoreTest, RestoreAndTheClosedPeriod)
{
    Query::run(*dm->TSTPNota,
               "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, BANCAAVERE, BANCADARE) "
               "VALUES (20, ?, 'Incasso fattura', 1200, NULL)",
               {kDay});
    dm->TSTPNota->commit();
    JournalStore store(*dm);
    store.remove(20);
    const QVector<HistoryRow> deleted = EntryHistory(*dm).deletedIn(kDay, kDay);
    ASSERT_EQ(deleted.size(), 1);
    store.restore(deleted[0]);
    EXPECT_EQ(text(rows(archive(), "SELECT ID, DESCRIZIONE, BANCAAVERE, BANCADARE FROM TPNOTA")),
              "20|Incasso fattura|1200|NULL");
    EXPECT_EQ(history(), "20|ELIMINATO|Incasso fattura / 20|RIPRISTINATO|Incasso fattura");

    ClosedPeriod(*dm).setClosedUpTo(kDay);
    heard.clear();
    for (const auto &write : std::initializer_list<std::function<void()>>{
             [&] { store.save(entry("Tardi", kDay, Money::fromCents(1), Money())); },
             [&] { store.remove(20); },
             [&] {
                 store.import({entry("Tardi", kDay.addDays(-1), Money::fromCents(1), Money())});
             },
         }) {
        try {
            write();
            ADD_FAILURE() << "a write in the closed period went through";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith("Il periodo fino al 15/04/2024 è chiuso: "))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(text(rows(archive(), "SELECT ID FROM TPNOTA")), "20");
    EXPECT_TRUE(heard.isEmpty());
    // The refused import left no action behind: the next change is a change.
    ClosedPeriod(*dm).setClosedUpTo(QDate());
    JournalEntry e = *store.load(20);
    const JournalEntry read = e;
    e.operation = "Incasso fattura 12";
    store.save(e, read);
    EXPECT_TRUE(history().endsWith("20|MODIFICATO|Incasso fattura"));
}

// Two programs on one server archive: an entry another changed since it was read is
// refused with its message; the two never take the same ID.
class SharedJournalStoreTest : public SharedSessionFixture
{
};

TEST_F(SharedJournalStoreTest, AChangeOverAnotherUsersIsRefused)
{
    exec(path,
         "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, BANCADARE) VALUES (101, ?, "
         "'Affitto', 500)",
         {kDay});
    auto otherUser = std::make_shared<ScriptedDialogs>();
    TDM other(folder(), otherUser);
    ASSERT_NO_THROW(openAllViews(other, archive()));
    JournalStore mine(*dm);
    JournalStore theirs(other);
    const JournalEntry read = *mine.load(101);
    JournalEntry changed = read;
    changed.operation = "Affitto (loro)";
    theirs.save(changed, read);
    JournalEntry edited = read;
    edited.bankOut = Money::fromCents(60000);
    try {
        mine.save(edited, read);
        ADD_FAILURE() << "the change went through";
    } catch (const RowConflictError &e) {
        EXPECT_EQ(e.kind(), RowConflictError::Kind::Changed);
        EXPECT_EQ(e.message(), "Il movimento è stato modificato da un altro utente: 15/04/2024 "
                               "Affitto.");
    }
    EXPECT_NE(mine.save(entry("Mio", kDay, Money::fromCents(1), Money())).id,
              theirs.save(entry("Suo", kDay, Money::fromCents(1), Money())).id);
}

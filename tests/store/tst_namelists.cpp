/*
 * Checks the cached name lists and the writer that edits them, on a real archive with an open
 * session. The read counter is the measure: a test loads the lists, makes a change, asks for the
 * names again and compares the counts. Committed changes reach the lists as announcements, which
 * the later tests also record from dm->Changes. NameListStore is tried both with a write of its
 * own and inside a caller's, and against a row changed behind its back.
 */
#include "store/dberror.h"
#include "store/namelists.h"
#include "store/nameliststore.h"
#include "store/query.h"
#include "store/recordwrite.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "store/writeguard.h"
#include "support/archivefixture.h"
#include "support/printers.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using List = NameLists::List;
// The order matters: readCounts() follows it, and the readAgain lists below are written in it.
constexpr List kLists[] = {List::Contacts, List::Banks, List::Categories, List::Operations};

} // namespace

// The name lists on a real archive: each read once, and read again exactly when a
// committed change of its table may have changed it.
class NameListsTest : public ArchiveFixture
{
protected:
    // The fixture must have made its archive before a session can be opened on it.
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }

    QList<int> readCounts() const
    {
        QList<int> out;
        for (List l : kLists)
            out << dm->Names->readCount(l);
        return out;
    }
    // Once every list has been read, a later rise of a counter can only come from a list dropped
    // and read anew.
    void readAll() const
    {
        for (List l : kLists)
            dm->Names->names(l);
    }
    // A new row of a list's table through its view, committed or left to fail.
    void addThroughView(TableView &view, const char *column, const QString &name, bool commit)
    {
        try {
            // If the guard is destroyed without commit(), the posted row is discarded, as the
            // option asks.
            WriteGuard write(view, WriteGuard::OnFailure::DiscardUpdates);
            view.append();
            // A fixed ID is enough because the callers each pass a view of a different table.
            view.setValue("ID", 900);
            view.setValue(QLatin1String(column), name);
            view.post();
            // Thrown after post(), so the row has already been written when the guard is left.
            // Unwinding destroys the guard before the handler below runs, and the caller sees a
            // normal return.
            if (!commit)
                throw std::runtime_error("left without commit");
            write.commit();
        } catch (const std::runtime_error &) {
        }
    }
};

TEST_F(NameListsTest, AListIsReadAgainOnlyAfterACommittedChangeOfItsTable)
{
    // Each case pairs a change with the lists it may cause to be read again. {0, 1, 0, 0}, for
    // instance, lets the bank list go up by one and holds the other three still.
    const struct
    {
        const char *what;
        std::function<void()> change;
        QList<int> readAgain; // contacts, banks, categories, operations
        List shows;           // the list that then holds "Nuovo nome", when one does
    } cases[] = {
        {"nothing", [] {}, {0, 0, 0, 0}, List::Operations},
        {"a contact by a writer",
         [this] {
             RecordWrite write(*dm, *dm->TSGenerico);
             const int id = write.nextId("TRUBRICA");
             Query::run(write.transaction(),
                        "INSERT INTO TRUBRICA (ID, DENOMINAZIONE) VALUES (?, 'Nuovo nome')", {id});
             // SQL run directly says nothing of the row it touched, so the writer notes table,
             // kind and ID itself, before the commit that makes them known.
             write.note({"TRUBRICA", RecordChange::Kind::Added, id});
             write.commit();
         },
         {1, 0, 0, 0},
         List::Contacts},
        {"a bank through its view",
         [this] { addThroughView(*dm->TBanche, "BANCA", "Nuovo nome", true); },
         {0, 1, 0, 0},
         List::Banks},
        {"a category left without commit",
         [this] { addThroughView(*dm->TDescrizioni, "DESCRIZIONE", "Nuovo nome", false); },
         {0, 0, 0, 0},
         List::Operations},
        {"an operation through its view",
         [this] { addThroughView(*dm->TOperazioni, "OPERAZIONE", "Nuovo nome", true); },
         {0, 0, 0, 1},
         List::Operations},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Loads whatever the case before left unread, so that the counts taken next are steady.
        readAll();
        const QList<int> before = readCounts();
        QSignalSpy changed(dm->Names, &NameLists::changed);
        c.change();
        // Asks for all four lists, so one dropped without cause would show up as an extra read.
        readAll();
        QList<int> again;
        for (int i = 0; i < 4; ++i)
            again << readCounts()[i] - before[i];
        EXPECT_EQ(again, c.readAgain);
        // One signal for each list read again: {1, 0, 0, 0} expects one, and a change without
        // commit expects none.
        EXPECT_EQ(changed.count(), int(std::count(again.begin(), again.end(), 1)));
        if (again.contains(1)) {
            EXPECT_TRUE(dm->Names->names(c.shows).contains("Nuovo nome"));
        }
        // Checked after every case, so the category left without commit must not turn up later
        // either.
        EXPECT_FALSE(dm->Names->categories().contains("Nuovo nome"));
    }
}

// The editors' quick adds of an operation or a category: a name not in the list yet is
// stored with the next ID and announced, so the list is read again; anything else
// leaves the table and the list as they were.
TEST_F(NameListsTest, TheListsWriterAddsOnlyANewStorableName)
{
    QStringList heard;
    QObject::connect(dm->Changes, &RecordChanges::changed, [&heard](const RecordChange &c) {
        heard << QStringLiteral("%1 %2").arg(c.table).arg(int(c.kind));
    });
    // The cases build on one another: "the same again" needs the "Giroconto" stored by the first,
    // and the lower-case name is new only because the comparison minds case.
    const struct
    {
        const char *what;
        List list;
        QString name;
        bool inTransaction;  // inside a write left without commit
        const char *outcome; // "added", "there", "refused"
    } cases[] = {
        {"a new operation", List::Operations, "Giroconto", false, "added"},
        {"the same again", List::Operations, "Giroconto", false, "there"},
        {"letter case counts", List::Operations, "giroconto", false, "added"},
        {"a new category", List::Categories, "Cancelleria", false, "added"},
        {"a category left without commit", List::Categories, "Viaggi", true, "there"},
        {"a name the archive cannot hold", List::Categories, QString::fromUtf8("\u65e5\u672c"),
         false, "refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = NameLists::tableOf(c.list);
        const QString column = c.list == List::Operations ? QStringLiteral("OPERAZIONE")
                                                          : QStringLiteral("DESCRIZIONE");
        const QString count = QStringLiteral("SELECT COUNT(*), MAX(ID) FROM %1").arg(table);
        // Row count and highest ID before the write, read from the archive itself and not from the
        // cached list.
        const QVariantList before = firstRow(archive(), count);
        // Brings the list up to date first; any read counted after this is due to the write.
        dm->Names->names(c.list);
        const int reads = dm->Names->readCount(c.list);
        heard.clear();
        bool added = false;
        bool refused = false;
        try {
            if (c.inTransaction) {
                // The write is destroyed at the end of this block with no commit, which takes the
                // added row back.
                RecordWrite write(*dm, *dm->TSGenerico);
                // Given the caller's write, the store adds within it and leaves the commit to the
                // caller. add() returns true here, as the row does exist inside that transaction.
                added = NameListStore(*dm, c.list, &write).add(c.name);
                EXPECT_TRUE(added);
                // From here on the case is judged like a name not added: same row count, no new
                // read, nothing announced.
                added = false; // never committed
            } else {
                // Without a caller's write the store commits by itself, so the row is there for
                // the checks below.
                added = NameListStore(*dm, c.list).add(c.name);
            }
        } catch (const EncodingError &) {
            refused = true;
        }
        EXPECT_EQ(refused, QByteArray(c.outcome) == "refused");
        EXPECT_EQ(added, QByteArray(c.outcome) == "added");
        const QVariantList after = firstRow(archive(), count);
        EXPECT_EQ(after[0].toInt() - before[0].toInt(), added ? 1 : 0);
        dm->Names->names(c.list);
        EXPECT_EQ(dm->Names->readCount(c.list) - reads, added ? 1 : 0);
        if (added) {
            // The new ID is the highest plus one. In an empty table MAX(ID) is NULL, which toInt()
            // reads as 0, so the first row would get 1.
            EXPECT_EQ(after[1].toInt(), before[1].toInt() + 1);
            EXPECT_EQ(firstRow(archive(),
                               QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(column, table),
                               {after[1]})
                          .value(0)
                          .toString(),
                      c.name);
            // Exactly one announcement, of kind 0, an added row.
            EXPECT_EQ(heard, QStringList{table + " 0"});
            EXPECT_TRUE(dm->Names->names(c.list).contains(c.name));
        } else {
            EXPECT_TRUE(heard.isEmpty());
            // True for "the same again" alone. The uncommitted name also has the outcome "there"
            // but must be missing from the list, as must the refused one.
            EXPECT_EQ(dm->Names->names(c.list).contains(c.name),
                      !c.inTransaction && QByteArray(c.outcome) == "there");
        }
    }
}

// The lists' window changes and deletes a name as it showed it (and names it so): a row
// another program changed or deleted since is refused and left as that one wrote it.
TEST_F(NameListsTest, TheListsWriterChangesAndDeletesOnlyTheNameAsRead)
{
    QStringList heard;
    QObject::connect(dm->Changes, &RecordChanges::changed, [&heard](const RecordChange &c) {
        heard << QStringLiteral("%1 %2 %3").arg(c.table).arg(int(c.kind)).arg(c.id);
    });
    NameListStore categories(*dm, List::Categories);
    // ID 0 asks for a new row; save() returns the ID it was given, which the rest of the test
    // works on.
    const int id = categories.save(0, "Viaggi");
    // Reads the archive afresh at each call, and gives an empty text if the row is gone.
    const auto now = [&] {
        return firstRow(archive(), "SELECT DESCRIZIONE FROM TDESCRIZIONI WHERE ID = ?", {id})
            .value(0)
            .toString();
    };
    EXPECT_EQ(*categories.load(id), "Viaggi");
    // The third argument is the name as the caller last read it; the row is changed only if it
    // still holds that.
    categories.save(id, "Trasferte", QString("Viaggi"));
    EXPECT_EQ(now(), "Trasferte");

    // Stands for another program: it changes the row without going through the store, which
    // therefore announces nothing.
    exec(archive(), "UPDATE TDESCRIZIONI SET DESCRIZIONE = 'Missioni' WHERE ID = ?", {id});
    // Both writes still believe the name is "Trasferte" while the row says "Missioni", so saving
    // and deleting must each be refused.
    for (const auto &write : std::initializer_list<std::function<void()>>{
             [&] { categories.save(id, "Viaggi", QString("Trasferte")); },
             [&] { categories.remove(id, QString("Trasferte")); },
         }) {
        try {
            write();
            ADD_FAILURE() << "a write over another program's change went through";
        } catch (const RowConflictError &e) {
            EXPECT_EQ(e.kind(), RowConflictError::Kind::Changed);
            // The message quotes the name the user was looking at, not the one now stored.
            EXPECT_EQ(e.message(),
                      "La categoria è stata modificata da un altro utente: Trasferte.");
        }
    }
    EXPECT_EQ(now(), "Missioni");
    // With the current name given, the same deletion goes through.
    categories.remove(id, QString("Missioni"));
    EXPECT_FALSE(categories.load(id).has_value());
    // A row already gone is a conflict too, not a deletion that silently succeeds.
    EXPECT_THROW(categories.remove(id, QString("Missioni")), RowConflictError);
    const QString n = QString::number(id);
    // Add, change and delete are announced once each, as kinds 0, 1 and 2. The three refused
    // writes leave no trace here.
    EXPECT_EQ(heard,
              (QStringList{"TDESCRIZIONI 0 " + n, "TDESCRIZIONI 1 " + n, "TDESCRIZIONI 2 " + n}));
}

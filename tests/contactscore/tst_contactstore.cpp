/*
 * Saves, changes and removes contacts through ContactStore on a real archive and judges the
 * outcome from two sides: the rows as `archive()` reads them back, and the notices gathered in
 * `heard`. The fixture opens the session first, since both the store and the notices depend on
 * `dm`. Rows written with `exec` play another user's work and add nothing to `heard`.
 */
#include "contactscore/contactstore.h"
#include "store/dberror.h"
#include "store/recordchanges.h"
#include "store/tdm.h"
#include "support/archivefixture.h"
#include "support/printers.h"

class ContactStoreTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
        // No receiver object is given, so Qt runs the lambda inside the emit itself and the tests
        // read `heard` without an event loop.
        QObject::connect(dm->Changes, &RecordChanges::changed,
                         [this](const RecordChange &c) { heard << c; });
    }

    QList<QVariantList> stored()
    {
        return rows(archive(), "SELECT ID, TIPO, DENOMINAZIONE, CITTA, CEL1, CEL2, EXTRA "
                               "FROM TRUBRICA ORDER BY ID");
    }

    QList<RecordChange> heard;
};

// A new card, a change and a deletion, as another reader then finds them; every
// column the card does not show (CEL2) stays as it was.
TEST_F(ContactStoreTest, EachWriteReachesTheArchiveAndIsAnnounced)
{
    exec(archive(), "INSERT INTO TRUBRICA (ID, TIPO, DENOMINAZIONE, CEL2, EXTRA) "
                    "VALUES (4, 'Clienti', 'Rossi Mario', '333', 'Note')");
    ContactStore store(*dm);
    Contact read = *store.load(4);
    EXPECT_EQ(read.name, "Rossi Mario");
    EXPECT_EQ(read.mobile2, "333");
    EXPECT_EQ(read.extra, "Note");

    Contact added;
    added.type = "Fornitori";
    added.name = "Caffè Nero";
    added.extra = "Riga 1\nRiga 2";
    // A card saved without a second argument is new, and its ID comes back in the returned
    // contact; the second argument below is the state the edit started from.
    added = store.save(added);
    EXPECT_GT(added.id, 4);
    Contact edited = read;
    edited.town = "Città di Castello";
    edited.extra.clear();
    store.save(edited, read);
    EXPECT_EQ(stored(), (QList<QVariantList>{
                            {4, "Clienti", "Rossi Mario", "Città di Castello", {}, "333", {}},
                            {added.id, "Fornitori", "Caffè Nero", {}, {}, {}, "Riga 1\nRiga 2"},
                        }));
    // `edited` is what the row holds since the last save; `read` is out of date by now.
    store.remove(4, edited);
    EXPECT_EQ(stored().size(), 1);
    ASSERT_EQ(heard.size(), 3);
    EXPECT_EQ(heard[0].kind, RecordChange::Kind::Added);
    EXPECT_EQ(heard[0].id, added.id);
    EXPECT_EQ(heard[1].kind, RecordChange::Kind::Changed);
    EXPECT_EQ(heard[2].kind, RecordChange::Kind::Removed);
    EXPECT_EQ(heard[2].table, "TRUBRICA");
}

// A card changed by another connection since it was read is not overwritten; a text
// the archive cannot hold is refused before anything is written.
TEST_F(ContactStoreTest, AChangeMadeMeanwhileOrAnUnstorableTextIsRefused)
{
    exec(archive(), "INSERT INTO TRUBRICA (ID, TIPO, DENOMINAZIONE) VALUES (4, 'Amici', 'Rossi')");
    ContactStore store(*dm);
    const Contact read = *store.load(4);
    // `read` has no home phone, the row now has 111 and the edit wants 222, so the save must
    // notice that `read` no longer fits.
    exec(archive(), "UPDATE TRUBRICA SET TELCASA = '111' WHERE ID = 4");
    Contact edited = read;
    edited.homePhone = "222";
    try {
        store.save(edited, read);
        ADD_FAILURE() << "the change went through";
    } catch (const RowConflictError &e) {
        EXPECT_EQ(e.message(), "La scheda è stata modificata da un altro utente: Rossi.");
    }
    EXPECT_EQ(firstRow(archive(), "SELECT TELCASA FROM TRUBRICA WHERE ID = 4").value(0), "111");

    Contact odd;
    odd.type = "Amici";
    // Greek letters have no code in Windows-1252.
    odd.name = QString::fromUtf8("Ζήνων");
    EXPECT_THROW(store.save(odd), EncodingError);
    EXPECT_EQ(rows(archive(), "SELECT ID FROM TRUBRICA").size(), 1);
    EXPECT_EQ(heard.size(), 0);
}

/*
 * Checks that the journal register and the due date schedule show a mark on the rows that have
 * documents, and keep it current while the window is open. Documents are added through
 * AttachmentStore in the program's own session or, on a server archive, by plain SQL as another
 * program would. The marks are then read from the grid's model as decorations, so the tests depend
 * on model data and not on painted pixels.
 */
#include "attachmentscore/attachmentstore.h"
#include "duedates/tfelencoscadenze.h"
#include "duedatescore/duedatestore.h"
#include "journal/tfelencopnota.h"
#include "journalcore/journalstore.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/printers.h"
#include "support/serverfixture.h"
#include "support/windowdriver.h"

#include <QLabel>
#include <QTableView>
#include <QTest>

namespace {

AttachmentFile document(const QString &name, const QByteArray &bytes)
{
    AttachmentFile f;
    f.name = name;
    f.bytes = bytes;
    return f;
}

// Which rows of a grid show the paperclip in `column`.
QList<int> marked(const QTableView &grid, int column)
{
    // Rows are collected in ascending order, so a result can be compared directly with a list such
    // as {0, 1}.
    QList<int> out;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        if (!grid.model()->index(r, column).data(Qt::DecorationRole).isNull())
            out << r;
    return out;
}

} // namespace

class AttachmentMarksTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the session is opened; the stores in these tests all
        // work on that session through `dm`.
        ArchiveFixture::SetUp();
        openSession();
    }

    int entry(const QString &operation)
    {
        JournalEntry e;
        e.date = QDate::currentDate();
        e.operation = operation;
        e.cashIn = Money::fromCents(500);
        // The ID is taken from the entry that save returns, as the one built here was never given
        // one.
        return JournalStore(*dm).save(e).id;
    }
};

// The register marks the entries with documents and names them in the details; a
// document added meanwhile is marked without a new reading of the rows.
TEST_F(AttachmentMarksTest, TheRegisterMarksEntriesWithDocuments)
{
    const int first = entry(QStringLiteral("Affitto"));
    const int second = entry(QStringLiteral("Caffè"));
    AttachmentStore(*dm).add(AttachmentOwner::Entry, first, document("a.pdf", "%PDF-1.4 a"));
    AttachmentStore(*dm).add(AttachmentOwner::Entry, first,
                             document("b.png", "\x89PNG\r\n\x1a\nb"));
    dm->TSTPNota->commit();

    TFElencoPNota r;
    ASSERT_TRUE(showActive(&r));
    auto *grid = child<QTableView>(r, "registerGrid");
    ASSERT_EQ(r.rowSet().size(), 2);
    // Both entries have the same date, so their order is not assumed: the row is looked up by ID,
    // and with two rows the other one is 1 - firstRow.
    const int firstRow = r.rowSet().row(0).Id == first ? 0 : 1;
    EXPECT_EQ(marked(*grid, VTTotali::ColOperazioneControparte), QList<int>{firstRow});
    // The mark sits in an existing column; showing it must not add one to the grid.
    EXPECT_EQ(grid->model()->columnCount(), VTTotali::ColumnCount);
    r.setCurrentRow(firstRow);
    EXPECT_EQ(child<QLabel>(r, "detAllegati")->text(), QStringLiteral("ALLEGATI : a.pdf, b.png"));
    // Under TACCURO_SCREENSHOTS (a folder) a picture of the register, to look at.
    if (const QString shots = qEnvironmentVariable("TACCURO_SCREENSHOTS"); !shots.isEmpty()) {
        r.resize(1024, 600);
        r.BDettagliClick();
        QTest::qWait(300);
        r.grab().save(shots + "/register-paperclip.png");
    }
    r.setCurrentRow(1 - firstRow);
    EXPECT_EQ(child<QLabel>(r, "detAllegati")->text(), QString());

    // The second entry is still the current row, so this one addition has to refresh both the mark
    // in the grid and the names in the details.
    AttachmentStore(*dm).add(AttachmentOwner::Entry, second, document("c.pdf", "%PDF-1.4 c"));
    EXPECT_EQ(marked(*grid, VTTotali::ColOperazioneControparte), (QList<int>{0, 1}));
    EXPECT_EQ(child<QLabel>(r, "detAllegati")->text(), QStringLiteral("ALLEGATI : c.pdf"));
}

TEST_F(AttachmentMarksTest, TheScheduleMarksDueDatesWithDocuments)
{
    QList<int> ids;
    for (const char *what : {"Affitto", "Luce"}) {
        DueDate d;
        d.date = QDate::currentDate();
        d.description = QString::fromLatin1(what);
        ids << DueDateStore(*dm).save(d).id;
    }
    // Only the second due date, "Luce", gets a document at first; "Affitto" stays bare until the
    // window is open.
    AttachmentStore(*dm).add(AttachmentOwner::DueDate, ids[1],
                             document("bolletta.pdf", "%PDF-1.4"));

    TFElencoScadenze s;
    ASSERT_TRUE(showActive(&s));
    auto *grid = child<QTableView>(s, "DBGScadenze");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    const int descrizione = 1;
    // The row is found by its description, since both due dates fall on the same day.
    const int luce = grid->model()->index(0, descrizione).data().toString() == "Luce" ? 0 : 1;
    EXPECT_EQ(marked(*grid, descrizione), QList<int>{luce});
    // The mark belongs to the description column alone, so the first column stays empty even on
    // the marked row.
    EXPECT_EQ(marked(*grid, 0), QList<int>{});
    AttachmentStore(*dm).add(AttachmentOwner::DueDate, ids[0],
                             document("contratto.pdf", "%PDF-1.5"));
    EXPECT_EQ(marked(*grid, descrizione), (QList<int>{0, 1}));
}

class SharedAttachmentMarksTest : public SharedSessionFixture
{
};

// On a server archive a document another program adds to an entry is marked in the
// register without the user doing anything.
TEST_F(SharedAttachmentMarksTest, AnotherProgramsDocumentIsMarked)
{
    // Built by hand because the `entry` helper belongs to the other fixture.
    JournalEntry e;
    e.date = QDate::currentDate();
    e.operation = QStringLiteral("Affitto");
    e.cashIn = Money::fromCents(500);
    const int id = JournalStore(*dm).save(e).id;
    TFElencoPNota r;
    ASSERT_TRUE(showActive(&r));
    auto *grid = child<QTableView>(r, "registerGrid");
    ASSERT_EQ(r.rowSet().size(), 1);
    // With no mark at the start, the one awaited below can only come from the insert.
    EXPECT_TRUE(marked(*grid, VTTotali::ColOperazioneControparte).isEmpty());
    // Written by SQL past AttachmentStore, so the open register gets no word of it from the
    // program's own store. The stored size, 8, is the length of "%PDF-1.4".
    exec(path,
         "INSERT INTO TALLEGATI (ID, TABELLA, IDTABELLA, NOME, TIPO, DIMENSIONE, IMPRONTA, DATA, "
         "CONTENUTO) VALUES (GEN_ID(TACCURO_ID_TALLEGATI, 1), 'TPNOTA', ?, 'f.pdf', 'PDF', 8, "
         "'00', CURRENT_TIMESTAMP, ?)",
         {id, QByteArray("%PDF-1.4")});
    // Events keep being processed while waiting, which lets the register notice the change by
    // itself. The wait ends as soon as row 0 is marked and fails after 3000 ms.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return marked(*grid, VTTotali::ColOperazioneControparte) == QList<int>{0}; }, 3000));
}

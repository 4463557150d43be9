/*
 * Exercises AttachmentStore on real archives: what it keeps, what it refuses, and how documents
 * follow the entry or due date that owns them. Most tests save an owner, pass a file through
 * readFile and add, then compare what the store lists with what was put in. Several also query
 * TALLEGATI directly, so that the store is not the only witness of its own writes. The closed
 * period, a shared RecordWrite, the entry history and encryption are each brought in by a test of
 * their own. The last fixture repeats the basic write on a server archive.
 */
#include "attachmentscore/attachmentstore.h"
#include "duedatescore/duedatestore.h"
#include "journalcore/closedperiod.h"
#include "journalcore/entryhistory.h"
#include "journalcore/journalstore.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/recordwrite.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "support/printers.h"
#include "support/serverfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>

namespace {

// The usual day of the owners, and the last closed day in the closed period test; other dates are
// counted from it.
const QDate kDay(2026, 3, 10);

// Bytes no page of an archive holds by chance, and not compressible into less.
QByteArray pattern(const QByteArray &head, int size)
{
    QByteArray out = head;
    // The numbers step by 7919 modulo 100003 and do not repeat within 100003 pieces: 0, 7919,
    // 15838 and so on, until the 13th step, 102947, wraps to 2944. Each stretch of the content is
    // therefore different, and a page lost or swapped would show.
    for (int i = 0; out.size() < size; ++i)
        out += "Documento-" + QByteArray::number(i * 7919 % 100003) + ';';
    // The loop stops at or past the size, so the last piece is cut to make the length exact.
    out.truncate(size);
    return out;
}

JournalEntry entry(const QDate &day, const QString &operation)
{
    JournalEntry e;
    e.date = day;
    e.operation = operation;
    e.cashOut = Money::fromCents(1250);
    return e;
}

} // namespace

// Opens a session on a fresh archive for each test and gives short ways to save an entry, attach a
// file to it, list names and catch a refusal. The stores are made anew at each call, so nothing is
// carried over between steps except through the archive.
class AttachmentStoreTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        openSession();
    }

    int newEntry(const QDate &day = kDay, const QString &operation = QStringLiteral("Caffè"))
    {
        return JournalStore(*dm).save(entry(day, operation)).id;
    }

    // A file of the test's own folder with these bytes.
    QString fileWith(const QString &name, const QByteArray &bytes)
    {
        // The file is closed when f goes out of scope on return, so its bytes are written out
        // before a caller reads the path.
        const QString path = QDir(folder()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    Attachment attach(int entryId, const QString &name, const QByteArray &bytes)
    {
        // Takes the whole way of a picked file: written to disk, read under the limit the settings
        // hold at that moment, then added. A refusal can come from readFile or from add, and both
        // reach the caller as AttachmentRefusal.
        return AttachmentStore(*dm).add(
            AttachmentOwner::Entry, entryId,
            AttachmentStore::readFile(fileWith(name, bytes),
                                      dm->settings().attachmentLimitBytes()));
    }

    QStringList listed(AttachmentOwner owner, int id)
    {
        QStringList out;
        for (const Attachment &a : AttachmentStore(*dm).list(owner, id))
            out << a.name;
        return out;
    }

    // What stops an add, or nothing.
    QString refusalOf(const std::function<void()> &f)
    {
        // Only AttachmentRefusal is turned into text. A DbError or other exception goes through
        // and fails the test, so an empty result means that the call succeeded.
        try {
            f();
        } catch (const AttachmentRefusal &e) {
            return e.message();
        }
        return {};
    }
};

// Each kind is stored and listed as its bytes say, and read back byte for byte by
// this program and by another reader of the archive; a removal takes that one only.
TEST_F(AttachmentStoreTest, DocumentsAreKeptWholeAndListedWithoutTheirContent)
{
    const int id = newEntry();
    // finto.pdf has the name of a PDF and the bytes of plain text, so its kind must come out as
    // File. The largest sample, 300 KB, tries content of some length.
    const struct
    {
        const char *name;
        QByteArray bytes;
        AttachmentKind kind;
    } files[] = {
        {"fattura.pdf", pattern("%PDF-1.4\n", 300 * 1024), AttachmentKind::Pdf},
        {"scontrino.png", pattern("\x89PNG\r\n\x1a\n", 5000), AttachmentKind::Png},
        {"finto.pdf", pattern("Non sono un PDF", 700), AttachmentKind::File},
        {"IT01234567890_00001.xml", "<?xml version=\"1.0\"?><a/>", AttachmentKind::Xml},
    };
    // What add returned is kept so that its time can be compared with the one the list reads back.
    QVector<Attachment> added;
    for (const auto &f : files)
        added << attach(id, QString::fromLatin1(f.name), f.bytes);

    const QVector<Attachment> list = AttachmentStore(*dm).list(AttachmentOwner::Entry, id);
    ASSERT_EQ(list.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(list[i].name, QString::fromLatin1(files[i].name));
        EXPECT_EQ(list[i].kind, files[i].kind);
        EXPECT_EQ(list[i].size, files[i].bytes.size());
        // The hash is the SHA-256 of the whole content, in lowercase hexadecimal as toHex writes
        // it.
        EXPECT_EQ(list[i].sha256,
                  QCryptographicHash::hash(files[i].bytes, QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(list[i].added, added[i].added);
        EXPECT_EQ(AttachmentStore(*dm).content(list[i].id), files[i].bytes);
        // The same bytes are asked for by plain SQL, which shows that the column holds the
        // document as it is and not in a form only the store can read.
        EXPECT_EQ(firstRow(archive(), "SELECT CONTENUTO FROM TALLEGATI WHERE ID = ?", {list[i].id})
                      .value(0)
                      .toByteArray(),
                  files[i].bytes);
    }

    // Index 2 is finto.pdf; the other three must stay in their order.
    AttachmentStore(*dm).remove(list[2]);
    EXPECT_EQ(listed(AttachmentOwner::Entry, id),
              (QStringList{"fattura.pdf", "scontrino.png", "IT01234567890_00001.xml"}));
    EXPECT_THROW(AttachmentStore(*dm).content(list[2].id), DbError);
}

TEST_F(AttachmentStoreTest, WhatCannotBeKeptIsRefusedWithItsReason)
{
    const int id = newEntry();
    const int other = newEntry(kDay, QStringLiteral("Pane"));
    attach(id, QStringLiteral("ricevuta.pdf"), "%PDF-1.4 uno");
    // Half a megabyte is 524288 bytes. The file of limit + 1 bytes is refused although both sizes
    // read 512,0 KB in the message. The setting must come before the limit is read on the next
    // line.
    dm->settings().setValue(QStringLiteral("Attachments/MaxSizeMB"), QStringLiteral("0.5"));
    const qint64 limit = dm->settings().attachmentLimitBytes();
    const QString missing = QDir(folder()).filePath(QStringLiteral("sparito.pdf"));

    // The lambdas only describe the attempts; each runs in the loop below, after ricevuta.pdf is
    // in place for the duplicate to be found.
    const struct
    {
        const char *name;
        std::function<void()> add;
        QString refusal; // the start of the message
    } cases[] = {
        {"the same content again, under another name",
         [&] { attach(id, QStringLiteral("copia.pdf"), "%PDF-1.4 uno"); },
         "Il documento \"copia.pdf\" è già allegato: ha lo stesso contenuto di \"ricevuta.pdf\"."},
        {"over the limit", [&] { attach(id, "grande.pdf", QByteArray(limit + 1, 'x')); },
         "Il file \"grande.pdf\" è di 512,0 KB, oltre il limite di 512,0 KB"},
        {"a file gone since it was picked", [&] { AttachmentStore::readFile(missing, limit); },
         "Il file \"sparito.pdf\" non esiste più: non è stato allegato."},
        {"a folder", [&] { AttachmentStore::readFile(folder(), limit); },
         "Il file \"" + QFileInfo(folder()).fileName() +
             "\" non può essere letto (è una cartella)"},
        {"a name of 500 characters",
         [&] {
             // 496 letters and ".pdf" make 500 characters. No such file is created, so the refusal
             // for length has to come before the one for a missing file. The message shows the
             // first 40 characters.
             AttachmentStore::readFile(QDir(folder()).filePath(QString(496, 'a') + ".pdf"), limit);
         },
         "Il nome del file \"" + QString(40, 'a') +
             "…\" è troppo lungo (500 caratteri, al massimo 255)"},
        {"a name the archive cannot hold", [&] { attach(id, "Ζήτα.pdf", "%PDF-1.4 due"); },
         "Il nome del file \"Ζήτα.pdf\" contiene caratteri che l'archivio non può conservare"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the start is compared, since a message may go on after it. The text printed on
        // failure comes from running the attempt a second time.
        EXPECT_TRUE(refusalOf(c.add).startsWith(c.refusal)) << refusalOf(c.add);
    }
    // Nothing of the refused ones stays; the same document on another entry is welcome.
    EXPECT_EQ(listed(AttachmentOwner::Entry, id), QStringList{"ricevuta.pdf"});
    attach(other, QStringLiteral("ricevuta.pdf"), "%PDF-1.4 uno");
    EXPECT_EQ(listed(AttachmentOwner::Entry, other), QStringList{"ricevuta.pdf"});
    // The limit holds in the writer too, whoever read the file.
    AttachmentFile big;
    big.name = QStringLiteral("grande.pdf");
    big.bytes = QByteArray(limit + 1, 'x');
    EXPECT_THROW(AttachmentStore(*dm).add(AttachmentOwner::Entry, id, big), AttachmentRefusal);
}

// Closing the period closes an entry's documents too: none added, none removed; a due
// date of the same day and an entry after the closing stay open.
TEST_F(AttachmentStoreTest, TheClosedPeriodKeepsAnEntrysDocumentsAsTheyAre)
{
    const int closedEntry = newEntry(kDay);
    const int openEntry = newEntry(kDay.addDays(1));
    // This document has to be attached before the period is closed below; afterwards the same call
    // would be refused.
    const Attachment kept = attach(closedEntry, QStringLiteral("prima.pdf"), "%PDF-1.4 a");
    DueDate rent;
    rent.date = kDay;
    rent.description = QStringLiteral("Affitto");
    const DueDate due = DueDateStore(*dm).save(rent);
    // The closing day itself is closed: the entry of 10 March is locked, the one of 11 March is
    // not.
    ClosedPeriod(*dm).setClosedUpTo(kDay);

    const QString refusal = QStringLiteral("Il periodo fino al 10/03/2026 è chiuso: i movimenti "
                                           "datati fino a quel giorno non possono essere "
                                           "aggiunti, modificati né eliminati.");
    EXPECT_EQ(refusalOf([&] { attach(closedEntry, QStringLiteral("dopo.pdf"), "%PDF-1.4 b"); }),
              refusal);
    // Removing is refused with the same words as adding, and the list below confirms that the
    // document is still there.
    EXPECT_EQ(refusalOf([&] { AttachmentStore(*dm).remove(kept); }), refusal);
    EXPECT_EQ(listed(AttachmentOwner::Entry, closedEntry), QStringList{"prima.pdf"});

    EXPECT_EQ(refusalOf([&] { attach(openEntry, QStringLiteral("dopo.pdf"), "%PDF-1.4 b"); }),
              QString());
    AttachmentFile f;
    f.name = QStringLiteral("avviso.pdf");
    f.bytes = "%PDF-1.4 c";
    AttachmentStore(*dm).add(AttachmentOwner::DueDate, due.id, f);
    EXPECT_EQ(listed(AttachmentOwner::DueDate, due.id), QStringList{"avviso.pdf"});
}

// A document written in the owner's save stands or falls with it.
TEST_F(AttachmentStoreTest, AnOwnerAndItsDocumentsAreSavedTogether)
{
    AttachmentFile f;
    f.name = QStringLiteral("avviso.pdf");
    f.bytes = "%PDF-1.4 avviso";
    DueDate rent;
    rent.date = kDay;
    rent.description = QStringLiteral("Affitto");
    int id = 0;
    {
        // Both stores are given the same write, so the due date and its document share one
        // transaction. Without the pointer, the document would not be tied to the fate of its
        // owner.
        RecordWrite write(*dm, *dm->TSTScadenze);
        id = DueDateStore(*dm, &write).save(rent).id;
        AttachmentStore(*dm, &write).add(AttachmentOwner::DueDate, id, f);
        // Left without commit: an error after the rows were written.
    }
    EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TALLEGATI").value(0).toInt(), 0);
    // The ID was handed out inside the abandoned write, so it serves to look for the very row that
    // must not exist.
    EXPECT_EQ(
        firstRow(archive(), "SELECT COUNT(*) FROM TSCADENZE WHERE ID = ?", {id}).value(0).toInt(),
        0);
    RecordWrite write(*dm, *dm->TSTScadenze);
    id = DueDateStore(*dm, &write).save(rent).id;
    AttachmentStore(*dm, &write).add(AttachmentOwner::DueDate, id, f);
    write.commit();
    // The join goes through both TABELLA and IDTABELLA, since an ID alone does not tell which
    // table the owner is in. One row shows that the document points at the due date saved with it.
    EXPECT_EQ(rows(archive(), "SELECT S.DESCRIZIONE, A.NOME FROM TSCADENZE S JOIN TALLEGATI A "
                              "ON A.IDTABELLA = S.ID AND A.TABELLA = 'TSCADENZE'"),
              (QList<QVariantList>{{"Affitto", "avviso.pdf"}}));
}

// A deleted entry keeps its documents in its history; restored, under its own ID or a
// new one, it has them again.
TEST_F(AttachmentStoreTest, ARestoredEntryHasItsDocumentsAgain)
{
    // Both passes work on the same archive and the same day, so the second may find deletions that
    // are not its own; the search below goes by entry ID for that reason.
    for (const bool newId : {false, true}) {
        SCOPED_TRACE(newId ? "new ID" : "own ID");
        const int id = newEntry(kDay, newId ? QStringLiteral("Nuovo") : QStringLiteral("Suo"));
        attach(id, newId ? QStringLiteral("b.pdf") : QStringLiteral("a.pdf"),
               newId ? "%PDF-1.4 b" : "%PDF-1.4 a");
        JournalStore(*dm).remove(id);
        // A deleted entry is absent from the counts, not present with a zero.
        EXPECT_FALSE(AttachmentStore(*dm).counts(AttachmentOwner::Entry, kDay, kDay).contains(id));

        HistoryRow deletion;
        for (const HistoryRow &h : EntryHistory(*dm).deletedIn(kDay, kDay))
            if (h.entryId == id)
                deletion = h;
        // Stops here if no deletion was found, because the row would still be the default one and
        // must not be passed to restore.
        ASSERT_EQ(deletion.entryId, id);
        const qint64 restored = JournalStore(*dm).restore(deletion, newId);
        // Checks both ways at once: the ID must change when a new one is asked for and must stay
        // the same when it is not.
        EXPECT_EQ(restored != id, newId);
        EXPECT_EQ(listed(AttachmentOwner::Entry, int(restored)),
                  QStringList{newId ? "b.pdf" : "a.pdf"});
        if (newId) {
            // Under a new ID the documents belong to the restored entry alone, and none is listed
            // under the old one.
            EXPECT_TRUE(listed(AttachmentOwner::Entry, id).isEmpty());
        }
    }
}

// The marks and the names of a list come from the owners in its dates only.
TEST_F(AttachmentStoreTest, MarksAndNamesFollowTheDatesAsked)
{
    const int march = newEntry(kDay);
    const int april = newEntry(kDay.addMonths(1));
    // This entry falls inside March, so the counts below also show that an owner without documents
    // gets no key at all.
    newEntry(kDay.addDays(1)); // none
    attach(march, QStringLiteral("a.pdf"), "%PDF-1.4 a");
    attach(march, QStringLiteral("b.png"), "\x89PNG\r\n\x1a\nb");
    attach(april, QStringLiteral("c.pdf"), "%PDF-1.4 c");

    const AttachmentStore store(*dm);
    EXPECT_EQ(store.counts(AttachmentOwner::Entry, QDate(2026, 3, 1), QDate(2026, 3, 31)),
              (QHash<int, int>{{march, 2}}));
    // Without dates the whole archive is counted.
    EXPECT_EQ(store.counts(AttachmentOwner::Entry), (QHash<int, int>{{march, 2}, {april, 1}}));
    // One bound may be left out, and both are inclusive: April's entry lies exactly on this start,
    // and March's exactly on the end used in the next check.
    EXPECT_EQ(store.names(AttachmentOwner::Entry, kDay.addMonths(1)),
              (QHash<int, QStringList>{{april, {"c.pdf"}}}));
    EXPECT_EQ(store.names(AttachmentOwner::Entry, {}, kDay),
              (QHash<int, QStringList>{{march, {"a.pdf", "b.png"}}}));
    // The documents here belong to entries, so asking for due dates finds none: the kind of owner
    // is part of the question.
    EXPECT_TRUE(store.counts(AttachmentOwner::DueDate).isEmpty());
}

// The documents are pages of the archive like any other: encrypted with it. The
// same document is found in the file of an archive that is not encrypted, so the
// look finds what it looks for.
TEST_F(AttachmentStoreTest, AnEncryptedArchiveHoldsNoDocumentInClear)
{
    const QByteArray document = pattern("%PDF-1.4\nSEGRETO", 200 * 1024);
    // 64 bytes from the middle, offset 102400, hold about four numbered pieces, so a match can
    // hardly come from anything but this document.
    const QByteArray probe = document.mid(100 * 1024, 64);
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        if (encrypted) {
            // The session is closed before its archive file is removed and replaced; the second
            // pass then starts from a fresh copy of the template without the document of the
            // first.
            dm.reset();
            QFile::remove(archive());
            ASSERT_TRUE(QFile::copy(cachedTemplate(), archive()));
            // QFile::copy carries the permissions of the source over, so the owner's right to
            // write is set explicitly.
            QFile::setPermissions(archive(), QFile::ReadOwner | QFile::WriteOwner);
            dm = std::make_unique<TDM>(folder(), user);
            openSession();
            ArchiveEncryption encryption(*dm->Database);
            encryption.startEncrypting("Lucchetto-9");
            // The document is attached only after encryption has finished, so the pass tests pages
            // written to an archive that is already encrypted.
            encryption.waitUntilDone();
        }
        attach(newEntry(), QStringLiteral("contratto.pdf"), document);
        // The connection is closed before the file is read as raw bytes, so that the search sees
        // the archive as the session leaves it on disk.
        dm->Database->disconnect();
        QFile f(archive());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().contains(probe), !encrypted);
    }
}

// Gives the tests below the session of SharedSessionFixture, with its dm and path, in place of the
// archive file the tests above use.
class SharedAttachmentTest : public SharedSessionFixture
{
};

// On a server archive another program reads the document as this one wrote it.
TEST_F(SharedAttachmentTest, AnotherProgramSeesTheDocument)
{
    const QByteArray bytes = pattern("%PDF-1.4\n", 150 * 1024);
    JournalEntry e;
    e.date = kDay;
    e.operation = QStringLiteral("Affitto");
    const int id = JournalStore(*dm).save(e).id;
    AttachmentFile f;
    f.name = QStringLiteral("contratto.pdf");
    f.bytes = bytes;
    AttachmentStore(*dm).add(AttachmentOwner::Entry, id, f);
    // The row is read by SQL through the archive's path, not through the store. It must hold the
    // kind as the word PDF, the size as 150 * 1024 = 153600 and the content unchanged; TPNOTA
    // marks the owner as a journal entry.
    EXPECT_EQ(rows(path,
                   "SELECT NOME, TIPO, DIMENSIONE, CONTENUTO FROM TALLEGATI WHERE "
                   "TABELLA = 'TPNOTA' AND IDTABELLA = ?",
                   {id}),
              (QList<QVariantList>{{"contratto.pdf", "PDF", qlonglong(bytes.size()), bytes}}));
}

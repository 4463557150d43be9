/*
 * Makes real copies of an archive in a Backup folder, opens their list by clicking the manager's
 * button, and reads back its rows, texts and buttons. The checks run inside the dialog's modal
 * loop, passed in as a function, and the manager's archive names are kept for checks made
 * afterwards. Questions and messages go through `user`, so an answer has to be queued before the
 * click that asks for it. The server case builds the dialog directly, without the manager.
 */
#include "archives/backuplistdialog.h"
#include "archives/tfdatabase.h"
#include "backups/archivebackup.h"
#include "store/archiveconnection.h"
#include "store/programfolder.h"
#include "store/tdm.h"
#include "support/archivefixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

// "Copie di &sicurezza" of the archive manager on real backups.
class BackupListTest : public ArchiveFixture
{
protected:
    QString backups() const { return QDir(folder()).filePath("Backup"); }
    // A backup made at `when`, checked against the archive's counts or, when `spoil`,
    // against counts it cannot match.
    QString backUp(const QDateTime &when, bool spoil = false)
    {
        ArchiveBackup::Request r;
        r.archive = archive();
        r.folder = backups();
        r.user = "SYSDBA";
        r.password = "tallowfin";
        r.now = when;
        ArchiveConnection db;
        db.connect(archive(), r.user, r.password);
        // The expected counts are read from the live archive just before the copy is made, so an
        // unspoiled copy has to match them. With `spoil`, TPNOTA is expected to hold one row more
        // than it does, say 1 instead of 0, and the check fails on that table.
        r.rows = ArchiveBackup::countRows(db);
        db.disconnect();
        if (spoil)
            r.rows["TPNOTA"] += 1;
        return ArchiveBackup::run(r).copy;
    }
    // Opens the manager's list on "Archivio 1" and hands it to `act` while it is up.
    void withList(const std::function<void(BackupListDialog &)> &act)
    {
        TFDatabase manager;
        manager.show();
        ASSERT_TRUE(manager.selectArchive("Archivio 1.TCRDB"));
        bool seen = false;
        // Queued before the click below, because that click does not return while the modal list
        // is up: the timer fires inside the list's own event loop. Closing the list at the end is
        // what lets the click return.
        QTimer::singleShot(0, [&] {
            auto *list = qobject_cast<BackupListDialog *>(QApplication::activeModalWidget());
            // A failed assertion here leaves only the lambda, so `seen` stays false and the check
            // after the click fails as well.
            ASSERT_NE(list, nullptr);
            seen = true;
            act(*list);
            list->close();
        });
        manager.BCopie()->click();
        EXPECT_TRUE(seen);
        // Read while the manager still exists, as it goes away when this method returns.
        listed = manager.listedArchives();
    }
    QStringList rowsOf(const QTreeWidget *list) const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            // Column 1, the size, is left out because it varies with the archive.
            out << item->text(0) + " | " + item->text(2);
        }
        return out;
    }
    QStringList listed;
};

TEST_F(BackupListTest, ListsTheCopiesNewestFirstWithTheirState)
{
    EXPECT_EQ(TFDatabase().BCopie()->text(), "Copie di &sicurezza");
    withList([&](BackupListDialog &list) {
        EXPECT_EQ(list.windowTitle(), "Copie di sicurezza");
        EXPECT_EQ(list.list()->topLevelItemCount(), 0);
        EXPECT_TRUE(list.heading()->text().startsWith("Nessuna copia di sicurezza"));
        EXPECT_FALSE(list.BRipristina()->isEnabled());
    });
    backUp(QDateTime(QDate(2026, 12, 31), QTime(18, 5)));
    // The two dates straddle a year end on purpose: compared as text, "31/12/2026" would come
    // before "02/01/2027" in a descending list, so only ordering by real date passes.
    backUp(QDateTime(QDate(2027, 1, 2), QTime(9, 30)), true);
    withList([&](BackupListDialog &list) {
        EXPECT_EQ(rowsOf(list.list()), (QStringList{"02/01/2027 09.30 | verifica non riuscita",
                                                    "31/12/2026 18.05 | verificata"}));
        EXPECT_TRUE(list.list()->topLevelItem(0)->toolTip(2).contains("TPNOTA"));
        EXPECT_TRUE(list.list()->topLevelItem(1)->text(1).endsWith(" MB") ||
                    list.list()->topLevelItem(1)->text(1).endsWith(" KB"));
        EXPECT_EQ(list.BRipristina()->text(), "&Ripristina");
        EXPECT_EQ(list.BApriCartella()->text(), "Apri cartella");
        list.BApriCartella()->click();
    });
    EXPECT_EQ(user->urls, QStringList{QUrl::fromLocalFile(backups()).toString()});
}

// "&Ripristina" asks first, then restores through the manager's restore: a new
// archive of the copy's name, never over one that exists.
TEST_F(BackupListTest, RestoreAsksThenMakesANewArchiveOnlyOnce)
{
    // This row goes in before the copy is made, so finding it in the restored archive shows that
    // the data came from the copy.
    exec(archive(), "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE) VALUES (77, DATE '2026-12-31', "
                    "'Prima della copia')");
    backUp(QDateTime(QDate(2026, 12, 31), QTime(18, 5)));
    const QString restored =
        ProgramFolder::archivesFolder(folder()) + "Archivio 1 2026-12-31 18.05.TCRDB";
    // Refused, no archive appears; accepted, it is created; accepted again, it is still there from
    // the second pass, so "exists equals yes" holds in all three. Errors are cleared on each pass,
    // which leaves only the third one's for the check after the loop.
    for (const bool yes : {false, true, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        user->confirmAnswers.enqueue(yes);
        user->notices.clear();
        user->errors.clear();
        withList([&](BackupListDialog &list) {
            list.list()->setCurrentItem(list.list()->topLevelItem(0));
            list.BRipristina()->click();
        });
        EXPECT_EQ(user->confirmations.last(),
                  "Ripristinare la copia del 31/12/2026 18.05 come nuovo archivio "
                  "\"Archivio 1 2026-12-31 18.05\"?");
        EXPECT_EQ(QFileInfo::exists(restored), yes);
    }
    // The second time the archive is there: refused as the manager refuses it.
    EXPECT_EQ(user->errors, QStringList{"Archivio già esistente!"});
    EXPECT_TRUE(listed.contains("Archivio 1 2026-12-31 18.05.TCRDB"));
    EXPECT_EQ(firstRow(restored, "SELECT DESCRIZIONE FROM TPNOTA WHERE ID = 77"),
              QVariantList{"Prima della copia"});
}

// The manager opens the list this way for the archive open on a Firebird server.
TEST_F(BackupListTest, AServersArchiveHasNoCopiesAndTheListSaysSo)
{
    // A copy really exists in the folder, so the empty list below comes from the server flag and
    // not from an empty folder.
    backUp(QDateTime(QDate(2026, 12, 31), QTime(18, 5)));
    BackupListDialog list(archive(), backups(), true, {});
    EXPECT_TRUE(list.heading()->text().contains("è su un server Firebird"));
    EXPECT_TRUE(list.heading()->text().contains("gbak"));
    EXPECT_EQ(list.list()->topLevelItemCount(), 0);
    EXPECT_FALSE(list.BRipristina()->isEnabled());
    EXPECT_FALSE(list.BApriCartella()->isEnabled());
}

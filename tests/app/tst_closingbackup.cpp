/*
 * Runs the backup made at an archive's close against real files, mostly through ClosingBackup::run
 * with a fixed clock and once through a whole Session. The usual path is openSession, change to
 * commit an entry, closeAt to back up at a chosen minute, then checks on the outcome, the folder
 * and the copy itself. A backup leaves the database disconnected, so a test that closes again has
 * to open the session again first. The data module, its settings and the recorded notices are
 * shared by the steps of one test.
 */
#include "app/backupprogressdialog.h"
#include "app/closingbackup.h"
#include "app/session.h"
#include "app/tfabout.h"
#include "backups/backupcopies.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivekeyring.h"
#include "store/dberror.h"
#include "store/query.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "store/transaction.h"
#include "support/archivefixture.h"
#include "support/filemode.h"
#include "support/filesizelimit.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <sys/mount.h>
#include <unistd.h>

// The backup at close on real archives: when one is made, what it is, and what a
// failure leaves.
class ClosingBackupTest : public ArchiveFixture
{
protected:
    // Detaches the read-only mount, if readOnlyFolder made one. MNT_DETACH takes it out of the
    // tree at once even when something there is still in use.
    void TearDown() override
    {
        ArchiveFixture::TearDown();
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }

    QString backups() const { return QDir(folder()).filePath("Backup"); }
    // An empty `in` means the usual Backup folder. The tests below count on the oldest copy coming
    // first.
    QList<BackupCopy> copies(const QString &in = {}) const
    {
        return BackupCopies::of(in.isEmpty() ? backups() : in, archive());
    }
    // A change committed through the data module, as any window's save ends.
    void change(int id)
    {
        Query::run(*dm->TSGenerico,
                   "INSERT INTO TPNOTA (ID, DATA, DESCRIZIONE, CASSAAVERE) "
                   "VALUES (?, DATE '2026-12-30', 'Copia', 10)",
                   {id});
        dm->TSGenerico->commit();
    }
    // Stands in for the clock, so that the copy's name and the once-a-day rule depend on `when`
    // and not on the day the test runs.
    ClosingBackup::Outcome closeAt(const char *when)
    {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(when), "yyyy-MM-dd hh:mm");
        return ClosingBackup::run(*dm, [at] { return at; });
    }
    static QByteArray hashOf(const QString &path)
    {
        QFile f(path);
        // A file that cannot be read gives an empty hash, which differs from the hash of any
        // content, even of an empty file.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        return h.result();
    }
    // A folder no one may write: a read-only file system where this machine lets the
    // test mount one, otherwise (not the administrator) a folder without write bits.
    QString readOnlyFolder()
    {
        const QString at = QDir(folder()).filePath("sola-lettura");
        QDir().mkpath(at);
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", MS_RDONLY, "size=1m") ==
            0) {
            m_mounted = at;
            return at;
        }
        // Permission bits do not hold back the administrator, so without a mount there is no
        // folder to offer: the empty path tells the caller to skip the case.
        if (::geteuid() == 0)
            return {};
        QFile::setPermissions(at, QFile::ReadOwner | QFile::ExeOwner);
        return at;
    }

    // The mount point to detach in TearDown; empty unless the mount succeeded, so a folder that
    // only lost its write bits is not unmounted.
    QString m_mounted;
};

TEST_F(ClosingBackupTest, AChangedArchiveIsCopiedCheckedAndKeptTheOwnersOnly)
{
    openSession();
    change(9001);
    const ClosingBackup::Outcome done = closeAt("2027-01-03 12:50");
    EXPECT_TRUE(done.attempted);
    EXPECT_TRUE(done.checked) << done.error.toStdString();
    EXPECT_FALSE(dm->Database->isConnected());
    // The name is the archive's name, the day and the time, with a dot between hours and minutes:
    // 12:50 becomes 12.50.
    const QString copy = QDir(backups()).filePath("Archivio 1 2027-01-03 12.50.TCRDB");
    EXPECT_EQ(done.copy, copy);
    EXPECT_EQ(fileMode(copy), 0600);
    // An assertion that stops the test, since first() on an empty list is not allowed.
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(copies().first().state, BackupCopy::State::Checked);
    EXPECT_EQ(firstRow(copy, "SELECT DESCRIZIONE FROM TPNOTA WHERE ID = 9001"),
              QVariantList{"Copia"});
    // Nothing else in the folder but the copy and its record.
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".taccuro-copie.ini", "Archivio 1 2027-01-03 12.50.TCRDB"}));
    EXPECT_TRUE(user->notices.isEmpty()) << user->notices.join('\n').toStdString();
}

// No change: the first close of a day makes one, a second that day none; a change
// makes one whatever the day holds (the day keeps its latest); the setting turns it
// all off.
TEST_F(ClosingBackupTest, AnUnchangedArchiveIsCopiedOnceADay)
{
    // The rows build on each other in one folder: 09:00 makes the day's copy, 18:00 adds none,
    // 18:30 makes a new one that takes the place of the 09:00 one, so the count stays 1, and the
    // next morning brings it to 2.
    const struct
    {
        const char *when;
        int change; // an entry written first, 0 for none
        int copies;
    } closes[] = {
        {"2027-01-03 09:00", 0, 1},
        {"2027-01-03 18:00", 0, 1},
        {"2027-01-03 18:30", 9002, 1},
        {"2027-01-04 08:00", 0, 2},
    };
    for (const auto &c : closes) {
        SCOPED_TRACE(c.when);
        openSession();
        if (c.change)
            change(c.change);
        closeAt(c.when);
        EXPECT_EQ(copies().size(), c.copies);
    }
    // The count alone cannot tell a replaced copy from one not made; the time shows that the 18:30
    // copy is the one kept for the day.
    EXPECT_EQ(copies().first().when, QDateTime(QDate(2027, 1, 3), QTime(18, 30)));
    // A new day and a new entry would each call for a copy, so only the setting can account for
    // none being attempted.
    dm->settings().setValue("Backup/Enabled", "false");
    openSession();
    change(9003);
    EXPECT_FALSE(closeAt("2027-01-05 08:00").attempted);
    EXPECT_EQ(copies().size(), 2);
}

// closeAt blocks the test until the backup is over, so the timer can tick only if the backup lets
// this thread handle events while it runs.
TEST_F(ClosingBackupTest, TheProgressWindowStaysAliveWhileTheCopyRuns)
{
    openSession();
    change(9004);
    int ticks = 0;
    bool shown = false;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<BackupProgressDialog *>(w);
                window && window->isVisible())
                shown = true;
    });
    // An interval of 0 fires whenever the event loop has nothing else waiting, so even a short
    // copy gives several ticks.
    beat.start(0);
    const ClosingBackup::Outcome done = closeAt("2027-01-03 12:50");
    beat.stop();
    EXPECT_TRUE(done.checked);
    EXPECT_TRUE(shown);
    EXPECT_GT(ticks, 1); // the window's thread went on with its events meanwhile
}

// Each failure says why, in words and in the log; the program's close goes on, the
// archive is as it was and the copy made before is whole.
TEST_F(ClosingBackupTest, AFailedBackupSaysWhyAndLosesNothing)
{
    openSession();
    change(9005);
    // A good copy comes first, so that there is something a later failure could damage; its hash
    // is compared after each fault.
    ASSERT_TRUE(closeAt("2027-01-02 10:00").checked);
    const QString older = copies().first().path;
    const QByteArray olderHash = hashOf(older);

    enum class Fault { MissingFolder, ReadOnlyFolder, FullDisk };
    const struct
    {
        const char *name;
        Fault fault;
        const char *reason;
    } cases[] = {
        {"a named folder that is not there", Fault::MissingFolder,
         "non esiste o non è raggiungibile"},
        {"a read-only folder", Fault::ReadOnlyFolder, ""}, // its own words below
        {"a full disk", Fault::FullDisk, "il disco è pieno"},
    };
    int id = 9100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.fault == Fault::MissingFolder
                                   ? QDir(folder()).filePath("disco-esterno")
                               : c.fault == Fault::ReadOnlyFolder ? readOnlyFolder()
                                                                  : backups();
        if (target.isEmpty())
            continue; // no read-only folder can be had here
        dm->settings().setValue("Backup/Folder", target);
        user->notices.clear();
        openSession();
        // A new id for each case that runs, 9101 for the first, so that the count further down
        // proves this case's own entry is still in the archive.
        change(++id);
        ClosingBackup::Outcome done;
        {
            // The limit is set for the full disk case alone, at half the archive's size so that a
            // copy cannot fit. It ends with this block, before the log and the archive are looked
            // at.
            std::unique_ptr<FileSizeLimit> full;
            if (c.fault == Fault::FullDisk)
                full = std::make_unique<FileSizeLimit>(QFileInfo(archive()).size() / 2);
            done = closeAt("2027-01-03 10:00");
        }
        EXPECT_TRUE(done.attempted);
        EXPECT_FALSE(done.made);
        EXPECT_FALSE(dm->Database->isConnected());
        ASSERT_EQ(user->notices.size(), 1);
        const QString notice = user->notices.first();
        EXPECT_TRUE(notice.contains("La copia di sicurezza dell'archivio \"Archivio 1\" non è "
                                    "riuscita"))
            << notice.toStdString();
        // The words depend on how the folder was had: a read-only file system answers differently
        // from a folder without write bits.
        EXPECT_TRUE(c.fault == Fault::ReadOnlyFolder
                        ? notice.contains("sola lettura") || notice.contains("permesso negato")
                        : notice.contains(QString::fromUtf8(c.reason)))
            << notice.toStdString();
        QFile log(QDir(folder()).filePath("taccuro.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(done.error));
        EXPECT_EQ(firstRow(archive(), "SELECT COUNT(*) FROM TPNOTA WHERE ID = ?", {id}),
                  QVariantList{1});
        EXPECT_EQ(hashOf(older), olderHash);
        // A missing folder has nothing to list. Elsewhere neither a finished copy nor a hidden
        // .part file may be left by the failure, and in the usual folder only the older copy
        // remains.
        if (QFileInfo(target).isDir()) {
            EXPECT_EQ(
                QDir(target).entryList({"*.TCRDB", ".taccuro-*.part"}, QDir::Files | QDir::Hidden),
                target == backups() ? QStringList{QFileInfo(older).fileName()} : QStringList{});
        }
    }
}

// With the clock a year behind the copies already there, a new copy is made beside
// them and none of them goes.
TEST_F(ClosingBackupTest, AClockSetBackAYearLosesNoCopy)
{
    for (const char *when : {"2028-01-01 10:00", "2028-01-02 10:00", "2028-02-01 10:00"}) {
        openSession();
        // The count of copies grows by one each round, giving the ids 9200, 9201 and 9202.
        change(9200 + int(copies().size()));
        ASSERT_TRUE(closeAt(when).checked);
    }
    openSession();
    change(9300);
    const ClosingBackup::Outcome done = closeAt("2027-01-02 10:00");
    EXPECT_TRUE(done.checked) << done.error.toStdString();
    ASSERT_EQ(copies().size(), 4);
    // The new copy bears the earliest date, so it sorts before the three of 2028; that makes it
    // the one a rule dropping the oldest would take.
    EXPECT_EQ(copies().first().path, done.copy);
}

TEST_F(ClosingBackupTest, AnEncryptedArchivesCopyOpensWithItsPasswordOnly)
{
    const QString password = "Segreta-1";
    dm->connectArchive(archive());
    {
        ArchiveEncryption encryption(*dm->Database);
        encryption.startEncrypting(password.toLatin1());
        encryption.waitUntilDone();
        ASSERT_TRUE(encryption.state().encrypted);
    }
    dm->Database->disconnect();
    ASSERT_NO_THROW(openAllViews(*dm, archive(), password));
    change(9400);
    const ClosingBackup::Outcome done = closeAt("2027-01-03 12:50");
    ASSERT_TRUE(done.checked) << done.error.toStdString();
    EXPECT_TRUE(ArchiveEncryption::fileState(done.copy).encrypted);

    // Empties the keyring first, so that the refusals below depend on the password given and not
    // on a key kept from the session.
    ArchiveKeyring::instance().forget();
    for (const QString &wrong : {QString(), QString("Sbagliata")}) {
        SCOPED_TRACE(wrong.toStdString());
        EXPECT_THROW(dm->connectArchive(done.copy, wrong), ArchiveKeyError);
    }
    ASSERT_NO_THROW(dm->connectArchive(done.copy, password));
    EXPECT_EQ(Query::scalar(*dm->TSGenerico, "SELECT DESCRIZIONE FROM TPNOTA WHERE ID = 9400"),
              QVariant("Copia"));
    dm->Database->disconnect();
}

// The program's own close: the main loop ends, then the session closes the archive
// and backs it up, once.
TEST_F(ClosingBackupTest, TheSessionBacksUpWhenTheProgramCloses)
{
    Session session(*dm);
    session.setSplashHoldMs(0);
    // Answers in place of the password window, which would otherwise wait for a user.
    session.setPasswordGate([](TDM &) { return Session::PasswordAnswer{true, false, {}}; });
    session.setBackupClock([] { return QDateTime(QDate(2027, 1, 3), QTime(12, 50)); });
    session.ApriArchivio(archive());
    ASSERT_TRUE(session.sessionStarted());
    change(9500);
    // Queued rather than called, so that it runs once exec has started the main loop.
    QTimer::singleShot(0, [&session] { session.endProgram(0); });
    EXPECT_EQ(session.exec(), 0);
    // The end of the loop leaves the archive open; it is closeArchive that disconnects it and
    // makes the copy.
    EXPECT_TRUE(dm->Database->isConnected());
    session.closeArchive();
    EXPECT_FALSE(dm->Database->isConnected());
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(copies().first().state, BackupCopy::State::Checked);
}

TEST_F(ClosingBackupTest, TheAboutBoxSaysWhenTheLastBackupWasMade)
{
    openSession();
    EXPECT_EQ(TFAbout().backupLabel()->text(), "Ultima copia di sicurezza: nessuna");
    change(9600);
    ASSERT_TRUE(closeAt("2027-01-03 12:50").checked);
    // The close disconnected the archive, so it is opened again before a new About box is asked.
    openSession();
    EXPECT_EQ(TFAbout().backupLabel()->text(), "Ultima copia di sicurezza: 03/01/2027 12.50");
}

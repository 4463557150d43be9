#include "backups/archivebackup.h"
#include "store/archiveconnection.h"
#include "store/tdm.h"
#include "support/archivefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/file.h>

// The backup's own steps on real archives: the check of the copy, and what a folder
// that goes away or a program killed in the middle leaves behind.
class ArchiveBackupTest : public ArchiveFixture
{
protected:
    QString backups() const { return QDir(folder()).filePath("Backup"); }
    ArchiveBackup::Request request(const QDateTime &now = QDateTime(QDate(2027, 1, 3),
                                                                    QTime(12, 50))) const
    {
        ArchiveBackup::Request r;
        r.archive = archive();
        r.folder = backups();
        r.user = "SYSDBA";
        r.password = "tallowfin";
        r.now = now;
        ArchiveConnection db;
        db.connect(archive(), r.user, r.password);
        r.rows = ArchiveBackup::countRows(db);
        db.disconnect();
        return r;
    }
    static QByteArray hashOf(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        return h.result();
    }
    QStringList filesIn(const QString &dir) const
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// The check reads the copy back: a table whose count differs, or a file cut short,
// is found; a failed check is recorded and prunes nothing.
TEST_F(ArchiveBackupTest, TheCheckFindsACopyThatDiffersFromTheArchive)
{
    ArchiveBackup::Request r = request();
    ASSERT_TRUE(r.rows.contains("TPNOTA"));
    const ArchiveBackup::Result good = ArchiveBackup::run(r);
    ASSERT_TRUE(good.checked) << good.error.toStdString();
    EXPECT_EQ(ArchiveBackup::check(good.copy, r.user, r.password, r.rows), QString());

    ArchiveBackup::RowCounts more = r.rows;
    more["TPNOTA"] += 1;
    EXPECT_TRUE(ArchiveBackup::check(good.copy, r.user, r.password, more).contains("TPNOTA"));
    const QString cut = QDir(folder()).filePath("tagliata.TCRDB");
    ASSERT_TRUE(QFile::copy(good.copy, cut));
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() / 2));
    EXPECT_EQ(ArchiveBackup::check(cut, r.user, r.password, r.rows),
              "la copia non è un archivio completo");

    // A day later, with counts the copy cannot match: the copy stays, marked failed,
    // and the good one of the day before is not pruned for it.
    r.now = r.now.addDays(1);
    r.rows = more;
    r.retention = {0, 0, 0};
    const ArchiveBackup::Result bad = ArchiveBackup::run(r);
    EXPECT_TRUE(bad.made);
    EXPECT_FALSE(bad.checked);
    EXPECT_TRUE(bad.error.startsWith("la verifica della copia non è riuscita"))
        << bad.error.toStdString();
    const QList<BackupCopy> copies = BackupCopies::of(backups(), archive());
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].state, BackupCopy::State::Checked);
    EXPECT_EQ(copies[1].state, BackupCopy::State::Failed);
    EXPECT_TRUE(copies[1].reason.contains("TPNOTA"));
}

// A folder on a share that goes away in the middle of the copy: no copy under a final
// name, no part left, and the reason.
TEST_F(ArchiveBackupTest, AFolderThatVanishesDuringTheCopyLeavesNothing)
{
    ArchiveBackup::Request r = request();
    ASSERT_TRUE(QDir().mkpath(r.folder));
    bool removed = false;
    const ArchiveBackup::Result result = ArchiveBackup::run(r, [&](qint64, qint64) {
        if (!removed)
            removed = QDir(r.folder).removeRecursively();
        return true;
    });
    EXPECT_TRUE(removed);
    EXPECT_FALSE(result.made);
    EXPECT_EQ(result.error, "la cartella non esiste più");
    EXPECT_FALSE(QFileInfo::exists(r.folder));
}

// kill -9 of a program half-way through the copy of a 100 MB archive: the next start
// finds no half copy under a final name, the older copy whole, and backs up again.
TEST_F(ArchiveBackupTest, AProgramKilledDuringTheCopyLeavesNoHalfCopy)
{
    const ArchiveBackup::Result older = ArchiveBackup::run(request());
    ASSERT_TRUE(older.checked) << older.error.toStdString();
    const QByteArray olderHash = hashOf(older.copy);

    // About 100 MB of rows the engine cannot pack (no runs of equal bytes), written
    // without waiting for the disk at each page.
    ASSERT_EQ(QProcess::execute("gfix", {"-write", "async", "-user", "SYSDBA", "-password",
                                         "tallowfin", archive()}),
              0);
    exec(archive(), "CREATE TABLE TPESO (ID INTEGER, T VARCHAR(32000))");
    exec(archive(), "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                    "WHILE (I < 3300) DO BEGIN "
                    "INSERT INTO TPESO VALUES (:I, RPAD('', 32000, UUID_TO_CHAR(GEN_UUID()))); "
                    "I = I + 1; END END");
    ASSERT_GT(QFileInfo(archive()).size(), 100LL * 1000 * 1000);

    QProcess worker;
    worker.start(QStringLiteral(BACKUP_WORKER), {archive(), backups()});
    ASSERT_TRUE(worker.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return worker.canReadLine() || worker.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(worker.readLine().trimmed(), "copying")
        << worker.readAllStandardError().toStdString();
    worker.kill();
    ASSERT_TRUE(worker.waitForFinished(10000));

    // The part being written has no name of its own here until it is complete; the
    // file systems that cannot do that leave a named part, which the next backup
    // removes unless a copy under way still holds it.
    EXPECT_EQ(filesIn(backups()),
              (QStringList{".taccuro-copie.ini", "Archivio 1 2027-01-03 12.50.TCRDB"}));
    EXPECT_EQ(hashOf(older.copy), olderHash);
    const QString stale = QDir(backups()).filePath(".taccuro-dead01.part");
    const QString held = QDir(backups()).filePath(".taccuro-live01.part");
    for (const QString &part : {stale, held}) {
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mezza copia");
    }
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(int(holder.handle()), LOCK_EX | LOCK_NB), 0);

    const ArchiveBackup::Result next =
        ArchiveBackup::run(request(QDateTime(QDate(2027, 1, 3), QTime(13, 5))));
    EXPECT_TRUE(next.checked) << next.error.toStdString();
    EXPECT_EQ(filesIn(backups()).filter(".part"), QStringList{".taccuro-live01.part"});
    EXPECT_EQ(BackupCopies::of(backups(), archive()).size(), 1); // the day keeps its latest
    EXPECT_EQ(BackupCopies::of(backups(), archive()).first().path, next.copy);
}

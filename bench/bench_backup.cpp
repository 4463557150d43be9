// The time the backup adds to closing, on the shared mixed archive (200,000 entries,
// 10,000 contacts, 20,000 due dates): the close of an open archive with its backup
// (row counts, detach, the copy written and put on disk, opened again and every table
// counted, the pruning, under the progress window offscreen), against a plain copy of
// the same file (QFile::copy) made in the same run. Its parts (the locked copy put on
// disk, one count of every table, the check of the copy) and the close without a backup (the detach
// alone) are printed against the same baseline.
//
//   bench_backup [folder]   (default /tmp/taccuro-bench, the archive of bench_register)

#include "app/closingbackup.h"
#include "backups/archivebackup.h"
#include "benchsupport.h"
#include "store/archiveconnection.h"
#include "store/archivefiles.h"
#include "store/settings.h"
#include "store/tdm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::timedMs;

} // namespace

int main(int argc, char **argv)
{
    const BenchSupport::Application app(argc, argv, "/tmp/taccuro-bench");
    const QString &folder = app.folder();
    BenchSupport::ensureJournalArchive(folder);
    const QString archive = BenchSupport::archiveOf(folder);
    const QString copies = folder + QStringLiteral("/copie-bench");
    const QString plain = folder + QStringLiteral("/copia-semplice.TCRDB");
    {
        Settings settings(folder);
        settings.setValue(QStringLiteral("Backup/Folder"), copies);
        settings.setValue(QStringLiteral("Backup/Enabled"), QStringLiteral("true"));
    }
    std::vector<double> withBackup, withoutBackup, plainCopy, lockedCopy, counts, checks;
    QFile::remove(plain);
    QFile::copy(archive, plain); // warms the page cache
    for (int i = 0; i < 3; ++i) {
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        QFile::remove(plain);
        plainCopy.push_back(timedMs([&] { QFile::copy(archive, plain); }));
        QFile::remove(plain);
        lockedCopy.push_back(timedMs([&] { ArchiveFiles::copy(archive, plain); }));

        std::unique_ptr<TDM> dm = BenchSupport::openArchive(folder);
        if (!dm)
            return 1;
        ArchiveBackup::RowCounts rows;
        counts.push_back(timedMs([&] { rows = ArchiveBackup::countRows(*dm->Database); }));
        const Settings &settings = dm->settings();
        checks.push_back(timedMs([&] {
            ArchiveBackup::check(plain, settings.adminUser(), settings.adminPassword(), rows);
        }));
        ClosingBackup::Outcome outcome;
        withBackup.push_back(timedMs([&] { outcome = ClosingBackup::run(*dm); }));
        if (!outcome.checked) {
            std::fprintf(stderr, "the backup failed: %s\n", qPrintable(outcome.error));
            return 1;
        }
        dm = BenchSupport::openArchive(folder);
        if (!dm)
            return 1;
        withoutBackup.push_back(timedMs([&] { dm->Database->disconnect(); }));
    }
    const QString size = QStringLiteral("  (archive %1 MB)")
                             .arg(double(QFileInfo(archive).size()) / (1024 * 1024), 0, 'f', 0);
    BenchSupport::printFigure("close with its backup (median of 3)", median(withBackup),
                              median(plainCopy), size);
    BenchSupport::printFigure("  of which: the copy put on disk", median(lockedCopy),
                              median(plainCopy), {});
    BenchSupport::printFigure("  of which: one count of every table", median(counts),
                              median(plainCopy), QStringLiteral("  (made twice: archive, copy)"));
    BenchSupport::printFigure("  of which: the check of the copy", median(checks),
                              median(plainCopy), QStringLiteral("  (opened, every table counted)"));
    BenchSupport::printFigure("close without a backup (median of 3)", median(withoutBackup),
                              median(plainCopy), {});
    QDir(copies).removeRecursively();
    QFile::remove(plain);
    Settings(folder).setValue(QStringLiteral("Backup/Folder"), QString());
    return 0;
}

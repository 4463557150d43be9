#include "backups/backupcopies.h"

#include <gtest/gtest.h>

// Which file names are copies of which archive, and the date each one carries.
TEST(BackupNames, OnlyTheArchivesOwnDatedCopiesAreRead)
{
    EXPECT_EQ(BackupCopies::fileName("Archivio 1", QDateTime(QDate(2027, 1, 3), QTime(9, 5))),
              "Archivio 1 2027-01-03 09.05.TCRDB");
    EXPECT_EQ(BackupCopies::fileName("Archivio 1", QDateTime(QDate(2027, 1, 3), QTime(9, 5)), 2),
              "Archivio 1 2027-01-03 09.05 (2).TCRDB");
    const struct
    {
        const char *archive;
        const char *file;
        const char *when; // empty: not a copy of that archive
        int sequence;
    } cases[] = {
        {"Archivio 1", "Archivio 1 2027-01-03 09.05.TCRDB", "2027-01-03 09:05", 1},
        {"Archivio 1", "Archivio 1 2027-01-03 09.05 (3).tcrdb", "2027-01-03 09:05", 3},
        {"Archivio 1", "archivio 1 2027-01-03 09.05.TCRDB", "", 0},
        {"Archivio 1", "Archivio 10 2027-01-03 09.05.TCRDB", "", 0},
        {"Archivio 1", "Archivio 1 2027-02-30 09.05.TCRDB", "", 0},
        {"Archivio 1", "Archivio 1 2027-01-03 25.05.TCRDB", "", 0},
        {"Archivio 1", "Archivio 1.TCRDB", "", 0},
        // The copy of an archive whose own name looks like a copy's belongs to it alone.
        {"Archivio 1", "Archivio 1 2027-01-03 09.05 2027-01-04 10.00.TCRDB", "", 0},
        {"Archivio 1 2027-01-03 09.05", "Archivio 1 2027-01-03 09.05 2027-01-04 10.00.TCRDB",
         "2027-01-04 10:00", 1},
        {"Conti (vecchi)", "Conti (vecchi) 2026-12-31 23.59.TCRDB", "2026-12-31 23:59", 1},
        {"a.b*", "a.b* 2026-12-31 23.59.TCRDB", "2026-12-31 23:59", 1},
        {"a.b*", "aXbb 2026-12-31 23.59.TCRDB", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QDateTime when;
        int sequence = 0;
        const bool ok = BackupCopies::parseName(c.archive, c.file, &when, &sequence);
        EXPECT_EQ(ok, *c.when != '\0');
        if (ok) {
            EXPECT_EQ(when.toString("yyyy-MM-dd hh:mm").toStdString(), c.when);
            EXPECT_EQ(sequence, c.sequence);
        }
    }
}

#include "backups/backupcopies.h"
#include "backups/backupretention.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The names found in a backup folder are outside input: any file may be there. The
// input is "<archive name>\n<file name>\n<file name>…"; each name is read as a copy of
// the archive, and the dates read feed the pruning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\n');
    if (lines.isEmpty())
        return 0;
    const QString archive = QString::fromUtf8(lines.first());
    QList<BackupRetention::Copy> copies;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QDateTime when;
        int sequence = 0;
        if (BackupCopies::parseName(archive, QString::fromUtf8(lines[i]), &when, &sequence))
            copies << BackupRetention::Copy{when, i % 3 == 0
                                                      ? BackupRetention::Copy::State::Failed
                                                      : BackupRetention::Copy::State::Checked};
    }
    const QList<int> doomed =
        BackupRetention{}.toDelete(copies, QDateTime(QDate(2027, 1, 3), QTime(12, 0)), 0);
    for (int i : doomed)
        if (i < 0 || i >= copies.size())
            __builtin_trap();
    return 0;
}

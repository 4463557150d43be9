#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// What one writer changed in one table: the windows that show the table follow
// these notices (TDM::Changes) instead of watching a shared view.
struct RecordChange
{
    enum class Kind { Added, Changed, Removed };
    QString table; // "TSCADENZE", "TRUBRICA", …
    Kind kind = Kind::Changed;
    int id = 0;
};
Q_DECLARE_METATYPE(RecordChange)

// The notices of this program's own committed writes, one signal per row written.
// Writes of other programs on a server archive come as the archive's events instead
// (ArchiveEvents).
class RecordChanges final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordChanges)
public:
    using QObject::QObject;

    void announce(const RecordChange &change) { emit changed(change); }

signals:
    void changed(const RecordChange &change);
};

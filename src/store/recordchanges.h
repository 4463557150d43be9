#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

class Transaction;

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
// (ArchiveEvents). Around each row statement, before the commit, a writer also says
// what it is about to write and that it wrote it, for readers that keep figures of
// the rows in the same transaction (the journal's day sums).
class RecordChanges final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordChanges)
public:
    using QObject::QObject;

    void announce(const RecordChange &change) { emit changed(change); }
    // The row as stored (empty for an insert) and as it is to be (empty for a
    // deletion), in the writer's column order; then `written` once the statement ran.
    void announceWriting(Transaction *tr, const QString &table, const QVector<QVariant> &stored,
                         const QVector<QVariant> &next)
    {
        emit aboutToWrite(tr, table, stored, next);
    }
    void announceWritten(Transaction *tr, const QString &table) { emit written(tr, table); }

signals:
    void changed(const RecordChange &change);
    void aboutToWrite(Transaction *tr, const QString &table, const QVector<QVariant> &stored,
                      const QVector<QVariant> &next);
    void written(Transaction *tr, const QString &table);
};

#pragma once

#include <QObject>
#include <QStringList>

namespace Firebird {
class ITransaction;
}
class ArchiveConnection;

// A transaction of the archive connection, described by its parameter words
// ("write", "isc_tpb_nowait", "read_committed", "rec_version"); no words means the
// engine's default (snapshot, wait, read-write).
class Transaction final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Transaction)
public:
    Transaction(ArchiveConnection &db, const QStringList &params, const QString &name,
                QObject *parent = nullptr);
    ~Transaction() override;

    QString name() const { return m_name; }
    // On an archive that other programs write at the same time, every statement must
    // see their committed work and a write must fail at once, not wait, on a row
    // another holds: the transaction then starts as read committed, no wait, whatever
    // its own words. Takes effect at the next start.
    void setSharedReads(bool shared) { m_sharedReads = shared; }
    bool sharedReads() const { return m_sharedReads; }
    ArchiveConnection &database() const { return m_db; }
    bool isActive() const { return m_handle != nullptr; }

    void start();
    void commit();
    void rollback();
    // The engine handle; a statement run on an inactive transaction starts it first.
    Firebird::ITransaction *handle();

    // How many statements that change the archive (anything but a select) have run
    // on this transaction since it was made; readers that keep figures of their own
    // compare it to learn of writes they were not told about.
    quint64 writeCount() const { return m_writes; }
    void noteWrite() { ++m_writes; }

    // A savepoint and its release change nothing stored and count as no write; going
    // back to one undoes writes and counts as one.
    void savepoint(const QString &name);
    void releaseSavepoint(const QString &name);
    void rollbackToSavepoint(const QString &name);

signals:
    void committed();
    void rolledBack();

private:
    void forget();

    ArchiveConnection &m_db;
    QStringList m_params;
    QString m_name;
    Firebird::ITransaction *m_handle = nullptr;
    quint64 m_writes = 0;
    quint64 m_writesAtStart = 0;
    bool m_sharedReads = false;
};

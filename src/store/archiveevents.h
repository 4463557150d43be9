#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>

namespace Firebird {
class IEvents;
}
class ArchiveConnection;

// Listens for the engine's events on the archive connection: names posted by
// triggers (POST_EVENT) of any program's transaction, told at its commit. The
// engine calls back on a thread of its own; `posted` comes on this object's thread,
// with the names whose count grew since the last time. Used on a server archive,
// where other programs write; the program's own commits are told too.
class ArchiveEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArchiveEvents)
public:
    ArchiveEvents(ArchiveConnection &db, const QStringList &names, QObject *parent = nullptr);
    ~ArchiveEvents() override;

    // Starts listening on the connection as it is now; a failure is reported by its
    // DbError and leaves nothing listening.
    void start();
    // Stops listening; safe when nothing listens or the connection is gone.
    void stop();
    bool isListening() const { return m_events != nullptr; }

signals:
    void posted(const QStringList &names);

private:
    class Callback;
    struct Shared;

    void delivered(const QByteArray &counts);
    void queue();

    ArchiveConnection &m_db;
    QStringList m_names;
    std::shared_ptr<Shared> m_shared;
    Callback *m_callback = nullptr;
    Firebird::IEvents *m_events = nullptr;
    QByteArray m_counts; // the event block: names and the counts last seen
    bool m_baseline = false;
};

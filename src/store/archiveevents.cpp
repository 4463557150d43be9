#include "store/archiveevents.h"

#include "store/archiveconnection.h"
#include "store/firebird.h"
#include "store/servercalls.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <mutex>

using namespace Firebird;

namespace {

constexpr unsigned char kEventBlockVersion = 1; // EPB_version1
constexpr int kLaterMs = 50;

// The event block: the version, then each name as a length byte, its bytes and a
// 32-bit count in little-endian order.
QByteArray eventBlock(const QStringList &names)
{
    QByteArray b(1, char(kEventBlockVersion));
    for (const QString &n : names) {
        const QByteArray name = n.toLatin1();
        b.append(char(name.size()));
        b.append(name);
        b.append(4, '\0');
    }
    return b;
}

// The counts of an event block, in the order of its names.
QVector<quint32> countsOf(const QByteArray &block)
{
    QVector<quint32> counts;
    qsizetype at = 1;
    while (at < block.size()) {
        const int length = static_cast<unsigned char>(block[at]);
        at += 1 + length;
        if (at + 4 > block.size())
            break;
        quint32 c = 0;
        for (int i = 3; i >= 0; --i)
            c = (c << 8) | static_cast<unsigned char>(block[at + i]);
        counts << c;
        at += 4;
    }
    return counts;
}

} // namespace

// What the engine's thread and this object share: the object, while it listens.
struct ArchiveEvents::Shared
{
    std::mutex lock;
    ArchiveEvents *owner = nullptr;
};

class ArchiveEvents::Callback final : public IEventCallbackImpl<Callback, ThrowStatusWrapper>
{
public:
    explicit Callback(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void addRef() override { ++m_refs; }
    int release() override
    {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    // On the engine's thread: the block is copied and handed to the object's thread.
    void eventCallbackFunction(unsigned length, const unsigned char *events) override
    {
        if (length == 0 || !events)
            return; // the listening was cancelled or the connection lost
        const QByteArray counts(reinterpret_cast<const char *>(events), int(length));
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        ArchiveEvents *owner = m_shared->owner;
        if (!owner)
            return;
        QMetaObject::invokeMethod(
            owner, [owner, counts] { owner->delivered(counts); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Shared> m_shared;
    std::atomic<int> m_refs{1};
};

ArchiveEvents::ArchiveEvents(ArchiveConnection &db, const QStringList &names, QObject *parent)
    : QObject(parent), m_db(db), m_names(names), m_shared(std::make_shared<Shared>())
{
    connect(&db, &ArchiveConnection::aboutToDisconnect, this, &ArchiveEvents::stop);
}

ArchiveEvents::~ArchiveEvents()
{
    stop();
}

void ArchiveEvents::start()
{
    stop();
    {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->owner = this;
    }
    m_callback = new Callback(m_shared);
    m_counts = eventBlock(m_names);
    m_baseline = false;
    try {
        queue();
    } catch (const DbError &) {
        stop();
        throw;
    }
}

void ArchiveEvents::queue()
{
    IAttachment *att = m_db.attachment();
    m_events = Fb::call([&](ThrowStatusWrapper *st) {
        return att->queEvents(st, m_callback, unsigned(m_counts.size()),
                              reinterpret_cast<const unsigned char *>(m_counts.constData()));
    });
}

void ArchiveEvents::stop()
{
    {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->owner = nullptr;
    }
    if (m_events) {
        IEvents *events = m_events;
        m_events = nullptr;
        try {
            Fb::call([&](ThrowStatusWrapper *st) { events->cancel(st); });
        } catch (const DbError &) {
            events->release(); // the connection is gone: only the interface is left
        }
    }
    if (m_callback) {
        m_callback->release();
        m_callback = nullptr;
    }
}

void ArchiveEvents::delivered(const QByteArray &counts)
{
    if (!m_events)
        return; // stopped since the engine called
    // While a call waits for the server the engine's handles are its own: the
    // answer is taken once it is over.
    if (ServerCalls::isWaiting()) {
        QTimer::singleShot(kLaterMs, this, [this, counts] { delivered(counts); });
        return;
    }
    // The engine answers the first request at once with the counts as they stand:
    // that answer says nothing new, it only gives the numbers to compare with.
    QStringList grown;
    if (m_baseline) {
        const QVector<quint32> before = countsOf(m_counts);
        const QVector<quint32> after = countsOf(counts);
        for (int i = 0; i < m_names.size() && i < before.size() && i < after.size(); ++i)
            if (after[i] != before[i])
                grown << m_names[i];
    }
    m_baseline = true;
    if (counts.size() == m_counts.size())
        m_counts = counts;
    // The request the engine answered is spent: a new one waits for the next change.
    m_events->release();
    m_events = nullptr;
    try {
        queue();
    } catch (const DbError &) {
        // The connection is gone; listening starts again when it is connected anew.
    }
    if (!grown.isEmpty())
        emit posted(grown);
}
